// The font chooser's field rules: sizes held to 0 .. 1000 with either
// decimal separator, angles folded into -180 .. 180, whole texts only.
#include "widgets/fonts/font_rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/text/string.h"

namespace {

// Checks the size and angle rules row by row, each table pairing an input with its expected
// result. Typed rows pass through this helper, whose owned string is a temporary that lives just
// until the comparison ends; numeric rows go straight to the fold.
kel_owned<kel_string> text(const char* utf8) {
    kel_owned<kel_string> s = kel_make<kel_string>();
    EXPECT_TRUE(s && s->set_utf8(utf8));
    return s;
}

}  // namespace

TEST(FontRules, SizeFieldTexts) {
    // Text that is not a number as a whole gives 0, not its leading part: "12abc" is 0, not 12.
    // "2000" is held to 1000, yet "1e999", too big for a double, gives 0.
    const std::vector<std::pair<const char*, double>> rows = {
        {"10,5", 10.5}, {"10.5", 10.5}, {"12.50", 12.5}, {"2000", 1000}, {"1000", 1000}, {" 14 ", 14},
        {"1e2", 100},   {"0", 0},       {"-3", 0},       {"12.", 0},     {".5", 0},      {"12abc", 0},
        {"abc", 0},     {"", 0},        {"-", 0},        {"1e999", 0},
    };
    for (const auto& [typed, size] : rows) {
        SCOPED_TRACE(typed);
        EXPECT_DOUBLE_EQ(kel_font_size_of_text(text(typed).get()), size);
    }
    EXPECT_EQ(kel_font_size_of_text(nullptr), 0.0);
}

TEST(FontRules, AngleFieldTexts) {
    // The fold is a remainder by 180 that keeps the sign: "200" gives 20 and "-2147483648" gives
    // -128. Exactly 180 and -180 stay, where a plain remainder would give 0.
    const std::vector<std::pair<const char*, std::int32_t>> rows = {
        {"270", 90},    {"-270", -90}, {"360", 0},         {"180", 180},
        {"-180", -180}, {"200", 20},   {"-200", -20},      {"-90", -90},
        {"+45", 45},    {" 30 ", 30},  {"-", 0},           {"", 0},
        {"12.5", 0},    {"90abc", 0},  {"99999999999", 0}, {"-2147483648", -2147483648 % 180},
    };
    for (const auto& [typed, angle] : rows) {
        SCOPED_TRACE(typed);
        EXPECT_EQ(kel_font_angle_of_text(text(typed).get()), angle);
    }
}

TEST(FontRules, AnglesSetFromNumbersFold) {
    // Fractions are dropped toward zero, so 359.9 gives 179.
    const std::vector<std::pair<double, std::int32_t>> rows = {
        {270, 90},
        {-270, -90},
        {360, 0},
        {180, 180},
        {-180, -180},
        {270.9, 90},
        {-270.5, -90},
        {359.9, 179},
        {45.7, 45},
        {-0.5, 0},
        {1e300, 0},
        {std::nan(""), 0},
        {std::numeric_limits<double>::infinity(), 0},
    };
    for (const auto& [angle, folded] : rows) {
        SCOPED_TRACE(angle);
        EXPECT_EQ(kel_font_fold_angle(angle), folded);
    }
}
