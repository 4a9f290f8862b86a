#include "widgets/colour/fill_interpolation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <tuple>
#include <vector>

#include "base/containers/list_view.h"
#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"

namespace {

struct hsl {
    int hue, lightness, saturation;
};

// A list of fills that deletes them with itself.
struct fill_list {
    kel_owned<kel_list> list = kel_make<kel_list>();
    std::vector<kel_owned<kel_gfill>> fills;

    kel_gfill* add() {
        fills.push_back(kel_make<kel_gfill>());
        kel_gfill* f = fills.back().get();
        EXPECT_NE(list->append(f), nullptr);
        return f;
    }
    // A fill whose shared colour holds exactly these hue, lightness and
    // saturation.
    kel_gfill* add(hsl c) {
        kel_gfill* f = add();
        kel_color colour;
        colour.set_hsl(static_cast<std::uint16_t>(c.hue), static_cast<std::uint8_t>(c.lightness),
                       static_cast<std::uint8_t>(c.saturation));
        f->color = kel_color_pool_get(colour);
        return f;
    }
    kel_gfill* at(std::uint32_t i) const { return kel_list_view<kel_gfill>(list.get()).at(i); }
};

// The red, green and blue of a colour given by hue, lightness and
// saturation.
std::tuple<int, int, int> rgb_of(hsl c) {
    kel_color colour;
    colour.set_hsl(static_cast<std::uint16_t>(c.hue), static_cast<std::uint8_t>(c.lightness),
                   static_cast<std::uint8_t>(c.saturation));
    return {colour.red, colour.green, colour.blue};
}

std::tuple<int, int, int> rgb_of(const kel_gfill* f) { return {f->color->red, f->color->green, f->color->blue}; }

std::vector<float> values_of(const kel_list* list) {
    std::vector<float> out;
    for (kel_list_node* n = list->first_node(); n; n = list->next_node(n)) out.push_back(kel_word_to_float(n->data));
    return out;
}

void set_hatch(kel_gfill* f, double a1, double a2, std::vector<float> line1, std::vector<float> line2,
               std::uint8_t weft) {
    f->set_angles(a1, a2);
    for (float v : line1) f->add_line1(v);
    for (float v : line2) f->add_line2(v);
    f->is_weft = weft;
    f->set_has_hatch(1);
}

struct colour_case {
    const char* name;
    hsl first, last;
    std::uint32_t count;
    std::vector<hsl> expected;  // worked out by hand
};

// Each fill receives the colour of the hue, lightness and saturation
// interpolated between the ends and truncated; the hue never wraps.
TEST(FillInterpolation, ColoursRunInHueLightnessAndSaturation) {
    const std::vector<colour_case> cases = {
        {"one fill: its own colour again", {200, 100, 150}, {200, 100, 150}, 1, {{200, 100, 150}}},
        {"two fills: the ends only", {30, 60, 90}, {270, 200, 10}, 2, {{30, 60, 90}, {270, 200, 10}}},
        {"red to blue through green",
         {0, 127, 255},
         {240, 127, 255},
         5,
         {{0, 127, 255}, {60, 127, 255}, {120, 127, 255}, {180, 127, 255}, {240, 127, 255}}},
        {"350 to 10 crosses the whole circle",
         {350, 127, 255},
         {10, 127, 255},
         5,
         {{350, 127, 255}, {265, 127, 255}, {180, 127, 255}, {95, 127, 255}, {10, 127, 255}}},
        // 191.5 and 80.5 are truncated.
        {"lightness ramp",
         {240, 247, 255},
         {240, 25, 255},
         5,
         {{240, 247, 255}, {240, 191, 255}, {240, 136, 255}, {240, 80, 255}, {240, 25, 255}}},
        // 127.5; 6.67 and 3.33 going down.
        {"saturation and a falling hue",
         {10, 100, 255},
         {0, 100, 0},
         4,
         {{10, 100, 255}, {6, 100, 170}, {3, 100, 85}, {0, 100, 0}}},
        {"saturation halves", {0, 100, 255}, {0, 100, 0}, 3, {{0, 100, 255}, {0, 100, 127}, {0, 100, 0}}},
    };
    for (const colour_case& c : cases) {
        SCOPED_TRACE(c.name);
        fill_list fills;
        fills.add(c.first);
        for (std::uint32_t i = 2; i < c.count; ++i) fills.add(hsl{123, 45, 67});
        if (c.count > 1) fills.add(c.last);
        kel_interpolate_fills(fills.list.get());
        ASSERT_EQ(fills.list->count(), c.expected.size());
        for (std::uint32_t i = 1; i <= c.count; ++i) {
            SCOPED_TRACE(i);
            const kel_gfill* f = fills.at(i);
            EXPECT_EQ(rgb_of(f), rgb_of(c.expected[i - 1]));
            // The colour is the pool's colour for those channels.
            EXPECT_EQ(f->color, kel_color_pool_get_rgb(f->color->red, f->color->green, f->color->blue));
            EXPECT_EQ(f->has_hatch, 0);
        }
    }
}

// Both ends usable: angles and the leading values are interpolated, the
// second list follows only where the angles differ, and every fill takes
// the first end's point-hatch flag. An end whose list 2 is short takes its
// list 1 values.
TEST(FillInterpolation, HatchesBetweenUsableEnds) {
    fill_list fills;
    set_hatch(fills.add(hsl{0, 100, 100}), 0, 90, {1, 3, 99}, {2, 4}, 0);
    fills.add(hsl{0, 100, 100});
    set_hatch(fills.add(hsl{0, 100, 100}), 90, 180, {5, 7}, {9}, 1);
    kel_interpolate_fills(fills.list.get());

    const kel_gfill* middle = fills.at(2);
    EXPECT_EQ(middle->has_hatch, 1);
    EXPECT_DOUBLE_EQ(middle->angle1, 45.0);
    EXPECT_DOUBLE_EQ(middle->angle2, 135.0);
    EXPECT_EQ(values_of(middle->desc_list1), (std::vector<float>{3, 5}));
    EXPECT_EQ(values_of(middle->desc_list2), (std::vector<float>{3.5f, 5.5f}));
    EXPECT_EQ(middle->is_weft, 0);

    const kel_gfill* first = fills.at(1);
    EXPECT_EQ(values_of(first->desc_list1), (std::vector<float>{1, 3}));  // the third value is dropped
    EXPECT_EQ(values_of(first->desc_list2), (std::vector<float>{2, 4}));
    const kel_gfill* last = fills.at(3);
    EXPECT_DOUBLE_EQ(last->angle1, 90.0);
    EXPECT_DOUBLE_EQ(last->angle2, 180.0);
    EXPECT_EQ(values_of(last->desc_list2), (std::vector<float>{5, 7}));
    EXPECT_EQ(last->is_weft, 0);  // the first fill's flag
}

TEST(FillInterpolation, EqualAnglesLeaveTheSecondListEmpty) {
    fill_list fills;
    set_hatch(fills.add(hsl{0, 100, 100}), 30, 30, {1, 1}, {2, 2}, 1);
    set_hatch(fills.add(hsl{0, 100, 100}), 30, 30, {3, 3}, {4, 4}, 1);
    set_hatch(fills.add(hsl{0, 100, 100}), 30, 30, {5, 5}, {6, 6}, 1);
    kel_interpolate_fills(fills.list.get());
    for (std::uint32_t i = 1; i <= 3; ++i) {
        EXPECT_EQ(fills.at(i)->desc_list2->count(), 0u) << i;
        EXPECT_EQ(fills.at(i)->has_hatch, 1);
    }
    EXPECT_EQ(values_of(fills.at(2)->desc_list1), (std::vector<float>{3, 3}));
}

// An end with a single line value is no hatch: with the other end plain,
// every fill loses its hatch. With exactly one usable end, no hatch
// changes.
TEST(FillInterpolation, HatchesWithoutTwoUsableEnds) {
    {
        fill_list fills;
        set_hatch(fills.add(hsl{0, 100, 100}), 10, 20, {1}, {}, 0);
        set_hatch(fills.add(hsl{0, 100, 100}), 10, 20, {1, 2}, {3, 4}, 0);
        fills.add(hsl{0, 100, 100});
        kel_interpolate_fills(fills.list.get());
        for (std::uint32_t i = 1; i <= 3; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(fills.at(i)->has_hatch, 0);
            EXPECT_EQ(fills.at(i)->desc_list1->count(), 0u);
            EXPECT_EQ(fills.at(i)->angle1, 0.0);
            EXPECT_EQ(fills.at(i)->is_weft, 1);
        }
    }
    {
        fill_list fills;
        set_hatch(fills.add(hsl{0, 100, 100}), 10, 20, {1, 2}, {}, 0);
        set_hatch(fills.add(hsl{0, 100, 100}), 70, 80, {8, 9, 10}, {}, 0);
        fills.add(hsl{0, 100, 100});
        kel_interpolate_fills(fills.list.get());
        EXPECT_EQ(values_of(fills.at(1)->desc_list1), (std::vector<float>{1, 2}));
        EXPECT_EQ(fills.at(2)->has_hatch, 1);
        EXPECT_DOUBLE_EQ(fills.at(2)->angle1, 70.0);
        EXPECT_EQ(values_of(fills.at(2)->desc_list1), (std::vector<float>{8, 9, 10}));
        EXPECT_EQ(fills.at(3)->has_hatch, 0);
    }
}

TEST(FillInterpolation, NullAndEmptyListsAreLeftAlone) {
    kel_interpolate_fills(nullptr);
    fill_list fills;
    kel_interpolate_fills(fills.list.get());
    EXPECT_EQ(fills.list->count(), 0u);
}

}  // namespace
