/*
 * Turns figures, clips, gradients and hatches into ordered sequences of the operators that a
 * derived painter supplies. Filled and stroked figures pass through fill_and_outline, which sets
 * colours and stroke before the path is traced and paints it straight after. A begin_clip call
 * that returns true has saved a state for end_clip to restore; one that returns false has saved
 * nothing. begin_hatch moves and turns the frame without saving it, so the change lasts until an
 * enclosing state is restored, and the hatch calls after it draw in that frame.
 */
#include "geometry/devices/ps_like_painter.h"

#include "base/graphics/graphic_attributes.h"
#include "geometry/devices/figures.h"
#include "geometry/devices/patterns.h"

namespace {

// A stroke style without a colour counts as no outline.
bool outlined(const kel_stroke_style* stroke) { return stroke && stroke->color; }

}  // namespace

bool kel_ps_like_painter::draws_picture(const kel_painter_picture& picture, const kel_bounds& device_box) const {
    return kel_painter::draws_picture(picture, device_box) && device_box.width() > 0 && device_box.height() > 0;
}

bool kel_ps_like_painter::begin_clip(std::span<const kel_vector> points) {
    // Refusals come before save_state, so a false result never leaves a saved state without its
    // restore.
    if (!ready() || points.empty()) return false;
    save_state();
    trace(points);
    clip_to_trace();
    return true;
}

bool kel_ps_like_painter::begin_clip_rect(const kel_bounds& device_box) {
    if (!ready()) return false;
    save_state();
    trace_rect(device_box);
    clip_to_trace();
    return true;
}

bool kel_ps_like_painter::begin_clip_arc(const kel_arc_figure& arc) {
    // An open arc bounds no area to clip to, and an arc that cannot be traced would leave the clip
    // without a path.
    if (!ready() || arc.open || !traceable(arc)) return false;
    save_state();
    trace_arc(arc);
    clip_to_trace();
    return true;
}

bool kel_ps_like_painter::begin_clip_area(std::span<const std::span<const kel_vector>> rings) {
    if (!ready() || rings.empty()) return false;
    save_state();
    // All rings join one path before the single clip, so the even-odd rule sees them together: a
    // ring inside another is crossed twice and becomes a hole.
    for (std::span<const kel_vector> ring : rings) trace(ring);
    clip_to_trace_even_odd();
    return true;
}

void kel_ps_like_painter::fill_area(std::span<const std::span<const kel_vector>> rings, const kel_color& fill) {
    if (!ready() || rings.empty()) return;
    // The colour goes before the path because PDF allows no colour operator between a path and its
    // painting.
    set_fill_color(fill);
    for (std::span<const kel_vector> ring : rings) trace(ring);
    fill_trace_even_odd();
}

void kel_ps_like_painter::end_clip() {
    // Call only after a begin_clip function returned true, innermost clip first.
    if (ready()) restore_state();
}

// Calls trace_figure once or twice, passing true when the path will be stroked.
template <class Trace>
void kel_ps_like_painter::fill_and_outline(const kel_color* fill, const kel_stroke_style* stroke, outline_kind kind,
                                           Trace trace_figure) {
    if (fill && outlined(stroke) && fills_and_strokes_at_once()) {
        set_fill_color(*fill);
        begin_outline(*stroke, kind);
        trace_figure(true);
        fill_and_stroke_trace(kind);
        return;
    }
    // Painting uses up the path, so the outline below traces it again. The fill goes first, or it
    // would cover the inner half of the stroke.
    if (fill) {
        set_fill_color(*fill);
        trace_figure(false);
        fill_trace();
    }
    if (!outlined(stroke)) return;
    begin_outline(*stroke, kind);
    trace_figure(true);
    stroke_trace(kind);
}

void kel_ps_like_painter::draw_shape(std::span<const kel_vector> points, bool closed, const kel_color* fill,
                                     const kel_stroke_style* stroke) {
    if (!ready() || points.empty()) return;
    // An open shape loses its fill. Closing matters to the stroke alone, since a fill closes its
    // path implicitly: a triangle given as three points would otherwise show two sides.
    fill_and_outline(closed ? fill : nullptr, stroke, outline_kind::polygon, [&](bool outline) {
        trace(points);
        if (outline && closed) close_trace();
    });
}

void kel_ps_like_painter::draw_rect(const kel_bounds& device_box, const kel_color* fill,
                                    const kel_stroke_style* stroke) {
    if (!ready()) return;
    fill_and_outline(fill, stroke, outline_kind::rectangle, [&](bool) { trace_rect(device_box); });
}

void kel_ps_like_painter::draw_arc(const kel_arc_figure& arc, const kel_color* fill, const kel_stroke_style* stroke) {
    if (!ready() || !traceable(arc)) return;
    fill_and_outline(arc.open ? nullptr : fill, stroke, outline_kind::ellipse, [&](bool) { trace_arc(arc); });
}

void kel_ps_like_painter::draw_point_symbol(const kel_bounds& b, const kel_color* cross, const kel_color* diamond,
                                            const kel_gdash* dash) {
    if (!ready()) return;
    const kel_vector_symbol s = kel_vector_symbol_of(b);
    const double cx = s.centre.x, cy = s.centre.y, d = s.half_diagonal;
    if (cross) {
        kel_stroke_style hairline;
        hairline.color = cross;
        hairline.dash = dash;
        begin_outline(hairline, outline_kind::cross);
        const kel_vector down[2] = {{cx, b.min.y, 0}, {cx, b.min.y + b.height(), 0}};
        const kel_vector across[2] = {{b.min.x, cy, 0}, {b.min.x + b.width(), cy, 0}};
        // Both arms gather in one path and are stroked by one operator.
        trace(down);
        trace(across);
        stroke_trace(outline_kind::cross);
    }
    if (diamond) {
        set_fill_color(*diamond);
        // The first corner is repeated to close the ring: centre (10, 10) and d 3 give (7, 10),
        // (10, 13), (13, 10), (10, 7), (7, 10).
        const kel_vector corners[5] = {
            {cx - d, cy, 0}, {cx, cy + d, 0}, {cx + d, cy, 0}, {cx, cy - d, 0}, {cx - d, cy, 0}};
        trace(corners);
        fill_trace();
    }
}

void kel_ps_like_painter::fill_gradient(const kel_ggrad& gradient) {
    if (!ready()) return;
    const auto steps = kel_compute_gradient_steps(pattern_device(), gradient, pattern_box_, 0.0, visible_box());
    // Leaves before the set-up, so an empty gradient writes nothing.
    if (steps.empty()) return;
    begin_gradient();
    for (const kel_gradient_step& s : steps) gradient_step(s);
}

bool kel_ps_like_painter::begin_hatch(const kel_ghatch& hatch, const kel_color& color) {
    if (!ready()) return false;
    set_hatch_color(color, hatch.is_weft);
    // Moving before turning makes the box centre the pivot; the other order would swing the offset
    // itself round the old origin.
    move_frame(box_centre());
    turn_frame(hatch.angle1);
    return true;
}

// The turn adds to the frame's present angle: families at 30 and 120 degrees need 90 here.
void kel_ps_like_painter::turn_hatch(double degrees) { turn_frame(degrees); }

void kel_ps_like_painter::hatch_lines(std::span<const double> lengths, double angle, const kel_color&) {
    // The colour argument goes unused because begin_hatch has already set it.
    const kel_hatch_place place = hatch_place(angle, box_centre(), visible_box());
    for (const kel_hatch_stroke& l : kel_compute_hatch_lines(pattern_device(), lengths, place).strokes) hatch_line(l);
}

void kel_ps_like_painter::hatch_dots(std::span<const double> lengths, double angle, const kel_color&) {
    const kel_hatch_place place = hatch_place(angle, box_centre(), visible_box());
    const kel_hatch_dots dots = kel_compute_hatch_dots(pattern_device(), lengths, place);
    for (const kel_vector& c : dots.centres) hatch_dot(c, dots.diameter / 2.0);
}
