/*
 * Finds a sheet row's node, stepping from the remembered one while list and change count match.
 */
#include "engine/module/row_cursor.h"

#include "base/containers/list.h"

kel_list_node* tq_row_cursor::at(const kel_list* list, std::uint32_t row) {
    if (!list || row < 1 || row > list->count()) {
        reset();
        return nullptr;
    }
    const bool walked = node_ && list == list_ && list->changes() == changes_;
    if (walked && row == row_) return node_;
    kel_list_node* node = walked && row == row_ + 1 ? list->next_node(node_) : list->node_at(row);
    if (!node) {
        reset();
        return nullptr;
    }
    // Saved only once a node is found, so a failed lookup leaves nothing to step from.
    list_ = list;
    changes_ = list->changes();
    node_ = node;
    row_ = row;
    return node;
}
