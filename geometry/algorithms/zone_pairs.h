// The weighted pairs of zones whose outlines share vertices: the input of
// the zone graph (zone_graph.h).
//
// Model. A map's zones are closed polygons, each tagged with the number of
// the zone it belongs to (a zone with islands has several polygons). For
// every two polygons of different zones whose boxes meet, the vertices they
// share are counted with find_shared_vertices (shared_borders.h): the
// number of vertices of the first polygon (in list order) that coincide
// with a vertex of the second. The counts of all polygon pairs of two zones
// add up to the weight of the zone pair. A border shared along an edge
// gives a weight of at least 2; zones touching in a single point give 1.
// The zone graph's link threshold then tells neighbours apart: 1 (the
// default) keeps borders, 0 also single-point contacts.
//
// Order. Pairs come out with zone_a < zone_b, sorted by zone_a then zone_b,
// so that the graph lists every zone's neighbours in increasing order.
//
// Candidates. Only polygons whose boxes meet are compared; they are found
// by sweeping the boxes sorted by their left side, so a map of n zones
// costs about n log n plus the pairs of overlapping boxes, not n^2.
//
// Failures. False when the arguments disagree (not one zone number per
// polygon) or memory runs out; the output is then empty. Polygons that are
// null or not closed, and zone numbers below 0, are skipped.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

class CProj2Proj3;
class kel_vpoly;

struct kel_zone_pairs {
    std::vector<std::int32_t> zone_a;
    std::vector<std::int32_t> zone_b;
    std::vector<std::int32_t> weight;

    std::size_t size() const { return zone_a.size(); }
    void clear() {
        zone_a.clear();
        zone_b.clear();
        weight.clear();
    }
};

// Vertices coincide within |scale| x 1e-10 (the width plus the height of
// the map's box is the usual scale), or exactly with exact set.
[[nodiscard]] bool find_zone_pairs(std::span<const kel_vpoly* const> polygons, std::span<const std::int32_t> zones,
                                   double scale, bool exact, kel_zone_pairs& out);

// find_zone_pairs, then the graph built from the pairs with zone_count
// zones (zone numbers from zone_count on are ignored) and the graph's own
// link threshold. False when either step fails.
[[nodiscard]] bool build_zone_graph(CProj2Proj3& graph, std::span<const kel_vpoly* const> polygons,
                                    std::span<const std::int32_t> zones, int zone_count, double scale, bool exact);
