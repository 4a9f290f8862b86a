// The fixture page of the metafile tests: a 200 x 150 page that uses every
// record kind the writer makes, with shapes whose colours can be checked at
// known pixels once an independent reader has drawn the page.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "geometry/devices/emf/emf_writer.h"

namespace emf_fixture {

inline constexpr int page_width = 200;
inline constexpr int page_height = 150;

struct rgb {
    int r, g, b;
};
inline constexpr rgb red{220, 30, 30};
inline constexpr rgb blue{30, 30, 220};
inline constexpr rgb green{30, 160, 30};
inline constexpr rgb dark{40, 40, 40};
inline constexpr rgb yellow{240, 220, 20};
inline constexpr rgb magenta{200, 30, 200};
inline constexpr rgb cyan{30, 200, 220};
inline constexpr rgb orange{250, 140, 0};
inline constexpr rgb white{255, 255, 255};

inline std::uint32_t ref(rgb c) {
    return kel_emf_rgb(static_cast<std::uint8_t>(c.r), static_cast<std::uint8_t>(c.g), static_cast<std::uint8_t>(c.b));
}

inline std::vector<kel_emf_point> box(int l, int t, int r, int b) { return {{l, t}, {l, b}, {r, b}, {r, t}, {l, t}}; }

// Fills a polygon with a new solid brush and no outline, putting the
// previous objects back.
inline void fill(kel_emf_writer& w, const std::vector<kel_emf_point>& points, rgb c) {
    kel_emf_handle brush = w.create_brush_indirect({kel_emf_brush_style::solid, ref(c)});
    kel_emf_handle old_brush = w.select_object(brush);
    kel_emf_handle old_pen = w.select_object(kel_emf_stock(kel_emf_stock_object::null_pen));
    EXPECT_TRUE(w.polygon(points));
    w.select_object(old_brush);
    w.select_object(old_pen);
    EXPECT_TRUE(w.delete_object(brush));
}

// Draws the page. Where each shape lies (device pixels):
//   solid red square        10..60 x 10..50, black one-pixel outline
//   blue hatched square     70..120 x 10..50 (cross hatch, transparent between lines)
//   green ring              130..190 x 10..50 with a hole 145..175 x 20..40
//   thick dark line         y = 60, 4 wide, x 10..190 (geometric pen)
//   dashed line             y = 66 (user style 6 on, 4 off)
//   thin line               y = 72 (move and line)
//   yellow ellipse          10..50 x 80..120
//   arc                     60..100 x 80..120, the upper half
//   magenta pie             110..150 x 80..120, the upper-right quarter
//   cyan clipped square     160..190 x 80..110 (a larger shape clipped to it)
//   red square after reset  160..170 x 125..135 (drawn with the clipping removed)
//   text                    baseline at (10, 140), "Zoë €"
//   orange picture          100..120 x 125..135, its right half transparent
inline void draw_page(kel_emf_writer& w) {
    ASSERT_TRUE(w.set_window_org_ex(0, 0));
    ASSERT_TRUE(w.set_window_ext_ex(page_width, page_height));
    ASSERT_TRUE(w.set_bk_mode(kel_emf_bk_mode::transparent));
    ASSERT_TRUE(w.set_poly_fill_mode(kel_emf_poly_fill_mode::alternate));

    // An invisible frame over the whole page.
    {
        kel_emf_handle hollow = w.create_brush_indirect({kel_emf_brush_style::null, 0});
        kel_emf_handle none = w.create_pen(kel_emf_pen::null, 0, 0);
        kel_emf_handle old_brush = w.select_object(hollow);
        kel_emf_handle old_pen = w.select_object(none);
        ASSERT_TRUE(w.polygon(box(0, 0, page_width, page_height)));
        w.select_object(old_brush);
        w.select_object(old_pen);
        ASSERT_TRUE(w.delete_object(hollow));
        ASSERT_TRUE(w.delete_object(none));
    }

    // Solid square with an outline.
    {
        kel_emf_handle brush = w.create_brush_indirect({kel_emf_brush_style::solid, ref(red)});
        kel_emf_handle pen = w.create_pen(kel_emf_pen::solid, 0, kel_emf_rgb(0, 0, 0));
        kel_emf_handle old_brush = w.select_object(brush);
        kel_emf_handle old_pen = w.select_object(pen);
        ASSERT_TRUE(w.polygon(box(10, 10, 60, 50)));
        w.select_object(old_brush);
        w.select_object(old_pen);
        ASSERT_TRUE(w.delete_object(brush));
        ASSERT_TRUE(w.delete_object(pen));
    }

    // Hatched square.
    {
        kel_emf_handle brush =
            w.create_brush_indirect({kel_emf_brush_style::hatched, ref(blue), kel_emf_hatch_style::cross});
        kel_emf_handle old_brush = w.select_object(brush);
        kel_emf_handle old_pen = w.select_object(kel_emf_stock(kel_emf_stock_object::null_pen));
        ASSERT_TRUE(w.polygon(box(70, 10, 120, 50)));
        w.select_object(old_brush);
        w.select_object(old_pen);
        ASSERT_TRUE(w.delete_object(brush));
    }

    // Ring: two polygons filled as one shape.
    {
        std::vector<kel_emf_point> points = box(130, 10, 190, 50);
        // The hole runs the other way round, so that it stays empty under
        // either fill rule.
        const std::vector<kel_emf_point> hole = {{145, 20}, {175, 20}, {175, 40}, {145, 40}, {145, 20}};
        points.insert(points.end(), hole.begin(), hole.end());
        const std::uint32_t counts[] = {5, 5};
        kel_emf_handle brush = w.create_brush_indirect({kel_emf_brush_style::solid, ref(green)});
        kel_emf_handle old_brush = w.select_object(brush);
        kel_emf_handle old_pen = w.select_object(kel_emf_stock(kel_emf_stock_object::null_pen));
        ASSERT_TRUE(w.poly_polygon(points, counts));
        w.select_object(old_brush);
        w.select_object(old_pen);
        ASSERT_TRUE(w.delete_object(brush));
    }

    // Lines: a thick geometric pen, a user-styled dash, a plain pen.
    {
        kel_emf_handle thick = w.ext_create_pen(kel_emf_pen::geometric | kel_emf_pen::solid | kel_emf_pen::join_miter,
                                                4, {kel_emf_brush_style::solid, ref(dark)});
        ASSERT_TRUE(thick);
        kel_emf_handle old_pen = w.select_object(thick);
        const kel_emf_point line1[] = {{10, 60}, {190, 60}};
        ASSERT_TRUE(w.polyline(line1));
        const std::uint32_t style[] = {6, 4};
        kel_emf_handle dashed = w.ext_create_pen(kel_emf_pen::geometric | kel_emf_pen::user_style, 1,
                                                 {kel_emf_brush_style::solid, ref(dark)}, style);
        ASSERT_TRUE(dashed);
        EXPECT_EQ(w.select_object(dashed), thick);
        const kel_emf_point line2[] = {{10, 66}, {190, 66}};
        ASSERT_TRUE(w.polyline(line2));
        kel_emf_handle thin = w.create_pen(kel_emf_pen::solid, 1, ref(dark));
        EXPECT_EQ(w.select_object(thin), dashed);
        ASSERT_TRUE(w.move_to_ex(10, 72));
        ASSERT_TRUE(w.line_to(190, 72));
        w.select_object(old_pen);
        ASSERT_TRUE(w.delete_object(thick));
        ASSERT_TRUE(w.delete_object(dashed));
        ASSERT_TRUE(w.delete_object(thin));
    }

    // Ellipse, arc and pie.
    {
        kel_emf_handle pen = w.create_pen(kel_emf_pen::solid, 2, ref(dark));
        kel_emf_handle old_pen = w.select_object(pen);
        kel_emf_handle yellow_brush = w.create_brush_indirect({kel_emf_brush_style::solid, ref(yellow)});
        kel_emf_handle old_brush = w.select_object(yellow_brush);
        ASSERT_TRUE(w.ellipse({10, 80, 50, 120}));
        ASSERT_TRUE(w.arc({60, 80, 100, 120}, {100, 100}, {60, 100}));
        kel_emf_handle magenta_brush = w.create_brush_indirect({kel_emf_brush_style::solid, ref(magenta)});
        EXPECT_EQ(w.select_object(magenta_brush), yellow_brush);
        ASSERT_TRUE(w.pie({110, 80, 150, 120}, {150, 100}, {130, 80}));
        w.select_object(old_brush);
        w.select_object(old_pen);
        ASSERT_TRUE(w.delete_object(yellow_brush));
        ASSERT_TRUE(w.delete_object(magenta_brush));
        ASSERT_TRUE(w.delete_object(pen));
    }

    // Clipping to a path, then drawing with the clipping removed.
    {
        ASSERT_TRUE(w.begin_path());
        ASSERT_TRUE(w.polygon(box(160, 80, 190, 110)));
        ASSERT_TRUE(w.end_path());
        ASSERT_TRUE(w.select_clip_path(kel_emf_region_mode::copy));
        fill(w, box(150, 75, 199, 149), cyan);
        ASSERT_TRUE(w.ext_select_clip_rgn_none());
        fill(w, box(160, 125, 170, 135), red);
    }

    // Text.
    {
        kel_emf_log_font font;
        font.height = -16;
        font.face_name = u"arial";
        kel_emf_handle f = w.ext_create_font_indirect_w(font);
        ASSERT_TRUE(f);
        kel_emf_handle old_font = w.select_object(f);
        ASSERT_TRUE(w.set_text_align(kel_emf_text_align::baseline));
        ASSERT_TRUE(w.set_text_color(ref(dark)));
        ASSERT_TRUE(w.ext_text_out_w(10, 140, u"Zo\u00EB \u20AC"));
        w.select_object(old_font);
        ASSERT_TRUE(w.delete_object(f));
    }

    // Picture: opaque orange on the left, transparent on the right.
    {
        kel_emf_dib dib;
        ASSERT_TRUE(dib.create(20, 10));
        for (std::uint32_t y = 0; y < 10; ++y)
            for (std::uint32_t x = 0; x < 10; ++x)
                dib.set_pixel(x, y, static_cast<std::uint8_t>(orange.r), static_cast<std::uint8_t>(orange.g),
                              static_cast<std::uint8_t>(orange.b), 255);
        ASSERT_TRUE(w.alpha_blend(100, 125, 20, 10, dib));
    }
}

}  // namespace emf_fixture
