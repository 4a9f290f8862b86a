// Drawings that real files and damaged documents can hold and the devices
// must survive: a vertex far off the page under every pattern, widths and
// positions that are not numbers or beyond every device's integers. Each
// device finishes at once and writes a file its reader accepts, leaving
// out what cannot be drawn; the test build halts on any undefined
// conversion.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "base/containers/typed_array.h"
#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "base/graphics/image.h"
#include "base/graphics/swf_device.h"
#include "base/io/ascii_rw.h"
#include "geometry/devices/emf_dc.h"
#include "geometry/devices/emf_painter.h"
#include "geometry/devices/figures.h"
#include "geometry/devices/patterns.h"
#include "geometry/devices/pdf_painter.h"
#include "geometry/devices/ps_painter.h"
#include "geometry/devices/raster_painter.h"
#include "geometry/devices/screen_painter.h"
#include "geometry/devices/swf_painter.h"
#include "geometry/objects/vpoly.h"
#include "tests/geometry/device_harness.h"
#include "tests/geometry/devices/recording_devices.h"
#include "tests/support/scratch_folder.h"

namespace {

constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

void lines_hatch(kel_vect_object& o, std::initializer_list<float> l1, std::initializer_list<float> l2, bool weft) {
    auto h = kel_make<kel_ghatch>();
    for (float f : l1) h->add_line1(f);
    for (float f : l2) h->add_line2(f);
    o.set_hatch(30, 120, h->desc_list1, h->desc_list2, weft ? 1 : 0);
}

void gradient(kel_vect_object& o, std::int16_t kind) {
    auto g = kel_make<kel_ggrad>();
    ASSERT_TRUE(g->positions->set_double(1, 0) && g->positions->set_double(2, 1) &&
                g->colors->set_color(1, kel_color_red) && g->colors->set_color(2, kel_color_blue));
    o.set_gradient(kind, {0, 0, 0}, g->positions, g->colors);
}

void dash(kel_vect_object& o) {
    auto d = kel_make<kel_gdash>();
    for (float f : {3.0f, 2.0f, 1.0f, 2.0f}) d->add_length(f);
    o.set_dash(d->desc_list);
}

struct pattern_case {
    const char* what;
    std::function<void(kel_vect_object&)> style;
};

const std::vector<pattern_case>& patterns() {
    static const std::vector<pattern_case> cases = {
        {"dot screen",
         [](kel_vect_object& o) {
             lines_hatch(o, {3, 2}, {}, true);
         }},
        {"two line families",
         [](kel_vect_object& o) {
             lines_hatch(o, {3, 1}, {2, 1, 1, 1}, false);
         }},
        {"lines far below a unit",
         [](kel_vect_object& o) {
             lines_hatch(o, {1e-9f, 1e-9f}, {1e-9f, 1e-9f}, false);
         }},
        {"lines of no length",
         [](kel_vect_object& o) {
             lines_hatch(o, {0, 0}, {}, false);
         }},
        {"top to bottom", [](kel_vect_object& o) { gradient(o, 1); }},
        {"left to right", [](kel_vect_object& o) { gradient(o, 2); }},
        {"radial", [](kel_vect_object& o) { gradient(o, 3); }},
        {"dashed outline",
         [](kel_vect_object& o) {
             dash(o);
             o.set_stroke_color(kel_color_black);
             o.set_thickness(0.0);
         }},
    };
    return cases;
}

// A triangle with one vertex at the point, filled red with the pattern.
kel_vpoly* far_triangle(const kel_vector& far, const pattern_case& pattern) {
    kel_vpoly* p = kel_create<kel_vpoly>();
    const double xs[] = {10, 90, far.x, 10}, ys[] = {10, 10, far.y, 10};
    if (!p || !p->add_points_xy_arrays(xs, ys, 4)) std::abort();
    p->set_fill_color(kel_color_red);
    pattern.style(*p);
    return p;
}

// Every device draws the page: the raster image, PostScript, PDF (checked
// by libharu's own errors), the metafile, SWF and the screen.
void draw_everywhere(device_page& page, const scratch_folder& dir) {
    kel_image image;
    EXPECT_TRUE(page.render_raster(image));
    EXPECT_FALSE(page.postscript_body().empty());
    EXPECT_TRUE(page.write_pdf(dir / "page.pdf")) << "libharu error " << int(page.pdf_error);
    EXPECT_TRUE(page.write_emf(dir / "page.emf"));
    EXPECT_GT(page.write_swf(dir / "page.swf"), 0);
    recording_screen screen;
    page.draw_screen(screen);
}

// The fuzzer's case: a vertex at 1e20 (far beyond 2^53 dot widths) on an
// ordinary page, filled with a dot screen, hung every export (the dot loop
// no longer moved) until memory ran out.
TEST(HostileDrawing, FarVertexWithDotsEndsOnEveryDevice) {
    scratch_folder dir;
    device_page page(kel_bounds({0, 0, 0}, {100, 100, 0}), 100, 100);
    page.add_layer({far_triangle({50, 1e20, 0}, patterns().front())});
    draw_everywhere(page, dir);
}

// The same far vertex, every way off the page, under every hatch, dot
// screen, gradient and dash: the patterns cost what the page shows.
TEST(HostileDrawing, FarVerticesUnderEveryPatternEndOnEveryDevice) {
    scratch_folder dir;
    const kel_vector far_points[] = {{1e20, 50, 0}, {-1e300, -1e300, 0}};
    for (const kel_vector& far : far_points)
        for (const pattern_case& pattern : patterns()) {
            SCOPED_TRACE(std::string(pattern.what) + " to " + std::to_string(far.x) + ", " + std::to_string(far.y));
            device_page page(kel_bounds({0, 0, 0}, {100, 100, 0}), 100, 100);
            page.add_layer({far_triangle(far, pattern)});
            draw_everywhere(page, dir);
        }
}

// The sweeps themselves, on every device: the dots and lines given cover
// what can show and no more than the caps allow.
TEST(HostileDrawing, PatternSweepsAreBoundedByWhatShows) {
    const kel_pattern_device devices[] = {kel_pattern_device::raster,     kel_pattern_device::metafile,
                                          kel_pattern_device::postscript, kel_pattern_device::pdf,
                                          kel_pattern_device::swf,        kel_pattern_device::screen};
    for (kel_pattern_device device : devices) {
        for (const double size : {1e20, 1e300}) {
            kel_hatch_place place;
            place.width = 100;
            place.height = size;
            place.centre = {50, size / 2, 0};
            place.angle = 30;
            place.visible = kel_bounds({0, 0, 0}, {100, 100, 0});
            const double dot_lengths[] = {3, 2};
            EXPECT_LE(kel_compute_hatch_dots(device, dot_lengths, place).centres.size(), kel_hatch_dot_total_cap);
            for (const double period : {3.0, 1e-9}) {
                const double line_lengths[] = {period, period};
                EXPECT_LE(kel_compute_hatch_lines(device, line_lengths, place).strokes.size(),
                          2 * kel_hatch_line_total_cap);
            }
        }
    }
}

// Every painter over its device, made as the exports make them, handed to
// draw; the files written and read back where a reader is at hand.
void on_every_painter(device_page& page, const scratch_folder& dir, const std::function<void(kel_painter&)>& draw) {
    kel_image image;
    ASSERT_TRUE(image.create(true, 100, 100));
    {
        kel_raster_painter p(image, page.view);
        draw(p);
    }
    {
        kel_ascii_rw writer;
        writer.set_end_of_line_option(false);
        unsigned char* buffer = nullptr;
        std::int32_t length = 0;
        ASSERT_TRUE(writer.open_write_memory(&buffer, &length));
        {
            kel_ps_painter p(writer, page.view);
            draw(p);
        }
        EXPECT_TRUE(writer.close());
        std::free(buffer);
    }
    {
        unsigned char failed = 0;
        HPDF_Doc doc = HPDF_New(kel_pdf_error_hook, &failed);
        ASSERT_TRUE(doc);
        kel_pdf_dc dc(HPDF_AddPage(doc), doc);
        {
            kel_pdf_painter p(dc, page.view);
            draw(p);
        }
        EXPECT_EQ(failed, 0) << "every call within what libharu accepts";
        HPDF_Free(doc);
    }
    {
        kel_emf_writer metafile;
        ASSERT_TRUE(metafile.open(dir / "odd.emf"));
        ASSERT_TRUE(metafile.frame_window(100, 100));
        kel_emf_dc dc(&metafile, 100);
        {
            kel_emf_painter p(dc, page.view);
            draw(p);
        }
        EXPECT_TRUE(metafile.close());
    }
    {
        kel_swf_dc dc;
        ASSERT_TRUE(dc.movie);
        dc.page_height = 100;
        {
            kel_swf_painter p(dc, page.view);
            draw(p);
        }
        EXPECT_GT(dc.save((dir / "odd.swf").c_str()), 0);
    }
    {
        recording_screen screen;
        kel_screen_painter p(screen, page.view);
        draw(p);
    }
}

const double odd_values[] = {not_a_number, infinity, -infinity, 1e12, -1e300, 1e-300};

// Line widths that are not numbers (a document's "nan"), infinite or 1e12
// (a VXF line may be any finite width), on every figure of every painter:
// the raster and SWF widths went to integers undefined.
TEST(HostileDrawing, WidthsThatAreNoNumberOnEveryPainter) {
    scratch_folder dir;
    device_page page(kel_bounds({0, 0, 0}, {100, 100, 0}), 100, 100);
    on_every_painter(page, dir, [](kel_painter& p) {
        const kel_bounds box({10, 10, 0}, {90, 90, 0});
        const kel_vector plain[] = {{10, 10, 0}, {90, 10, 0}, {50, 90, 0}, {10, 10, 0}};
        for (double v : odd_values) {
            kel_stroke_style stroke;
            stroke.color = kel_color_black;
            stroke.width = v;
            p.begin_object(box);
            p.draw_shape(plain, true, kel_color_red, &stroke);
            p.draw_shape(plain, false, nullptr, &stroke);
            p.draw_rect(box, kel_color_blue, &stroke);
            kel_arc_figure arc;
            arc.centre = {50, 50, 0};
            arc.x_radius = 30;
            arc.y_radius = 20;
            arc.u = {30, 0, 0};
            arc.v = {0, 20, 0};
            arc.outline = plain;
            p.draw_arc(arc, kel_color_blue, &stroke);
            p.end_object({50, 50, 0}, nullptr, nullptr);
        }
    });
}

// Positions that are not numbers (a page item's saved "nan"), infinite or
// beyond every device's integers: boxes, points, symbols, arcs and texts.
TEST(HostileDrawing, PositionsThatAreNoNumberOnEveryPainter) {
    scratch_folder dir;
    device_page page(kel_bounds({0, 0, 0}, {100, 100, 0}), 100, 100);
    on_every_painter(page, dir, [](kel_painter& p) {
        for (double v : odd_values) {
            kel_stroke_style stroke;
            stroke.color = kel_color_black;
            stroke.width = 1;
            const kel_bounds box({v, 10, 0}, {90, v, 0});
            p.begin_object(box);
            const kel_vector points[] = {{10, 10, 0}, {v, 50, 0}, {90, v, 0}, {10, 10, 0}};
            p.draw_shape(points, true, kel_color_red, &stroke);
            p.draw_rect(box, kel_color_blue, &stroke);
            p.draw_point_symbol(box, kel_color_black, kel_color_red, nullptr);
            kel_arc_figure arc;
            arc.centre = {v, 50, 0};
            arc.x_radius = v;
            arc.y_radius = 20;
            arc.u = {v, 0, 0};
            arc.v = {0, 20, 0};
            arc.outline = points;
            p.draw_arc(arc, kel_color_blue, &stroke);
            const kel_string words("far");
            kel_text_line_box line;
            line.text = &words;
            line.bottom_left = {v, 10, 0};
            line.top_left = {v, v, 0};
            line.top_right = {90, v, 0};
            line.bottom_right = {90, 10, 0};
            kel_text_block text;
            text.lines = {&line, 1};
            text.color = kel_color_black;
            text.size = v;
            text.em = v;
            text.angle = v;
            text.fit_width = v;
            text.fit_height = v;
            p.draw_text(text);
            p.end_object({v, v, 0}, nullptr, nullptr);
        }
    });
}

}  // namespace
