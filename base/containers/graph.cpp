/*
 * Maintains directed links as pairs of list entries, one in the parent's child list and one in the
 * child's parent list, and answers reachability and depth questions over them. link_child adds
 * both entries or neither; the unlink methods take both away, while the remove methods drop one
 * side and serve as their building blocks. Both graph questions run on walk_below, which keeps its
 * state in the visited nodes. Two walks over shared nodes must therefore not overlap, and links
 * must not change during one.
 */
#include "base/containers/graph.h"

#include <atomic>

#include "base/containers/list_view.h"

namespace {

kel_graph* graph_of(const kel_list_node* link) { return kel_list_item<kel_graph>(link); }

}  // namespace

kel_graph::kel_graph() {
    parents_ = kel_make<kel_list>(false);
    children_ = kel_make<kel_list>(false);
    if (!parents_ || !children_) valid = false;
}

kel_graph::~kel_graph() {
    if (parents_ && children_) unlink_all();
    parents_.reset();
    children_.reset();
    parent_cursor_ = nullptr;
    child_cursor_ = nullptr;
}

std::uint32_t kel_graph::parent_count() const { return parents_ ? parents_->count() : 0; }

std::uint32_t kel_graph::child_count() const { return children_ ? children_->count() : 0; }

kel_list_node* kel_graph::first_parent() {
    parent_cursor_ = parents_ ? parents_->first_node() : nullptr;
    return parent_cursor_;
}

kel_list_node* kel_graph::first_child() {
    child_cursor_ = children_ ? children_->first_node() : nullptr;
    return child_cursor_;
}

kel_list_node* kel_graph::next_parent() {
    parent_cursor_ = parents_ ? parents_->next_node(parent_cursor_) : nullptr;
    return parent_cursor_;
}

bool kel_graph::set_parent_cursor(kel_list_node* link) {
    parent_cursor_ = link;
    return true;
}

bool kel_graph::set_child_cursor(kel_list_node* link) {
    child_cursor_ = link;
    return true;
}

kel_graph* kel_graph::parent_at_cursor() const { return graph_of(parent_cursor_); }

kel_graph* kel_graph::child_at_cursor() const { return graph_of(child_cursor_); }

std::uint32_t kel_graph::parent_cursor_index() {
    if (!parent_cursor_) return 0;
    // Stored indices may be out of date, so they are rebuilt before one is read.
    if (!parents_->indices_valid()) parents_->renumber();
    return parent_cursor_->index;
}

bool kel_graph::seek_parent(std::uint32_t position) {
    if (!parents_ || position == 0 || position > parents_->count()) return false;
    // With usable indices the search starts at the cursor and steps towards the position: from 5
    // to 3 is two steps back. Otherwise the links are counted from the front.
    if (parents_->indices_valid() && parents_->index_upkeep()) {
        if (!parent_cursor_) parent_cursor_ = parents_->first_node();
        while (parent_cursor_ && parent_cursor_->index != position)
            parent_cursor_ = parent_cursor_->index < position ? parents_->next_node(parent_cursor_)
                                                              : parents_->previous_node(parent_cursor_);
        return parent_cursor_ && parent_cursor_->index == position;
    }
    parent_cursor_ = parents_->first_node();
    for (std::uint32_t i = 1; i < position && parent_cursor_; ++i) parent_cursor_ = parents_->next_node(parent_cursor_);
    return parent_cursor_ != nullptr;
}

bool kel_graph::move_parent_at_cursor(std::uint32_t position) {
    if (!parent_cursor_ || position > parents_->count()) return false;
    return parents_->move_node(parent_cursor_, position);
}

kel_list_node* kel_graph::find_parent_link(const kel_graph* node) const {
    return node && parents_ ? parents_->find_node(node) : nullptr;
}

kel_list_node* kel_graph::find_child_link(const kel_graph* node) const {
    return node && children_ ? children_->find_node(node) : nullptr;
}

std::uint64_t kel_graph::next_walk_mark() {
    // 64 bits: a mark is never given twice, so a node never looks visited
    // because of an old walk.
    static std::atomic<std::uint64_t> last{0};
    // Relaxed order is enough, as only the number has to be unique. The first mark is 1, so a
    // node's initial 0 matches no walk.
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

// walk_from_ holds the way back up and walk_at_ the next link to try, which together replace a
// call stack.
bool kel_graph::walk_below(const kel_graph* stop, kel_graph** finished) {
    const std::uint64_t mark = next_walk_mark();
    kel_graph* chain = nullptr;
    walk_mark_ = mark;
    walk_from_ = nullptr;
    walk_at_ = children_ ? children_->first_node() : nullptr;
    walk_length_ = 0;
    kel_graph* node = this;
    while (node) {
        kel_list_node* link = node->walk_at_;
        if (!link) {
            // All children of the node are done.
            if (finished) {
                // Finished nodes go to the front of the chain. With links A to B, A to C, B to D
                // and C to D, in that order, the finish order D, B, C, A gives the chain A, C, B,
                // D.
                node->walk_next_ = chain;
                chain = node;
            }
            // The starting node has no walk_from_, so going up from it ends the loop.
            node = node->walk_from_;
            continue;
        }
        // Moved on before going down, so that the node resumes with its next child.
        node->walk_at_ = node->children_->next_node(link);
        kel_graph* child = graph_of(link);
        if (!child) continue;
        if (child == stop) return true;
        // Skips a node reached by a second path, which also keeps a cycle from being walked
        // forever.
        if (child->walk_mark_ == mark) continue;
        child->walk_mark_ = mark;
        child->walk_from_ = node;
        child->walk_at_ = child->children_ ? child->children_->first_node() : nullptr;
        child->walk_length_ = 0;
        node = child;
    }
    if (finished) *finished = chain;
    return false;
}

bool kel_graph::reaches(const kel_graph* target) {
    // Tested here because walk_below compares the target with children only.
    if (target == this) return true;
    if (!target) return false;
    return walk_below(target, nullptr);
}

std::uint32_t kel_graph::assign_levels(std::uint16_t depth) {
    kel_graph* order = nullptr;
    walk_below(nullptr, &order);
    // Parents come before their children in this order, so one pass finds
    // the longest path from this node to each node below it.
    for (kel_graph* node = order; node; node = node->walk_next_) {
        // With links A to B, B to C and A to C, node C first gets 1 from A, then 2 from B; a depth
        // of 1 gives levels 1, 2 and 3.
        const std::uint32_t below = node->walk_length_ + 1;
        for (kel_list_node* link = node->children_ ? node->children_->first_node() : nullptr; link;
             link = node->children_->next_node(link)) {
            kel_graph* child = graph_of(link);
            if (child && child->walk_length_ < below) child->walk_length_ = below;
        }
    }
    std::uint32_t newly_marked = 0;
    for (kel_graph* node = order; node; node = node->walk_next_) {
        // Counted before the level is written, as 0 is what tells an unmarked node.
        if (node->level_ == 0) ++newly_marked;
        std::uint32_t level = depth + node->walk_length_;
        // Held at 65535, since the cast to 16 bits would otherwise wrap to a low level.
        if (level > 0xFFFFu) level = 0xFFFFu;
        if (level > node->level_) node->level_ = static_cast<std::uint16_t>(level);
        node->child_cursor_ = nullptr;
    }
    return newly_marked;
}

bool kel_graph::link_child(kel_graph* child) {
    if (!child || !children_ || !child->parents_) return false;
    kel_list_node* down = children_->append(child);
    if (!down) return false;
    if (!child->parents_->append(this)) {
        // The new link is the last one, so no cursor can stand on it.
        children_->remove_node(down);
        return false;
    }
    return true;
}

bool kel_graph::remove_parent_link(const kel_graph* node) {
    kel_list_node* link = find_parent_link(node);
    if (!link) return false;
    // The cursor may have stood on the removed link, so it takes the list's answer; it moves even
    // if it stood elsewhere.
    parent_cursor_ = parents_->remove_node(link);
    return true;
}

bool kel_graph::remove_child_link(const kel_graph* node) {
    kel_list_node* link = find_child_link(node);
    if (!link) return false;
    child_cursor_ = children_->remove_node(link);
    return true;
}

bool kel_graph::unlink_parent_at_cursor() {
    kel_graph* parent = graph_of(parent_cursor_);
    if (!parent || !parent->find_child_link(this)) return false;
    parent->remove_child_link(this);
    parent_cursor_ = parents_->remove_node(parent_cursor_);
    return true;
}

bool kel_graph::unlink_child_at_cursor() {
    kel_graph* child = graph_of(child_cursor_);
    if (!child || !child->find_parent_link(this)) return false;
    // This moves the child's own parent cursor too.
    child->remove_parent_link(this);
    child_cursor_ = children_->remove_node(child_cursor_);
    return true;
}

void kel_graph::unlink_all_children() {
    if (!children_) return;
    while (kel_list_node* link = children_->first_node()) {
        if (kel_graph* child = graph_of(link)) child->remove_parent_link(this);
        // Removed even when the child held no link back, so the loop ends.
        child_cursor_ = children_->remove_node(link);
    }
    child_cursor_ = nullptr;
}

void kel_graph::unlink_all() {
    if (!parents_) return;
    while ((parent_cursor_ = parents_->first_node())) {
        // Each pass takes one entry from either side, so a neighbour linked twice needs two
        // passes.
        if (kel_graph* parent = graph_of(parent_cursor_)) parent->remove_child_link(this);
        parent_cursor_ = parents_->remove_node(parent_cursor_);
    }
    parent_cursor_ = nullptr;
    unlink_all_children();
}
