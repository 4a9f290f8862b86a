/*
 * Builds the tree in the constructor and gives its answers as sorted numbers. The constructor
 * rounds the boxes, orders them along the curve and writes the levels one after the other into one
 * array, leaves first. The searches rely on that layout: the children of node i are the entries
 * from 16 * i on in the level below, so no child pointers are stored.
 */
#include "geometry/algorithms/box_index.h"

#include <cmath>
#include <limits>
#include <utility>

namespace {

// The float at or below (at or above) the double.
float float_down(double v) {
    float f = static_cast<float>(v);
    // The cast rounds to the nearest float, which may lie above v: 0.1 becomes 0.10000000149, and
    // one step down gives 0.09999999404. Without the step a stored box could be smaller than the
    // real one and a query would miss it.
    if (double(f) > v) f = std::nextafter(f, -std::numeric_limits<float>::infinity());
    return f;
}

float float_up(double v) {
    float f = static_cast<float>(v);
    if (double(f) < v) f = std::nextafter(f, std::numeric_limits<float>::infinity());
    return f;
}

// The position of (x, y) along the Hilbert curve through a 2^16 by 2^16
// grid.
std::uint32_t hilbert_position(std::uint32_t x, std::uint32_t y) {
    constexpr std::uint32_t n = 1u << 16;
    std::uint32_t d = 0;
    for (std::uint32_t s = n / 2; s > 0; s /= 2) {
        const std::uint32_t rx = (x & s) ? 1 : 0;
        const std::uint32_t ry = (y & s) ? 1 : 0;
        // The quadrant's rank on the curve is 0 for (0,0), 1 for (0,1), 2 for (1,1) and 3 for
        // (1,0), and each quadrant passed holds s * s cells. The largest term, 3 * 2^30, still
        // fits 32 bits.
        d += s * s * ((3 * rx) ^ ry);
        // The two quadrants with ry = 0 hold a turned copy of the curve; turning the coordinates
        // back lets the next, smaller step use the same ranks.
        if (ry == 0) {
            if (rx == 1) {
                x = n - 1 - x;
                y = n - 1 - y;
            }
            std::swap(x, y);
        }
    }
    return d;
}

}  // namespace

kel_box_index::kel_box_index(std::span<const kel_bounds> boxes) {
    std::vector<box> leaves;
    std::vector<std::uint32_t> numbers;
    leaves.reserve(boxes.size());
    numbers.reserve(boxes.size());
    double min_x = std::numeric_limits<double>::infinity(), min_y = min_x;
    double max_x = -min_x, max_y = -min_x;
    for (std::size_t k = 0; k < boxes.size(); ++k) {
        const kel_bounds& b = boxes[k];
        // Skipping a box makes leaf positions differ from the caller's numbers: with a NaN in box
        // 1 of three, the numbers kept are 0 and 2.
        if (std::isnan(b.min.x) || std::isnan(b.min.y) || std::isnan(b.max.x) || std::isnan(b.max.y)) continue;
        leaves.push_back({float_down(b.min.x), float_down(b.min.y), float_up(b.max.x), float_up(b.max.y)});
        numbers.push_back(static_cast<std::uint32_t>(k));
        const double cx = (b.min.x + b.max.x) / 2, cy = (b.min.y + b.max.y) / 2;
        // A box with an infinite side stays in the tree but must not stretch the range of centres,
        // or the finite ones would all fall into one cell.
        if (std::isfinite(cx) && std::isfinite(cy)) {
            min_x = std::min(min_x, cx);
            max_x = std::max(max_x, cx);
            min_y = std::min(min_y, cy);
            max_y = std::max(max_y, cy);
        }
    }
    const auto n = static_cast<std::uint32_t>(leaves.size());
    if (n == 0) return;

    // Leaves along the Hilbert curve through their centres: each leaf's
    // position on it above its index, sorted as one number.
    std::vector<std::uint64_t> order(n);
    const double wx = max_x > min_x ? 65535.0 / (max_x - min_x) : 0.0;
    const double wy = max_y > min_y ? 65535.0 / (max_y - min_y) : 0.0;
    // The centres below come from the rounded boxes and can lie slightly outside the range
    // measured above, so they are clamped before the cast.
    auto cell = [](double v) { return static_cast<std::uint32_t>(std::clamp(v, 0.0, 65535.0)); };
    for (std::uint32_t k = 0; k < n; ++k) {
        const box& b = leaves[k];
        const double cx = (double(b.min_x) + double(b.max_x)) / 2, cy = (double(b.min_y) + double(b.max_y)) / 2;
        const std::uint64_t key = std::isfinite(cx) && std::isfinite(cy)
                                      ? hilbert_position(cell((cx - min_x) * wx), cell((cy - min_y) * wy))
                                      : 0;
        order[k] = key << 32 | k;
    }
    std::sort(order.begin(), order.end());

    std::uint32_t total = n;
    for (std::uint32_t count = n; count > 1;) {
        count = (count + node_size - 1) / node_size;
        total += count;
    }
    boxes_.reserve(total);
    numbers_.reserve(n);
    for (const std::uint64_t keyed : order) {
        const auto k = static_cast<std::uint32_t>(keyed);
        boxes_.push_back(leaves[k]);
        numbers_.push_back(numbers[k]);
    }
    // Holds one entry more than there are levels, so that a level's size is the difference of two
    // neighbours: 40 boxes give 40, 3 and 1 entries and the starts 0, 40, 43, 44.
    level_start_.push_back(0);
    std::uint32_t begin = 0, count = n;
    while (true) {
        level_start_.push_back(begin + count);
        if (count == 1) break;
        for (std::uint32_t first = 0; first < count; first += node_size) {
            box u = boxes_[begin + first];
            const std::uint32_t end = std::min(first + node_size, count);
            for (std::uint32_t c = first + 1; c < end; ++c) {
                const box& b = boxes_[begin + c];
                u.min_x = std::min(u.min_x, b.min_x);
                u.min_y = std::min(u.min_y, b.min_y);
                u.max_x = std::max(u.max_x, b.max_x);
                u.max_y = std::max(u.max_y, b.max_y);
            }
            boxes_.push_back(u);
        }
        begin += count;
        count = (count + node_size - 1) / node_size;
    }
    leaf_count_ = n;
}

void kel_box_index::query(const kel_bounds& query, std::vector<std::uint32_t>& out) const {
    const std::size_t from = out.size();
    visit(query, [&out](std::uint32_t number) { out.push_back(number); });
    // Only the part appended here is sorted; what the caller already had in out keeps its order.
    std::sort(out.begin() + static_cast<std::ptrdiff_t>(from), out.end());
}
