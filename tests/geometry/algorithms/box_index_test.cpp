// The packed R-tree: for sets of every size around its node size, random
// queries answer exactly the boxes a comparison with each box answers
// (boxes made of single-precision values, so that its outward rounding
// changes nothing), in ascending order; boxes with a NaN coordinate are
// never answered; and a box made of doubles is answered whenever it meets.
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

}  // namespace box_index_test
