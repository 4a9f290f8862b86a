// The messages that say a count of something take the singular for a
// count of 1, in each language: every such text has a key for 1 beside
// its key for any other count, chosen by kel_count_key.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <string>

#include "base/text/count_key.h"
#include "base/text/error.h"
#include "base/text/string.h"
#include "catalogue/local.h"
#include "tests/catalogue/catalogue_test_support.h"

namespace {

using catalogue_test::as_map;

struct counted_pair {
    const char* one;
    const char* other;
};

// Every message that says a count, by its two keys.
const counted_pair counted[] = {
    {"dat_join_rows_one", "dat_join_rows"},
    {"dat_join_met_one", "dat_join_met"},
    {"dat_join_met_none_one", "dat_join_met_none"},
    {"dat_not_numbers_one", "dat_not_numbers"},
    {"err_pole_zone_unknown_one", "err_pole_zone_unknown"},
    {"err_shx_null_shapes_one", "err_shx_null_shapes"},
    {"map_empty_ids_one", "map_empty_ids"},
    {"err_shx_patch_parts_one", "err_shx_patch_parts"},
    {"err_shx_unknown_shapes_one", "err_shx_unknown_shapes"},
    {"err_shx_zm_values_one", "err_shx_zm_values"},
    {"err_vxf_past_end_one", "err_vxf_past_end"},
    {"err_pairs_no_memory_one", "err_pairs_no_memory"},
    {"uid_layerk_obj_one", "uid_layerk_obj"},
    {"col_elem", "col_elems"},
    {"grp_elem", "grp_elems"},
    {"qt_elem", "qt_elems"},
    {"sheet_rec_nb_sing", "sheet_rec_nb"},
    {"vectlay_delete_ask_sing", "vectlay_delete_ask"},
    {"map_ent_line", "map_ent_lines"},
    {"map_ent_point", "map_ent_points"},
    {"map_ent_surface", "map_ent_surfaces"},
};

// Texts that say a number of things which is never 1 where they are said.
const char* const never_one[] = {
    "err_cah_too_large",         // more individuals than fit: 1 always fits
    "err_colour_search_cut",     // a search cut after the step limit, with 2 colours or more
    "err_grouping_search_cut",   // the step limit
    "err_matrix_too_large",      // the matrix of 1 entity always fits
    "err_vxf_data_size",         // more than the most a VXF file holds
    "err_vxf_poly_size",         // the same
    "err_vxf_table_size",        // the same
    "err_vxf_image_size",        // "1 x 1 pixels": the size of an image
    "err_vxf_write_image_size",  // the same
    "calc_err_token_long",       // a fixed limit
    "calc_err_too_long",         // the same
    "groupsurf_nb_ent",          // said of groups of 2 members or more
};

const std::pair<const char*, const kel_catalogue_table*> languages[] = {
    {"en", &kel_catalogue_english}, {"fr", &kel_catalogue_french}, {"pt", &kel_catalogue_portuguese}};

// The text of the key in the catalogue with the count (and the other
// arguments of its message) put in as the error lists put them, as UTF-8.
std::string said(kel_local& local, const char* key, std::int64_t count, const char* form) {
    kel_string pattern;
    if (!pattern.assign(local.get_text(key))) return "<no text>";
    const char* p = pattern.get_text(3);
    char out[kel_error::max_message + 1];
    const std::string f = form;
    if (f == "n")
        kel_format_message(out, sizeof out, p, {kel_arg(count)});
    else if (f == "n,s")
        kel_format_message(out, sizeof out, p, {kel_arg(count), kel_arg("x")});
    else if (f == "z,n")
        kel_format_message(out, sizeof out, p, {kel_arg(std::int64_t(7)), kel_arg(count)});
    else if (f == "n,z")
        kel_format_message(out, sizeof out, p, {kel_arg(count), kel_arg(std::int64_t(0))});
    else
        kel_format_message(out, sizeof out, p, {});
    kel_string text;
    return text.set_text(out, 3) ? text.to_utf8() : "<no text>";
}

TEST(CountedTexts, OneTakesTheSingularInEachLanguage) {
    const struct {
        counted_pair keys;
        const char* form;        // the arguments: n the count, s a text, z a number
        const char* text[3][2];  // en, fr, pt; for 1 and for 2
    } cases[] = {
        {{"dat_not_numbers_one", "dat_not_numbers"},
         "n,s",
         {{"1 text in the number column is not a number and counts as a missing value: x",
           "2 texts in the number column are not numbers and count as missing values: x"},
          {"1 texte de la colonne de nombres n'est pas un nombre et compte comme valeur manquante : x",
           "2 textes de la colonne de nombres ne sont pas des nombres et comptent comme valeurs manquantes : x"},
          {"1 texto da coluna de números não é um número e conta como valor em falta: x",
           "2 textos da coluna de números não são números e contam como valores em falta: x"}}},
        {{"dat_join_rows_one", "dat_join_rows"},
         "n",
         {{"Join: 1 row read", "Join: 2 rows read"},
          {"Jointure : 1 ligne lue", "Jointure : 2 lignes lues"},
          {"Junção: 1 linha lida", "Junção: 2 linhas lidas"}}},
        {{"dat_join_met_one", "dat_join_met"},
         "n",
         {{"   1 matches an object of the map", "   2 match an object of the map"},
          {"   1 correspond à un objet de la carte", "   2 correspondent à un objet de la carte"},
          {"   1 corresponde a um objeto do mapa", "   2 correspondem a um objeto do mapa"}}},
        {{"err_shx_null_shapes_one", "err_shx_null_shapes"},
         "n",
         {{"1 shape without geometry (null shape) was passed over",
           "2 shapes without geometry (null shapes) were passed over"},
          {"1 forme sans géométrie (forme nulle) a été ignorée",
           "2 formes sans géométrie (formes nulles) ont été ignorées"},
          {"1 forma sem geometria (forma nula) foi ignorada",
           "2 formas sem geometria (formas nulas) foram ignoradas"}}},
        {{"map_empty_ids_one", "map_empty_ids"},
         "n",
         {{"1 object has an empty identifier: it is an entity of its own and takes no data row",
           "2 objects have an empty identifier: each is an entity of its own and takes no data row"},
          {"1 objet a un identifiant vide : il forme une entité à part et ne reçoit aucune ligne de données",
           "2 objets ont un identifiant vide : chacun forme une entité à part et ne reçoit aucune ligne de données"},
          {"1 objeto tem um identificador vazio: é uma entidade própria e não recebe nenhuma linha de dados",
           "2 objetos têm um identificador vazio: cada um é uma entidade própria e não recebe nenhuma linha de "
           "dados"}}},
        {{"err_pole_zone_unknown_one", "err_pole_zone_unknown"},
         "z,n",
         {{"Zone 7 given as a pole does not exist (the map has 1 zone)",
           "Zone 7 given as a pole does not exist (the map has 2 zones)"},
          {"La zone 7 donnée comme pôle n'existe pas (la carte a 1 zone)",
           "La zone 7 donnée comme pôle n'existe pas (la carte a 2 zones)"},
          {"A zona 7 dada como polo não existe (o mapa tem 1 zona)",
           "A zona 7 dada como polo não existe (o mapa tem 2 zonas)"}}},
        {{"err_vxf_past_end_one", "err_vxf_past_end"},
         "n,z",
         {{"The record needs 1 byte, but the file has only 0 left",
           "The record needs 2 bytes, but the file has only 0 left"},
          {"L'enregistrement demande 1 octet, mais le fichier n'en a plus que 0",
           "L'enregistrement demande 2 octets, mais le fichier n'en a plus que 0"},
          {"O registro precisa de 1 byte, mas o arquivo tem apenas 0",
           "O registro precisa de 2 bytes, mas o arquivo tem apenas 0"}}},
        {{"err_pairs_no_memory_one", "err_pairs_no_memory"},
         "n",
         {{"Not enough memory for the pairs of the matrices: 1 megabyte asked",
           "Not enough memory for the pairs of the matrices: 2 megabytes asked"},
          {"Mémoire insuffisante pour les paires des matrices : 1 mégaoctet demandé",
           "Mémoire insuffisante pour les paires des matrices : 2 mégaoctets demandés"},
          {"Memória insuficiente para os pares das matrizes: 1 megabyte pedido",
           "Memória insuficiente para os pares das matrizes: 2 megabytes pedidos"}}},
        {{"uid_layerk_obj_one", "uid_layerk_obj"},
         "",
         {{" object)", " objects)"}, {" objet)", " objets)"}, {" objeto)", " objetos)"}}},
        {{"grp_elem", "grp_elems"},
         "n",
         {{"1 element", "2 elements"}, {"1 élément", "2 éléments"}, {"1 elemento", "2 elementos"}}},
    };
    for (std::size_t l = 0; l < std::size(languages); ++l) {
        kel_owned<kel_local> local = kel_make<kel_local>(*languages[l].second);
        ASSERT_TRUE(local);
        for (const auto& c : cases) {
            for (const std::int64_t n : {1, 2}) {
                SCOPED_TRACE(std::string(c.keys.other) + " " + languages[l].first + " " + std::to_string(n));
                EXPECT_EQ(said(*local, kel_count_key(n, c.keys.one, c.keys.other), n, c.form), c.text[l][n - 1]);
            }
        }
    }
    // 0 and large counts take the other key.
    EXPECT_STREQ(kel_count_key(0, "one", "other"), "other");
    EXPECT_STREQ(kel_count_key(-1, "one", "other"), "other");
    EXPECT_STREQ(kel_count_key(4294967297LL, "one", "other"), "other");
}

// Both keys of a counted message are in every table (the Portuguese one
// lacks both or neither) and take the same arguments.
TEST(CountedTexts, BothKeysInEveryLanguageWithTheSameArguments) {
    for (const auto& [name, table] : languages) {
        SCOPED_TRACE(name);
        const auto m = as_map(*table);
        for (const counted_pair& pair : counted) {
            SCOPED_TRACE(pair.other);
            const bool has_one = m.count(pair.one) > 0, has_other = m.count(pair.other) > 0;
            EXPECT_EQ(has_one, has_other);
            if (std::string(name) != "pt") EXPECT_TRUE(has_one && has_other);
            if (!has_one || !has_other) continue;
            EXPECT_EQ(catalogue_test::read_directives(m.at(pair.one)).valid,
                      catalogue_test::read_directives(m.at(pair.other)).valid);
        }
    }
}

// A text whose count is followed by a plural noun ("%d rows", "%ld
// triangle strips") is a counted message or one said only of counts
// other than 1: a new message that says a count cannot forget its
// singular.
TEST(CountedTexts, EveryTextThatSaysACountIsKnown) {
    std::set<std::string> known(std::begin(never_one), std::end(never_one));
    for (const counted_pair& pair : counted) known.insert(pair.other);
    const std::set<std::string> verbs = {"is", "has", "does", "holds", "was", "as", "matches"};
    const std::regex count_then_words("%l?[du] ([A-Za-z]+)(?: ([A-Za-z]+))?");
    for (const auto& [key, text] : as_map(kel_catalogue_english)) {
        for (std::sregex_iterator it(text.begin(), text.end(), count_then_words), end; it != end; ++it) {
            bool plural = false;
            for (std::size_t g = 1; g <= 2; ++g) {
                const std::string word = (*it)[g].str();
                plural = plural || (word.size() > 1 && word.back() == 's' && !verbs.count(word));
            }
            if (plural) EXPECT_TRUE(known.count(key)) << key << ": " << text;
        }
    }
}

}  // namespace
