// How many symbols of one input each polygon of an entity receives.
//
// The entity's count is N = floor(v + 0.5); polygon j of area A_j (of the
// entity's total S) first gets floor(A_j x v / S + 0.5). When these do
// not add up to N, symbols are added one at a time from the largest
// polygon down to the smallest, wrapping around, or taken back one at a
// time from the smallest up to the largest (from polygons that have one),
// wrapping around. Equal areas keep the entity's polygon order.
//
// Headless and without state; any thread.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

// One polygon of an entity while the counts are corrected: its area and its
// 1-based position in the entity's group.
struct kel_surf_sort {
    double area = 0.0;
    std::uint32_t position = 0;
};
// Larger areas first.
inline bool kel_surf_sort_compare(const kel_surf_sort& a, const kel_surf_sort& b) { return a.area > b.area; }

enum class tq_cloud_share_result {
    placed,     // the counts are in `counts`
    no_area,    // the polygons have no area: nothing to place, no error
    bad_count,  // N is below 0 or above 200 (or the value is not a number)
};

// The counts of one input over the polygons' areas (absolute values are
// taken); `counts` gets one entry per area, all 0 unless placed.
tq_cloud_share_result tq_cloud_share(std::span<const double> areas, double value, std::vector<std::uint32_t>& counts);
