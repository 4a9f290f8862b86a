// The tree's searches (nearest-neighbour chain, kept partners) against the
// full scan of every pair on small tables full of equal distances (points
// of a few integer coordinates, many of them repeated), the steps a build
// reports and a build stopped half-way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "modules/statistics/cah/cah_node.h"

namespace cah_build_test {

constexpr tq_cah_criterion criteria[] = {tq_cah_criterion::nearest_neighbour, tq_cah_criterion::maximum_diameter,
                                         tq_cah_criterion::average_distance, tq_cah_criterion::gravity_centres,
                                         tq_cah_criterion::ward};

struct generator {
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    std::uint32_t next(std::uint32_t below) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return static_cast<std::uint32_t>(state % below);
    }
};

// n rows of p integers in 0 .. range - 1.
std::vector<double> integer_points(generator& g, std::uint32_t n, std::uint32_t p, std::uint32_t range) {
    std::vector<double> matrix(std::size_t(n) * p);
    for (double& v : matrix) v = g.next(range);
    return matrix;
}

const auto always = [](std::uint64_t) { return true; };

// Both trees of the table, node by node: the same sons, the same levels to
// the last bit. False (the test told) when they differ.
void expect_full_scans_tree(const std::vector<double>& matrix, std::uint32_t n, std::uint32_t p,
                            tq_cah_criterion criterion) {
    kel_cah_tree fast;
    kel_cah_tree scan;
    scan.set_full_scan(true);
    const tq_cah_init_status status = fast.init(matrix, n, p, criterion);
    if (status == tq_cah_init_status::null_inertia) return;  // every point the same
    ASSERT_EQ(status, tq_cah_init_status::done);
    ASSERT_EQ(scan.init(matrix, n, p, criterion), tq_cah_init_status::done);
    ASSERT_TRUE(fast.build(always));
    ASSERT_TRUE(scan.build(always));
    ASSERT_EQ(fast.size(), 2 * n - 1);
    ASSERT_EQ(scan.size(), 2 * n - 1);
    for (std::uint32_t at = n + 1; at < 2 * n; ++at) {
        ASSERT_EQ(fast.at(at).first_son, scan.at(at).first_son) << "node " << at;
        ASSERT_EQ(fast.at(at).second_son, scan.at(at).second_son) << "node " << at;
        ASSERT_EQ(fast.at(at).level, scan.at(at).level) << "node " << at;
    }
}

// Equal values everywhere: equidistant points in a row, repeated points,
// squares and cubes of a small lattice. The average distance is taken on
// one coordinate only, where every sum of distances is exact: elsewhere
// its sums, added in another order, may differ in their last bit.
TEST(CahBuild, EqualValuesGoWhereTheFullScanTakesThem) {
    generator g;
    for (int trial = 0; trial < 400; ++trial) {
        const std::uint32_t n = 2 + g.next(39);
        const std::uint32_t p = 1 + g.next(3);
        const std::uint32_t range = 2 + g.next(5);
        const std::vector<double> matrix = integer_points(g, n, p, range);
        for (const tq_cah_criterion criterion : criteria) {
            if (criterion == tq_cah_criterion::average_distance && p > 1) continue;
            SCOPED_TRACE("trial " + std::to_string(trial) + ", n " + std::to_string(n) + ", p " + std::to_string(p) +
                         ", criterion " + std::to_string(static_cast<int>(criterion)));
            expect_full_scans_tree(matrix, n, p, criterion);
            if (::testing::Test::HasFatalFailure()) return;
        }
    }
}

// A larger table of 30 points repeated five times each, in a random order.
TEST(CahBuild, RepeatedPointsGoWhereTheFullScanTakesThem) {
    generator g;
    const std::vector<double> points = integer_points(g, 30, 2, 1000);
    std::vector<double> matrix;
    for (std::uint32_t i = 0; i < 150; ++i) {
        const std::uint32_t k = g.next(30);
        matrix.push_back(points[2 * k]);
        matrix.push_back(points[2 * k + 1]);
    }
    for (const tq_cah_criterion criterion : criteria) {
        if (criterion == tq_cah_criterion::average_distance) continue;
        SCOPED_TRACE(static_cast<int>(criterion));
        expect_full_scans_tree(matrix, 150, 2, criterion);
    }
}

// The steps run from 0 up to build_steps(), never back; a callback
// answering false stops the build, which leaves the leaves only.
TEST(CahBuild, StepsCountUpToTheTotalAndAStopLeavesTheLeaves) {
    generator g;
    const std::vector<double> matrix = integer_points(g, 60, 2, 100);
    for (const tq_cah_criterion criterion : criteria) {
        SCOPED_TRACE(static_cast<int>(criterion));
        kel_cah_tree tree;
        ASSERT_EQ(tree.init(matrix, 60, 2, criterion), tq_cah_init_status::done);
        std::vector<std::uint64_t> seen;
        ASSERT_TRUE(tree.build([&](std::uint64_t done) {
            seen.push_back(done);
            return true;
        }));
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.front(), 0u);
        EXPECT_EQ(seen.back(), tree.build_steps());
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));

        kel_cah_tree stopped;
        ASSERT_EQ(stopped.init(matrix, 60, 2, criterion), tq_cah_init_status::done);
        const std::uint64_t half = stopped.build_steps() / 2;
        EXPECT_FALSE(stopped.build([&](std::uint64_t done) { return done < half; }));
        EXPECT_EQ(stopped.size(), 60u);
        for (std::uint32_t leaf = 1; leaf <= 60; ++leaf) EXPECT_TRUE(stopped.at(leaf).active);
    }
}

}  // namespace cah_build_test
