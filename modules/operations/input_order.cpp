#include "modules/operations/input_order.h"

#include "base/containers/graph.h"
#include "base/text/string.h"
#include "engine/module/mod_gen.h"

std::string tq_input_entry_label(std::size_t position, const std::string& name) {
    std::string label(1, static_cast<char>(64 + position));
    label += " : ";
    label += name;
    return label;
}

std::vector<std::string> tq_input_entry_labels(std::span<const tq_input_entry> entries) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < entries.size(); ++i) out.push_back(tq_input_entry_label(i + 1, entries[i].name));
    return out;
}

std::vector<tq_input_entry> tq_input_entries_of(const kel_graph& module) {
    std::vector<tq_input_entry> out;
    const auto* owner = dynamic_cast<const dg_mod_gen*>(&module);
    if (!owner) return out;
    for (dg_mod_gen* parent : owner->parent_modules()) {
        const kel_string* name = parent->get_name();
        out.push_back({name ? name->to_utf8() : std::string(), parent});
    }
    return out;
}

void tq_reorder_inputs(kel_graph& module, std::span<const tq_input_entry> entries) {
    std::uint32_t placed = 0;
    for (const tq_input_entry& entry : entries) {
        kel_list_node* link = module.find_parent_link(entry.module);
        if (!link) continue;
        // Behind the inputs placed so far: the inputs before it are the
        // entries above it, whatever the permutation.
        if (module.set_parent_cursor(link) && module.move_parent_at_cursor(placed)) ++placed;
    }
}
