/*
 * Turns tagged polygons into weighted zone pairs and hands them to the zone graph. A sweep over
 * the sorted boxes picks polygon pairs, the shared vertices of each are counted, and sorting the
 * counts brings those of one zone pair together to be summed. The public functions check the
 * arguments and turn a failed allocation into a false result.
 */
#include "geometry/algorithms/zone_pairs.h"

#include <algorithm>
#include <new>
#include <numeric>

#include "geometry/algorithms/shared_borders.h"
#include "geometry/algorithms/zone_graph.h"
#include "geometry/objects/vpoly.h"

namespace {

struct polygon_pair {
    std::int32_t zone_a, zone_b;  // zone_a < zone_b
    std::int32_t weight;
};

bool find_pairs(std::span<const kel_vpoly* const> polygons, std::span<const std::int32_t> zones, double scale,
                bool exact, kel_zone_pairs& out) {
    // The polygons that take part, by the left side of their boxes.
    std::vector<std::uint32_t> order;
    order.reserve(polygons.size());
    for (std::uint32_t i = 0; i < polygons.size(); ++i)
        if (polygons[i] && zones[i] >= 0 && polygons[i]->is_closed()) order.push_back(i);
    // Equal left sides fall back on the list index, so the sweep order does not depend on the
    // sort.
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        const double la = polygons[a]->bounds.min.x, lb = polygons[b]->bounds.min.x;
        return la < lb || (la == lb && a < b);
    });

    std::vector<polygon_pair> found;
    kel_vertex_pairs shared;
    for (std::size_t s = 0; s < order.size(); ++s) {
        const kel_vpoly& p = *polygons[order[s]];
        for (std::size_t t = s + 1; t < order.size(); ++t) {
            const kel_vpoly& q = *polygons[order[t]];
            // Later boxes start at least as far right, so none of them can meet p either. Boxes
            // that merely touch are still compared.
            if (q.bounds.min.x > p.bounds.max.x) break;
            if (zones[order[s]] == zones[order[t]] || !p.bounds.intersects(q.bounds)) continue;
            // The polygon first in the caller's order is the one whose
            // vertices are counted.
            const std::uint32_t i = std::min(order[s], order[t]);
            const std::uint32_t j = std::max(order[s], order[t]);
            shared.clear();
            if (find_shared_vertices(*polygons[i], polygons[j], shared, scale, exact) != kel_shared_found) continue;
            const std::int32_t za = zones[i], zb = zones[j];
            // The zones are ordered by number here, independently of which polygon was counted. If
            // polygon 0 has zone 5 and polygon 1 has zone 2, polygon 0 is counted and the pair is
            // stored as 2, 5.
            found.push_back({std::min(za, zb), std::max(za, zb), static_cast<std::int32_t>(shared.size())});
        }
    }

    std::sort(found.begin(), found.end(), [](const polygon_pair& x, const polygon_pair& y) {
        return x.zone_a < y.zone_a || (x.zone_a == y.zone_a && x.zone_b < y.zone_b);
    });
    // Each round takes one run of equal zone pairs: counts of 3 and 2 for the same zones become
    // one entry of weight 5. The sum is kept in 64 bits and capped when stored.
    for (std::size_t k = 0; k < found.size();) {
        std::int64_t weight = 0;
        std::size_t m = k;
        for (; m < found.size() && found[m].zone_a == found[k].zone_a && found[m].zone_b == found[k].zone_b; ++m)
            weight += found[m].weight;
        out.zone_a.push_back(found[k].zone_a);
        out.zone_b.push_back(found[k].zone_b);
        out.weight.push_back(static_cast<std::int32_t>(std::min<std::int64_t>(weight, INT32_MAX)));
        k = m;
    }
    return true;
}

}  // namespace

bool find_zone_pairs(std::span<const kel_vpoly* const> polygons, std::span<const std::int32_t> zones, double scale,
                     bool exact, kel_zone_pairs& out) {
    out.clear();
    // Indices are held in 32 bits, which limits the number of polygons.
    if (polygons.size() != zones.size() || polygons.size() > UINT32_MAX) return false;
    try {
        return find_pairs(polygons, zones, scale, exact, out);
    } catch (const std::bad_alloc&) {
        // The three lists grow one after another, so a failure between them would leave unequal
        // lengths.
        out.clear();
        return false;
    }
}

bool build_zone_graph(CProj2Proj3& graph, std::span<const kel_vpoly* const> polygons,
                      std::span<const std::int32_t> zones, int zone_count, double scale, bool exact) {
    kel_zone_pairs pairs;
    if (!find_zone_pairs(polygons, zones, scale, exact, pairs)) return false;
    return graph.build_from_pairs(pairs.zone_a.data(), pairs.zone_b.data(), pairs.weight.data(),
                                  static_cast<int>(pairs.size()), zone_count);
}
