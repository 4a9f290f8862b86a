#include <gtest/gtest.h>

#include <cstdint>
#include <tuple>
#include <vector>

#include "base/graphics/color.h"
#include "modules/area/prj/mod_prj.h"

namespace class_colours_test {

namespace {

using rgb = std::tuple<int, int, int>;

rgb class_rgb(const kel_color* c) { return {c->red, c->green, c->blue}; }

// The table up to 55, then the rule (worked out by hand: red from the
// quarter and the parity, green from the quarter's parity, blue from the
// last digit, the tens and the multiples of 13).
TEST(DefaultClassColour, TableThenRule) {
    const std::vector<std::pair<std::int32_t, rgb>> cases = {
        {0, {235, 0, 0}},      {1, {0, 216, 195}},  {2, {255, 183, 0}},  {3, {188, 214, 48}},   {27, {30, 0, 153}},
        {55, {210, 255, 191}}, {56, {102, 0, 0}},   {58, {102, 180, 0}}, {60, {0, 0, 255}},     {61, {255, 0, 0}},
        {62, {0, 255, 0}},     {65, {153, 0, 255}}, {74, {0, 180, 180}}, {78, {204, 255, 255}}, {65535, {255, 255, 0}},
    };
    for (const auto& [index, expected] : cases) {
        const kel_color* c = tq_mod_prj::default_class_colour(index);
        ASSERT_NE(c, nullptr) << index;
        EXPECT_EQ(class_rgb(c), expected) << index;
        // A shared colour of the pool, with its hue, lightness and
        // saturation computed from the channels.
        EXPECT_EQ(c, kel_color_pool_get_rgb(c->red, c->green, c->blue)) << index;
    }
}

// Only the low 16 bits of the position count: -1 is 65535.
TEST(DefaultClassColour, LowSixteenBitsCount) {
    EXPECT_EQ(tq_mod_prj::default_class_colour(65536 + 56), tq_mod_prj::default_class_colour(56));
    EXPECT_EQ(tq_mod_prj::default_class_colour(-1), tq_mod_prj::default_class_colour(65535));
    EXPECT_EQ(tq_mod_prj::default_class_colour(65536), tq_mod_prj::default_class_colour(0));
}

}  // namespace

}  // namespace class_colours_test
