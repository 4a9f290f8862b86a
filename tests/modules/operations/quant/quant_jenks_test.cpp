#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "modules/operations/quant/quant_methods.h"
#include "tests/modules/operations/quant/quant_test_support.h"

namespace {

struct series {
    std::string kind;
    std::vector<double> values;
};

// Sorted series of every shape the walk meets: ties and long runs, skewed
// reals, a large offset (coarse rounding), negative values, values whose
// squares overflow or underflow (the sums then give infinite or NaN
// deviations, or the quotient cannot be fused), mixed signs that cancel,
// all values equal, and every length around the blocks of eight rows, a
// few long enough for columns to close early.
std::vector<series> varied_series(std::uint64_t seed, std::size_t long_ones) {
    std::mt19937_64 random(seed);
    std::lognormal_distribution<double> skewed(2.0, 1.5);
    std::normal_distribution<double> near(0, 1);
    const std::vector<std::string> kinds = {"ties",     "runs", "skewed", "offset", "negative",
                                            "overflow", "tiny", "mixed",  "equal"};
    std::vector<series> all;
    const auto make = [&](const std::string& kind, std::size_t count) {
        std::vector<double> v(count);
        for (double& x : v) {
            if (kind == "ties")
                x = double(random() % 5);
            else if (kind == "runs")
                x = double(random() % 100 < 80 ? 3 : random() % 7);
            else if (kind == "skewed")
                x = skewed(random);
            else if (kind == "offset")
                x = 1e9 + near(random);
            else if (kind == "negative")
                x = -skewed(random) * 1e-3;
            else if (kind == "overflow") {
                const int k = int(random() % 10);
                x = k < 3 ? 1e200 : (k < 5 ? -1e160 : double(random() % 10));
            } else if (kind == "tiny")
                x = (random() % 3 == 0 ? 0.0 : 1e-170 * skewed(random));
            else if (kind == "mixed")
                x = (random() % 2 ? 1.0 : -1.0) * std::ldexp(1.0 + near(random) * 1e-3, int(random() % 40));
            else
                x = 7.25;
        }
        std::sort(v.begin(), v.end());
        all.push_back({kind, v});
    };
    for (std::size_t count = 1; count <= 41; ++count) make(kinds[count % kinds.size()], count);
    for (std::size_t i = 0; i < long_ones; ++i) make(kinds[i % kinds.size()], 150 + random() % 600);
    return all;
}

// The vector widths this processor runs, each set in turn; the widest is
// set again afterwards.
std::vector<std::size_t> widths() {
    std::vector<std::size_t> out;
    for (std::size_t w : {8, 4, 2})
        if (tq_jenks_vector_width(w) == w) out.push_back(w);
    tq_jenks_vector_width(0);
    return out;
}

bool same_bits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

// Every entry of the kept columns against the plain walk, bit for bit.
::testing::AssertionResult same_tables(const tq_jenks_tables& tables, const plain_jenks& plain, std::size_t count) {
    for (std::size_t c = 0; c < tables.columns(); ++c) {
        for (std::size_t i = 0; i < count; ++i) {
            if (!same_bits(tables.total(i, c), plain.var[i][c]))
                return ::testing::AssertionFailure()
                       << "VAR[" << i << "][" << c << "] " << tables.total(i, c) << " instead of " << plain.var[i][c];
            if (tables.start(i, c) != plain.lcl[i][c])
                return ::testing::AssertionFailure()
                       << "LCL[" << i << "][" << c << "] " << tables.start(i, c) << " instead of " << plain.lcl[i][c];
        }
    }
    return ::testing::AssertionSuccess();
}

// At every vector width, every column of the tables is the plain walk's,
// to the last bit and start, and so are the breaks.
TEST(QuantJenks, TablesAreThoseOfThePlainWalk) {
    const std::vector<series> all = varied_series(2024, 18);
    for (std::size_t width : widths()) {
        tq_jenks_vector_width(width);
        for (const series& s : all) {
            for (std::uint16_t n : {2, 3, 5, 9}) {
                tq_jenks_tables tables;
                quant_steps progress;
                std::vector<float> breaks;
                ASSERT_TRUE(tables.breaks(s.values, n, breaks, progress));
                const std::string where = s.kind + " N " + std::to_string(s.values.size()) + " n " + std::to_string(n) +
                                          " width " + std::to_string(width);
                EXPECT_EQ(tables.columns(), n) << where;
                EXPECT_TRUE(same_tables(tables, plain_jenks_tables(s.values, n), s.values.size())) << where;
                EXPECT_EQ(breaks, plain_jenks_thresholds(s.values, n)) << where;
            }
        }
    }
    tq_jenks_vector_width(0);
}

// The deviations of a row, eight rows at a time, are the plain walk's: the
// quotient of the fused kernels included, over sums from 1e-200 to 1e200
// (past both ends of the fused range), zeros, cancelling signs and
// divisors up to a few thousand.
TEST(QuantJenks, RowDeviationsAreThoseOfThePlainWalk) {
    std::mt19937_64 random(1431);
    std::uniform_int_distribution<int> exponent(-665, 665);
    std::uniform_real_distribution<double> mantissa(1.0, 2.0);
    std::vector<std::vector<double>> all;
    for (int round = 0; round < 12; ++round) {
        std::vector<double> v(round < 10 ? 400 : 4100);
        const int spread = round % 4 == 0 ? 665 : (round % 4 == 1 ? 20 : 300);
        for (double& x : v) {
            const int e = std::clamp(exponent(random), -spread, spread);
            x = random() % 17 == 0 ? 0.0 : std::ldexp(mantissa(random), e) * (random() % 3 == 0 ? -1 : 1);
        }
        all.push_back(v);
    }
    all.push_back(std::vector<double>(300, 0.1));
    all.push_back(std::vector<double>(300, std::ldexp(1.0, -500)));
    for (std::size_t width : widths()) {
        tq_jenks_vector_width(width);
        for (const std::vector<double>& v : all) {
            for (std::size_t i : {std::size_t(0), std::size_t(1), std::size_t(7), v.size() / 2, v.size() - 1}) {
                const std::vector<double> fast = tq_jenks_row_deviations(v, i, i + 1);
                ASSERT_EQ(fast.size(), i + 1);
                double s1 = 0, s2 = 0, w = 0;
                for (std::size_t t = 0; t <= i; ++t) {
                    s1 += v[i - t];
                    s2 += v[i - t] * v[i - t];
                    w += 1;
                    const double d = s2 - s1 * s1 / w;
                    ASSERT_TRUE(same_bits(fast[t], d) || (std::isnan(fast[t]) && std::isnan(d)))
                        << "width " << width << " row " << i << " step " << t << ": " << fast[t] << " instead of " << d;
                }
            }
        }
    }
    tq_jenks_vector_width(0);
}

// Tables kept over one series answer every later class count as fresh
// tables do: fewer classes from the columns kept, one class more from one
// row, more than that by computing the missing columns; other values, even
// by one bit, start afresh; a stop part way leaves what was kept usable.
TEST(QuantJenks, KeptTablesAnswerAsFreshOnes) {
    std::mt19937_64 random(8);
    std::lognormal_distribution<double> skewed(3.0, 1.2);
    std::vector<double> v(900);
    for (double& x : v) x = std::round(skewed(random) * 100) / 100;
    std::sort(v.begin(), v.end());

    tq_jenks_tables kept;
    const auto check = [&](const std::vector<double>& values, std::uint16_t n, std::size_t columns) {
        quant_steps progress;
        std::vector<float> breaks;
        ASSERT_TRUE(kept.breaks(values, n, breaks, progress)) << n;
        EXPECT_EQ(breaks, plain_jenks_thresholds(values, n)) << n;
        tq_jenks_tables fresh;
        quant_steps again;
        std::vector<float> fresh_breaks;
        ASSERT_TRUE(fresh.breaks(values, n, fresh_breaks, again));
        EXPECT_EQ(breaks, fresh_breaks) << n;
        EXPECT_EQ(kept.columns(), columns) << n;
        EXPECT_TRUE(kept.holds(values));
        EXPECT_TRUE(same_tables(kept, plain_jenks_tables(values, std::max<std::size_t>(columns, 1)), values.size()));
    };
    check(v, 7, 7);
    check(v, 8, 7);  // one row of column 7
    check(v, 3, 7);
    check(v, 7, 7);
    check(v, 11, 11);  // columns 7 to 10
    check(v, 12, 11);
    check(v, 1, 11);

    // One value a bit larger: the tables start again.
    std::vector<double> nudged = v;
    nudged[450] = std::nextafter(nudged[450], 1e300);
    EXPECT_FALSE(kept.holds(nudged));
    check(nudged, 4, 4);
    check(v, 2, 2);

    // Stopped while computing columns 2 to 5: the two kept stay and serve.
    quant_steps stopping(100);
    std::vector<float> breaks;
    EXPECT_FALSE(kept.breaks(v, 6, breaks, stopping));
    EXPECT_EQ(kept.columns(), 2u);
    check(v, 3, 2);
    check(v, 6, 6);

    kept.clear();
    EXPECT_EQ(kept.columns(), 0u);
    EXPECT_FALSE(kept.holds(v));
    check(v, 5, 5);
}

// Values whose squares overflow give infinite and NaN deviations; the plain
// walk passes over a NaN candidate (it is never at or below anything), and
// so must the faster one: with -1e160, -1e160, 2, 4 in three classes the
// second class starts at 2.
TEST(QuantJenks, NaNDeviationsArePassedOverAsThePlainWalkDoes) {
    const std::vector<double> v = {-1e160, -1e160, 2, 4};
    tq_quant_lists lists;
    quant_steps progress;
    ASSERT_TRUE(tq_quantize_jenks(v, 3, lists, progress));
    const float lowest = static_cast<float>(-1e160);
    EXPECT_EQ(lists.automatic, (std::vector<float>{lowest, 2, 4, 4}));
    EXPECT_EQ(plain_jenks_thresholds(v, 3), (std::vector<float>{lowest, 2, 4, 4}));
}

}  // namespace
