// The three message tables: their sizes, keys, texts, placeholders and
// character set.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>

#include "catalogue/catalogue_tables.h"
#include "catalogue_test_support.h"

namespace {

using catalogue_test::as_map;
using catalogue_test::read_directives;

// The base key list counts 2,139 keys, the empty key among them. 92 keys
// that the program uses were added to it: the copy menu item, the layer
// manager and layer list labels, the point and scale dialog titles, two
// correspondence-analysis column labels, the trade-area mask label, five
// more file types with their labels, the program's own licence, the 40
// module descriptions, one data-type wizard message, the multimap wizard
// title, the clustering report's user-choice heading, four formula
// calculator errors (over-long formula, over-long name or number, too many
// list values, a result that is not a number), the refusal of a line or
// polygon point that is not a finite number, two module engine messages
// (where a group load stopped, a module not available), the colouring and
// grouping searches cut at their step limits, the refusal of an unknown
// or repeated pole zone, eleven map file messages (a map reader that
// could not be made; the damaged VXF record: past the end, shorter than its
// head, an unknown entity kind, a number not finite, an image larger than
// its record; what a VXF file cannot hold: a line, data values, a table, a
// code, an image), four picture file messages (a damaged file, a
// picture too large, an existing file kept, a file not written), the
// new-scale dialog's refusal of points that would flatten the map, and
// eleven shapefile and MapInfo messages (a file that does not open, the
// library's reason for each format, a shape or record of a damaged file, a
// coordinate not finite for each format, and the notes on null shapes, Z
// and M values, multipatch strips and fans, and shapes of unknown types),
// the save dialog's question before the name it forced replaces a file,
// the colour dialog's title, its two cell headings and its "add" button,
// the about box's contact lines, the page setup's report of a print that
// failed, the module diagram whose worker could not be started, two on
// what an import passed over (the count of objects with an empty
// identifier, the heading of a module's notes in the group's report), the
// rescue version of a document that could not be restored, the data
// panel's refusal of a password holding a double quote, the licence page
// of the ODBC driver manager, the web-map package made without its preview,
// the refusal of a new module library whose file names are all taken, and
// five on a data join (what it met, the first rows that met nothing, no
// row met, a table without rows, a number column without a number), the
// titles of the size legends of the pies and of the portions, the two
// messages of a file that cannot be opened naming it (a document, a map
// file), the preferences' word
// that the program has no update server to check, the opened document
// some of whose modules could not be computed, the classification
// that does not fit in memory and its note on the criteria that keep a
// table of distances, the four headings of
// the sector grouping's report, the distance matrix that does not fit
// in memory, the site location's objective whose data totals 0, and the
// site location panel's three refusals (a distance or an objective that is
// not a number of 0 or more, an objective without absolute data), the
// data module's note on the texts of a number column that are not numbers
// with the three ways it places them (line, record, row), the diagram's
// two words on the modules that failed in a command (where the failures
// start, how many others), four texts that were shown as their keys (the
// title of the statistics' save dialog, the heading of the sums in the
// correspondence analysis's results, its refusal of a table smaller than
// two rows by two columns, the trade area's refusal of a radius that is
// not a number), the word before the number of the column the data
// panel reads, the singular of each message that says a count (the
// join's three lines, now one key each, the texts of a number column
// that are not numbers, the zones of a map without a pole's zone, the
// four shapefile notes, the objects with an empty identifier, the bytes
// a VXF record needs, the objects of a layer to delete), the empty data
// file, a table of pairs joined as one column, the shapefile whose table
// lacks a column chosen (what to do, and the column of identifiers or of
// names it lacks), the title of the flow's group of the arrow curve,
// the save dialog's refusal of a type it does not offer, and the six table
// headings of the correspondence analysis's results file, which name no
// scale, and the diagram's two words on the modules that succeeded with
// notes in a command (the first one's first note, how many others), and
// the pairs of matrices that would ask more memory than there is (with
// its singular).
constexpr std::size_t base_keys = 2139;
constexpr std::size_t added_keys = 183;
constexpr std::size_t english_count = base_keys + added_keys;
constexpr std::size_t french_count = english_count;
constexpr std::size_t portuguese_absent_count = 119;
constexpr std::size_t portuguese_count = english_count - portuguese_absent_count;

// Keys the Portuguese table deliberately lacks: a Portuguese build answers
// them with the key itself.
const char* const portuguese_absent[] = {
    "err_trade_invalid_groupmap",
    "err_trade_invalid_mask",
    "err_trade_invalid_poles_map",
    "filtool_ext_diagandmap",
    "filtool_ext_diagandmap_name",
    "filtool_ext_svg",
    "filtool_ext_svg_name",
    "lic_xerces",
    "menu_persp",
    "menu_persp_dockall",
    "menu_persp_getdef",
    "menu_persp_resetdef",
    "menu_persp_setdef",
    "menu_persp_showhidetools",
    "mod_trade_key",
    "mod_winner_key",
    "perspective_dockall",
    "perspective_loaddef",
    "perspective_resetdef",
    "perspective_savedef",
    "tq_lib_copy",
    "tq_lib_delbut",
    "tq_lib_down",
    "tq_lib_nameoff",
    "tq_lib_nameon",
    "tq_lib_paste",
    "tq_lib_rename",
    "tq_lib_up",
    "tqdoc_copiedmodules",
    "tqdoc_copymodules",
    "tqdoc_open",
    "tqdoc_openordrag",
    "tqdoc_pastemodules",
    "tqdoc_yourmaperr",
    "tqdoc_yourmaperrcreatedir",
    "tqdoc_yourmapexport",
    "tqdoc_yourmapnodraw",
    "tqdoc_yourmapnotsaved",
    "tqdoc_yourmapok",
    "tqdraw_copy",
    "tqsheet_copy",
    "tqsheet_print",
    "tqsheet_savedata",
    "tqsheet_savemap",
    "uid_domnewscale_firstpoint_lab",
    "uid_domnewscale_secondpoint_lab",
    "uid_image_dial",
    "uid_tq3d_caption_halign_auto",
    "uid_tq3d_caption_halign_comma",
    "uid_tq3d_caption_halign_lab",
    "uid_tq3d_caption_halign_left",
    "uid_tq3d_caption_halign_right",
    "uid_tq3d_caption_prec_auto",
    "uid_tqfil_caption_halign_auto",
    "uid_tqfil_caption_halign_comma",
    "uid_tqfil_caption_halign_lab",
    "uid_tqfil_caption_halign_left",
    "uid_tqfil_caption_halign_right",
    "uid_tqfil_caption_prec_auto",
    "uid_tqflo_caption_halign_auto",
    "uid_tqflo_caption_halign_comma",
    "uid_tqflo_caption_halign_lab",
    "uid_tqflo_caption_halign_left",
    "uid_tqflo_caption_halign_right",
    "uid_tqflo_caption_prec_auto",
    "uid_tqhis_caption_halign_auto",
    "uid_tqhis_caption_halign_comma",
    "uid_tqhis_caption_halign_lab",
    "uid_tqhis_caption_halign_left",
    "uid_tqhis_caption_halign_right",
    "uid_tqhis_caption_prec_auto",
    "uid_tqpane_data",
    "uid_tqpane_maps",
    "uid_tqpie_caption_halign_auto",
    "uid_tqpie_caption_halign_comma",
    "uid_tqpie_caption_halign_lab",
    "uid_tqpie_caption_halign_left",
    "uid_tqpie_caption_halign_right",
    "uid_tqpie_caption_prec_auto",
    "uid_tqpref_diagaskexitlastclose",
    "uid_tqpref_diagcheckexitlastclose",
    "uid_tqpref_diagcheckstartupdocs",
    "uid_tqpref_diagdiaghuelab",
    "uid_tqpref_diagexitlastclose",
    "uid_tqpref_diaghuealert",
    "uid_tqpref_diaglibhuelab",
    "uid_tqpref_diaguserhuelab",
    "uid_tqqual_caption_halign_auto",
    "uid_tqqual_caption_halign_comma",
    "uid_tqqual_caption_halign_lab",
    "uid_tqqual_caption_halign_left",
    "uid_tqqual_caption_halign_right",
    "uid_tqqual_caption_prec_auto",
    "uid_tqsymb_caption_halign_auto",
    "uid_tqsymb_caption_halign_comma",
    "uid_tqsymb_caption_halign_lab",
    "uid_tqsymb_caption_halign_left",
    "uid_tqsymb_caption_halign_right",
    "uid_tqsymb_caption_prec_auto",
    "uid_tqtradearea_distribute_data",
    "uid_tqtradearea_exponent_lab",
    "uid_tqtradearea_export_matrix",
    "uid_tqtradearea_land",
    "uid_tqtradearea_output",
    "uid_tqtradearea_output_map",
    "uid_tqtradearea_output_map_qual",
    "uid_tqtradearea_output_map_quant",
    "uid_tqtradearea_output_quant_data",
    "uid_tqtradearea_poles",
    "uid_tqtradearea_radius_lab",
    "uid_tqtradearea_take_centroid",
    "uid_tqval_prec_auto",
    "uid_tqvec_caption_halign_auto",
    "uid_tqvec_caption_halign_comma",
    "uid_tqvec_caption_halign_lab",
    "uid_tqvec_caption_halign_left",
    "uid_tqvec_caption_halign_right",
    "uid_tqvec_caption_prec_auto",
    "uid_wxdoms_change_layer_properties",
};

// Keys that deliberately have no text anywhere: their callers show the key.
const char* const never_in_any_table[] = {
    "dtt_bad_dateval",        "dtt_bad_fillistval",      "dtt_bad_dtlistval",    "err_load_tree_grouptype",
    "err_load_tree_grouptag", "err_load_tree_modtype",   "err_load_tree_modtag", "err_vxf_search_file_info",
    "err_vxf_read_image",     "err_ung_unreadable_line",
};

struct named_table {
    const char* name;
    const kel_catalogue_table* table;
};
const named_table all_tables[] = {
    {"English", &kel_catalogue_english},
    {"French", &kel_catalogue_french},
    {"Portuguese", &kel_catalogue_portuguese},
};

TEST(CatalogueTables, EntryCounts) {
    EXPECT_EQ(kel_catalogue_english.count, english_count);
    EXPECT_EQ(kel_catalogue_french.count, french_count);
    EXPECT_EQ(kel_catalogue_portuguese.count, portuguese_count);
    EXPECT_EQ(std::size(portuguese_absent), portuguese_absent_count);
}

TEST(CatalogueTables, KeysAreUniqueAsciiAndTheEmptyKeyHasTheEmptyText) {
    for (const auto& [name, table] : all_tables) {
        SCOPED_TRACE(name);
        std::set<std::string> seen;
        bool has_empty = false;
        for (std::size_t i = 0; i < table->count; ++i) {
            const std::string key = table->entries[i].key;
            ASSERT_NE(table->entries[i].text, nullptr) << key;
            EXPECT_TRUE(seen.insert(key).second) << "key twice: " << key;
            for (unsigned char c : key) EXPECT_TRUE(c >= 0x20 && c < 0x7f) << "key " << key;
            if (key.empty()) {
                has_empty = true;
                EXPECT_STREQ(table->entries[i].text, "");
            }
        }
        EXPECT_TRUE(has_empty);
    }
}

TEST(CatalogueTables, TranslationsFollowTheEnglishKeysInTheSameOrder) {
    const std::set<std::string> absent(std::begin(portuguese_absent), std::end(portuguese_absent));
    std::vector<std::string> english, expected_portuguese;
    for (std::size_t i = 0; i < kel_catalogue_english.count; ++i) {
        english.emplace_back(kel_catalogue_english.entries[i].key);
        if (!absent.count(english.back())) expected_portuguese.push_back(english.back());
    }
    for (const auto& key : absent) EXPECT_TRUE(std::count(english.begin(), english.end(), key)) << key;

    std::vector<std::string> french, portuguese;
    for (std::size_t i = 0; i < kel_catalogue_french.count; ++i)
        french.emplace_back(kel_catalogue_french.entries[i].key);
    for (std::size_t i = 0; i < kel_catalogue_portuguese.count; ++i)
        portuguese.emplace_back(kel_catalogue_portuguese.entries[i].key);
    EXPECT_EQ(french, english);
    EXPECT_EQ(portuguese, expected_portuguese);
}

// Every key has the same printf directives, in the same order, in every
// language that holds it; a text the caller formats has no stray '%'.
TEST(CatalogueTables, PlaceholdersMatchAcrossLanguagesAndAreValid) {
    const auto french = as_map(kel_catalogue_french);
    const auto portuguese = as_map(kel_catalogue_portuguese);
    int format_texts = 0;
    for (std::size_t i = 0; i < kel_catalogue_english.count; ++i) {
        const std::string key = kel_catalogue_english.entries[i].key;
        const auto en = read_directives(kel_catalogue_english.entries[i].text);
        // Error lists format every message; other texts are formats when they
        // carry a directive.
        const bool formatted = !en.valid.empty() || key.rfind("err_", 0) == 0 || key.rfind("dtt_", 0) == 0 ||
                               key.rfind("calc_err_", 0) == 0;
        if (formatted) {
            ++format_texts;
            EXPECT_EQ(en.stray, 0) << "English " << key;
        }
        for (const auto* other : {&french, &portuguese}) {
            const auto it = other->find(key);
            if (it == other->end()) continue;
            const auto tr = read_directives(it->second);
            EXPECT_EQ(tr.valid, en.valid) << key << ": " << it->second;
            if (formatted) {
                EXPECT_EQ(tr.stray, 0) << key << ": " << it->second;
            }
        }
    }
    EXPECT_GT(format_texts, 250);
}

// Translations keep the layout of the English text: the same leading and
// trailing run of blanks and line breaks, as many line breaks and tabs (the
// accelerator separator of menu texts).
TEST(CatalogueTables, TranslationsKeepBlanksLineBreaksAndTabs) {
    auto edges = [](const std::string& t) {
        const auto first = t.find_first_not_of(" \n");
        if (first == std::string::npos) return std::make_pair(t, std::string());
        const auto last = t.find_last_not_of(" \n");
        return std::make_pair(t.substr(0, first), t.substr(last + 1));
    };
    const auto english = as_map(kel_catalogue_english);
    for (const auto* table : {&kel_catalogue_french, &kel_catalogue_portuguese}) {
        for (std::size_t i = 0; i < table->count; ++i) {
            const std::string key = table->entries[i].key;
            const std::string tr = table->entries[i].text;
            const std::string& en = english.at(key);
            EXPECT_EQ(edges(tr), edges(en)) << key << ": " << tr;
            EXPECT_EQ(std::count(tr.begin(), tr.end(), '\n'), std::count(en.begin(), en.end(), '\n')) << key;
            EXPECT_EQ(std::count(tr.begin(), tr.end(), '\t'), std::count(en.begin(), en.end(), '\t')) << key;
        }
    }
}

// The translated tables are translations: only file patterns, calculator
// functions, operators and formulas, projection names, licence notices and
// words spelt alike in both languages keep the English text.
TEST(CatalogueTables, TranslatedTablesDifferFromEnglish) {
    const auto english = as_map(kel_catalogue_english);
    for (const auto& [name, table] : {all_tables[1], all_tables[2]}) {
        std::size_t same = 0;
        for (std::size_t i = 0; i < table->count; ++i)
            same += english.at(table->entries[i].key) == table->entries[i].text;
        EXPECT_LE(same, 400u) << name;
    }
    const auto fr = as_map(kel_catalogue_french);
    const auto pt = as_map(kel_catalogue_portuguese);
    EXPECT_EQ(fr.at("menu_file_close"), "Fermer\tCtrl-W");
    EXPECT_EQ(pt.at("menu_file_close"), "Fechar\tCtrl-W");
    EXPECT_EQ(fr.at("err_in_module"), "Une erreur s'est produite dans le module '%s'");
    // French sets a no-break space before "?", Portuguese none.
    EXPECT_EQ(fr.at("dg_param_seedetail"),
              "Une erreur s'est produite dans le module '%s'. Voulez-vous voir les d\xc3\xa9tails\xc2\xa0?");
    EXPECT_EQ(pt.at("dg_param_seedetail"),
              "Ocorreu um erro no m\xc3\xb3"
              "dulo '%s'. Deseja ver os detalhes?");
    EXPECT_EQ(pt.at("col_percent"), " = %d %% \n");
}

// A question mark after a word: right after it in English and Portuguese
// ("Do you want to proceed?"), after a no-break space in French, so that
// no line of a message box starts with it.
TEST(CatalogueTables, QuestionMarksFollowEachLanguagesTypography) {
    const std::string no_break = "\xc2\xa0";
    for (const auto& [name, table] : all_tables) {
        const bool french = table == &kel_catalogue_french;
        for (std::size_t i = 0; i < table->count; ++i) {
            const std::string text = table->entries[i].text;
            for (std::size_t at = text.find('?'); at != std::string::npos; at = text.find('?', at + 1)) {
                const bool after_blank = at > 0 && text[at - 1] == ' ';
                const bool after_no_break = at >= 2 && text.compare(at - 2, 2, no_break) == 0;
                EXPECT_FALSE(after_blank) << name << " " << table->entries[i].key << ": " << text;
                if (!french) EXPECT_FALSE(after_no_break) << name << " " << table->entries[i].key << ": " << text;
            }
        }
    }
}

// Decodes UTF-8 and checks that every character has a place in Windows code
// page 1252; line breaks and tabs are the only control characters.
bool fits_code_page_1252(const std::string& s, std::string& why) {
    static const std::set<std::uint32_t> upper_block = {
        0x20AC, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x017D, 0x2018,
        0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x017E, 0x0178};
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::uint32_t cp = 0;
        int extra = 0;
        if (c < 0x80)
            cp = c;
        else if ((c & 0xE0) == 0xC0)
            cp = c & 0x1F, extra = 1;
        else if ((c & 0xF0) == 0xE0)
            cp = c & 0x0F, extra = 2;
        else if ((c & 0xF8) == 0xF0)
            cp = c & 0x07, extra = 3;
        else
            return why = "bad UTF-8 lead byte", false;
        if (i + extra >= s.size() && extra > 0) return why = "truncated UTF-8", false;
        for (int k = 1; k <= extra; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return why = "bad UTF-8 continuation", false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        i += 1 + extra;
        if (cp < 0x20 && cp != '\n' && cp != '\t') return why = "control character", false;
        if (cp == 0x7F || (cp >= 0x80 && cp < 0xA0)) return why = "C1 control or DEL", false;
        if (cp > 0xFF && !upper_block.count(cp))
            return why = "U+" + std::to_string(cp) + " not in code page 1252", false;
    }
    return true;
}

TEST(CatalogueTables, EveryTextFitsCodePage1252) {
    std::string why;
    EXPECT_TRUE(fits_code_page_1252("\xE2\x82\xAC \xC3\xA9 \xE2\x80\x99", why)) << why;  // euro, e acute, quote
    EXPECT_FALSE(fits_code_page_1252("\xC4\x9F", why));                                  // g with breve
    EXPECT_FALSE(fits_code_page_1252("a\rb", why));
    for (const auto& [name, table] : all_tables) {
        for (std::size_t i = 0; i < table->count; ++i)
            EXPECT_TRUE(fits_code_page_1252(table->entries[i].text, why))
                << name << " " << table->entries[i].key << ": " << why;
    }
}

// Texts that other behaviour relies on, blanks, line breaks and tabs
// included.
TEST(CatalogueTables, EnglishTextsAreExact) {
    const auto en = as_map(kel_catalogue_english);
    const std::pair<const char*, const char*> cases[] = {
        {"two_spaces", "  "},
        {"menu_file_close", "Close\tCtrl-W"},
        {"menu_edit_copy", "Copy\tCtrl-C"},
        {"filtool_ext_shp", "*.shp"},
        {"filtool_ext_shp_name", "ArcView maps (*.shp)"},
        {"filtool_ext_diagandmap", "*.tq;*.vxf;*.num;*.mif;*.tab;*.shp;*.svg"},
        {"filtool_ext_pict", "*.*"},
        {"mod_gen_in", "Input :\n"},
        {"map_bl_y_bounds", "     bottom : "},
        {"qt_bw_extent", "\n   Extent :  "},
        {"bw_data_count", "Number of values :  "},
        {"err_in_module", "An error occurred in module '%s'"},
        // The module's name inside the sentence; no blank before "?".
        {"dg_param_seedetail", "An error occurred in the module '%s'. Do you want to see the details?"},
        {"err_regular_file", "This is not a regular file : \"%s\" "},
        {"uid_tq_paramok", "Validate"},
        {"uid_calcpan_oper_and", " & "},
        {"uid_calcpan_form_A/B>80%", "A/B>0.8"},
        {"di_filter_ ", "-"},
        {"dtt_bad_bndsval", "Bad bounds"},
        {"col_percent", " = %d %% \n"},
        {"calc_position", "Error position is :\n%s\n%s\n"},
        {"pj_not_specified", "Unknown"},
        {"pj_cea", "Equal Area Cylindrical"},
        {"nofile", "File not found"},
        {"sheet_rec_nb", " records"},
        {"sheet_rec_nb_sing", " record"},
        {"tq_title", "Ostrel"},
        // Mended formats: a lone '%' before '.' or '!' is no directive.
        {"groupsurf_surf_inf", "\"%s\" has a surface loss of %f %%.\n"},
        {"groupsurf_surf_sup", "\"%s\" has a surface increment of %f %%.\n"},
        {"err_ill_no_adobe", "Bad Illustrator header \"%%!PS-Adobe-\""},
    };
    for (const auto& [key, text] : cases) {
        const auto it = en.find(key);
        ASSERT_NE(it, en.end()) << key;
        EXPECT_EQ(it->second, text) << key;
    }
}

TEST(CatalogueTables, KeysAreCaseSensitiveAndSomeKeysStayAbsent) {
    for (const auto& [name, table] : all_tables) {
        SCOPED_TRACE(name);
        const auto m = as_map(*table);
        EXPECT_TRUE(m.count("pj_lambI"));
        EXPECT_FALSE(m.count("pj_lambi"));
        EXPECT_FALSE(m.count("PJ_LAMBI"));
        for (const char* key : never_in_any_table) EXPECT_FALSE(m.count(key)) << key;
    }
    const auto pt = as_map(kel_catalogue_portuguese);
    for (const char* key : portuguese_absent) EXPECT_FALSE(pt.count(key)) << key;
}

// Keys built at run time from a stem: each file pattern has its label, and
// the eleven filter operators are all there.
TEST(CatalogueTables, StemBuiltKeysAreComplete) {
    const char* const operators[] = {" ", "#", "(", ")", "<", "<=", "=", ">", ">=", "[]", "]["};
    for (const auto& [name, table] : all_tables) {
        SCOPED_TRACE(name);
        const auto m = as_map(*table);
        int patterns = 0;
        for (const auto& [key, text] : m) {
            if (key.rfind("filtool_ext_", 0) != 0 || (key.size() > 5 && key.substr(key.size() - 5) == "_name"))
                continue;
            ++patterns;
            EXPECT_TRUE(m.count(key + "_name")) << key;
            EXPECT_EQ(text.find_first_not_of("*.;abcdefghijklmnopqrstuvwxyz0123456789"), std::string::npos) << key;
        }
        EXPECT_GE(patterns, 28);
        for (const char* op : operators) EXPECT_TRUE(m.count(std::string("di_filter_") + op)) << op;
    }
}

}  // namespace
