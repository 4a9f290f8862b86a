// The qualitative-symbol panel without its window: the class table loaded
// from and applied to working trees of the module's keys, the class count
// and the import changing the table, the strip and the tree's lists, the
// font cells against the font catalogue, the rules by input kind and the
// checks.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <tuple>

#include "base/graphics/color.h"
#include "base/graphics/font_catalogue.h"
#include "base/graphics/graphic_attributes.h"
#include "base/io/files.h"
#include "base/io/path.h"
#include "base/tree/data_tree.h"
#include "modules/area/prj/legend_tree.h"
#include "modules/area/prj/tree_values.h"
#include "modules/symbols/symbqual_panel_model.h"
#include "tests/support/fixtures.h"
#include "tests/support/scratch_folder.h"

namespace symbqual_panel_model_test {

// Every model in these tests starts from this one seed, so random_colours() can replay the
// generator separately and predict the fills that added classes receive.
constexpr std::uint32_t test_seed = 0x5EED1234u;
using rgb = std::tuple<int, int, int>;

// A null colour becomes {-1, -1, -1}, which colour() cannot produce from its 8-bit channels, so a
// missing colour shows up as a failed comparison instead of a crash.
rgb rgb_of(const kel_color* c) { return c ? rgb{c->red, c->green, c->blue} : rgb{-1, -1, -1}; }

// The colour comes from the pool as a plain pointer that the tests never free. Each channel is
// narrowed to 8 bits, so arguments must stay within 0 to 255; 256 would turn into 0.
const kel_color* colour(int r, int g, int b) {
    return kel_color_pool_get_rgb(std::uint8_t(r), std::uint8_t(g), std::uint8_t(b));
}

// A library folder holding a.png and B.JPG (only their names matter here).
struct library {
    scratch_folder folder;
    kel_owned<kel_path> path = kel_make<kel_path>();
    library() {
        // The two names tell the orderings apart: a byte-wise sort puts "B.JPG" first, as 'B' is
        // below 'a', while a sort that ignores case puts "a.png" first. The tests expect the
        // second.
        folder.write("B.JPG", "jpeg");
        folder.write("a.png", "png");
        EXPECT_TRUE(path->set_native_text(folder.path().c_str()));
    }
    // The cell text (Windows form) of a file of the folder.
    std::string cell(const std::string& name) const {
        // The expected text goes through kel_path just as the folder's own path does, so a
        // comparison with a cell does not depend on a hand-written form of the scratch path.
        kel_owned<kel_path> p = kel_make<kel_path>();
        EXPECT_TRUE(p->set_native_text(folder.file(name).c_str()));
        return p->get_utf8_text();
    }
};

// A working tree of the module's keys, as the panel receives it.
struct qual_tree {
    // load() gets this tree as a raw pointer, and on_quality_count() and apply() later change it
    // without being handed it again. The tree must therefore stay alive for as long as a test
    // calls those on the model.
    kel_owned<kel_data_tree> tree = kel_make<kel_data_tree>();

    qual_tree(std::int32_t input_type, std::int32_t class_nb) {
        EXPECT_TRUE(tree->set_child_integer("input_type", input_type));
        EXPECT_TRUE(tree->set_child_integer("class_nb", class_nb));
        // The legend starts hidden, so a test that needs its controls enabled has to set this key
        // to true before load().
        EXPECT_TRUE(tree->set_child_boolean("prj_show_caption", false));
        EXPECT_TRUE(tree->set_child_double("size", 2.0));
        EXPECT_TRUE(tree->set_child_double("stroke_thickness", 0.5));
        // x and y fill the two offset fields, while z is there to be kept: the round-trip test
        // rewrites the first two and still expects 7 here.
        EXPECT_TRUE(tree->set_child_vector("prj_delta", kel_vector{1, 2, 7}));
        EXPECT_TRUE(tree->set_child_integer("prj_precision_before", 9));
        EXPECT_TRUE(tree->set_child_integer("prj_precision_after", 2));
    }
    // A failed ASSERT returns from the function it stands in, which is why the writing helpers
    // return void. It ends only the helper; the calling test runs on, already marked as failed.
    void integers(const char* key, std::initializer_list<std::int32_t> values) {
        kel_data_tree* list = tq_tree_put_list(tree.get(), key, kel_dt_integer_list);
        ASSERT_NE(list, nullptr);
        for (std::int32_t v : values) ASSERT_TRUE(tq_tree_append_integer(list, v));
    }
    void texts(const char* key, const std::vector<std::string>& values) {
        ASSERT_TRUE(tq_write_text_list(tree.get(), key, values));
    }
    void fills(const std::vector<const kel_color*>& colours) {
        kel_data_tree* list = tq_tree_put_list(tree.get(), "fill_list", kel_dt_fill_list);
        ASSERT_NE(list, nullptr);
        for (const kel_color* c : colours) {
            kel_gfill f;
            f.color = c;
            // The node is appended without a type and gets its value from set_fill(). The && keeps
            // set_fill() from being called on a node that could not be appended.
            kel_data_tree* node = tq_tree_append_node(list, "?", kel_dt_none);
            ASSERT_TRUE(node && node->set_fill(&f));
        }
    }
    std::vector<std::int32_t> integers(const char* key) const {
        std::vector<std::int32_t> out;
        kel_data_tree* list = tree->find_child_named(key);
        // Children are numbered from 1, so a list of three is read at 1, 2 and 3. A missing list
        // stops the loop at once and gives an empty vector, the same result as a list without
        // children.
        for (std::uint32_t i = 1; list && i <= list->child_count(); ++i)
            out.push_back(list->child_at(i)->get_integer());
        return out;
    }
    std::vector<std::string> texts(const char* key) const { return tq_read_text_list(tree.get(), key); }
    std::vector<rgb> fill_colours() const {
        std::vector<rgb> out;
        kel_data_tree* list = tree->find_child_named("fill_list");
        for (std::uint32_t i = 1; list && i <= list->child_count(); ++i)
            out.push_back(rgb_of(tq_fill_of(list->child_at(i))->color));
        return out;
    }
    std::uint32_t count(const char* key) const {
        kel_data_tree* list = tree->find_child_named(key);
        // A missing list counts as 0 just as an empty one does, so an expected count of 0 does not
        // prove that the key exists.
        return list ? list->child_count() : 0;
    }
};

// The pointer to member picks the column, so one helper serves the font, text and picture cells.
// Comparing whole vectors checks the number of rows and their order along with the values.
std::vector<std::string> column(const tq_symbqual_panel_model& m, std::string tq_symbqual_cells::*cell) {
    std::vector<std::string> out;
    for (const tq_symbqual_cells& row : m.cells) out.push_back(row.*cell);
    return out;
}

std::vector<rgb> strip_colours(const tq_strip_model& strip) {
    std::vector<rgb> out;
    // Strip entries are numbered from 1, unlike the model's cells, which start at 0: entry 1
    // belongs to cells[0].
    for (std::uint16_t i = 1; i <= strip.count(); ++i) out.push_back(rgb_of(strip.entry(i)->color));
    return out;
}

// The colours the generator gives from the seed, in order.
std::vector<rgb> random_colours(std::uint32_t seed, int n) {
    std::vector<rgb> out;
    // seed is this function's own copy, so whatever the generator does to it stays here and each
    // call begins the sequence again from the value passed in.
    for (int i = 0; i < n; ++i) out.push_back(rgb_of(tq_random_colour(seed)));
    return out;
}

// The first vector is taken by value and extended, which leaves the caller's untouched; the count
// test still needs its three loaded colours after building the list of five.
std::vector<rgb> join(std::vector<rgb> a, const std::vector<rgb>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(SymbqualPanel, SymbolChoicesLeaveOutThePictureOnDisk) {
    tq_symbqual_panel_model m(test_seed, nullptr);
    const std::vector<std::string>& choices = m.symbol_choices();
    // This has to be an ASSERT, since the lines below index into the list and a shorter one would
    // be read past its end.
    ASSERT_EQ(choices.size(), 20u);
    EXPECT_EQ(choices[0], "Text");
    EXPECT_EQ(choices[1], "Image");
    EXPECT_EQ(choices[2], "Circle");
    EXPECT_EQ(choices.back(), "Flash");
    // Position i of the choices and of the symbol list name one kind.
    EXPECT_EQ(m.symbol_list().names, choices);
    // Names and codes are parallel lists, so position 0 pairs "Text" with -2 and position 1 pairs
    // "Image" with -1. The code is not the position, and anything that turns a choice into a
    // stored value has to go through this list.
    EXPECT_EQ(m.symbol_list().codes[0], -2);
    EXPECT_EQ(m.symbol_list().codes[1], -1);
    for (std::int32_t code : m.symbol_list().codes) EXPECT_NE(code, -3);
}

// Codes shown by name, with the editability of the picture, font and text
// cells; a code no choice carries shows the circle and is written 0.
TEST(SymbqualPanel, SymbolCodesShowTheirKindAndItsEditableCells) {
    library lib;
    qual_tree t(10, 5);
    // One code for each situation: text, library image, a plain shape, the picture on disk that
    // the choices leave out, and 40, which belongs to no choice. The last two must both fall back
    // to the circle.
    t.integers("symbols", {-2, -1, 3, -3, 40});
    tq_symbqual_panel_model m(test_seed, lib.path.get());
    m.load(t.tree.get());
    ASSERT_EQ(m.row_count(), 5u);
    struct expected {
        const char* symbol;
        bool picture, font, text;
    } const rows[] = {
        {"Text", false, true, true},     {"Image", true, false, false},   {"Square", false, false, false},
        {"Circle", false, false, false}, {"Circle", false, false, false},
    };
    for (std::size_t r = 0; r < 5; ++r) {
        const tq_symbqual_cells& row = m.cells[r];
        EXPECT_EQ(m.class_labels[r], "Class Nb " + std::to_string(r + 1));
        EXPECT_EQ(row.symbol, rows[r].symbol) << r;
        EXPECT_TRUE(row.symbol_choice) << r;
        EXPECT_EQ(row.picture_editable, rows[r].picture) << r;
        EXPECT_EQ(row.font_editable, rows[r].font) << r;
        EXPECT_EQ(row.text_editable, rows[r].text) << r;
        EXPECT_EQ(row.font, tq_symbqual_default_font) << r;
    }
    // Choosing "Text" in row 3 makes its font and text editable.
    m.cells[2].symbol = "Text";
    // The arguments are row and column, both counted from 0, and column 2 is the symbol. The cell
    // is set first because the handler works out the editable flags from its present text.
    m.on_cell_changed(2, 2);
    EXPECT_TRUE(m.cells[2].font_editable && m.cells[2].text_editable);
    EXPECT_FALSE(m.cells[2].picture_editable);
    // A change in another column leaves the editability alone.
    m.cells[4].symbol = "Image";
    // The fifth row now says "Image", but the event names column 1, so its picture cell stays
    // locked. The flag follows the event and not the text alone.
    m.on_cell_changed(4, 1);
    EXPECT_FALSE(m.cells[4].picture_editable);

    // The codes are written from the cell texts, whatever events were sent. Rows 3 and 5 were
    // changed to "Text" and "Image" and give -2 and -1, and the untouched fourth row gives the
    // circle's 0.
    m.apply();
    // The picture on disk (-3) shown as the circle is written 0.
    EXPECT_EQ(t.integers("symbols"), (std::vector<std::int32_t>{-2, -1, -2, 0, -1}));
}

TEST(SymbqualPanel, CountChangesRowsStripAndTheTreesLists) {
    library lib;
    qual_tree t(0, 3);
    t.integers("symbols", {0, 0, 0});
    t.integers("lib_symbols", {1, 1, 1});
    t.fills({colour(255, 0, 0), colour(0, 255, 0), colour(0, 0, 255)});
    tq_symbqual_panel_model m(test_seed, lib.path.get());
    m.load(t.tree.get());
    const std::vector<rgb> loaded = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    EXPECT_EQ(strip_colours(m.strip), loaded);

    // Going from 3 classes to 5 has to extend the rows, the labels, the strip and the tree's two
    // lists together, since they are all matched by class position.
    m.on_quality_count(5);
    ASSERT_EQ(m.row_count(), 5u);
    EXPECT_EQ(m.class_labels[3], "Class Nb 4");
    EXPECT_EQ(m.class_labels[4], "Class Nb 5");
    for (std::size_t r : {3u, 4u}) {
        EXPECT_EQ(m.cells[r].symbol, "Circle");
        EXPECT_EQ(m.cells[r].font, tq_symbqual_default_font);
        // The first picture in the library's name order (case ignored).
        EXPECT_EQ(m.cells[r].picture, lib.cell("a.png"));
        EXPECT_TRUE(m.qualities[r].empty() && m.cells[r].text.empty());
    }
    // The two new fills are the first two colours from the seed, which shows that loading three
    // stored fills takes nothing from the generator.
    const std::vector<rgb> five = join(loaded, random_colours(test_seed, 2));
    EXPECT_EQ(strip_colours(m.strip), five);
    // The fills and library numbers in the tree follow the count event itself, with no apply() in
    // between. The symbols, names, fonts and texts are checked only after apply().
    EXPECT_EQ(t.fill_colours(), five);
    EXPECT_EQ(t.integers("lib_symbols"), (std::vector<std::int32_t>{1, 1, 1, 1, 1}));
    // A nested run with the same count changes nothing.
    m.on_quality_count(5);
    EXPECT_EQ(t.fill_colours(), five);
    EXPECT_EQ(t.count("lib_symbols"), 5u);

    m.on_quality_count(2);
    EXPECT_EQ(m.row_count(), 2u);
    EXPECT_EQ(m.strip.count(), 2);
    // Lowering the count drops classes from the end, so the first two keep their loaded colours.
    EXPECT_EQ(t.fill_colours(), (std::vector<rgb>{loaded[0], loaded[1]}));
    EXPECT_EQ(t.count("lib_symbols"), 2u);

    m.on_quality_count(0);
    EXPECT_TRUE(m.cells.empty());
    EXPECT_EQ(m.strip.count(), 0);
    EXPECT_EQ(t.count("fill_list"), 0u);
    // With no classes left, apply() must leave each of these lists without children and not keep
    // entries from an earlier count.
    m.apply();
    for (const char* key : {"symbols", "name_symbols", "symb_text_fonts", "symb_texts", "user_qual"})
        EXPECT_EQ(t.count(key), 0u) << key;

    // Beyond the range the count is clamped.
    m.on_quality_count(-4);
    // The negative count becomes 0 and is not stored as it came.
    EXPECT_EQ(m.class_count, 0);
    // While loading the count does nothing.
    m.loading = true;
    m.on_quality_count(3);
    EXPECT_TRUE(m.cells.empty());
}

// A document whose library numbers are fewer than its fills: lowering the
// count trims each list only while it is longer than the count.
TEST(SymbqualPanel, LoweringTheCountTrimsEachListByItsOwnLength) {
    qual_tree t(0, 5);
    t.integers("lib_symbols", {1, 2, 3});
    const kel_color* red = colour(255, 0, 0);
    t.fills({red, red, red, red, red});
    tq_symbqual_panel_model m(test_seed, nullptr);
    m.load(t.tree.get());
    // With a count of 4 the five fills lose one, while the three library numbers are already fewer
    // than 4 and stay. With a count of 2 both lists are longer and both end at two entries.
    m.on_quality_count(4);
    EXPECT_EQ(t.count("fill_list"), 4u);
    EXPECT_EQ(t.integers("lib_symbols"), (std::vector<std::int32_t>{1, 2, 3}));
    m.on_quality_count(2);
    EXPECT_EQ(t.count("fill_list"), 2u);
    EXPECT_EQ(t.integers("lib_symbols"), (std::vector<std::int32_t>{1, 2}));
}

TEST(SymbqualPanel, ImportFillsTheTrailingEmptyRowsElseAppends) {
    library lib;
    const kel_color* red = colour(255, 0, 0);
    // "A" is already in the first table, so only "B" and "C" are placed, and they take its two
    // empty last rows. In {"A", "", "D"} the last row is in use, so there is no trailing run: both
    // names are appended, giving five rows, and the gap stays empty. An empty table gets all three
    // names as new rows.
    struct import_case {
        const char* what;
        std::vector<std::string> qualities;
        std::vector<std::string> after;
        std::vector<std::string> fonts;  // the font cells after the import
    } const cases[] = {
        {"trailing run", {"A", "", ""}, {"A", "B", "C"}, {tq_symbqual_default_font, "Arial", "Arial"}},
        {"gap before the end",
         {"A", "", "D"},
         {"A", "", "D", "B", "C"},
         {tq_symbqual_default_font, tq_symbqual_default_font, tq_symbqual_default_font, "Arial", "Arial"}},
        {"empty table", {}, {"A", "B", "C"}, {"Arial", "Arial", "Arial"}},
    };
    for (const import_case& c : cases) {
        const auto n = static_cast<std::int32_t>(c.qualities.size());
        qual_tree t(10, n);
        t.texts("user_qual", c.qualities);
        t.fills(std::vector<const kel_color*>(c.qualities.size(), red));
        // The empty list is created first so that the loop below finds a node to append to, and so
        // that the key also exists in the case without classes.
        t.integers("lib_symbols", {});
        for (std::int32_t i = 0; i < n; ++i)
            ASSERT_TRUE(tq_tree_append_integer(t.tree->find_child_named("lib_symbols"), 2));
        tq_symbqual_panel_model m(test_seed, lib.path.get());
        m.load(t.tree.get());
        m.on_import_qualities({"A", "B", "C"});
        EXPECT_EQ(m.qualities, c.after) << c.what;
        // The font cell shows which rows the import touched: those it wrote hold "Arial", the
        // others keep the default. The loop below uses the same mark to choose its rows.
        EXPECT_EQ(column(m, &tq_symbqual_cells::font), c.fonts) << c.what;
        const std::size_t rows = c.after.size();
        EXPECT_EQ(m.class_count, static_cast<std::int32_t>(rows)) << c.what;
        EXPECT_EQ(m.strip.count(), rows) << c.what;
        // As with a change of count, the import resizes the tree's fills and library numbers at
        // once, so they match the table before apply() runs.
        EXPECT_EQ(t.count("fill_list"), rows) << c.what;
        EXPECT_EQ(t.count("lib_symbols"), rows) << c.what;
        // Rows made or filled by the import show the circle and the first
        // library picture; a row filled in place has its font locked.
        for (std::size_t r = 0; r < rows; ++r) {
            if (m.cells[r].font != "Arial") continue;
            EXPECT_EQ(m.cells[r].symbol, "Circle") << c.what << r;
            EXPECT_EQ(m.cells[r].picture, lib.cell("a.png")) << c.what << r;
            // An index at or beyond the original number of rows means the row was appended. In the
            // trailing run, rows 1 and 2 are below 3 and stay locked; in the gap case, rows 3 and
            // 4 are new and editable.
            EXPECT_EQ(m.cells[r].font_editable, r >= c.qualities.size()) << c.what << r;
        }
        // Imported again: nothing changes.
        m.on_import_qualities({"A", "B", "C"});
        EXPECT_EQ(m.qualities, c.after) << c.what;
        // The quality names reach the tree only here, unlike the two lists resized during the
        // import.
        m.apply();
        EXPECT_EQ(t.texts("user_qual"), c.after) << c.what;
    }
    // Only for a qualitative input.
    qual_tree t(9, 1);
    tq_symbqual_panel_model m(test_seed, lib.path.get());
    m.load(t.tree.get());
    // Input type 9 is a quantified input, so the call is ignored: the single row keeps its empty
    // name and no row is added.
    m.on_import_qualities({"A"});
    EXPECT_EQ(m.qualities, (std::vector<std::string>{""}));
}

// Library names as a document holds them: shown when the folder has the
// file (a path reduced to its file name), empty otherwise; written back as
// the file name alone, an empty cell as an empty name.
TEST(SymbqualPanel, PicturesAreShownAsPathsAndWrittenAsFileNames) {
    library lib;
    qual_tree t(10, 4);
    t.texts("name_symbols", {"a.png", "gone.png", "..\\..\\B.JPG", "a.png"});
    // There are three numbers for four names. The fourth row therefore gets no picture cell and
    // shows nothing, although a.png is in the folder.
    t.integers("lib_symbols", {1, 1, 1});
    tq_symbqual_panel_model m(test_seed, lib.path.get());
    m.load(t.tree.get());
    EXPECT_EQ(column(m, &tq_symbqual_cells::picture),
              (std::vector<std::string>{lib.cell("a.png"), "", lib.cell("B.JPG"), ""}));
    EXPECT_TRUE(m.cells[0].picture_cell && m.cells[2].picture_cell);
    EXPECT_FALSE(m.cells[3].picture_cell);  // no library number for it
    m.cells[1].picture = lib.cell("B.JPG");
    // Each cell is cut back to its file name, so the second and third rows both give "B.JPG" and
    // the leading folders of the third are dropped. The fourth cell is empty, and the name loaded
    // for it is not written back.
    m.apply();
    EXPECT_EQ(t.texts("name_symbols"), (std::vector<std::string>{"a.png", "B.JPG", "B.JPG", ""}));
}

TEST(SymbqualPanel, ScalarKeysRoundTripAndTheStrokeKeepsItsDash) {
    qual_tree t(10, 2);
    kel_gstroke dashed;
    dashed.color = colour(255, 0, 0);
    // The dash lengths have no field in the panel. They are set so that the test can see whether a
    // change of colour keeps the rest of the stroke.
    dashed.add_length(2.0f);
    dashed.add_length(1.0f);
    ASSERT_TRUE(t.tree->child_for("stroke")->set_stroke(&dashed));
    ASSERT_TRUE(t.tree->set_child_boolean("has_stroke", true));
    // The key holds the text type plus 20: 22 loads as 2, and choosing 3 is written back as 23.
    ASSERT_TRUE(t.tree->set_child_integer("caption_text", 22));
    t.texts("symb_texts", {"x", "y"});
    // There is one font for two classes, so the list may be shorter than the class count. The
    // doubled backslash is a single one in the string, and it is shown as a space in the cell.
    t.texts("symb_text_fonts", {"family:Ti\\mes-face:bold"});
    tq_symbqual_panel_model m(test_seed, nullptr);
    m.load(t.tree.get());
    EXPECT_EQ(m.offset_x, "1");
    EXPECT_EQ(m.offset_y, "2");
    EXPECT_EQ(m.size, "2");
    EXPECT_EQ(m.thickness, "0.5");
    EXPECT_EQ(m.legend.text_type, 2);
    EXPECT_EQ(column(m, &tq_symbqual_cells::text), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(m.cells[0].font, "family:Ti mes-face:bold");

    // The number fields accept a decimal comma and spaces around the value: "1,5" is read as 1.5
    // and " -3 " as -3.
    m.offset_x = "1,5";
    m.offset_y = " -3 ";
    m.stroke_colour = colour(0, 0, 255);
    m.legend.text_type = 3;
    m.apply();
    const kel_vector* delta = t.tree->find_child_named("prj_delta")->vector_value();
    ASSERT_NE(delta, nullptr);
    EXPECT_EQ(delta->x, 1.5);
    EXPECT_EQ(delta->y, -3.0);
    EXPECT_EQ(delta->z, 7.0);
    const kel_gstroke* stroke = tq_read_stroke(t.tree.get(), "stroke");
    ASSERT_NE(stroke, nullptr);
    EXPECT_EQ(rgb_of(stroke->color), rgb(0, 0, 255));
    // Only the colour was replaced, so the stroke in the tree must still be dashed; building a new
    // stroke from the colour would lose this.
    EXPECT_TRUE(stroke->has_dash);
    EXPECT_EQ(t.tree->get_child_integer("caption_text"), 23);
    // The legend of this panel has no symbol shape.
    EXPECT_EQ(t.tree->find_child_named("caption_symb"), nullptr);
}

// Every check runs, in order; a field that does not read leaves its key.
TEST(SymbqualPanel, ChecksReportEveryBadFieldInOrder) {
    qual_tree t(10, 1);
    tq_symbqual_panel_model m(test_seed, nullptr);
    m.load(t.tree.get());
    EXPECT_TRUE(m.validate().empty());
    // Each bad field fails in its own way: trailing letters, no number at all, a second decimal
    // point, a fraction where a whole number is needed. The two offsets share one message key,
    // which is why it is expected twice.
    m.offset_x = "1x";
    m.offset_y = "abc";
    m.size = "big";
    m.thickness = "2.5.1";
    m.legend.prec_before = "a";
    m.legend.prec_after = "2.5";
    const std::vector<std::string> expected = {"delta_not_double",         "delta_not_double",
                                               "size_not_double",          "stroke_thickness_not_double",
                                               "precision_before_not_int", "precision_after_not_int"};
    const std::vector<const char*> failed = m.validate();
    // validate() returns C strings, so they are copied into std::string to compare the texts and
    // not the pointers.
    EXPECT_EQ(std::vector<std::string>(failed.begin(), failed.end()), expected);
    // apply() does not refuse to run after failed checks. It passes over the fields it cannot
    // read, so the size stays 2 and the offset's x stays 1.
    m.apply();
    EXPECT_EQ(t.tree->find_child_named("size")->get_double(), 2.0);
    EXPECT_EQ(t.tree->find_child_named("prj_delta")->vector_value()->x, 1.0);
    // A precision of 25 has the right form.
    m.legend.prec_before = "25";
    m.legend.prec_after = "0";
    m.offset_x = m.offset_y = m.size = m.thickness = "1";
    EXPECT_TRUE(m.validate().empty());
}

TEST(SymbqualPanel, RulesAreRegisteredInOrder) {
    tq_symbqual_panel_model m(test_seed, nullptr);
    std::vector<std::string> names;
    // The names are compared as a sequence, so adding, removing or moving a rule has to be matched
    // in the list below.
    for (const tq_rule& rule : m.rules.rules()) names.push_back(rule.name);
    const std::vector<std::string> expected = {
        "para_auto_size",
        "para_user_size",
        "para_fill",
        "para_no_fill",
        "para_stroke",
        "para_no_stroke",
        "para_fixed_precision",
        "para_choose_precision",
        "para_hide_col_nb",
        "para_show_text_pos",
        "para_hide_text_pos",
        "para_caption_auto_height",
        "para_caption_user_height",
        "para_hide_class_invert",
        "para_show_class_text",
        "para_hide_class_text",
        "para_auto_strings",
        "para_user_strings",
        "para_no_qual_data",
        "para_qual_data",
        "para_show_qual_import",
        "para_hide_qual_import",
        "para_show_caption",
        "para_hide_caption",
    };
    EXPECT_EQ(names, expected);
    const tq_legend_member& l = tq_legend_member_symbqual();
    const tq_rule* show = m.rules.find("para_show_caption");
    ASSERT_NE(show, nullptr);
    // A set is enough because only the membership matters here, not the order of the controls or
    // their signs. Entries with id 0 stand for no control and are skipped.
    std::set<std::int32_t> ids;
    for (const auto& [id, sign] : show->ids)
        if (id != 0) ids.insert(id);
    const std::set<std::int32_t> expected_ids = {l.title,  l.prec_auto, l.halign,    l.prec_before,  l.prec_after,
                                                 l.col_nb, l.right_pos, l.font,      l.auto_height,  l.height,
                                                 l.space,  l.invert,    l.text_type, l.auto_strings, l.strings_grid};
    EXPECT_EQ(ids, expected_ids);
}

// The enabled state after a load, by input kind, with the legend shown.
TEST(SymbqualPanel, ControlsFollowTheInputKind) {
    const tq_legend_member& l = tq_legend_member_symbqual();
    struct input_case {
        const char* what;
        std::int32_t input_type;
        bool count, import, col_nb, text_type, invert, precision;
    } const cases[] = {
        {"quantified", 9, false, false, true, false, true, false},
        {"qualitative", 10, true, true, true, false, false, false},
        {"base map", 7, false, false, false, false, false, false},
        {"none", 0, true, false, true, false, true, false},
    };
    // Each kind gets its own tree and model, so nothing carries over from the previous case; the
    // next test covers the change of kind within one model.
    for (const input_case& c : cases) {
        qual_tree t(c.input_type, 2);
        ASSERT_TRUE(t.tree->set_child_boolean("prj_show_caption", true));
        ASSERT_TRUE(t.tree->set_child_boolean("prj_is_auto_strings", false));
        tq_symbqual_panel_model m(test_seed, nullptr);
        m.load(t.tree.get());
        EXPECT_EQ(m.controls.enabled(tq_symbqual_count), c.count) << c.what;
        EXPECT_EQ(m.controls.enabled(tq_symbqual_import), c.import) << c.what;
        EXPECT_EQ(m.controls.enabled(l.col_nb), c.col_nb) << c.what;
        EXPECT_EQ(m.controls.enabled(l.text_type), c.text_type) << c.what;
        EXPECT_EQ(m.controls.enabled(l.invert), c.invert) << c.what;
        EXPECT_EQ(m.controls.enabled(l.prec_before), c.precision) << c.what;
        EXPECT_TRUE(m.controls.enabled(l.back_square)) << c.what;
    }
}

TEST(SymbqualPanel, ARewiredInputEnablesTheCountAgain) {
    // A single model is used for all loads on purpose: a quantified input disables the count, and
    // a later load has to enable it again instead of inheriting the disabled state.
    tq_symbqual_panel_model m(test_seed, nullptr);
    qual_tree quantified(9, 2), qualitative(10, 2), none(0, 2);
    m.load(quantified.tree.get());
    EXPECT_FALSE(m.controls.enabled(tq_symbqual_count));
    m.load(qualitative.tree.get());
    EXPECT_TRUE(m.controls.enabled(tq_symbqual_count));
    m.load(quantified.tree.get());
    // The quantified tree is loaded again just before, so the count is enabled here by the load
    // without an input and not left over from the qualitative one.
    m.load(none.tree.get());
    EXPECT_TRUE(m.controls.enabled(tq_symbqual_count));
    EXPECT_FALSE(m.controls.enabled(tq_symbqual_import));
}

TEST(SymbqualPanel, EventsApplyTheirRules) {
    const tq_legend_member& l = tq_legend_member_symbqual();
    qual_tree t(10, 2);
    ASSERT_TRUE(t.tree->set_child_boolean("is_auto_size", true));
    tq_symbqual_panel_model m(test_seed, nullptr);
    m.load(t.tree.get());
    EXPECT_FALSE(m.controls.enabled(tq_symbqual_size));
    // The legend is hidden: every caption control but the frame is off.
    for (std::int32_t id : {l.title, l.col_nb, l.font, l.strings_grid}) EXPECT_FALSE(m.controls.enabled(id)) << id;
    EXPECT_TRUE(m.controls.enabled(l.back_square));
    EXPECT_FALSE(m.legend.text_colour_defined);
    // Here and below the field is changed before its handler is called, because the handler takes
    // no argument and chooses its rules from the field.
    m.auto_size = false;
    m.on_auto_size();
    EXPECT_TRUE(m.controls.enabled(tq_symbqual_size));
    m.has_stroke = false;
    m.on_stroke();
    EXPECT_FALSE(m.controls.enabled(tq_symbqual_thickness));
    EXPECT_FALSE(m.controls.enabled(tq_symbqual_stroke_colour));
    EXPECT_FALSE(m.stroke_active);
    m.has_fill = false;
    m.on_fill();
    EXPECT_FALSE(m.controls.enabled(tq_symbqual_strip));
    // The column count spin: 0 is the minimum, 20 the maximum.
    for (const auto& [typed, kept] : {std::pair{0, 1}, std::pair{20, 12}, std::pair{5, 5}}) {
        // Values outside the range are moved to its nearest end, so 0 is kept as 1 and 20 as 12,
        // while 5 passes unchanged.
        m.legend_logic().on_column_count(typed);
        EXPECT_EQ(m.legend.col_nb, kept) << typed;
    }
}

// The caps, and (mend) never below what a column's label and the class
// texts need: "Class Nb 1" and "Images" whole.
TEST(SymbqualPanel, ColumnWidthsAreCappedAboveTheirLeastWidths) {
    std::array<int, 6> widths = {90, 60, 300, 21, 140, 50};
    // With no least widths only the caps act: 90 becomes 70, 21 becomes 20 and 140 becomes 100,
    // while the other three columns are left alone.
    tq_symbqual_limit_widths(widths, {0, 0, 0, 0, 0, 0});
    EXPECT_EQ(widths, (std::array<int, 6>{70, 60, 300, 20, 100, 50}));
    widths = {90, 60, 300, 52, 140, 70};
    // A least width above the cap wins: the first column keeps 90 instead of 70, and the fourth
    // goes from 52 to 48 instead of 20. The fifth needs only 30, so its cap of 100 still holds.
    tq_symbqual_limit_widths(widths, {90, 40, 40, 48, 30, 60});
    EXPECT_EQ(widths, (std::array<int, 6>{90, 60, 300, 48, 100, 60}));
}

// ---- font cells against the font catalogue (fc-scan's listing as the
// oracle of families and styles)

class SymbqualFonts : public ::testing::Test {
protected:
    static constexpr const char* liberation = "/usr/share/fonts/truetype/liberation";
    void SetUp() override {
        // The skip comes before anything global is touched. user_folder_ is then still empty,
        // which tells TearDown(), run even after a skip, that there is nothing to restore.
        if (!kel_fs::is_directory(liberation)) GTEST_SKIP() << "fonts-liberation is not installed";
        user_folder_ = kel_fs::user_folder();
        // The catalogue is closed before the user folder changes and opened again afterwards, so
        // it is never left running across the switch.
        kel_font_catalogue_cleanup();
        kel_fs::set_user_folder(folder_.path());
        ASSERT_TRUE(kel_font_catalogue_init());
        ASSERT_TRUE(kel_font_catalogue_scan_folder(liberation));
    }
    void TearDown() override {
        // The same order as in SetUp(), in reverse: close the catalogue, put the previous folder
        // back, open it again, so that later tests in the process do not see the scratch folder.
        if (user_folder_.empty()) return;
        kel_font_catalogue_cleanup();
        kel_fs::set_user_folder(user_folder_);
        (void)kel_font_catalogue_init();
    }
    // The descriptor fc-scan's names give the face of that file.
    static std::string listed(const std::string& file) {
        std::ifstream listing(ostrel_test::fixture_file("fonts/fc_listing.txt"));
        std::string line;
        while (std::getline(listing, line)) {
            std::stringstream fields(line);
            std::string path, family, style;
            // The fields must be read in this order, since each getline() takes up the text as far
            // as the next bar. A line "path|Liberation Serif|Bold" gives "family:Liberation
            // Serif-face:Bold".
            std::getline(fields, path, '|');
            std::getline(fields, family, '|');
            std::getline(fields, style, '|');
            if (path == std::string(liberation) + "/" + file) return "family:" + family + "-face:" + style;
        }
        // A fatal assertion cannot be used in a function that returns a value, so the failure is
        // recorded and the test goes on.
        ADD_FAILURE() << file << " is not in the listing";
        return {};
    }

    scratch_folder folder_;
    std::string user_folder_;
};

TEST_F(SymbqualFonts, FontCellsAreWrittenAsTheCataloguesDescriptorWithoutSize) {
    struct font_case {
        const char* cell;
        std::string written;
    } const cases[] = {
        {"family:Liberation Serif-face:Bold-size:14", listed("LiberationSerif-Bold.ttf")},
        {"Arial", listed("LiberationSans-Regular.ttf")},
        {tq_symbqual_default_font, listed("LiberationSans-Regular.ttf")},
        {"family:liberation serif-face:italic", listed("LiberationSerif-Italic.ttf")},
        // Not installed: the cell's own descriptor, size cut.
        {"family:Frutiger Next-face:Heavy Italic-size:9", "family:Frutiger Next-face:Heavy Italic"},
        {"Garamondo", "Garamondo"},
    };
    qual_tree t(10, static_cast<std::int32_t>(std::size(cases)));
    tq_symbqual_panel_model m(test_seed, nullptr);
    m.load(t.tree.get());
    std::vector<std::string> expected;
    for (std::size_t r = 0; r < std::size(cases); ++r) {
        // The cells are filled directly, without a cell event, because the catalogue lookup under
        // test happens when apply() writes them.
        m.cells[r].font = cases[r].cell;
        expected.push_back(cases[r].written);
    }
    m.apply();
    EXPECT_EQ(t.texts("symb_text_fonts"), expected);
    // Loaded again, an unknown font keeps its text.
    m.load(t.tree.get());
    EXPECT_EQ(m.cells[4].font, "family:Frutiger Next-face:Heavy Italic");
}

}  // namespace symbqual_panel_model_test
