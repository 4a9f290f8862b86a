// Rectangles: the measures on the box as stored, the polygon of the box
// without its stroke margin, the clipping of polygons to the box pass by
// pass, and what each device receives (native rectangle primitives, the
// order gradient, fill, outline).
#include <gtest/gtest.h>

#include <gd.h>

#include <string>
#include <vector>

#include "base/containers/typed_array.h"
#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "base/graphics/image.h"
#include "geometry/devices/figures.h"
#include "geometry/objects/vpoly.h"
#include "geometry/objects/vrect.h"
#include "tests/geometry/device_harness.h"
#include "tests/geometry/devices/recording_devices.h"
#include "tests/geometry/object_checks.h"

namespace {

using geometry_test::expect_points;
using geometry_test::make_poly;
using geometry_test::points;
using geometry_test::world_points;

// Leaves z at 0 and sets no style, so the stored box is exactly the given corners until a test
// calls set_thickness, which then widens it.
kel_owned<kel_vrect> make_rect(double x0, double y0, double x1, double y1) {
    auto r = kel_make<kel_vrect>();
    r->fit_into_box(kel_bounds({x0, y0, 0}, {x1, y1, 0}));
    return r;
}

// ------------------------------------------------------------------ model

TEST(VRect, MeasuresUseTheBoxAsStored) {
    // With no stroke the box is 10 by 4: 2 * (10 + 4) = 28 around, 10 * 4 = 40 inside.
    auto r = make_rect(0, 0, 10, 4);
    EXPECT_DOUBLE_EQ(r->get_length(), 28);
    EXPECT_DOUBLE_EQ(r->get_surface(), 40);
    // A width of 2 pushes each side out by half of it, giving a 12 by 6 box. Both measures follow
    // the grown box: 2 * (12 + 6) = 36 and 12 * 6 = 72.
    r->set_thickness(2);
    EXPECT_EQ(r->bounds.min, kel_vector(-1, -1, 0));
    EXPECT_EQ(r->bounds.max, kel_vector(11, 5, 0));
    EXPECT_DOUBLE_EQ(r->get_length(), 36);
    EXPECT_DOUBLE_EQ(r->get_surface(), 72);
    EXPECT_TRUE(r->is_rect());
    EXPECT_FALSE(r->is_poly());
}

TEST(VRect, CopiesCarryStyleAndBoxButNotTheFlag) {
    auto r = make_rect(0, 0, 10, 4);
    r->set_thickness(2);
    r->set_fill_color(kel_color_red);
    // The flag is moved away from 1 first, so the 1 expected on the copy cannot be a value carried
    // over from the source.
    r->set_flag(0);
    kel_owned<kel_vrect> copy(r->clone());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->flag, 1);
    EXPECT_EQ(copy->bounds.min, r->bounds.min);
    EXPECT_EQ(copy->bounds.max, r->bounds.max);
    // Stops the test on a missing attribute, because the next line reads through the pointer. The
    // same holds for the thickness below.
    ASSERT_TRUE(copy->get_fill_color());
    EXPECT_EQ(copy->get_fill_color()->color, kel_color_red);
    ASSERT_TRUE(copy->get_thickness());
    EXPECT_DOUBLE_EQ(copy->get_thickness()->width, 2);
}

TEST(VRect, ToPolygonTakesTheMarginOffAndLeavesTheBox) {
    auto r = kel_make<kel_vrect>();
    // The corners get different heights, 3 and 7, so the expected ring shows where each goes: the
    // lower left point takes 3, the upper right takes 7 and the two corners in between get 0.
    r->fit_into_box(kel_bounds({0, 0, 3}, {10, 4, 7}));
    r->set_thickness(2);
    kel_owned<kel_vpoly> p(r->to_polygon());
    ASSERT_TRUE(p);
    // The stored box is (-1, -1)-(11, 5) by now, and half the width comes off each side again. The
    // ring starts at the lower left corner, goes up first and ends by repeating its start.
    expect_points(*p, {{0, 0, 3}, {0, 4, 0}, {10, 4, 7}, {10, 0, 0}, {0, 0, 3}}, "to_polygon");
    EXPECT_TRUE(p->is_closed());
    EXPECT_DOUBLE_EQ(p->get_surface(), 40);
    EXPECT_EQ(r->bounds.min, kel_vector(-1, -1, 3));
    EXPECT_EQ(r->bounds.max, kel_vector(11, 5, 7));
}

// ------------------------------------------------------------------ clipping

TEST(VRect, ClipsPassByPass) {
    struct row {
        const char* what;
        points polygon;
        points expected;
    };
    // In the first row the slanted edges follow y = x + 5 and y = 15 - x. They meet the sides x =
    // 0 and x = 10 at y = 5, the height of the top, so the result is the whole box.
    const std::vector<row> rows = {
        // The triangle's edges to (5, 10) and from it only touch y = 5 at
        // their ends: no crossing points there.
        {"triangle over the top", {{-5, 0}, {5, 10}, {15, 0}, {-5, 0}}, {{0, 5}, {10, 5}, {10, 0}, {0, 0}, {0, 5}}},
        {"closed polygon inside", {{1, 1}, {4, 1}, {2, 3}, {1, 1}}, {{1, 1}, {4, 1}, {2, 3}, {1, 1}}},
        {"open polyline inside is closed", {{1, 1}, {4, 1}, {2, 3}}, {{1, 1}, {4, 1}, {1, 1}}},
        {"vertex on a side counts once", {{0, 2}, {5, 1}, {5, 3}, {0, 2}}, {{0, 2}, {5, 1}, {5, 3}, {0, 2}}},
        {"outside", {{20, 20}, {30, 20}, {25, 28}, {20, 20}}, {}},
        {"single point", {{1, 1}}, {}},
    };
    auto r = make_rect(0, 0, 10, 5);
    for (const row& c : rows) {
        auto p = make_poly(c.polygon);
        kel_owned<kel_vpoly> out(r->clip_polygon(p.get()));
        // A polygon wholly outside still gives an object, with no points in it, so callers test
        // the count and not the pointer.
        ASSERT_TRUE(out) << c.what;
        expect_points(*out, c.expected, c.what);
    }
    // A null polygon follows the same rule as one outside: the result is an empty polygon, not
    // null.
    kel_owned<kel_vpoly> none(r->clip_polygon(nullptr));
    ASSERT_TRUE(none);
    EXPECT_EQ(none->count(), 0u);
}

TEST(VRect, ClipKeepsZOfKeptPointsAndZeroesItOnCrossings) {
    auto r = make_rect(0, 0, 10, 10);
    // The edge from (20, 2) to (2, 8) reaches x = 10 after 10/18 of its way, at y = 2 + 6 * 10/18
    // = 16/3. The three vertices have different z, so a height that was kept or interpolated would
    // show in the comparison.
    auto p = make_poly({{2, 2, 4}, {20, 2, 6}, {2, 8, 5}, {2, 2, 4}});
    kel_owned<kel_vpoly> out(r->clip_polygon(p.get()));
    ASSERT_TRUE(out);
    // x <= 10 cuts the two edges through (20, 2): crossings at (10, 2) and
    // (10, 16/3), with z = 0 although both ends have another z.
    expect_points(*out, {{2, 2, 4}, {10, 2, 0}, {10, 16.0 / 3, 0}, {2, 8, 5}, {2, 2, 4}}, "z");
}

TEST(VRect, ClipsToTheBoxWithItsMargin) {
    auto r = make_rect(0, 0, 10, 10);
    r->set_thickness(4);  // the box is now (-2, -2)-(12, 12)
    // A strip one unit high from x = -5 to 5. Cut at the grown side x = -2 it keeps 7 units of
    // length, hence the area 7; cut at the bare side x = 0 it would keep 5.
    auto p = make_poly({{-5, 5}, {5, 5}, {5, 6}, {-5, 6}, {-5, 5}});
    kel_owned<kel_vpoly> out(r->clip_polygon(p.get()));
    ASSERT_TRUE(out);
    EXPECT_DOUBLE_EQ(out->bounds.min.x, -2);
    EXPECT_DOUBLE_EQ(out->get_surface(), 7);
}

// ------------------------------------------------------------------ drawing

kel_vrect* styled_rect() {
    // Returns a raw pointer the caller must hand on, to a page layer or to a kel_owned. The box is
    // set before the width, so it is stored as (9, 9)-(31, 21), while the drawings below work with
    // the bare (10, 10)-(30, 20).
    kel_vrect* r = kel_create<kel_vrect>();
    r->fit_into_box(kel_bounds({10, 10, 0}, {30, 20, 0}));
    r->set_fill_color(kel_color_red);
    r->set_thickness(2);
    r->set_stroke_color(kel_color_black);
    return r;
}

TEST(VRectDrawing, PostScriptUsesTheRectanglePath) {
    page100 f;
    kel_vrect* r = styled_rect();
    f.page.add_layer({r});
    // The path reads x, y, width, height of the box without margin. It is written twice, once for
    // the fill and once for the stroke, with the pen set up in between.
    EXPECT_EQ(f.page.postscript_body(),
              "255 0 0 col\n10 10 20 10 re fl\n2 lw\n0 lj\n0 0 0 col\n10 10 20 10 re st [] 0 sd\n");

    // A gradient and a hatch are clipped to the same path, before the fill.
    auto g = kel_make<kel_ggrad>();
    ASSERT_TRUE(g->positions->set_double(1, 0.0) && g->positions->set_double(2, 1.0) &&
                g->colors->set_color(1, kel_color_white) && g->colors->set_color(2, kel_color_blue));
    r->set_gradient(1, {0, 0, 0}, g->positions, g->colors);
    auto h = kel_make<kel_ghatch>();
    h->add_line1(2.0f);
    h->add_line1(1.0f);
    r->set_hatch(45, 0, h->desc_list1, h->desc_list2, 0);
    // The rectangle is changed through the pointer kept from before add_layer, and the page is
    // written a second time to pick up the gradient and hatch.
    const std::string body = f.page.postscript_body();
    const std::size_t gradient = body.find("gs\n10 10 20 10 re clip newpath\n2 lw\n");
    ASSERT_NE(gradient, std::string::npos) << body;
    // Both blocks open with the same clip path and differ in the line after it. Searching from
    // beyond the gradient's start makes this a check of the order too.
    const std::size_t hatch = body.find("gs\n10 10 20 10 re clip newpath\n255 0 0 col\n", gradient + 1);
    ASSERT_NE(hatch, std::string::npos) << body;
    EXPECT_EQ(body.find("re fl"), std::string::npos) << "the hatch replaces the plain fill";
    EXPECT_LT(hatch, body.find("2 lw\n0 lj\n0 0 0 col\n10 10 20 10 re st [] 0 sd\n"));
}

TEST(VRectDrawing, ScreenDrawsOneRectangleWithMitredPen) {
    page100 f;
    f.as_screen();
    kel_vrect* r = styled_rect();
    kel_vrect* dashed = kel_create<kel_vrect>();
    // Fractions show the rounding. Across, 50.4 and 60.6 go to 50 and 61, so 12 columns; down, 100
    // - 55.5 = 44.5 and 100 - 50.4 = 49.6 go to 45 and 50, so 6 rows.
    dashed->fit_into_box(kel_bounds({50.4, 50.4, 0}, {60.6, 55.5, 0}));
    // A width of 0 adds no margin to the box and still gives a pen of 1 in the calls below.
    dashed->set_thickness(0);
    dashed->set_stroke_color(kel_color_blue);
    auto d = kel_make<kel_gdash>();
    d->add_length(2.0f);
    d->add_length(3.0f);
    dashed->set_dash(d->desc_list);
    f.page.add_layer({r, dashed});
    recording_screen screen;
    f.page.draw(kel_device_ref(&screen));
    // y turned down: the rectangle (10, 10)-(30, 20) is (10, 80)-(30, 90),
    // nearest corners, both ends counted.
    EXPECT_EQ(screen.calls, (std::vector<std::string>{
                                "brush 255,0,0", "pen solid 2 0,0,0 miter", "rectangle 10,80 21x11", "brush none",
                                "pen user_dash 1 0,0,255 miter dashes 3 2", "rectangle 50,45 12x6"}));
}

TEST(VRectDrawing, RasterFillAndOutlineLandOnTheNearestPixels) {
    page100 f;
    kel_vrect* r = styled_rect();  // outline 2 pixels wide
    f.page.add_layer({r});
    kel_image image;
    ASSERT_TRUE(f.page.render_raster(image));
    // Gives the colour as text, so a failed comparison prints the three channels. Rows run down
    // from the top: world y 15 is row 85.
    auto at = [&](int x, int y) {
        std::uint8_t red, green, blue;
        image.get_pixel(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), &red, &green, &blue);
        return std::to_string(red) + "," + std::to_string(green) + "," + std::to_string(blue);
    };
    EXPECT_EQ(at(20, 85), "255,0,0");  // inside: world y 15
    EXPECT_EQ(at(10, 85), "0,0,0");    // the left side at x = 10
    EXPECT_EQ(at(20, 80), "0,0,0");    // the top at y = 100 - 20
    EXPECT_EQ(at(20, 90), "0,0,0");    // the bottom at y = 100 - 10
    // Three pixels outside the left side, beyond the reach of the outline, the page must still be
    // white; the next line does the same on the right.
    EXPECT_EQ(at(7, 85), "255,255,255");
    EXPECT_EQ(at(33, 85), "255,255,255");
}

TEST(VRectDrawing, RasterDashesShowAtEveryWidth) {
    // The top side at row 100 - 20 = 80, columns 10 to 30: a device width
    // below 1 is a hairline that takes GD's styled dash; 1.7 is one pixel
    // wide, cut into its dashes (it was drawn solid once).
    struct row {
        double width;
        bool gaps;
    };
    for (const row& r : std::vector<row>{{0.6, true}, {1.7, true}}) {
        page100 f;
        kel_vrect* rect = kel_create<kel_vrect>();
        rect->fit_into_box(kel_bounds({10, 10, 0}, {30, 20, 0}));
        rect->set_thickness(r.width);
        rect->set_stroke_color(kel_color_black);
        auto d = kel_make<kel_gdash>();
        d->add_length(2.0f);
        d->add_length(2.0f);
        rect->set_dash(d->desc_list);
        // The box is given with half the width included on every side, so taking the margin off
        // leaves the sides at 10, 20 and 30. For 1.7 it starts at 10 - 0.85 = 9.15.
        rect->fit_into_box(
            kel_bounds({10 - r.width / 2, 10 - r.width / 2, 0}, {30 + r.width / 2, 20 + r.width / 2, 0}));
        f.page.add_layer({rect});
        kel_image image;
        ASSERT_TRUE(f.page.render_raster(image));
        int white = 0;
        // Columns 10 and 30 are left out because the vertical sides run there and could hide or
        // imitate a dash.
        for (int x = 11; x < 30; ++x) {
            std::uint8_t red, green, blue;
            image.get_pixel(static_cast<std::uint16_t>(x), 80, &red, &green, &blue);
            white += red > 200;
        }
        EXPECT_EQ(white > 0, r.gaps) << r.width << ": " << white << " white pixels on the top side";
    }
}

TEST(VRectDrawing, NothingWithoutAViewAndTheBoxNeverChanges) {
    kel_owned<kel_vrect> loose(styled_rect());
    kel_image image;
    ASSERT_TRUE(image.create(true, 50, 50));
    // GD starts a true colour picture black, so it is painted white first; a drawing then shows as
    // a change of colour.
    gdImageFilledRectangle(image.gd_image, 0, 0, 49, 49, gdTrueColor(255, 255, 255));
    loose->draw_gd(&image);
    std::uint8_t r, g, b;
    // Row 35 of 50 is y = 15 counted from below, inside the red rectangle if it were drawn one to
    // one.
    image.get_pixel(20, 35, &r, &g, &b);
    EXPECT_EQ(r + g + b, 3 * 255);
    recording_screen screen;
    loose->draw_screen(&screen);
    EXPECT_TRUE(screen.calls.empty());

    // A box narrower than its stroke: drawing works on the box without
    // margin computed aside, so the box is the same after every drawing.
    page100 f;
    kel_vrect* narrow = kel_create<kel_vrect>();
    narrow->fit_into_box(kel_bounds({10, 10, 0}, {11, 11, 0}));
    narrow->set_thickness(4);
    narrow->set_stroke_color(kel_color_black);
    // set_thickness has just grown the box, so it is put back to 1 by 1. Taking 2 off every side
    // would leave a width of 1 - 4 = -3, which must not find its way into the stored box.
    narrow->fit_into_box(kel_bounds({10, 10, 0}, {11, 11, 0}));
    f.page.add_layer({narrow});
    // A copy, not a reference, so that it keeps the values from before the drawings.
    const kel_bounds before = narrow->bounds;
    kel_image page_image;
    ASSERT_TRUE(f.page.render_raster(page_image));
    (void)f.page.postscript_body();
    EXPECT_EQ(narrow->bounds.min, before.min);
    EXPECT_EQ(narrow->bounds.max, before.max);
}

}  // namespace
