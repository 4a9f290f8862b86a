// The pie and Portions panel without its window: the enabled state of the
// controls after a load and after the events, the spins' clamp, load and
// apply over working trees of computed modules, and the checks in order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "base/tree/data_tree.h"
#include "modules/area/prj/legend_tree.h"
#include "modules/area/prj/tree_values.h"
#include "modules/charts/pie/pie_panel_model.h"
#include "tests/modules/charts/chart_model_checks.h"
#include "tests/modules/charts/pie/pie_test_support.h"

namespace pie_panel_model_test {

namespace {

// A computed pie (or Portions) of three inputs on three squares, and its
// tree as the window receives it.
template <class M = tq_mod_pie>
struct pie_tree {
    pie_setup<M> s;
    kel_owned<kel_data_tree> tree;

    // The order matters: squares() writes into the shapes of parents[0], so it needs the first
    // add(), and the inputs must be linked before the run. The tree is saved only after the run,
    // so it describes a computed module.
    pie_tree() {
        s.add({1, 2, 3});
        s.squares(3);
        s.add({4, 5, 6});
        s.add({7, 8, 9});
        EXPECT_TRUE(s.run());
        tree.reset(s.pie->save_parameters());
        EXPECT_TRUE(tree);
    }
    // The module's tree as it is now (the panel's apply compares with it).
    kel_owned<kel_data_tree> fresh() const { return kel_owned<kel_data_tree>(s.pie->save_parameters()); }
    // ASSERT_ in a helper leaves only the helper: after a failure here the calling test goes on
    // with the tree as it was.
    void set_boolean(const char* key, bool on) { ASSERT_TRUE(tree->set_child_boolean(key, on)); }
    void set_integer(const char* key, std::int32_t v) { ASSERT_TRUE(tree->set_child_integer(key, v)); }
    void set_values(const std::vector<double>& values) {
        kel_data_tree* list = tq_tree_put_list(tree.get(), "user_values", kel_dt_double_list);
        ASSERT_NE(list, nullptr);
        for (double v : values) ASSERT_TRUE(tq_tree_append_node(list, "?", kel_dt_none)->set_double(v));
    }
    // child_at() counts from 1. A tree without the list gives an empty vector, the same as an
    // empty list.
    std::vector<double> values() const {
        std::vector<double> out;
        kel_data_tree* list = tree->find_child_named("user_values");
        for (std::uint32_t i = 1; list && i <= list->child_count(); ++i) out.push_back(list->child_at(i)->get_double());
        return out;
    }
};

// Identifiers of the controls that belong to the legend come from this table; the pie's own
// controls are the tq_pie_ constants.
const tq_legend_member& pm = tq_legend_member_pie();

// Makes strings of the returned keys, so that EXPECT_EQ compares their text and not the pointers.
std::vector<std::string> keys(const std::vector<const char*>& failed) { return {failed.begin(), failed.end()}; }

// k counts from 1 to tq_prop_value_count, while legend.values is indexed from 0.
std::int32_t value_field(std::int32_t k) { return tq_value_field_id(pm, k); }

// The number of value fields enabled, from the first, or -1 when they do
// not read so.
int value_fields_enabled(const tq_pie_panel_model& m) {
    // With fields 1, 2, 3 and 5 enabled, n stops at 3, the second loop then meets field 5, and the
    // result is -1, so a gap cannot pass for a count of 3.
    int n = 0;
    while (n < tq_prop_value_count && m.usable(value_field(n + 1))) ++n;
    for (int k = n + 1; k <= tq_prop_value_count; ++k)
        if (m.usable(value_field(k))) return -1;
    return n;
}

// One row of the table below: the settings written to the tree, then the states expected after the
// load. The rows are filled by position, so a field added or moved here shifts the meaning of the
// values in them.
struct rules_case {
    // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    const char* name;
    bool portions, proportional, auto_size, max_mode, stroke, caption, prec_auto, auto_values;
    std::int32_t steps;
    // Expected: usable or not.
    bool size, value, mode, min_size, precision, stroke_colour, prop_pages, legend_pages;
    // Compared only when prop_pages is true; the numbers in the FixedPies and LegendHidden rows
    // are therefore not checked.
    int values;  // value fields enabled from the first
};

class PiePanelRules : public ::testing::TestWithParam<rules_case> {};

TEST_P(PiePanelRules, EveryControlAfterTheLoad) {
    const rules_case& c = GetParam();
    pie_tree<tq_mod_pie> pie_doc;
    pie_tree<tq_mod_port> port_doc;
    // Both documents are built for each row and one is edited; the pointer is borrowed from the
    // document that owns the tree.
    kel_data_tree* tree = c.portions ? port_doc.tree.get() : pie_doc.tree.get();
    // The keys must match the tree's own spelling, the double n of this one included.
    ASSERT_TRUE(tree->set_child_boolean("proportionnal", c.proportional));
    ASSERT_TRUE(tree->set_child_boolean("is_auto_size", c.auto_size));
    ASSERT_TRUE(tree->set_child_boolean("is_max_size", c.max_mode));
    ASSERT_TRUE(tree->set_child_boolean("has_stroke", c.stroke));
    ASSERT_TRUE(tree->set_child_boolean("prj_show_caption", c.caption));
    ASSERT_TRUE(tree->set_child_boolean("is_prec_auto", c.prec_auto));
    ASSERT_TRUE(tree->set_child_boolean("is_auto_values", c.auto_values));
    ASSERT_TRUE(tree->set_child_integer("prj_steps", c.steps));
    tq_pie_panel_model m;
    // No event follows, so the load alone has to bring the controls into the state that the
    // settings call for.
    m.load(tree);
    // Shown and enabled are separate: for Portions the proportional box is hidden, yet it still
    // counts as usable further down.
    EXPECT_EQ(m.proportional_shown, !c.portions);
    EXPECT_EQ(m.usable(tq_pie_size), c.size);
    EXPECT_EQ(m.usable(tq_pie_value), c.value);
    // The Portions rows have proportional false and still expect the mode and the minimum size to
    // be usable, as for proportional pies. FixedPies, with the same false, expects neither.
    EXPECT_EQ(m.usable(tq_pie_size_mode), c.mode);
    EXPECT_EQ(m.usable(tq_pie_min_size), c.min_size);
    // Two conditions meet here: precision must not be automatic and the caption must be shown.
    // LegendHidden has prec_auto false and still expects both fields disabled.
    EXPECT_EQ(m.usable(pm.prec_before), c.precision);
    EXPECT_EQ(m.usable(pm.prec_after), c.precision);
    EXPECT_EQ(m.usable(tq_pie_stroke_colour), c.stroke_colour);
    EXPECT_EQ(m.stroke_shown, c.stroke);
    // These need the caption and sizes in proportion, the latter given by the setting or by the
    // Portions module; the legend controls below need the caption alone.
    EXPECT_EQ(m.usable(pm.empty_symb), c.prop_pages);
    EXPECT_EQ(m.usable(pm.steps), c.prop_pages);
    for (const std::int32_t id : {pm.back_square, pm.title, pm.font, pm.space, pm.invert, pm.auto_strings})
        EXPECT_EQ(m.usable(id), c.legend_pages) << id;
    // Never in a rule: the caption page and the proportional box.
    EXPECT_TRUE(m.usable(pm.show_caption));
    EXPECT_TRUE(m.usable(tq_pie_proportional));
    if (c.prop_pages) {
        EXPECT_EQ(value_fields_enabled(m), c.values);
    }
}

// The steps include both ends of the range, 1 and 12, and automatic values bring the expected
// count to 0 whatever the steps are.
INSTANTIATE_TEST_SUITE_P(
    Cases, PiePanelRules,
    ::testing::Values(
        // name, portions, prop, auto, max, stroke, caption, prec_auto, auto_values, steps
        rules_case{"FixedPies", false, false, false, true, true, true, true, false, 5,
                   /*size*/ true, false, false, false, false, true, false, true, 0},
        rules_case{"ProportionalMaxSize", false, true, false, true, true, true, false, false, 5,
                   /*size*/ true, false, true, true, true, true, true, true, 5},
        rules_case{"ProportionalValueSize", false, true, false, false, true, true, true, false, 12,
                   /*size*/ true, true, true, true, false, true, true, true, 12},
        rules_case{"ProportionalAutoSizeAutoValues", false, true, true, true, false, true, true, true, 4,
                   /*size*/ false, false, false, true, false, false, true, true, 0},
        rules_case{"PortionsMaxSize", true, false, false, true, true, true, false, false, 1,
                   /*size*/ true, false, true, true, true, true, true, true, 1},
        rules_case{"PortionsValueSizeNoStroke", true, false, false, false, false, true, true, false, 3,
                   /*size*/ true, true, true, true, false, false, true, true, 3},
        rules_case{"LegendHidden", false, true, false, true, true, false, false, false, 3,
                   /*size*/ true, false, true, true, false, true, false, false, 3}),
    [](const ::testing::TestParamInfo<rules_case>& info) { return std::string(info.param.name); });

TEST(PiePanelModel, TreeStepsOutsideOneToTwelveLeaveTheValueFields) {
    // Without an argument list the default module, tq_mod_pie, is deduced.
    pie_tree doc;
    doc.set_boolean("proportionnal", true);
    doc.set_boolean("prj_show_caption", true);
    doc.set_boolean("is_auto_values", false);
    tq_pie_panel_model m;
    // A valid count is loaded first into the same model, so that the loads of 0 and 13, just
    // outside the range, have five enabled fields to leave alone.
    doc.set_integer("prj_steps", 5);
    m.load(doc.tree.get());
    ASSERT_EQ(value_fields_enabled(m), 5);
    for (const std::int32_t steps : {0, 13}) {
        doc.set_integer("prj_steps", steps);
        m.load(doc.tree.get());
        EXPECT_EQ(value_fields_enabled(m), 5) << steps;
    }
    // The spin's steps, not the tree's, after an event.
    m.on_steps(3);
    EXPECT_EQ(value_fields_enabled(m), 3);
    // Assigning the field calls no handler, so the value rules are run by hand.
    m.legend.auto_values = true;
    m.apply_value_rules();
    EXPECT_EQ(value_fields_enabled(m), 0);
}

TEST(PiePanelModel, ProportionalAndAutomaticSizeEvents) {
    pie_tree doc;
    doc.set_boolean("proportionnal", false);
    doc.set_boolean("is_auto_size", true);
    tq_pie_panel_model m;
    m.load(doc.tree.get());
    m.proportional = true;
    m.on_proportional();
    // Automatic size keeps the three disabled.
    EXPECT_FALSE(m.usable(tq_pie_size));
    EXPECT_FALSE(m.usable(tq_pie_value));
    EXPECT_FALSE(m.usable(tq_pie_size_mode));
    EXPECT_TRUE(m.usable(tq_pie_min_size));
    EXPECT_TRUE(m.usable(pm.prop_page));
    // Without it, the mode comes back and the value with "Size for particular value".
    m.auto_size = false;
    m.on_auto_size();
    EXPECT_TRUE(m.usable(tq_pie_size_mode));
    // is_max_size is not set in this test: the value stays disabled because the module's saved
    // tree has the maximum size mode on.
    EXPECT_FALSE(m.usable(tq_pie_value));
    m.max_size_mode = false;
    m.on_size_mode();
    EXPECT_TRUE(m.usable(tq_pie_value));
    m.proportional = false;
    m.on_proportional();
    EXPECT_FALSE(m.usable(tq_pie_size_mode));
    EXPECT_FALSE(m.usable(tq_pie_value));
    EXPECT_FALSE(m.usable(tq_pie_min_size));
    EXPECT_FALSE(m.usable(pm.steps));
    // The fixed size depends on automatic size, which is off by now, and not on the proportional
    // setting.
    EXPECT_TRUE(m.usable(tq_pie_size));
}

TEST(PiePanelModel, SpinsClampAsUnsignedSixteenBitNumbers) {
    // The number wraps to 16 bits before it is clamped: -1 becomes 65535 and ends at 12, 65536
    // becomes 0 and ends at 1, 65537 becomes 1 and stays. A clamp without the wrap would give 1,
    // 12 and 12.
    const std::pair<std::int32_t, std::int32_t> cases[] = {{0, 1}, {20, 12}, {-1, 12}, {5, 5}, {65536, 1}, {65537, 1}};
    for (const auto& [typed, kept] : cases) EXPECT_EQ(tq_chart_spin_clamp(typed, 1, 12), kept) << typed;
    // Nothing is loaded: these two events must work on a model that has no tree yet.
    tq_pie_panel_model m;
    m.on_column_count(0);
    EXPECT_EQ(m.legend.col_nb, 1);
    m.on_steps(20);
    EXPECT_EQ(m.legend.steps, 12);
}

// ==================================================================== load and apply

TEST(PiePanelModel, AnUneditedApplyLeavesTheModulesTreeForPiesAndPortions) {
    pie_tree<tq_mod_pie> pie_doc;
    pie_tree<tq_mod_port> port_doc;
    for (kel_data_tree* tree : {pie_doc.tree.get(), port_doc.tree.get()}) {
        // Cloned before the load, so that a change made by the load itself would show as well as
        // one made by the apply.
        kel_owned<kel_data_tree> before(tree->clone());
        tq_pie_panel_model m;
        m.load(tree);
        // apply() takes no argument and writes to the tree given to load(), which must therefore
        // still exist.
        m.apply();
        EXPECT_TRUE(tree->equals(before.get()));
    }
    // The comparison shows only that nothing changed; this pins the value itself for Portions.
    EXPECT_TRUE(port_doc.tree->find_child_named("equal_pies")->get_boolean());
}

TEST(PiePanelModel, ValueFieldsLoadAndApply) {
    pie_tree doc;
    doc.set_values({1.5, 2, 300});
    tq_pie_panel_model m;
    m.load(doc.tree.get());
    EXPECT_EQ(m.legend.values[0], "1.5");
    EXPECT_EQ(m.legend.values[1], "2");
    EXPECT_EQ(m.legend.values[2], "300");
    // Fields beyond the list are empty texts, not "0"; the apply below skips them, so the list
    // keeps its three numbers.
    for (std::size_t i = 3; i < m.legend.values.size(); ++i) EXPECT_EQ(m.legend.values[i], "") << i;
    m.apply();
    EXPECT_EQ(doc.values(), (std::vector<double>{1.5, 2, 300}));
    // 10, nothing, 30: the gap closes.
    m.legend.values[0] = "10", m.legend.values[1] = "", m.legend.values[2] = "30";
    m.legend.auto_values = true;
    m.apply();
    // The list is replaced as a whole: the old 2 and 300 are gone. It is written even though
    // automatic values are on.
    EXPECT_EQ(doc.values(), (std::vector<double>{10, 30}));
}

TEST(PiePanelModel, ElementRowsAreTheInputs) {
    pie_tree doc;
    // The module has three inputs; 4 shows that the number of rows is read from the tree's
    // elem_nb.
    doc.set_integer("elem_nb", 4);
    ASSERT_TRUE(tq_write_text_list(doc.tree.get(), "prj_user_string", {"births", "deaths"}));
    tq_pie_panel_model m;
    m.load(doc.tree.get());
    ASSERT_EQ(m.legend.class_labels.size(), 4u);
    EXPECT_EQ(m.legend.class_labels[0], "Data Nb 1");
    EXPECT_EQ(m.legend.class_labels[3], "Data Nb 4");
    // Two texts for four rows: the missing ones are filled with empty texts, and the apply writes
    // the list back at that full length.
    EXPECT_EQ(m.legend.user_strings, (std::vector<std::string>{"births", "deaths", "", ""}));
    m.apply();
    EXPECT_EQ(tq_read_text_list(doc.tree.get(), "prj_user_string"),
              (std::vector<std::string>{"births", "deaths", "", ""}));
    EXPECT_EQ(doc.tree->find_child_named("elem_nb")->get_integer(), 4);
    // The apply must not add these two lists to a pie's tree.
    EXPECT_EQ(doc.tree->find_child_named("caption_text"), nullptr);
    EXPECT_EQ(doc.tree->find_child_named("caption_pres"), nullptr);
}

TEST(PiePanelModel, TextsNumbersAndTheStrip) {
    pie_tree doc;
    tq_pie_panel_model m;
    m.load(doc.tree.get());
    // The load after the apply replaces the typed texts by what the tree kept: double quotes come
    // back as single ones, 0.00005 as 5e-05, and the decimal comma of 2,5 as a point.
    m.legend.title = "Births \"1974\"";
    m.legend.prop_title = "Naissances été";
    m.value = "0.00005";
    m.min_angle = "90";
    m.x = "2,5";
    m.apply();
    m.load(doc.tree.get());
    EXPECT_EQ(m.legend.title, "Births '1974'");
    EXPECT_EQ(m.legend.prop_title, "Naissances été");
    EXPECT_EQ(m.value, "5e-05");
    EXPECT_EQ(m.min_angle, "90");
    EXPECT_EQ(m.x, "2.5");
    EXPECT_EQ(m.colours.count(), 3);
    // The strip keeps its scale when the tree has no "map_bounds".
    ASSERT_TRUE(m.colours.reference_bounds().has_value());
    // A copy, since the load below may change the model's own bounds and the comparison would then
    // prove nothing.
    const kel_bounds kept = *m.colours.reference_bounds();
    // Makes sure that there is something to delete; otherwise the load without bounds would not
    // differ from the first.
    ASSERT_NE(doc.tree->find_child_named("map_bounds"), nullptr);
    (void)doc.tree->delete_child(doc.tree->find_child_named("map_bounds"));
    ASSERT_EQ(doc.tree->find_child_named("map_bounds"), nullptr);
    m.load(doc.tree.get());
    ASSERT_TRUE(m.colours.reference_bounds().has_value());
    EXPECT_EQ(m.colours.reference_bounds()->width(), kept.width());
    // "Change all colors" changes the strip; the fills at apply, never their count.
    m.on_change_all_colours();
    m.apply();
    kel_data_tree* list = doc.tree->find_child_named("fill_list");
    ASSERT_EQ(list->child_count(), 3u);
    EXPECT_EQ(tq_fill_of(list->child_at(2))->color, m.colours.entry(2)->color);
}

TEST(PiePanelModel, ApplyChangesOnlyTheStrokesColourAndLeavesAnOutOfRangeCaptionSpace) {
    pie_tree doc;
    // The steps are shared with other chart models; the template argument selects the pie's model.
    chart_models::expect_dash_kept_and_space_left<tq_pie_panel_model>(doc.tree.get());
}

// ==================================================================== validate

TEST(PiePanelModel, ChecksInOrderFirstValueFailureOnly) {
    pie_tree<tq_mod_pie> pie_doc;
    pie_tree<tq_mod_port> port_doc;
    tq_pie_panel_model m;
    m.load(pie_doc.tree.get());
    EXPECT_TRUE(m.validate().empty());
    // Both angles are reported, so one failure does not end the checks. "90abc" fails although it
    // begins with a number.
    m.min_angle = "abc", m.max_angle = "90abc";
    EXPECT_EQ(keys(m.validate()), (std::vector<std::string>{"min_angle_not_double", "max_angle_not_double"}));
    // Valid texts are put back before the next group, so that each expected list holds only the
    // new failures.
    m.min_angle = "0", m.max_angle = "360";
    m.min_size = "small";
    // A valid number, but the precision has to be a whole one.
    m.legend.prec_before = "2.5";
    EXPECT_EQ(keys(m.validate()), (std::vector<std::string>{"min_size_not_double", "precision_before_not_int"}));
    m.legend.prec_before = "3";
    m.min_size = "0";
    m.legend.auto_values = false;
    m.legend.steps = 3;
    // Two texts are bad but the key comes once: the value check stops at the first failure.
    m.legend.values = {"1", "two", "three"};
    EXPECT_EQ(keys(m.validate()), (std::vector<std::string>{"caption_val_not_double"}));
    // The bad texts are still in the fields; with automatic values they are not checked.
    m.legend.auto_values = true;
    EXPECT_TRUE(m.validate().empty());

    tq_pie_panel_model portions;
    portions.load(port_doc.tree.get());
    // The same text gave min_size_not_double for the pie above; for Portions it is not reported.
    portions.min_size = "small";
    EXPECT_TRUE(portions.validate().empty());
}

}  // namespace

}  // namespace pie_panel_model_test
