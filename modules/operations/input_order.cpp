#include "modules/operations/input_order.h"

#include <cstdint>

#include "base/containers/graph.h"

void tq_move_inputs_into_order(kel_graph& module, std::span<const kel_graph* const> order) {
    std::uint32_t placed = 0;
    for (const kel_graph* parent : order) {
        kel_list_node* link = module.find_parent_link(parent);
        if (!link) continue;
        // Behind the inputs placed so far: the inputs before it are the
        // rows above it, whatever the permutation.
        if (module.set_parent_cursor(link) && module.move_parent_at_cursor(placed)) ++placed;
    }
}
