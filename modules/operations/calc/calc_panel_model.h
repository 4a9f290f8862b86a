// The free-operations panel without windows: what its controls show (the
// formula, one threshold text per input, "missing values count as zero",
// the input list) loaded from the working parameter tree of a
// free-operations module (103/501) and written back into it, the input
// list relabelled after a drag, and the module's inputs moved into the
// list's order. The window (param_calc.h) only mirrors this model.
//
// Thresholds: entry n is the text of the n-th child of "thresholds"; a
// tree without any child gives every input "1". Apply writes one child per
// row of the formula editor's grid, as the module writes its own, so that
// a panel applied without change leaves a tree equal to the module's.
//
// Failure: a tree that cannot take a value leaves the keys written so far
// and apply answers false.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "modules/operations/input_order.h"

class kel_data_tree;
class kel_graph;

class tq_calc_panel_model {
public:
    // Fills the model from the working tree and the module's inputs in
    // order.
    void load(const kel_data_tree& tree, std::vector<tq_input_entry> inputs);
    // The entries in their new order (a drag), keeping their modules; the
    // letters follow the new positions.
    void renumber_entries(std::vector<tq_input_entry> order) { entries = std::move(order); }
    std::vector<std::string> labels() const { return tq_input_entry_labels(entries); }
    // Writes "thresholds" (one child per grid row), "formula" and
    // "unavail_is_zero" into the working tree.
    [[nodiscard]] bool apply(kel_data_tree& tree, std::span<const std::string> grid_thresholds) const;
    // Moves the module's inputs into the order of the entries. The
    // diagram's worker must be idle.
    void reorder_inputs(kel_graph& module) const { tq_reorder_inputs(module, entries); }

    std::string formula;
    std::vector<std::string> thresholds;
    bool unavail_is_zero = false;
    std::vector<tq_input_entry> entries;
};
