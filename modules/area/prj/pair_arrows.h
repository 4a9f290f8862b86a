// The arrows a representation draws between pairs of entities (flows,
// vectors), gathered into one arrow set (geometry/objects/varrow_set.h)
// rather than an object per arrow: each entity's centroid and label enter
// the set once, whatever the number of arrows that start or end there.
//
// Model. The builder holds the set being filled and, per map position and
// per entity row, the index the set gave that position's centroid and
// that row's label (its object's name, else its identifier: the halves of
// the arrow's name "A => B"). Points that are no centroid (a vector's end)
// are added as they come.
//
// Failures. Every adder answers false when memory runs out; the set is
// then the caller's to throw away.
//
// Threads. The module's worker, during its compute.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "engine/module/results_view.h"
#include "geometry/objects/varrow_set.h"

class tq_pair_arrows {
public:
    // A builder of `set` for a map of `map_objects` objects whose entity
    // list has `entity_rows` rows; the set gets the name separator " => ".
    // valid() is false when memory runs out.
    tq_pair_arrows(kel_varrow_set& set, std::size_t map_objects, std::size_t entity_rows);

    bool valid() const { return valid_; }
    // The index of the entity's centroid (computed once per map position,
    // so that an arrow from an entity to itself goes from a point of the
    // set to that point: the set's loop; geometry/objects/varrow_set.h).
    [[nodiscard]] bool centroid(const tq_entity& entity, std::uint32_t& index);
    // The centroid itself, as centroid() put it into the set.
    kel_vector centroid_point(std::uint32_t index) const { return set_.point(index); }
    // A point of its own.
    [[nodiscard]] bool point(const kel_vector& p, std::uint32_t& index) { return set_.add_point(p, index); }
    // The index of the label of the entity at that row (0-based).
    [[nodiscard]] bool label(std::uint32_t row, const kel_vect_object* head, std::uint32_t& index);

private:
    static constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();
    kel_varrow_set& set_;
    std::vector<std::uint32_t> centroids_;  // by map position, none until added
    std::vector<std::uint32_t> labels_;     // by entity row
    bool valid_ = false;
};

// The object's name, else its identifier; null when it has neither.
const kel_string* tq_name_or_id(const kel_vect_object* object);
