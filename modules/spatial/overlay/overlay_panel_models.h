// The panels of the overlay modules without windows: what their controls
// show, read from the working copy of the module's parameter tree and from
// the module's parents, and written back. The windows (param_overlays.h)
// only mirror these models.
//
// Inclusion: the rows of the input list show the parents in parent order
// (the first row is the container), the operation is 0 (inclusion) or 1
// (exclusion, key "exclusion"), the check box "partial" is the opposite of
// "fully_included". Intersection: the rows show the parents in reverse
// order (the first row is the operator map, the last the target map).
// Aggregation: the choice is "agreg_type" (0 sum, 1 average, 2 count; any
// other value shows as 0). Applying writes the keys and moves the parents
// into the order of the rows (modules/spatial/spatial_rules.h); the
// diagram's worker must be idle.
//
// Failure: a tree that cannot take a value keeps what it held; apply then
// answers false (the parents are moved all the same).
#pragma once

#include <cstdint>
#include <vector>

#include "modules/spatial/spatial_rules.h"

class dg_mod_gen;
class kel_data_tree;

// Window ids of the three panels.
enum tq_overlay_id : std::int32_t {
    tq_overlay_id_first_label = 1001,   // "Container map :" / "Operator map :"
    tq_overlay_id_second_label = 1002,  // "Contained map :" / "Target map :"
    tq_overlay_id_inputs = 1003,
    tq_overlay_id_operation = 1004,
    tq_overlay_id_partial_label = 1005,
    tq_overlay_id_partial = 1006,
    tq_overlay_id_choice_label = 1007,
    tq_overlay_id_choice = 1008,
};

struct tq_inclus_form {
    std::vector<tq_input_row> rows;
    std::int32_t operation = 0;  // 0 inclusion, 1 exclusion
    bool partial = false;        // not fully included
};

void tq_inclus_form_load(const kel_data_tree& tree, const dg_mod_gen& module, tq_inclus_form& form);
[[nodiscard]] bool tq_inclus_form_apply(const tq_inclus_form& form, kel_data_tree& tree, dg_mod_gen& module);

// The intersection's rows (reverse parent order) and their apply.
std::vector<tq_input_row> tq_inters_rows(const dg_mod_gen& module);
void tq_inters_apply_rows(const std::vector<tq_input_row>& rows, dg_mod_gen& module);

// The aggregation's choice (0, 1 or 2) and its apply.
std::int32_t tq_agreg_choice(const kel_data_tree& tree);
[[nodiscard]] bool tq_agreg_apply_choice(std::int32_t choice, kel_data_tree& tree);
