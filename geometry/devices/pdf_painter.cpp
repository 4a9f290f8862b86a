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
    : kel_painter(view), page_(dc.page), dc_(&dc) {}

void kel_pdf_painter::path(std::span<const kel_vector> points) {
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (i == 0)
            HPDF_Page_MoveTo(page_, f(points[i].x), f(points[i].y));
        else
            HPDF_Page_LineTo(page_, f(points[i].x), f(points[i].y));
    }
}

kel_bounds kel_pdf_painter::visible() const {
    kel_bounds v = box_;
    const kel_bounds& page = view_.device_area;
    v.min.x = std::max(v.min.x, page.min.x);
    v.min.y = std::max(v.min.y, page.min.y);
    v.max.x = std::min(v.max.x, page.max.x);
    v.max.y = std::min(v.max.y, page.max.y);
    return v;
}

bool kel_pdf_painter::begin_clip(std::span<const kel_vector> points) {
    if (!page_ || points.empty()) return false;
    HPDF_Page_GSave(page_);
    path(points);
    HPDF_Page_Clip(page_);
    HPDF_Page_EndPath(page_);
    return true;
}

void kel_pdf_painter::end_clip() {
    if (page_) HPDF_Page_GRestore(page_);
}

void kel_pdf_painter::fill_gradient(const kel_ggrad& gradient) {
    if (!page_) return;
    const auto steps = kel_compute_gradient_steps(kel_pattern_device::pdf, gradient, box_, 0.0, visible());
    if (steps.empty()) return;
    HPDF_Page_SetLineWidth(page_, 2);
    HPDF_Page_SetLineCap(page_, HPDF_BUTT_END);
    for (const kel_gradient_step& s : steps) {
        HPDF_Page_SetRGBStroke(page_, unit(s.red), unit(s.green), unit(s.blue));
        if (s.circle) {
            HPDF_Page_Circle(page_, f(s.x1), f(s.y1), f(s.r));
        } else {
            HPDF_Page_MoveTo(page_, f(s.x1), f(s.y1));
            HPDF_Page_LineTo(page_, f(s.x2), f(s.y2));
        }
        HPDF_Page_Stroke(page_);
    }
}

void kel_pdf_painter::hatch_lines(std::span<const double> lengths, double angle) {
    kel_hatch_place place;
    place.width = box_.width();
    place.height = box_.height();
    place.centre = {(box_.min.x + box_.max.x) / 2.0, (box_.min.y + box_.max.y) / 2.0, 0.0};
    place.angle = angle;
    place.visible = visible();
    for (const kel_hatch_stroke& l : kel_compute_hatch_lines(kel_pattern_device::pdf, lengths, place).strokes) {
        HPDF_Page_SetLineWidth(page_, f(l.width));
        HPDF_Page_MoveTo(page_, f(l.x1), f(l.y1));
        HPDF_Page_LineTo(page_, f(l.x2), f(l.y2));
        HPDF_Page_Stroke(page_);
    }
}

void kel_pdf_painter::hatch_dots(std::span<const double> lengths, double angle) {
    kel_hatch_place place;
    place.width = box_.width();
    place.height = box_.height();
    place.centre = {(box_.min.x + box_.max.x) / 2.0, (box_.min.y + box_.max.y) / 2.0, 0.0};
    place.angle = angle;
    place.visible = visible();
    const kel_hatch_dots dots = kel_compute_hatch_dots(kel_pattern_device::pdf, lengths, place);
    const double r = dots.diameter / 2.0;
    const double k = 0.552 * r;
    for (const kel_vector& c : dots.centres) {
        const double x = c.x, y = c.y;
        HPDF_Page_MoveTo(page_, f(x - r), f(y));
        HPDF_Page_CurveTo(page_, f(x - r), f(y + k), f(x - k), f(y + r), f(x), f(y + r));
        HPDF_Page_CurveTo(page_, f(x + k), f(y + r), f(x + r), f(y + k), f(x + r), f(y));
        HPDF_Page_CurveTo(page_, f(x + r), f(y - k), f(x + k), f(y - r), f(x), f(y - r));
        HPDF_Page_CurveTo(page_, f(x - k), f(y - r), f(x - r), f(y - k), f(x - r), f(y));
        HPDF_Page_Fill(page_);
    }
}

void kel_pdf_painter::fill_hatch(const kel_ghatch& hatch, const kel_color& c) {
    if (!page_) return;
    const double w = box_.width(), h = box_.height();
    const double scale = view_.pixels_per_world;
    const std::vector<double> list1 = kel_device_lengths(hatch.desc_list1, scale);
    if (!(w > 0) || !(h > 0) || list1.size() < 2) return;
    if (hatch.is_weft)
        HPDF_Page_SetRGBFill(page_, unit(c.red), unit(c.green), unit(c.blue));
    else
        HPDF_Page_SetRGBStroke(page_, unit(c.red), unit(c.green), unit(c.blue));
    HPDF_Page_Concat(page_, 1, 0, 0, 1, f((box_.min.x + box_.max.x) / 2.0), f((box_.min.y + box_.max.y) / 2.0));
    auto rotate = [this](double degrees) {
        const double a = degrees * std::numbers::pi / 180.0;
        HPDF_Page_Concat(page_, f(std::cos(a)), f(std::sin(a)), f(-std::sin(a)), f(std::cos(a)), 0, 0);
    };
    rotate(hatch.angle1);
    if (hatch.is_weft) {
        hatch_dots(list1, hatch.angle1);
        return;
    }
    hatch_lines(list1, hatch.angle1);
    const std::vector<double> list2 = kel_device_lengths(hatch.desc_list2, scale);
    if (list2.size() < 2) return;
    rotate(hatch.angle2 - hatch.angle1);
    hatch_lines(list2, hatch.angle2);
}

void kel_pdf_painter::dash(const kel_gdash& dash) {
    if (!page_) return;
    const std::vector<std::uint16_t> pattern =
        kel_pdf_dash_pattern(kel_dash_device_lengths(dash.desc_list, view_.pixels_per_world));
    if (pattern.empty()) return;
    HPDF_Page_SetDash(page_, pattern.data(), static_cast<HPDF_UINT>(pattern.size()), 0);
}

void kel_pdf_painter::draw_shape(std::span<const kel_vector> points, bool closed, const kel_color* fill,
                                 const kel_stroke_style* stroke) {
    if (!page_ || points.empty()) return;
    if (closed && fill) {
        HPDF_Page_SetRGBFill(page_, unit(fill->red), unit(fill->green), unit(fill->blue));
        path(points);
        HPDF_Page_Fill(page_);
    }
    if (!stroke || !stroke->color) return;
    if (stroke->dash) dash(*stroke->dash);
    HPDF_Page_SetLineWidth(page_, f(std::max(stroke->width, 0.0)));
    HPDF_Page_SetRGBStroke(page_, unit(stroke->color->red), unit(stroke->color->green), unit(stroke->color->blue));
    HPDF_Page_SetMiterLimit(page_, 2.0f);
    HPDF_Page_SetLineCap(page_, HPDF_BUTT_END);
    path(points);
    if (closed) HPDF_Page_ClosePath(page_);
    HPDF_Page_Stroke(page_);
    HPDF_Page_SetDash(page_, nullptr, 0, 0);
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

bool kel_pdf_painter::begin_clip_rect(const kel_bounds& b) {
    if (!page_) return false;
    HPDF_Page_GSave(page_);
    HPDF_Page_Rectangle(page_, f(b.min.x), f(b.min.y), f(b.width()), f(b.height()));
    HPDF_Page_Clip(page_);
    HPDF_Page_EndPath(page_);
    return true;
}

void kel_pdf_painter::draw_rect(const kel_bounds& b, const kel_color* fill, const kel_stroke_style* stroke) {
    if (!page_) return;
    if (fill) {
        HPDF_Page_SetRGBFill(page_, unit(fill->red), unit(fill->green), unit(fill->blue));
        HPDF_Page_Rectangle(page_, f(b.min.x), f(b.min.y), f(b.width()), f(b.height()));
        HPDF_Page_Fill(page_);
    }
    if (!stroke || !stroke->color) return;
    if (stroke->dash) dash(*stroke->dash);
    HPDF_Page_SetLineWidth(page_, f(std::max(stroke->width, 0.0)));
    HPDF_Page_SetRGBStroke(page_, unit(stroke->color->red), unit(stroke->color->green), unit(stroke->color->blue));
    HPDF_Page_SetLineCap(page_, HPDF_BUTT_END);
    HPDF_Page_Rectangle(page_, f(b.min.x), f(b.min.y), f(b.width()), f(b.height()));
    HPDF_Page_Stroke(page_);
    HPDF_Page_SetDash(page_, nullptr, 0, 0);
}

void kel_pdf_painter::arc_path(const kel_arc_figure& arc) {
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

bool kel_pdf_painter::begin_clip_arc(const kel_arc_figure& arc) {
    if (!page_ || arc.open || !drawable(arc)) return false;
    HPDF_Page_GSave(page_);
    arc_path(arc);
    HPDF_Page_Clip(page_);
    HPDF_Page_EndPath(page_);
    return true;
}

void kel_pdf_painter::draw_arc(const kel_arc_figure& arc, const kel_color* fill, const kel_stroke_style* stroke) {
    if (!page_ || !drawable(arc)) return;
    if (fill && !arc.open) {
        HPDF_Page_SetRGBFill(page_, unit(fill->red), unit(fill->green), unit(fill->blue));
        arc_path(arc);
        HPDF_Page_Fill(page_);
    }
    if (!stroke || !stroke->color) return;
    if (stroke->dash) dash(*stroke->dash);
    HPDF_Page_SetLineWidth(page_, f(std::max(stroke->width, 0.0)));
    HPDF_Page_SetRGBStroke(page_, unit(stroke->color->red), unit(stroke->color->green), unit(stroke->color->blue));
    HPDF_Page_SetLineCap(page_, HPDF_BUTT_END);
    arc_path(arc);
    HPDF_Page_Stroke(page_);
    HPDF_Page_SetDash(page_, nullptr, 0, 0);
}

void kel_pdf_painter::draw_point_symbol(const kel_bounds& b, const kel_color* cross, const kel_color* diamond,
                                        const kel_gdash* dash_record) {
    if (!page_) return;
    const kel_vector_symbol s = kel_vector_symbol_of(b);
    const double cx = s.centre.x, cy = s.centre.y, d = s.half_diagonal;
    if (cross) {
        if (dash_record) dash(*dash_record);
        HPDF_Page_SetLineWidth(page_, 0);
        HPDF_Page_SetRGBStroke(page_, unit(cross->red), unit(cross->green), unit(cross->blue));
        HPDF_Page_SetMiterLimit(page_, 2.0f);
        HPDF_Page_SetLineCap(page_, HPDF_BUTT_END);
        HPDF_Page_MoveTo(page_, f(cx), f(b.min.y));
        HPDF_Page_LineTo(page_, f(cx), f(b.min.y + b.height()));
        HPDF_Page_MoveTo(page_, f(b.min.x), f(cy));
        HPDF_Page_LineTo(page_, f(b.min.x + b.width()), f(cy));
        HPDF_Page_Stroke(page_);
        HPDF_Page_SetDash(page_, nullptr, 0, 0);
    }
    if (diamond) {
        HPDF_Page_SetRGBFill(page_, unit(diamond->red), unit(diamond->green), unit(diamond->blue));
        HPDF_Page_MoveTo(page_, f(cx - d), f(cy));
        HPDF_Page_LineTo(page_, f(cx), f(cy + d));
        HPDF_Page_LineTo(page_, f(cx + d), f(cy));
        HPDF_Page_LineTo(page_, f(cx), f(cy - d));
        HPDF_Page_LineTo(page_, f(cx - d), f(cy));
        HPDF_Page_Fill(page_);
    }
}
