// A walk over the objects of a map that asks the memory for those some
// steps ahead before it needs them.
//
// An object, its attribute records (an identifier record, then its text)
// and its point run lie in blocks of their own. Once a map outgrows the
// processor's caches (some tens of thousands of objects), each of them is a
// wait for memory, and a plain walk waits for them one after the other: a
// pass over the map then costs more per object on a large map than on a
// small one. Here the blocks of the object `far` steps ahead are asked for,
// and, once that object is at hand, its identifier record and the last
// point of its run `near` steps ahead, so that the waits of several objects
// overlap. What the walk visits, and in which order, is that of a plain
// walk over the list.
//
// Failures: none of its own (the prefetches are hints that never fault);
// the visitor stops the walk by answering false.
// Threads: as the list's.
#pragma once

#include <cstddef>
#include <cstdint>

#include "geometry/objects/vect_list.h"
#include "geometry/objects/vect_object.h"
#include "geometry/objects/vpoly.h"

namespace kel_object_walk {

inline constexpr int far = 16;
inline constexpr int near = 8;

// The object's own block (the largest object class spans five lines).
inline void ask_object(const kel_vect_object* o) {
    if (!o) return;
    const char* at = reinterpret_cast<const char*>(o);
    for (std::size_t line = 0; line < 5; ++line) __builtin_prefetch(at + 64 * line);
}

// What the object points to: its identifier record and the last point of a
// polygon's or line's run. The object itself is at hand.
inline void ask_records(const kel_vect_object* o) {
    if (!o) return;
    if (const kel_gid* id = o->get_id()) __builtin_prefetch(id);
    if (o->is_poly()) {
        const auto* poly = static_cast<const kel_vpoly*>(o);
        if (poly->count() > 0) __builtin_prefetch(poly->points() + (poly->count() - 1));
    }
}

}  // namespace kel_object_walk

// Calls visit(object) for every node of the list in order (the object may
// be null, as the list's own iterator gives it) until it answers false;
// false when a visit did.
template <class Visit>
bool kel_walk_objects_ahead(const kel_vect_list& list, Visit&& visit) {
    kel_list_node* far_node = list.first_node();
    kel_list_node* near_node = far_node;
    for (int k = 0; far_node && k < kel_object_walk::far; ++k) {
        kel_object_walk::ask_object(kel_vect_list::get_node_data(far_node));
        far_node = list.next_node(far_node);
    }
    for (int k = 0; near_node && k < kel_object_walk::near; ++k) {
        kel_object_walk::ask_records(kel_vect_list::get_node_data(near_node));
        near_node = list.next_node(near_node);
    }
    for (kel_list_node* node = list.first_node(); node; node = list.next_node(node)) {
        if (far_node) {
            kel_object_walk::ask_object(kel_vect_list::get_node_data(far_node));
            far_node = list.next_node(far_node);
        }
        if (near_node) {
            kel_object_walk::ask_records(kel_vect_list::get_node_data(near_node));
            near_node = list.next_node(near_node);
        }
        if (!visit(kel_vect_list::get_node_data(node))) return false;
    }
    return true;
}
