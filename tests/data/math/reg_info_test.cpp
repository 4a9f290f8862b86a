#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "data/math/reg_info.h"
#include "tests/data/math/reference_file.h"

namespace {

kel_owned<kel_reg_info> regression(const std::vector<double>& x, const std::vector<double>& y,
                                   const std::vector<std::uint8_t>& mask) {
    kel_owned<kel_reg_info> r = kel_make<kel_reg_info>();
    r->set_count(static_cast<std::uint32_t>(x.size()));
    r->set_values(x, y);
    r->set_mask(mask);
    return r;
}

TEST(RegressionRecord, StartsEmpty) {
    kel_owned<kel_reg_info> r = kel_make<kel_reg_info>();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->count(), 0u);
    EXPECT_FALSE(r->has_values());
    EXPECT_EQ(r->mask_length(), 0u);
    EXPECT_EQ(r->slope(), 0.0);
    EXPECT_EQ(r->minimum_x(), 0.0);
    EXPECT_EQ(r->item_ids()->count(), 0u);
    EXPECT_EQ(r->item_names()->count(), 0u);
    EXPECT_EQ(r->x_title()->length(), 0u);
    EXPECT_EQ(r->y_title()->length(), 0u);
    EXPECT_FALSE(r->compute());
}

TEST(RegressionRecord, ExactLineWithAndWithoutMaskedItems) {
    kel_owned<kel_reg_info> r = regression({1, 2, 3}, {2, 4, 6}, {0, 0, 0});
    ASSERT_TRUE(r->compute());
    EXPECT_EQ(r->used(), 3u);
    EXPECT_DOUBLE_EQ(r->slope(), 2.0);
    EXPECT_NEAR(r->intercept(), 0.0, 1e-15);
    EXPECT_DOUBLE_EQ(r->correlation(), 1.0);
    for (double e : r->residuals()) EXPECT_NEAR(e, 0.0, 1e-15);
    // Population forms: divided by 3, not by 2.
    EXPECT_DOUBLE_EQ(r->variance_x(), 2.0 / 3);
    EXPECT_DOUBLE_EQ(r->variance_y(), 8.0 / 3);
    EXPECT_DOUBLE_EQ(r->covariance(), 4.0 / 3);
    EXPECT_DOUBLE_EQ(r->deviation_x(), std::sqrt(2.0 / 3));

    // The second item masked, and moved far off the line and the range: the
    // line and the extremes come from the two others.
    r = regression({1, 50, 3}, {2, -40, 6}, {0, 1, 0});
    ASSERT_TRUE(r->compute());
    EXPECT_EQ(r->used(), 2u);
    EXPECT_DOUBLE_EQ(r->slope(), 2.0);
    EXPECT_NEAR(r->intercept(), 0.0, 1e-15);
    EXPECT_EQ(r->residuals()[1], 0.0);
    EXPECT_EQ(r->minimum_x(), 1.0);
    EXPECT_EQ(r->maximum_x(), 3.0);
    EXPECT_EQ(r->minimum_y(), 2.0);
    EXPECT_EQ(r->maximum_y(), 6.0);
    EXPECT_EQ(r->sum_x(), 4.0);
    EXPECT_EQ(r->variance_x(), 1.0);
}

TEST(RegressionRecord, ConstantSeriesGiveNoLine) {
    struct {
        const char* name;
        std::vector<double> x, y;
        double mean_x;
    } const cases[] = {
        {"x equal", {4, 4, 4}, {1, 2, 3}, 4},
        {"y equal", {1, 2, 3}, {5, 5, 5}, 2},
        // 10007 times 0.1 does not add up exactly, even in long double: the
        // quotient misses 0.1 and would leave a variance of rounding noise
        // for the slope to be divided by.
        {"x equal, inexact sum", std::vector<double>(10007, 0.1), ramp(10007), 0.1},
        {"single item", {2}, {3}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kel_owned<kel_reg_info> r = regression(c.x, c.y, {});
        EXPECT_FALSE(r->compute());
        EXPECT_EQ(r->mean_x(), c.mean_x);
        EXPECT_EQ(r->used(), c.x.size());
        EXPECT_TRUE(r->variance_x() == 0 || r->variance_y() == 0);
        EXPECT_EQ(r->slope(), 0.0);  // left as it was
        EXPECT_EQ(r->correlation(), 0.0);
    }
}

TEST(RegressionRecord, MasksAndSeriesThatDoNotCoverTheItems) {
    // No mask: every item is used.
    kel_owned<kel_reg_info> r = regression({1, 2, 3, 4}, {1, 3, 2, 4}, {});
    ASSERT_TRUE(r->compute());
    EXPECT_EQ(r->used(), 4u);
    EXPECT_DOUBLE_EQ(r->slope(), 0.8);

    // A mask shorter than the items is refused and never read past its end.
    r->set_mask(std::vector<std::uint8_t>{0, 1});
    EXPECT_FALSE(r->compute());
    EXPECT_EQ(r->used(), 4u);  // nothing recomputed
    // A longer one is fine.
    r->set_mask(std::vector<std::uint8_t>{0, 0, 0, 1, 1, 1});
    ASSERT_TRUE(r->compute());
    EXPECT_EQ(r->used(), 3u);

    // Every item masked.
    r->set_mask(std::vector<std::uint8_t>{1, 1, 1, 1});
    EXPECT_FALSE(r->compute());
    EXPECT_EQ(r->used(), 0u);

    // The count raised after the values: the series no longer cover it.
    r->set_mask({});
    r->set_count(6);
    EXPECT_FALSE(r->compute());

    // Series shorter than the count are not taken.
    r->set_values(std::vector<double>{1, 2}, std::vector<double>{3, 4});
    EXPECT_TRUE(r->has_values());
    EXPECT_EQ(r->x_values().size(), 6u);
    for (double v : r->x_values()) EXPECT_EQ(v, 0.0);
    EXPECT_FALSE(r->compute());
}

TEST(RegressionRecord, AgreesWithR) {
    for (const auto& [name, ref] : read_reference_cases(math_fixture("regression.txt"))) {
        SCOPED_TRACE(name);
        std::vector<std::uint8_t> mask;
        for (double m : ref.at("mask").values) mask.push_back(static_cast<std::uint8_t>(m));
        kel_owned<kel_reg_info> r = regression(ref.at("x").values, ref.at("y").values, mask);
        ASSERT_TRUE(r->compute());
        auto near = [](double got, double want, double scale) { EXPECT_NEAR(got, want, 1e-10 * scale); };
        EXPECT_EQ(r->used(), ref.at("used").values[0]);
        near(r->mean_x(), ref.at("means").values[0], std::fabs(r->mean_x()));
        near(r->mean_y(), ref.at("means").values[1], std::fabs(r->mean_y()));
        near(r->variance_x(), ref.at("variances").values[0], r->variance_x());
        near(r->variance_y(), ref.at("variances").values[1], r->variance_y());
        near(r->covariance(), ref.at("covariance").values[0], r->deviation_x() * r->deviation_y());
        near(r->slope(), ref.at("line").values[0], std::fabs(r->slope()));
        // The intercept lies far from the data in one case; measure it
        // against the size of the fitted values.
        near(r->intercept(), ref.at("line").values[1], std::fabs(r->mean_y()) + std::fabs(r->slope() * r->mean_x()));
        near(r->correlation(), ref.at("correlation").values[0], 1);
        const std::vector<double>& residuals = ref.at("residuals").values;
        ASSERT_EQ(r->residuals().size(), residuals.size());
        for (std::size_t i = 0; i < residuals.size(); ++i) {
            EXPECT_NEAR(r->residuals()[i], residuals[i], 1e-8 * r->deviation_y()) << i;
            if (mask[i]) {
                EXPECT_EQ(r->residuals()[i], 0.0);
            }
        }
    }
}

}  // namespace
