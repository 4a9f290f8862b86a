// The screen painter: the drawing rules of the screen and the printer, on
// a kel_screen_device. Device points are truncated toward zero (held to the
// 32-bit range); the view has already turned y downwards.
//
// Patterns are drawn under a clipping region made of the shape (odd-even
// rule), destroyed afterwards. A shape is drawn once, with the fill as its
// brush (or the transparent brush) and the outline as its pen: a pen of the
// truncated width with round joins, or, for a hairline with a dash, a
// user-dash pen of width 1 (dash entries held to 1..127). Pens and brushes
// set by a drawing stay set on the device.
#pragma once

#include <vector>

#include "geometry/devices/painter.h"
#include "geometry/devices/patterns.h"
#include "geometry/devices/screen_device.h"

class kel_color;

// The device form of a screen point.
kel_screen_point kel_screen_point_of(const kel_vector& device);
kel_screen_color kel_screen_color_of(const kel_color& color);

class kel_screen_painter : public kel_painter {
public:
    kel_screen_painter(kel_screen_device& device, const kel_view_model& view);

    bool begin_clip(std::span<const kel_vector> points) override;
    void end_clip() override;
    // The rings' clipping region (odd-even); their fill with the brush and
    // no pen (kel_screen_device::draw_rings).
    bool begin_clip_area(std::span<const std::span<const kel_vector>> rings) override;
    void fill_area(std::span<const std::span<const kel_vector>> rings, const kel_color& fill) override;
    // A transparent brush, then per step a solid 2-unit pen of the colour
    // and a line (rounded) or an ellipse.
    void fill_gradient(const kel_ggrad& gradient) override;
    void draw_shape(std::span<const kel_vector> points, bool closed, const kel_color* fill,
                    const kel_stroke_style* stroke) override;
    // The display image scaled to trunc(w) x trunc(h) at the truncated
    // corner, its mask kept; nothing for a box narrower or lower than one
    // unit or of 1e8 units or more.
    void draw_picture(const kel_painter_picture& picture, const kel_bounds& device_box) override;
    // The face at the point size the text was measured at, then per line
    // the text from its box's top-left corner (rounded), turned when the
    // text is.
    void draw_text(const kel_text_block& text) override;

    // ---- figures (geometry/devices/figures.h)
    // The rectangle x0 = nearest(min x), y0 = nearest(min y), width
    // nearest(max x) - x0 + 1, height likewise, as the clipping polygon.
    bool begin_clip_rect(const kel_bounds& device_box) override;
    // That rectangle with the fill as its brush and the outline as its pen
    // (mitred corners; a dashed hairline with a user-dash pen, a wider
    // dashed outline in its dashes).
    void draw_rect(const kel_bounds& device_box, const kel_color* fill, const kel_stroke_style* stroke) override;
    // The pixel symbol: the cross with a 1-unit pen (its lines run one unit
    // further, the toolkit leaving out a line's last point), then the
    // diamond with a brush and a 0-width pen of the fill colour.
    void draw_point_symbol(const kel_bounds& device_box, const kel_color* cross, const kel_color* diamond,
                           const kel_gdash* dash) override;

    // In the view's edit mode, a polygon whose identifier the view does not
    // know is marked with the first mark colour, one without identifier
    // with the second (each when switched on).
    const kel_color* edit_mark(const kel_vect_object& object) const override;
    bool refreshes_scale_dependent_sizes() const override { return true; }
    // The screen shows the display copy, even of a picture without pixels.
    bool draws_picture(const kel_painter_picture& picture, const kel_bounds& device_box) const override;

protected:
    // Hatch lines: the first with a 0-width pen, the others with pens of
    // their truncated width. Dots: a 0-width pen and a solid brush,
    // ellipses of radius max(trunc(d2 / 2), 1).
    void hatch_lines(std::span<const double> lengths, double angle, const kel_color& color) override;
    void hatch_dots(std::span<const double> lengths, double angle, const kel_color& color) override;

private:
    void set_stroke_pen(const kel_stroke_style* stroke, kel_pen_join join);
    // A dashed outline 1 unit wide or more (device points): the toolkit's
    // dashes serve hairlines only, so the dashes are cut out of the line
    // (kel_dash_pieces, in the rotated order of the hairline dashes) and
    // each drawn with a solid pen of the width with butt ends. False when
    // the stroke is no such outline.
    bool draw_wide_dashes(std::span<const kel_vector> points, const kel_stroke_style* stroke);
    kel_hatch_place place_for(double angle) const;

    std::span<const std::span<const kel_screen_point>> screen_rings(std::span<const std::span<const kel_vector>> rings);

    kel_screen_device& device_;
    std::vector<kel_screen_point> points_;
    std::vector<std::vector<kel_screen_point>> ring_points_;
    std::vector<std::span<const kel_screen_point>> ring_spans_;
};
