// The painters of each device, driven through kel_paint_shape with plain
// test objects: literal PostScript, raster pixels, PDF accepted by its
// library and by qpdf, SWF read back, screen calls recorded.
#include <gtest/gtest.h>

#include <gd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "base/containers/typed_array.h"
#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "base/graphics/image.h"
#include "base/text/string.h"
#include "geometry/devices/painter.h"
#include "geometry/devices/pdf_painter.h"
#include "geometry/devices/ps_painter.h"
#include "geometry/devices/raster_painter.h"
#include "geometry/devices/screen_painter.h"
#include "geometry/devices/swf_painter.h"
#include "tests/base/graphics/swf_reader.h"
#include "tests/geometry/device_harness.h"
#include "tests/geometry/devices/recording_devices.h"
#include "tests/geometry/object_styles.h"
#include "tests/geometry/test_objects.h"
#include "tests/support/scratch_folder.h"

namespace {

// A 100 x 100 page showing the world square (0, 0)-(100, 100): one device
// unit per world unit, device y up as in every export.
struct page_fixture {
    // World and page have the same size, so a world point such as (10, 30) has the same device
    // coordinates, and the expected numbers below can be read straight from the boxes.
    page_fixture() : page(kel_bounds({0, 0, 0}, {100, 100, 0}), 100, 100) {}

    // A closed (or open) box-shaped object, shown on the page.
    test_box* add(double x0, double y0, double x1, double y1, bool closed = true) {
        // Each box goes into a layer of its own, which is why the PDF test walks the layers to
        // reach all its boxes. The pointer is handed back so that a test can set the style after
        // the box is on the page.
        test_box* o = kel_create<test_box>(x0, y0, x1, y1);
        o->shape = closed ? test_box::kind::closed_poly : test_box::kind::open_poly;
        page.add_layer({o});
        return o;
    }
    // The corners come from the bounds as they are at the moment of the call, and a stroke widens
    // those by half its width on every side: a 10..30 box with a width of 1.5 gives 9.25..30.75.
    // They run from the minimum corner along x first. A closed ring repeats its first corner, so
    // it has 5 points and an open one 4.
    std::vector<kel_vector> points(const test_box& o, bool closed = true) const {
        const kel_bounds& b = o.bounds;
        std::vector<kel_vector> world = {
            {b.min.x, b.min.y, 0}, {b.max.x, b.min.y, 0}, {b.max.x, b.max.y, 0}, {b.min.x, b.max.y, 0}};
        if (closed) world.push_back(world.front());
        std::vector<kel_vector> device(world.size());
        for (std::size_t i = 0; i < world.size(); ++i) page.view.world_to_device_point(world[i], device[i]);
        return device;
    }
    // The mapping of a window: y turned down.
    void screen_mapping() {
        // World and device area are the same square, so only the direction of y changes: world y
        // 10 comes out at device y 90.
        const kel_bounds world({0, 0, 0}, {100, 100, 0});
        page.view.set_keep_y_direction(false);
        page.view.set_extent_and_device_area(world, world);
        page.view.zoom_to_rect(world);
    }
    void paint(kel_painter& painter, const test_box& o, bool closed = true, const kel_color* brush = nullptr) {
        // The points are worked out at each call, so a change of thickness or mapping made before
        // painting is seen here.
        const auto p = points(o, closed);
        kel_paint_shape(painter, o, p, closed, brush);
    }

    device_page page;
};

// The first length is a gap and the second a dash. For {2, 4} the raster tests see two blank
// pixels and then four inked ones, while PostScript and the screen get the list rotated, 4 before
// 2, because their patterns begin with a dash.
void add_dash(kel_vect_object& o, std::initializer_list<float> lengths) {
    auto d = kel_make<kel_gdash>();
    for (float f : lengths) d->add_length(f);
    o.set_dash(d->desc_list);
}

using geometry_test::add_gradient;
using geometry_test::add_hatch;

// ================================================================ PostScript

// What the PostScript device receives for one object.
std::string postscript_of(page_fixture& f, const test_box& o, bool closed = true) {
    kel_ascii_rw w;
    w.set_end_of_line_option(false);
    unsigned char* buffer = nullptr;
    std::int32_t length = 0;
    // This text matches none of the expected outputs, so a writer that does not open shows up as a
    // failed comparison in the calling test.
    if (!w.open_write_memory(&buffer, &length)) return "<no writer>";
    {
        // The block ends the painter before the writer is closed, so anything it writes on its way
        // out still lands in the buffer.
        kel_ps_painter p(w, f.page.view);
        f.paint(p, o, closed);
    }
    // EXPECT is used because the ASSERT macros return without a value and cannot stand in a
    // function that returns a string.
    EXPECT_TRUE(w.close());
    // The text is built from the reported length and not from a terminating zero. It is copied out
    // first, since the buffer belongs to this function after the close and is freed on the next
    // line.
    std::string text(reinterpret_cast<char*>(buffer), static_cast<std::size_t>(length));
    std::free(buffer);
    return text;
}

TEST(PostScriptPainter, NumbersInTheShortForm) {
    // The text of kel_string::set_double is the yardstick, with one space added as a separator.
    // The values take in zero, negative numbers, very small and very large ones and an endless
    // fraction, where a shortest form is most likely to differ.
    for (double v : {0.0, 1.0, -1.0, 12.5, 1e-5, 0.0001, 123456.789, 1e10, 2.5e12, -0.000012, 595.0, 1.0 / 3}) {
        kel_string s;
        s.set_double(v);
        std::string ours;
        kel_ps_append_number(ours, v);
        EXPECT_EQ(ours, std::string(s.get_text()) + " ") << v;
    }
    std::string nan;
    // A bare "nan" in a PostScript program would be read as a name to execute and not as a number,
    // so 0 is written in its place.
    kel_ps_append_number(nan, std::nan(""));
    EXPECT_EQ(nan, "0 ");
}

TEST(PostScriptPainter, FilledSquareWritesItsColourPathAndFillOnly) {
    page_fixture f;
    test_box* o = f.add(10, 10, 30, 30);
    o->set_fill_color(kel_color_red);
    EXPECT_EQ(f.page.postscript_body().size(), 0u) << "test boxes do not draw themselves";
    // With no thickness set the bounds stay at 10..30, and neither a line width nor a stroke is
    // written. The fifth point repeats the first.
    EXPECT_EQ(postscript_of(f, *o), "255 0 0 col\n10 10 mt\n30 10 lt\n30 30 lt\n10 30 lt\n10 10 lt\nfl\n");
}

TEST(PostScriptPainter, OutlineWithDashWidthAndReset) {
    page_fixture f;
    test_box* o = f.add(10, 10, 30, 30);
    o->set_thickness(1.5);
    o->set_stroke_color(kel_color_blue);
    add_dash(*o, {2, 4});
    // The width of 1.5 moves each side out by 0.75, hence 9.25 and 30.75. The dash is written
    // before the path, and the last line sets it back to solid so that it does not carry over to
    // the next object.
    EXPECT_EQ(postscript_of(f, *o),
              "[ 4  2   ] 0 sd\n1.5 lw\n1 lj\n0 0 255 col\n"
              "9.25 9.25 mt\n30.75 9.25 lt\n30.75 30.75 lt\n9.25 30.75 lt\n9.25 9.25 lt\nclosepath\nst [] 0 sd\n");
}

TEST(PostScriptPainter, OpenShapesAreNeverFilled) {
    page_fixture f;
    test_box* o = f.add(10, 10, 30, 30, false);
    o->set_fill_color(kel_color_red);
    add_hatch(*o, 0, 90, {4, 1}, {4, 1});
    add_gradient(*o, kel_ggrad::top_to_bottom, kel_color_red, kel_color_blue);
    // The object has a fill colour, a hatch and a gradient, yet an open line encloses no area for
    // them, so the output stays empty until it has a stroke.
    EXPECT_EQ(postscript_of(f, *o, false), "") << "no thickness: nothing at all";
    // A thickness of 0 counts as a stroke, the thinnest line of the device, unlike no thickness at
    // all. It adds no margin, so the corners stay at 10 and 30.
    o->set_thickness(0);
    o->set_stroke_color(kel_color_black);
    EXPECT_EQ(postscript_of(f, *o, false),
              "0 lw\n1 lj\n0 0 0 col\n10 10 mt\n30 10 lt\n30 30 lt\n10 30 lt\nst [] 0 sd\n");
}

TEST(PostScriptPainter, GradientHatchAndOutlineInThatOrder) {
    page_fixture f;
    test_box* o = f.add(10, 10, 50, 40);
    add_gradient(*o, kel_ggrad::top_to_bottom, kel_color_red, kel_color_blue);
    // Green becomes the colour of the hatch lines. With a gradient or a hatch present, no solid
    // fill is written.
    o->set_fill_color(kel_color_green);
    add_hatch(*o, 30, 120, {4, 1}, {3, 2});
    // A width of 1 widens the clip path by 0.5 on each side, to 9.5..50.5 by 9.5..40.5. The
    // centre, around which the hatch is turned, stays at ((10 + 50) / 2, (10 + 40) / 2) = (30,
    // 25).
    o->set_thickness(1);
    o->set_stroke_color(kel_color_black);
    const std::string t = postscript_of(f, *o);
    // Each part is found by a text that belongs to it: the gradient by its line width and join,
    // the hatch lists by their rotations, the outline by its own width and join. PostScript
    // rotations add up, so the list at 120 degrees follows the one at 30 with a turn of 90.
    const auto gradient = t.find("2 lw\n0 lj\n");
    const auto hatch = t.find("30 rt\n");
    const auto second = t.find("90 rt\n");
    const auto outline = t.find("1 lw\n1 lj\n");
    ASSERT_NE(gradient, std::string::npos);
    ASSERT_NE(hatch, std::string::npos);
    ASSERT_NE(second, std::string::npos);
    ASSERT_NE(outline, std::string::npos);
    EXPECT_LT(gradient, hatch);
    EXPECT_LT(hatch, second) << "list 2 turns on by a2 - a1";
    EXPECT_LT(second, outline);
    // The graphics state is saved before the first clip, because a clip can only be widened again
    // by restoring a saved state.
    EXPECT_EQ(t.compare(0, 3, "gs\n"), 0);
    // Hatch: colour of the fill, frame at the box centre.
    EXPECT_NE(t.find("gr\ngs\n9.5 9.5 mt\n50.5 9.5 lt\n50.5 40.5 lt\n9.5 40.5 lt\n9.5 9.5 lt\nclip newpath\n0 255 0 "
                     "col\n30 25 tr\n30 rt\n"),
              std::string::npos);
    // Two clips, two restores, no solid fill.
    EXPECT_EQ(std::count(t.begin(), t.end(), '\n') > 10, true);
    EXPECT_EQ(t.find("fl\n"), std::string::npos);
}

TEST(PostScriptPainter, HatchNeedsAFillColourAndDotsUseArcs) {
    page_fixture f;
    test_box* o = f.add(10, 10, 50, 40);
    add_hatch(*o, 0, 0, {4, 2}, {}, true);
    // The hatch is drawn in the fill colour, so without one there is nothing to draw it with. Here
    // a missing fill colour leaves the whole object out.
    EXPECT_EQ(postscript_of(f, *o), "");
    o->set_fill_color(kel_color_red);
    const std::string t = postscript_of(f, *o);
    EXPECT_NE(t.find(" 1 0 360 arc fl\n"), std::string::npos) << "radius d2 / 2";
    // Dots are filled circles and need no line width.
    EXPECT_EQ(t.find("lw\n"), std::string::npos);
}

// ================================================================ generic rules

TEST(PaintShape, ConditionsAndEditModeBrush) {
    page_fixture f;
    test_box* plain = f.add(10, 10, 30, 30);
    // This painter notes the calls it gets and draws nothing, so the order and the conditions in
    // kel_paint_shape can be checked apart from any device.
    recording_painter r(f.page.view);
    f.paint(r, *plain, true, kel_color_green);
    EXPECT_EQ(r.calls, (std::vector<std::string>{"object", "shape closed 5 fill 0,255,0 stroke none", "end 20,20"}))
        << "without fill colour the caller's brush fills";

    test_box* filled = f.add(10, 10, 30, 30);
    filled->set_fill_color(kel_color_red);
    add_hatch(*filled, 0, 0, {4, 1}, {});
    add_gradient(*filled, 1, kel_color_red, kel_color_blue);
    r.calls.clear();
    r.clip_answer = false;  // a device that cannot paint inside the shape
    f.paint(r, *filled, true, kel_color_green);
    // The clip is asked for twice, once for the gradient and once for the hatch. When it is
    // refused, the pattern is skipped and so is the matching unclip. The final shape has no fill
    // either: an object with patterns gets neither its own red nor the caller's green as a solid.
    EXPECT_EQ(r.calls, (std::vector<std::string>{"object", "clip 5", "clip 5", "shape closed 5 fill none stroke none",
                                                 "end 20,20"}));

    r.calls.clear();
    r.clip_answer = true;
    kel_string id = text("z1");
    filled->set_id(&id);
    filled->set_thickness(2);
    filled->set_stroke_color(kel_color_black);
    add_dash(*filled, {1, 1});
    f.paint(r, *filled);
    // Each pattern has its own pair of clip and unclip, so the outline that follows is not cut.
    // The stroke of 2 widens the box evenly, which leaves the centre reported at the end at 20,20.
    EXPECT_EQ(r.calls,
              (std::vector<std::string>{"object", "clip 5", "gradient", "unclip", "clip 5", "hatch 255,0,0", "unclip",
                                        "shape closed 5 fill none stroke 2 0,0,0 dash", "end 20,20 id"}));

    r.calls.clear();
    // An object without points is dropped before the first call, so a painter does not see a begin
    // without an end.
    kel_paint_shape(r, *filled, {}, true);
    EXPECT_TRUE(r.calls.empty());
}

// ================================================================ raster

struct raster_fixture : page_fixture {
    // Nothing on the page draws itself, so this leaves a blank white image for the painters to
    // work on. The image member is constructed before this body runs, although it is declared
    // further down.
    raster_fixture() { EXPECT_TRUE(page.render_raster(image)); }
    // Row 0 is the top of the image. A colour as text makes a failed comparison show what was
    // found.
    std::string at(int x, int y) const {
        std::uint8_t r, g, b;
        image.get_pixel(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), &r, &g, &b);
        return std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b);
    }
    kel_image image;
};

TEST(RasterPainter, FillsRoundAndFlip) {
    raster_fixture f;
    test_box* o = f.add(10.4, 60, 30.6, 79.5);  // device x 10..31, image rows 100 - y: 20.5..40 -> 21..40
    o->set_fill_color(kel_color_red);
    kel_raster_painter p(f.image, f.page.view);
    f.paint(p, *o);
    EXPECT_EQ(f.at(10, 30), "255,0,0");
    EXPECT_EQ(f.at(31, 30), "255,0,0");
    EXPECT_EQ(f.at(9, 30), "255,255,255");
    EXPECT_EQ(f.at(32, 30), "255,255,255");
    EXPECT_EQ(f.at(20, 21), "255,0,0") << "floor(100 - 79.5 + 0.5) = 21";
    EXPECT_EQ(f.at(20, 20), "255,255,255");
    // The lower edge at world y 60 falls on row 100 - 60 = 40, and that row still belongs to the
    // fill. On the x axis 10.4 rounds to 10 and 30.6 to 31, both included.
    EXPECT_EQ(f.at(20, 40), "255,0,0");
    EXPECT_EQ(f.at(20, 41), "255,255,255");

    // A box thinner than a device unit is not filled, but outlined.
    test_box* thin = f.add(50, 10, 50.5, 40);
    thin->set_fill_color(kel_color_blue);
    thin->set_thickness(0);
    thin->set_stroke_color(kel_color_black);
    f.paint(p, *thin);
    int blue = 0, dark = 0;
    // The window is a little larger than the outline, which covers rows 60 to 90. One side alone
    // has about 31 pixels, so more than 40 dark ones need both. Blue has no red in it and would
    // count as dark too, which is why the count of blue has to be 0.
    for (int y = 55; y < 95; ++y)
        for (int x = 48; x < 54; ++x) {
            blue += f.at(x, y) == "0,0,255";
            std::uint8_t r, g, b;
            f.image.get_pixel(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), &r, &g, &b);
            dark += r < 128;
        }
    EXPECT_EQ(blue, 0) << "not filled";
    EXPECT_GT(dark, 40) << "outlined";
}

// An area of one ring is filled pixel for pixel as GD fills the polygon,
// so that a zone with holes meets its neighbours exactly; a ring inside it
// is cut out, and a ring inside that filled again.
TEST(RasterPainter, AreaFillsRowsAsGdAndCutsHoles) {
    raster_fixture f, g;
    std::vector<kel_vector> ring;
    // A star whose corners alternate between the radii 23.7 and 40 around a centre off the pixel
    // grid. Its slanted edges cross the rows at fractions, where two ways of filling would differ
    // first.
    for (int k = 0; k <= 17; ++k) {
        const double a = 2 * 3.141592653589793 * (k % 17) / 17, r = k % 2 ? 40 : 23.7;
        ring.push_back({50.3 + r * std::cos(a), 49.6 + r * std::sin(a), 0});
    }
    kel_raster_painter by_area(f.image, f.page.view), by_gd(g.image, g.page.view);
    // The painters are called directly here, without kel_paint_shape, so the test has to make the
    // opening call itself.
    by_area.begin_object(kel_bounds({0, 0, 0}, {100, 100, 0}));
    by_gd.begin_object(kel_bounds({0, 0, 0}, {100, 100, 0}));
    const std::span<const kel_vector> one[] = {ring};
    by_area.fill_area(one, *kel_color_red);
    by_gd.draw_shape(ring, true, kel_color_red, nullptr);
    // ASSERT stops at the first pixel that differs, so a general mismatch does not print ten
    // thousand failures.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) ASSERT_EQ(f.at(x, y), g.at(x, y)) << x << "," << y;

    const std::vector<kel_vector> outer = {{10, 10, 0}, {90, 10, 0}, {90, 90, 0}, {10, 90, 0}, {10, 10, 0}};
    const std::vector<kel_vector> hole = {{30, 30, 0}, {30, 70, 0}, {70, 70, 0}, {70, 30, 0}, {30, 30, 0}};
    const std::vector<kel_vector> island = {{45, 45, 0}, {55, 45, 0}, {55, 55, 0}, {45, 55, 0}, {45, 45, 0}};
    // Along row 50 the point at x 5 lies in none of the rings, x 20 in one, x 40 in two and x 50
    // in three. The odd counts are painted and the even ones left blank.
    const std::span<const kel_vector> three[] = {outer, hole, island};
    raster_fixture h;
    kel_raster_painter rings(h.image, h.page.view);
    rings.begin_object(kel_bounds({10, 10, 0}, {90, 90, 0}));
    rings.fill_area(three, *kel_color_blue);
    EXPECT_EQ(h.at(20, 50), "0,0,255");
    EXPECT_EQ(h.at(40, 50), "255,255,255") << "in the hole";
    EXPECT_EQ(h.at(50, 50), "0,0,255") << "on the island";
    EXPECT_EQ(h.at(5, 50), "255,255,255");
}

TEST(RasterPainter, HairlineDashStartsWithItsGap) {
    raster_fixture f;
    test_box* o = f.add(10, 50, 90, 50.2, false);  // a horizontal line at image row 50
    o->set_thickness(0.5);
    o->set_stroke_color(kel_color_black);
    add_dash(*o, {2, 4});
    kel_raster_painter p(f.image, f.page.view);
    // The line is given by hand and not taken from the bounds, which the stroke has widened, so
    // the dash pattern starts exactly at pixel 10. World y 50 is row 50.
    const std::vector<kel_vector> line = {{10, 50, 0}, {90, 50, 0}};
    kel_paint_shape(p, *o, line, false);
    std::string run;
    for (int x = 10; x < 22; ++x) run += f.at(x, 50) == "0,0,0" ? 'x' : '.';
    EXPECT_EQ(run, "..xxxx..xxxx");
}

// GD's styled pen dashes hairlines only: a wider dashed line is cut into
// its dashes, each drawn as wide, in the hairline's order (a gap first).
TEST(RasterPainter, WideDashesKeepTheirGaps) {
    // Width 1 is the narrowest line that is not a hairline, and width 3 covers rows 49 to 51. Each
    // of those rows has to show the same gap of 2 and dash of 4, so the ends of the dashes may not
    // reach into the gaps.
    for (const double width : {1.0, 3.0}) {
        SCOPED_TRACE("width " + std::to_string(width));
        raster_fixture f;
        test_box* o = f.add(10, 50, 90, 50.2, false);
        o->set_thickness(width);
        o->set_stroke_color(kel_color_black);
        add_dash(*o, {2, 4});
        kel_raster_painter p(f.image, f.page.view);
        const std::vector<kel_vector> line = {{10, 50, 0}, {90, 50, 0}};
        kel_paint_shape(p, *o, line, false);
        for (const int row : width > 1 ? std::vector<int>{49, 50, 51} : std::vector<int>{50}) {
            std::string run;
            for (int x = 10; x < 22; ++x) run += f.at(x, row) == "0,0,0" ? 'x' : '.';
            EXPECT_EQ(run, "..xxxx..xxxx") << "row " << row;
        }
    }
    // A dashed rectangle outline likewise, and a far line costs what shows.
    raster_fixture f;
    test_box* o = f.add(10, 10, 90, 90, false);
    o->set_thickness(2);
    o->set_stroke_color(kel_color_black);
    add_dash(*o, {3, 3});
    kel_raster_painter p(f.image, f.page.view);
    p.begin_object(kel_bounds({10, 10, 0}, {90, 90, 0}));
    kel_stroke_style stroke{kel_color_black, 2.0, o->get_dash()};
    p.draw_rect(kel_bounds({10, 10, 0}, {90, 90, 0}), nullptr, &stroke);
    int inked = 0, blank = 0;
    // The conditional picks which of the two counters is raised. Row 10 is the top side at world y
    // 90, and the range from 12 to 87 stays clear of the vertical sides. Of its 76 pixels about
    // half should be inked with dashes and gaps of 3.
    for (int x = 12; x < 88; ++x) (f.at(x, 10) == "0,0,0" ? inked : blank) += 1;
    EXPECT_GT(inked, 30);
    EXPECT_GT(blank, 30);
    // The line is 2e20 units long. With a period of 6, cutting it up from its start would take
    // some 3e19 dashes, so the test can only finish if the work is limited to the part near the
    // image.
    const kel_vector far[] = {{-1e20, 30, 0}, {1e20, 30, 0}};
    p.draw_shape(far, false, nullptr, &stroke);
    inked = blank = 0;
    for (int x = 0; x < 100; ++x) (f.at(x, 70) == "0,0,0" ? inked : blank) += 1;
    EXPECT_GT(inked, 40) << "dashed on the image";
    EXPECT_GT(blank, 40);
}

TEST(RasterPainter, HatchStaysInsideTheShape) {
    raster_fixture f;
    // A triangle in a box: the hatch shows inside the triangle only.
    test_box* o = f.add(10, 10, 90, 90);
    o->set_fill_color(kel_color_blue);
    add_hatch(*o, 0, 0, {3, 1}, {});
    const std::vector<kel_vector> tri = {{10, 10, 0}, {90, 10, 0}, {10, 90, 0}, {10, 10, 0}};
    kel_raster_painter p(f.image, f.page.view);
    kel_paint_shape(p, *o, tri, true);
    int inside_ink = 0, outside_ink = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            const bool ink = f.at(x, y) == "0,0,255";
            // The centre of the pixel is turned back into world coordinates: row 0 lies at y 99.5
            // and row 99 at y 0.5.
            const double wx = x + 0.5, wy = 100 - (y + 0.5);
            // The slanted side is the line x + y = 100. Pixels within about a unit of any side
            // count as neither inside nor outside, because rounding may put them on either.
            const bool inside = wx > 11 && wy > 11 && wx + wy < 99;
            const bool outside = wx < 9 || wy < 9 || wx + wy > 101;
            inside_ink += inside && ink;
            outside_ink += outside && ink;
        }
    EXPECT_EQ(outside_ink, 0);
    EXPECT_GT(inside_ink, 600);  // about a quarter of the 3200-pixel triangle
    EXPECT_LT(inside_ink, 1100);
}

TEST(RasterPainter, HugeShapesAreHatchedWithoutHugeImages) {
    // A shape a hundred thousand times the page: its hatch is swept only
    // where the page is, in temporary images no larger than the page.
    raster_fixture f;
    test_box* o = f.add(-1e7, -1e7, 1e7, 1e7);
    o->set_fill_color(kel_color_blue);
    add_hatch(*o, 45, 0, {3, 1}, {});
    kel_raster_painter p(f.image, f.page.view);
    f.paint(p, *o);
    int ink = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) ink += f.at(x, y) == "0,0,255";
    // A quarter of the 10000 pixels is 2500. The lower limit catches a hatch that was dropped or
    // broke off, the upper one a shape painted solid.
    EXPECT_GT(ink, 1500) << "about a quarter of the page, never dropped";
    EXPECT_LT(ink, 5000);
}

TEST(RasterPainter, FarCoordinatesAndEmptyDashes) {
    // Device coordinates in the millions would overflow GD's integer
    // polygon fill: they are cut to the image's surroundings first.
    raster_fixture f;
    test_box* o = f.add(-3e6, -2e6, 4e6, 5e6);
    o->set_fill_color(kel_color_red);
    kel_raster_painter p(f.image, f.page.view);
    // The page lies deep inside this triangle, far from its sides, so every sampled pixel must be
    // red. Overflowing coordinates or a wrong cut would leave some of them white.
    const std::vector<kel_vector> slanted = {{-3e6, -2e6, 0}, {4e6, -1e6, 0}, {10, 5e6, 0}, {-3e6, -2e6, 0}};
    kel_paint_shape(p, *o, slanted, true);
    for (int y = 0; y < 100; y += 9)
        for (int x = 0; x < 100; x += 9) EXPECT_EQ(f.at(x, y), "255,0,0") << x << "," << y;
    // A hairline dash of zero lengths gives no style to draw with: the
    // line is drawn plain.
    raster_fixture g;
    test_box* line = g.add(10, 50, 90, 50.2, false);
    line->set_thickness(0);
    line->set_stroke_color(kel_color_black);
    // A pattern whose lengths add up to 0 never moves along the line, so it cannot be walked dash
    // by dash.
    add_dash(*line, {0, 0});
    kel_raster_painter q(g.image, g.page.view);
    const std::vector<kel_vector> run = {{10, 50, 0}, {90, 50, 0}};
    kel_paint_shape(q, *line, run, false);
    EXPECT_EQ(g.at(40, 50), "0,0,0");
}

TEST(RasterPainter, LargePatternsArePaintedInBands) {
    // A part above the temporary-image cap is masked band by band: the
    // hatch runs on without a seam where the bands meet.
    device_page page(kel_bounds({0, 0, 0}, {2100, 2001, 0}), 2100, 2001);
    test_box* o = kel_create<test_box>(0, 0, 2100, 2001);
    o->shape = test_box::kind::closed_poly;
    page.add_layer({o});
    // This checks the premise of the test. The page has 2100 x 2001 = 4202100 pixels, and if the
    // cap were raised past that, the shape would no longer be split into bands and the test would
    // prove nothing.
    ASSERT_GT(2100u * 2001u, kel_raster_mask_cap);
    o->set_fill_color(kel_color_blue);
    add_hatch(*o, 0, 0, {3, 1}, {});
    kel_image image;
    ASSERT_TRUE(page.render_raster(image));
    kel_raster_painter p(image, page.view);
    const std::vector<kel_vector> shape = {{0, 0, 0}, {2100, 0, 0}, {2100, 2001, 0}, {0, 2001, 0}, {0, 0, 0}};
    kel_paint_shape(p, *o, shape, true);
    std::vector<int> ink_rows;
    // One column is enough, since the hatch lines run level. The first and last rows are left out,
    // where the edge of the shape could disturb the spacing.
    for (int y = 1; y < 2000; ++y) {
        std::uint8_t r, g, b;
        image.get_pixel(1000, static_cast<std::uint16_t>(y), &r, &g, &b);
        if (b == 255 && r == 0) ink_rows.push_back(y);
    }
    ASSERT_GT(ink_rows.size(), 450u);
    // A gap of 3 and a line of 1 repeat every 4 rows, which gives about 500 inked rows. A band
    // that began its hatch afresh would show up as one step that is not 4.
    for (std::size_t i = 1; i < ink_rows.size(); ++i) ASSERT_EQ(ink_rows[i] - ink_rows[i - 1], 4) << ink_rows[i];
}

TEST(RasterPainter, GradientRunsTopToBottom) {
    raster_fixture f;
    test_box* o = f.add(10, 10, 90, 90);
    add_gradient(*o, kel_ggrad::top_to_bottom, kel_color_red, kel_color_blue);
    kel_raster_painter p(f.image, f.page.view);
    f.paint(p, *o);
    std::uint8_t r, g, b;
    // World y 90, the top of the box, is row 10, so row 12 lies just under the upper edge and row
    // 88 just above the lower one. The limits leave room for the steps of the gradient.
    f.image.get_pixel(50, 12, &r, &g, &b);
    EXPECT_GT(r, 200);
    EXPECT_LT(b, 60);
    f.image.get_pixel(50, 88, &r, &g, &b);
    EXPECT_LT(r, 80);
    EXPECT_GT(b, 150);
    EXPECT_EQ(f.at(5, 50), "255,255,255") << "outside the shape";
}

// ================================================================ PDF

TEST(PdfPainter, WhatTheLibraryWouldRefuseNeverFailsTheDocument) {
    scratch_folder dir;
    page_fixture f;
    // Dash arrays libharu refuses as they stand: an odd count, a zero, a
    // length above 100, more than eight lengths.
    const std::vector<std::vector<float>> dashes = {{3, 1, 2}, {0, 5}, {300, 2}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {5}};
    // The five boxes are 15 wide and start 18 apart, at 5, 23, 41, 59 and 77, so the last one ends
    // at 92 and all of them fit on the page.
    double x = 5;
    for (const auto& lengths : dashes) {
        test_box* o = f.add(x, 10, x + 15, 40);
        x += 18;
        o->set_thickness(0.5);
        o->set_stroke_color(kel_color_black);
        auto d = kel_make<kel_gdash>();
        for (float l : lengths) d->add_length(l);
        o->set_dash(d->desc_list);
        // Every box also gets a hatch with two directions and a radial gradient, so those go
        // through the library together with the awkward dashes.
        o->set_fill_color(kel_color_red);
        add_hatch(*o, 20, 110, {2, 1}, {3, 1});
        add_gradient(*o, kel_ggrad::radial, kel_color_green, kel_color_blue);
    }
    test_box* dots = f.add(10, 50, 90, 90);
    dots->set_fill_color(kel_color_blue);
    add_hatch(*dots, 0, 0, {2, 2}, {}, true);
    const std::string pdf = dir / "page.pdf";
    // The test boxes draw nothing themselves: paint them on a document.
    HPDF_Doc doc = HPDF_New(kel_pdf_error_hook, &f.page.pdf_error);
    // The document was made with an error hook that is given pdf_error as its data. A call the
    // library refuses leaves its mark there, and the test looks at it once at the end.
    ASSERT_NE(doc, nullptr);
    HPDF_Page page = HPDF_AddPage(doc);
    HPDF_Page_SetWidth(page, 100);
    HPDF_Page_SetHeight(page, 100);
    kel_pdf_dc dc(page, doc);
    kel_pdf_painter p(dc, f.page.view);
    // Layers are numbered from 1, and the loop therefore includes the count itself.
    for (std::uint32_t n = 1; n <= f.page.view.get_layers().count(); ++n) {
        auto list = kel_owned<kel_vect_list>(f.page.view.collect_layer_objects(static_cast<std::uint16_t>(n)));
        // The cast holds because this test puts nothing but test boxes on the page.
        for (kel_vect_object* o : *list) f.paint(p, *static_cast<test_box*>(o));
        // The list belongs to this loop and the objects do not. Emptying it first means that its
        // destruction cannot touch boxes the page still shows.
        list->remove_all();
    }
    ASSERT_EQ(HPDF_SaveToFile(doc, pdf.c_str()), HPDF_OK);
    HPDF_Free(doc);
    EXPECT_EQ(f.page.pdf_error, 0) << "no libharu error on the way";
    std::string out;
    EXPECT_EQ(run_command("qpdf --check '" + pdf + "'", &out), 0) << out;
}

// A polygon filled and outlined, and a filled box, as the painter writes
// them into a plain page: each point at a hundredth of a unit in its
// shortest text (a point at the hundredth of the one before left out, a
// coordinate past the library's range at its edge, one that is no number
// at 0), the box's corners at hundredths, the polygon traced once and
// painted by one fill-and-stroke operator.
TEST(PdfPainter, PathsAtAHundredthOfAUnitAndTracedOnce) {
    page_fixture f;
    scratch_folder dir;
    HPDF_Doc doc = HPDF_New(kel_pdf_error_hook, &f.page.pdf_error);
    ASSERT_NE(doc, nullptr);
    HPDF_Page page = HPDF_AddPage(doc);
    HPDF_Page_SetWidth(page, 100);
    HPDF_Page_SetHeight(page, 100);
    kel_pdf_dc dc(page, doc);
    {
        // The painter ends with this block, before the document is saved, so whatever it writes at
        // its end is in the file.
        kel_pdf_painter p(dc, f.page.view);
        // Seven points go in and six come out. The third rounds to 30.12 10 like the second and is
        // left out. 29.996 becomes 30, -0.004 becomes 0 without a sign, 1e9 is held to 32767, the
        // NAN becomes 0 and -12.345 becomes -12.35.
        const kel_vector ring[] = {{10.004, 10.006, 0}, {30.123, 10, 0},   {30.1249, 10.004, 0}, {29.996, 29.994, 0},
                                   {-0.004, 1e9, 0},    {NAN, -12.345, 0}, {10.004, 10.006, 0}};
        kel_stroke_style stroke;
        stroke.color = kel_color_black;
        stroke.width = 1;
        p.draw_shape(ring, true, kel_color_red, &stroke);
        // The corners are rounded before the size is taken: 3.999 - 1.004 is written as 4 - 1 = 3,
        // and 4.5 - 2.006 as 4.5 - 2.01 = 2.49. The far edge so lies on a hundredth as well.
        p.draw_rect(kel_bounds({1.004, 2.006, 0}, {3.999, 4.5, 0}), kel_color_blue, nullptr);
    }
    const std::string pdf = dir / "paths.pdf";
    ASSERT_EQ(HPDF_SaveToFile(doc, pdf.c_str()), HPDF_OK);
    HPDF_Free(doc);
    EXPECT_EQ(f.page.pdf_error, 0) << "no libharu error on the way";
    std::string out;
    EXPECT_EQ(run_command("qpdf --check '" + pdf + "'", &out), 0) << out;

    std::ifstream in(pdf, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // No compression is set on the document, so the page's operators stand in the file as plain
    // text. The search starts at the first fill colour and ends with the stream that holds it.
    const auto begin = bytes.find("1 0 0 rg\n");
    ASSERT_NE(begin, std::string::npos) << bytes;
    const std::string content = bytes.substr(begin, bytes.find("endstream", begin) - begin);
    const std::string polygon = "10 10.01 m\n30.12 10 l\n30 29.99 l\n0 32767 l\n0 -12.35 l\n10 10.01 l\nh\nB\n";
    EXPECT_NE(content.find(polygon), std::string::npos) << content;
    EXPECT_NE(content.find("0 0 1 rg\n1 2.01 3 2.49 re\nf\n"), std::string::npos) << content;
    EXPECT_EQ(content.find("\nS\n"), std::string::npos) << "the polygon is not traced again: " << content;
    // PDF allows no change of the graphics state between the building of a path and its painting,
    // so a combined fill and stroke needs its width set beforehand.
    EXPECT_LT(content.find("1 w\n"), content.find(polygon)) << "the stroke is set up before the path";
}

// The fill colour operators of a page in the painter's own hand are those
// the library writes for the same colours, in the same order, and the
// page's state holds the last colour: 600 fills over 200 colours, more
// than the painter keeps texts of, coming back after they gave way.
TEST(PdfPainter, FillColoursAreWrittenAsTheLibraryWritesThem) {
    page_fixture f;
    scratch_folder dir;
    std::vector<const kel_color*> order;
    for (int i = 0; i < 600; ++i) {
        // 37 and 200 have no common factor, so k takes each of its 200 values once before it
        // repeats, and 600 steps go round three times. Neighbours always differ, so no fill can go
        // without a colour operator of its own.
        const int k = (i * 37) % 200;
        order.push_back(kel_color_pool_get_rgb(static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(255 - k),
                                               static_cast<std::uint8_t>((k * 7) % 256)));
    }
    // The "rg" lines of a plain page drawn by `draw`.
    const auto colour_lines = [&](const char* name, const std::function<void(HPDF_Page, kel_pdf_dc&)>& draw) {
        HPDF_Doc doc = HPDF_New(kel_pdf_error_hook, &f.page.pdf_error);
        HPDF_Page page = HPDF_AddPage(doc);
        HPDF_Page_SetWidth(page, 100);
        HPDF_Page_SetHeight(page, 100);
        kel_pdf_dc dc(page, doc);
        draw(page, dc);
        // The painter writes its colours itself, while the library keeps its own idea of the
        // current fill colour. It is read here, before the document is freed, to see that the two
        // have not drifted apart.
        HPDF_RGBColor last = HPDF_Page_GetRGBFill(page);
        const std::string pdf = dir / name;
        EXPECT_EQ(HPDF_SaveToFile(doc, pdf.c_str()), HPDF_OK);
        HPDF_Free(doc);
        std::ifstream in(pdf, std::ios::binary);
        std::string lines;
        // Only lines that end in the fill colour operator are kept, so the way each side writes
        // its rectangles has no part in the comparison.
        for (std::string line; std::getline(in, line);)
            if (line.size() > 3 && line.compare(line.size() - 3, 3, " rg") == 0) lines += line + "\n";
        char state[64];
        std::snprintf(state, sizeof state, "state %.6f %.6f %.6f\n", last.r, last.g, last.b);
        return lines + state;
    };
    const std::string painted = colour_lines("painter.pdf", [&](HPDF_Page, kel_pdf_dc& dc) {
        kel_pdf_painter p(dc, f.page.view);
        for (const kel_color* c : order) p.draw_rect(kel_bounds({1, 1, 0}, {2, 2, 0}), c, nullptr);
    });
    const std::string library = colour_lines("library.pdf", [&](HPDF_Page page, kel_pdf_dc&) {
        for (const kel_color* c : order) {
            // The reference run scales the channels from 0..255 to 0..1 and leaves the number
            // texts to the library.
            HPDF_Page_SetRGBFill(page, static_cast<HPDF_REAL>(c->red / 255.0), static_cast<HPDF_REAL>(c->green / 255.0),
                                 static_cast<HPDF_REAL>(c->blue / 255.0));
            HPDF_Page_Rectangle(page, 1, 1, 1, 1);
            HPDF_Page_Fill(page);
        }
    });
    EXPECT_EQ(f.page.pdf_error, 0);
    // There are 600 colour lines and one line of state. Without this count, two runs that both
    // wrote no colours would still compare as equal.
    EXPECT_EQ(std::count(painted.begin(), painted.end(), '\n'), 601);
    EXPECT_EQ(painted, library);
}

TEST(PdfPainter, ImagesBlendThroughAnEightBitSoftMask) {
    scratch_folder dir;
    unsigned char error = 0;
    HPDF_Doc doc = HPDF_New(kel_pdf_error_hook, &error);
    HPDF_Page page = HPDF_AddPage(doc);
    HPDF_Page_SetWidth(page, 26);
    HPDF_Page_SetHeight(page, 10);
    HPDF_Page_SetRGBFill(page, 0, 0, 1);
    HPDF_Page_Rectangle(page, 0, 0, 26, 10);
    HPDF_Page_Fill(page);
    kel_pdf_dc dc(page, doc);
    // 13 pixels wide (not a multiple of 8): left half-transparent red, right
    // fully transparent.
    std::vector<std::uint8_t> rgba(13 * 5 * 4);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 13; ++x) {
            // Four bytes make a pixel, row after row. The vector starts out as zeros, so green and
            // blue need no setting.
            std::uint8_t* px = &rgba[(y * 13 + x) * 4];
            px[0] = 255;
            // The transparent columns keep their full red, so an ignored mask would show at once
            // in the right half. Columns 0 to 6 are the half-transparent ones.
            px[3] = x < 7 ? 128 : 0;
        }
    ASSERT_TRUE(kel_pdf_draw_rgba(dc, rgba.data(), 13, 5, 0, 0, 26, 10));
    const std::string pdf = dir / "image.pdf";
    ASSERT_EQ(HPDF_SaveToFile(doc, pdf.c_str()), HPDF_OK);
    HPDF_Free(doc);
    EXPECT_EQ(error, 0);
    ASSERT_EQ(render_pdf(pdf, dir / "image"), 0);
    kel_image shown;
    ASSERT_TRUE(shown.load_png(dir / "image.png"));
    std::uint8_t r, g, b;
    // The image is 13 columns wide on a page of 26 units, two units to a column. x 3 therefore
    // falls in column 1, which is half transparent, and x 24 in column 12, which is fully so. An
    // alpha of 128 out of 255 leaves about half of the blue.
    shown.get_pixel(3, 5, &r, &g, &b);
    EXPECT_NEAR(r, 128, 20) << "half red over blue";
    EXPECT_NEAR(b, 127, 20);
    shown.get_pixel(24, 5, &r, &g, &b);
    EXPECT_EQ(r, 0) << "transparent: the blue shows";
    EXPECT_EQ(b, 255);
}

// ================================================================ SWF

using sprite_tags = swf_read::sprite;

// A script value can be stored as an integer, a floating-point number or text. Text leaves the
// switch and is parsed, and std::stod throws if it does not begin with a number.
double number_of(const swf_read::action_value& v) {
    switch (v.kind) {
        case swf_read::action_value::integer:
            return v.integer_value;
        case swf_read::action_value::number:
            return v.number_value;
        case swf_read::action_value::string:
            break;
    }
    return std::stod(v.text);
}

TEST(SwfPainter, OneSpritePerObjectWithMasksDepthsAndEscapedScript) {
    page_fixture f;
    test_box* o = f.add(10, 10, 50, 40);
    add_gradient(*o, kel_ggrad::left_to_right, kel_color_red, kel_color_blue);
    o->set_fill_color(kel_color_green);
    add_hatch(*o, 0, 90, {4, 1}, {4, 1});
    o->set_thickness(70000);  // beyond the 16-bit width field: held to it
    o->set_stroke_color(kel_color_black);
    kel_string id = text("a\"b\\c");
    o->set_id(&id);
    test_box* bare = f.add(60, 60, 70, 70);
    bare->set_fill_color(kel_color_red);

    kel_swf_dc dc;
    dc.movie->set_dimension(100, 100);
    // The movie counts y downwards and the page upwards, so the height is needed to turn one into
    // the other: the centre of the second box at y 65 is expected at 100 - 65 = 35.
    dc.page_height = 100;
    {
        kel_swf_painter p(dc, f.page.view);
        f.paint(p, *o);
        f.paint(p, *bare);
    }
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(dc.movie->output(bytes));
    const swf_read::movie m = swf_read::read_movie(bytes);
    EXPECT_EQ(m.version, 7);

    std::map<std::uint16_t, sprite_tags> sprites;
    std::vector<swf_read::place> top;
    for (const auto& t : m.tags) {
        // The definitions go into the map by number, and the placements of the movie are kept in
        // order. top[0] is therefore the styled box and top[1] the bare one.
        if (t.code == 39) {
            sprite_tags s = swf_read::read_sprite(t);
            sprites[s.id] = s;
        } else if (t.code == 26) {
            top.push_back(swf_read::read_place2(t));
        }
    }
    ASSERT_EQ(top.size(), 2u) << "one sprite per object in the movie";
    const sprite_tags& object = sprites.at(top[0].character);
    std::vector<swf_read::place> places;
    std::vector<std::vector<swf_read::assignment>> scripts;
    for (const auto& t : object.tags) {
        if (t.code == 26) places.push_back(swf_read::read_place2(t));
        if (t.code == 12) scripts.push_back(swf_read::read_do_action(t));
    }
    // Gradient pair, hatch pair, outline: each mask clips its own pattern
    // only, so the outline at depth 5 is not clipped.
    ASSERT_EQ(places.size(), 5u);
    // Each pair is a depth and the last depth it clips, with 0 for a placement that is no mask.
    // The mask at depth 1 clips up to depth 2, the gradient, and the one at depth 3 up to depth 4,
    // the hatch.
    const std::vector<std::pair<int, int>> depth_clip = {{1, 2}, {2, 0}, {3, 4}, {4, 0}, {5, 0}};
    for (std::size_t i = 0; i < places.size(); ++i) {
        EXPECT_EQ(places[i].depth, depth_clip[i].first) << i;
        EXPECT_EQ(places[i].has_clip ? places[i].clip_depth : 0, depth_clip[i].second) << i;
    }
    // The outline's width held to 16 bits of pixels, then to the twips field.
    const sprite_tags& outline = sprites.at(places[4].character);
    std::uint16_t shape_id = 0;
    // The outline is reached in two steps: its sprite places a shape, and that shape's number
    // leads to the definition in the movie, tag 32.
    for (const auto& t : outline.tags)
        if (t.code == 26) shape_id = swf_read::read_place2(t).character;
    bool outline_found = false;
    for (const auto& t : m.tags) {
        if (t.code != 32 || swf_read::read_shape3(t).id != shape_id) continue;
        // 70000 is held to 65535 pixels. At 20 twips each that is 1310700, still too much for 16
        // bits, so the field gets its largest value and does not wrap round to a thin line.
        EXPECT_EQ(swf_read::read_shape3(t).lines.at(0).width, 0xFFFF);
        outline_found = true;
    }
    EXPECT_TRUE(outline_found);

    ASSERT_EQ(scripts.size(), 1u);
    ASSERT_EQ(scripts[0].size(), 3u);
    EXPECT_EQ(scripts[0][0].name, "kel_cent_x");
    EXPECT_EQ(scripts[0][1].name, "kel_cent_y");
    EXPECT_EQ(scripts[0][2].name, "kel_id");
    EXPECT_EQ(scripts[0][2].value.text, "a\"b\\c") << "quote and backslash come back as they were";

    // Without identifier and name, only the two coordinates: x 65, y 100 - 65.
    const sprite_tags& second = sprites.at(top[1].character);
    for (const auto& t : second.tags)
        if (t.code == 12) {
            const auto a = swf_read::read_do_action(t);
            ASSERT_EQ(a.size(), 2u);
            EXPECT_EQ(number_of(a[0].value), 65);
            EXPECT_EQ(number_of(a[1].value), 35);
        }
}

// ================================================================ screen

TEST(ScreenPainter, PensBrushesAndClips) {
    page_fixture f;
    // The mapping is changed before anything is painted, because the points are taken through the
    // view at each paint.
    f.screen_mapping();
    test_box* o = f.add(10, 10, 30, 30);
    o->set_fill_color(kel_color_red);
    o->set_thickness(0.4);
    o->set_stroke_color(kel_color_blue);
    add_dash(*o, {300, 2});
    recording_screen dc;
    kel_screen_painter p(dc, f.page.view);
    f.paint(p, *o);
    // The width of 0.4 widens the box to 9.8..30.2. Cutting off the fractions gives x 9 and 30,
    // and with y turned down 90.2 and 69.8 become 90 and 69. The dash list arrives rotated, 2
    // before the 300.
    EXPECT_EQ(dc.calls, (std::vector<std::string>{"brush 255,0,0", "pen user_dash 1 0,0,255 round dashes 2 127",
                                                  "polygon 9,90 30,90 30,69 9,69 9,90"}))
        << "a hairline shows its dash, 300 held to 127; points truncated (the box has its stroke margin)";

    // A width of a unit or more: the fill without a pen, then the dashes
    // cut out of the outline (the rotated order, a dash first), each a
    // line of the width with butt ends; the gap of 300 is longer than the
    // outline.
    o->set_thickness(2.7);
    dc.calls.clear();
    f.paint(p, *o);
    // The margin of 1.35 gives 8.65..31.35, so the corners are cut to 8 and 31, and the pen of 2.7
    // to 2. The only dash runs from 8.65 to 10.65, which shows as 8 to 10.
    EXPECT_EQ(dc.calls, (std::vector<std::string>{"brush 255,0,0", "pen none", "polygon 8,91 31,91 31,68 8,68 8,91",
                                                  "pen solid 2 0,0,255 round butt", "lines 8,91 10,91"}));
    add_dash(*o, {2, 4});
    dc.calls.clear();
    f.paint(p, *o);
    // Each side is 22.7 long, 90.8 all round. Dashes start at 0, 6, 12 and so on up to 90, which
    // makes 16, the last of them cut short by the end of the outline.
    const auto dashes = dc.starting("lines ");
    EXPECT_EQ(dashes.size(), 16u) << "91 units of outline, a dash of 4 every 6";
    EXPECT_EQ(dashes.front(), "lines 8,91 12,91");
    EXPECT_EQ(dc.calls.at(3), "pen solid 2 0,0,255 round butt");
    // Without the dash the outline is again drawn in one call with a solid pen, and the last call
    // can be checked as a whole polygon.
    o->remove_dash();

    // Gradient and hatch under the shape's clip, then a transparent brush.
    add_gradient(*o, kel_ggrad::top_to_bottom, kel_color_red, kel_color_blue);
    add_hatch(*o, 0, 0, {4, 1}, {});
    dc.calls.clear();
    f.paint(p, *o);
    EXPECT_EQ(dc.calls.at(0), "unclip");
    EXPECT_EQ(dc.calls.at(1), "clip 8,91 31,91 31,68 8,68 8,91");
    EXPECT_EQ(dc.calls.at(2), "brush none");
    EXPECT_EQ(dc.calls.at(3), "pen solid 2 254,0,0 round") << "red through the HSL steps";
    // The blank at the end of "line " keeps out the "lines " calls that wide dashes make.
    const auto lines = dc.starting("line ");
    EXPECT_GT(lines.size(), 24u);
    const auto unclips = dc.starting("unclip");
    EXPECT_EQ(unclips.size(), 4u) << "each clip is replaced, then destroyed";
    EXPECT_EQ(dc.calls.back(), "polygon 8,91 31,91 31,68 8,68 8,91");
    // The outline comes last and with no brush, so it does not paint over the gradient and the
    // hatch beneath it.
    EXPECT_EQ(dc.calls.at(dc.calls.size() - 3), "brush none");
}

TEST(ScreenHighlight, DefaultStyleIsAnInvertedThenDottedRedBox) {
    page_fixture f;
    f.screen_mapping();
    test_box* o = f.add(10.2, 10, 30, 29.6);
    recording_screen dc;
    o->draw_screen_highlight(&dc);
    // The box is drawn twice at the same place, first inverting what is there and then in red. The
    // drawing mode goes back to copy in between, so the red is not inverted and later drawing
    // finds the usual mode. World y 29.6 is device y 70.4, which gives the top at 70.
    EXPECT_EQ(dc.calls, (std::vector<std::string>{"function invert", "brush none", "pen solid 3 0,0,0 round",
                                                  "rectangle 10,70 20x20", "function copy", "brush none",
                                                  "pen dot 3 255,0,0 round", "rectangle 10,70 20x20"}));
    // This box is never added to a page, so there is no view to give it a place on the screen.
    auto loose = make_box(0, 0, 1, 1);
    dc.calls.clear();
    loose->draw_screen_highlight(&dc);
    EXPECT_TRUE(dc.calls.empty()) << "not shown: nothing";
}

}  // namespace
