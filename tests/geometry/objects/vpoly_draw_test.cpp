// Polygon drawing through the view's layer drawing: what a polygon writes
// on each device, where its points land, the screen's edit-mode colouring
// and highlight.
#include <gtest/gtest.h>

#include <gd.h>

#include <string>
#include <vector>

#include "base/containers/hash_table.h"
#include "base/graphics/color.h"
#include "base/graphics/image.h"
#include "base/text/string.h"
#include "geometry/objects/vpoly.h"
#include "tests/base/graphics/swf_reader.h"
#include "tests/geometry/device_harness.h"
#include "tests/geometry/devices/recording_devices.h"
#include "tests/support/scratch_folder.h"

namespace {

// Builds the polygon through add_point. Closing appends the first point again, so a square has
// five points and device output ends where it began. The result is a raw pointer for add_layer or
// kel_owned. EXPECT is used because googletest's ASSERT macros need a function returning void.
kel_vpoly* drawn_polygon(std::initializer_list<std::pair<double, double>> xy, bool close = true) {
    kel_vpoly* p = kel_create<kel_vpoly>();
    for (const auto& [x, y] : xy) EXPECT_TRUE(p->add_point({x, y, 0}));
    if (close) p->close();
    return p;
}

TEST(PolygonDrawing, PostScriptOfAFilledSquare) {
    page100 f;
    kel_vpoly* square = drawn_polygon({{10, 10}, {30, 10}, {30, 30}, {10, 30}});
    square->set_fill_color(kel_color_red);
    f.page.add_layer({square});
    // No stroke is set, so the output is one fill colour, the path and a fill. The coordinates
    // equal the world ones, since PostScript's y runs up like the page's.
    EXPECT_EQ(f.page.postscript_body(), "255 0 0 col\n10 10 mt\n30 10 lt\n30 30 lt\n10 30 lt\n10 10 lt\nfl\n");
}

TEST(PolygonDrawing, NothingWithoutAViewOrPoints) {
    kel_owned<kel_vpoly> loose(drawn_polygon({{10, 10}, {30, 10}, {30, 30}}));
    // Fill, thickness and stroke are all set, so that the missing view is the one reason left for
    // drawing nothing.
    loose->set_fill_color(kel_color_red);
    loose->set_thickness(1);
    loose->set_stroke_color(kel_color_black);
    kel_image image;
    ASSERT_TRUE(image.create(true, 50, 50));
    // The image starts out white, so any mark at the probed pixel lowers the sum from 765.
    gdImageFilledRectangle(image.gd_image, 0, 0, 49, 49, gdTrueColor(255, 255, 255));
    loose->draw_gd(&image);
    std::uint8_t r, g, b;
    image.get_pixel(20, 30, &r, &g, &b);
    EXPECT_EQ(r + g + b, 3 * 255);
    kel_ascii_rw writer;
    loose->draw_postscript(&writer);  // not open: a write would fail loudly under the sanitizers
    kel_swf_dc dc;
    loose->draw_swf(&dc);
    EXPECT_EQ(dc.sprites.count(), 0u);
    recording_screen screen;
    loose->draw_screen(&screen);
    loose->draw_screen_highlight(&screen);
    EXPECT_TRUE(screen.calls.empty());

    page100 f;
    // The opposite case: this polygon is attached to a view and has a fill colour, but has no
    // points to draw.
    kel_vpoly* empty = kel_create<kel_vpoly>();
    empty->set_fill_color(kel_color_red);
    f.page.add_layer({empty});
    EXPECT_EQ(f.page.postscript_body(), "");
}

TEST(PolygonDrawing, DeviceKindsWithoutADrawingDrawNothing) {
    page100 f;
    kel_vpoly* square = drawn_polygon({{10, 10}, {30, 10}, {30, 30}, {10, 30}});
    square->set_fill_color(kel_color_red);
    f.page.add_layer({square});
    recording_screen screen;
    // The metafile kind (3) draws and is tested with its painter.
    for (std::int16_t kind : {2, 4, 0, 10}) EXPECT_TRUE(f.page.view.draw_layer_to_device(1, kind, &screen));
    EXPECT_TRUE(screen.calls.empty());
}

TEST(PolygonDrawing, TheSamePointLandsPerDevice) {
    // World (20, 30) on a 100-unit page: y = 70 on the raster image and in
    // the SWF movie (y down), 30 in PostScript and PDF.
    scratch_folder dir;
    page100 f;
    // The base runs along world y 30 and the tip is at y 80. With y down on a 100-unit page the
    // base falls on row 70, so row 68 is just inside the triangle and row 72 just outside. A
    // picture drawn upside down would fail on these two pixels.
    kel_vpoly* tri = drawn_polygon({{20, 30}, {60, 30}, {20, 80}});
    tri->set_fill_color(kel_color_blue);
    f.page.add_layer({tri});

    kel_image raster;
    ASSERT_TRUE(f.page.render_raster(raster));
    std::uint8_t r, g, b;
    raster.get_pixel(22, 68, &r, &g, &b);
    EXPECT_EQ(b, 255);
    EXPECT_EQ(r, 0);
    raster.get_pixel(22, 72, &r, &g, &b);
    EXPECT_EQ(r, 255) << "below the triangle's base";

    // Twenty characters cover exactly the colour line and the first path point, which keeps world
    // y 30.
    EXPECT_EQ(f.page.postscript_body().substr(0, 20), "0 0 255 col\n20 30 mt");

    ASSERT_GT(f.page.write_swf(dir / "p.swf"), 0);
    std::ifstream in(dir / "p.swf", std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Without this flag the test would pass for a movie that holds no shape at all.
    bool found = false;
    for (const auto& t : swf_read::read_movie(bytes).tags)
        if (t.code == 32) {
            const auto shape = swf_read::read_shape3(t);
            ASSERT_FALSE(shape.records.empty());
            EXPECT_TRUE(shape.records[0].move);
            // SWF coordinates are in twips, 20 to a pixel: x 20 is stored as 400 and the flipped y
            // 70 as 1400.
            EXPECT_EQ(shape.records[0].x, 20 * 20);
            EXPECT_EQ(shape.records[0].y, 70 * 20);
            found = true;
        }
    EXPECT_TRUE(found);

    ASSERT_TRUE(f.page.write_pdf(dir / "p.pdf"));
    // The PDF is checked through its rendered picture, at the same two pixels as the raster image.
    // The bounds on blue and red are looser there, leaving room for the renderer's colours.
    ASSERT_EQ(render_pdf(dir / "p.pdf", dir / "p"), 0);
    kel_image shown;
    ASSERT_TRUE(shown.load_png(dir / "p.png"));
    shown.get_pixel(22, 68, &r, &g, &b);
    EXPECT_GT(b, 200);
    EXPECT_LT(r, 60);
    shown.get_pixel(22, 72, &r, &g, &b);
    EXPECT_EQ(r, 255);
}

TEST(PolygonDrawing, EditModeColouring) {
    const kel_color* first = kel_color_green;
    const kel_color* second = kel_color_blue;
    struct row {
        const char* id;  // null: no identifier
        bool known, first_on, second_on, filled;
        const char* brush;
    };
    // The polygon's own fill comes first. Without one, a polygon with an identifier takes the
    // first colour if that is on and the view does not know the identifier. A polygon without an
    // identifier takes the second colour if that is on. Otherwise the brush stays empty.
    const std::vector<row> rows = {
        {"z1", false, true, true, false, "brush 0,255,0"},  // not among the view's identifiers
        {"z1", true, true, true, false, "brush none"},      // known
        {"z1", false, false, true, false, "brush none"},    // first colour off
        {nullptr, false, true, true, false, "brush 0,0,255"},
        {"", false, true, true, false, "brush 0,0,255"},  // empty counts as none
        {nullptr, false, true, false, false, "brush none"},
        {nullptr, false, true, true, true, "brush 255,0,0"},  // its own fill wins
    };
    for (const row& r : rows) {
        // A new page for each row keeps identifiers and colour settings from leaking into the next
        // one.
        page100 f;
        f.as_screen();
        kel_vpoly* p = drawn_polygon({{10, 10}, {30, 10}, {30, 30}});
        kel_string id(r.id ? r.id : "");
        // A null identifier is never set on the polygon, while the empty one is set as an empty
        // string. The table expects the same brush for both.
        if (r.id) p->set_id(&id);
        if (r.filled) p->set_fill_color(kel_color_red);
        f.page.add_layer({p});
        kel_view_model& v = f.page.view;
        v.edit_mode = 1;
        v.edit_mark_color1 = first;
        v.edit_mark_color1_on = r.first_on;
        v.edit_mark_color2 = second;
        v.edit_mark_color2_on = r.second_on;
        kel_string key("z1");
        // The key alone makes the identifier known, so a null value is enough.
        if (r.known) (void)v.edit_ids->insert_object_key(&key, nullptr);
        recording_screen screen;
        p->draw_screen(&screen);
        ASSERT_FALSE(screen.calls.empty());
        EXPECT_EQ(screen.calls[0], r.brush) << (r.id ? r.id : "(none)") << " known " << r.known;
        // Emptying the table makes "z1" unknown in the second row too. In edit mode that would now
        // give green, so "brush none" below comes from the mode being off.
        v.edit_ids->remove_all();
        v.edit_mode = 0;
        screen.calls.clear();
        p->draw_screen(&screen);
        EXPECT_EQ(screen.calls[0], r.filled ? "brush 255,0,0" : "brush none") << "outside edit mode";
    }
}

TEST(PolygonDrawing, HighlightFollowsTheOutline) {
    page100 f;
    f.as_screen();
    kel_vpoly* closed = drawn_polygon({{10, 10}, {30, 10}, {30, 30}});
    kel_vpoly* open = drawn_polygon({{50, 50}, {60, 60}, {70, 50}}, false);
    f.page.add_layer({closed, open});
    recording_screen screen;
    closed->draw_screen_highlight(&screen);
    // A closed outline goes out as a polygon with its closing point repeated, y flipped from 10 to
    // 90. The inverting pass uses a solid black pen, and the second pass returns to copying before
    // it draws the dotted red line over the same points.
    EXPECT_EQ(screen.calls, (std::vector<std::string>{"function invert", "brush none", "pen solid 3 0,0,0 round",
                                                      "polygon 10,90 30,90 30,70 10,90", "function copy", "brush none",
                                                      "pen dot 3 255,0,0 round", "polygon 10,90 30,90 30,70 10,90"}));
    screen.calls.clear();
    // Without the inverting pass the function is not switched at all, so no "function copy"
    // appears either. The mark's fill colour replaces the empty brush, and an open outline is
    // drawn as lines without a closing segment.
    f.page.view.mark_inverted_pass = false;
    f.page.view.mark_fill_color = kel_color_blue;
    open->draw_screen_highlight(&screen);
    EXPECT_EQ(screen.calls,
              (std::vector<std::string>{"brush 0,0,255", "pen dot 3 255,0,0 round", "lines 50,50 60,40 70,50"}));
}

}  // namespace
