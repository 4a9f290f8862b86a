/*
 * Computes the outlines and measures of rectangles and point symbols, and gives kel_painter
 * default ways to clip and draw rectangles and arcs. The defaults reduce each figure to begin_clip
 * or draw_shape. Rectangles take their corners from the virtual rect_corners, so a painter that
 * overrides it, as kel_emf_painter does, changes clip and drawing alike.
 */
#include "geometry/devices/figures.h"

#include <algorithm>
#include <cmath>

#include "geometry/devices/painter.h"

namespace {

// Whole device units far beyond any device, so that the symbol's integer
// arithmetic cannot overflow.
constexpr double unit_limit = 1e15;

std::int64_t whole(double v) {
    if (!(v == v)) return 0;
    return static_cast<std::int64_t>(std::trunc(std::clamp(v, -unit_limit, unit_limit)));
}

// 0 gives 1 and 8 gives 9; an odd side has a middle pixel.
std::int64_t odd(std::int64_t n) { return n % 2 == 0 ? n + 1 : n; }

}  // namespace

void kel_rect_outline(const kel_bounds& b, kel_vector (&out)[5]) {
    out[0] = {b.min.x, b.min.y, 0.0};
    out[1] = {b.min.x, b.max.y, 0.0};
    out[2] = {b.max.x, b.max.y, 0.0};
    out[3] = {b.max.x, b.min.y, 0.0};
    out[4] = out[0];
}

kel_pixel_symbol kel_pixel_symbol_of(const kel_bounds& b) {
    const double w = b.width(), h = b.height();
    kel_pixel_symbol s;
    s.x0 = whole(b.min.x + w / 6);
    s.y0 = whole(b.min.y + h / 6);
    s.sw = odd(whole(std::ceil(2 * w / 3)));
    s.sh = odd(whole(std::ceil(2 * h / 3)));
    // The middle pixel of the odd side: a box from 0 to 12 gives x0 2 and sw 9, so cx is 5 + 2 - 1
    // = 6, with four pixels on either side.
    s.cx = whole(std::ceil(double(s.sw) / 2) + double(s.x0) - 1);
    s.cy = whole(std::ceil(double(s.sh) / 2) + double(s.y0) - 1);
    s.ax = whole(std::ceil(0.7 * double(s.sw)));
    s.ay = whole(std::ceil(0.7 * double(s.sh)));
    return s;
}

kel_vector_symbol kel_vector_symbol_of(const kel_bounds& b) {
    kel_vector_symbol s;
    s.centre = {b.min.x + b.width() / 2, b.min.y + b.height() / 2, 0.0};
    s.half_diagonal = b.width() / 3;
    return s;
}

// ------------------------------------------------ the painters' defaults

void kel_painter::rect_corners(const kel_bounds& device_box, kel_vector (&out)[5]) const {
    kel_rect_outline(device_box, out);
}

bool kel_painter::begin_clip_rect(const kel_bounds& device_box) {
    kel_vector corners[5];
    rect_corners(device_box, corners);
    return begin_clip(corners);
}

void kel_painter::draw_rect(const kel_bounds& device_box, const kel_color* fill, const kel_stroke_style* stroke) {
    kel_vector corners[5];
    rect_corners(device_box, corners);
    draw_shape(corners, true, fill, stroke);
}

// An open arc encloses no area, so the clip is refused without calling begin_clip.
bool kel_painter::begin_clip_arc(const kel_arc_figure& arc) { return !arc.open && begin_clip(arc.outline); }

void kel_painter::draw_arc(const kel_arc_figure& arc, const kel_color* fill, const kel_stroke_style* stroke) {
    draw_shape(arc.outline, !arc.open, arc.open ? nullptr : fill, stroke);
}
