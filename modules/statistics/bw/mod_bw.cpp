/*
 * Computes one box-plot record per parent module and saves the records into the parameter tree.
 * The run has two passes: the first checks each parent and lays down a record bearing only its
 * name, the second fills the records by column or by matrix, depending on the parent's output
 * type. records_ and the local list of inputs grow together in the first pass, so one index serves
 * both in the second. Every run starts by clearing the records of the one before.
 */
#include "modules/statistics/bw/mod_bw.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "base/containers/hash_container.h"
#include "base/containers/typed_array.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "data/math/bw_label.h"
#include "engine/module/results_view.h"
#include "modules/area/prj/legend_tree.h"

namespace {

// What one parent gives, checked before any record is computed.
struct bw_input {
    // Borrowed from parent_modules(); the entries live no longer than one compute.
    tq_mod_gen* parent = nullptr;
    bool matrix = false;
};

}  // namespace

tq_mod_bw::tq_mod_bw(dg_mod_group* group) : tq_mod_gen(group) {
    set_codes(dg_family::processing, dg_module_type::box_whiskers);
    // A constructor can't return a failure, so a name that can't be set is told through `valid`.
    if (!set_name(kel_message_text("mod_bw_key"))) valid = false;
}

void tq_mod_bw::declare_ports() {
    tq_mod_gen::declare_ports();
    set_output_type(dg_data_type::none);
    // Either kind may be absent, hence the minimum of 0; the need for at least one parent comes
    // from the totals below.
    set_port_counts(dg_data_type::numeric, 0, dg_unlimited);
    set_port_counts(dg_data_type::numeric_matrix, 0, dg_unlimited);
    set_input_totals(1, static_cast<std::uint16_t>(dg_max_parents));
}

void tq_mod_bw::clear_results() {
    tq_mod_gen::clear_results();
    records_.clear();
}

// The caller receives ownership of the tree. Until the last line `root` owns it, so an early null
// return also frees the part already built; `list` is a node inside it and is not owned here.
kel_data_tree* tq_mod_bw::save_parameters() {
    kel_owned<kel_data_tree> root(tq_mod_gen::save_parameters());
    if (!root) return nullptr;
    kel_data_tree* list = tq_tree_put_list(root.get(), "bw_list", kel_dt_untyped_list);
    if (!list) return nullptr;
    for (const kel_owned<kel_bw_info>& record : records_) {
        kel_owned<kel_data_tree> node = record->to_data_tree();
        // The node is let go only once the list has accepted it; on a refusal `node` still frees
        // it.
        if (!node || !list->add_child(node.get())) return nullptr;
        (void)node.release();
    }
    return root.release();
}

// ==================================================================== compute

bool tq_mod_bw::describe_column(tq_mod_gen& parent, kel_bw_info& record) {
    const tq_results_view in = parent.results();
    const tq_values_view values = in.values();
    const tq_entities_view entities = in.entities();
    // Both vectors skip the same entities, so index i means the same value in each. With the
    // values 7, unavailable, 9 they hold 7, 9 and the heads of entities 0 and 2; an exception at
    // position 1 is then named from entity 2, and the unavailable count is 3 - 2 = 1.
    std::vector<double> compact;
    std::vector<const kel_vect_object*> heads;
    compact.reserve(entities.size());
    heads.reserve(entities.size());
    for (const tq_entity entity : entities) {
        // The range test comes first, so the flag and the value are read only for a position the
        // values contain.
        if (!values.contains(entity.position) || !values.is_available(entity.position)) continue;
        compact.push_back(values[entity.position]);
        heads.push_back(entity.head);
    }
    const auto count = static_cast<std::uint32_t>(compact.size());
    record.reset(count);
    record.set_unavail_count(entities.size() - count);
    if (!record.compute_box_plot(compact)) {
        add_error("err_mod_input_all_unavail");
        return false;
    }
    const std::span<const std::uint32_t> positions = record.exception_positions();
    for (std::uint32_t e = 0; e < positions.size(); ++e) {
        kel_string label;
        // Positions index the compacted values from 0, while names are stored from 1. The label
        // lives for one turn of the loop, so the array is given a copy.
        if (!kel_bw_object_label(heads[positions[e]], label) ||
            !record.exception_names()->set_string_copy(e + 1, &label)) {
            add_error("err_mod_input_not_set");
            return false;
        }
    }
    return true;
}

bool tq_mod_bw::describe_matrix(tq_mod_gen& parent, kel_bw_info& record) {
    const tq_results_view in = parent.results();
    const kel_hash_container* matrix = in.matrix();
    const std::uint64_t n = in.entities().size();
    std::vector<double> cells;
    // No null test is needed: compute lets a parent through to here only with a container holding
    // at least one cell.
    cells.reserve(matrix->entry_count());
    for (const kel_hash_entry* e = matrix->first_entry(); e; e = matrix->next_entry(e)) {
        double v = 0;
        // Copying the bytes reads the double whatever the alignment of the entry's storage.
        std::memcpy(&v, e->value, sizeof v);
        cells.push_back(v);
    }
    const auto count = static_cast<std::uint32_t>(cells.size());
    record.reset(count);
    // A matrix may hold cells of ids beyond its entity list: never fewer
    // than no unavailable cell.
    const std::uint64_t square = n * n;
    // For 3 entities and 7 cells, 9 - 7 = 2 are missing. With 10 cells the unsigned subtraction
    // would wrap to a huge number, so the comparison comes first. The result is then capped, as
    // 100000 entities already make 10^10 pairs, more than 32 bits hold.
    const std::uint64_t missing = square > count ? square - count : 0;
    record.set_unavail_count(
        static_cast<std::uint32_t>(std::min<std::uint64_t>(missing, std::numeric_limits<std::uint32_t>::max())));
    if (!record.compute_box_plot(cells)) {
        add_error("err_mod_input_all_unavail");
        return false;
    }
    return true;
}

bool tq_mod_bw::compute() {
    clear_results();
    progress = 0;
    try {
        // Every parent's results are there before any record is computed.
        std::vector<bw_input> inputs;
        for (tq_mod_gen* parent : parent_modules()) {
            const tq_results_view in = parent->results();
            // Whatever is not numeric is taken for a matrix, which relies on declare_ports naming
            // just these two input types.
            const bool matrix = parent->output_type() != dg_data_type::numeric;
            const tq_entities_view entities = in.entities();
            bool complete = entities.filled() && !entities.empty();
            if (matrix) {
                const kel_hash_container* cells = in.matrix();
                // Tested before the general check so that an empty matrix gets its own message; a
                // missing or empty entity list still counts as an input not set.
                if (complete && cells && cells->entry_count() == 0) {
                    add_error("err_mod_input_all_unavail");
                    return false;
                }
                complete = complete && cells;
            } else {
                const tq_values_view values = in.values();
                complete = complete && values.filled() && values.has_flags();
            }
            if (!complete) {
                add_error("err_mod_input_not_set");
                return false;
            }
            kel_owned<kel_bw_info> record = kel_make<kel_bw_info>();
            if (!record) {
                add_error("err_mod_input_not_set");
                return false;
            }
            record->set_dad_name(parent->get_name());
            records_.push_back(std::move(record));
            inputs.push_back({parent, matrix});
        }
        if (inputs.empty()) {
            add_error("err_mod_input_not_set");
            return false;
        }

        const double total = double(inputs.size());
        for (std::size_t k = 0; k < inputs.size(); ++k) {
            // Counts the parent being started, not those finished: with four parents it goes 25,
            // 50, 75, 100, and stands at 100 while the last is still computed.
            progress = double(k + 1) / total * 100.0;
            kel_bw_info& record = *records_[k];
            const bool done = inputs[k].matrix ? describe_matrix(*inputs[k].parent, record)
                                               : describe_column(*inputs[k].parent, record);
            if (!done) return false;
            // Looked at after each parent, so a stop waits for the column or matrix in hand, and
            // one asked for during the last parent still fails the run.
            if (is_stop_requested()) return false;
        }
    } catch (const std::bad_alloc&) {
        add_error("err_mod_input_not_set");
        return false;
    }
    return true;
}
