// The middle base of the page-description painters, PostScript and PDF:
// device y points up, points are written as numbers (PostScript's never
// rounded, PDF's at a hundredth of a unit), and
// patterns are drawn in a frame moved to the box centre and turned
// (kel_pattern_in_frame). This base takes the steps both devices take, in
// the order both write them; each device writes the operators.
//
//   clip      save, the figure's path, clip; end_clip restores
//   fill      the fill colour, the path, fill
//   area      the rings' paths one after the other, clipped or filled by
//             the even-odd rule
//   outline   the stroke set up for the figure (dash, width, joins or
//             caps, colour), the path (closed for a closed polygon),
//             stroke; the device then drops the dash
//   both      on a device that fills and strokes one path at once
//             (fills_and_strokes_at_once): the fill colour, the stroke set
//             up, the path once (closed for a closed polygon), then filled
//             and stroked; otherwise fill, then outline
//   gradient  the gradient set-up, then each step (colour, line or
//             circle, stroked)
//   hatch     the colour, the frame moved to the box centre and turned by
//             angle 1; lines or dots in frame coordinates; turned on by
//             angle 2 - angle 1 for the second family
//   symbol    the cross as two stroked segments across the box, then the
//             diamond filled
#pragma once

#include <span>

#include "geometry/devices/painter.h"

struct kel_gradient_step;

class kel_ps_like_painter : public kel_painter {
public:
    using kel_painter::kel_painter;

    // False when the device cannot draw (ready) or there are no points.
    bool begin_clip(std::span<const kel_vector> points) override;
    void end_clip() override;
    // The rings traced one after the other, clipped or filled by the
    // even-odd rule.
    bool begin_clip_area(std::span<const std::span<const kel_vector>> rings) override;
    void fill_area(std::span<const std::span<const kel_vector>> rings, const kel_color& fill) override;
    void fill_gradient(const kel_ggrad& gradient) override;
    void draw_shape(std::span<const kel_vector> points, bool closed, const kel_color* fill,
                    const kel_stroke_style* stroke) override;
    bool begin_clip_rect(const kel_bounds& device_box) override;
    void draw_rect(const kel_bounds& device_box, const kel_color* fill, const kel_stroke_style* stroke) override;
    // Never for an open arc.
    bool begin_clip_arc(const kel_arc_figure& arc) override;
    void draw_arc(const kel_arc_figure& arc, const kel_color* fill, const kel_stroke_style* stroke) override;
    void draw_point_symbol(const kel_bounds& device_box, const kel_color* cross, const kel_color* diamond,
                           const kel_gdash* dash) override;
    // A picture with pixels on a box with width and height.
    bool draws_picture(const kel_painter_picture& picture, const kel_bounds& device_box) const override;

protected:
    // What an outline is drawn around: each figure has its own joins and
    // caps on each device.
    enum class outline_kind { polygon, rectangle, ellipse, cross };

    bool begin_hatch(const kel_ghatch& hatch, const kel_color& color) override;
    void turn_hatch(double degrees) override;
    void hatch_lines(std::span<const double> lengths, double angle, const kel_color& color) override;
    void hatch_dots(std::span<const double> lengths, double angle, const kel_color& color) override;

    // ---- the device's operators
    virtual kel_pattern_device pattern_device() const = 0;
    // The device has somewhere to draw.
    virtual bool ready() const { return true; }
    // The arc's path can be traced.
    virtual bool traceable(const kel_arc_figure& arc) const {
        (void)arc;
        return true;
    }
    virtual void save_state() = 0;
    virtual void restore_state() = 0;
    virtual void trace(std::span<const kel_vector> points) = 0;
    virtual void trace_rect(const kel_bounds& box) = 0;
    virtual void trace_arc(const kel_arc_figure& arc) = 0;
    virtual void close_trace() = 0;
    // Clips to the traced path and forgets it; the same by the even-odd
    // rule.
    virtual void clip_to_trace() = 0;
    virtual void clip_to_trace_even_odd() = 0;
    virtual void set_fill_color(const kel_color& color) = 0;
    virtual void fill_trace() = 0;
    virtual void fill_trace_even_odd() = 0;
    virtual void begin_outline(const kel_stroke_style& stroke, outline_kind kind) = 0;
    virtual void stroke_trace(outline_kind kind) = 0;
    // A figure both filled and outlined is traced once and painted by
    // fill_and_stroke_trace (the nonzero rule, then the stroke, as fill
    // then outline would paint it); false: traced for each.
    virtual bool fills_and_strokes_at_once() const { return false; }
    virtual void fill_and_stroke_trace(outline_kind kind) { (void)kind; }
    virtual void begin_gradient() = 0;
    virtual void gradient_step(const kel_gradient_step& step) = 0;
    // The hatch colour (the fill colour for dots, the stroke colour for
    // lines), and the frame's moves.
    virtual void set_hatch_color(const kel_color& color, bool dots) = 0;
    virtual void move_frame(const kel_vector& origin) = 0;
    virtual void turn_frame(double degrees) = 0;
    virtual void hatch_line(const kel_hatch_stroke& line) = 0;
    virtual void hatch_dot(const kel_vector& centre, double radius) = 0;

private:
    // The fill (when a colour is given) and the outline (when stroked) of
    // a figure; trace_figure(outline) traces its path.
    template <class Trace>
    void fill_and_outline(const kel_color* fill, const kel_stroke_style* stroke, outline_kind kind, Trace trace_figure);
};
