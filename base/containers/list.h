// Circular doubly linked list of untyped data pointers. The list owns its
// nodes, never their data. Nodes carry their 1-based position while the
// list's indices are valid.
#pragma once

#include <cstdint>

#include "base/system/lockable.h"
#include "base/system/object.h"

struct kel_list_node {
    kel_list_node* previous = nullptr;
    kel_list_node* next = nullptr;
    void* data = nullptr;
    std::uint32_t index = 0;
};

class kel_list : public virtual kel_object, public kel_lockable {
public:
    explicit kel_list(bool use_mutex = false);
    ~kel_list() override;

    // Frees every node (through remove_all, so derived lists release theirs).
    void clear() override;

    [[nodiscard]] virtual kel_list_node* append(void* data);
    // After the node, or at the front when the node is null.
    [[nodiscard]] virtual kel_list_node* insert_after(kel_list_node* node, void* data);
    [[nodiscard]] virtual kel_list_node* append_list(kel_list& other);
    // The node that followed the removed one; its predecessor when the
    // removed node was the last; null for a null node or the only node.
    virtual kel_list_node* remove_node(kel_list_node* node);
    virtual kel_list_node* remove_range(kel_list_node* first, kel_list_node* last);
    // For removal while walking forward: continue with next_node(result).
    virtual kel_list_node* remove_node_step_back(kel_list_node* node);
    virtual kel_list_node* remove_all();
    // The first node, unlinked but not freed (the indices become invalid
    // unless the list is left empty); null for an empty list. It goes to
    // append_node of this or another list, which then owns it.
    kel_list_node* take_first_node();
    // Links a node taken from a list at the end, as append links a new one
    // (the node keeps its data); never allocates.
    virtual kel_list_node* append_node(kel_list_node* node);
    // Exchanges the nodes of the two lists (and what a derived list keeps
    // of them); nothing is freed or allocated.
    virtual void swap_nodes(kel_list& other);
    // Moves the node so that it follows the node that stood at the position
    // before the move (0 = to the front).
    virtual bool move_node(kel_list_node* node, std::uint32_t position);
    // Moves first..last after (or before) target.
    virtual void move_run(kel_list_node* first, kel_list_node* last, kel_list_node* target, bool after, bool check);

    kel_list_node* first_node() const { return head_; }
    kel_list_node* last_node() const { return head_ ? head_->previous : nullptr; }
    std::uint32_t count() const { return count_; }
    kel_list_node* next_node(const kel_list_node* node) const;
    kel_list_node* previous_node(const kel_list_node* node) const;
    kel_list_node* node_at(std::uint32_t position) const;
    bool contains_node(const kel_list_node* node) const;
    kel_list_node* find_node(const void* data) const;
    kel_list_node* renumber();

    bool indices_valid() const { return indices_valid_; }
    // A count of the changes to the list's members or their order (every
    // link, unlink and move of a node): what a table kept beside the list
    // records to tell that it still describes it.
    std::uint64_t changes() const { return changes_; }
    bool index_upkeep() const { return index_upkeep_; }
    void set_index_upkeep(bool on) { index_upkeep_ = on; }

private:
    kel_list_node* new_node(void* data);
    void link_after(kel_list_node* where, kel_list_node* node);
    void unlink(kel_list_node* node);

    kel_list_node* head_ = nullptr;
    std::uint32_t count_ = 0;
    std::uint64_t changes_ = 0;
    bool indices_valid_ = true;
    bool index_upkeep_ = true;
};
