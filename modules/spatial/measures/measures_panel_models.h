// The panels of the distance and matrix modules without windows: what
// their controls show, read from the working copy of the module's
// parameter tree and from the module's parents, and written back. The
// windows (param_measures.h) only mirror these models.
//
// Flying distance: the check box "Compute from centroids" shows
// "take_centroid" (unchecked without the key). Minimum distance: the same
// check box, and the input list whose rows show the parents in parent
// order (the first row is the target map, the second the operator map);
// applying moves the parents into the order of the rows (modules/spatial/
// spatial_rules.h, P(i) = i), the diagram's worker idle. Matrix
// operations: the choice 0 (sum) or 1 (difference) of "is_sum" (sum
// without the key).
//
// Failure: a tree that cannot take a value keeps what it held; apply then
// answers false (the parents are moved all the same).
#pragma once

#include <cstdint>
#include <vector>

#include "modules/spatial/spatial_rules.h"

class dg_mod_gen;
class kel_data_tree;

// Window ids of the three panels (the minimum distance's input list and
// role labels take the overlay panels' ids).
enum tq_measures_id : std::int32_t {
    tq_measures_id_centroid = 1101,
    tq_measures_id_operation = 1102,
};

bool tq_centroid_check(const kel_data_tree& tree);
[[nodiscard]] bool tq_centroid_apply(bool checked, kel_data_tree& tree);

struct tq_mindist_form {
    std::vector<tq_input_row> rows;  // row 1: the target map
    bool centroid = false;
};

void tq_mindist_form_load(const kel_data_tree& tree, const dg_mod_gen& module, tq_mindist_form& form);
[[nodiscard]] bool tq_mindist_form_apply(const tq_mindist_form& form, kel_data_tree& tree, dg_mod_gen& module);

// The matrix operation: 0 sum, 1 difference.
enum class tq_matope_choice : std::int32_t { sum = 0, difference = 1 };
tq_matope_choice tq_matope_choice_of(const kel_data_tree& tree);
[[nodiscard]] bool tq_matope_apply_choice(tq_matope_choice choice, kel_data_tree& tree);
