/*
 * Turns shapes in fractional device coordinates into calls on a screen device that takes whole
 * 32-bit units. Polygon, line and hatch points are truncated toward zero, while rectangles and
 * gradient steps are rounded to the nearest unit. Fills and outlines set the brush and pen they
 * need before drawing, because whatever an earlier drawing set is still on the device. Patterns
 * are meant to be drawn between a begin_clip call that returned true and end_clip. The converted
 * points live in member buffers that the next drawing overwrites, so one painter can't serve two
 * drawings at once.
 */
#include "geometry/devices/screen_painter.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/containers/hash_table.h"
#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "base/text/string.h"
#include "geometry/devices/figures.h"
#include "geometry/objects/vect_object.h"
#include "geometry/viewmodel/view_model.h"

namespace {

// Clamps before the cast because converting a double outside the 32-bit range is undefined in C++.
// So 3e9 becomes 2147483647, -2.7 becomes -2, and infinities end at the limits.
std::int32_t truncated(double v) {
    // Only NaN differs from itself; it would pass through the clamp unchanged, so it becomes 0
    // here.
    if (!(v == v)) return 0;
    return static_cast<std::int32_t>(std::clamp(std::trunc(v), double(std::numeric_limits<std::int32_t>::min()),
                                                double(std::numeric_limits<std::int32_t>::max())));
}
// Halves go up, not away from zero: 2.5 gives 3 and -2.5 gives -2, so rounding doesn't change
// direction at the origin.
std::int32_t rounded_unit(double v) { return truncated(std::floor(v + 0.5)); }

// Join and cap stay at the pen's defaults, both round; callers that need others change them on the
// returned copy.
kel_screen_pen solid_pen(std::int32_t width, kel_screen_color color) {
    kel_screen_pen pen;
    pen.style = kel_pen_style::solid;
    pen.width = width;
    pen.color = color;
    return pen;
}

}  // namespace

kel_screen_point kel_screen_point_of(const kel_vector& device) { return {truncated(device.x), truncated(device.y)}; }

kel_screen_color kel_screen_color_of(const kel_color& color) { return {color.red, color.green, color.blue}; }

kel_screen_painter::kel_screen_painter(kel_screen_device& device, const kel_view_model& view)
    : kel_painter(view), device_(device) {}

// Null means no mark. An identifier with empty text counts as none and gets the second colour;
// without an identifier table in the view, an identified object counts as unknown and gets the
// first.
const kel_color* kel_screen_painter::edit_mark(const kel_vect_object& object) const {
    if (!view_.edit_mode) return nullptr;
    const kel_gid* id = object.get_id();
    const bool has_id = id && id->text && id->text->length() > 0;
    if (has_id) {
        const bool known = view_.edit_ids && view_.edit_ids->find_entry_object_key(id->text);
        return !known && view_.edit_mark_color1_on ? view_.edit_mark_color1 : nullptr;
    }
    return view_.edit_mark_color2_on ? view_.edit_mark_color2 : nullptr;
}

bool kel_screen_painter::draws_picture(const kel_painter_picture& picture, const kel_bounds&) const {
    return picture.display != nullptr;
}

// On false the device is untouched and an earlier clipping region still holds, so the caller must
// not draw its pattern as if clipped.
bool kel_screen_painter::begin_clip(std::span<const kel_vector> points) {
    if (points.empty()) return false;
    points_.resize(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) points_[i] = kel_screen_point_of(points[i]);
    device_.destroy_clipping_region();
    device_.set_clipping_polygon(points_);
    return true;
}

// Removes clipping altogether instead of restoring an earlier region, so clips don't nest.
void kel_screen_painter::end_clip() { device_.destroy_clipping_region(); }

// The result points into ring_points_ and ring_spans_ and holds only until the next call. Empty
// rings are dropped: rings of 4, 0 and 3 points give two spans, and an empty result means there is
// no area.
std::span<const std::span<const kel_screen_point>> kel_screen_painter::screen_rings(
    std::span<const std::span<const kel_vector>> rings) {
    // The outer vector gets its full size before spans are taken, and each ring is filled before
    // its span is stored, since a later resize could leave that span dangling.
    ring_points_.resize(rings.size());
    ring_spans_.clear();
    for (std::size_t r = 0; r < rings.size(); ++r) {
        ring_points_[r].resize(rings[r].size());
        for (std::size_t i = 0; i < rings[r].size(); ++i) ring_points_[r][i] = kel_screen_point_of(rings[r][i]);
        if (!ring_points_[r].empty()) ring_spans_.push_back(ring_points_[r]);
    }
    return ring_spans_;
}

bool kel_screen_painter::begin_clip_area(std::span<const std::span<const kel_vector>> rings) {
    const std::span<const std::span<const kel_screen_point>> area = screen_rings(rings);
    if (area.empty()) return false;
    device_.destroy_clipping_region();
    device_.set_clipping_rings(area);
    return true;
}

// The rings go to the device in one call; filled one at a time, a hole would be painted over
// instead of left out.
void kel_screen_painter::fill_area(std::span<const std::span<const kel_vector>> rings, const kel_color& fill) {
    const std::span<const std::span<const kel_screen_point>> area = screen_rings(rings);
    if (area.empty()) return;
    device_.set_brush(kel_screen_brush::of(kel_screen_color_of(fill)));
    device_.set_pen(kel_screen_pen::none());
    device_.draw_rings(area);
}

void kel_screen_painter::fill_gradient(const kel_ggrad& gradient) {
    const auto steps =
        kel_compute_gradient_steps(kel_pattern_device::screen, gradient, pattern_box_, 0.0, visible_box());
    if (steps.empty()) return;
    // With a transparent brush, a circle step paints just its 2-unit outline; a filled ellipse
    // would cover the steps already drawn inside it.
    device_.set_brush(kel_screen_brush::none());
    for (const kel_gradient_step& s : steps) {
        device_.set_pen(solid_pen(2, {s.red, s.green, s.blue}));
        if (s.circle) {
            // Centre and radius are rounded separately and the box derived from them, which keeps
            // its size even: centre 10.4 and radius 4.6 give 10 and 5, so the box starts at 5 and
            // is 10 wide.
            const std::int32_t r = rounded_unit(s.r);
            device_.draw_ellipse(rounded_unit(s.x1) - r, rounded_unit(s.y1) - r, 2 * r, 2 * r);
        } else {
            device_.draw_line(rounded_unit(s.x1), rounded_unit(s.y1), rounded_unit(s.x2), rounded_unit(s.y2));
        }
    }
}

kel_hatch_place kel_screen_painter::place_for(double angle) const {
    return hatch_place(angle, box_centre(), visible_box());
}

void kel_screen_painter::hatch_lines(std::span<const double> lengths, double angle, const kel_color& c) {
    const kel_screen_color color = kel_screen_color_of(c);
    for (const kel_hatch_stroke& l :
         kel_compute_hatch_lines(kel_pattern_device::screen, lengths, place_for(angle)).strokes) {
        device_.set_pen(solid_pen(l.first ? 0 : truncated(l.width), color));
        device_.draw_line(truncated(l.x1), truncated(l.y1), truncated(l.x2), truncated(l.y2));
    }
}

void kel_screen_painter::hatch_dots(std::span<const double> lengths, double angle, const kel_color& c) {
    const kel_screen_color color = kel_screen_color_of(c);
    const kel_hatch_dots dots = kel_compute_hatch_dots(kel_pattern_device::screen, lengths, place_for(angle));
    if (dots.centres.empty()) return;
    device_.set_pen(solid_pen(0, color));
    device_.set_brush(kel_screen_brush::of(color));
    // The radius is at least 1 so that small dots don't vanish: diameter 5 gives radius 2, a
    // 4-unit ellipse, and diameter 1.5 gives radius 1, a 2-unit one.
    const std::int32_t r = std::max<std::int32_t>(truncated(dots.diameter / 2.0), 1);
    for (const kel_vector& c : dots.centres) device_.draw_ellipse(truncated(c.x) - r, truncated(c.y) - r, 2 * r, 2 * r);
}

// The false returns come before any device call or change to points_, so the caller can go on to
// its ordinary pen. True means the outline is dealt with, even if no piece was left to draw.
bool kel_screen_painter::draw_wide_dashes(std::span<const kel_vector> points, const kel_stroke_style* stroke) {
    if (!stroke || !stroke->color || !stroke->dash) return false;
    const std::int32_t w = truncated(stroke->width);
    if (w < 1) return false;
    const std::vector<double> lengths =
        kel_dash_rotated(kel_dash_device_lengths(stroke->dash->desc_list, view_.pixels_per_world));
    if (lengths.empty()) return false;
    // The window shows the device area, and may show some way around it:
    // the area grown by its own size each way.
    kel_bounds visible = view_.device_area;
    // For an 800 x 600 area at the origin and width 3, the margin is 2 + 3 + 800 = 805, so x runs
    // from -805 to 1605. The width is included so that a line whose centre lies just outside can
    // still show its edge.
    const double m = 2.0 + w + std::max(visible.width(), visible.height());
    visible.min.x -= m;
    visible.min.y -= m;
    visible.max.x += m;
    visible.max.y += m;
    kel_screen_pen pen = solid_pen(w, kel_screen_color_of(*stroke->color));
    // Round ends would lengthen a dash by half the width at both ends: at width 6, a gap of 6
    // would close completely.
    pen.cap = kel_pen_cap::butt;
    device_.set_pen(pen);
    for (const std::vector<kel_vector>& piece : kel_dash_pieces(points, lengths, false, visible)) {
        points_.resize(piece.size());
        for (std::size_t i = 0; i < piece.size(); ++i) points_[i] = kel_screen_point_of(piece[i]);
        device_.draw_lines(points_);
    }
    return true;
}

// An open shape goes out as connected lines, drawn with the pen alone, so its fill isn't painted.
void kel_screen_painter::draw_shape(std::span<const kel_vector> points, bool closed, const kel_color* fill,
                                    const kel_stroke_style* stroke) {
    if (points.empty()) return;
    device_.set_brush(fill ? kel_screen_brush::of(kel_screen_color_of(*fill)) : kel_screen_brush::none());
    // The fill comes first because the outline straddles the edge, and a later fill would hide its
    // inner half. If no dashes can be cut, control falls through to the ordinary drawing, with the
    // brush still set.
    if (stroke && stroke->dash && truncated(stroke->width) >= 1) {
        // The fill without outline, then the outline in its dashes.
        if (closed && fill) {
            device_.set_pen(kel_screen_pen::none());
            points_.resize(points.size());
            for (std::size_t i = 0; i < points.size(); ++i) points_[i] = kel_screen_point_of(points[i]);
            device_.draw_polygon(points_);
        }
        if (draw_wide_dashes(points, stroke)) return;
    }
    set_stroke_pen(stroke, kel_pen_join::round);
    points_.resize(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) points_[i] = kel_screen_point_of(points[i]);
    if (closed)
        device_.draw_polygon(points_);
    else
        device_.draw_lines(points_);
}

// ------------------------------------------------------------ figures

void kel_screen_painter::set_stroke_pen(const kel_stroke_style* stroke, kel_pen_join join) {
    // A transparent pen must be set explicitly; otherwise the pen of the previous drawing would
    // outline this shape.
    if (!stroke || !stroke->color) {
        device_.set_pen(kel_screen_pen::none());
        return;
    }
    const std::int32_t w = std::max<std::int32_t>(truncated(stroke->width), 0);
    const kel_screen_color color = kel_screen_color_of(*stroke->color);
    std::vector<std::int8_t> dashes;
    // Only hairlines take the device's dashes. A width of 0.6 truncates to 0 and gives a dashed
    // pen 1 unit wide; 3.9 gives a solid pen of 3, used for a wide dash only when draw_wide_dashes
    // declined it.
    if (stroke->dash && w == 0)
        dashes = kel_screen_dash_pattern(kel_dash_device_lengths(stroke->dash->desc_list, view_.pixels_per_world));
    kel_screen_pen pen = solid_pen(w == 0 ? 1 : w, color);
    if (!dashes.empty()) {
        pen.width = 1;
        pen.style = kel_pen_style::user_dash;
        pen.dashes = std::move(dashes);
    }
    pen.join = join;
    device_.set_pen(pen);
}

namespace {

struct screen_rect {
    std::int32_t x, y, w, h;
};

// Both end units belong to the rectangle, hence the + 1: from 10.4 to 20.6 gives x = 10 and width
// 21 - 10 + 1 = 12. The subtraction is done in double because two 32-bit ends can lie further
// apart than 32 bits hold.
screen_rect rounded_rect(const kel_bounds& b) {
    const std::int32_t x = rounded_unit(b.min.x), y = rounded_unit(b.min.y);
    return {x, y, truncated(double(rounded_unit(b.max.x)) - x + 1), truncated(double(rounded_unit(b.max.y)) - y + 1)};
}

}  // namespace

bool kel_screen_painter::begin_clip_rect(const kel_bounds& device_box) {
    const screen_rect r = rounded_rect(device_box);
    // The far corners lie one unit past the last one covered: x 10 and width 12 put them at 22,
    // while the last unit is 21.
    const kel_screen_point corners[4] = {{r.x, r.y}, {r.x + r.w, r.y}, {r.x + r.w, r.y + r.h}, {r.x, r.y + r.h}};
    device_.destroy_clipping_region();
    device_.set_clipping_polygon(corners);
    return true;
}

void kel_screen_painter::draw_rect(const kel_bounds& device_box, const kel_color* fill,
                                   const kel_stroke_style* stroke) {
    device_.set_brush(fill ? kel_screen_brush::of(kel_screen_color_of(*fill)) : kel_screen_brush::none());
    const screen_rect r = rounded_rect(device_box);
    if (stroke && stroke->dash && truncated(stroke->width) >= 1 && stroke->color) {
        // The fill without outline, then the outline in its dashes.
        if (fill) {
            device_.set_pen(kel_screen_pen::none());
            device_.draw_rectangle(r.x, r.y, r.w, r.h);
        }
        // The dashed line runs through the last covered unit, hence the - 1: x 10 and width 12
        // give 21, matching the rounded maximum.
        const double x0 = r.x, y0 = r.y, x1 = double(r.x) + r.w - 1, y1 = double(r.y) + r.h - 1;
        // The first corner is repeated so that the line includes the fourth side, from (x0, y1)
        // back to (x0, y0).
        const kel_vector corners[5] = {{x0, y0, 0.0}, {x1, y0, 0.0}, {x1, y1, 0.0}, {x0, y1, 0.0}, {x0, y0, 0.0}};
        if (draw_wide_dashes(corners, stroke)) return;
    }
    set_stroke_pen(stroke, kel_pen_join::miter);
    device_.draw_rectangle(r.x, r.y, r.w, r.h);
}

void kel_screen_painter::draw_point_symbol(const kel_bounds& b, const kel_color* cross, const kel_color* diamond,
                                           const kel_gdash*) {
    if (!cross && !diamond) return;
    const kel_pixel_symbol s = kel_pixel_symbol_of(b);
    // Symbol coordinates are 64-bit; going through truncated holds them to the device's range
    // instead of wrapping.
    auto i = [](std::int64_t v) { return truncated(double(v)); };
    if (cross) {
        device_.set_pen(solid_pen(1, kel_screen_color_of(*cross)));
        // With cy 50 and ay 3 the line is sent from 47 to 54, so that units 47 to 53 are painted,
        // three on either side of the centre.
        const kel_screen_point down[2] = {{i(s.cx), i(s.cy - s.ay)}, {i(s.cx), i(s.cy + s.ay + 1)}};
        const kel_screen_point across[2] = {{i(s.cx - s.ax), i(s.cy)}, {i(s.cx + s.ax + 1), i(s.cy)}};
        device_.draw_lines(down);
        device_.draw_lines(across);
    }
    if (diamond) {
        const kel_screen_color c = kel_screen_color_of(*diamond);
        device_.set_brush(kel_screen_brush::of(c));
        device_.set_pen(solid_pen(0, c));
        // Corners go round the outline, left, bottom, right, top; another order would make the
        // sides cross. The - 1 keeps them inside the symbol: x0 10 and sw 7 span 10 to 16.
        const kel_screen_point corners[4] = {
            {i(s.x0), i(s.cy)}, {i(s.cx), i(s.y0 + s.sh - 1)}, {i(s.x0 + s.sw - 1), i(s.cy)}, {i(s.cx), i(s.y0)}};
        device_.draw_polygon(corners);
    }
}
