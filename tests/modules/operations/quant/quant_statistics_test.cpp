#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "modules/operations/quant/quant_methods.h"
#include "tests/modules/operations/quant/quant_test_support.h"

namespace {

using u32s = std::vector<std::uint32_t>;

struct statistics_case {
    const char* name;
    std::vector<double> values;
    std::vector<double> thresholds;
    u32s starts;
    u32s counts;
    double jenks, tai, inter_grp, intra_grp;
};

// Worked by hand. The class of zeros from 0 to 5 takes 2.5 as its mean in
// every statistic; classes of zero width add nothing to the Jenks factor;
// with no more values than classes the within-class variance is 0.
TEST(QuantStatistics, WorkedExamples) {
    constexpr std::uint32_t none = tq_quant_no_start;
    const statistics_case cases[] = {
        // Means 2 and 11, overall 6.5: |9/2 - 9/5.5| / 2; 1 - 4/27;
        // 3 (4.5^2) + 3 (4.5^2); 4 / (6 - 2).
        {"two groups", {1, 2, 3, 10, 11, 12}, {1, 10, 12}, {0, 3}, {3, 3}, (4.5 - 9 / 5.5) / 2, 1 - 4.0 / 27, 121.5, 1},
        // Class 1: |5/2.5 - 5/2.5| = 0; class 2: |5/10 - 5/7.5|. A = 3 x 2.5,
        // B = 3 x 2.5 + 7.5; 3 (2.5 - 2.5)^2 + (10 - 2.5)^2; 3 x 2.5^2 / 2.
        {"a class averaging 0",
         {0, 0, 0, 10},
         {0, 5, 10},
         {0, 3},
         {3, 1},
         (5 / 7.5 - 0.5) / 2,
         1 - 7.5 / 15,
         56.25,
         18.75 / 2},
        // Means 1, 2, -, 4.5, overall 3: only class 4 counts, |2/4.5 - 2/4|;
        // A = 1, B = 6; (4 + 1 + 2 x 1.5^2) / 3.
        {"empty and zero-width classes",
         {1, 2, 4, 5},
         {1, 1, 3, 3, 5},
         {0, 1, 2, 2},
         {1, 1, 0, 2},
         (0.5 - 2 / 4.5) / 4,
         1 - 1.0 / 6,
         9.5 / 3,
         0},
        {"all values equal", {7, 7, 7}, {7, 7, 7}, {0, none}, {3, 0}, 0, 1, 0, 0},
        {"one class", {1, 3}, {1, 3}, {0}, {2}, 0, 0, 0, 2},
        // Class 1 = {1, 2}: mean 1.5, |4/1.5 - 4/3|; overall mean 8/3:
        // A = 1, B = 14/3; 2 (7/6)^2 + (7/3)^2 = 49/6. No degree of freedom
        // is left for the within-class variance.
        {"as many values as classes",
         {1, 2, 5},
         {1, 5, 5, 5},
         {0, 2, none},
         {2, 1, 0},
         (4 / 1.5 - 4 / 3.0) / 3,
         11.0 / 14,
         49.0 / 12,
         0},
        {"fewer values than classes",
         {1, 2, 5},
         {1, 5, 5, 5, 5},
         {0, 2, none, none},
         {2, 1, 0, 0},
         (4 / 1.5 - 4 / 3.0) / 4,
         11.0 / 14,
         49.0 / 18,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tq_quant_statistics s;
        quant_steps progress;
        const auto n = static_cast<std::uint16_t>(c.starts.size());
        ASSERT_TRUE(tq_quant_compute_statistics(c.values, c.thresholds, c.starts, n, s, progress));
        EXPECT_EQ(s.counts, c.counts);
        EXPECT_NEAR(s.jenks_factor, c.jenks, 1e-12);
        EXPECT_NEAR(s.tai_factor, c.tai, 1e-12);
        EXPECT_NEAR(s.between_class_variance, c.inter_grp, 1e-12);
        EXPECT_NEAR(s.within_class_variance, c.intra_grp, 1e-12);
    }
}

TEST(QuantStatistics, RefusesInconsistentClassesAndStops) {
    const std::vector<double> values = {1, 2, 3};
    const std::vector<double> thresholds = {1, 2, 3};
    tq_quant_statistics s;
    s.tai_factor = 42;
    quant_steps progress;
    EXPECT_FALSE(tq_quant_compute_statistics(values, thresholds, u32s{0}, 2, s, progress));
    EXPECT_FALSE(tq_quant_compute_statistics({}, thresholds, u32s{0, 1}, 2, s, progress));
    EXPECT_FALSE(tq_quant_compute_statistics(values, std::vector<double>{1, 3}, u32s{0, 1}, 2, s, progress));
    EXPECT_FALSE(tq_quant_compute_statistics(values, thresholds, u32s{1, 2}, 2, s, progress));
    quant_steps stopping(1);
    EXPECT_FALSE(tq_quant_compute_statistics(values, thresholds, u32s{0, 1}, 2, s, stopping));
    EXPECT_EQ(s.tai_factor, 42);
    EXPECT_TRUE(s.counts.empty());
}

}  // namespace
