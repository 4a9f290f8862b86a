/*
 * Tests the record that computes a box plot and moments from an array of doubles and keeps its
 * results in a data tree. Most tests go through one helper, which sets the data count with reset
 * and then computes, because the record takes its count from reset and not from the array. Small
 * hand-worked arrays check exact results, and a file of reference cases checks the quartile rule
 * more widely. The tree tests write one record and read it into another, which takes over what the
 * tree holds in the right form and keeps its own values for the rest.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/tree/data_tree.h"
#include "data/math/bw_info.h"
#include "tests/data/math/reference_file.h"

namespace {

// One hand-worked plot. The exception positions index the values as given, not the sorted order:
// 13 in the last case is where -40 stands in the unsorted array.
struct box_case {
    const char* name;
    std::vector<double> values;
    double lower_quartile, median, upper_quartile;
    double lower_whisker, upper_whisker;
    std::vector<std::uint32_t> exception_positions;  // low ascending, then high descending
};

// Gives a computed record. The reset has to come first, since a new record has a data count of 0,
// which compute_box_plot refuses. The check is an EXPECT because ASSERT only works in functions
// that return void.
kel_owned<kel_bw_info> box_plot(const std::vector<double>& values) {
    kel_owned<kel_bw_info> r = kel_make<kel_bw_info>();
    r->reset(static_cast<std::uint32_t>(values.size()));
    EXPECT_TRUE(r->compute_box_plot(values));
    return r;
}

// Quartiles and the median interpolate at n p - 0.5; whiskers end at the
// most extreme values within 1.5 interquartile ranges, never inside the box;
// what lies beyond is listed, low ones ascending, then high ones descending,
// by position in the array given.
TEST(BoxWhiskers, OrderStatisticsWhiskersAndExceptions) {
    // With five values the upper quartile lies at 5 * 0.75 - 0.5 = 3.25, so for 1, 2, 3, 4, 100 it
    // is 4 + 0.25 * 96 = 28. A single value gives positions -0.25 and 0.25 around the only index,
    // 0, and both quartiles must then be that value.
    const box_case cases[] = {
        {"1..4: positions 0.5, 1.5, 2.5", {4, 1, 3, 2}, 1.5, 2.5, 3.5, 1, 4, {}},
        {"two values: the median halfway", {100, 0}, 0, 50, 100, 0, 100, {}},
        // Quartiles 1.75 and 28, step 39.375: nothing between 28 and the
        // fence, so the upper whisker stays at its quartile.
        {"one far value: positions 0.75, 2, 3.25", {1, 2, 3, 4, 100}, 1.75, 3, 28, 1, 28, {4}},
        {"one far low value", {0, 0, -100, 0, 0}, -25, 0, 0, -25, 0, {2}},
        {"one value", {7.5}, 7.5, 7.5, 7.5, 7.5, 7.5, {}},
        {"all equal: no step, no exception", {3, 3, 3, 3, 3, 3}, 3, 3, 3, 3, 3, {}},
        // Sorted: -40 -30 1 .. 12 50 60; quartiles at 3.5, 7.5 and 11.5;
        // step 12.
        {"exceptions on both sides",
         {5, 60, 1, -30, 2, 3, 4, 50, 6, 7, 8, 9, 10, -40, 11, 12},
         2.5,
         6.5,
         10.5,
         1,
         12,
         {13, 3, 1, 7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kel_owned<kel_bw_info> r = box_plot(c.values);
        // Exact comparison works here because the interpolation weights are quarters and the
        // values are small, so the expected results have exact binary forms.
        EXPECT_EQ(r->lower_quartile(), c.lower_quartile);
        EXPECT_EQ(r->median(), c.median);
        EXPECT_EQ(r->upper_quartile(), c.upper_quartile);
        EXPECT_EQ(r->lower_whisker(), c.lower_whisker);
        EXPECT_EQ(r->upper_whisker(), c.upper_whisker);
        // A wrong count must end the test, as the loop below indexes the record's lists by the
        // expected number.
        ASSERT_EQ(r->exception_count(), c.exception_positions.size());
        for (std::size_t e = 0; e < c.exception_positions.size(); ++e) {
            EXPECT_EQ(r->exception_positions()[e], c.exception_positions[e]);
            EXPECT_EQ(r->exception_values()[e], c.values[c.exception_positions[e]]);
        }
        // The sorted copy keeps where each value came from.
        ASSERT_EQ(r->sorted_values().size(), c.values.size());
        for (std::size_t i = 0; i < c.values.size(); ++i) {
            EXPECT_EQ(r->sorted_values()[i], c.values[r->sorted_positions()[i]]);
            if (i > 0) {
                EXPECT_LE(r->sorted_values()[i - 1], r->sorted_values()[i]);
            }
        }
    }
}

// The quartiles and the median are R's quantile(type = 5), for one to nine
// values, ties, negatives and values of every size
// (tests/fixtures/data/math/make_quartiles.sh).
TEST(BoxWhiskers, QuartilesAgreeWithR) {
    const auto cases = read_reference_cases(math_fixture("quartiles.txt"));
    // Keeps the test from passing without a check when the fixture yields too few cases.
    ASSERT_GE(cases.size(), 9u);
    for (const auto& [name, ref] : cases) {
        SCOPED_TRACE(name);
        const std::vector<double>& values = ref.at("values").values;
        const std::vector<double>& want = ref.at("quartiles").values;
        ASSERT_EQ(want.size(), 3u);
        kel_owned<kel_bw_info> r = box_plot(values);
        // The tolerance is relative for large results and absolute below 1: a wanted 1e6 allows
        // 1e-6, a wanted 0.001 still allows 1e-12.
        auto near = [](double got, double want) { EXPECT_NEAR(got, want, 1e-12 * std::max(1.0, std::fabs(want))); };
        near(r->lower_quartile(), want[0]);
        near(r->median(), want[1]);
        near(r->upper_quartile(), want[2]);
        // The whiskers frame the box.
        EXPECT_LE(r->lower_whisker(), r->lower_quartile());
        EXPECT_GE(r->upper_whisker(), r->upper_quartile());
    }
}

TEST(BoxWhiskers, MomentsTakePopulationForms) {
    // The mean is 40 / 8 = 5 and the squared distances from it are 9, 1, 1, 1, 0, 0, 4 and 16,
    // which add up to 32.
    kel_owned<kel_bw_info> r = box_plot({2, 4, 4, 4, 5, 5, 7, 9});
    EXPECT_EQ(r->minimum(), 2);
    EXPECT_EQ(r->maximum(), 9);
    EXPECT_EQ(r->extent(), 7);
    EXPECT_EQ(r->sum(), 40);
    EXPECT_EQ(r->average(), 5);
    EXPECT_EQ(r->variance(), 4);  // 32 / 8, not 32 / 7
    EXPECT_EQ(r->standard_deviation(), 2);
    EXPECT_EQ(r->data_count(), 8u);

    // Only the first data-count values count.
    r->reset(3);
    // An array longer than the count is accepted, and 1000 is left out: the average is 9 / 3.
    ASSERT_TRUE(r->compute_statistics(std::vector<double>{1, 2, 6, 1000}));
    EXPECT_EQ(r->maximum(), 6);
    EXPECT_EQ(r->average(), 3);
}

TEST(BoxWhiskers, NothingToComputeChangesNothing) {
    kel_owned<kel_bw_info> r = kel_make<kel_bw_info>();
    EXPECT_FALSE(r->compute_box_plot(std::vector<double>{1, 2}));  // data count 0
    r->reset(3);
    EXPECT_FALSE(r->compute_box_plot(std::vector<double>{1, 2}));  // fewer values than the count
    EXPECT_FALSE(r->compute_statistics({}));
    // The refused calls leave the extremes at their starting values, with the minimum above the
    // maximum, so an uncomputed record can be told from one that holds data.
    EXPECT_EQ(r->minimum(), 1e30);
    EXPECT_EQ(r->maximum(), -1e30);
    EXPECT_EQ(r->median(), 0);
    EXPECT_TRUE(r->sorted_values().empty());
}

TEST(BoxWhiskers, ResetForgetsTheExceptions) {
    kel_owned<kel_bw_info> r = box_plot({1, 2, 3, 4, 100});
    // Names are numbered from 1, while exception_positions and exception_values are indexed from
    // 0.
    ASSERT_TRUE(r->exception_names()->set_text(1, "far", kel_charset_win));
    ASSERT_EQ(r->exception_count(), 1u);
    r->reset(4);
    EXPECT_EQ(r->exception_count(), 0u);
    EXPECT_EQ(r->exception_names()->count(), 0u);
    EXPECT_EQ(r->data_count(), 4u);
    // The same record can be used again after a reset. The quartiles are now 1.5 and 3.5, so the
    // fences at -1.5 and 6.5 take in all four values.
    ASSERT_TRUE(r->compute_box_plot(std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(r->exception_count(), 0u);
}

// A value that compares with nothing sorts last and the whisker walks end
// at their quartiles, so no value is listed twice.
TEST(BoxWhiskers, NotANumberStaysInBounds) {
    const double nan = std::nan("");
    // Sorted, this is 1, 2, 3, nan, nan. The lower quartile at position 0.75 is 1.75, but the
    // upper one at 3.25 falls between the two NaNs, so the step and both fences are NaN too.
    kel_owned<kel_bw_info> r = box_plot({3, nan, 1, 2, nan});
    EXPECT_EQ(r->minimum(), 1);
    // Needs isnan, because a NaN is not equal even to itself and EXPECT_EQ would fail.
    EXPECT_TRUE(std::isnan(r->maximum()));
    EXPECT_EQ(r->lower_whisker(), 1);
    EXPECT_LE(r->exception_count(), 1u);
}

// Lists the names of a node's direct children in tree order, so that a comparison checks order as
// well as presence. Children are numbered from 1 up to and including child_count.
std::vector<std::string> child_names(const kel_data_tree* node) {
    std::vector<std::string> names;
    for (std::uint32_t i = 1; i <= node->child_count(); ++i)
        names.push_back(node->child_at(i)->name->get_text(kel_charset_win));
    return names;
}

TEST(BoxWhiskers, DataTreeFormRoundTrips) {
    ASSERT_TRUE(kel_data_tree_init_types());
    // Gives four exceptions, in the order -40, -30, 60, 50, so the names set below belong to -40
    // (1) and 60 (3).
    kel_owned<kel_bw_info> r = box_plot({5, 60, 1, -30, 2, 3, 4, 50, 6, 7, 8, 9, 10, -40, 11, 12});
    kel_string name("Population 1999");
    r->set_dad_name(&name);
    r->set_unavail_count(3);
    ASSERT_TRUE(r->exception_names()->set_text(1, "Lake", kel_charset_win));
    ASSERT_TRUE(r->exception_names()->set_text(3, "City", kel_charset_win));  // 2 and 4 unnamed

    kel_owned<kel_data_tree> tree = r->to_data_tree();
    ASSERT_TRUE(tree);
    EXPECT_TRUE(tree->is_type(kel_dt_untyped_list));
    EXPECT_EQ(child_names(tree.get()),
              (std::vector<std::string>{"dad_name", "data_count", "unavail_count", "min", "max", "extent", "sum",
                                        "average", "variance", "st_dev", "median", "quart_inf", "quart_sup",
                                        "whisk_inf", "whisk_sup", "except_pt", "except_idx", "except_names"}));

    kel_owned<kel_bw_info> back = kel_make<kel_bw_info>();
    EXPECT_TRUE(back->from_data_tree(tree.get()));
    EXPECT_TRUE(back->dad_name()->equals(&name));
    EXPECT_EQ(back->data_count(), 16u);
    EXPECT_EQ(back->unavail_count(), 3u);
    // Runs through the getters as member function pointers and compares exactly: the tree must
    // hold each double without rounding.
    for (auto field :
         {&kel_bw_info::minimum, &kel_bw_info::maximum, &kel_bw_info::extent, &kel_bw_info::sum, &kel_bw_info::average,
          &kel_bw_info::variance, &kel_bw_info::standard_deviation, &kel_bw_info::median, &kel_bw_info::lower_quartile,
          &kel_bw_info::upper_quartile, &kel_bw_info::lower_whisker, &kel_bw_info::upper_whisker})
        EXPECT_EQ(((*back).*field)(), ((*r).*field)());
    ASSERT_EQ(back->exception_count(), 4u);
    for (std::uint32_t e = 0; e < 4; ++e) {
        EXPECT_EQ(back->exception_values()[e], r->exception_values()[e]);
        EXPECT_EQ(back->exception_positions()[e], r->exception_positions()[e]);
    }
    // The gaps must come back as empty strings in their places; if they were dropped, City would
    // move from the third exception to the second.
    const char* names[] = {"Lake", "", "City", ""};
    for (std::uint32_t e = 1; e <= 4; ++e)
        EXPECT_STREQ(back->exception_names()->get_string(e)->get_text(kel_charset_win), names[e - 1]) << e;
    // The sorted copy is not part of the form.
    EXPECT_TRUE(back->sorted_values().empty());

    // Without exceptions the three lists are left out.
    kel_owned<kel_data_tree> plain = box_plot({1, 2, 3})->to_data_tree();
    // The 18 names above less the three lists and dad_name, which is left out as well because none
    // was set here.
    EXPECT_EQ(child_names(plain.get()).size(), 14u);
}

TEST(BoxWhiskers, ReadingKeepsWhatTheTreeDoesNotHold) {
    ASSERT_TRUE(kel_data_tree_init_types());
    kel_owned<kel_bw_info> r = box_plot({1, 2, 3, 4, 100});
    kel_owned<kel_data_tree> tree = r->to_data_tree();
    ASSERT_TRUE(tree);
    // A median of the wrong type and exception lists of different lengths.
    ASSERT_TRUE(tree->set_child_integer("median", 17));
    // The tree's one exception, 100 at position 4, now has two indices but still one value, so the
    // lists no longer match.
    ASSERT_TRUE(tree->find_child_named("except_idx")->set_child_integer_at(2, 9));

    // Quartiles 0 and 3 put the fences at -4.5 and 7.5, so -5 and 50 are exceptions. The median is
    // 1.5, unlike the tree's 17 or the 3 it held before.
    kel_owned<kel_bw_info> other = box_plot({-5, 0, 1, 2, 3, 50});
    ASSERT_EQ(other->exception_count(), 2u);
    const double median = other->median();
    // Unusable entries do not make the reading fail; each is passed over, while a good one such as
    // the maximum replaces the record's own.
    EXPECT_TRUE(other->from_data_tree(tree.get()));
    EXPECT_EQ(other->median(), median);
    EXPECT_EQ(other->maximum(), 100);
    // The exceptions are kept or replaced as a whole, so the record still has both of its own.
    ASSERT_EQ(other->exception_count(), 2u);
    EXPECT_EQ(other->exception_values()[0], -5);
}

}  // namespace
