// The rings of the entities of one object list, as the drawing and the
// click see them: which ring is a hole, and what each ring fills.
//
// Model. Map readers give every ring of a zone an object of its own (a
// closed kel_vpoly), holes included. The rings of one entity (the objects
// linked to one main object, kel_vect_list::link_entities; in a list
// without links, the objects that share a non-empty identifier) together
// make its area by the even-odd rule: a point belongs to it when an odd
// number of its rings hold it. A ring that lies inside another ring of its
// entity is therefore a hole of it (a lake, an enclave such as Lesotho in
// South Africa), whatever the direction of its points, and a ring inside
// that hole is an island again. Nothing is stored: the nesting comes from
// the geometry when it is asked for, so a map reads and writes as before and
// draws the same whichever file it came from.
//
// One ring lies inside another of its entity when its box lies within the
// other's box, is not that very box, and a point inside it (its anchor
// point) lies inside the other. Rings that cross, touch from outside or
// repeat one another are not nested: each fills itself, as any single ring.
//
// What a ring fills (the devices' fill_area, geometry/devices/painter.h):
// itself with every ring of its entity that lies inside it cut out by the
// even-odd rule; a hole fills nothing. Every ring's outline is drawn on its
// own, from its own points.
//
// Cost. Nothing until the first question, which groups the list's closed
// polygons by entity (one pass, hashing each identifier once, nothing
// allocated per entity); the first question about an entity of several
// rings compares its rings in pairs by their boxes. Rings alone in their
// entity (most zones) cost no more.
//
// Lifetime and threads. The answers point into the list: use them while the
// list and its objects stay as they are (one drawing pass, one hit test),
// on the thread that holds the list.
#pragma once

#include <cstddef>
#include <span>
#include <unordered_map>
#include <vector>

#include "base/graphics/vector.h"

class kel_vect_list;
class kel_vpoly;

class kel_entity_rings {
public:
    explicit kel_entity_rings(const kel_vect_list& list) : list_(list) {}
    kel_entity_rings(const kel_entity_rings&) = delete;
    kel_entity_rings& operator=(const kel_entity_rings&) = delete;

    // What the ring's fill leaves out: everything (a hole), or the rings of
    // its entity inside it (empty for a ring alone in its entity).
    struct cut {
        bool hole = false;
        std::span<const kel_vpoly* const> inner;
    };
    cut cut_of(const kel_vpoly& ring);
    // The rings of the ring's entity that lie inside it, in list order;
    // empty for a ring of the list alone in its entity, and for any ring
    // not in the list.
    std::span<const kel_vpoly* const> inner_rings(const kel_vpoly& ring);
    // The ring lies inside an odd number of its entity's rings: a hole,
    // which fills nothing.
    bool is_hole(const kel_vpoly& ring);
    // The world point lies in what the ring fills: inside it (within the
    // tolerance of scale s, see vpoly.h), the ring no hole, and inside an
    // even number of its inner rings.
    bool area_contains(const kel_vpoly& ring, const kel_vector& point, double s);

private:
    struct ring_info {
        std::size_t group = 0;
        std::vector<const kel_vpoly*> inner;
        std::size_t depth = 0;
    };
    void group_rings();
    // The ring's record, its group nested first; null for a ring alone in
    // its entity.
    ring_info* info_of(const kel_vpoly& ring);
    void nest(std::size_t group);

    const kel_vect_list& list_;
    bool grouped_ = false;
    // Entities of two rings or more, and whether their nesting is known.
    std::vector<std::vector<const kel_vpoly*>> groups_;
    std::vector<bool> nested_;
    std::unordered_map<const kel_vpoly*, ring_info> rings_;
};
