#include "geometry/devices/figures.h"

#include <algorithm>
#include <cmath>

#include "base/graphics/graphic_attributes.h"
#include "geometry/devices/painter.h"
#include "geometry/objects/vect_object.h"
#include "geometry/viewmodel/view_model.h"

namespace {

// Whole device units far beyond any device, so that the symbol's integer
// arithmetic cannot overflow.
constexpr double unit_limit = 1e15;

std::int64_t whole(double v) {
    if (!(v == v)) return 0;
    return static_cast<std::int64_t>(std::trunc(std::clamp(v, -unit_limit, unit_limit)));
}

std::int64_t odd(std::int64_t n) { return n % 2 == 0 ? n + 1 : n; }

// Gradient, fill or hatch, outline; the clip and the drawing are the
// figure's own.
template <class Clip, class Draw>
void paint_figure(kel_painter& painter, const kel_vect_object& object, const kel_bounds& device_box, bool closed,
                  Clip clip, Draw draw) {
    const kel_view_model& view = painter.view();
    painter.begin_object(device_box);
    if (closed)
        if (const kel_ggrad* gradient = object.get_gradient())
            if (clip()) {
                painter.fill_gradient(*gradient);
                painter.end_clip();
            }
    const kel_color* fill = nullptr;
    const kel_gfill_color* fill_color = object.get_fill_color();
    if (closed && fill_color && fill_color->color) {
        if (const kel_ghatch* hatch = object.get_hatch()) {
            if (clip()) {
                painter.fill_hatch(*hatch, *fill_color->color);
                painter.end_clip();
            }
        } else {
            fill = fill_color->color;
        }
    }
    kel_stroke_style stroke;
    const kel_gthickness* thickness = object.get_thickness();
    const kel_gstroke_color* stroke_color = object.get_stroke_color();
    const bool outlined = thickness && stroke_color && stroke_color->color;
    if (outlined) {
        stroke.color = stroke_color->color;
        stroke.width = view.world_to_device_length(thickness->width);
        stroke.dash = object.get_dash();
    }
    draw(fill, outlined ? &stroke : nullptr);
    kel_vector anchor;
    view.world_to_device_point(object.get_anchor_point(), anchor);
    painter.end_object(anchor, object.get_id() ? object.get_id()->text : nullptr,
                       object.get_name() ? object.get_name()->text : nullptr);
}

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

void kel_paint_rect(kel_painter& painter, const kel_vect_object& object, const kel_bounds& device_box) {
    paint_figure(
        painter, object, device_box, true, [&] { return painter.begin_clip_rect(device_box); },
        [&](const kel_color* fill, const kel_stroke_style* stroke) { painter.draw_rect(device_box, fill, stroke); });
}

void kel_paint_arc(kel_painter& painter, const kel_vect_object& object, const kel_bounds& device_box,
                   const kel_arc_figure& arc) {
    paint_figure(
        painter, object, device_box, !arc.open, [&] { return painter.begin_clip_arc(arc); },
        [&](const kel_color* fill, const kel_stroke_style* stroke) { painter.draw_arc(arc, fill, stroke); });
}

// ------------------------------------------------ the painters' defaults

bool kel_painter::begin_clip_rect(const kel_bounds& device_box) {
    kel_vector corners[5];
    kel_rect_outline(device_box, corners);
    return begin_clip(corners);
}

void kel_painter::draw_rect(const kel_bounds& device_box, const kel_color* fill, const kel_stroke_style* stroke) {
    kel_vector corners[5];
    kel_rect_outline(device_box, corners);
    draw_shape(corners, true, fill, stroke);
}

bool kel_painter::begin_clip_arc(const kel_arc_figure& arc) { return !arc.open && begin_clip(arc.outline); }

void kel_painter::draw_arc(const kel_arc_figure& arc, const kel_color* fill, const kel_stroke_style* stroke) {
    draw_shape(arc.outline, !arc.open, arc.open ? nullptr : fill, stroke);
}
