#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "modules/operations/quant/quant_methods.h"
#include "tests/modules/operations/quant/quant_test_support.h"

namespace quant_methods_test {

namespace {

using u32s = std::vector<std::uint32_t>;
constexpr std::uint32_t none = tq_quant_no_start;

std::vector<double> doubles(std::initializer_list<double> values) { return values; }

std::vector<double> ramp(int first, int last) {
    std::vector<double> v;
    for (int i = first; i <= last; ++i) v.push_back(i);
    return v;
}

struct method_case {
    const char* name;
    tq_quant_method method;
    std::uint16_t class_nb;
    double factor;
    std::vector<double> values;
    std::vector<double> thresholds;
    u32s classes;
    u32s starts;
};

// The worked classifications: thresholds,
// the class of every value and the value each class starts at.
TEST(QuantMethods, WorkedTables) {
    const double r2 = std::sqrt(2.0);
    const method_case cases[] = {
        {"equal counts: 10 values in 3 classes of 4, 3 and 3",
         tq_quant_method::equal_counts,
         3,
         1,
         ramp(1, 10),
         doubles({1, 5, 8, 10}),
         {1, 1, 1, 1, 2, 2, 2, 3, 3, 3},
         {0, 4, 7}},
        {"equal counts: fewer values than classes",
         tq_quant_method::equal_counts,
         6,
         1,
         ramp(1, 5),
         doubles({1, 2, 3, 4, 5, 5, 5}),
         {1, 2, 3, 4, 5},
         {0, 1, 2, 3, 4, none}},
        {"equal counts: ties are split by rank",
         tq_quant_method::equal_counts,
         2,
         1,
         {4, 4, 4, 4, 9},
         doubles({4, 4, 9}),
         {1, 1, 1, 2, 2},
         {0, 3}},
        {"equal widths: a value on a threshold goes up",
         tq_quant_method::equal_widths,
         2,
         1,
         ramp(0, 4),
         doubles({0, 2, 4}),
         {1, 1, 2, 2, 2},
         {0, 2}},
        {"standard deviation: zero-width classes at both ends keep the extremes",
         tq_quant_method::standard_deviation,
         6,
         1,
         ramp(1, 5),
         doubles({1, 1, 3 - r2, 3, 3 + r2, 5, 5}),
         {1, 3, 4, 4, 6},
         {0, 1, 1, 2, 4, 4}},
        {"standard deviation, n odd: half-sigma steps",
         tq_quant_method::standard_deviation,
         5,
         1,
         ramp(1, 5),
         doubles({1, 1, 3 - 0.5 * r2, 3 + 0.5 * r2, 5, 5}),
         {1, 2, 3, 4, 5},
         {0, 1, 2, 3, 4}},
        {"standard deviation, factor 2",
         tq_quant_method::standard_deviation,
         2,
         2,
         ramp(1, 5),
         doubles({1, 3, 5}),
         {1, 1, 2, 2, 2},
         {0, 2}},
        {"zero-centred: thresholds below the minimum collapse onto it",
         tq_quant_method::standard_deviation_zero,
         4,
         1,
         {10, 11, 12, 13},
         doubles({10, 10, 10, 10, 13}),
         {1, 4, 4, 4},
         {0, 1, 1, 1}},
        {"recursive averages: nested means",
         tq_quant_method::recursive_averages,
         4,
         1,
         ramp(1, 8),
         doubles({1, 2.5, 4.5, 6.5, 8}),
         {1, 1, 2, 2, 3, 3, 4, 4},
         {0, 2, 4, 6}},
        {"recursive averages: a range that cannot split repeats the threshold before",
         tq_quant_method::recursive_averages,
         4,
         1,
         {1, 1, 1, 5},
         doubles({1, 1, 2, 2, 5}),
         {1, 1, 1, 4},
         {0, 3, 3, 3}},
        {"jenks: two clear groups",
         tq_quant_method::jenks,
         2,
         1,
         {1, 2, 3, 10, 11, 12},
         doubles({1, 10, 12}),
         {1, 1, 1, 2, 2, 2},
         {0, 3}},
        {"jenks: fewer values than classes",
         tq_quant_method::jenks,
         4,
         1,
         {3, 7},
         doubles({3, 7, 7, 7, 7}),
         {1, 2},
         {0, 1, none, none}},
        {"jenks: one class", tq_quant_method::jenks, 1, 1, {2, 5, 9}, doubles({2, 9}), {1, 1, 1}, {0}},
        {"jenks: one value", tq_quant_method::jenks, 3, 1, {4}, doubles({4, 4, 4, 4}), {1}, {0, none, none}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tq_quant_params params;
        params.method = c.method;
        params.class_nb = c.class_nb;
        params.stddev_factor = c.factor;
        tq_quant_lists lists;
        quant_steps progress;
        ASSERT_TRUE(tq_quantize(c.values, params, lists, progress));
        EXPECT_EQ(lists.automatic, c.thresholds);
        EXPECT_EQ(lists.classes, c.classes);
        EXPECT_EQ(lists.starts, c.starts);
    }
}

// A threshold keeps every digit of its value: a value on it goes to the
// class above, whichever way a single-precision store would round it (0.1
// up, 0.7 down; 111211789, the first value of a class of populations, to
// 111211792).
TEST(QuantMethods, AValueOnAThresholdGoesUpWhateverItsDigits) {
    tq_quant_lists lists;
    quant_steps progress;
    std::vector<double> thresholds = doubles({0, 0.1, 1});
    const std::vector<double> values = {0, 0.05, 0.1, 0.5, 1};
    ASSERT_TRUE(tq_quant_assign_classes(values, thresholds, 2, false, lists, progress));
    EXPECT_EQ(lists.classes, (u32s{1, 1, 2, 2, 2}));

    thresholds = doubles({32369558, 111211789, 198739269});
    const std::vector<double> people = {32369558, 97976603, 111211789, 198739269};
    ASSERT_TRUE(tq_quant_assign_classes(people, thresholds, 2, false, lists, progress));
    EXPECT_EQ(thresholds[1], 111211789.0);
    EXPECT_EQ(lists.classes, (u32s{1, 1, 2, 2}));

    thresholds = doubles({0, 0.7, 1});
    const std::vector<double> more = {0, 0.5, 0.7, 1};
    ASSERT_TRUE(tq_quant_assign_classes(more, thresholds, 2, false, lists, progress));
    EXPECT_EQ(lists.classes, (u32s{1, 1, 2, 2}));
}

TEST(QuantMethods, AssignmentClampsOnlyWhenAsked) {
    const std::vector<double> values = {5, 10, 15, 20, 25};
    tq_quant_lists lists;
    quant_steps progress;
    // Unclamped: an inner threshold beyond the maximum stays and leaves its
    // class empty; the maximum falls into the class below.
    std::vector<double> thresholds = doubles({0, 10, 20, 30, 0});
    ASSERT_TRUE(tq_quant_assign_classes(values, thresholds, 4, false, lists, progress));
    EXPECT_EQ(thresholds, doubles({5, 10, 20, 30, 25}));
    EXPECT_EQ(lists.classes, (u32s{1, 2, 2, 3, 3}));
    EXPECT_EQ(lists.starts, (u32s{0, 1, 3, none}));
    // Clamped: thresholds never fall below their predecessor nor rise above
    // the maximum.
    thresholds = doubles({0, 12, 8, 30, 0});
    ASSERT_TRUE(tq_quant_assign_classes(values, thresholds, 4, true, lists, progress));
    EXPECT_EQ(thresholds, doubles({5, 12, 12, 25, 25}));
    EXPECT_EQ(lists.classes, (u32s{1, 1, 3, 3, 4}));
    EXPECT_EQ(lists.starts, (u32s{0, 2, 2, 4}));
    // Leading empty classes all start at the first value.
    thresholds = doubles({0, 1, 2, 7, 0});
    ASSERT_TRUE(tq_quant_assign_classes(values, thresholds, 4, false, lists, progress));
    EXPECT_EQ(thresholds, doubles({5, 1, 2, 7, 25}));
    EXPECT_EQ(lists.classes, (u32s{3, 4, 4, 4, 4}));
    EXPECT_EQ(lists.starts, (u32s{0, 0, 0, 1}));
    // A threshold list of the wrong length is refused.
    thresholds = doubles({0, 1, 2});
    EXPECT_FALSE(tq_quant_assign_classes(values, thresholds, 4, false, lists, progress));
}

TEST(QuantMethods, CustomThresholdsAreFittedSortedAndNotClamped) {
    const std::vector<double> values = {5, 10, 15, 20, 25};
    tq_quant_lists lists;
    quant_steps progress;
    // Out of order: the inner entries are sorted, the ends become the
    // extremes, the class beyond the maximum stays empty.
    lists.custom = doubles({0, 30, 10, 20, 0});
    ASSERT_TRUE(tq_quantize_custom(values, 4, lists, progress));
    EXPECT_EQ(lists.custom, doubles({5, 10, 20, 30, 25}));
    EXPECT_EQ(lists.classes, (u32s{1, 2, 2, 3, 3}));
    EXPECT_EQ(lists.starts, (u32s{0, 1, 3, none}));
    // Too short: padded with 0.0, which sorts to the front of the inner
    // entries; the automatic list is brought to the same length.
    lists.custom = doubles({0, 12});
    lists.automatic = doubles({1});
    ASSERT_TRUE(tq_quantize_custom(values, 3, lists, progress));
    EXPECT_EQ(lists.custom, doubles({5, 0, 12, 25}));
    EXPECT_EQ(lists.automatic.size(), 4u);
    EXPECT_EQ(lists.classes, (u32s{2, 2, 3, 3, 3}));
    // Too long: cut from the end. In order: left as given.
    lists.custom = doubles({0, 8, 16, 99, 99, 99});
    ASSERT_TRUE(tq_quantize_custom(values, 3, lists, progress));
    EXPECT_EQ(lists.custom, doubles({5, 8, 16, 25}));
    EXPECT_EQ(lists.classes, (u32s{1, 2, 2, 3, 3}));
}

// All values the same (7): every method but
// equal counts and custom thresholds puts everything into class 1 with all
// thresholds 7; equal counts spreads by rank; custom thresholds of 0 send
// everything to the last class.
TEST(QuantMethods, AllValuesEqual) {
    const std::vector<double> values(6, 7.0);
    for (auto method :
         {tq_quant_method::equal_widths, tq_quant_method::recursive_averages, tq_quant_method::standard_deviation,
          tq_quant_method::standard_deviation_zero, tq_quant_method::jenks}) {
        SCOPED_TRACE(static_cast<int>(method));
        tq_quant_params params;
        params.method = method;
        params.class_nb = 4;
        tq_quant_lists lists;
        quant_steps progress;
        ASSERT_TRUE(tq_quantize(values, params, lists, progress));
        EXPECT_EQ(lists.automatic, std::vector<double>(5, 7.0));
        EXPECT_EQ(lists.classes, u32s(6, 1));
        EXPECT_EQ(lists.starts, (u32s{0, none, none, none}));
    }
    tq_quant_params params;
    params.class_nb = 3;
    tq_quant_lists lists;
    quant_steps progress;
    params.method = tq_quant_method::equal_counts;
    ASSERT_TRUE(tq_quantize(values, params, lists, progress));
    EXPECT_EQ(lists.classes, (u32s{1, 1, 2, 2, 3, 3}));
    params.method = tq_quant_method::custom;
    lists.custom = doubles({0, 0, 0, 0});
    ASSERT_TRUE(tq_quantize(values, params, lists, progress));
    EXPECT_EQ(lists.classes, u32s(6, 3));
    EXPECT_EQ(lists.starts, (u32s{0, 0, 0}));
}

TEST(QuantMethods, RecursiveAveragesRoundTheClassCountToAPowerOfTwo) {
    const std::pair<std::uint16_t, std::uint16_t> counts[] = {{1, 8},  {2, 2},   {3, 4},     {5, 4},        {6, 8},
                                                              {11, 8}, {12, 16}, {200, 256}, {16384, 16384}};
    const std::vector<double> values = ramp(1, 40);
    for (auto [given, made] : counts) {
        std::uint16_t class_nb = given;
        tq_quant_lists lists;
        quant_steps progress;
        ASSERT_TRUE(tq_quantize_recursive_averages(values, class_nb, lists, progress)) << given;
        EXPECT_EQ(class_nb, made) << given;
        EXPECT_EQ(lists.automatic.size(), std::size_t(made) + 1) << given;
        EXPECT_EQ(lists.starts.size(), made) << given;
    }
    // Through the entry point the parameters take the new count.
    tq_quant_params params;
    params.method = tq_quant_method::recursive_averages;
    params.class_nb = 5;
    tq_quant_lists lists;
    quant_steps progress;
    ASSERT_TRUE(tq_quantize(values, params, lists, progress));
    EXPECT_EQ(params.class_nb, 4);
}

// A range of equal values is split at their value, even where their
// computed mean rounds above it (three 0.1s): one class takes them all.
TEST(QuantMethods, RecursiveAveragesSplitRangesOfEqualValues) {
    for (const auto& [count, value] : {std::pair{3, 0.1}, std::pair{4, 0.1}, std::pair{4, 0.7}, std::pair{7, 0.3}}) {
        SCOPED_TRACE(std::to_string(count) + " x " + std::to_string(value));
        std::uint16_t class_nb = 4;
        tq_quant_lists lists;
        quant_steps progress;
        ASSERT_TRUE(tq_quantize_recursive_averages(std::vector<double>(count, value), class_nb, lists, progress));
        EXPECT_EQ(lists.automatic, std::vector<double>(5, value));
        EXPECT_EQ(lists.classes, u32s(count, 1));
    }
}

TEST(QuantMethods, EntryPointRefusesWhatNoMethodCanDo) {
    tq_quant_method method{};
    EXPECT_FALSE(tq_quant_method_of(800, method));
    EXPECT_FALSE(tq_quant_method_of(808, method));
    ASSERT_TRUE(tq_quant_method_of(807, method));
    EXPECT_EQ(method, tq_quant_method::jenks);

    tq_quant_params params;
    tq_quant_lists lists;
    quant_steps progress;
    EXPECT_FALSE(tq_quantize({}, params, lists, progress));
    params.class_nb = 0;
    EXPECT_FALSE(tq_quantize(std::vector<double>{1, 2}, params, lists, progress));
    params.class_nb = 2;
    params.method = static_cast<tq_quant_method>(900);
    EXPECT_FALSE(tq_quantize(std::vector<double>{1, 2}, params, lists, progress));
}

// Tables beyond tq_jenks_table_limit are refused; a map of more than a
// million values is classified.
TEST(QuantMethods, JenksRefusesTablesBeyondItsLimits) {
    tq_quant_lists lists;
    quant_steps progress;
    // 200,000 values in 16384 classes would need 39 GB of tables.
    const std::vector<double> many(200000, 1.0);
    EXPECT_FALSE(tq_quantize_jenks(many, 16384, lists, progress));
    std::vector<double> more(1100000);
    for (std::size_t i = 0; i < more.size(); ++i) more[i] = double((i / 100000) * (i / 100000));
    ASSERT_TRUE(tq_quantize_jenks(more, 2, lists, progress));
    EXPECT_EQ(lists.automatic, (std::vector<double>{0, 49, 100}));
}

// Every method gives up at a stop request, whichever loop it is in.
TEST(QuantMethods, EveryMethodStopsOnRequest) {
    const std::vector<double> values = ramp(1, 50);
    for (std::uint32_t code = 801; code <= 807; ++code) {
        for (std::uint64_t after : {0u, 10u, 49u}) {
            tq_quant_params params;
            ASSERT_TRUE(tq_quant_method_of(code, params.method));
            params.class_nb = 5;
            tq_quant_lists lists;
            quant_steps progress(after);
            EXPECT_FALSE(tq_quantize(values, params, lists, progress)) << code << " after " << after;
        }
    }
}

// Progress: the method's total (k steps per value plus the caller's base,
// then the classes recorded) and one step per value walked.
TEST(QuantMethods, ProgressCountsTheMethodsSteps) {
    const std::vector<double> values = ramp(1, 10);
    const std::pair<std::uint32_t, std::uint64_t> totals[] = {
        {801, 4 * 10 + 10}, {803, 4 * 10 + 10}, {805, 6 * 10 + 10}, {807, 5 * 10 + 10}};
    for (auto [code, total] : totals) {
        tq_quant_params params;
        ASSERT_TRUE(tq_quant_method_of(code, params.method));
        params.class_nb = 3;
        tq_quant_lists lists;
        quant_steps progress;
        progress.set_base(7);
        ASSERT_TRUE(tq_quantize(values, params, lists, progress));
        EXPECT_EQ(progress.total(), 7 + total) << code;
        EXPECT_LE(progress.done(), progress.total()) << code;
    }
    quant_steps empty;
    empty.begin(4, 0);
    EXPECT_EQ(empty.total(), 1000000u);
}

// The Jenks method against the full table walk, done the plain way, on
// series full of ties (small integers, long runs), of clustered reals and
// with a large offset (where rounding is coarsest), short ones and long
// ones (a column walks its candidates 64 at a time and stops early only on
// longer rows): the same breaks every time.
TEST(QuantJenks, SameBreaksAsTheFullTableWalk) {
    std::mt19937_64 random(807);
    struct series {
        const char* kind;
        std::vector<double> values;
    };
    std::vector<series> all;
    for (int round = 0; round < 36; ++round) {
        const std::size_t count = round < 24 ? 2 + random() % 60 : 150 + random() % 500;
        std::vector<double> ties(count), reals(count), offset(count);
        std::uniform_int_distribution<int> small(0, round % 2 ? 6 : 40);
        std::lognormal_distribution<double> skewed(2.0, 1.0);
        std::normal_distribution<double> near(0, 1);
        for (std::size_t i = 0; i < count; ++i) {
            ties[i] = small(random);
            reals[i] = skewed(random);
            offset[i] = 1e9 + near(random);
        }
        all.push_back({"ties", ties});
        all.push_back({"reals", reals});
        all.push_back({"offset", offset});
    }
    std::vector<double> big(1500);
    std::lognormal_distribution<double> skewed(5.0, 1.5);
    for (double& x : big) x = std::round(skewed(random) * 10) / 10;
    all.push_back({"large", big});

    for (auto& s : all) {
        std::sort(s.values.begin(), s.values.end());
        for (std::uint16_t n : {1, 2, 3, 5, 7}) {
            tq_quant_lists lists;
            quant_steps progress;
            ASSERT_TRUE(tq_quantize_jenks(s.values, n, lists, progress));
            std::vector<double> expected = plain_jenks_thresholds(s.values, n);
            std::vector<double> clamped = expected;
            quant_steps more;
            tq_quant_lists other;
            ASSERT_TRUE(tq_quant_assign_classes(s.values, clamped, n, true, other, more));
            EXPECT_TRUE(as_good_as_the_walk(s.values, lists.automatic, clamped, n, std::string(s.kind) != "offset"))
                << s.kind << " N " << s.values.size() << " n " << n;
        }
    }
}

}  // namespace

}  // namespace quant_methods_test
