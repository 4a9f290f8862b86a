// The packed R-tree: for sets of every size around its node size, random
// queries answer exactly the boxes a comparison with each box answers
// (boxes made of single-precision values, so that its outward rounding
// changes nothing), in ascending order; boxes with a NaN coordinate are
// never answered; and a box made of doubles is answered whenever it meets.
// The nearest-first walk gives every box once, by distance from the query
// never decreasing, each at its exact distance for boxes of single-precision
// values and at most at it for boxes of doubles, and stops when told.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "geometry/algorithms/box_index.h"

namespace box_index_test {

bool meets(const kel_bounds& a, const kel_bounds& b) {
    return a.max.x >= b.min.x && a.min.x <= b.max.x && a.max.y >= b.min.y && a.min.y <= b.max.y;
}

TEST(BoxIndex, AnswersWhatEveryBoxComparedAnswers) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const std::size_t n : {0u, 1u, 2u, 16u, 17u, 256u, 257u, 5000u}) {
        SCOPED_TRACE(n);
        std::mt19937 random(static_cast<unsigned>(n));
        std::uniform_real_distribution<float> at(-1000, 1000), size(0, 60);
        std::vector<kel_bounds> boxes;
        for (std::size_t k = 0; k < n; ++k) {
            const double x = at(random), y = at(random);
            const double w = k % 7 == 0 ? 0.0 : double(size(random)), h = k % 11 == 0 ? 0.0 : double(size(random));
            boxes.push_back(kel_bounds({x, y, 0}, {double(float(x + w)), double(float(y + h)), 0}));
            if (k % 97 == 5) boxes.back().min.x = nan;
        }
        const kel_box_index index(boxes);
        for (int q = 0; q < 300; ++q) {
            const double x = at(random), y = at(random), side = q % 3 == 0 ? 0.0 : double(size(random)) * 4;
            const kel_bounds query({x, y, 0}, {x + side, y + side, 0});
            std::vector<std::uint32_t> expected, found;
            for (std::uint32_t k = 0; k < n; ++k)
                if (meets(boxes[k], query)) expected.push_back(k);
            index.query(query, found);
            ASSERT_EQ(found, expected) << "query " << q;
        }
        // Boxes of doubles that no float holds: a click on a corner of one
        // finds it, for all the rounding of the stored boxes.
        std::vector<kel_bounds> exact;
        for (const kel_bounds& f : boxes)
            exact.push_back(kel_bounds({f.min.x + 1e-7, f.min.y - 1e-7, 0}, {f.max.x + 3e-7, f.max.y + 1e-7, 0}));
        const kel_box_index exact_index(exact);
        for (std::uint32_t k = 0; k < n; ++k) {
            if (std::isnan(exact[k].min.x)) continue;
            for (const kel_vector& corner : {exact[k].min, exact[k].max}) {
                std::vector<std::uint32_t> found;
                exact_index.query(kel_bounds(corner, corner), found);
                ASSERT_TRUE(std::find(found.begin(), found.end(), k) != found.end()) << k;
            }
        }
    }
}

// The distance on x and y between two boxes, 0 where they meet.
double box_distance(const kel_bounds& a, const kel_bounds& b) {
    const double dx = std::max({0.0, a.min.x - b.max.x, b.min.x - a.max.x});
    const double dy = std::max({0.0, a.min.y - b.max.y, b.min.y - a.max.y});
    return std::sqrt(dx * dx + dy * dy);
}

TEST(BoxIndex, NearestFirstGivesEveryBoxByItsDistance) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    kel_box_index::nearest_queue queue;  // one queue for every query
    for (const std::size_t n : {0u, 1u, 2u, 16u, 17u, 256u, 257u, 5000u}) {
        SCOPED_TRACE(n);
        std::mt19937 random(static_cast<unsigned>(n) + 7);
        std::uniform_real_distribution<float> at(-1000, 1000), size(0, 60);
        std::vector<kel_bounds> floats, doubles;
        std::size_t held = 0;
        for (std::size_t k = 0; k < n; ++k) {
            const double x = at(random), y = at(random);
            const double w = k % 7 == 0 ? 0.0 : double(size(random)), h = double(size(random));
            floats.push_back(kel_bounds({x, y, 0}, {double(float(x + w)), double(float(y + h)), 0}));
            doubles.push_back(kel_bounds({x + 1e-7, y - 1e-7, 0}, {x + w + 3e-7, y + h + 1e-7, 0}));
            if (k % 97 == 5) floats.back().min.x = doubles.back().min.x = nan;
            held += std::isnan(floats.back().min.x) ? 0 : 1;
        }
        for (const bool exact : {true, false}) {
            const std::vector<kel_bounds>& boxes = exact ? floats : doubles;
            const kel_box_index index(boxes);
            for (int q = 0; q < 100; ++q) {
                const double x = at(random), y = at(random), side = q % 3 == 0 ? 0.0 : double(size(random)) * 4;
                const kel_bounds query({x, y, 0}, {x + side, y + side, 0});
                std::vector<std::uint8_t> seen(n, 0);
                double last = 0;
                std::size_t count = 0;
                index.nearest_first(query, queue, [&](std::uint32_t k, double distance) {
                    EXPECT_LT(k, n);
                    EXPECT_EQ(seen[k]++, 0) << "box " << k << " twice";
                    EXPECT_GE(distance, last) << "box " << k;
                    if (exact)
                        EXPECT_EQ(distance, box_distance(boxes[k], query)) << "box " << k;
                    else
                        EXPECT_LE(distance, box_distance(boxes[k], query)) << "box " << k;
                    last = distance;
                    ++count;
                    return true;
                });
                ASSERT_EQ(count, held) << "query " << q;
                // Told to stop at the third box, it gives no fourth.
                count = 0;
                index.nearest_first(query, queue, [&](std::uint32_t, double) { return ++count < 3; });
                EXPECT_EQ(count, std::min<std::size_t>(3, held));
            }
            // A query at no distance: every box, at a NaN distance.
            std::size_t count = 0;
            index.nearest_first(kel_bounds({nan, 0, 0}, {nan, 0, 0}), queue, [&](std::uint32_t, double distance) {
                EXPECT_TRUE(std::isnan(distance));
                ++count;
                return true;
            });
            EXPECT_EQ(count, held);
        }
    }
}

}  // namespace box_index_test
