// A node of a directed graph that keeps its links on both sides: each node
// lists its parents and its children. Diagram modules and their icons
// derive from it.
#pragma once

#include <cstdint>

#include "base/containers/list.h"
#include "base/system/object.h"

class kel_graph : public virtual kel_object {
public:
    // Valid only when both link lists could be made.
    kel_graph();
    // Unlinks the node from all its neighbours, so that none keeps a
    // pointer to it.
    ~kel_graph() override;

    // The link lists; their nodes carry the neighbours' kel_graph pointers.
    // Null only in a node whose construction failed.
    kel_list* parents() const { return parents_.get(); }
    kel_list* children() const { return children_.get(); }

    std::uint32_t parent_count() const;
    std::uint32_t child_count() const;
    bool has_no_parents() const { return parent_count() == 0; }
    bool has_no_children() const { return child_count() == 0; }
    bool is_isolated() const { return has_no_parents() && has_no_children(); }

    // Cursors. first_* set the cursor to the first link and return it;
    // next_parent moves on and gives null after the last link. The child
    // cursor is moved with set_child_cursor(children()->next_node(...)).
    kel_list_node* first_parent();
    kel_list_node* first_child();
    kel_list_node* next_parent();
    bool set_parent_cursor(kel_list_node* link);
    bool set_child_cursor(kel_list_node* link);
    kel_list_node* parent_cursor() const { return parent_cursor_; }
    kel_list_node* child_cursor() const { return child_cursor_; }
    bool parent_cursor_at_end() const { return parent_cursor_ == nullptr; }
    kel_graph* parent_at_cursor() const;
    kel_graph* child_at_cursor() const;

    // 1-based position of the parent under the cursor; 0 when none.
    std::uint32_t parent_cursor_index();
    // Puts the parent cursor on the parent at the position.
    bool seek_parent(std::uint32_t position);
    // Moves the parent under the cursor behind the parent now at the
    // position (0 = to the front).
    bool move_parent_at_cursor(std::uint32_t position);

    // Look-ups; the cursors are left as they were.
    kel_list_node* find_parent_link(const kel_graph* node) const;
    kel_list_node* find_child_link(const kel_graph* node) const;
    // True when the node is this one or can be reached through child
    // links. Each node is visited once, so the cost is linear in the part
    // of the graph below this node.
    bool reaches(const kel_graph* target);

    std::uint16_t get_level() const { return level_; }
    void clear_level() { level_ = 0; }
    // Marks this node and every node below it with depth plus the length
    // of the longest path that leads there from this node, keeping a
    // higher mark a node already has. Returns the number of nodes that
    // were unmarked before the call. The child cursors of the marked nodes
    // end null. Linear in the part of the graph below this node.
    std::uint32_t assign_levels(std::uint16_t depth);

    // Adds a link to the child on both sides. Checks neither for an
    // existing link nor for a cycle: callers use find_child_link and
    // reaches first.
    [[nodiscard]] bool link_child(kel_graph* child);
    // Remove one side of a link only; the cursor of that side becomes the
    // link that took the removed one's place.
    bool remove_parent_link(const kel_graph* node);
    bool remove_child_link(const kel_graph* node);
    // Remove both sides of the link under the cursor; false, with nothing
    // changed, when the neighbour holds no link back.
    bool unlink_parent_at_cursor();
    bool unlink_child_at_cursor();
    void unlink_all_children();
    void unlink_all();

private:
    // Walks every node below this one once, depth first, through the
    // nodes' own walk fields (no recursion, no allocation). Stops early
    // and returns true when `stop` is met. With `finished` set, chains the
    // nodes in reverse order of completion through walk_next_, which for
    // an acyclic graph is an order in which parents come before children.
    bool walk_below(const kel_graph* stop, kel_graph** finished);
    static std::uint64_t next_walk_mark();

    kel_owned<kel_list> parents_;
    kel_owned<kel_list> children_;
    kel_list_node* parent_cursor_ = nullptr;
    kel_list_node* child_cursor_ = nullptr;
    std::uint16_t level_ = 0;

    // Walk state, meaningful only during one walk.
    std::uint64_t walk_mark_ = 0;
    kel_graph* walk_from_ = nullptr;
    kel_list_node* walk_at_ = nullptr;
    kel_graph* walk_next_ = nullptr;
    std::uint32_t walk_length_ = 0;
};
