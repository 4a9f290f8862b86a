// The free-operations panel without windows: loading the working tree
// (thresholds from the tree, "1" per input when it has none), applying it
// back as the module writes it, and the inputs moved into a dragged order.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/tree/data_tree.h"
#include "modules/operations/calc/calc_panel_model.h"
#include "modules/operations/calc/mod_calc.h"
#include "tests/engine/owned_group.h"
#include "tests/modules/operations/test_parents.h"

namespace calc_panel_model_test {

struct two_inputs {
    owned_group g;
    test_parent* area = make_in<test_parent>(g.get());
    test_parent* pop = make_in<test_parent>(g.get());
    tq_mod_calc* calc = make_in<tq_mod_calc>(g.get());

    bool linked() {
        kel_string a("Area"), p("Pop");
        return area && pop && calc && area->set_name(&a) && pop->set_name(&p) && area->link_child(calc) &&
               pop->link_child(calc);
    }
};

// A tree without threshold children (a document never computed) shows
// "1" for every input; applying writes one child per grid row, and what
// the module reads back it saves the same.
TEST(CalcPanelModel, LoadsAppliesAndReadsBack) {
    two_inputs s;
    ASSERT_TRUE(s.linked());
    s.calc->set_formula("A/B");
    kel_owned<kel_data_tree> tree(s.calc->save_parameters());
    ASSERT_TRUE(tree);
    ASSERT_EQ(tree->find_child_typed("thresholds", kel_dt_string_list)->child_count(), 0u);

    tq_calc_panel_model model;
    model.load(*tree, tq_input_entries_of(*s.calc));
    EXPECT_EQ(model.thresholds, (std::vector<std::string>{"1", "1"}));
    EXPECT_EQ(model.formula, "A/B");
    EXPECT_FALSE(model.unavail_is_zero);
    EXPECT_EQ(model.labels(), (std::vector<std::string>{"A : Area", "B : Pop"}));

    model.formula = "A/B*1000";
    model.unavail_is_zero = true;
    ASSERT_TRUE(model.apply(*tree, std::vector<std::string>{"1", "12"}));
    ASSERT_TRUE(s.calc->load_parameters(tree.get()));
    EXPECT_EQ(s.calc->thresholds(), (std::vector<std::string>{"1", "12"}));
    EXPECT_EQ(s.calc->formula(), std::optional<std::string>("A/B*1000"));
    EXPECT_TRUE(s.calc->unavail_is_zero());
    kel_owned<kel_data_tree> fresh(s.calc->save_parameters());
    EXPECT_TRUE(fresh->equals(tree.get(), nullptr));

    // Loaded again, an unchanged apply leaves a tree equal to the module's.
    tq_calc_panel_model again;
    again.load(*fresh, tq_input_entries_of(*s.calc));
    EXPECT_EQ(again.thresholds, (std::vector<std::string>{"1", "12"}));
    kel_owned<kel_data_tree> working(s.calc->save_parameters());
    ASSERT_TRUE(again.apply(*working, again.thresholds));
    EXPECT_TRUE(working->equals(fresh.get(), nullptr));
}

// The entries in a dragged order are relabelled by position and move the
// module's inputs into that order.
TEST(CalcPanelModel, DraggedOrderRelabelsAndReordersTheInputs) {
    two_inputs s;
    ASSERT_TRUE(s.linked());
    tq_calc_panel_model model;
    kel_owned<kel_data_tree> tree(s.calc->save_parameters());
    model.load(*tree, tq_input_entries_of(*s.calc));
    std::vector<tq_input_entry> order = model.entries;
    std::swap(order[0], order[1]);
    model.renumber_entries(order);
    EXPECT_EQ(model.labels(), (std::vector<std::string>{"A : Pop", "B : Area"}));
    model.reorder_inputs(*s.calc);
    std::vector<const dg_mod_gen*> parents;
    for (dg_mod_gen* p : s.calc->parent_modules()) parents.push_back(p);
    EXPECT_EQ(parents, (std::vector<const dg_mod_gen*>{s.pop, s.area}));
}

}  // namespace calc_panel_model_test
