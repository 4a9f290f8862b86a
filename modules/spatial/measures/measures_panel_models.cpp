/*
 * Moves the panels' settings between the controls and the parameter tree, each load function
 * paired with an apply function. Loading reads a missing key as its default, while applying writes
 * it out, so an unedited load and apply still leaves the key in the tree.
 */
#include "modules/spatial/measures/measures_panel_models.h"

#include "base/tree/data_tree.h"
#include "engine/module/mod_gen.h"

bool tq_centroid_check(const kel_data_tree& tree) {
    const kel_data_tree* c = kel_dt_typed_child(&tree, "take_centroid", kel_dt_boolean);
    return c && c->get_boolean() != 0;
}

bool tq_centroid_apply(bool checked, kel_data_tree& tree) {
    return tree.set_child_boolean("take_centroid", checked ? 1 : 0);
}

void tq_mindist_form_load(const kel_data_tree& tree, const dg_mod_gen& module, tq_mindist_form& form) {
    form.centroid = tq_centroid_check(tree);
    form.rows = tq_input_rows_of(module, tq_row_order::parents);
}

bool tq_mindist_form_apply(const tq_mindist_form& form, kel_data_tree& tree, dg_mod_gen& module) {
    const bool ok = tq_centroid_apply(form.centroid, tree);
    tq_apply_input_rows(module, form.rows, tq_row_order::parents);
    return ok;
}

tq_matope_choice tq_matope_choice_of(const kel_data_tree& tree) {
    const kel_data_tree* c = kel_dt_typed_child(&tree, "is_sum", kel_dt_boolean);
    // A key that is absent or not boolean leaves c null and falls to sum; only a stored 0 gives
    // difference.
    return c && c->get_boolean() == 0 ? tq_matope_choice::difference : tq_matope_choice::sum;
}

bool tq_matope_apply_choice(tq_matope_choice choice, kel_data_tree& tree) {
    return tree.set_child_boolean("is_sum", choice == tq_matope_choice::sum ? 1 : 0);
}
