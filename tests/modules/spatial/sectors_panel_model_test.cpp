// The sector grouping panel without windows: the form read from and
// written to a parameter tree, the whole-number check of the time, and the
// report text of a group tree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "modules/area/prj/legend_tree.h"
#include "modules/spatial/sectors/sectors_panel_model.h"

namespace sectors_panel_model_test {

// Checks the panel's form model against a parameter tree built by hand. parameters() makes that
// tree; the tests load it into a tq_weight_form, change the form or the tree, and apply or load
// again to see which values pass in each direction. The report test adds a group_tree below the
// same parameters and compares the whole text that loading puts into the form.
kel_owned<kel_data_tree> parameters() {
    kel_owned<kel_data_tree> tree = kel_make<kel_data_tree>();
    EXPECT_TRUE(tree->set_list_type(kel_dt_untyped_list));
    EXPECT_TRUE(tree->set_child_boolean("island_process", 1) && tree->set_child_integer("weight_method", 802) &&
                tree->set_child_integer("time", 7) && tree->set_child_boolean("unlimited_time", 0) &&
                tree->set_child_boolean("time_stop", 1) && tree->set_child_boolean("output_id", 0) &&
                tree->set_child_boolean("output_name", 0) && tree->set_child_boolean("output_id_name", 1));
    return tree;
}

// Turns the returned keys into strings, so comparisons look at the text and not at the pointers.
std::vector<std::string> checks(const tq_weight_form& form) {
    const std::vector<const char*> keys = tq_weight_form_check(form);
    return {keys.begin(), keys.end()};
}

TEST(SectorPanelModel, FormLoadsAndAppliesTheTree) {
    kel_owned<kel_data_tree> tree = parameters();
    tq_weight_form form;
    tq_weight_form_load(*tree, false, form);
    // Method numbers start at 801 and the form counts from 0, so 802 is choice 1.
    EXPECT_EQ(form.method, 1);
    EXPECT_TRUE(form.islands);
    EXPECT_EQ(form.time, "7");
    EXPECT_FALSE(form.unlimited);
    // The three label flags become one choice: output_id is 0 and output_id_name, the one set
    // here, is 2.
    EXPECT_EQ(form.label, 2);
    EXPECT_TRUE(form.time_stop);
    EXPECT_EQ(form.result, "");
    // Applying unchanged writes 802 back; a new label choice sets one flag.
    form.label = 0;
    ASSERT_TRUE(tq_weight_form_apply(form, *tree));
    EXPECT_EQ(tree->get_child_integer("weight_method"), 802);
    EXPECT_EQ(kel_dt_typed_child(tree.get(), "output_id", kel_dt_boolean)->get_boolean(), 1);
    // The flag of the old choice has to be cleared, or two label flags would be set at once.
    EXPECT_EQ(kel_dt_typed_child(tree.get(), "output_id_name", kel_dt_boolean)->get_boolean(), 0);
    // A method out of range leaves the choice; a time that is no whole
    // number is refused, also while unlimited, and not written.
    ASSERT_TRUE(tree->set_child_integer("weight_method", 799));
    // A choice other than the 1 loaded before, so a load that fell back to a fixed value or to the
    // old one would show.
    form.method = 3;
    tq_weight_form_load(*tree, false, form);
    EXPECT_EQ(form.method, 3);
    for (const char* text : {"2.5", "90abc", "", "ten"})
        for (const bool unlimited : {false, true}) {
            form.time = text;
            form.unlimited = unlimited;
            EXPECT_EQ(checks(form), std::vector<std::string>{"time_not_integer"}) << text;
        }
    // The form still holds "ten" here. Applying succeeds for the other fields and leaves the 7 in
    // the tree.
    ASSERT_TRUE(tq_weight_form_apply(form, *tree));
    EXPECT_EQ(tree->get_child_integer("time"), 7);
    // Blanks around the number and a minus sign are accepted; the check asks for a whole number,
    // not for a positive one.
    form.time = " -5 ";
    EXPECT_TRUE(tq_weight_form_check(form).empty());
    EXPECT_STREQ(tq_weight_time_rule(true), "para_unlimited_time");
    EXPECT_STREQ(tq_weight_time_rule(false), "para_limited_time");
}

TEST(SectorPanelModel, ResultTextOfTheReport) {
    kel_owned<kel_data_tree> tree = parameters();
    kel_data_tree* report = tq_tree_put_list(tree.get(), "group_tree", kel_dt_untyped_list);
    ASSERT_TRUE(report);
    ASSERT_TRUE(report->set_child_integer("group_nb", 3) && report->set_child_double("sum_val", 12345.5) &&
                report->set_child_double("group_value", 4115.1666) && report->set_child_double("error_rate", 7.25));
    struct group {
        const char* id;
        int count;
        double value;
    };
    // The counts 4, 1 and 0 bring out the three wordings "elements", "element" and "no element".
    for (const group g : {group{"North", 4, 10000.5}, group{"South", 1, 2345}, group{"East", 0, 0}}) {
        kel_data_tree* node = tq_tree_append_node(report, "group", kel_dt_untyped_list);
        const kel_string id(g.id);
        ASSERT_TRUE(node && node->set_child_string("grp_id", &id) && node->set_child_integer("grp_elem_nb", g.count) &&
                    node->set_child_double("grp_value", g.value));
    }
    // Sits in the same list as the groups, after them, and gives the last line of the text.
    kel_data_tree* bad = tq_tree_append_node(report, "bad_poles", kel_dt_string_list);
    const kel_string off("99999");
    ASSERT_TRUE(bad && tq_tree_append_string(bad, &off));
    tq_weight_form form;
    tq_weight_form_load(*tree, true, form);
    // The two totals are written with digit grouping, so the expected text takes it from the same
    // string routine and does not spell out a separator. The group values stay plain, as in
    // 10000.5.
    kel_string grouped;
    ASSERT_TRUE(grouped.set_double_grouped(12345.5));
    kel_string objective;
    ASSERT_TRUE(objective.set_double_grouped(4115.1666));
    // 7.25 is exact in binary, so with one decimal the tie goes to the even digit and 7.2 is
    // printed, not 7.3.
    EXPECT_EQ(form.result,
              "Group number :3\n"
              "Total sum of values = " +
                  grouped.to_utf8() +
                  "\n"
                  "Objective for each group = " +
                  objective.to_utf8() +
                  "\n"
                  "Error rate =   7.2 % \n"
                  "Group 'North' : 4 elements , value = 10000.5 \n"
                  "Group 'South' : 1 element , value = 2345 \n"
                  "Group 'East' : no element , value = 0 \n"
                  "Error : pole 99999 doesn't belong to the map \n");
}

}  // namespace sectors_panel_model_test
