// The box-and-whiskers module (family 103, type 513, "Box & Whiskers"):
// one box-and-whiskers record (kel_bw_info, data/math/bw_info.h) per
// parent, in parent order, for the module's panel. It hands nothing on to
// other modules (output type 0).
//
// Inputs: numeric data and numeric matrices, 1 to 100 parents in all.
//   - Numeric data: the values of the parent's entities whose flag is
//     clear, in entity-list order (an entity beyond the values or the flags
//     counts as unavailable); each value labelled from its entity's head
//     object, "name ( id )", the id or the name alone, or the empty text
//     (data/math/bw_label.h). The record's unavailable count is the number
//     of entities left out; each exception is named by its value's label.
//   - Numeric matrix: every stored cell in the container's order; the
//     unavailable count is N x N less the cell count (N the entities,
//     never below 0); exceptions have no names.
// Each record bears the parent module's name as its data name.
//
// Parameter tree: the common keys, then "bw_list" (untyped_list) holding
// every record in its tree form, in order. Nothing of it is read back: the
// records are results, remade by every compute and deleted by
// clear_results.
//
// Failures, each with its message and the run failed: a parent whose
// values, flags, matrix or entities are missing, or whose entity list is
// empty, "err_mod_input_not_set"; a matrix without cell or a column
// without one available value, "err_mod_input_all_unavail". The records of
// the parents before the failing one stay until the engine clears the
// results. A stop request fails without a message. Memory that runs out
// fails as an input error.
//
// Threads: compute on the worker; the panel reads the records (through
// the parameter tree) on the interface thread while no compute runs.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "data/math/bw_info.h"
#include "engine/module/app_module.h"

class kel_data_tree;

class tq_mod_bw : public tq_mod_gen {
public:
    explicit tq_mod_bw(dg_mod_group* group);

    void declare_ports() override;
    bool compute() override;
    void clear_results() override;
    kel_data_tree* save_parameters() override;
    const char* const* icon_picture() override;

    // The records of the last compute, one per parent in parent order.
    std::span<const kel_owned<kel_bw_info>> records() const { return records_; }

private:
    // The record of a numeric column; false with the message added.
    [[nodiscard]] bool describe_column(tq_mod_gen& parent, kel_bw_info& record);
    // The record of a numeric matrix; false with the message added.
    [[nodiscard]] bool describe_matrix(tq_mod_gen& parent, kel_bw_info& record);

    std::vector<kel_owned<kel_bw_info>> records_;
};
