/*
 * Turns a document object into an ordered series of painter calls, and supplies the fallback
 * behaviour of kel_painter. The three kel_paint functions differ only in the clip and draw
 * callables they pass to paint_in_order, which brackets each object between begin_object and
 * end_object. begin_object stores two boxes that the later steps share: the full device box, from
 * which the visible part is cut, and a possibly trimmed one that sizes hatches. It therefore has
 * to run before fill_hatch, visible_box or hatch_place.
 */
#include "geometry/devices/painter.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/graphics/graphic_attributes.h"
#include "base/graphics/image.h"
#include "geometry/devices/figures.h"
#include "geometry/objects/vect_object.h"
#include "geometry/viewmodel/view_model.h"

namespace {

// The order every shape keeps: the gradient and the hatch under the
// shape's clip, the plain fill (or the colour that fills a shape without
// fill) and the outline in the shape's own drawing, then the object's end
// with its anchor. An open shape has neither gradient nor fill.
template <class Clip, class Draw>
void paint_in_order(kel_painter& painter, const kel_vect_object& object, const kel_bounds& device_box, bool closed,
                    const kel_color* unfilled, Clip clip, Draw draw) {
    const kel_view_model& view = painter.view();
    painter.begin_object(device_box);
    // end_clip is called only after a clip that succeeded, so the two stay paired; a shape whose
    // clip fails just loses its gradient.
    if (closed)
        if (const kel_ggrad* gradient = object.get_gradient())
            if (clip()) {
                painter.fill_gradient(*gradient);
                painter.end_clip();
            }
    const kel_color* fill = nullptr;
    const kel_gfill_color* fill_color = object.get_fill_color();
    if (closed && fill_color && fill_color->color) {
        // With a hatch, fill stays null even if the clip fails, so draw never lays a plain colour
        // over the hatch or in place of it.
        if (const kel_ghatch* hatch = object.get_hatch()) {
            if (clip()) {
                painter.fill_hatch(*hatch, *fill_color->color);
                painter.end_clip();
            }
        } else {
            fill = fill_color->color;
        }
    } else {
        // Also reached by an open shape, which hands on whatever unfilled colour the caller gave;
        // rectangles and arcs give null.
        fill = unfilled;
    }
    // Lives on this stack frame, and draw receives its address, so the pointer is good only for
    // the duration of that call.
    kel_stroke_style stroke;
    const kel_gthickness* thickness = object.get_thickness();
    const kel_gstroke_color* stroke_color = object.get_stroke_color();
    const bool outlined = thickness && stroke_color && stroke_color->color;
    if (outlined) {
        stroke.color = stroke_color->color;
        stroke.width = view.world_to_device_length(thickness->width);
        stroke.dash = object.get_dash();
    }
    // Called even when both fill and stroke are null.
    draw(fill, outlined ? &stroke : nullptr);
    kel_vector anchor;
    // Without keeps_anchor the conversion is skipped and end_object receives the anchor as
    // default-constructed.
    if (painter.keeps_anchor()) view.world_to_device_point(object.get_anchor_point(), anchor);
    painter.end_object(anchor, object.get_id() ? object.get_id()->text : nullptr,
                       object.get_name() ? object.get_name()->text : nullptr);
}

}  // namespace

void kel_paint_shape(kel_painter& painter, const kel_vect_object& object, std::span<const kel_vector> points,
                     bool closed, const kel_color* unfilled_brush, const kel_shape_cut* cut) {
    // Returns before begin_object, so an empty outline leaves no object, id or name on the device.
    if (points.empty()) return;
    kel_bounds box;
    painter.view().world_to_device_rect(object.bounds, box);
    // A hole passes closed as false to suppress gradient and fill, yet draw_shape is told true so
    // that its outline still joins up.
    if (closed && cut && cut->hole) {
        paint_in_order(
            painter, object, box, false, nullptr, [] { return false; },
            [&](const kel_color*, const kel_stroke_style* stroke) {
                painter.draw_shape(points, true, nullptr, stroke);
            });
        return;
    }
    if (closed && cut && !cut->holes.empty()) {
        // The outer outline comes first, then the holes; the default begin_clip_area and fill_area
        // rely on this, as they use the front ring alone. The spans only refer to the points,
        // which must outlive the painting.
        std::vector<std::span<const kel_vector>> rings;
        rings.reserve(cut->holes.size() + 1);
        rings.push_back(points);
        rings.insert(rings.end(), cut->holes.begin(), cut->holes.end());
        paint_in_order(
            painter, object, box, true, unfilled_brush, [&] { return painter.begin_clip_area(rings); },
            [&](const kel_color* fill, const kel_stroke_style* stroke) {
                // The fill covers all rings at once and goes first, so the stroke lies on top;
                // draw_shape then strokes the outer ring only, with no fill of its own.
                if (fill) painter.fill_area(rings, *fill);
                painter.draw_shape(points, true, nullptr, stroke);
            });
        return;
    }
    paint_in_order(
        painter, object, box, closed, unfilled_brush, [&] { return painter.begin_clip(points); },
        [&](const kel_color* fill, const kel_stroke_style* stroke) {
            painter.draw_shape(points, closed, fill, stroke);
        });
}

void kel_paint_rect(kel_painter& painter, const kel_vect_object& object, const kel_bounds& device_box) {
    paint_in_order(
        painter, object, device_box, true, nullptr, [&] { return painter.begin_clip_rect(device_box); },
        [&](const kel_color* fill, const kel_stroke_style* stroke) { painter.draw_rect(device_box, fill, stroke); });
}

void kel_paint_arc(kel_painter& painter, const kel_vect_object& object, const kel_bounds& device_box,
                   const kel_arc_figure& arc) {
    paint_in_order(
        painter, object, device_box, !arc.open, nullptr, [&] { return painter.begin_clip_arc(arc); },
        [&](const kel_color* fill, const kel_stroke_style* stroke) { painter.draw_arc(arc, fill, stroke); });
}

// ------------------------------------------------ the painters' defaults

void kel_painter::begin_object(const kel_bounds& device_box) {
    box_ = device_box;
    pattern_box_ = device_box;
    const kel_bounds& b = device_box;
    const double reach = kel_pattern_reach;
    if (std::fabs(b.min.x) <= reach && std::fabs(b.max.x) <= reach && std::fabs(b.min.y) <= reach &&
        std::fabs(b.max.y) <= reach)
        return;
    // A box reaching too far is cut to the device area plus a margin one unit longer than the
    // area's larger side. With an area of 0 to 800 by 0 to 600 the margin is 801, so x is held to
    // -801 ... 1601. A box wholly beyond the margin ends with min above max.
    const kel_bounds& area = view_.device_area;
    const double grow = std::max(area.width(), area.height()) + 1.0;
    pattern_box_.min.x = std::max(b.min.x, area.min.x - grow);
    pattern_box_.min.y = std::max(b.min.y, area.min.y - grow);
    pattern_box_.max.x = std::min(b.max.x, area.max.x + grow);
    pattern_box_.max.y = std::min(b.max.y, area.max.y + grow);
}

bool kel_painter::begin_clip_area(std::span<const std::span<const kel_vector>> rings) {
    return !rings.empty() && begin_clip(rings.front());
}

void kel_painter::fill_area(std::span<const std::span<const kel_vector>> rings, const kel_color& fill) {
    if (!rings.empty()) draw_shape(rings.front(), true, &fill, nullptr);
}

void kel_painter::fill_hatch(const kel_ghatch& hatch, const kel_color& color) {
    const double scale = view_.pixels_per_world;
    const std::vector<double> list1 = kel_device_lengths(hatch.desc_list1, scale);
    // Written as !(x > 0) so that a NaN size is refused along with zero and negative ones.
    if (!(pattern_box_.width() > 0) || !(pattern_box_.height() > 0) || list1.size() < 2) return;
    if (!begin_hatch(hatch, color)) return;
    // A weft hatch uses the first list and angle alone.
    if (hatch.is_weft) {
        hatch_dots(list1, hatch.angle1, color);
        return;
    }
    hatch_lines(list1, hatch.angle1, color);
    const std::vector<double> list2 = kel_device_lengths(hatch.desc_list2, scale);
    if (list2.size() < 2) return;
    // The turn is relative to the first set while hatch_lines takes the absolute angle: with
    // angles 30 and 120 the painter turns by 90, then draws at 120.
    turn_hatch(hatch.angle2 - hatch.angle1);
    hatch_lines(list2, hatch.angle2, color);
}

bool kel_painter::draws_picture(const kel_painter_picture& picture, const kel_bounds& device_box) const {
    (void)device_box;
    return picture.picture && picture.picture->gd_image;
}

kel_bounds kel_painter::visible_box() const {
    // Cut from the full box, not the trimmed pattern box. Where the object misses the device area,
    // min exceeds max, so callers must expect an inverted box.
    kel_bounds v = box_;
    const kel_bounds& area = view_.device_area;
    v.min.x = std::max(v.min.x, area.min.x);
    v.min.y = std::max(v.min.y, area.min.y);
    v.max.x = std::min(v.max.x, area.max.x);
    v.max.y = std::min(v.max.y, area.max.y);
    return v;
}

kel_bounds kel_painter::visible_box_flipped(double page_height) const {
    const kel_bounds& area = view_.device_area;
    kel_bounds v;
    // Flipping swaps the roles of the y limits, so the new min comes from the old max: on a page
    // 800 high, y from 100 to 300 becomes 500 to 700.
    v.min = {std::max(box_.min.x, area.min.x), page_height - std::min(box_.max.y, area.max.y), 0.0};
    v.max = {std::min(box_.max.x, area.max.x), page_height - std::max(box_.min.y, area.min.y), 0.0};
    return v;
}

kel_hatch_place kel_painter::hatch_place(double angle, const kel_vector& centre, const kel_bounds& visible) const {
    kel_hatch_place place;
    // The size is that of the trimmed pattern box, which keeps the pattern's extent bounded for
    // huge objects.
    place.width = pattern_box_.width();
    place.height = pattern_box_.height();
    place.centre = centre;
    place.angle = angle;
    place.visible = visible;
    return place;
}
