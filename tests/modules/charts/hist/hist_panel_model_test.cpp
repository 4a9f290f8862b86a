// The histogram panel without its window: the enabled state of the
// controls after a load and after the events, load and apply over the
// working tree of a computed module, and the checks in order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "base/tree/data_tree.h"
#include "modules/area/prj/legend_tree.h"
#include "modules/area/prj/tree_values.h"
#include "modules/charts/hist/hist_panel_model.h"
#include "tests/modules/charts/chart_model_checks.h"
#include "tests/modules/charts/hist/hist_test_support.h"

namespace hist_panel_model_test {

namespace {

using hist_test::box_object;
using hist_test::hist_setup;

// A computed histogram of three inputs on three squares, and its tree as
// the window receives it.
struct hist_tree {
    // The module stays alive beside the tree, but the tests edit only the tree and never run the
    // module again.
    hist_setup s;
    kel_owned<kel_data_tree> tree;

    // EXPECT is used because gtest's ASSERT macros return from the function, which a constructor
    // does not allow. Each input has three values, one per square.
    hist_tree() {
        s.map->boxes = {{"a", test_box::kind::closed_poly, 0, 0, 2, 2},
                        {"b", test_box::kind::closed_poly, 10, 0, 12, 2},
                        {"c", test_box::kind::closed_poly, 20, 0, 22, 2}};
        s.add_input("one")->list = {1, 2, 3};
        s.add_input("two")->list = {4, 5, 6};
        s.add_input("three")->list = {7, 8, 9};
        EXPECT_TRUE(s.run()) << s.error();
        // The tree is handed over to the kel_owned, which frees it with the fixture.
        tree.reset(s.hist->save_parameters());
        EXPECT_TRUE(tree);
    }
    // A failing ASSERT leaves only this helper, not the test that called it; the test goes on with
    // the key unchanged.
    void set_boolean(const char* key, bool on) { ASSERT_TRUE(tree->set_child_boolean(key, on)); }
    void set_integer(const char* key, std::int32_t v) { ASSERT_TRUE(tree->set_child_integer(key, v)); }
    // Reads the stored numbers in order; a list that is missing or of another type gives an empty
    // vector.
    std::vector<double> values() const {
        std::vector<double> out;
        kel_data_tree* list = kel_dt_typed_child(tree.get(), "user_values", kel_dt_double_list);
        for (std::uint32_t i = 1; list && i <= list->child_count(); ++i) out.push_back(list->child_at(i)->get_double());
        return out;
    }
};

const tq_legend_member& hm = tq_legend_member_his();

// validate() gives C strings; as std::string they are compared by their characters and not by
// their addresses.
std::vector<std::string> keys(const std::vector<const char*>& failed) { return {failed.begin(), failed.end()}; }

// The number of value fields enabled, from the first, or -1 when they do
// not read so.
int value_fields_enabled(const tq_hist_panel_model& m) {
    // Counts up to the first disabled field, then looks for an enabled one behind it. Fields 1, 2
    // and 4 enabled stop the count at 2, and field 4 then turns the result into -1.
    int n = 0;
    while (n < tq_prop_value_count && m.usable(tq_value_field_id(hm, n + 1))) ++n;
    for (int k = n + 1; k <= tq_prop_value_count; ++k)
        if (m.usable(tq_value_field_id(hm, k))) return -1;
    return n;
}

// The rows are filled by position, so a member added or moved here shifts the meaning of every row
// below. First the settings put in the tree, then what the load must make of them.
struct rules_case {
    const char* name;
    bool auto_size, max_mode, stroke, caption, prec_auto, auto_values;
    std::int32_t steps;
    // Expected: usable or not.
    bool mode, size, value, width, stroke_colour, precision, legend_pages;
    int values;  // value fields enabled from the first
};

class HistPanelRules : public ::testing::TestWithParam<rules_case> {};

// The rules the rows spell out: mode, size and width need automatic size off, and the value also
// needs the maximum mode off. The outline colour follows the outline switch. The precisions need
// the legend shown and automatic precision off, and the value fields need the legend shown and
// automatic values off, as many as there are steps.
TEST_P(HistPanelRules, EveryControlAfterTheLoad) {
    const rules_case& c = GetParam();
    hist_tree doc;
    doc.set_boolean("is_auto_size", c.auto_size);
    doc.set_boolean("is_max_size", c.max_mode);
    doc.set_boolean("has_stroke", c.stroke);
    doc.set_boolean("prj_show_caption", c.caption);
    doc.set_boolean("is_prec_auto", c.prec_auto);
    doc.set_boolean("is_auto_values", c.auto_values);
    doc.set_integer("prj_steps", c.steps);
    tq_hist_panel_model m;
    m.load(doc.tree.get());
    // The chosen mode is read from the tree even when automatic size disables its control, so the
    // choice is not lost.
    EXPECT_EQ(m.max_size_mode, c.max_mode);
    EXPECT_EQ(m.usable(tq_his_size_mode), c.mode);
    EXPECT_EQ(m.usable(tq_his_size), c.size);
    EXPECT_EQ(m.usable(tq_his_value), c.value);
    EXPECT_EQ(m.usable(tq_his_width), c.width);
    EXPECT_EQ(m.usable(tq_his_stroke_colour), c.stroke_colour);
    EXPECT_EQ(m.stroke_shown, c.stroke);
    EXPECT_EQ(m.usable(hm.prec_before), c.precision);
    EXPECT_EQ(m.usable(hm.prec_after), c.precision);
    for (const std::int32_t id : {hm.back_square, hm.title, hm.prop_title, hm.font, hm.space, hm.empty_symb, hm.steps,
                                  hm.invert, hm.auto_strings})
        EXPECT_EQ(m.usable(id), c.legend_pages) << id;
    // Hiding the legend also marks the text colour as undefined, though the colour itself may
    // still be there.
    EXPECT_EQ(m.legend.text_colour_defined, c.caption && m.legend.text_colour != nullptr);
    // Never in a rule: the orientation, the scale, the offset, the caption page.
    const std::int32_t free_ids[] = {tq_his_horizontal, tq_his_scale, tq_his_x, tq_his_strip, hm.show_caption};
    for (const std::int32_t id : free_ids) EXPECT_TRUE(m.usable(id)) << id;
    if (c.legend_pages) {
        EXPECT_EQ(value_fields_enabled(m), c.values);
    }
}

// Two rows test which switch wins. AutomaticSizeValueMode asks for a size by value, yet automatic
// size keeps the value field disabled. LegendHidden turns automatic precision off, yet the
// precisions stay disabled because the legend is hidden.
INSTANTIATE_TEST_SUITE_P(Cases, HistPanelRules,
                         ::testing::Values(
                             // name, auto, max, stroke, caption, prec_auto, auto_values, steps
                             rules_case{"AutomaticSize", true, true, true, true, true, true, 3,
                                        /*mode*/ false, false, false, false, true, false, true, 0},
                             rules_case{"AutomaticSizeValueMode", true, false, false, true, false, false, 5,
                                        /*mode*/ false, false, false, false, false, true, true, 5},
                             rules_case{"MaximumSize", false, true, true, true, true, false, 12,
                                        /*mode*/ true, true, false, true, true, false, true, 12},
                             rules_case{"SizeForAValue", false, false, true, true, false, false, 1,
                                        /*mode*/ true, true, true, true, true, true, true, 1},
                             rules_case{"LegendHidden", false, false, false, false, false, false, 4,
                                        /*mode*/ true, true, true, true, false, false, false, 0}),
                         [](const ::testing::TestParamInfo<rules_case>& info) { return std::string(info.param.name); });

// Each step first sets the field as the control would and then calls the handler, which works out
// the enabled state from the fields. The order matters: a handler called first would see the old
// choice.
TEST(HistPanelModel, SizeEventsFollowTheSizeMode) {
    hist_tree doc;
    doc.set_boolean("is_auto_size", true);
    tq_hist_panel_model m;
    m.load(doc.tree.get());
    m.auto_size = false;
    m.on_auto_size();
    // The four come back, the value field not while "Maximum size" is chosen.
    EXPECT_TRUE(m.usable(tq_his_size_mode));
    EXPECT_TRUE(m.usable(tq_his_size));
    EXPECT_TRUE(m.usable(tq_his_width));
    EXPECT_FALSE(m.usable(tq_his_value));
    m.max_size_mode = false;
    m.on_size_mode();
    EXPECT_TRUE(m.usable(tq_his_value));
    // The value mode is still chosen here, so this shows that automatic size disables the value
    // field by itself.
    m.auto_size = true;
    m.on_auto_size();
    for (const std::int32_t id : {tq_his_size_mode, tq_his_size, tq_his_value, tq_his_width})
        EXPECT_FALSE(m.usable(id)) << id;
    m.has_stroke = false;
    m.on_stroke();
    EXPECT_FALSE(m.usable(tq_his_stroke_colour));
    EXPECT_FALSE(m.stroke_shown);
}

// Two sources for the number of steps are kept apart: on_steps changes the model at once, while
// the tree keeps its 3 because nothing is applied. Showing the legend again reads the tree.
TEST(HistPanelModel, ShowingTheLegendAgainFollowsTheTreesStepsNotTheSpin) {
    hist_tree doc;
    doc.set_boolean("prj_show_caption", true);
    doc.set_boolean("is_auto_values", false);
    doc.set_integer("prj_steps", 3);
    tq_hist_panel_model m;
    m.load(doc.tree.get());
    ASSERT_EQ(value_fields_enabled(m), 3);
    // Only the model moves to 5; the tree still says 3.
    m.on_steps(5);
    EXPECT_EQ(value_fields_enabled(m), 5);
    m.legend.show_caption = false;
    m.on_show_caption();
    // Hiding disables the legend's controls but not the box that shows it again, or there would be
    // no way back.
    EXPECT_FALSE(m.usable(tq_value_field_id(hm, 1)));
    EXPECT_FALSE(m.usable(hm.back_square));
    EXPECT_TRUE(m.usable(hm.show_caption));
    m.legend.show_caption = true;
    m.on_show_caption();
    // Back to the tree's 3, not the 5 of the last spin.
    EXPECT_EQ(value_fields_enabled(m), 3);
    // The spin again; then typed 0 and 20 are kept in range.
    m.on_steps(4);
    EXPECT_EQ(value_fields_enabled(m), 4);
    m.on_steps(0);
    // The count is clamped to 1 .. 12 in the model itself, so 0 becomes 1 and 20 becomes 12; the
    // column count follows the same range.
    EXPECT_EQ(m.legend.steps, 1);
    EXPECT_EQ(value_fields_enabled(m), 1);
    m.on_steps(20);
    EXPECT_EQ(m.legend.steps, 12);
    m.on_column_count(0);
    EXPECT_EQ(m.legend.col_nb, 1);
    m.on_column_count(20);
    EXPECT_EQ(m.legend.col_nb, 12);
    // Steps outside 1 .. 12 in the tree leave the fields as they are.
    for (const std::int32_t steps : {0, 13}) {
        // The twelve enabled fields come from on_steps(20) above. A load with 0 or 13 steps does
        // not touch them, so the same 12 is expected both times.
        doc.set_integer("prj_steps", steps);
        m.load(doc.tree.get());
        EXPECT_EQ(value_fields_enabled(m), 12) << steps;
    }
}

// The load restores the automatic height switch but not the enabled state of the height field,
// which only its event changes once the two differ. A caller that loads again must raise
// on_auto_height to bring them together.
TEST(HistPanelModel, ALoadAfterEventsLeavesTheHeightFieldAsTheEventsLeftIt) {
    hist_tree doc;
    doc.set_boolean("prj_show_caption", true);
    doc.set_boolean("caption_auto_height", false);
    tq_hist_panel_model m;
    m.load(doc.tree.get());
    EXPECT_TRUE(m.usable(hm.height));
    m.legend.auto_height = true;
    m.on_auto_height();
    EXPECT_FALSE(m.usable(hm.height));
    m.load(doc.tree.get());
    // The switch is back to the tree's false while the field is still disabled by the earlier
    // event.
    EXPECT_FALSE(m.legend.auto_height);
    EXPECT_FALSE(m.usable(hm.height));
    m.on_auto_height();
    EXPECT_TRUE(m.usable(hm.height));
}

// ==================================================================== load and apply

TEST(HistPanelModel, AnUneditedApplyLeavesTheModulesTree) {
    hist_tree doc;
    // apply writes into the loaded tree itself, so the comparison needs a copy taken beforehand.
    kel_owned<kel_data_tree> before(doc.tree->clone());
    tq_hist_panel_model m;
    m.load(doc.tree.get());
    m.apply();
    EXPECT_TRUE(doc.tree->equals(before.get()));
    // No key the histogram does not have (the element shape is the pies').
    EXPECT_EQ(doc.tree->find_child_named("full_circle"), nullptr);
}

// The switches are written as they stand and the texts only when they parse. apply does not rely
// on validate having been called: a text that is no number leaves the stored one.
TEST(HistPanelModel, SwitchesSizesAndTheSizeMode) {
    hist_tree doc;
    doc.set_boolean("is_max_size", false);
    tq_hist_panel_model m;
    m.load(doc.tree.get());
    EXPECT_FALSE(m.max_size_mode);
    m.horizontal = true;
    m.scale = true;
    m.max_size_mode = true;
    m.auto_size = false;
    m.size = "30";
    m.width = "0.5";
    m.value = "many";
    // Read before apply, since the same node would be overwritten by a wrong result.
    const double stored_value = doc.tree->find_child_named("value")->get_double();
    m.apply();
    EXPECT_TRUE(doc.tree->find_child_named("is_horizontal")->get_boolean());
    EXPECT_TRUE(doc.tree->find_child_named("has_scale")->get_boolean());
    EXPECT_TRUE(doc.tree->find_child_named("is_max_size")->get_boolean());
    EXPECT_FALSE(doc.tree->find_child_named("is_auto_size")->get_boolean());
    EXPECT_EQ(doc.tree->find_child_named("max_size")->get_double(), 30.0);
    EXPECT_EQ(doc.tree->find_child_named("width")->get_double(), 0.5);
    EXPECT_EQ(doc.tree->find_child_named("value")->get_double(), stored_value);
}

// Stored numbers fill the fields from the first, in their shortest text, and the remaining fields
// are empty.
TEST(HistPanelModel, ValueFieldsCloseUp) {
    hist_tree doc;
    tq_hist_panel_model m;
    kel_data_tree* list = tq_tree_put_list(doc.tree.get(), "user_values", kel_dt_double_list);
    for (const double v : {10.0, 2.5, 300.0}) ASSERT_TRUE(tq_tree_append_node(list, "?", kel_dt_none)->set_double(v));
    m.load(doc.tree.get());
    EXPECT_EQ(m.legend.values[0], "10");
    EXPECT_EQ(m.legend.values[1], "2.5");
    EXPECT_EQ(m.legend.values[2], "300");
    for (std::size_t i = 3; i < m.legend.values.size(); ++i) EXPECT_EQ(m.legend.values[i], "") << i;
    // A gap and a text that is no number between two good values: both are dropped, and 40 moves
    // from the fourth field to the second place in the list.
    m.legend.values[0] = "10", m.legend.values[1] = "", m.legend.values[2] = "abc", m.legend.values[3] = "40";
    m.apply();
    EXPECT_EQ(doc.values(), (std::vector<double>{10, 40}));
}

// elem_nb alone decides the number of rows. Surplus texts are cut (five stored, three kept),
// missing ones are filled with empty texts (one stored, four written), and 0 writes an empty list.
TEST(HistPanelModel, ElementRowsFollowElemNb) {
    struct row_case {
        std::int32_t elem_nb;
        std::vector<std::string> stored, written;
    };
    const row_case cases[] = {
        {3, {"a", "b", "c", "d", "e"}, {"a", "b", "c"}},
        {4, {"births"}, {"births", "", "", ""}},
        {0, {"a", "b"}, {}},
    };
    for (const row_case& c : cases) {
        hist_tree doc;
        doc.set_integer("elem_nb", c.elem_nb);
        ASSERT_TRUE(tq_write_text_list(doc.tree.get(), "prj_user_string", c.stored));
        tq_hist_panel_model m;
        m.load(doc.tree.get());
        ASSERT_EQ(m.legend.class_labels.size(), c.written.size()) << c.elem_nb;
        if (!c.written.empty()) {
            // Row labels count from 1, so the last one carries elem_nb itself: "Data Nb 4" for
            // four rows.
            EXPECT_EQ(m.legend.class_labels.back(), "Data Nb " + std::to_string(c.elem_nb));
        }
        m.apply();
        // The key must remain as a list of strings even with no rows; the read in the next check
        // could not tell an empty list from a missing one.
        EXPECT_NE(kel_dt_typed_child(doc.tree.get(), "prj_user_string", kel_dt_string_list), nullptr);
        EXPECT_EQ(tq_read_text_list(doc.tree.get(), "prj_user_string"), c.written) << c.elem_nb;
        EXPECT_EQ(doc.tree->find_child_named("elem_nb")->get_integer(), c.elem_nb);
    }
}

// The panel has fields for x and y only. Each coordinate is written on its own, so a bad y does
// not hold back a good x, and z passes through from the tree.
TEST(HistPanelModel, OffsetKeepsZAndACoordinateThatDoesNotParse) {
    hist_tree doc;
    ASSERT_TRUE(doc.tree->set_child_vector("prj_delta", kel_vector(1, 2, 3)));
    tq_hist_panel_model m;
    m.load(doc.tree.get());
    EXPECT_EQ(m.x, "1");
    EXPECT_EQ(m.y, "2");
    m.x = "1.5";
    m.y = "abc";
    m.apply();
    const kel_vector* delta = doc.tree->find_child_named("prj_delta")->vector_value();
    ASSERT_NE(delta, nullptr);
    EXPECT_EQ(delta->x, 1.5);
    // "abc" does not parse, so the stored 2 stays.
    EXPECT_EQ(delta->y, 2.0);
    EXPECT_EQ(delta->z, 3.0);
}

// The colours are edited in the model's own copy: the event leaves the tree alone until apply, and
// apply fills the entries the tree already has without adding or removing one.
TEST(HistPanelModel, ChangeAllColoursReachesTheTreeAtApplyAndNeverTheCount) {
    hist_tree doc;
    kel_data_tree* list = doc.tree->find_child_named("fill_list");
    ASSERT_EQ(list->child_count(), 3u);
    // Colours are compared as pointers from the colour pool. This one is put into entry 2, so that
    // the test knows exactly which colour has to disappear.
    const kel_color* before = kel_color_pool_get_rgb(1, 2, 3);
    kel_owned<kel_gfill> odd = tq_plain_fill(before);
    ASSERT_TRUE(list->child_at(2)->set_fill(odd.get()));
    tq_hist_panel_model m;
    m.load(doc.tree.get());
    ASSERT_EQ(m.colours.count(), 3u);
    EXPECT_EQ(m.colours.entry(2)->color, before);
    m.on_change_all_colours();
    ASSERT_NE(m.colours.entry(2)->color, before);
    // The model has a new colour by now, the tree still the old one.
    EXPECT_EQ(tq_fill_of(list->child_at(2))->color, before);
    // Five colours in the model against three in the tree: the two extra must not be written.
    m.colours.set_count(5);
    m.apply();
    ASSERT_EQ(list->child_count(), 3u);
    EXPECT_EQ(tq_fill_of(list->child_at(2))->color, m.colours.entry(2)->color);
}

TEST(HistPanelModel, ApplyChangesOnlyTheStrokesColourAndLeavesAnOutOfRangeCaptionSpace) {
    hist_tree doc;
    chart_models::expect_dash_kept_and_space_left<tq_hist_panel_model>(doc.tree.get());
}

// ==================================================================== validate

TEST(HistPanelModel, EachFailingRowHasItsKeyAndTheValuesOnlyOnce) {
    hist_tree doc;
    tq_hist_panel_model m;
    m.load(doc.tree.get());
    // The loaded model has to be free of errors first, or the keys expected below could come from
    // the data instead of the edits.
    ASSERT_TRUE(m.validate().empty());
    // Exactly one of the two member pointers is set in each row, because the precisions live in
    // the legend state and the other texts in the model.
    struct row_case {
        std::string tq_hist_panel_model::*field;  // or null: the legend's precision
        std::string tq_legend_state::*legend_field;
        const char* key;
    };
    const row_case rows[] = {
        {&tq_hist_panel_model::x, nullptr, "delta_not_double"},
        {&tq_hist_panel_model::y, nullptr, "delta_not_double"},
        {&tq_hist_panel_model::size, nullptr, "size_not_double"},
        {&tq_hist_panel_model::value, nullptr, "value_not_double"},
        {&tq_hist_panel_model::width, nullptr, "width_not_double"},
        {nullptr, &tq_legend_state::prec_before, "precision_before_not_int"},
        {nullptr, &tq_legend_state::prec_after, "precision_after_not_int"},
    };
    // Collects the keys in row order, which is the order validate must report them in.
    // "delta_not_double" is in it twice, once for x and once for y.
    std::vector<std::string> all;
    for (const row_case& row : rows) {
        // A fresh model per row has one bad field and so must give one key, while `m` keeps every
        // field spoiled so far for the check of the whole list.
        tq_hist_panel_model one;
        one.load(doc.tree.get());
        std::string& field = row.field ? one.*row.field : one.legend.*row.legend_field;
        // The number in front does not save the text: the trailing letter makes it fail as a
        // decimal and as a whole number. In `m` the same field is emptied, which fails too.
        field = "2.5x";
        EXPECT_EQ(keys(one.validate()), std::vector<std::string>{row.key}) << row.key;
        (row.field ? m.*row.field : m.legend.*row.legend_field) = "";
        all.push_back(row.key);
    }
    EXPECT_EQ(keys(m.validate()), all);
    // Whole numbers only for the precisions, any of them.
    tq_hist_panel_model precisions;
    precisions.load(doc.tree.get());
    precisions.legend.prec_before = "2.5";
    EXPECT_EQ(keys(precisions.validate()), std::vector<std::string>{"precision_before_not_int"});
    // No range is checked: a large and a negative precision both pass and reach the tree as they
    // are.
    precisions.legend.prec_before = "25", precisions.legend.prec_after = "-3";
    EXPECT_TRUE(precisions.validate().empty());
    precisions.apply();
    EXPECT_EQ(doc.tree->find_child_named("prj_precision_before")->get_integer(), 25);
    EXPECT_EQ(doc.tree->find_child_named("prj_precision_after")->get_integer(), -3);
    // Value fields 1 to the steps, without automatic values, once.
    precisions.legend.auto_values = false;
    // Fields 3 and 4 are both empty, yet the key comes once for all value fields together.
    precisions.legend.steps = 4;
    precisions.legend.values = {"1", "2", "", ""};
    EXPECT_EQ(keys(precisions.validate()), std::vector<std::string>{"caption_val_not_double"});
    // With two steps only fields 1 and 2 are looked at, so the empty ones behind them no longer
    // matter.
    precisions.legend.steps = 2;
    EXPECT_TRUE(precisions.validate().empty());
    // Four steps again, so the empty fields would fail; automatic values alone switch the check
    // off.
    precisions.legend.steps = 4;
    precisions.legend.auto_values = true;
    EXPECT_TRUE(precisions.validate().empty());
}

}  // namespace

}  // namespace hist_panel_model_test
