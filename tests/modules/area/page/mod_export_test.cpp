// The Displaying module's parameters (their order, defaults, load rules
// and the kept positions), its ports, and the description of an entity.
#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

#include "base/table_model/dt_displayer.h"
#include "base/table_model/dt_holder.h"
#include "base/text/error.h"
#include "engine/factory/module_factory.h"
#include "modules/area/area_modules.h"
#include "tests/modules/area/page/page_test_support.h"
#include "tests/modules/area/pair_parent.h"

using namespace page_test;

namespace {

TEST(DisplayingModule, TheFactoryMakesIt) {
    tq_mod_builder builder;
    // Registration comes before creation and has to succeed, because the builder is asked for the
    // module just below.
    ASSERT_TRUE(tq_register_area_modules(builder));
    owned_group g;
    // The cast gives null both when the builder makes nothing and when it makes another class, so
    // the one assertion below covers both. The group is declared after the builder and is
    // therefore destroyed before it.
    auto* m = dynamic_cast<tq_mod_export*>(builder.create_module(dg_family::page, dg_module_type::none, g.get()));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(utf8(m->get_name()), "Displaying");
    EXPECT_EQ(m->family(), dg_family::page);
    EXPECT_EQ(m->output_type(), dg_data_type::none);
    EXPECT_EQ(m->optional_count(dg_data_type::drawing), dg_unlimited);
    EXPECT_EQ(m->minimum_inputs(), 1);
    EXPECT_EQ(m->maximum_inputs(), 100);
    EXPECT_EQ(utf8(&m->page_item(tq_page_item::map_frame).name), "General frame");
    EXPECT_EQ(utf8(&m->page_item(tq_page_item::comment2).name), "Comment 2");
    const char* const* icon = m->icon_picture();
    ASSERT_NE(icon, nullptr);
    // Entries 6 to 29 are the 24 rows of the picture, 48 characters each. The last one is 6 + 23 =
    // 29, so entry 30 has to be the null that ends the array.
    for (int row = 0; row < 24; ++row) EXPECT_EQ(std::string(icon[6 + row]).size(), 48u) << row;
    EXPECT_EQ(icon[30], nullptr);

    // Drawings only: a representation feeds it, a map does not.
    auto* fill = make_in<drawing_parent>(g.get(), std::uint16_t{602}, "Fill");
    auto* map = make_in<county_map>(g.get());
    EXPECT_TRUE(fill->can_feed(m));
    EXPECT_FALSE(map->can_feed(m));
    // Asking can_feed links nothing: the module still has no input here and needs at least one, so
    // its inputs are not complete.
    EXPECT_FALSE(m->inputs_complete());
}

// A new module saves keys 1 to 35 in their order with their defaults, and
// no positions.
TEST(DisplayingModule, DefaultsInTheirOrder) {
    owned_group g;
    tq_mod_export* m = make_in<tq_mod_export>(g.get());
    // The tree returned by save_parameters belongs to the caller, hence the owning wrapper here
    // and wherever a tree is saved in these tests.
    kel_owned<kel_data_tree> tree(m->save_parameters());
    ASSERT_NE(tree, nullptr);
    // Four mod_ keys come first, then the 35 drw_ keys. The whole list is compared at once, so a
    // missing key, an extra one or two swapped ones all fail the test.
    const std::vector<std::string> keys = {"mod_type",
                                           "mod_subtype",
                                           "mod_name",
                                           "mod_dads",
                                           "drw_map_title",
                                           "drw_comment1",
                                           "drw_comment2",
                                           "drw_scale_value",
                                           "drw_scale_unit",
                                           "drw_scale_before",
                                           "drw_scale_after",
                                           "drw_scale_form",
                                           "drw_scale_pts_nb",
                                           "drw_scale_middle_text",
                                           "drw_scale_invert_colors",
                                           "drw_orientation",
                                           "drw_display_title",
                                           "drw_display_comment1",
                                           "drw_display_comment2",
                                           "drw_display_scale",
                                           "drw_display_orientation",
                                           "drw_title_color",
                                           "drw_comment_color",
                                           "drw_scale_color",
                                           "drw_orientation_color",
                                           "drw_title_back_square",
                                           "drw_comment_back_square",
                                           "drw_scale_back_square",
                                           "drw_orientation_back_square",
                                           "drw_map_back_square",
                                           "drw_title_font",
                                           "drw_comment_font",
                                           "drw_scale_font",
                                           "drw_orientation_font",
                                           "drw_title_height_w",
                                           "drw_comment_height_w",
                                           "drw_scale_height_w",
                                           "drw_orientation_height_w",
                                           "drw_is_auto_size"};
    EXPECT_EQ(child_names(tree.get()), keys);
    EXPECT_EQ(utf8(tree->get_child_string("drw_map_title")), "Title");
    EXPECT_EQ(utf8(tree->get_child_string("drw_comment1")), "Comment 1");
    EXPECT_EQ(utf8(tree->get_child_string("drw_comment2")), "Comment 2");
    EXPECT_EQ(tree->get_child_integer("drw_scale_before"), 10);
    EXPECT_EQ(tree->get_child_integer("drw_scale_after"), 0);
    EXPECT_EQ(tree->get_child_integer("drw_scale_form"), 1);
    EXPECT_EQ(tree->get_child_integer("drw_scale_pts_nb"), 1);
    EXPECT_EQ(tree->get_child_integer("drw_orientation"), 90);
    EXPECT_EQ(tree->find_child_named("drw_display_title")->get_boolean(), 1);
    for (const char* key : {"drw_display_comment1", "drw_display_comment2", "drw_display_scale",
                            "drw_display_orientation", "drw_map_back_square"})
        EXPECT_EQ(tree->find_child_named(key)->get_boolean(), 0) << key;
    // A font is saved as one text that holds family, face and size together; the four fonts start
    // out the same.
    for (const char* key : {"drw_title_font", "drw_comment_font", "drw_scale_font", "drw_orientation_font"})
        EXPECT_EQ(utf8(tree->get_child_string(key)), "family:Arial-face:medium-size:12");
    // A height of 0 stands for automatic, which is also what a module gets back when the key is
    // absent on loading (see LoadRules).
    for (const char* key :
         {"drw_title_height_w", "drw_comment_height_w", "drw_scale_height_w", "drw_orientation_height_w"})
        EXPECT_EQ(tree->find_child_named(key)->get_double(), 0.0);
    EXPECT_TRUE(tree->find_child_named("drw_title_color")->is_type(kel_dt_stroke));
    EXPECT_EQ(tree->find_child_named("drw_title_color")->stroke_value()->color, kel_color_black);
    EXPECT_EQ(tree->find_child_named("drw_is_auto_size")->get_boolean(), 1);
    // find_child_named answers null for an absent child. Nothing has been moved in a new module,
    // so the positions node is left out altogether, not written empty.
    EXPECT_EQ(tree->find_child_named("drw_element_positions"), nullptr);
}

// Values out of range are brought into range; a key of another type is
// ignored; the old common back-square key overrides the four flags but
// not the map frame.
TEST(DisplayingModule, LoadRules) {
    // One case: the integer put under the key before loading, and the integer the module is
    // expected to save afterwards.
    struct row {
        const char* key;
        std::int32_t value;
        std::int32_t expected;
    };
    // Two kinds of rule show here. The digits before (1 to 10), the digits after (0 to 10) and the
    // orientation (0 to 360) go to the nearest bound: 400 gives 360, not the 40 of a full turn
    // taken off, and -10 gives 0. The form and the points number fall back to their default of 1
    // instead: form 4 gives 1, not 3, and points -1 gives 1 although 0 is accepted.
    const std::vector<row> integers = {
        {"drw_scale_before", 0, 1},  {"drw_scale_before", 25, 10}, {"drw_scale_before", 70000, 10},
        {"drw_scale_after", -3, 0},  {"drw_scale_after", 11, 10},  {"drw_scale_form", 4, 1},
        {"drw_scale_form", 0, 1},    {"drw_scale_form", 3, 3},     {"drw_scale_pts_nb", 5, 1},
        {"drw_scale_pts_nb", 0, 0},  {"drw_scale_pts_nb", -1, 1},  {"drw_orientation", 400, 360},
        {"drw_orientation", -10, 0},
    };
    for (const row& r : integers) {
        SCOPED_TRACE(std::string(r.key) + " " + std::to_string(r.value));
        // Each case gets its own group and module, so a value kept from one case cannot make the
        // next one pass.
        owned_group g;
        tq_mod_export* m = make_in<tq_mod_export>(g.get());
        // Starting from a full saved tree leaves the key under test as the one difference from the
        // defaults.
        kel_owned<kel_data_tree> tree(m->save_parameters());
        ASSERT_TRUE(tree->set_child_integer(r.key, r.value));
        ASSERT_TRUE(m->load_parameters(tree.get()));
        // The result is read by saving again, so the case covers the whole way from tree to module
        // and back.
        kel_owned<kel_data_tree> back(m->save_parameters());
        EXPECT_EQ(back->get_child_integer(r.key), r.expected);
    }
    owned_group g;
    tq_mod_export* m = make_in<tq_mod_export>(g.get());
    kel_owned<kel_data_tree> tree(m->save_parameters());
    // A negative scale value loses its sign, -250 becoming 250, while a negative height is raised
    // to 0. A positive height such as 7 is kept as it is.
    ASSERT_TRUE(tree->set_child_double("drw_scale_value", -250));
    ASSERT_TRUE(tree->set_child_double("drw_title_height_w", -2));
    ASSERT_TRUE(tree->set_child_double("drw_comment_height_w", 7));
    // The key is saved as an integer, so this double is not read and the form stays at the line it
    // had by default.
    ASSERT_TRUE(tree->set_child_double("drw_scale_form", 2.0));  // a double: ignored
    ASSERT_TRUE(tree->set_child_boolean("drw_title_back_square", 0));
    // This key is not among those a module saves, so it has to be added by hand. The title flag is
    // set to 0 just above to show that the common key wins even over a flag present in the same
    // tree.
    ASSERT_TRUE(tree->set_child_boolean("drw_has_back_square", 1));
    ASSERT_TRUE(m->load_parameters(tree.get()));
    EXPECT_EQ(m->scale_value, 250);
    EXPECT_EQ(m->title_height, 0);
    EXPECT_EQ(m->comment_height, 7);
    EXPECT_EQ(m->scale_form, tq_scale_form::line);
    EXPECT_TRUE(m->title_back_square && m->comment_back_square && m->scale_back_square && m->orientation_back_square);
    EXPECT_FALSE(m->map_back_square);

    // Absent heights are automatic again.
    m->title_height = m->scale_height = 9;
    // This tree holds nothing but a name. Both heights were set to 9 first, so the zeros below can
    // come only from loading, not from the defaults of a new module.
    kel_owned<kel_data_tree> bare(kel_create<kel_data_tree>());
    ASSERT_TRUE(bare->set_child_text("mod_name", "Displaying", kel_charset_win));
    ASSERT_TRUE(m->load_parameters(bare.get()));
    EXPECT_EQ(m->title_height, 0);
    EXPECT_EQ(m->scale_height, 0);
}

// Saved positions fill the two tables; a tree without them leaves the
// tables as they are; items without name or position are skipped.
TEST(DisplayingModule, LoadingKeptPositions) {
    owned_group g;
    tq_mod_export* m = make_in<tq_mod_export>(g.get());
    kel_owned<kel_data_tree> tree(m->save_parameters());
    // The positions node holds two lists, one for legends and one for maps, beside single
    // positions under keys of their own. The items of a list are all called "?" and are told apart
    // by their "name" child.
    kel_data_tree* positions = tq_tree_append_node(tree.get(), "drw_element_positions", kel_dt_untyped_list);
    kel_data_tree* caps = tq_tree_append_node(positions, "drw_cap_positions", kel_dt_untyped_list);
    kel_data_tree* item = tq_tree_append_node(caps, "?", kel_dt_untyped_list);
    ASSERT_TRUE(item->set_child_text("name", "Filling:quant", kel_charset_win));
    ASSERT_TRUE(item->set_child_vector("pos", {10, 20, 0}));
    // With a position but no name there is no key to file it under, so this item must not appear
    // in the table.
    kel_data_tree* nameless = tq_tree_append_node(caps, "?", kel_dt_untyped_list);
    ASSERT_TRUE(nameless->set_child_vector("pos", {1, 2, 0}));
    // The scale has its own key in the tree but shares the legend table, under the name "!scale".
    // That makes two entries there: the named item and the scale.
    ASSERT_TRUE(positions->set_child_vector("drw_scale_position", {5, -5, 0}));
    kel_data_tree* maps = tq_tree_append_node(positions, "drw_map_positions", kel_dt_untyped_list);
    kel_data_tree* pie = tq_tree_append_node(maps, "?", kel_dt_untyped_list);
    ASSERT_TRUE(pie->set_child_text("name", "Pies:37001", kel_charset_win));
    ASSERT_TRUE(pie->set_child_vector("pos", {3, 4, 0}));
    ASSERT_TRUE(m->load_parameters(tree.get()));
    EXPECT_EQ(m->legend_positions().size(), 2u);
    EXPECT_TRUE(near(m->legend_positions().at("Filling:quant").position, {10, 20, 0}));
    EXPECT_TRUE(near(m->legend_positions().at("!scale").position, {5, -5, 0}));
    EXPECT_TRUE(near(m->map_positions().at("Pies:37001").position, {3, 4, 0}));
    ASSERT_NE(m->saved_positions(), nullptr);

    kel_owned<kel_data_tree> without(m->save_parameters());
    // The module now has positions, so the node is removed from the tree to be sure that the next
    // loading finds none.
    without->delete_child(without->find_child_named("drw_element_positions"));
    ASSERT_TRUE(m->load_parameters(without.get()));
    // The tables and the saved positions behave differently: loading without the node keeps both
    // legend entries but sets saved_positions back to null. Only reset_positions, below, empties
    // the tables.
    EXPECT_EQ(m->legend_positions().size(), 2u);
    EXPECT_EQ(m->saved_positions(), nullptr);
    m->reset_positions();
    EXPECT_TRUE(m->legend_positions().empty() && m->map_positions().empty());
}

// A document's text can hold "nan", "inf" or numbers no page reaches: such
// positions are passed over where they are loaded, the others kept.
TEST(DisplayingModule, KeptPositionsThatAreNoPlaceArePassedOver) {
    owned_group g;
    tq_mod_export* m = make_in<tq_mod_export>(g.get());
    kel_owned<kel_data_tree> tree(m->save_parameters());
    kel_data_tree* positions = tq_tree_append_node(tree.get(), "drw_element_positions", kel_dt_untyped_list);
    kel_data_tree* caps = tq_tree_append_node(positions, "drw_cap_positions", kel_dt_untyped_list);
    // Each bad entry fails in its own way: x is not a number, y is infinite, x is finite but far
    // too large, and z is not a number while x and y are good. One bad coordinate is enough to
    // drop the whole position.
    const std::vector<std::pair<const char*, kel_vector>> kept = {
        {"Filling:nan", {std::nan(""), 20, 0}}, {"Filling:inf", {10, HUGE_VAL, 0}}, {"Filling:far", {1e300, 0, 0}},
        {"Filling:z", {0, 0, -std::nan("")}},   {"Filling:good", {10, 20, 0}},
    };
    for (const auto& [name, pos] : kept) {
        kel_data_tree* item = tq_tree_append_node(caps, "?", kel_dt_untyped_list);
        ASSERT_TRUE(item->set_child_text("name", name, kel_charset_win));
        ASSERT_TRUE(item->set_child_vector("pos", pos));
    }
    // The single positions take another path than the list items and need the same check. Were
    // this one kept, the legend table would hold two entries instead of one.
    ASSERT_TRUE(positions->set_child_vector("drw_title_position", {std::nan(""), 0, 0}));
    kel_data_tree* maps = tq_tree_append_node(positions, "drw_map_positions", kel_dt_untyped_list);
    kel_data_tree* pie = tq_tree_append_node(maps, "?", kel_dt_untyped_list);
    ASSERT_TRUE(pie->set_child_text("name", "Pies:37001", kel_charset_win));
    ASSERT_TRUE(pie->set_child_vector("pos", {3, -HUGE_VAL, 0}));
    // Loading still succeeds: a bad position is dropped on its own and does not make the document
    // fail.
    ASSERT_TRUE(m->load_parameters(tree.get()));
    ASSERT_EQ(m->legend_positions().size(), 1u);
    EXPECT_TRUE(near(m->legend_positions().at("Filling:good").position, {10, 20, 0}));
    EXPECT_TRUE(m->map_positions().empty());
}

// A sheet with a key holder and two columns, numbers and texts.
class value_column : public kel_dt_holder {
public:
    // The type chooses which of the two vectors get_value reads: 2 means numbers, any other value
    // means texts. The tests fill only the vector that matches.
    value_column(const char* name, std::int16_t type) {
        kel_string n(name);
        (void)set_name(&n);
        value_type = type;
    }
    // Rows count from 1, so row 2 reads index 1; row 0 and rows past the end give null. The result
    // points to a double for type 2 and to a kel_string otherwise. It points at what the column
    // itself holds, so it must not be used after the column is gone or its vector has changed.
    const void* get_value(std::uint32_t row) override {
        if (value_type == 2) return row >= 1 && row <= numbers.size() ? &numbers[row - 1] : nullptr;
        return row >= 1 && row <= texts.size() ? texts[row - 1].get() : nullptr;
    }
    std::vector<double> numbers;
    std::vector<kel_owned<kel_string>> texts;
};

// The least a displayer needs here: the notices do nothing, and the sheet only hands out its
// holders and remembers which column was selected. It does not own the holders, so they have to
// outlive it.
class sheet : public kel_dt_displayer {
public:
    void on_column_attached(kel_dt_holder*) override {}
    void on_key_attached(kel_dt_holder*) override {}
    void on_column_detached(kel_dt_holder*) override {}
    void on_key_detached(kel_dt_holder*) override {}
    void on_column_values_ready(kel_dt_holder*) override {}
    void on_key_values_ready(kel_dt_holder*) override {}
    void on_column_values_cleared(kel_dt_holder*) override {}
    void on_key_values_cleared(kel_dt_holder*) override {}
    void on_column_name_changed(kel_dt_holder*) override {}
    void on_key_name_changed(kel_dt_holder*) override {}
    void detach_all() override {}
    kel_dt_holder* get_key_holder() override { return key; }
    std::uint32_t get_column_count() override { return static_cast<std::uint32_t>(columns.size()); }
    // Position 1 is the key and the columns start at 2, so position 2 is columns[0]. The column
    // count leaves the key out: with two columns the last position is 3. Testing for 2 or more
    // first keeps the unsigned subtraction from wrapping around at position 0.
    kel_dt_holder* get_column_holder(std::uint32_t position) override {
        if (position == 1) return key;
        return position >= 2 && position - 2 < columns.size() ? columns[position - 2] : nullptr;
    }
    // Only records the position, so that a test can see whether a selection was made and where.
    kel_dt_holder* select_column(void*, std::uint32_t position) override {
        selected = position;
        return nullptr;
    }
    kel_dt_holder* key = nullptr;
    std::vector<kel_dt_holder*> columns;
    // Stays 0 until select_column is called; no column has position 0.
    std::uint32_t selected = 0;
};

// The lines of an entity's values: its label, then one line per column
// that has a value for it; an unknown identifier adds nothing.
TEST(DisplayingModule, DescribingAnEntity) {
    owned_group g;
    tq_mod_export* m = make_in<tq_mod_export>(g.get());
    county_map* counties = make_in<county_map>(g.get());
    // The map is run before its rows are counted, since both columns are filled to that count.
    counties->run();
    ASSERT_TRUE(counties->is_done());
    kel_owned<value_column> births = kel_make<value_column>("Births", std::int16_t{2});
    kel_owned<value_column> names = kel_make<value_column>("Region", std::int16_t{5});
    const std::uint32_t rows = counties->get_row_count();
    births->numbers.assign(rows, 0.0);
    for (std::uint32_t r = 0; r < rows; ++r) {
        // Every row gets a different number, so the text shows which row was read: index 1, the
        // second row, holds 1001. Only that row says "Mountains".
        births->numbers[r] = 1000.0 + r;
        names->texts.push_back(kel_make<kel_string>(r == 1 ? "Mountains" : "Elsewhere"));
    }
    sheet view;
    view.key = counties;
    view.columns = {births.get(), names.get()};
    kel_error lines;
    m->describe_entity(&view, text_of("37005").get(), &lines);  // Alleghany, the second county
    const std::string text = utf8(lines.details);
    // The lines are searched one by one, so the test fixes what each says but not their order. A
    // number is written with six decimals, 1001 as 1001.000000.
    EXPECT_NE(text.find("[Births] 1001.000000"), std::string::npos) << text;
    EXPECT_NE(text.find("[Region] Mountains"), std::string::npos) << text;
    EXPECT_NE(text.find("37005-Alleghany"), std::string::npos) << text;
    // Describing the entity also selects a column of the sheet, and it is position 1, the key.
    EXPECT_EQ(view.selected, 1u);
    // A fresh object, so the lines of the first call cannot be mistaken for an answer to the
    // unknown identifier.
    kel_error none;
    m->describe_entity(&view, text_of("99999").get(), &none);
    EXPECT_TRUE(none.details == nullptr || none.details->length() == 0);
}

// The sheet of a matrix (a module whose rows are its pairs, its values
// numbers) describes no entity: its values are no labels.
TEST(DisplayingModule, DescribingNoEntityInTheSheetOfAMatrix) {
    // A key holder whose value type is the matrix type and whose values are the cells of the
    // output, one row per pair. It gives describe_entity numbers where the county map above gives
    // labels.
    struct matrix_key : pair_parent {
        explicit matrix_key(dg_mod_group* group) : pair_parent(group, dg_data_type::numeric_matrix) {
            value_type = dg_code(dg_data_type::numeric_matrix);
        }
        std::uint32_t get_row_count() override { return matrix_row_count(); }
        const void* get_value(std::uint32_t row) override { return matrix_cell_at(row, output_matrix); }
    };
    owned_group g;
    tq_mod_export* m = make_in<tq_mod_export>(g.get());
    auto* pairs = make_in<matrix_key>(g.get());
    ASSERT_TRUE(m && pairs);
    pairs->ids = {"A", "B"};
    // Two identifiers make four pairs, hence four rows.
    pairs->cells = {{"A", "A", 1.5}, {"A", "B", 2.5}, {"B", "A", 3.5}, {"B", "B", 4.5}};
    pairs->run();
    // The matrix must really hold values, or the empty description below would prove nothing.
    ASSERT_TRUE(pairs->is_done() && pairs->get_value(1));
    sheet view;
    view.key = pairs;
    kel_error lines;
    // "A" is a real identifier of the matrix, so the empty answer comes from the kind of sheet and
    // not from an unknown name.
    m->describe_entity(&view, text_of("A").get(), &lines);
    EXPECT_TRUE(lines.details == nullptr || lines.details->length() == 0);
    // Still the starting value: no column was selected either, unlike in the sheet of the map.
    EXPECT_EQ(view.selected, 0u);
}

}  // namespace
