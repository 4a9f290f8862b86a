#include "geometry/devices/pdf_painter.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "geometry/devices/figures.h"
#include "geometry/devices/patterns.h"
#include "geometry/viewmodel/view_model.h"

namespace {

HPDF_REAL f(double v) { return std::isfinite(v) ? static_cast<HPDF_REAL>(v) : 0.0f; }
HPDF_REAL unit(std::uint8_t byte) { return static_cast<HPDF_REAL>(byte / 255.0); }

}  // namespace

kel_pdf_painter::kel_pdf_painter(kel_pdf_dc& dc, const kel_view_model& view)
    : kel_ps_like_painter(view), page_(dc.page), dc_(&dc) {}

void kel_pdf_painter::trace(std::span<const kel_vector> points) {
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (i == 0)
            HPDF_Page_MoveTo(page_, f(points[i].x), f(points[i].y));
        else
            HPDF_Page_LineTo(page_, f(points[i].x), f(points[i].y));
    }
}

void kel_pdf_painter::trace_rect(const kel_bounds& b) {
    HPDF_Page_Rectangle(page_, f(b.min.x), f(b.min.y), f(b.width()), f(b.height()));
}

void kel_pdf_painter::clip_to_trace() {
    HPDF_Page_Clip(page_);
    HPDF_Page_EndPath(page_);
}

void kel_pdf_painter::clip_to_trace_even_odd() {
    HPDF_Page_Eoclip(page_);
    HPDF_Page_EndPath(page_);
}

void kel_pdf_painter::set_fill_color(const kel_color& c) {
    HPDF_Page_SetRGBFill(page_, unit(c.red), unit(c.green), unit(c.blue));
}

void kel_pdf_painter::begin_outline(const kel_stroke_style& stroke, outline_kind kind) {
    if (stroke.dash) dash(*stroke.dash);
    HPDF_Page_SetLineWidth(page_, f(std::max(stroke.width, 0.0)));
    const kel_color& c = *stroke.color;
    HPDF_Page_SetRGBStroke(page_, unit(c.red), unit(c.green), unit(c.blue));
    if (kind == outline_kind::polygon || kind == outline_kind::cross) HPDF_Page_SetMiterLimit(page_, 2.0f);
    HPDF_Page_SetLineCap(page_, HPDF_BUTT_END);
}

void kel_pdf_painter::stroke_trace(outline_kind) {
    HPDF_Page_Stroke(page_);
    HPDF_Page_SetDash(page_, nullptr, 0, 0);
}

void kel_pdf_painter::begin_gradient() {
    HPDF_Page_SetLineWidth(page_, 2);
    HPDF_Page_SetLineCap(page_, HPDF_BUTT_END);
}

void kel_pdf_painter::gradient_step(const kel_gradient_step& s) {
    HPDF_Page_SetRGBStroke(page_, unit(s.red), unit(s.green), unit(s.blue));
    if (s.circle) {
        HPDF_Page_Circle(page_, f(s.x1), f(s.y1), f(s.r));
    } else {
        HPDF_Page_MoveTo(page_, f(s.x1), f(s.y1));
        HPDF_Page_LineTo(page_, f(s.x2), f(s.y2));
    }
    HPDF_Page_Stroke(page_);
}

void kel_pdf_painter::set_hatch_color(const kel_color& c, bool dots) {
    if (dots)
        HPDF_Page_SetRGBFill(page_, unit(c.red), unit(c.green), unit(c.blue));
    else
        HPDF_Page_SetRGBStroke(page_, unit(c.red), unit(c.green), unit(c.blue));
}

void kel_pdf_painter::move_frame(const kel_vector& origin) {
    HPDF_Page_Concat(page_, 1, 0, 0, 1, f(origin.x), f(origin.y));
}

void kel_pdf_painter::turn_frame(double degrees) {
    const double a = degrees * std::numbers::pi / 180.0;
    HPDF_Page_Concat(page_, f(std::cos(a)), f(std::sin(a)), f(-std::sin(a)), f(std::cos(a)), 0, 0);
}

void kel_pdf_painter::hatch_line(const kel_hatch_stroke& l) {
    HPDF_Page_SetLineWidth(page_, f(l.width));
    HPDF_Page_MoveTo(page_, f(l.x1), f(l.y1));
    HPDF_Page_LineTo(page_, f(l.x2), f(l.y2));
    HPDF_Page_Stroke(page_);
}

void kel_pdf_painter::hatch_dot(const kel_vector& c, double r) {
    const double k = 0.552 * r;
    const double x = c.x, y = c.y;
    HPDF_Page_MoveTo(page_, f(x - r), f(y));
    HPDF_Page_CurveTo(page_, f(x - r), f(y + k), f(x - k), f(y + r), f(x), f(y + r));
    HPDF_Page_CurveTo(page_, f(x + k), f(y + r), f(x + r), f(y + k), f(x + r), f(y));
    HPDF_Page_CurveTo(page_, f(x + r), f(y - k), f(x + k), f(y - r), f(x), f(y - r));
    HPDF_Page_CurveTo(page_, f(x - k), f(y - r), f(x - r), f(y - k), f(x - r), f(y));
    HPDF_Page_Fill(page_);
}

void kel_pdf_painter::dash(const kel_gdash& dash) {
    if (!page_) return;
    const std::vector<std::uint16_t> pattern =
        kel_pdf_dash_pattern(kel_dash_device_lengths(dash.desc_list, view_.pixels_per_world));
    if (pattern.empty()) return;
    HPDF_Page_SetDash(page_, pattern.data(), static_cast<HPDF_UINT>(pattern.size()), 0);
}

bool kel_pdf_draw_rgba(kel_pdf_dc& dc, const std::uint8_t* rgba, std::uint32_t pixel_width, std::uint32_t pixel_height,
                       double x, double y, double width, double height) {
    if (!dc.page || !dc.document || !rgba || pixel_width == 0 || pixel_height == 0) return false;
    const std::size_t n = std::size_t(pixel_width) * pixel_height;
    std::vector<HPDF_BYTE> color(n * 3), alpha(n);
    bool translucent = false;
    for (std::size_t i = 0; i < n; ++i) {
        color[3 * i] = rgba[4 * i];
        color[3 * i + 1] = rgba[4 * i + 1];
        color[3 * i + 2] = rgba[4 * i + 2];
        alpha[i] = rgba[4 * i + 3];
        translucent = translucent || alpha[i] != 255;
    }
    HPDF_Image image =
        HPDF_LoadRawImageFromMem(dc.document, color.data(), pixel_width, pixel_height, HPDF_CS_DEVICE_RGB, 8);
    if (!image) return false;
    if (translucent) {
        HPDF_Image mask =
            HPDF_LoadRawImageFromMem(dc.document, alpha.data(), pixel_width, pixel_height, HPDF_CS_DEVICE_GRAY, 8);
        if (!mask || HPDF_Image_AddSMask(image, mask) != HPDF_OK) return false;
    }
    return HPDF_Page_DrawImage(dc.page, image, f(x), f(y), f(width), f(height)) == HPDF_OK;
}

// ------------------------------------------------------------ figures

void kel_pdf_painter::trace_arc(const kel_arc_figure& arc) {
    const kel_vector& m = arc.centre;
    auto at = [&](double t) {
        return kel_vector{m.x + arc.u.x * std::cos(t) + arc.v.x * std::sin(t),
                          m.y + arc.u.y * std::cos(t) + arc.v.y * std::sin(t), 0.0};
    };
    auto tangent = [&](double t) {
        return kel_vector{-arc.u.x * std::sin(t) + arc.v.x * std::cos(t),
                          -arc.u.y * std::sin(t) + arc.v.y * std::cos(t), 0.0};
    };
    const bool full = !arc.pie && !arc.open;
    const double t0 = arc.start * std::numbers::pi / 180.0;
    const double sweep = (full ? 360.0 : arc.end - arc.start) * std::numbers::pi / 180.0;
    // Quarters at most: the cubic through the image of a circular arc of
    // h radians with handles 4/3 tan(h/4) long is the image of the cubic
    // of the circle, the closest there is.
    const int pieces = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / (std::numbers::pi / 2) - 1e-9)));
    const double h = sweep / pieces;
    const double k = 4.0 / 3.0 * std::tan(h / 4);
    const kel_vector start = at(t0);
    if (arc.pie) {
        HPDF_Page_MoveTo(page_, f(m.x), f(m.y));
        HPDF_Page_LineTo(page_, f(start.x), f(start.y));
    } else {
        HPDF_Page_MoveTo(page_, f(start.x), f(start.y));
    }
    for (int i = 0; i < pieces; ++i) {
        const double a = t0 + i * h, b = t0 + (i + 1) * h;
        const kel_vector p0 = at(a), p3 = at(b), d0 = tangent(a), d3 = tangent(b);
        HPDF_Page_CurveTo(page_, f(p0.x + k * d0.x), f(p0.y + k * d0.y), f(p3.x - k * d3.x), f(p3.y - k * d3.y),
                          f(p3.x), f(p3.y));
    }
    if (arc.pie) HPDF_Page_LineTo(page_, f(m.x), f(m.y));
    if (full) HPDF_Page_ClosePath(page_);
}

namespace {

// A path can be made: libharu refuses a painting operator without one.
bool drawable(const kel_arc_figure& arc) {
    return std::isfinite(arc.start) && std::isfinite(arc.end) && std::isfinite(arc.u.x) && std::isfinite(arc.u.y) &&
           std::isfinite(arc.v.x) && std::isfinite(arc.v.y) && std::isfinite(arc.centre.x) &&
           std::isfinite(arc.centre.y);
}

}  // namespace

bool kel_pdf_painter::traceable(const kel_arc_figure& arc) const { return drawable(arc); }
