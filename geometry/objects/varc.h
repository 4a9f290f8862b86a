// Circles, ellipses, elliptical arcs and pie sectors: proportional circles,
// pie charts, the circle and ellipse symbols.
//
// Model. A centre, two radii along the object's own axes, the turn of those
// axes against the world's (rotation, degrees counter-clockwise) and a
// sweep from start_angle to end_angle (degrees counter-clockwise from the
// object's own x axis). With r = rotation in radians the axes are
// A = (cos r, sin r) and B = (-sin r, cos r), and the curve at angle t is
// centre + x_radius cos t A + y_radius sin t B. The shape follows from the
// fields at every use:
//
//   open off, end >= start + 360   a closed ellipse (filled and stroked)
//   open off, end <  start + 360   a pie sector: centre, the curve, back to
//                                  the centre (filled and stroked)
//   open on                        the curve alone, stroked only
//
// set_angles keeps 0 <= start < 360 and start <= end <= start + 360 by
// clamping (a start of 400 becomes 359.99, not 40), and refuses angles that
// are not finite numbers. Radii are stored as given (finite numbers only):
// no sign correction, no lower limit.
//
// Box. Always the whole ellipse whatever the sweep: the axis-parallel box
// of the turned rectangle centre +- x_radius A +- y_radius B, plus the
// stroke margin; its z values are left alone. Every operation below keeps
// it; a direct write to the fields leaves it stale until update_bounds.
//
// Measures. Length, surface and volume are 0; the anchor point is the
// centre of the box, which is the centre.
//
// Drawing. The raster image, the metafile, SWF and the screen draw the
// 103-point device outline (device_outline); PostScript and PDF draw the
// curve itself, the stroke built in device space so that its width stays
// even on a flattened or turned ellipse. The Win32 device (kind 2) draws
// nothing.
#pragma once

#include <array>

#include "geometry/objects/vect_object.h"

inline constexpr std::size_t kel_arc_outline_count = 103;

class kel_varc : public kel_vect_object {
public:
    enum class shape_kind { ellipse, pie, curve };

    kel_varc() = default;

    // Clamps and stores the sweep (see the top of this file), then the box.
    // False, nothing changed, when either angle is NaN or infinite.
    [[nodiscard]] bool set_angles(double start, double end);
    // Stores both radii, then the box. False, nothing changed, when either
    // is not a finite number.
    [[nodiscard]] bool set_radii(double x_radius_, double y_radius_);
    void update_bounds();
    // The base's copy, then the geometry. False when the base copy fails.
    bool assign(const kel_varc* other);

    shape_kind kind() const;
    // The world point of the curve at the angle (degrees).
    kel_vector point_at(double degrees) const;
    // The outline in the view's device units (doubles; the view decides
    // where y points): point 0 is the centre for a pie, else the start
    // point; points 1 to 101 run along the curve from start to end in 100
    // equal steps of angle; point 102 is the centre for a pie, else the
    // end point.
    std::array<kel_vector, kel_arc_outline_count> device_outline(const kel_view_model& view) const;
    // The device images of the centre and of the two half axes (the curve
    // at angle t is centre + u cos t + v sin t in device units).
    void device_frame(const kel_view_model& view, kel_vector& centre_, kel_vector& u, kel_vector& v) const;

    kel_varc* clone() const override;
    // The base test first; a one-point box (a click) then hits only within
    // the larger radius of the centre.
    bool intersects_box(const kel_bounds& box, double margin) const override;
    // The box's corner handles: the moved corner makes the new box, whose
    // middle becomes the centre and whose half sizes (without the stroke
    // margin) the radii, as fit_into_box derives them.
    void move_handle(int index, double dx, double dy) override;

    // ---- drawing (varc_draw.cpp)
    void paint(kel_painter& painter) override;
    // The outline in the view's highlight style.
    void draw_screen_highlight(kel_screen_device* dc) override;

    bool is_arc() const override { return true; }

    // The centre lands on the point.
    void move_to(const kel_vector& point) override;
    void translate(const kel_vector& delta) override;
    // Centre the middle of the box (z included), radii half its width and
    // height; angles and rotation kept (the rotation plays no part).
    void fit_into_box(const kel_bounds& box) override;
    // Radii half the width and height; centre, angles and rotation kept.
    void set_size(double width, double height) override;
    void set_size_centred(double width, double height) override { set_size(width, height); }
    void move_centre_to(const kel_vector& point) override { set_position(point); }

    double start_angle = 0.0;
    double end_angle = 360.0;
    double x_radius = 0.0;
    double y_radius = 0.0;
    double rotation = 0.0;
    kel_vector centre;
    bool open = false;
};
