// The overlay panels without windows: the inclusion's form read from a
// working tree and the parents, written back with the parents moved into
// the rows' order; the intersection's reversed rows; the aggregation's
// choice.
#include <gtest/gtest.h>

#include <vector>

#include "base/tree/data_tree.h"
#include "modules/spatial/overlay/mod_agreg.h"
#include "modules/spatial/overlay/mod_inclus.h"
#include "modules/spatial/overlay/mod_inters.h"
#include "modules/spatial/overlay/overlay_panel_models.h"
#include "tests/modules/spatial/overlay_parents.h"

namespace overlay_panel_models_test {

using overlay_parents::link;
using overlay_parents::make_in;
using overlay_parents::map_source;

// Checks how the overlay panels' forms and rows translate to parameter trees and parent order,
// with two maps as parents. The group is declared before a and b because their initializers use
// it. Callers wrap named() in ASSERT_NO_FATAL_FAILURE, since a failed ASSERT inside it leaves only
// the helper.
struct two_maps {
    owned_group g;
    map_source* a = make_in<map_source>(g.get());
    map_source* b = make_in<map_source>(g.get());
    void named() {
        kel_string an("A"), bn("B");
        ASSERT_TRUE(a && b && a->set_name(&an) && b->set_name(&bn));
    }
    std::vector<const dg_mod_gen*> parents_of(const dg_mod_gen& m) const {
        std::vector<const dg_mod_gen*> out;
        for (dg_mod_gen* p : m.parent_modules()) out.push_back(p);
        return out;
    }
};

TEST(OverlayPanelModels, InclusionFormLoadsAndAppliesKeysAndParentOrder) {
    two_maps t;
    ASSERT_NO_FATAL_FAILURE(t.named());
    auto* m = make_in<tq_mod_inclus>(t.g.get());
    ASSERT_TRUE(m && link(t.a, m) && link(t.b, m));
    // Both settings are the opposite of what the form applies later, so the final checks can't
    // pass on leftover state.
    m->set_exclusion(true);
    m->set_fully_included(false);
    kel_owned<kel_data_tree> tree(m->save_parameters());
    ASSERT_TRUE(tree);
    tq_inclus_form form;
    // The form has two sources: the settings come from the tree, the rows from the module's
    // parents.
    tq_inclus_form_load(*tree, *m, form);
    EXPECT_TRUE(form.partial);
    EXPECT_EQ(form.operation, 1);
    ASSERT_EQ(form.rows.size(), 2u);
    EXPECT_EQ(form.rows[0].name, "A");
    EXPECT_EQ(form.rows[1].module, t.b);

    // The user makes B the container, asks for inclusion, fully.
    std::swap(form.rows[0], form.rows[1]);
    form.operation = 0;
    form.partial = false;
    ASSERT_TRUE(tq_inclus_form_apply(form, *tree, *m));
    EXPECT_EQ(t.parents_of(*m), (std::vector<const dg_mod_gen*>{t.b, t.a}));
    // Applying the form writes the settings to the tree; loading it back shows that the module
    // understands the keys. A false partial returns as fully included.
    ASSERT_TRUE(m->load_parameters(tree.get()));
    EXPECT_TRUE(m->fully_included());
    EXPECT_FALSE(m->exclusion());
}

TEST(OverlayPanelModels, IntersectionRowsShowTheOperatorFirst) {
    two_maps t;
    ASSERT_NO_FATAL_FAILURE(t.named());
    auto* m = make_in<tq_mod_inters>(t.g.get());
    ASSERT_TRUE(m && link(t.a, m) && link(t.b, m));
    std::vector<tq_input_row> rows = tq_inters_rows(*m);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].module, t.b);  // the operator, second parent
    EXPECT_EQ(rows[1].module, t.a);  // the target
    // Rows run opposite to the parents, so applying them unchanged must reverse them again and
    // leave A, B as it was.
    tq_inters_apply_rows(rows, *m);
    EXPECT_EQ(t.parents_of(*m), (std::vector<const dg_mod_gen*>{t.a, t.b}));
    // The rows are now A, B, which gives the parents B, A.
    std::swap(rows[0], rows[1]);
    tq_inters_apply_rows(rows, *m);
    EXPECT_EQ(t.parents_of(*m), (std::vector<const dg_mod_gen*>{t.b, t.a}));
}

TEST(OverlayPanelModels, AggregationChoice) {
    kel_owned<kel_data_tree> tree = kel_make<kel_data_tree>();
    ASSERT_TRUE(tree);
    // A tree without the key shows choice 0.
    EXPECT_EQ(tq_agreg_choice(*tree), 0);
    // Stored 1 and 2 are shown as they are; 9 and -3 lie outside the choices and fall back to 0.
    for (const auto& [stored, shown] : {std::pair{2, 2}, std::pair{1, 1}, std::pair{9, 0}, std::pair{-3, 0}}) {
        ASSERT_TRUE(tree->set_child_integer("agreg_type", stored));
        EXPECT_EQ(tq_agreg_choice(*tree), shown) << stored;
    }
    ASSERT_TRUE(tq_agreg_apply_choice(2, *tree));
    EXPECT_EQ(tree->find_child_named("agreg_type")->get_integer(), 2);
}

}  // namespace overlay_panel_models_test
