/*
 * Keeps untyped data pointers in a circular doubly linked list. Only head_ is stored; the last
 * node is head_->previous, and walks end where next comes back to head_. Nodes are allocated and
 * released here, but the data they point to is never freed. With index_upkeep_ on, nodes carry
 * 1-based positions that hold only while indices_valid_ is set: appending and removing at the end
 * preserve them, other edits clear the flag, and renumber() restores them. Edits to the links also
 * raise changes_.
 */
#include "base/containers/list.h"

#include <new>
#include <utility>

#include "base/system/alloc.h"

kel_list::kel_list(bool use_mutex) {
    if (!init_mutex(use_mutex)) valid = false;
}

kel_list::~kel_list() {
    // Nodes are freed by clear(); a list destroyed without it must still
    // not leak them.
    kel_list::remove_all();
}

void kel_list::clear() { remove_all(); }

kel_list_node* kel_list::new_node(void* data) {
    void* block = kel_alloc::allocate(sizeof(kel_list_node));
    if (!block) return nullptr;
    auto* node = new (block) kel_list_node;
    node->data = data;
    return node;
}

// Touches neither head_ nor count_, which are the caller's to adjust. It also works on a ring of
// one, where where->next is where itself.
void kel_list::link_after(kel_list_node* where, kel_list_node* node) {
    node->previous = where;
    node->next = where->next;
    where->next->previous = node;
    where->next = node;
}

// The node's own pointers are left as they were, so callers can still read node->next afterwards.
// A sole node must be handled separately, as its neighbours are itself.
void kel_list::unlink(kel_list_node* node) {
    node->previous->next = node->next;
    node->next->previous = node->previous;
}

kel_list_node* kel_list::append(void* data) {
    kel_list_node* node = new_node(data);
    if (!node) return nullptr;
    // The qualified call runs this class's version even if a derived class overrides it.
    return kel_list::append_node(node);
}

// Takes over a node that is in no list. It must come from kel_alloc, as new_node's do, because
// removal destroys and releases it that way.
kel_list_node* kel_list::append_node(kel_list_node* node) {
    if (!node) return nullptr;
    ++changes_;
    if (!head_) {
        // A single node is its own neighbour on both sides, which closes the ring.
        head_ = node->previous = node->next = node;
        count_ = 1;
        if (index_upkeep_) {
            node->index = 1;
            indices_valid_ = true;
        }
        return node;
    }
    kel_list_node* last = head_->previous;
    link_after(last, node);
    if (index_upkeep_ && indices_valid_) node->index = last->index + 1;
    ++count_;
    return node;
}

kel_list_node* kel_list::insert_after(kel_list_node* where, void* data) {
    if (!head_) return append(data);
    kel_list_node* node = new_node(data);
    if (!node) return nullptr;
    ++count_;
    ++changes_;
    if (!where) {
        // Linking behind the last node puts the new one between tail and head; moving head_ onto
        // it is what makes it first instead of last.
        link_after(head_->previous, node);
        head_ = node;
        indices_valid_ = false;
        return node;
    }
    link_after(where, node);
    // Only a node that became the last can extend the numbering; anywhere else the nodes behind it
    // would be off by one.
    if (node->next == head_ && indices_valid_ && index_upkeep_)
        node->index = where->index + 1;
    else
        indices_valid_ = false;
    return node;
}

kel_list_node* kel_list::append_list(kel_list& other) {
    kel_list_node* result = nullptr;
    // The count is taken before anything is appended, so a list of 3 appended to itself ends with
    // 6. The data pointers are shared, not copied, and nodes appended before a failure stay.
    const std::uint32_t n = other.count();
    kel_list_node* walk = other.first_node();
    // Counted walk, so that appending a list to itself terminates.
    for (std::uint32_t i = 0; i < n; ++i, walk = walk->next) {
        result = append(walk->data);
        if (!result) return nullptr;
    }
    return result;
}

// Returns the node after the removed one, or the new last node if the last was removed, or null
// once the list is empty. With more than one node membership is not checked, so the caller must
// pass a node of this list.
kel_list_node* kel_list::remove_node(kel_list_node* node) {
    if (!node || !head_) return nullptr;
    if (count_ == 1) {
        if (node != head_) return nullptr;
        ++changes_;
        node->~kel_list_node();
        kel_alloc::release(node);
        head_ = nullptr;
        count_ = 0;
        indices_valid_ = true;
        return nullptr;
    }
    const bool was_last = node == head_->previous;
    kel_list_node* result = was_last ? node->previous : node->next;
    ++changes_;
    unlink(node);
    if (node == head_) head_ = node->next;
    node->~kel_list_node();
    kel_alloc::release(node);
    --count_;
    // Without the last node the others still count 1 to n - 1, so their indices remain right.
    if (!was_last) indices_valid_ = false;
    return result;
}

void kel_list::swap_nodes(kel_list& other) {
    std::swap(head_, other.head_);
    std::swap(count_, other.count_);
    std::swap(indices_valid_, other.indices_valid_);
    ++changes_;
    ++other.changes_;
}

// Hands the node over unfreed. The caller then owns it and may give it to append_node of this or
// another list.
kel_list_node* kel_list::take_first_node() {
    kel_list_node* node = head_;
    if (!node) return nullptr;
    ++changes_;
    if (count_ == 1) {
        head_ = nullptr;
        count_ = 0;
        indices_valid_ = true;
    } else {
        unlink(node);
        head_ = node->next;
        --count_;
        indices_valid_ = false;
    }
    node->previous = node->next = nullptr;
    return node;
}

// Removes first to last inclusive; if last is null or is not met, everything up to the end goes
// and null is returned. In A B C D, removing B to C returns D, and removing B to D returns A, the
// new last node.
kel_list_node* kel_list::remove_range(kel_list_node* first, kel_list_node* last) {
    if (!first) return nullptr;
    kel_list_node* walk = first;
    for (;;) {
        const bool is_target = walk == last;
        // Both this and the successor must be read before the node is released. The flag stops the
        // walk at the tail, where following would wrap round to the head.
        const bool was_list_last = head_ && walk == head_->previous;
        kel_list_node* following = walk->next;
        kel_list_node* result = remove_node(walk);
        if (is_target) return result;
        if (!result || was_list_last) return nullptr;
        walk = following;
    }
}

kel_list_node* kel_list::remove_node_step_back(kel_list_node* node) {
    kel_list_node* result = remove_node(node);
    if (result && result != head_ && result != head_->previous) return result->previous;
    return result;
}

kel_list_node* kel_list::remove_all() {
    if (head_) ++changes_;
    while (head_) {
        kel_list_node* node = head_;
        if (count_ == 1) {
            head_ = nullptr;
        } else {
            unlink(node);
            head_ = node->next;
        }
        node->~kel_list_node();
        kel_alloc::release(node);
        --count_;
    }
    count_ = 0;
    indices_valid_ = true;
    return nullptr;
}

// The position names the node to stand behind, counted before the move, with 0 meaning the front.
// In A B C D, moving A to 3 gives B C A D.
bool kel_list::move_node(kel_list_node* node, std::uint32_t position) {
    if (!head_ || !node || !index_upkeep_ || position > count_ || !contains_node(node)) return false;
    if (!indices_valid_) renumber();
    // Behind itself or behind its present predecessor is where the node already stands: for index
    // 2, positions 2 and 1.
    if (position == node->index || position + 1 == node->index) return true;
    // The node that stands at the position before the move.
    kel_list_node* target = position == 0 ? nullptr : node_at(position);
    ++changes_;
    // Unlink; the list keeps at least one other node here.
    if (node == head_) head_ = node->next;
    unlink(node);
    if (!target) {
        link_after(head_->previous, node);
        head_ = node;
    } else {
        link_after(target, node);
    }
    renumber();
    return true;
}

// Moves first to last as one piece by changing only the links at its ends. Without check, the
// caller must guarantee that last follows first with no wrap past the end and that target is in
// the list but outside the run.
void kel_list::move_run(kel_list_node* first, kel_list_node* last, kel_list_node* target, bool after, bool check) {
    if (!first || !last || !target) return;
    if (check) {
        if (!contains_node(first) || !contains_node(target)) return;
        bool met_last = false;
        for (kel_list_node* walk = first; walk; walk = next_node(walk)) {
            if (walk == target) return;
            if (walk == last) {
                met_last = true;
                break;
            }
        }
        if (!met_last) return;
    }
    // A run that is the whole list has nowhere to go.
    if (first == head_ && last == head_->previous) return;
    ++changes_;
    kel_list_node* before = first->previous;
    kel_list_node* behind = last->next;
    if (first == head_) head_ = behind;
    before->next = behind;
    behind->previous = before;
    // Read only after the run is cut out. Moving B before C in A B C, target->previous would
    // otherwise still be B, the run itself, instead of A.
    kel_list_node* prev = after ? target : target->previous;
    kel_list_node* next = after ? target->next : target;
    prev->next = first;
    first->previous = prev;
    last->next = next;
    next->previous = last;
    if (!after && target == head_) head_ = first;
    indices_valid_ = false;
}

kel_list_node* kel_list::next_node(const kel_list_node* node) const {
    // Null at the tail is what lets loops over the ring end.
    if (!node || node->next == head_) return nullptr;
    return node->next;
}

kel_list_node* kel_list::previous_node(const kel_list_node* node) const {
    if (!node || node == head_) return nullptr;
    return node->previous;
}

kel_list_node* kel_list::node_at(std::uint32_t position) const {
    if (position == 0 || position > count_) return nullptr;
    kel_list_node* walk = head_;
    // Walks from the nearer end: with 10 nodes, position 8 is two steps back from the tail. Stored
    // indices are not used, so this works while they are stale.
    if (position > count_ / 2) {
        walk = head_->previous;
        for (std::uint32_t i = count_; i > position; --i) walk = walk->previous;
        return walk;
    }
    for (std::uint32_t i = 1; i < position; ++i) walk = walk->next;
    return walk;
}

bool kel_list::contains_node(const kel_list_node* node) const {
    if (!node) return false;
    for (kel_list_node* walk = head_; walk; walk = next_node(walk))
        if (walk == node) return true;
    return false;
}

// Compares the pointers, not what they point to, and returns the first match from the head.
kel_list_node* kel_list::find_node(const void* data) const {
    for (kel_list_node* walk = head_; walk; walk = next_node(walk))
        if (walk->data == data) return walk;
    return nullptr;
}

kel_list_node* kel_list::renumber() {
    if (!head_ || !index_upkeep_) return head_;
    std::uint32_t n = 0;
    kel_list_node* walk = head_;
    do {
        walk->index = ++n;
        walk = walk->next;
    } while (walk != head_);
    count_ = n;
    indices_valid_ = true;
    return head_;
}
