#include <gtest/gtest.h>

#include <string>

#include "base/tree/data_tree.h"
#include "modules/operations/regress/regress_form.h"

namespace regress_form_test {

// The text of the exact line Y = 2X, numbers in their short form, the
// catalogue's captions between them.
TEST(RegressForm, ResultTextOfTheExactLine) {
    tq_regress_results r;
    r.coeff_a = 2;
    r.coeff_b = 0;
    r.correlation = 1;
    r.average_x = 2;
    r.average_y = 4;
    r.variance_x = 0.5;
    r.variance_y = 2.25;
    EXPECT_EQ(tq_regress_result_text(r),
              "Y=aX+b \n  a=2\n  b=0\nCorrelation between X and Y :\n  1\nX average : 2\nY average : 4"
              "\nVariance of X : 0.5\nVariance of Y : 2.25");
    // Cleared numbers: variances 1.
    const std::string cleared = tq_regress_result_text({});
    EXPECT_NE(cleared.find("\n  a=0\n  b=0"), std::string::npos) << cleared;
    EXPECT_NE(cleared.find("Variance of X : 1\nVariance of Y : 1"), std::string::npos) << cleared;
}

// The numbers come from their keys whatever the order; a missing one, or
// one of another type, keeps its cleared value.
TEST(RegressForm, NumbersReadFromTheTree) {
    kel_owned<kel_data_tree> tree = kel_make<kel_data_tree>();
    ASSERT_TRUE(tree->set_child_double("correlation", -0.5));
    ASSERT_TRUE(tree->set_child_double("coeff_a", 3.25));
    ASSERT_TRUE(tree->set_child_integer("variance_x", 7));
    ASSERT_TRUE(tree->set_child_double("average_y", 12));
    const tq_regress_results r = tq_regress_read_results(*tree);
    EXPECT_EQ(r.coeff_a, 3.25);
    EXPECT_EQ(r.coeff_b, 0.0);
    EXPECT_EQ(r.correlation, -0.5);
    EXPECT_EQ(r.average_y, 12.0);
    EXPECT_EQ(r.variance_x, 1.0);
    EXPECT_EQ(r.variance_y, 1.0);
}

TEST(RegressForm, RowLabelsAndTheChartsShare) {
    EXPECT_EQ(tq_regress_row_label(1, "BIR79"), "X : BIR79");
    EXPECT_EQ(tq_regress_row_label(2, "SID79"), "Y : SID79");
    EXPECT_EQ(tq_regress_row_label(3, "more"), "Y : more");
    struct {
        int width, side;
    } const cases[] = {{500, 292}, {640, 376}, {0, 1}, {10, 1}, {1000, 592}};
    for (const auto& c : cases) EXPECT_EQ(tq_regress_chart_side(c.width), c.side) << c.width;
}

}  // namespace regress_form_test
