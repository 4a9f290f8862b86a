// The figures that have primitives of their own on some devices: the
// axis-parallel rectangle, the ellipse with its arcs and pie sectors, and
// the point symbol. The objects (kel_vrect, kel_varc, kel_vpoint) describe
// them in device units and hand them to their device's painter, which draws
// them with its native primitive where it has one (PostScript "re" and
// "arc", the PDF rectangle, the raster and screen rectangles) and through
// their outline polygon elsewhere (kel_painter's defaults).
#pragma once

#include <cstdint>
#include <span>

#include "base/graphics/vector.h"

class kel_color;
class kel_gdash;
class kel_painter;
class kel_vect_object;

// An ellipse, pie sector or open arc in device units.
struct kel_arc_figure {
    kel_vector centre;      // device point
    double x_radius = 0.0;  // device lengths of the object's radii
    double y_radius = 0.0;
    double rotation = 0.0;  // degrees, counter-clockwise with device y up
    double start = 0.0;     // degrees, as the object holds them
    double end = 360.0;
    // The images of the half axes: the curve at angle t is
    // centre + u cos t + v sin t, whichever way the device's y points.
    kel_vector u;
    kel_vector v;
    bool pie = false;   // centre, curve, back to the centre
    bool open = false;  // the curve alone, never filled
    // The 103-point outline (kel_varc::device_outline).
    std::span<const kel_vector> outline;
};

// The rectangle's outline as the devices without a rectangle primitive draw
// it: (min x, min y), (min x, max y), (max x, max y), (max x, min y) and the
// first corner again.
void kel_rect_outline(const kel_bounds& device_box, kel_vector (&out)[5]);

// The point symbol on the pixel devices (raster image, metafile, screen),
// whole units computed from the device box B (W x H) with y as the box has
// it (the raster and the metafile mirror every y afterwards):
//   x0 = trunc(B min x + W/6), y0 = trunc(B min y + H/6);
//   sw = trunc(ceil(2W/3)), sh = trunc(ceil(2H/3)), each made odd by adding
//   1 when even, so the symbol has a centre pixel;
//   centre cx = trunc(ceil(sw/2) + x0 - 1), cy likewise;
//   cross half-arms ax = trunc(ceil(0.7 sw)), ay = trunc(ceil(0.7 sh));
//   diamond corners (x0, cy), (cx, y0 + sh - 1), (x0 + sw - 1, cy), (cx, y0).
struct kel_pixel_symbol {
    std::int64_t x0 = 0, y0 = 0, sw = 1, sh = 1, cx = 0, cy = 0, ax = 1, ay = 1;
};
kel_pixel_symbol kel_pixel_symbol_of(const kel_bounds& device_box);

// The point symbol on the vector devices (PostScript, PDF, SWF): the cross
// spans the whole box through its centre; the diamond has the half-diagonal
// d = W/3 in both directions.
struct kel_vector_symbol {
    kel_vector centre;
    double half_diagonal = 0.0;
};
kel_vector_symbol kel_vector_symbol_of(const kel_bounds& device_box);

// Paints the object's rectangle (its box without stroke margin, in device
// units) on the painter in the order every shape keeps: gradient, fill
// (hatch or plain colour), outline; then ends the object with its anchor.
void kel_paint_rect(kel_painter& painter, const kel_vect_object& object, const kel_bounds& device_box);
// The same for an arc: gradient and fill only when it is not open. The
// device box (of the object's box) sizes the patterns.
void kel_paint_arc(kel_painter& painter, const kel_vect_object& object, const kel_bounds& device_box,
                   const kel_arc_figure& arc);
