// Points: the box that follows the view's pick length, snapping, moves,
// what does not apply to a point, the pixel symbol's arithmetic, and the
// symbol each device receives.
#include <gtest/gtest.h>

#include <gd.h>

#include <string>
#include <vector>

#include "base/graphics/color.h"
#include "base/graphics/image.h"
#include "base/text/string.h"
#include "geometry/devices/figures.h"
#include "geometry/objects/vpoint.h"
#include "tests/base/graphics/swf_reader.h"
#include "tests/geometry/device_harness.h"
#include "tests/geometry/devices/recording_devices.h"
#include "tests/support/scratch_folder.h"

namespace {

// A view whose pick length (ten device units) is the given world length.
struct view_with_pick {
    // Scales the view from the wanted pick length. For pick 2 the side is 20 world units across
    // 100 device units, so ten device units cover 2 world units. The tests compare sizes and boxes
    // against this same number, which is why the first test asserts hit_tolerance before anything
    // else.
    explicit view_with_pick(double pick) {
        const double side = 100 * pick / 10;  // 100 device units show `side` world units
        view.set_keep_y_direction(true);
        view.set_extent_and_device_area(kel_bounds({0, 0, 0}, {side, side, 0}), kel_bounds({0, 0, 0}, {100, 100, 0}));
        view.zoom_to_rect(kel_bounds({0, 0, 0}, {side, side, 0}));
    }
    // Its address is what the tests pass to set_display, so a view_with_pick has to outlive the
    // points attached to it. The tests declare it before the point and detach the point with
    // remove_display at the end.
    kel_view_model view;
};

// Returns a raw pointer that the caller must place: the tests either wrap it in kel_owned or hand
// it to a page with add_layer. The point has no view yet, so its symbol size and pick box are not
// set up here.
kel_vpoint* point_at(double x, double y, double z = 0) {
    kel_vpoint* p = kel_create<kel_vpoint>();
    p->move_to({x, y, z});
    return p;
}

// ------------------------------------------------------------------ model

TEST(VPoint, AttachingSizesTheBoxToThePickLength) {
    // Pick length 2 means the box extends by half of it, 1, to each side of the position: x 10
    // becomes 9 to 11 and y 20 becomes 19 to 21. In z the box stays flat at 5.
    view_with_pick v(2);
    ASSERT_NEAR(v.view.hit_tolerance, 2, 1e-12);
    kel_owned<kel_vpoint> p(point_at(10, 20, 5));
    // Before attachment the box is the point itself, carried by the moves.
    EXPECT_EQ(p->bounds.min, kel_vector(10, 20, 5));
    EXPECT_EQ(p->bounds.max, kel_vector(10, 20, 5));
    p->set_display(&v.view, nullptr, nullptr);
    EXPECT_NEAR(p->symbol_size, 2, 1e-12);
    EXPECT_NEAR(p->bounds.min.x, 9, 1e-12);
    EXPECT_NEAR(p->bounds.min.y, 19, 1e-12);
    EXPECT_NEAR(p->bounds.max.x, 11, 1e-12);
    EXPECT_NEAR(p->bounds.max.y, 21, 1e-12);
    EXPECT_EQ(p->bounds.min.z, 5);
    EXPECT_EQ(p->bounds.max.z, 5);
    // The box grew evenly around the position, so the centroid has to stay exactly on it, z
    // included.
    EXPECT_EQ(p->get_centroid(), kel_vector(10, 20, 5));
    p->remove_display();
}

// The window is a square of one pick length to each side, borders included, not a circle: (9, 21)
// is about 1.41 away from (10, 20) and still snaps, while (11.1, 20) misses by x alone.
TEST(VPoint, SnapsWithinThePickLengthOnBothAxes) {
    view_with_pick v(1);
    kel_owned<kel_vpoint> p(point_at(10, 20, 3));
    kel_vector out{-1, -1, -1};
    // The point lies right under the probe, so the missing view is what makes this fail: the pick
    // length comes from the view.
    EXPECT_FALSE(p->snap_to_vertex({10, 20, 0}, out)) << "not shown in a view";
    p->set_display(&v.view, nullptr, nullptr);
    struct row {
        double x, y;
        bool snaps;
    };
    for (const row& r : std::vector<row>{
             {10.9, 20.0, true}, {11.1, 20.0, false}, {11.0, 19.0, true}, {9.0, 21.0, true}, {10.0, 21.01, false}}) {
        // Reset for each row, so that the second check can tell an untouched result from a snapped
        // one. On a miss the caller's vector must stay as it was.
        out = {-1, -1, -1};
        // The probe's z of 99 plays no part in the decision, and a snap returns the point's own z,
        // 3.
        EXPECT_EQ(p->snap_to_vertex({r.x, r.y, 99}, out), r.snaps) << r.x << " " << r.y;
        EXPECT_EQ(out, r.snaps ? kel_vector(10, 20, 3) : kel_vector(-1, -1, -1));
    }
    p->remove_display();
}

TEST(VPoint, SizeAndThicknessDoNotApply) {
    view_with_pick v(2);
    kel_owned<kel_vpoint> p(point_at(10, 20));
    p->set_display(&v.view, nullptr, nullptr);
    // Taken after attachment, so it is the pick-sized box that the size and thickness setters
    // below must leave alone.
    const kel_bounds box = p->bounds;
    p->set_size(40, 40);
    p->set_size_centred(40, 40);
    p->set_thickness(5);
    EXPECT_EQ(p->get_thickness(), nullptr);
    EXPECT_EQ(p->bounds.min, box.min);
    EXPECT_EQ(p->bounds.max, box.max);
    // A point reports no handles, yet asking for one still yields its position whatever index is
    // tried. Callers can therefore dereference the result here without an index check.
    EXPECT_EQ(p->get_handle_count(), 0);
    EXPECT_EQ(*p->get_handle(1), kel_vector(10, 20, 0));
    EXPECT_EQ(*p->get_handle(7), kel_vector(10, 20, 0));
    EXPECT_EQ(p->get_length(), 0);
    EXPECT_EQ(p->get_surface(), 0);

    // Moves keep the box around the position and the symbol size.
    p->fit_into_box(kel_bounds({0, 0, 0}, {10, 4, 2}));
    // Fitting moves the point to the middle of the given box and does not stretch it: (0 + 10) /
    // 2, (0 + 4) / 2 and (0 + 2) / 2 give (5, 2, 1). With symbol size 2 the box then starts at x 4
    // and ends at y 3.
    EXPECT_EQ(p->position, kel_vector(5, 2, 1));
    EXPECT_NEAR(p->bounds.min.x, 4, 1e-12);
    EXPECT_NEAR(p->bounds.max.y, 3, 1e-12);
    // The relative move leads to (6, 3, 1) and the absolute one then sets (7, 8, 0). Chaining both
    // without a query in between shows that the box and the centroid follow the last position.
    p->translate({1, 1, 0});
    p->move_centre_to({7, 8, 0});
    EXPECT_EQ(p->position, kel_vector(7, 8, 0));
    EXPECT_NEAR(p->bounds.min.x, 6, 1e-12);
    EXPECT_NEAR(p->bounds.max.y, 9, 1e-12);
    EXPECT_EQ(p->get_centroid(), kel_vector(7, 8, 0)) << "no stale centroid after the moves";
    p->remove_display();
}

TEST(VPoint, ClonesStartWithoutViewAndTakeItsSizeOnAttachment) {
    // Two different pick lengths, so that the clone's size after attachment can only come from its
    // own view: 4, where the original has 2.
    view_with_pick small(2), large(4);
    kel_owned<kel_vpoint> p(point_at(10, 20));
    p->set_display(&small.view, nullptr, nullptr);
    p->set_stroke_color(kel_color_red);
    kel_owned<kel_vpoint> copy(p->clone());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->position, p->position);
    // Colours, position and box travel with the clone, but the view and the symbol size belong to
    // the attachment. Until the clone is attached, its copied box still reflects the original's
    // pick length.
    EXPECT_EQ(copy->symbol_size, 0);
    EXPECT_EQ(copy->get_display(), nullptr);
    EXPECT_EQ(copy->bounds.max, p->bounds.max) << "the box is copied";
    ASSERT_TRUE(copy->get_stroke_color());
    EXPECT_EQ(copy->get_stroke_color()->color, kel_color_red);
    recording_screen screen;
    // The clone has a stroke colour and a non-empty box, so the empty recording is due to the
    // missing view.
    copy->draw_screen(&screen);
    EXPECT_TRUE(screen.calls.empty());
    copy->set_display(&large.view, nullptr, nullptr);
    EXPECT_NEAR(copy->symbol_size, 4, 1e-12);
    // Half of the new size 4 is added to x 10. A box left over from cloning would end at 11
    // instead.
    EXPECT_NEAR(copy->bounds.max.x, 12, 1e-12);
    p->remove_display();
    copy->remove_display();
}

// ------------------------------------------------------------------ symbol

TEST(VPoint, PixelSymbolArithmetic) {
    // Inputs are the box origin and size. Expected are the symbol's start (x0, y0), its extent
    // (sw, sh), its centre (cx, cy) and the arm lengths (ax, ay), all in whole pixels.
    struct row {
        double x, y, w, h;
        std::int64_t x0, y0, sw, sh, cx, cy, ax, ay;
    };
    // The start lies a sixth of the size in, truncated: 100 + 10 / 6 gives 101. The extent is two
    // thirds rounded up, plus one if even, so that a middle pixel exists: 10 gives 7, 12 gives 8
    // and then 9. The centre is the start plus half the extent in integer division: 101 + 7 / 2 =
    // 104.
    const std::vector<row> rows = {
        {100, 200, 10, 10, 101, 201, 7, 7, 104, 204, 5, 5},
        {0, 0, 12, 12, 2, 2, 9, 9, 6, 6, 7, 7},      // ceil(8) is even: one more
        {50, 60, 0, 0, 50, 60, 1, 1, 50, 60, 1, 1},  // no size: one pixel, arms of 1
        {10, 10, 9, 6, 11, 11, 7, 5, 14, 13, 5, 4},
    };
    for (const row& r : rows) {
        const kel_pixel_symbol s = kel_pixel_symbol_of(kel_bounds({r.x, r.y, 0}, {r.x + r.w, r.y + r.h, 0}));
        // Comparing the eight numbers as one vector makes a failure print the whole symbol, not
        // just the first field that differs.
        EXPECT_EQ((std::vector<std::int64_t>{s.x0, s.y0, s.sw, s.sh, s.cx, s.cy, s.ax, s.ay}),
                  (std::vector<std::int64_t>{r.x0, r.y0, r.sw, r.sh, r.cx, r.cy, r.ax, r.ay}))
            << r.w << " x " << r.h;
    }
}

// A page of 200 x 200 device units on 200 world units: pick length 10.
struct page200 {
    page200() : page(kel_bounds({0, 0, 0}, {200, 200, 0}), 200, 200) {}
    void as_screen() {
        // Switches the page to the screen's orientation with y down, keeping the scale of one
        // device unit per world unit. World y 95 then lands at device y 105, which is why the
        // screen tests place their point at (105, 95) and the others at (105, 105).
        page.view.set_keep_y_direction(false);
        page.view.set_extent_and_device_area(kel_bounds({0, 0, 0}, {200, 200, 0}),
                                             kel_bounds({0, 0, 0}, {200, 200, 0}));
        page.view.zoom_to_rect(kel_bounds({0, 0, 0}, {200, 200, 0}));
    }
    device_page page;
};

// Different colours for stroke and fill let the tests tell the parts apart: the cross is drawn in
// the stroke colour and the diamond in the fill colour.
kel_vpoint* styled_point(double x, double y) {
    kel_vpoint* p = point_at(x, y);
    p->set_stroke_color(kel_color_red);
    p->set_fill_color(kel_color_blue);
    return p;
}

TEST(VPointDrawing, ScreenDrawsTheCrossThenTheDiamond) {
    page200 f;
    f.as_screen();
    kel_vpoint* p = styled_point(105, 95);  // device box (100, 100)-(110, 110), y down
    f.page.add_layer({p});
    recording_screen screen;
    f.page.draw(kel_device_ref(&screen));
    // With the symbol's centre at 104 and arms of 5, the lines start at 99 and end at 110, one
    // past the last arm pixel 109, as a GDI line leaves out its end point. The diamond's corners
    // lie 3 pixels from the centre. It has to come second to cover the middle of the cross.
    EXPECT_EQ(screen.calls,
              (std::vector<std::string>{"pen solid 1 255,0,0 round", "lines 104,99 104,110", "lines 99,104 110,104",
                                        "brush 0,0,255", "pen solid 0 0,0,255 round",
                                        "polygon 101,104 104,107 107,104 104,101"}));
}

TEST(VPointDrawing, ScreenRefreshesAStaleSymbolUnlessTheViewDoes) {
    page200 f;
    f.as_screen();
    kel_vpoint* p = styled_point(105, 95);
    f.page.add_layer({p});
    // A size of 1 would give a much shorter cross, so the coordinates checked below show whether
    // the size was refreshed before the symbol was computed.
    p->symbol_size = 1;  // as after a zoom the view has not told the point about
    recording_screen screen;
    f.page.view.update_scale_dependent_bounds(false);
    p->draw_screen(&screen);
    EXPECT_DOUBLE_EQ(p->symbol_size, f.page.view.hit_tolerance);
    EXPECT_EQ(screen.starting("lines")[0], "lines 104,99 104,110");

    p->symbol_size = 1;
    // Assigning the field directly changes nothing else, so the size of 1 survives unless
    // draw_screen touches it. With the flag set it has to leave the size alone.
    f.page.view.scale_dependent_bounds = true;  // the view refreshes its points itself
    screen.calls.clear();
    p->draw_screen(&screen);
    EXPECT_EQ(p->symbol_size, 1);
}

TEST(VPointDrawing, PostScriptWritesTheVectorSymbol) {
    page200 f;
    kel_vpoint* p = styled_point(105, 105);  // device box (100, 100)-(110, 110)
    f.page.add_layer({p});
    // The vector symbol works in real numbers without pixel rounding. The cross spans the full box
    // through its middle, 105, and the diamond is inset by a sixth of the size: 100 + 10 / 6 =
    // 101.666667 and 110 - 10 / 6 = 108.333333.
    EXPECT_EQ(f.page.postscript_body(),
              "0 lw\n255 0 0 col\n105 100 mt\n105 110 lt\n100 105 mt\n110 105 lt\nst\n"
              "0 0 255 col\n101.666667 105 mt\n105 108.333333 lt\n108.333333 105 lt\n105 101.666667 lt\n"
              "101.666667 105 lt\nfl\n");
    // Each part depends on its own colour, so without both nothing may be written, not even the
    // line width.
    p->remove_fill_color();
    p->remove_stroke_color();
    EXPECT_EQ(f.page.postscript_body(), "");
}

TEST(VPointDrawing, RasterSymbolIsMirroredIntoTheImage) {
    page200 f;
    kel_vpoint* p = styled_point(105, 105);  // device box (100, 100)-(110, 110), y up
    f.page.add_layer({p});
    kel_image image;
    ASSERT_TRUE(f.page.render_raster(image));
    // Returns the pixel as text, so that a failed comparison shows both colours in full.
    auto at = [&](int x, int y) {
        std::uint8_t r, g, b;
        image.get_pixel(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), &r, &g, &b);
        return std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b);
    };
    // cy = 104 mirrored: row 96; the cross's arms reach columns 99 and 109
    // and rows 91 and 101, beyond the diamond (columns 101 to 107).
    EXPECT_EQ(at(104, 96), "0,0,255");
    // The four arm ends prove the cross's reach. The white pixels checked further down, one past
    // the left and the lower end, prove that it stops there.
    EXPECT_EQ(at(99, 96), "255,0,0");
    EXPECT_EQ(at(109, 96), "255,0,0");
    EXPECT_EQ(at(104, 91), "255,0,0");
    EXPECT_EQ(at(104, 101), "255,0,0");
    EXPECT_EQ(at(101, 96), "0,0,255");
    EXPECT_EQ(at(98, 96), "255,255,255");
    EXPECT_EQ(at(104, 102), "255,255,255");
    // One column and one row off the centre (104, 96) is within the diamond, whose corners are 3
    // pixels away. Pixel (101, 99) is 3 off in both directions and so lies in the corner of its
    // enclosing square, outside the slanted edge.
    EXPECT_EQ(at(103, 97), "0,0,255");
    EXPECT_EQ(at(101, 99), "255,255,255") << "outside the diamond";
}

TEST(VPointDrawing, SwfKeepsTheSpriteAndScriptWithoutColours) {
    scratch_folder dir;
    page200 f;
    // No colours are set, so there is no shape to draw. The sprite must be written all the same,
    // because its script carries the point's anchor and identifier.
    kel_vpoint* bare = point_at(50, 60);
    kel_string id("p7");
    bare->set_id(&id);
    f.page.add_layer({bare});
    ASSERT_GT(f.page.write_swf(dir / "p.swf"), 0);
    std::ifstream in(dir / "p.swf", std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int shapes = 0;
    std::vector<swf_read::assignment> script;
    // In the SWF format tag 32 is DefineShape3, 39 is DefineSprite and 12 is DoAction. The script
    // sits inside the sprite, so it takes a second tag walk to reach it.
    for (const auto& t : swf_read::read_movie(bytes).tags) {
        shapes += t.code == 32;
        if (t.code == 39)
            for (const auto& st : swf_read::read_sprite(t).tags)
                if (st.code == 12) script = swf_read::read_do_action(st);
    }
    EXPECT_EQ(shapes, 0);
    // Fatal on failure, since the lines below index three assignments.
    ASSERT_EQ(script.size(), 3u);
    EXPECT_EQ(script[0].name, "kel_cent_x");
    EXPECT_EQ(script[0].value.integer_value, 50);
    // The movie's y runs down on a page 200 high, so world y 60 becomes 200 - 60 = 140, while x
    // stays 50.
    EXPECT_EQ(script[1].value.integer_value, 140) << "the anchor mirrored in the movie";
    EXPECT_EQ(script[2].name, "kel_id");
    EXPECT_EQ(script[2].value.text, "p7");
}

TEST(VPointDrawing, HighlightIsACircleWithHairlinePens) {
    page200 f;
    f.as_screen();
    kel_vpoint* p = styled_point(105, 95);
    f.page.add_layer({p});
    recording_screen screen;
    // The circle is recorded by its top left corner and size: 105 - 7 = 98 and twice the radius,
    // 14. It is drawn twice, first inverting and then copying, with the same geometry.
    p->draw_screen_highlight(&screen);
    // r = trunc(0.7 x 10) = 7 around (105, 105).
    EXPECT_EQ(screen.calls, (std::vector<std::string>{"function invert", "brush none", "pen solid 0 0,0,0 round",
                                                      "ellipse 98,98 14x14", "function copy", "brush none",
                                                      "pen solid 0 255,0,0 round", "ellipse 98,98 14x14"}));
}

TEST(VPointDrawing, TheWin32DeviceDrawsNothing) {
    // Kind 2 carries a bare device handle, never a metafile device: the
    // point must not take it for one.
    page200 f;
    kel_vpoint* p = styled_point(105, 95);
    f.page.add_layer({p});
    int not_a_device = 0;
    EXPECT_TRUE(f.page.view.draw_layer_to_device(1, 2, &not_a_device));
    // Goes past the layer drawing and hands the device straight to the point's own dispatch, so
    // both routes are covered. The integer behind the handle would change if either wrote through
    // it.
    kel_draw_on_device(p, kel_device_ref(2, &not_a_device));
    EXPECT_EQ(not_a_device, 0);
}

}  // namespace
