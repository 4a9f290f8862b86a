// A typed view over a kel_list whose nodes all hold one kind of object.
//
// kel_list stores untyped pointers; a list of strings, of vector objects or
// of graph nodes says what it holds only in its owner's comments. The view
// names the type once, where the list is read, and gives the items back as
// T*: range-for walks them in list order, first / last / at read single
// ones (positions 1-based, null outside, as the list's own accessors).
// Nothing is copied: the view holds the list's address, and the list keeps
// its nodes and their untyped data exactly as before.
//
//     for (kel_string* line : kel_list_view<kel_string>(lines)) ...
//     kel_vect_object* head = kel_list_item<kel_vect_object>(node);
//
// A list that holds a base of T (the graph keeps kel_graph pointers for
// every module) names the stored type as the second argument, and the view
// converts each item from it: kel_list_view<dg_mod_gen, kel_graph>.
//
// A null list is an empty view. The view reads the list as next_node does,
// so what is true of a node walk while the list changes is true of it: an
// item appended during the walk is reached, the current node must not be
// removed (walk the nodes and use remove_node_step_back for that).
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "base/containers/list.h"

// The item a node holds, as T (stored as Stored); null for a null node.
template <class T, class Stored = T>
T* kel_list_item(const kel_list_node* node) {
    return node ? static_cast<T*>(static_cast<Stored*>(node->data)) : nullptr;
}

template <class T, class Stored = T>
class kel_list_view {
public:
    class iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T*;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = T*;

        iterator() = default;
        iterator(const kel_list* list, kel_list_node* node) : list_(list), node_(node) {}

        T* operator*() const { return kel_list_item<T, Stored>(node_); }
        iterator& operator++() {
            node_ = list_->next_node(node_);
            return *this;
        }
        iterator operator++(int) {
            iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const iterator& other) const { return node_ == other.node_; }
        // The node under the iterator (null at the end).
        kel_list_node* node() const { return node_; }

    private:
        const kel_list* list_ = nullptr;
        kel_list_node* node_ = nullptr;
    };

    kel_list_view() = default;
    kel_list_view(const kel_list* list) : list_(list) {}
    kel_list_view(const kel_list& list) : list_(&list) {}

    iterator begin() const { return {list_, list_ ? list_->first_node() : nullptr}; }
    iterator end() const { return {list_, nullptr}; }

    std::uint32_t count() const { return list_ ? list_->count() : 0; }
    bool empty() const { return count() == 0; }
    T* first() const { return list_ ? kel_list_item<T, Stored>(list_->first_node()) : nullptr; }
    T* last() const { return list_ ? kel_list_item<T, Stored>(list_->last_node()) : nullptr; }
    // 1-based; null at 0 and beyond the count.
    T* at(std::uint32_t position) const { return list_ ? kel_list_item<T, Stored>(list_->node_at(position)) : nullptr; }
    const kel_list* list() const { return list_; }

private:
    const kel_list* list_ = nullptr;
};

// For a list that owns its items: disposes of every item (as T, through
// kel_object::discard; null items are skipped) and frees the nodes.
template <class T>
void kel_discard_items(kel_list* list) {
    if (!list) return;
    for (T* item : kel_list_view<T>(list)) kel_object::discard(item);
    list->remove_all();
}
