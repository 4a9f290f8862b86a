/*
 * Holds what the factor analyses share: their codes and ports, the choice of rows and the stored
 * axis parameters. The output list and flags must be filled before record_individuals, which turns
 * them into the sorted map positions that fix the row order of the results. Saving adds the axes
 * and table sizes to the base tree; loading takes back just the axes.
 */
#include "modules/statistics/factor/mod_factor.h"

#include <algorithm>

#include "base/text/messages.h"
#include "base/tree/data_tree.h"
#include "engine/module/results_view.h"
#include "modules/area/prj/tree_values.h"

tq_mod_factor::tq_mod_factor(dg_mod_group* group, dg_module_type type, const char* name_key) : tq_mod_gen(group) {
    set_codes(dg_family::processing, type);
    values_owned = true;
    unavailable_owned = true;
    sort_type = dg_code(dg_data_type::factor_coordinates);
    if (!set_name(kel_message_text(name_key))) valid = false;
}

void tq_mod_factor::declare_factor_ports(dg_data_type inputs) {
    tq_mod_gen::declare_ports();
    set_output_type(dg_data_type::factor_coordinates);
    set_port_counts(inputs, 0, dg_unlimited);
    set_input_totals(2, 100);
}

std::vector<std::uint32_t> tq_individual_positions(const kel_list* entities, const std::uint8_t* flags,
                                                   std::uint32_t flag_count) {
    const tq_values_view summed(nullptr, 0, flags, flag_count);
    std::vector<std::uint32_t> positions;
    for (const tq_entity entity : tq_entities_view(entities))
        if (summed.is_available(entity.position)) positions.push_back(entity.position.number());
    // Row r then belongs to the next larger position: available entities at 4, 1 and 3 give rows
    // 1, 3, 4, whatever the list's order.
    std::sort(positions.begin(), positions.end());
    return positions;
}

std::uint32_t tq_mod_factor::record_individuals() {
    output_row_positions = tq_individual_positions(output_entities, output_unavailable, unavailable_count);
    return static_cast<std::uint32_t>(output_row_positions.size());
}

kel_data_tree* tq_mod_factor::save_parameters() {
    // The owner frees the half-built tree when a key cannot be set; release gives a complete one
    // to the caller.
    kel_owned<kel_data_tree> root(tq_mod_gen::save_parameters());
    if (!root) return nullptr;
    if (!root->set_child_boolean("all_axis", all_axis_ ? 1 : 0) || !root->set_child_integer("axis1", axis1_) ||
        !root->set_child_integer("axis2", axis2_) ||
        !root->set_child_integer("ind_nb", static_cast<std::int32_t>(entity_count())) ||
        !root->set_child_integer("var_nb", static_cast<std::int32_t>(variable_count())))
        return nullptr;
    return root.release();
}

bool tq_mod_factor::load_parameters(kel_data_tree* tree) {
    if (!tree) return false;
    // The base's answer is dropped: once a tree is given, this load returns true even if the base
    // returned false.
    static_cast<void>(tq_mod_gen::load_parameters(tree));
    const tq_saved_keys keys(tree);
    keys.boolean("all_axis", all_axis_);
    keys.integer("axis1", axis1_);
    keys.integer("axis2", axis2_);
    return true;
}
