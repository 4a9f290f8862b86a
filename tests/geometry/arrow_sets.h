// The arrows of a drawing as objects of their own, for tests that look at
// one arrow: each arrow of an arrow set made as the kel_varrow it stands
// for (kel_varrow_set::make_arrow), a plain arrow taken as it is. The made
// arrows live until the test program ends.
#pragma once

#include <cstddef>
#include <deque>
#include <vector>

#include "geometry/objects/varrow.h"
#include "geometry/objects/varrow_set.h"
#include "geometry/objects/vect_list.h"

// Every arrow of the list, in drawing order (a set's arrows in its order).
inline std::vector<kel_varrow*> drawn_arrows(const kel_vect_list* list) {
    static std::deque<kel_owned<kel_varrow>> made;
    std::vector<kel_varrow*> out;
    if (!list) return out;
    for (kel_vect_object* o : *list) {
        if (const auto* set = dynamic_cast<const kel_varrow_set*>(o)) {
            for (std::size_t k = 0; k < set->arrow_count(); ++k) {
                made.emplace_back(set->make_arrow(k));
                out.push_back(made.back().get());
            }
        } else {
            out.push_back(dynamic_cast<kel_varrow*>(o));
        }
    }
    return out;
}

// The number of arrows the list draws.
inline std::size_t drawn_arrow_count(const kel_vect_list* list) {
    std::size_t n = 0;
    if (!list) return n;
    for (const kel_vect_object* o : *list) {
        const auto* set = dynamic_cast<const kel_varrow_set*>(o);
        n += set ? set->arrow_count() : 1;
    }
    return n;
}
