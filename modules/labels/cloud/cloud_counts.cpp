/*
 * Splits a whole number of symbols over areas so that the parts add up exactly. The shares are
 * worked out in 64-bit scratch values and copied to counts at the very end, so both early returns
 * leave the zeros set at the start.
 */
#include "modules/labels/cloud/cloud_counts.h"

#include <algorithm>
#include <cmath>

#include "modules/labels/cloud/mod_cloud.h"

tq_cloud_share_result tq_cloud_share(std::span<const double> areas, double value, std::vector<std::uint32_t>& counts) {
    counts.assign(areas.size(), 0);
    double total = 0.0;
    for (const double a : areas) total += std::fabs(a);
    // Written as a negation so that a total that is not a number ends here too.
    if (!(total > 0.0)) return tq_cloud_share_result::no_area;
    const double wanted = std::floor(value + 0.5);
    // Tested before the cast, because converting NaN or a huge double to an integer is undefined.
    // A value of -0.4 rounds to 0 and passes.
    if (!(wanted >= 0.0) || wanted > tq_cloud_max_count) return tq_cloud_share_result::bad_count;
    const auto n = static_cast<std::int64_t>(wanted);

    std::vector<std::int64_t> share(areas.size(), 0);
    std::int64_t sum = 0;
    for (std::size_t j = 0; j < areas.size(); ++j) {
        // Separate rounding can miss the total either way. Areas 1, 1, 1 with value 10 give 3, 3,
        // 3, and the correction makes them 4, 3, 3; areas 1, 1 with value 3 give 2, 2, which
        // becomes 2, 1.
        share[j] =
            std::max<std::int64_t>(0, static_cast<std::int64_t>(std::floor(std::fabs(areas[j]) * value / total + 0.5)));
        sum += share[j];
    }
    if (sum != n) {
        std::vector<kel_surf_sort> order(areas.size());
        for (std::size_t j = 0; j < areas.size(); ++j)
            order[j] = {std::fabs(areas[j]), static_cast<std::uint32_t>(j + 1)};
        std::stable_sort(order.begin(), order.end(), kel_surf_sort_compare);
        // The modulo needs a non-empty order, which the positive total above guarantees.
        for (std::size_t i = 0; sum < n; i = (i + 1) % order.size()) {
            ++share[order[i].position - 1];
            ++sum;
        }
        // From the smallest up; every pass over the polygons takes at least
        // one symbol while the sum is above n >= 0.
        for (std::size_t i = order.size(); sum > n;) {
            i = i == 0 ? order.size() - 1 : i - 1;
            std::int64_t& c = share[order[i].position - 1];
            if (c > 0) {
                --c;
                --sum;
            }
        }
    }
    for (std::size_t j = 0; j < areas.size(); ++j) counts[j] = static_cast<std::uint32_t>(share[j]);
    return tq_cloud_share_result::placed;
}
