#include "modules/operations/quant/quant_value_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <utility>
#include <vector>

namespace quant_value_sort_test {

namespace {

using doubles = std::vector<double>;
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double tiny = std::numeric_limits<double>::denorm_min();

// n values drawn from the pool, in random order.
doubles drawn(const doubles& pool, std::size_t n, std::uint64_t seed) {
    std::mt19937_64 random(seed);
    doubles v(n);
    for (double& x : v) x = pool[random() % pool.size()];
    return v;
}

// n neighbouring doubles from `from` upwards, each taken at random.
doubles neighbours(double from, int steps, std::size_t n, std::uint64_t seed) {
    doubles pool;
    for (double v = from; int(pool.size()) < steps; v = std::nextafter(v, inf)) pool.push_back(v);
    return drawn(pool, n, seed);
}

doubles ramp(std::size_t n, double step) {
    doubles v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = double(i) * step - 1000;
    return v;
}

// Sorts the values as the module does and checks the result against std::stable_sort of the doubles: the same
// positions in the same order, each key the key of its value, and the
// ranges handed over covering the output once, in order.
void expect_as_stable_sort(const doubles& values) {
    const std::size_t n = values.size();
    tq_value_sort sort;
    sort.begin(n + 3);  // room to spare
    // Positions from 7 up, so that a position is never its index.
    for (std::size_t i = 0; i < n; ++i) sort.add(tq_order_key(values[i]), std::uint32_t(i + 7));
    ASSERT_EQ(sort.size(), n);
    std::vector<std::uint64_t> keys(n);
    std::vector<std::uint32_t> positions(n);
    std::size_t handed = 0;
    bool in_order = true;
    sort.sort(keys, positions, [&](std::size_t begin, std::size_t end) {
        in_order = in_order && begin == handed && end > begin;
        handed = end;
    });
    EXPECT_TRUE(in_order);
    EXPECT_EQ(handed, n);

    std::vector<std::pair<double, std::uint32_t>> expected;
    for (std::size_t i = 0; i < n; ++i) expected.emplace_back(values[i], std::uint32_t(i + 7));
    std::stable_sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::size_t wrong = 0;
    for (std::size_t r = 0; r < n; ++r) {
        const bool same = positions[r] == expected[r].second && keys[r] == tq_order_key(expected[r].first);
        if (!same && wrong++ == 0) ADD_FAILURE() << "first difference at rank " << r << " of " << n;
    }
    EXPECT_EQ(wrong, 0u);
}

// The sort against std::stable_sort where a fault would hide: ties, the
// signs and the zeros, subnormals, keys apart only in their last bits,
// sizes on both sides of the insertion and run limits, orders already made.
TEST(QuantValueSort, SortsAsStableSortOnDoubles) {
    struct sort_case {
        const char* name;
        std::function<doubles()> values;
    };
    const sort_case cases[] = {
        {"nothing", [] { return doubles{}; }},
        {"many ties among few values",
         [] {
             return drawn({3, -1, 7.5, 0, 1e6, 42, 3.25}, 20000, 1);
         }},
        {"all equal", [] { return doubles(5000, 2.5); }},
        {"signs, zeros of both signs and infinities",
         [] {
             return drawn({-0.0, 0.0, 1, -1, -2.5, inf, -inf, 1e300, -1e-300, -0.0}, 9000, 2);
         }},
        {"subnormals and the smallest normals",
         [] {
             return drawn(
                 {tiny, -tiny, 3 * tiny, 0.0, -0.0, std::numeric_limits<double>::min(),
                  std::nextafter(std::numeric_limits<double>::min(), 0.0), -std::numeric_limits<double>::min()},
                 7000, 3);
         }},
        {"neighbours around one", [] { return neighbours(1.0, 60, 12000, 4); }},
        {"neighbours with a far outlier: one top run, sorted in depth",
         [] {
             doubles v = neighbours(-3.0, 5000, 40000, 5);
             v[123] = 1e300;
             return v;
         }},
        {"neighbours across zero among subnormals", [] { return neighbours(-40 * tiny, 80, 3000, 6); }},
        {"already sorted", [] { return ramp(70000, 0.125); }},
        {"reversed",
         [] {
             doubles v = ramp(70000, 0.37);
             std::reverse(v.begin(), v.end());
             return v;
         }},
        {"a heavy tail rounded to hundredths",
         [] {
             std::mt19937_64 random(8);
             std::lognormal_distribution<double> spread(5, 2);
             doubles v(150000);
             for (double& x : v) x = std::round(spread(random) * 100) / 100;
             return v;
         }},
    };
    for (const sort_case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_as_stable_sort(c.values());
    }
    // Sizes about the insertion limit (16) and the number of runs (up to
    // 2,048 from 8,192 items on), values with ties.
    for (const std::size_t n : {1, 2, 15, 16, 17, 33, 257, 2047, 2049, 8191, 8192, 8193, 100000}) {
        SCOPED_TRACE(n);
        std::mt19937_64 random(n);
        doubles v(n);
        for (double& x : v) x = double(std::int64_t(random() % 997) - 500) / 8;
        expect_as_stable_sort(v);
    }
}

// The keys order as the doubles compare and give them back, -0 as 0.
TEST(QuantValueSort, KeysOrderAndGiveBackTheValues) {
    const doubles ordered = {-inf, -1e300, -1, -tiny, 0, tiny, 1, std::nextafter(1.0, 2.0), 1e300, inf};
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        EXPECT_EQ(tq_value_of_key(tq_order_key(ordered[i])), ordered[i]);
        if (i > 0) {
            EXPECT_LT(tq_order_key(ordered[i - 1]), tq_order_key(ordered[i]));
        }
    }
    EXPECT_EQ(tq_order_key(-0.0), tq_order_key(0.0));
    EXPECT_FALSE(std::signbit(tq_value_of_key(tq_order_key(-0.0))));
}

}  // namespace

}  // namespace quant_value_sort_test
