#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "modules/operations/quant/quant_methods.h"
#include "tests/modules/operations/quant/quant_test_support.h"

namespace {

struct series {
    std::string kind;
    std::vector<double> values;
};

// Kinds whose every sum of values and of squares is exact: the tables are
// then the plain walk's to the last bit.
bool sums_exact(const std::string& kind) {
    return kind == "ties" || kind == "runs" || kind == "eighths" || kind == "equal" || kind == "huge";
}

// Sorted series of every shape the tables meet: ties and long runs, steps
// of 1/8, skewed reals, a large offset (coarse rounding), negative values,
// integers times 2^600 (whose squares overflow), values whose squares fall
// below the smallest double, mixed signs that cancel, all values equal, and
// every length around the vector lanes, a few long ones.
std::vector<series> varied_series(std::uint64_t seed, std::size_t long_ones) {
    std::mt19937_64 random(seed);
    std::lognormal_distribution<double> skewed(2.0, 1.5);
    std::normal_distribution<double> near(0, 1);
    const std::vector<std::string> kinds = {"ties",     "runs", "eighths", "skewed", "offset",
                                            "negative", "huge", "tiny",    "mixed",  "equal"};
    std::vector<series> all;
    const auto make = [&](const std::string& kind, std::size_t count) {
        std::vector<double> v(count);
        for (double& x : v) {
            if (kind == "ties")
                x = double(random() % 5);
            else if (kind == "runs")
                x = double(random() % 100 < 80 ? 3 : random() % 7);
            else if (kind == "eighths")
                x = double(random() % 200) / 8;
            else if (kind == "skewed")
                x = skewed(random);
            else if (kind == "offset")
                x = 1e9 + near(random);
            else if (kind == "negative")
                x = -skewed(random) * 1e-3;
            else if (kind == "huge")
                x = std::ldexp(double(random() % 10), 600);
            else if (kind == "tiny")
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

// The vector widths this processor runs; the widest is set again
// afterwards.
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

// Two tables of the same values, entry by entry.
::testing::AssertionResult same_tables(const tq_jenks_tables& a, const tq_jenks_tables& b, std::size_t count) {
    if (a.columns() != b.columns())
        return ::testing::AssertionFailure() << a.columns() << " columns instead of " << b.columns();
    for (std::size_t c = 0; c < a.columns(); ++c)
        for (std::size_t i = 0; i < count; ++i)
            if (!same_bits(a.total(i, c), b.total(i, c)) || a.start(i, c) != b.start(i, c))
                return ::testing::AssertionFailure() << "row " << i << " column " << c;
    return ::testing::AssertionSuccess();
}

// At every vector width the tables are the same, and their breaks are the
// plain walk's (values far from zero, whose raw sums in the walk lose the
// digits that tell partitions apart: a partition no worse than the walk's); where every sum is exact, so is every table
// entry. Integers times 2^600 are summed scaled down by 2^600 (their squares would overflow): their tables are those of
// the plain walk over the scaled values.
TEST(QuantJenks, TablesAndBreaksAreThoseOfThePlainWalk) {
    const std::vector<series> all = varied_series(2024, 20);
    const std::vector<std::size_t> usable = widths();
    for (const series& s : all) {
        for (std::uint16_t n : {2, 3, 5, 9}) {
            const std::string where = s.kind + " N " + std::to_string(s.values.size()) + " n " + std::to_string(n);
            std::vector<double> walked = s.values;
            if (s.kind == "huge") {
                for (double& x : walked) x = std::ldexp(x, -600);
            }
            const plain_jenks plain = plain_jenks_tables(walked, n);
            const std::vector<double> expected = plain_jenks_thresholds(plain, s.values, n);
            tq_jenks_tables first;
            for (std::size_t width : usable) {
                tq_jenks_vector_width(width);
                tq_jenks_tables tables;
                quant_steps progress;
                std::vector<double> breaks;
                ASSERT_TRUE(tables.breaks(s.values, n, breaks, progress)) << where;
                EXPECT_EQ(tables.columns(), n) << where;
                EXPECT_TRUE(as_good_as_the_walk(s.values, breaks, expected, n, s.kind != "offset"))
                    << where << " width " << width;
                if (width == usable.front()) {
                    if (sums_exact(s.kind)) {
                        EXPECT_TRUE(same_tables(tables, plain, s.values.size())) << where;
                    }
                    first = tables;
                } else {
                    EXPECT_TRUE(same_tables(tables, first, s.values.size())) << where << " width " << width;
                }
            }
        }
    }
    tq_jenks_vector_width(0);
}

// Random sets of up to 5,000 values, full of ties and repeated values, in
// 2 to 12 classes: the thresholds are those of the plain walk, every time.
//
// With no more distinct values than classes every class can hold equal
// values only, and every such partition totals exactly 0: the walk takes
// the smallest b among them. Over reals that are not multiples of a power
// of two its running sums leave a rounding residue on a class of equal
// values, which then decides instead; the tables count such a class as 0.
// The reference there is the plain walk over the ranks of the values
// (whose sums are exact), read back as values.
TEST(QuantJenks, SameThresholdsAsThePlainWalkOnRandomSets) {
    std::mt19937_64 random(57);
    std::lognormal_distribution<double> skewed(3.0, 1.0);
    const auto make = [&](int shape, std::size_t count) {
        std::vector<double> v;
        std::vector<double> pool(2 + random() % 11);
        for (double& x : pool) x = skewed(random);
        const std::uint64_t range = 1 + random() % 30;
        while (v.size() < count) {
            switch (shape) {
                case 0:  // small integers
                    v.push_back(double(random() % range));
                    break;
                case 1:  // a few reals, each many times
                    v.push_back(pool[random() % pool.size()]);
                    break;
                case 2:  // reals, each one to four times
                    v.insert(v.end(), 1 + random() % 4, skewed(random));
                    break;
                case 3:  // hundredths
                    v.push_back(std::round(skewed(random) * 100) / 100);
                    break;
                case 4:  // counts over a wide range, many zeros
                    v.push_back(random() % 10 < 3 ? 0.0 : double(random() % 100000));
                    break;
                case 5:  // reals with long runs at both ends
                    v.push_back(random() % 5 == 0 ? 1.0 : (random() % 5 == 0 ? 50.0 : 1.0 + skewed(random) / 4));
                    break;
                default:  // a few eighths, each many times
                    v.push_back(std::round(pool[random() % pool.size()] * 8) / 8);
                    break;
            }
        }
        v.resize(count);
        std::sort(v.begin(), v.end());
        return v;
    };
    std::vector<std::vector<double>> sets;
    for (int i = 0; i < 70; ++i) sets.push_back(make(i % 7, 1 + random() % (i < 14 ? 20 : 700)));
    sets.push_back(make(0, 5000));
    sets.push_back(make(2, 4999));
    for (const std::vector<double>& v : sets) {
        const plain_jenks plain = plain_jenks_tables(v, 12);
        std::vector<double> ranks(v.size());
        for (std::size_t p = 1; p < v.size(); ++p) ranks[p] = ranks[p - 1] + (v[p] != v[p - 1] ? 1 : 0);
        const std::size_t distinct = v.empty() ? 0 : std::size_t(ranks.back()) + 1;
        const plain_jenks by_rank = distinct <= 12 ? plain_jenks_tables(ranks, 12) : plain_jenks{};
        for (std::uint16_t n = 2; n <= 12; ++n) {
            tq_jenks_tables tables;
            quant_steps progress;
            std::vector<double> breaks;
            ASSERT_TRUE(tables.breaks(v, n, breaks, progress));
            EXPECT_EQ(breaks, plain_jenks_thresholds(distinct <= n ? by_rank : plain, v, n))
                << "N " << v.size() << " distinct " << distinct << " n " << n;
        }
    }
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
        std::vector<double> breaks;
        ASSERT_TRUE(kept.breaks(values, n, breaks, progress)) << n;
        EXPECT_EQ(breaks, plain_jenks_thresholds(values, n)) << n;
        tq_jenks_tables fresh;
        quant_steps again;
        std::vector<double> fresh_breaks;
        ASSERT_TRUE(fresh.breaks(values, n, fresh_breaks, again));
        EXPECT_EQ(breaks, fresh_breaks) << n;
        EXPECT_EQ(kept.columns(), columns) << n;
        EXPECT_TRUE(kept.holds(values));
        tq_jenks_tables full;
        std::vector<double> full_breaks;
        ASSERT_TRUE(
            full.breaks(values, static_cast<std::uint16_t>(std::max<std::size_t>(columns, 1)), full_breaks, again));
        EXPECT_TRUE(same_tables(kept, full, values.size())) << n;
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
    std::vector<double> breaks;
    EXPECT_FALSE(kept.breaks(v, 6, breaks, stopping));
    EXPECT_EQ(kept.columns(), 2u);
    check(v, 3, 2);
    check(v, 6, 6);

    ASSERT_GT(kept.bytes(), 0u);
    kept.clear();
    EXPECT_EQ(kept.columns(), 0u);
    EXPECT_EQ(kept.bytes(), 0u);  // the memory given back
    EXPECT_FALSE(kept.holds(v));
    check(v, 5, 5);
}

// Values whose squares overflow: with -1e160, -1e160, 2, 4 in three
// classes the second class starts at 2, as the least squares have it.
TEST(QuantJenks, ValuesWhoseSquaresOverflowKeepTheirClasses) {
    const std::vector<double> v = {-1e160, -1e160, 2, 4};
    tq_quant_lists lists;
    quant_steps progress;
    ASSERT_TRUE(tq_quantize_jenks(v, 3, lists, progress));
    const double lowest = -1e160;
    EXPECT_EQ(lists.automatic, (std::vector<double>{lowest, 2, 4, 4}));
    EXPECT_EQ(plain_jenks_thresholds(v, 3), (std::vector<double>{lowest, 2, 4, 4}));
}

// Hostile values (mixed magnitudes beyond the squares' range, infinities)
// give thresholds in ascending order, each a value of the series, and
// classes for every value.
TEST(QuantJenks, HostileValuesGiveOrderedThresholds) {
    std::mt19937_64 random(60);
    const double inf = std::numeric_limits<double>::infinity();
    for (int round = 0; round < 12; ++round) {
        std::vector<double> v(5 + random() % 60);
        for (double& x : v) {
            const int k = int(random() % 10);
            x = k < 3 ? 1e200 : (k < 5 ? -1e160 : (k == 5 && round % 3 == 0 ? inf : double(random() % 10)));
        }
        if (round % 4 == 1) v.front() = -inf;
        std::sort(v.begin(), v.end());
        for (std::uint16_t n : {2, 4, 7}) {
            tq_quant_lists lists;
            quant_steps progress;
            ASSERT_TRUE(tq_quantize_jenks(v, n, lists, progress)) << round << " " << n;
            ASSERT_EQ(lists.automatic.size(), std::size_t(n) + 1);
            EXPECT_TRUE(std::is_sorted(lists.automatic.begin(), lists.automatic.end()));
            EXPECT_EQ(lists.classes.size(), v.size());
        }
    }
}

// Values far from zero but close to one another: summing the raw squares,
// the walk's deviations cancel to rounding noise and it cuts a cluster in
// two; the tables, summing around the median, keep the four clusters.
// Their first column is the deviation of the values to a few ulps of a
// careful two-pass sum.
TEST(QuantJenks, KeepsItsPrecisionFarFromZero) {
    std::mt19937_64 random(5);
    std::vector<double> v;
    for (int c = 0; c < 4; ++c)
        for (int k = 0; k < 300; ++k) v.push_back(4e6 + c + double(random() % 1000) * 0.2 / 1000);
    std::sort(v.begin(), v.end());
    tq_quant_lists lists;
    quant_steps progress;
    ASSERT_TRUE(tq_quantize_jenks(v, 4, lists, progress));
    EXPECT_EQ(lists.automatic, (std::vector<double>{v[0], v[300], v[600], v[900], v.back()}));
    EXPECT_NE(plain_jenks_thresholds(v, 4), (std::vector<double>(lists.automatic)));
    const std::vector<std::uint32_t> counts = {300, 300, 300, 300};
    std::vector<std::uint32_t> ours(4, 0);
    for (std::uint32_t c : lists.classes) ++ours[c - 1];
    EXPECT_EQ(ours, counts);

    std::normal_distribution<double> near(0, 1);
    std::vector<double> w(3000);
    for (double& x : w) x = 1e9 + near(random);
    std::sort(w.begin(), w.end());
    tq_jenks_tables tables;
    std::vector<double> breaks;
    ASSERT_TRUE(tables.breaks(w, 2, breaks, progress));
    long double mean = 0;
    for (std::size_t i = 0; i < w.size(); ++i) {
        mean += (w[i] - mean) / (long double)(i + 1);
        long double deviation = 0;
        if (i % 97 != 0 && i + 1 != w.size()) continue;
        for (std::size_t p = 0; p <= i; ++p) deviation += (w[p] - mean) * (w[p] - mean);
        EXPECT_NEAR(tables.total(i, 0), double(deviation), 1e-9 * double(deviation) + 1e-12) << i;
    }
}

// The walk starts every total at 1e30 and keeps it when no candidate is
// below: values spread by 1e16 (sums of squared deviations of about 1e32)
// then had no break at all. The tables start at infinity.
TEST(QuantJenks, TotalsBeyondTheWalksStartAreComparedToo) {
    const double unit = 0x1p53;  // about 9e15
    const std::vector<double> v = {0, unit, 2 * unit, 3 * unit};
    tq_quant_lists lists;
    quant_steps progress;
    ASSERT_TRUE(tq_quantize_jenks(v, 2, lists, progress));
    const double u = unit;
    EXPECT_EQ(lists.automatic, (std::vector<double>{0, 2 * u, 3 * u}));
    EXPECT_EQ(lists.classes, (std::vector<std::uint32_t>{1, 1, 2, 2}));
    EXPECT_EQ(plain_jenks_thresholds(v, 2), (std::vector<double>{0, 3 * u, 3 * u}));
}

// The densities of the 35,000 cells, and the 315,000 of the map tiled 3 x 3
// (each density nine times): the thresholds are ckmeans' class minima
// (simple-statistics, tests/fixtures/modules/quant/make_ckmeans_reference.sh),
// to the last bit.
TEST(QuantJenks, CellsThresholdsAreThoseOfCkmeans) {
    const std::string folder = std::string(OSTREL_FIXTURES) + "/modules/quant/";
    std::vector<double> cells;
    {
        std::ifstream in(folder + "cells35k_density.txt");
        for (double x; in >> x;) cells.push_back(x);
    }
    ASSERT_EQ(cells.size(), 35000u);
    std::map<std::pair<std::size_t, int>, std::vector<double>> minima;
    {
        std::ifstream in(folder + "ckmeans.txt");
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::size_t count = 0;
            int k = 0;
            if (!(fields >> count >> k)) continue;
            for (double x; fields >> x;) minima[{count, k}].push_back(x);
        }
    }
    ASSERT_EQ(minima.size(), 8u);
    std::vector<double> tiled;
    for (int copy = 0; copy < 9; ++copy) tiled.insert(tiled.end(), cells.begin(), cells.end());
    for (std::vector<double>* values : {&cells, &tiled}) {
        std::sort(values->begin(), values->end());
        tq_jenks_tables tables;
        for (int k : {8, 7, 5, 3}) {
            const std::vector<double>& expected = minima[{values->size(), k}];
            ASSERT_EQ(expected.size(), std::size_t(k));
            quant_steps progress;
            std::vector<double> breaks;
            ASSERT_TRUE(tables.breaks(*values, static_cast<std::uint16_t>(k), breaks, progress));
            for (int c = 0; c < k; ++c) EXPECT_EQ(breaks[c], expected[c]) << values->size() << " in " << k << ": " << c;
        }
    }
}

}  // namespace
