// Arcs: the clamped sweep, the shape kinds, the box of the turned ellipse,
// the click test, the moves, the 103-point device outline, and the paths
// the devices receive (PostScript's frame undone before painting, PDF's
// built in device space so a stroke keeps its width all round).
#include <gtest/gtest.h>

#include <gd.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "base/graphics/color.h"
#include "base/graphics/image.h"
#include "base/graphics/swf_device.h"
#include "geometry/objects/varc.h"
#include "tests/geometry/device_harness.h"
#include "tests/geometry/devices/recording_devices.h"
#include "tests/support/scratch_folder.h"

namespace {

// The caller must take the returned arc over, either in a kel_owned or by handing it to a page's
// layer. The checks are EXPECT rather than ASSERT because a fatal gtest assertion can only leave a
// function that returns void. Radii and angles go in first and the centre last, and the defaults 0
// to 360 give a full ellipse.
kel_varc* make_arc(double cx, double cy, double rx, double ry, double start = 0, double end = 360) {
    kel_varc* a = kel_create<kel_varc>();
    EXPECT_TRUE(a->set_radii(rx, ry));
    EXPECT_TRUE(a->set_angles(start, end));
    a->move_to({cx, cy, 0});
    return a;
}

// ------------------------------------------------------------------ model

TEST(VArc, SetAnglesClampsAndRefusesWhatIsNoNumber) {
    struct row {
        double start, end, stored_start, stored_end;
    };
    // The start is held within 0 to 359.99, then the end within the stored start and one turn past
    // it. So 400 to 500 keeps its end, as 500 lies below 359.99 + 360, while 10 to 500 is cut to
    // 10 + 360 = 370. An end below the start, as in 90 to 45, collapses onto the start and leaves
    // an empty sweep.
    const std::vector<row> rows = {{-30, 90, 0, 90}, {400, 500, 359.99, 500},     {90, 45, 90, 90}, {10, 500, 10, 370},
                                   {0, 360, 0, 360}, {359.99, 0, 359.99, 359.99}, {-10, -20, 0, 0}};
    for (const row& r : rows) {
        kel_owned<kel_varc> a(kel_create<kel_varc>());
        ASSERT_TRUE(a->set_angles(r.start, r.end));
        EXPECT_DOUBLE_EQ(a->start_angle, r.stored_start) << r.start << " " << r.end;
        EXPECT_DOUBLE_EQ(a->end_angle, r.stored_end) << r.start << " " << r.end;
    }
    kel_owned<kel_varc> a(make_arc(0, 0, 1, 1, 10, 20));
    // NaN compares false with everything, so a clamp built on comparisons alone could let it
    // through; a refusal is expected instead.
    const double bad[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity()};
    for (double b : bad) {
        EXPECT_FALSE(a->set_angles(b, 90));
        EXPECT_FALSE(a->set_angles(0, b));
        EXPECT_FALSE(a->set_radii(b, 1));
    }
    // A refused call must store nothing, not even its good half: set_angles(0, b) may not leave 0
    // as the start, nor set_radii(b, 1) touch the x radius.
    EXPECT_EQ(a->start_angle, 10);
    EXPECT_EQ(a->end_angle, 20);
    EXPECT_EQ(a->x_radius, 1);
}

TEST(VArc, ShapeKindFollowsTheFields) {
    kel_owned<kel_varc> a(make_arc(0, 0, 2, 1));
    EXPECT_EQ(a->kind(), kel_varc::shape_kind::ellipse);
    // A sweep of 359.99 is still a pie with both its edges; the kind turns to ellipse without any
    // rounding up to a full turn.
    ASSERT_TRUE(a->set_angles(0, 359.99));
    EXPECT_EQ(a->kind(), kel_varc::shape_kind::pie);
    a->open = true;
    EXPECT_EQ(a->kind(), kel_varc::shape_kind::curve);
    EXPECT_TRUE(a->is_arc());
    EXPECT_FALSE(a->is_poly());
}

TEST(VArc, BoxHoldsTheWholeTurnedEllipse) {
    kel_owned<kel_varc> a(kel_create<kel_varc>());
    // The z range is set by hand before anything else, to show that rebuilding the box replaces x
    // and y only.
    a->bounds.min.z = -3;
    a->bounds.max.z = 4;
    ASSERT_TRUE(a->set_radii(2, 1));
    // Rotation is a plain field, so assigning it does not touch the box. The set_angles call that
    // follows has to rebuild it, or x would still reach from -2 to 2.
    a->rotation = 90;
    ASSERT_TRUE(a->set_angles(0, 45));  // the sweep plays no part in the box
    EXPECT_NEAR(a->bounds.min.x, -1, 1e-12);
    EXPECT_NEAR(a->bounds.max.x, 1, 1e-12);
    EXPECT_NEAR(a->bounds.min.y, -2, 1e-12);
    EXPECT_NEAR(a->bounds.max.y, 2, 1e-12);
    EXPECT_EQ(a->bounds.min.z, -3);
    EXPECT_EQ(a->bounds.max.z, 4);
    // Half the stroke lies outside the ellipse, so a thickness of 1 moves each side of the box out
    // by 0.5.
    a->set_thickness(1);
    EXPECT_NEAR(a->bounds.min.x, -1.5, 1e-12);
    EXPECT_NEAR(a->bounds.max.y, 2.5, 1e-12);
    // Turned by 30 degrees: the box of the turned rectangle +-2A +-1B.
    a->rotation = 30;
    // No setter runs after this change of rotation, so the box has to be rebuilt by an explicit
    // call.
    a->update_bounds();
    // That is 1.732 + 0.5 + 0.5 = 2.732. The box closest around the ellipse itself would end at
    // about 2.303, so the expected box is roomier than the curve needs.
    EXPECT_NEAR(a->bounds.max.x, 2 * std::cos(std::numbers::pi / 6) + std::sin(std::numbers::pi / 6) + 0.5, 1e-12);
    EXPECT_NEAR(a->bounds.max.y, 2 * std::sin(std::numbers::pi / 6) + std::cos(std::numbers::pi / 6) + 0.5, 1e-12);

    // Radii of zero are accepted. The box is then only the half thickness of 1 around (5, 6), and
    // length and surface are 0 while the centroid stays the centre.
    kel_owned<kel_varc> dot(make_arc(5, 6, 0, 0));
    dot->set_thickness(2);
    EXPECT_EQ(dot->bounds.min, kel_vector(4, 5, 0));
    EXPECT_EQ(dot->bounds.max, kel_vector(6, 7, 0));
    EXPECT_EQ(dot->get_length(), 0);
    EXPECT_EQ(dot->get_surface(), 0);
    EXPECT_EQ(dot->get_centroid(), kel_vector(5, 6, 0));
}

TEST(VArc, AClickHitsWithinTheLargerRadius) {
    kel_owned<kel_varc> a(make_arc(0, 0, 1, 2));
    // A click is a box without size, its two corners being equal; that is what sets it apart from
    // a band dragged over the page.
    auto click = [](double x, double y) { return kel_bounds({x, y, 0}, {x, y, 0}); };
    EXPECT_TRUE(a->intersects_box(click(0, 1.5), 0));
    // The point is outside the ellipse, whose x radius is 1, yet it hits: the margin takes the box
    // out to x = 2, and 1.5 is below the larger radius of 2. The test is a circle, not the true
    // outline.
    EXPECT_TRUE(a->intersects_box(click(1.5, 0), 1)) << "within the larger radius, box passed with the margin";
    // The box with its margin, up to (2, 3), holds this point, so the distance alone refuses it.
    // The margin is not added to the radius, since 2.5 would pass against 2 + 1.
    EXPECT_FALSE(a->intersects_box(click(1.5, 2.0), 1)) << "2.5 from the centre";
    EXPECT_FALSE(a->intersects_box(click(5, 0), 0)) << "the box test first";
    // The nearest corner of the band, (0.9, 1.9), is about 2.1 from the centre and so beyond the
    // larger radius, but the boxes overlap and for a band that is enough.
    EXPECT_TRUE(a->intersects_box(kel_bounds({0.9, 1.9, 0}, {3, 3, 0}), 0)) << "a band keeps the box test";
}

TEST(VArc, MovesPlaceTheCentreAndKeepTheSweep) {
    kel_owned<kel_varc> a(make_arc(0, 0, 2, 1, 30, 120));
    a->rotation = 15;
    a->move_to({10, 20, 0});
    EXPECT_EQ(a->centre, kel_vector(10, 20, 0));
    // Asking for the centroid here gives the arc a chance to keep the value, so that the check
    // after translate would notice one left over from the old place.
    EXPECT_EQ(a->get_centroid(), kel_vector(10, 20, 0));
    a->translate({1, -1, 0});
    EXPECT_EQ(a->centre, kel_vector(11, 19, 0));
    EXPECT_EQ(a->get_centroid(), kel_vector(11, 19, 0)) << "no stale centroid";
    a->move_centre_to({3, 4, 0});
    EXPECT_EQ(a->centre, kel_vector(3, 4, 0));
    // The box is 10 by 4 by 2, so the radii become its half sizes 5 and 2 and the centre its
    // middle, z included. The rotation of 15 degrees is kept and not allowed for in the fit.
    a->fit_into_box(kel_bounds({0, 0, 0}, {10, 4, 2}));
    EXPECT_EQ(a->centre, kel_vector(5, 2, 1));
    EXPECT_EQ(a->x_radius, 5);
    EXPECT_EQ(a->y_radius, 2);
    EXPECT_EQ(a->rotation, 15);
    EXPECT_EQ(a->start_angle, 30);
    EXPECT_EQ(a->end_angle, 120);
    // The arguments are full sizes, not radii: 6 and 8 give radii of 3 and 4 around the same
    // centre.
    a->set_size_centred(6, 8);
    EXPECT_EQ(a->centre, kel_vector(5, 2, 1));
    EXPECT_EQ(a->x_radius, 3);
    EXPECT_EQ(a->y_radius, 4);

    kel_owned<kel_varc> copy(a->clone());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->centre, a->centre);
    EXPECT_EQ(copy->x_radius, 3);
    EXPECT_EQ(copy->rotation, 15);
    EXPECT_EQ(copy->end_angle, 120);
    EXPECT_EQ(copy->bounds.max, a->bounds.max);
}

TEST(VArc, DraggingACornerResizesAroundTheNewBox) {
    // The corner handles stay where the user drags them: the arc is fitted
    // into the new box instead of having its centre put on the corner.
    kel_owned<kel_varc> a(make_arc(10, 10, 4, 2));
    // The box is the radii plus half the thickness: 10 - 4 - 1 = 5 and 10 - 2 - 1 = 7.
    a->set_thickness(2);      // box (5, 7)-(15, 13)
    a->move_handle(2, 4, 2);  // the max corner to (19, 15)
    EXPECT_NEAR(a->bounds.min.x, 5, 1e-12);
    EXPECT_NEAR(a->bounds.min.y, 7, 1e-12);
    EXPECT_NEAR(a->bounds.max.x, 19, 1e-12);
    EXPECT_NEAR(a->bounds.max.y, 15, 1e-12);
    // The new box (5, 7)-(19, 15) has its middle at (12, 11). The radii leave room for the stroke:
    // 14 / 2 - 1 = 6 and 8 / 2 - 1 = 3.
    EXPECT_NEAR(a->centre.x, 12, 1e-12);
    EXPECT_NEAR(a->centre.y, 11, 1e-12);
    EXPECT_NEAR(a->x_radius, 6, 1e-12);
    EXPECT_NEAR(a->y_radius, 3, 1e-12);
    // The min corner stops at x = 19, so the box has no width left. Half of that less the half
    // stroke would be -1, and the radius is held at 0.
    a->move_handle(1, 100, 0);  // the min corner cannot pass the max one
    EXPECT_NEAR(a->centre.x, 19, 1e-12);
    EXPECT_NEAR(a->x_radius, 0, 1e-12);
}

// ------------------------------------------------------------------ outline

TEST(VArc, DeviceOutlineHas103PointsInOrder) {
    // The outline is built through the view, so it is checked both for the page as it comes and
    // for the page set up as a screen.
    for (bool screen : {false, true}) {
        page100 f;
        if (screen) f.as_screen();
        const kel_view_model& view = f.page.view;
        kel_owned<kel_varc> a(make_arc(50, 40, 30, 10, 20, 200));
        a->rotation = 25;
        kel_vector m;
        view.world_to_device_point(a->centre, m);

        const auto pie = a->device_outline(view);
        ASSERT_EQ(pie.size(), 103u);
        // The pie keeps its centre in the first and last places, with 101 points of the arc
        // between them at 1 to 101.
        EXPECT_EQ(pie[0], m);
        EXPECT_EQ(pie[102], m);
        for (int i = 0; i <= 100; ++i) {
            kel_vector expected;
            // The sweep of 180 degrees is cut into 100 equal steps of 1.8 degrees, both ends
            // included.
            view.world_to_device_point(a->point_at(20 + 1.8 * i), expected);
            EXPECT_NEAR(pie[i + 1].x, expected.x, 1e-9) << screen << " point " << i + 1;
            EXPECT_NEAR(pie[i + 1].y, expected.y, 1e-9) << screen << " point " << i + 1;
        }

        // An open arc has no centre to visit, so the two outer places repeat its ends and the
        // number of points stays the same.
        a->open = true;
        const auto curve = a->device_outline(view);
        kel_vector start, end;
        view.world_to_device_point(a->point_at(20), start);
        view.world_to_device_point(a->point_at(200), end);
        EXPECT_NEAR(curve[0].x, start.x, 1e-9);
        EXPECT_NEAR(curve[0].y, start.y, 1e-9);
        EXPECT_NEAR(curve[102].x, end.x, 1e-9);
        EXPECT_NEAR(curve[102].y, end.y, 1e-9);

        a->open = false;
        // From 20 to 380 is a full turn that does not begin at 0; the outer places must then hold
        // the start of the sweep and not the centre.
        ASSERT_TRUE(a->set_angles(20, 380));
        const auto ellipse = a->device_outline(view);
        EXPECT_NEAR(ellipse[0].x, ellipse[102].x, 1e-9) << "a full turn ends where it starts";
        EXPECT_NEAR(ellipse[0].y, ellipse[102].y, 1e-9);
        EXPECT_NEAR(ellipse[0].x, start.x, 1e-9);
    }
}

// ------------------------------------------------------------------ drawing

TEST(VArcDrawing, NothingWithoutAView) {
    // This arc is never put into a page, so it has no view to turn its coordinates into device
    // ones. Each draw call must then return without leaving a mark or a call behind.
    kel_owned<kel_varc> loose(make_arc(25, 25, 10, 10));
    loose->set_fill_color(kel_color_red);
    kel_image image;
    ASSERT_TRUE(image.create(true, 50, 50));
    gdImageFilledRectangle(image.gd_image, 0, 0, 49, 49, gdTrueColor(255, 255, 255));
    loose->draw_gd(&image);
    std::uint8_t r, g, b;
    image.get_pixel(25, 25, &r, &g, &b);
    // Three bytes add up to 765 only if each is 255, so one sum is enough to prove the pixel
    // white.
    EXPECT_EQ(r + g + b, 3 * 255);
    recording_screen screen;
    loose->draw_screen(&screen);
    loose->draw_screen_highlight(&screen);
    EXPECT_TRUE(screen.calls.empty());
    kel_swf_dc dc;
    loose->draw_swf(&dc);
    EXPECT_EQ(dc.sprites.count(), 0u);
}

TEST(VArcDrawing, PostScriptPathUndoesItsFrameBeforePainting) {
    page100 f;
    kel_varc* a = make_arc(50, 40, 20, 10, 30, 120);
    a->rotation = 15;
    a->set_fill_color(kel_color_red);
    a->set_thickness(2);
    a->set_stroke_color(kel_color_black);
    f.page.add_layer({a});
    // The arc is a circle of the x radius 20 in a frame whose y is scaled by 10 / 20 = 0.5. The
    // frame is then undone step by step in reverse order: scale by 1 and 2, turn by -15, move by
    // (-50, -40). Without this the stroke would be painted in the squashed frame and lose its even
    // width.
    const std::string path =
        "50 40 tr\n15 rt\n1 0.5 sc\n0 0 mt\n0 0 20 30 120 arc\n0 0 lt\n1 2 sc\n-15 rt\n-50 -40 tr\n";
    // The same path is sent twice, once to be filled and once to be stroked, each time after its
    // own colour.
    EXPECT_EQ(f.page.postscript_body(), "255 0 0 col\n" + path + "fl\n2 lw\n0 0 0 col\n" + path + "st [] 0 sd\n");

    // A full ellipse without rotation: no "rt", no radii lines.
    a->rotation = 0;
    ASSERT_TRUE(a->set_angles(0, 360));
    a->remove_fill_color();
    EXPECT_EQ(f.page.postscript_body(),
              "2 lw\n0 0 0 col\n50 40 tr\n1 0.5 sc\n0 0 20 0 360 arc\n1 2 sc\n-50 -40 tr\nst [] 0 sd\n");

    // Flat: drawn along its outline rather than as a circle of the one
    // radius left.
    ASSERT_TRUE(a->set_radii(20, 0));
    // With a y radius of 0 the scale would be 0 and could not be undone, as its inverse is 20 / 0.
    // The outline starts at angle 0, which is (50 + 20, 40).
    const std::string flat = f.page.postscript_body();
    EXPECT_EQ(flat.find("arc"), std::string::npos) << flat;
    EXPECT_NE(flat.find("70 40 mt\n"), std::string::npos) << flat;
}

TEST(VArcDrawing, AnOpenArcIsNeverFilled) {
    page100 f;
    kel_varc* a = make_arc(50, 50, 30, 30, 0, 270);
    a->open = true;
    a->set_fill_color(kel_color_red);
    a->set_thickness(1);
    a->set_stroke_color(kel_color_blue);
    auto h = kel_make<kel_ghatch>();
    h->add_line1(2.0f);
    h->add_line1(1.0f);
    // Fill and hatch are both set on purpose: either one would paint the inside of a closed shape,
    // and an open arc must ignore both.
    a->set_hatch(45, 0, h->desc_list1, h->desc_list2, 0);
    f.page.add_layer({a});

    const std::string ps = f.page.postscript_body();
    EXPECT_EQ(ps.find("fl"), std::string::npos) << ps;
    EXPECT_EQ(ps.find("clip"), std::string::npos) << ps;
    EXPECT_NE(ps.find("0 0 30 0 270 arc\n"), std::string::npos) << ps;

    kel_image image;
    ASSERT_TRUE(f.page.render_raster(image));
    std::uint8_t r, g, b;
    image.get_pixel(50, 50, &r, &g, &b);
    EXPECT_EQ(r + g + b, 3 * 255) << "the centre stays white";
    image.get_pixel(80, 50, &r, &g, &b);
    // White has a blue of 255 too, so it is the low red below that proves the stroke is there. The
    // limit of 100 leaves room for a softened edge.
    EXPECT_EQ(b, 255) << "the curve at angle 0";
    EXPECT_LT(r, 100);

    f.as_screen();
    recording_screen screen;
    f.page.draw(kel_device_ref(&screen));
    ASSERT_EQ(screen.calls.size(), 3u);
    EXPECT_EQ(screen.calls[0], "brush none");
    EXPECT_EQ(screen.calls[1], "pen solid 1 0,0,255 round");
    // The second point also begins with 80 because an open outline holds its start twice. One step
    // of 2.7 degrees would already give x = 79.97, cut to 79.
    EXPECT_EQ(screen.calls[2].substr(0, 15), "lines 80,50 80,");
}

TEST(VArcDrawing, ScreenPieIsOnePolygonAndItsHighlightFollowsIt) {
    page100 f;
    f.as_screen();
    kel_varc* a = make_arc(50, 50, 30, 20, 0, 90);
    a->set_fill_color(kel_color_red);
    f.page.add_layer({a});
    recording_screen screen;
    a->draw_screen(&screen);
    ASSERT_EQ(screen.calls.size(), 3u);
    EXPECT_EQ(screen.calls[0], "brush 255,0,0");
    EXPECT_EQ(screen.calls[1], "pen none");
    // Centre, the start (80, 50), the next step 0.9 degrees on (truncated),
    // ... the end (50, 30) with y turned down, the centre.
    const std::string polygon = screen.calls[2];
    // At 0.9 degrees x is 50 + 30 * 0.99988 = 79.996 and y is 50 - 20 * 0.0157 = 49.69, so cutting
    // off the fraction gives 79,49 where rounding would give 80,50.
    EXPECT_EQ(polygon.substr(0, 25), "polygon 50,50 80,50 79,49");
    EXPECT_EQ(polygon.substr(polygon.size() - 12), " 50,30 50,50");
    // Each point is written with one comma, so the commas count the points.
    EXPECT_EQ(std::count(polygon.begin(), polygon.end(), ','), 103);

    // The calls are cleared so that the polygons found next come from the highlight alone.
    screen.calls.clear();
    a->draw_screen_highlight(&screen);
    const auto shapes = screen.starting("polygon");
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_EQ(shapes[0], polygon);
}

// The number of dark pixels within 8 of (x, y) along a row or a column of
// the picture.
int dark_run(const kel_image& image, int x, int y, bool vertical) {
    // Dark means an average below 128, so a softened edge pixel counts only when the stroke covers
    // about half of it or more.
    auto dark = [&](int px, int py) {
        std::uint8_t r, g, b;
        image.get_pixel(static_cast<std::uint16_t>(px), static_cast<std::uint16_t>(py), &r, &g, &b);
        return r + g + b < 3 * 128;
    };
    int n = 0;
    // All 17 pixels are looked at and the dark ones counted, wherever they lie, so a stroke that
    // sits slightly off the expected place still gives its full width. Callers must stay at least
    // 8 pixels from the left and top edges, or the cast to an unsigned number wraps round.
    for (int d = -8; d <= 8; ++d) n += vertical ? dark(x, y + d) : dark(x + d, y);
    return n;
}

TEST(VArcDrawing, StrokeKeepsItsWidthOnAFlattenedEllipse) {
    // An ellipse 8/3 times wider than high, stroked 6 units wide: the stroke
    // is as thick at the top as at the ends, on PDF and on PostScript alike
    // (a stroke made in the ellipse's scaled frame is 3/8 as thick at the
    // top).
    scratch_folder dir;
    device_page page(kel_bounds({0, 0, 0}, {200, 100, 0}), 200, 100);
    kel_varc* a = make_arc(100, 50, 80, 30);
    a->set_thickness(6);
    a->set_stroke_color(kel_color_black);
    kel_varc* turned = make_arc(100, 50, 40, 15);
    turned->rotation = 90;
    // The rotation was assigned directly, so the box is rebuilt here before the arc goes into a
    // page.
    turned->update_bounds();
    turned->set_thickness(6);
    turned->set_stroke_color(kel_color_black);
    page.add_layer({a});

    ASSERT_TRUE(page.write_pdf(dir / "e.pdf")) << int(page.pdf_error);
    // The PDF renderer takes its output name without an ending, and the picture is then found as
    // e.png; the EPS renderer below takes the full name.
    ASSERT_EQ(render_pdf(dir / "e.pdf", dir / "e"), 0);
    kel_image pdf;
    ASSERT_TRUE(pdf.load_png(dir / "e.png"));
    ASSERT_TRUE(page.write_eps(dir / "e.eps"));
    ASSERT_EQ(render_eps(dir / "e.eps", dir / "e_eps.png"), 0);
    kel_image eps;
    ASSERT_TRUE(eps.load_png(dir / "e_eps.png"));
    for (const kel_image* picture : {&pdf, &eps}) {
        const char* what = picture == &pdf ? "PDF" : "PostScript";
        // Top of the ellipse at row 100 - 80 = 20, right end at column 180.
        const int top = dark_run(*picture, 100, 20, true);
        const int end = dark_run(*picture, 180, 50, false);
        // One pixel either way is allowed for the edges. A stroke squashed with the ellipse would
        // be 6 * 3 / 8 = 2.25 thick here and fail clearly.
        EXPECT_GE(top, 5) << what;
        EXPECT_LE(top, 7) << what;
        EXPECT_GE(end, 5) << what;
        EXPECT_LE(end, 7) << what;
    }

    // Turned a quarter: the long axis is vertical.
    device_page tall(kel_bounds({0, 0, 0}, {200, 100, 0}), 200, 100);
    tall.add_layer({turned});
    ASSERT_TRUE(tall.write_pdf(dir / "t.pdf"));
    ASSERT_EQ(render_pdf(dir / "t.pdf", dir / "t"), 0);
    kel_image t;
    ASSERT_TRUE(t.load_png(dir / "t.png"));
    // The short radius of 15 now lies along x, so the right side is at 100 + 15. A stroke turned
    // or scaled along with the ellipse would show up as a difference between this width and the
    // one at the top.
    const int side = dark_run(t, 115, 50, false);  // the right side at column 115
    const int top = dark_run(t, 100, 10, true);    // the top at row 100 - 90
    EXPECT_GE(side, 5);
    EXPECT_LE(side, 7);
    EXPECT_GE(top, 5);
    EXPECT_LE(top, 7);
}

}  // namespace
