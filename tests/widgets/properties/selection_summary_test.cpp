// What the properties dialog shows of a selection, without windows: the
// states of the fill pair, the thickness pair and the single attributes
// for objects met in a given order, and the crossing between the colour
// and text pages.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/graphics/color.h"
#include "geometry/objects/varrow.h"
#include "geometry/objects/vimage.h"
#include "geometry/objects/vtext.h"
#include "tests/view/view_test_support.h"
#include "widgets/properties/selection_summary.h"

namespace {

using state = kel_shared_state;

// The tests compare colours as pointers and call red() anew for each expectation, so they hold
// only while the pool hands out one object per RGB value.
const kel_color* red() { return kel_color_pool_get_rgb(255, 0, 0); }
const kel_color* blue() { return kel_color_pool_get_rgb(0, 0, 255); }

// A square with a fill (null: none) and a thickness (negative: none).
kel_owned<kel_vect_object> shape(const kel_color* fill, double thickness = -1, const kel_color* stroke = nullptr) {
    kel_owned<kel_vect_object> s(view_test::square(0, 0, 10));
    if (fill)
        s->set_fill_color(fill);
    else
        s->remove_fill_color();
    // The stroke goes whatever view_test::square() gave it, so a shape has one only where the
    // caller passes a colour.
    s->remove_stroke_color();
    // Zero would be set as a thickness; only a negative number skips the call. The cases without a
    // thickness rely on a new square carrying none of its own.
    if (thickness >= 0) s->set_thickness(thickness);
    if (stroke) s->set_stroke_color(stroke);
    return s;
}

kel_owned<kel_vect_object> text(double size, const kel_color* ink, const kel_color* background) {
    auto t = kel_make<kel_vtext>();
    kel_string words("w");
    t->set_text(&words);
    t->set_size(0, size);
    if (ink)
        t->set_stroke_color(ink);
    else
        t->remove_stroke_color();
    if (background)
        t->set_fill_color(background);
    else
        t->remove_fill_color();
    return kel_owned<kel_vect_object>(t.release());
}

// The digits are the integers behind kel_shared_state, presence before value, so reordering that
// enum changes the expected strings in the tests below.
std::string states(const kel_tristate& presence, const kel_tristate& value) {
    return std::to_string(int(presence.state)) + "/" + std::to_string(int(value.state));
}

TEST(PropertiesSummary, PairsAndSingleStatesFollowTheOrderOfTheObjects) {
    struct order_case {
        const char* what;
        std::function<std::vector<kel_owned<kel_vect_object>>()> objects;
        const char* fill;       // presence/value
        const char* thickness;  // presence/value
    };
    const order_case cases[] = {
        {"red, unfilled",
         [] {
             std::vector<kel_owned<kel_vect_object>> v;
             v.push_back(shape(red(), 1));
             v.push_back(shape(nullptr, 1));
             return v;
         },
         "2/2", "1/1"},
        {"red, blue, unfilled: every one had a fill before the last",
         [] {
             // Red and blue already differ when the unfilled square comes, and presence stays 1.
             // With a single colour before it, as in the case above, the same square takes
             // presence to 2.
             std::vector<kel_owned<kel_vect_object>> v;
             v.push_back(shape(red(), 1));
             v.push_back(shape(blue(), 1));
             v.push_back(shape(nullptr, 1));
             return v;
         },
         "1/2", "1/1"},
        {"unfilled, red, blue",
         [] {
             std::vector<kel_owned<kel_vect_object>> v;
             // The squares of the case before with the unfilled one moved to the front: presence
             // now ends at 2, so the result cannot be worked out from the set of objects without
             // their order.
             v.push_back(shape(nullptr, 1));
             v.push_back(shape(red(), 1));
             v.push_back(shape(blue(), 1));
             return v;
         },
         "2/2", "1/1"},
        {"thickness 1, 2, none: the thickness pair becomes mixed",
         [] {
             // Thicknesses 1 and 2 already differ when the last square comes, yet it takes
             // presence to 2, where the fill pair in the same position stays at 1/2. The two pairs
             // follow different rules.
             std::vector<kel_owned<kel_vect_object>> v;
             v.push_back(shape(red(), 1));
             v.push_back(shape(red(), 2));
             v.push_back(shape(red()));
             return v;
         },
         "1/1", "2/2"},
        {"no thickness anywhere",
         [] {
             std::vector<kel_owned<kel_vect_object>> v;
             v.push_back(shape(red()));
             v.push_back(shape(red()));
             return v;
         },
         "1/1", "0/0"},
    };
    for (const order_case& c : cases) {
        SCOPED_TRACE(c.what);
        kel_properties_summary summary(100);
        // The returned vector lives until the loop ends and takes its objects with it, so the
        // states below are read when the objects are gone.
        for (const auto& o : c.objects()) summary.consider(o.get());
        EXPECT_EQ(states(summary.fill_presence, summary.fill_value), c.fill);
        EXPECT_EQ(states(summary.thickness_presence, summary.thickness_value), c.thickness);
    }
}

TEST(PropertiesSummary, AttributesNoObjectConsidersStayMixed) {
    kel_properties_summary summary(100);
    auto picture = kel_make<kel_vimage>();
    ASSERT_TRUE(picture->create_image(true, 2, 2));
    summary.consider(picture.get());
    for (const kel_tristate* s : {&summary.curve, &summary.fill_value, &summary.hatch, &summary.stroke, &summary.font})
        EXPECT_EQ(s->state, state::mixed);
    EXPECT_FALSE(summary.arrow_seen);

    // Two arrows with other bends: mixed; one arrow: its bend.
    auto a = kel_make<kel_varrow>(), b = kel_make<kel_varrow>();
    // The two arrows differ only in the third number after the points, 2.0 against 3.0, and this
    // is the number curve_value gives back.
    a->set_shape(kel_vector(0, 0, 0), kel_vector(10, 0, 0), 0, 1, 2.0, 1, 1, 0.5);
    b->set_shape(kel_vector(0, 0, 0), kel_vector(10, 0, 0), 0, 1, 3.0, 1, 1, 0.5);
    // The mixed state seen after the picture does not stick: the first arrow turns it to one, and
    // only a second arrow with another bend makes it mixed again.
    summary.consider(a.get());
    EXPECT_EQ(summary.curve.state, state::one);
    EXPECT_DOUBLE_EQ(summary.curve_value, 2.0);
    summary.consider(b.get());
    EXPECT_EQ(summary.curve.state, state::mixed);
    EXPECT_TRUE(summary.arrow_seen);
}

// After a text the colour page takes the text's states; after a shape the
// text page takes the shape's.
TEST(PropertiesSummary, PagesCrossAfterEachObject) {
    {
        kel_properties_summary summary(100);
        auto t = text(6, red(), blue());
        summary.consider(t.get());
        EXPECT_EQ(summary.stroke.state, state::one);
        EXPECT_EQ(summary.stroke_colour, red());
        EXPECT_EQ(states(summary.fill_presence, summary.fill_value), "1/1");
        EXPECT_EQ(summary.fill_colour, blue());
        EXPECT_EQ(states(summary.thickness_presence, summary.thickness_value), "1/1");
        // A text's size stands as its thickness on the colour page. The block below goes the other
        // way, from thickness 3 to text size 3.
        EXPECT_DOUBLE_EQ(summary.thickness, 6);
    }
    {
        kel_properties_summary summary(100);
        auto s = shape(red(), 3, blue());
        summary.consider(s.get());
        EXPECT_EQ(summary.text_background.state, state::one);
        EXPECT_EQ(summary.background_colour, red());
        EXPECT_EQ(summary.text_colour.state, state::one);
        EXPECT_EQ(summary.text_colour_value, blue());
        EXPECT_EQ(summary.text_size.state, state::one);
        EXPECT_DOUBLE_EQ(summary.size, 3);
        // A text of another size after it: the sizes, and with them the
        // thicknesses, are mixed.
        auto t = text(6, blue(), red());
        // Ink and background repeat the square's stroke and fill, so 6 against 3 is the only
        // difference the summary can find.
        summary.consider(t.get());
        EXPECT_EQ(summary.text_size.state, state::mixed);
        EXPECT_EQ(states(summary.thickness_presence, summary.thickness_value), "2/2");
        EXPECT_EQ(summary.stroke.state, state::one) << "the same colour as the shape's stroke";
    }
}

}  // namespace
