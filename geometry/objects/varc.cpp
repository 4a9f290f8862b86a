/*
 * Keeps the geometry of an ellipse, arc or pie sector and turns it into a box, a hit test and a
 * device outline. The setters, moves and fits write the fields and then call update_bounds, which
 * derives the box and reports the change to the base. Drawing reads no stored outline:
 * device_frame maps the centre and half axes through the view, and device_outline builds its
 * points from them at each call.
 */
#include "geometry/objects/varc.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "geometry/viewmodel/view_model.h"

namespace {

constexpr double radians_per_degree = std::numbers::pi / 180.0;

}  // namespace

bool kel_varc::set_angles(double start, double end) {
    // A NaN fails every comparison below and would be stored unclamped, so it is refused first.
    if (!std::isfinite(start) || !std::isfinite(end)) return false;
    double s = start;
    // The start is settled first because the limits of the end depend on it. Angles of -30 and 400
    // become 0 and 360; 350 and 800 become 350 and 710.
    if (s < 0) s = 0;
    if (s >= 360) s = 359.99;
    double e = end;
    if (e < s) e = s;
    if (s + 360 < e) e = s + 360;
    start_angle = s;
    end_angle = e;
    update_bounds();
    return true;
}

bool kel_varc::set_radii(double x_radius_, double y_radius_) {
    if (!std::isfinite(x_radius_) || !std::isfinite(y_radius_)) return false;
    x_radius = x_radius_;
    y_radius = y_radius_;
    update_bounds();
    return true;
}

void kel_varc::update_bounds() {
    const double r = rotation * radians_per_degree;
    const kel_vector corners[4] = {{centre.x - x_radius, centre.y - y_radius, centre.z},
                                   {centre.x - x_radius, centre.y + y_radius, centre.z},
                                   {centre.x + x_radius, centre.y + y_radius, centre.z},
                                   {centre.x + x_radius, centre.y - y_radius, centre.z}};
    // Starting from infinities lets the first corner set all four limits. The box encloses the
    // turned rectangle, not the tight ellipse: a circle of radius 1 turned by 45 degrees gets
    // limits about 1.41 from its centre.
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (const kel_vector& c : corners) {
        const kel_vector p = c.rotated_about(centre, r);
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    bounds.min.x = x0;
    bounds.min.y = y0;
    bounds.max.x = x1;
    bounds.max.y = y1;
    // The limits were just overwritten with bare geometry, so the stroke margin is added afresh
    // and does not pile up over repeated calls.
    grow_bounds_by_stroke();
    geometry_changed();
}

bool kel_varc::assign(const kel_varc* other) {
    if (!other || other == this) return true;
    if (!kel_vect_object::assign(other)) return false;
    start_angle = other->start_angle;
    end_angle = other->end_angle;
    x_radius = other->x_radius;
    y_radius = other->y_radius;
    rotation = other->rotation;
    centre = other->centre;
    open = other->open;
    return true;
}

kel_varc::shape_kind kel_varc::kind() const {
    if (open) return shape_kind::curve;
    // set_angles caps the end at this same sum, so a capped sweep compares equal here without a
    // tolerance.
    return end_angle >= start_angle + 360 ? shape_kind::ellipse : shape_kind::pie;
}

kel_vector kel_varc::point_at(double degrees) const {
    const double r = rotation * radians_per_degree, t = degrees * radians_per_degree;
    // The angle is the ellipse's parameter, not the direction seen from the centre: with radii 2
    // and 1, 45 degrees gives (1.41, 0.71), which lies at about 26.6 degrees.
    const double u = x_radius * std::cos(t), v = y_radius * std::sin(t);
    return {centre.x + u * std::cos(r) - v * std::sin(r), centre.y + u * std::sin(r) + v * std::cos(r), centre.z};
}

void kel_varc::device_frame(const kel_view_model& view, kel_vector& m, kel_vector& u, kel_vector& v) const {
    const double r = rotation * radians_per_degree;
    kel_vector a_end, b_end;
    // Points are converted, not lengths, so u and v take their direction as well as their size
    // from the view, a flipped y included.
    view.world_to_device_point(centre, m);
    view.world_to_device_point({centre.x + x_radius * std::cos(r), centre.y + x_radius * std::sin(r), centre.z}, a_end);
    view.world_to_device_point({centre.x - y_radius * std::sin(r), centre.y + y_radius * std::cos(r), centre.z}, b_end);
    u = a_end.minus(m);
    v = b_end.minus(m);
}

std::array<kel_vector, kel_arc_outline_count> kel_varc::device_outline(const kel_view_model& view) const {
    // Through the images of the half axes, whichever way the view turns y.
    kel_vector m, u, v;
    device_frame(view, m, u, v);
    const double t0 = start_angle * radians_per_degree, t1 = end_angle * radians_per_degree;
    auto q = [&](double t) {
        const double c = std::cos(t), s = std::sin(t);
        return kel_vector{m.x + u.x * c + v.x * s, m.y + u.y * c + v.y * s, 0.0};
    };
    const bool pie = kind() == shape_kind::pie;
    std::array<kel_vector, kel_arc_outline_count> out;
    out[0] = pie ? m : q(t0);
    // Both ends are included, giving 101 points: a sweep of 0 to 90 degrees puts 45 degrees at
    // out[51]. Without a pie, the first and last slots simply repeat the ends of the curve.
    for (std::size_t i = 0; i <= 100; ++i) out[i + 1] = q(t0 + double(i) * (t1 - t0) / 100.0);
    out[102] = pie ? m : q(t1);
    return out;
}

kel_varc* kel_varc::clone() const {
    kel_varc* copy = kel_create<kel_varc>();
    if (!copy) return nullptr;
    if (!copy->assign(this)) {
        kel_object::discard(copy);
        return nullptr;
    }
    return copy;
}

bool kel_varc::intersects_box(const kel_bounds& box, double margin) const {
    if (!kel_vect_object::intersects_box(box, margin)) return false;
    if (!box.is_degenerate()) return true;
    const double dx = box.min.x - centre.x, dy = box.min.y - centre.y;
    return std::sqrt(dx * dx + dy * dy) <= std::max(x_radius, y_radius);
}

void kel_varc::move_handle(int index, double dx, double dy) {
    // The corner rule of the base, then the arc fitted into the new box
    // without its stroke margin (the margin comes back with the box).
    kel_vector lo = bounds.min, hi = bounds.max;
    // Index 1 drags the minimum corner, any other index the maximum one. Each stops at the
    // opposite corner, so the box can shrink to nothing but not turn over.
    if (index == 1) {
        lo.x = std::min(lo.x + dx, hi.x);
        lo.y = std::min(lo.y + dy, hi.y);
    } else {
        hi.x = std::max(hi.x + dx, lo.x);
        hi.y = std::max(hi.y + dy, lo.y);
    }
    const kel_gthickness* t = get_thickness();
    const double h = t && t->width > 0 ? t->width / 2 : 0.0;
    kel_bounds inner(lo, hi);
    // The inset stops at the middle. With h = 2, a side from 0 to 10 becomes 2 to 8, while a side
    // from 0 to 2 becomes the single value 1.
    inner.min.x = std::min(lo.x + h, (lo.x + hi.x) / 2);
    inner.max.x = std::max(hi.x - h, (lo.x + hi.x) / 2);
    inner.min.y = std::min(lo.y + h, (lo.y + hi.y) / 2);
    inner.max.y = std::max(hi.y - h, (lo.y + hi.y) / 2);
    fit_into_box(inner);
}

void kel_varc::move_to(const kel_vector& point) {
    centre = point;
    update_bounds();
}

void kel_varc::translate(const kel_vector& delta) {
    centre = centre.plus(delta);
    update_bounds();
}

void kel_varc::fit_into_box(const kel_bounds& box) {
    centre = kel_vector_divided_by_scalar(box.min.plus(box.max), 2.0);
    x_radius = box.width() / 2;
    y_radius = box.height() / 2;
    update_bounds();
}

void kel_varc::set_size(double width, double height) {
    x_radius = width / 2;
    y_radius = height / 2;
    update_bounds();
}
