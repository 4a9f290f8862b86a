#include "geometry/objects/entity_rings.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string_view>

#include "base/graphics/graphic_attributes.h"
#include "base/text/string.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoly.h"

namespace {

// The box of a lies within the box of b, and is not b's very box.
bool box_within(const kel_bounds& a, const kel_bounds& b) {
    const bool within = a.min.x >= b.min.x && a.max.x <= b.max.x && a.min.y >= b.min.y && a.max.y <= b.max.y;
    const bool same = a.min.x == b.min.x && a.max.x == b.max.x && a.min.y == b.min.y && a.max.y == b.max.y;
    return within && !same;
}

double scale_of(const kel_bounds& box) { return box.width() + box.height(); }

}  // namespace

namespace {

// A ring's entity key: the main object it is linked to, else its
// identifier's bytes.
struct entity_key {
    const void* main;  // null: keyed by the identifier
    std::string_view id;

    bool operator==(const entity_key& o) const { return main ? main == o.main : !o.main && id == o.id; }
};

// The key of a ring that has one (linked to a main object, or with an
// identifier of some bytes); an empty key otherwise.
entity_key key_of(const kel_vpoly& ring) {
    if (const kel_vect_object* main = ring.get_entity()) return {main, {}};
    const kel_gid* id = ring.get_id();
    if (!id || !id->text || id->text->key_size() == 0 || !id->text->key_bytes()) return {nullptr, {}};
    return {nullptr, std::string_view(static_cast<const char*>(id->text->key_bytes()), id->text->key_size())};
}

// A ring with the hash of its entity's key: 16 bytes a ring, the key read
// again from the ring when two hashes meet (a large map's rings are grouped
// at the height of a first paint's memory).
struct keyed_ring {
    std::uint64_t hash;
    const kel_vpoly* ring;

    bool same_entity(const keyed_ring& o) const { return key_of(*ring) == key_of(*o.ring); }
};

}  // namespace

void kel_entity_rings::group_rings() {
    grouped_ = true;
    std::vector<keyed_ring> keyed;
    keyed.reserve(list_.count());
    for (const kel_vect_object* o : list_) {
        if (!o || !o->is_poly() || !o->is_closed()) continue;
        const auto* ring = dynamic_cast<const kel_vpoly*>(o);
        if (!ring) continue;
        const entity_key key = key_of(*ring);
        if (key.main)
            keyed.push_back({std::hash<const void*>()(key.main) ^ 0x9e3779b97f4a7c15ull, ring});
        else if (!key.id.empty())
            keyed.push_back({std::hash<std::string_view>()(key.id), ring});
        // else alone
    }
    // Each ring's first ring of the same entity, through an open table of
    // the first rings (most entities have one ring: nothing is allocated
    // per entity).
    std::size_t capacity = 16;
    while (capacity < 2 * keyed.size()) capacity *= 2;
    std::vector<std::uint32_t> table(capacity, 0);  // index + 1 of a first ring
    std::vector<std::uint32_t> first(keyed.size()), members(keyed.size(), 0);
    bool shared = false;
    for (std::uint32_t i = 0; i < keyed.size(); ++i) {
        std::size_t at = keyed[i].hash & (capacity - 1);
        for (;; at = (at + 1) & (capacity - 1)) {
            const std::uint32_t slot = table[at];
            if (slot == 0) {
                table[at] = i + 1;
                first[i] = i;
                break;
            }
            const keyed_ring& other = keyed[slot - 1];
            if (other.hash == keyed[i].hash && other.same_entity(keyed[i])) {
                first[i] = slot - 1;
                shared = true;
                break;
            }
        }
        ++members[first[i]];
    }
    if (!shared) return;
    std::vector<std::size_t> group_of(keyed.size(), 0);
    for (std::uint32_t i = 0; i < keyed.size(); ++i) {
        if (members[first[i]] < 2) continue;
        if (first[i] == i) {
            group_of[i] = groups_.size();
            groups_.emplace_back();
            nested_.push_back(false);
        }
        const std::size_t group = group_of[first[i]];
        groups_[group].push_back(keyed[i].ring);
        rings_[keyed[i].ring].group = group;
    }
}

void kel_entity_rings::nest(std::size_t group) {
    nested_[group] = true;
    const std::vector<const kel_vpoly*>& rings = groups_[group];
    std::vector<kel_vector> inside(rings.size());
    for (std::size_t i = 0; i < rings.size(); ++i) inside[i] = rings[i]->get_anchor_point();
    for (std::size_t a = 0; a < rings.size(); ++a) {
        ring_info& outer = rings_[rings[a]];
        const double s = scale_of(rings[a]->bounds);
        for (std::size_t b = 0; b < rings.size(); ++b) {
            if (b == a || !box_within(rings[b]->bounds, rings[a]->bounds)) continue;
            if (!rings[a]->contains_point(inside[b], s)) continue;
            outer.inner.push_back(rings[b]);
            ++rings_[rings[b]].depth;
        }
    }
}

kel_entity_rings::ring_info* kel_entity_rings::info_of(const kel_vpoly& ring) {
    if (!grouped_) group_rings();
    if (rings_.empty()) return nullptr;
    const auto found = rings_.find(&ring);
    if (found == rings_.end()) return nullptr;
    if (!nested_[found->second.group]) nest(found->second.group);
    return &found->second;
}

kel_entity_rings::cut kel_entity_rings::cut_of(const kel_vpoly& ring) {
    const ring_info* info = info_of(ring);
    if (!info) return {};
    if (info->depth % 2 == 1) return {true, {}};
    return {false, info->inner};
}

std::span<const kel_vpoly* const> kel_entity_rings::inner_rings(const kel_vpoly& ring) {
    const ring_info* info = info_of(ring);
    if (!info) return {};
    return info->inner;
}

bool kel_entity_rings::is_hole(const kel_vpoly& ring) {
    const ring_info* info = info_of(ring);
    return info && info->depth % 2 == 1;
}

bool kel_entity_rings::area_contains(const kel_vpoly& ring, const kel_vector& point, double s) {
    if (!ring.contains_point(point, s) || is_hole(ring)) return false;
    std::size_t holding = 0;
    for (const kel_vpoly* inner : inner_rings(ring))
        if (inner->contains_point(point, s)) ++holding;
    return holding % 2 == 0;
}
