// How legends write their numbers: rounded as a whole to the significant
// digits that keep them apart, the fixed form as the user asked, and how
// far each sign's scale of a proportional legend reaches.
#include "modules/area/prj/legend_numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/text/string.h"

namespace legend_numbers_test {

namespace {

std::vector<std::string> written(std::vector<double> values) {
    tq_legend_round(values);
    std::vector<std::string> out;
    for (const double v : values) {
        kel_string text;
        EXPECT_TRUE(tq_legend_number_text(v, true, 9, 2, text));
        out.push_back(text.to_utf8());
    }
    return out;
}

}  // namespace

// One legend's numbers, written in the automatic form.
TEST(LegendNumbers, RoundedToTheDigitsTheyNeed) {
    struct row {
        const char* what;
        std::vector<double> values;
        std::vector<std::string> texts;
    };
    const std::vector<row> rows = {
        {"steps of a proportional legend (the largest, half, a quarter)",
         {39250017, 19625008.5, 9812504.25},
         {"39 300 000", "19 600 000", "9 810 000"}},
        {"equal widths over births",
         {248, 248 + 7113.0 + 1.0 / 3, 248 + 2 * 7113.0 + 2.0 / 3, 21588},
         {"248", "7 360", "14 500", "21 600"}},
        {"close bounds keep more digits",
         {248, 2414, 5509, 11158, 20366, 21588},
         {"248", "2 414", "5 509", "11 160", "20 370", "21 590"}},
        {"numbers written exactly stay", {0.5, 10, 2000, 20000}, {"0.5", "10", "2 000", "20 000"}},
        {"small numbers", {0.00312, 0.00458, 0.0071}, {"0.00312", "0.00458", "0.0071"}},
        {"both signs", {13788, 8617.5, 3447, -500, -312.5, -125}, {"13 800", "8 620", "3 450", "-500", "-313", "-125"}},
        {"one number alone keeps three digits", {1234.5678}, {"1 230"}},
        {"equal numbers count once", {7.25, 7.25, 7.5}, {"7.25", "7.25", "7.5"}},
        {"zero stays", {0, 0.4, 1.0 / 7}, {"0", "0.4", "0.143"}},
    };
    for (const row& r : rows) EXPECT_EQ(written(r.values), r.texts) << r.what;
}

// Never more than the display form's nine digits; none for no numbers;
// numbers that are not finite count not.
TEST(LegendNumbers, DigitsAtMostNine) {
    EXPECT_EQ(tq_legend_significant_digits({}), tq_legend_most_digits);
    const std::vector<double> close = {1, 1 + 1e-12};
    EXPECT_EQ(tq_legend_significant_digits(close), 9);
    const std::vector<double> with_nan = {10, NAN, 20, INFINITY};
    EXPECT_EQ(tq_legend_significant_digits(with_nan), tq_legend_significant_digits(std::vector<double>{10, 20}));
    EXPECT_EQ(tq_round_significant(0, 1), 0);
    EXPECT_EQ(tq_round_significant(-0.07, 2), -0.07);
    EXPECT_EQ(tq_round_significant(149.5, 3), 150);
    EXPECT_EQ(tq_round_significant(-149.5, 2), -150);
}

// The fixed form is the user's: no rounding beyond its decimals.
TEST(LegendNumbers, TheFixedFormAsAsked) {
    kel_string text;
    ASSERT_TRUE(tq_legend_number_text(19625008.5, false, 9, 2, text, 2));
    EXPECT_EQ(text.to_utf8(), "19 625 008.50");
    ASSERT_TRUE(tq_legend_number_text(19625008.5, true, 9, 2, text, 3));
    EXPECT_EQ(text.to_utf8(), "19 600 000");
}

// Each sign's scale goes as far as its values, never past the reference;
// values of one sign keep the reference.
TEST(LegendNumbers, EachSignReachesItsOwnValues) {
    struct row {
        double smallest, largest, reference;
        double positive, negative;
    };
    for (const row& r : std::vector<row>{
             {-500, 13788, 13788, 13788, 500},    // one small negative flow
             {-9000, 300, 9000, 300, 9000},       // mostly negative
             {-500, 13788, 1000, 1000, 500},      // a reference the user gave
             {-500, 0, 500, 0, 500},              // nothing above 0
             {10, 13788, 13788, 13788, 13788},    // one sign
             {-13788, -10, 13788, 13788, 13788},  // all negative
         }) {
        const tq_legend_scale_tops tops = tq_legend_sign_tops(r.smallest, r.largest, r.reference);
        EXPECT_EQ(tops.positive, r.positive) << r.smallest << " " << r.largest;
        EXPECT_EQ(tops.negative, r.negative) << r.smallest << " " << r.largest;
    }
}

}  // namespace legend_numbers_test
