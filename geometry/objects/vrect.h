// The axis-parallel rectangle: page frames, legend swatches, palette
// entries, scale-bar blocks, grid cells.
//
// Model. The rectangle is the object's box (bounds): every base operation
// that moves, sizes or tests the box applies to it as it stands. With a
// thickness the box includes the stroke margin (half the width on each
// side); the measures use the box as stored, while drawing and to_polygon
// work on the box without the margin (computed aside: they never change
// the box).
//
// Drawing, on every device: the gradient, then the fill (the hatch in the
// fill colour, or the plain fill colour), then the outline (a thickness and
// a stroke colour), through the device's own rectangle primitive where it
// has one (kel_painter::draw_rect).
//
// Clipping. clip_polygon cuts a polygon's point sequence to the box with
// one pass per side (x >= min x, y >= min y, x <= max x, y <= max y, in
// that order): every edge between consecutive points is cut, a point on a
// side counts as inside, each pass closes its output on its first point,
// crossing points get z = 0 and kept points keep theirs. A closed polygon
// therefore gives the closed part of it that lies in the box (a concave
// one possibly with zero-width bridges along the sides, which add no
// area); an open polyline is closed by the passes.
//
// Failures. to_polygon and clip_polygon return null when the new polygon
// cannot be made or filled (out of memory); clip_polygon returns a polygon
// without points when fewer than two points remain.
#pragma once

#include <cstdint>

#include "geometry/objects/vect_object.h"

class kel_vpoly;

class kel_vrect : public kel_vect_object {
public:
    kel_vrect() = default;

    // Written by the colour palette on its swatches; nothing reads it and
    // copies do not carry it.
    void set_flag(std::uint8_t value) { flag = value; }

    // A new closed polygon (caller owns) of the box without the stroke
    // margin: the min corner (its z), (min x, max y, 0), the max corner (its
    // z), (max x, min y, 0), the min corner again.
    [[nodiscard]] kel_vpoly* to_polygon() const;
    // A new polygon (caller owns): the polygon's points clipped to the box
    // as stored (see the top of this file).
    [[nodiscard]] kel_vpoly* clip_polygon(const kel_vpoly* polygon) const;
    // The box without the stroke margin, as the drawing uses it.
    kel_bounds inner_bounds() const;

    kel_vrect* clone() const override;
    // The box is the rectangle: a new stroke margin changes its length and
    // area, so the measures are computed again.
    void set_thickness(double width) override;
    void remove_style() override;
    double compute_length() const override;
    double compute_surface() const override;

    // ---- drawing (vrect_draw.cpp)
    void paint(kel_painter& painter) override;

    bool is_rect() const override { return true; }

    std::uint8_t flag = 1;
};
