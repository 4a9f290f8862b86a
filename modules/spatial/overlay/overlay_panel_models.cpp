/*
 * Translates between the overlay panels' controls and what the module keeps: flags and choices as
 * keys of the parameter tree, and input rows as the order of the module's parents. Each load
 * function has an apply counterpart that must use the same row order, or an unchanged panel would
 * reorder the parents.
 */
#include "modules/spatial/overlay/overlay_panel_models.h"

#include "base/tree/data_tree.h"
#include "engine/module/mod_gen.h"

void tq_inclus_form_load(const kel_data_tree& tree, const dg_mod_gen& module, tq_inclus_form& form) {
    // A tree without the key is read as the module reads it: not fully
    // included unless an older document's key says so.
    bool fully = false;
    if (const kel_data_tree* c = kel_dt_typed_child(&tree, "is_all_point", kel_dt_boolean))
        fully = c->get_boolean() != 0;
    // Read second so that it wins when both keys are present: is_all_point 1 with fully_included 0
    // gives partial true.
    if (const kel_data_tree* c = kel_dt_typed_child(&tree, "fully_included", kel_dt_boolean))
        fully = c->get_boolean() != 0;
    form.partial = !fully;
    const kel_data_tree* exclusion = kel_dt_typed_child(&tree, "exclusion", kel_dt_boolean);
    form.operation = exclusion && exclusion->get_boolean() != 0 ? 1 : 0;
    form.rows = tq_input_rows_of(module, tq_row_order::parents);
}

bool tq_inclus_form_apply(const tq_inclus_form& form, kel_data_tree& tree, dg_mod_gen& module) {
    // A failed first write skips the second, while the rows below are applied in either case.
    const bool ok = tree.set_child_boolean("fully_included", form.partial ? 0 : 1) &&
                    tree.set_child_boolean("exclusion", form.operation == 1 ? 1 : 0);
    tq_apply_input_rows(module, form.rows, tq_row_order::parents);
    return ok;
}

std::vector<tq_input_row> tq_inters_rows(const dg_mod_gen& module) {
    return tq_input_rows_of(module, tq_row_order::reversed);
}

void tq_inters_apply_rows(const std::vector<tq_input_row>& rows, dg_mod_gen& module) {
    tq_apply_input_rows(module, rows, tq_row_order::reversed);
}

std::int32_t tq_agreg_choice(const kel_data_tree& tree) {
    const kel_data_tree* c = kel_dt_typed_child(&tree, "agreg_type", kel_dt_integer);
    const std::int32_t v = c ? c->get_integer() : 0;
    return v >= 0 && v <= 2 ? v : 0;
}

// The same range check as on reading: 2 is written as 2, -1 or 3 as 0.
bool tq_agreg_apply_choice(std::int32_t choice, kel_data_tree& tree) {
    return tree.set_child_integer("agreg_type", choice >= 0 && choice <= 2 ? choice : 0);
}
