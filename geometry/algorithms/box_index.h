// A packed R-tree over a fixed set of boxes: which of them meet a query
// box, answered without looking at the others, and which lie nearest it.
//
// Model. The boxes are numbered 0 .. n-1 by their caller (a layer gives
// each object its position in the list). The tree is made once from all of
// them and never changed: the leaves sorted along a Hilbert curve through
// their centres, sixteen to a node, each level the boxes of the one below
// in runs of sixteen, everything in flat arrays. A changed set is a new
// tree.
//
// Exactness. The boxes are kept in single precision, each rounded outwards
// (min down, max up), so a stored box holds the box it stands for: a query
// finds every box that meets it and perhaps a few that only touch it within
// that rounding. Callers test their candidates exactly. Only x and y count;
// a box with a NaN coordinate meets nothing and is left out.
//
// Failures. Building throws std::bad_alloc when memory runs out; the index
// is then left empty.
//
// Threads. A built index is read-only: any number of threads may query it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "base/graphics/vector.h"

class kel_box_index {
public:
    kel_box_index() = default;
    // The index of the boxes, numbered by their position in the span.
    explicit kel_box_index(std::span<const kel_bounds> boxes);

    // Calls visit(number) for every box that may meet the query on x and
    // y (touching included), in no particular order.
    template <typename Visit>
    void visit(const kel_bounds& query, Visit&& visit) const;
    // The numbers of those boxes, ascending, appended to out.
    void query(const kel_bounds& query, std::vector<std::uint32_t>& out) const;

    // The queue of a nearest-first search (nodes and boxes still to be
    // seen), kept by the caller from one query to the next so that its
    // memory serves again.
    class nearest_queue {
        friend class kel_box_index;
        struct entry {
            double distance;
            std::uint32_t level;  // 0 for a leaf
            std::uint32_t index;  // in its level
        };
        std::vector<entry> heap_;
    };
    // The boxes by their distance on x and y from the query box, nearest
    // first: calls visit(number, distance) for one box after the other
    // until it answers false or every box has come. The distance is the
    // stored box's (0 where it meets the query), so never above that of
    // the box it stands for; boxes at equal distances come in no particular
    // order. A query with a NaN coordinate is at no distance of any box:
    // every box comes, at a NaN distance.
    template <typename Visit>
    void nearest_first(const kel_bounds& query, nearest_queue& queue, Visit&& visit) const;

    // Boxes held (those with a NaN coordinate are not).
    std::size_t size() const { return leaf_count_; }
    bool empty() const { return leaf_count_ == 0; }

private:
    struct box {
        float min_x, min_y, max_x, max_y;
    };
    static constexpr std::uint32_t node_size = 16;

    // Every level's boxes, leaves first; level k starts at level_start_[k].
    std::vector<box> boxes_;
    // The number of each leaf.
    std::vector<std::uint32_t> numbers_;
    std::vector<std::uint32_t> level_start_;
    std::uint32_t leaf_count_ = 0;
};

template <typename Visit>
void kel_box_index::visit(const kel_bounds& query, Visit&& visit) const {
    if (leaf_count_ == 0) return;
    const double qx0 = query.min.x, qy0 = query.min.y, qx1 = query.max.x, qy1 = query.max.y;
    auto meets = [&](const box& b) {
        return double(b.max_x) >= qx0 && double(b.min_x) <= qx1 && double(b.max_y) >= qy0 && double(b.min_y) <= qy1;
    };
    const auto levels = static_cast<std::uint32_t>(level_start_.size() - 1);
    if (!meets(boxes_[level_start_[levels - 1]])) return;
    if (levels == 1) {
        visit(numbers_[0]);
        return;
    }
    // Nodes that meet the query and whose children are still to be seen:
    // at most sixteen a level, depth first.
    struct pending {
        std::uint32_t level;
        std::uint32_t index;
    };
    pending stack[node_size * 9];
    std::uint32_t top = 0;
    stack[top++] = {levels - 1, 0};
    while (top > 0) {
        const pending p = stack[--top];
        const std::uint32_t below = p.level - 1;
        const std::uint32_t first = p.index * node_size;
        const std::uint32_t end = std::min(first + node_size, level_start_[below + 1] - level_start_[below]);
        const box* children = boxes_.data() + level_start_[below];
        if (below == 0) {
            for (std::uint32_t c = first; c < end; ++c)
                if (meets(children[c])) visit(numbers_[c]);
            continue;
        }
        for (std::uint32_t c = first; c < end; ++c)
            if (meets(children[c])) stack[top++] = {below, c};
    }
}

template <typename Visit>
void kel_box_index::nearest_first(const kel_bounds& query, nearest_queue& queue, Visit&& visit) const {
    if (leaf_count_ == 0) return;
    const double qx0 = query.min.x, qy0 = query.min.y, qx1 = query.max.x, qy1 = query.max.y;
    if (std::isnan(qx0) || std::isnan(qy0) || std::isnan(qx1) || std::isnan(qy1)) {
        for (std::uint32_t k = 0; k < leaf_count_; ++k)
            if (!visit(numbers_[k], std::numeric_limits<double>::quiet_NaN())) return;
        return;
    }
    auto distance = [&](const box& b) {
        const double dx = std::max({0.0, double(b.min_x) - qx1, qx0 - double(b.max_x)});
        const double dy = std::max({0.0, double(b.min_y) - qy1, qy0 - double(b.max_y)});
        return std::sqrt(dx * dx + dy * dy);
    };
    using entry = nearest_queue::entry;
    const auto farther = [](const entry& a, const entry& b) { return a.distance > b.distance; };
    std::vector<entry>& heap = queue.heap_;
    heap.clear();
    const auto levels = static_cast<std::uint32_t>(level_start_.size() - 1);
    heap.push_back({distance(boxes_[level_start_[levels - 1]]), levels - 1, 0});
    while (!heap.empty()) {
        std::pop_heap(heap.begin(), heap.end(), farther);
        const entry next = heap.back();
        heap.pop_back();
        if (next.level == 0) {
            if (!visit(numbers_[next.index], next.distance)) return;
            continue;
        }
        const std::uint32_t below = next.level - 1;
        const std::uint32_t first = next.index * node_size;
        const std::uint32_t end = std::min(first + node_size, level_start_[below + 1] - level_start_[below]);
        const box* children = boxes_.data() + level_start_[below];
        for (std::uint32_t c = first; c < end; ++c) {
            heap.push_back({distance(children[c]), below, c});
            std::push_heap(heap.begin(), heap.end(), farther);
        }
    }
}
