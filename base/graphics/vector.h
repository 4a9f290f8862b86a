// Points and vectors, axis-aligned boxes and the plane geometry built on
// them. Every tolerant test compares two numbers a and b for a scale s as
// equal when |a - b| <= |s| * 1e-10; the caller gives s as a magnitude of
// the coordinates involved.
//
// Point lists handed to the polygon and polyline tests are in relative
// form: entry 1 (index 0) is an absolute position, the others are offsets
// from it. Only x and y take part in those tests.
#pragma once

#include <algorithm>
#include <cmath>

#include <cstdint>

inline constexpr double kel_relative_tolerance = 1e-10;

class kel_bounds;

class kel_vector {
public:
    constexpr kel_vector() = default;
    constexpr kel_vector(double x_, double y_, double z_ = 0.0) : x(x_), y(y_), z(z_) {}

    void set_x(double v) { x = v; }
    void set_y(double v) { y = v; }
    void set_z(double v) { z = v; }
    void set_xy(double x_, double y_) {
        x = x_;
        y = y_;
    }
    void set_xyz(double x_, double y_, double z_) {
        x = x_;
        y = y_;
        z = z_;
    }

    kel_vector plus(const kel_vector& o) const { return {x + o.x, y + o.y, z + o.z}; }
    kel_vector minus(const kel_vector& o) const { return {x - o.x, y - o.y, z - o.z}; }
    kel_vector times(const kel_vector& o) const { return {x * o.x, y * o.y, z * o.z}; }
    // (0, 0, 0) when any component of o is exactly 0.
    kel_vector divided_by(const kel_vector& o) const;

    double length() const;
    double squared_length() const { return x * x + y * y + z * z; }
    double cross_z(const kel_vector& o) const { return x * o.y - y * o.x; }
    kel_vector perpendicular() const { return {-y, x, 0.0}; }
    // True when the distance between the two points is <= |scale| * 1e-10.
    bool nearly_equals(const kel_vector& o, double scale) const;
    // Turned counter-clockwise by `angle` radians about `centre` in the XY
    // plane; z keeps its offset from the centre.
    kel_vector rotated_about(const kel_vector& centre, double angle) const;
    // Direction of (x, y) in radians; 0 for the null vector, exact axis
    // directions when one coordinate is negligible against the other.
    double angle() const;

    // Inside the box on all three axes, borders included.
    bool is_inside(const kel_bounds& box) const;
    // Even-odd test without tolerance.
    bool is_in_polygon(const kel_vector* points, std::uint32_t count) const;
    // Even-odd test in which a point on the boundary counts as inside.
    bool is_in_polygon_tolerant(const kel_vector* points, std::uint32_t count, double scale) const;
    // On one of the count - 1 segments of the open polyline.
    bool is_on_polyline(const kel_vector* points, std::uint32_t count, double scale) const;
    double distance_to_line(const kel_vector& a, const kel_vector& b, double scale) const;
    double distance_to_segment(const kel_vector& a, const kel_vector& b, double scale) const;

    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

inline constexpr kel_vector kel_vector_from_xyz(double x, double y, double z) { return {x, y, z}; }

// Exact comparison of x, y and z.
inline bool kel_vectors_equal(const kel_vector& a, const kel_vector& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
inline bool operator==(const kel_vector& a, const kel_vector& b) { return kel_vectors_equal(a, b); }

// True when no coordinate is infinite or NaN.
inline bool kel_is_finite(const kel_vector& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

inline kel_vector kel_vector_times_scalar(const kel_vector& v, double s) { return {v.x * s, v.y * s, v.z * s}; }
inline kel_vector kel_scalar_times_vector(double s, const kel_vector& v) { return {s * v.x, s * v.y, s * v.z}; }
// No test of s: callers pass s != 0.
inline kel_vector kel_vector_divided_by_scalar(const kel_vector& v, double s) { return {v.x / s, v.y / s, v.z / s}; }

inline kel_vector operator+(const kel_vector& a, const kel_vector& b) { return a.plus(b); }
inline kel_vector operator-(const kel_vector& a, const kel_vector& b) { return a.minus(b); }
inline kel_vector operator*(const kel_vector& v, double s) { return kel_vector_times_scalar(v, s); }
inline kel_vector operator*(double s, const kel_vector& v) { return kel_scalar_times_vector(s, v); }
inline kel_vector operator/(const kel_vector& v, double s) { return kel_vector_divided_by_scalar(v, s); }

// The neutral point (0, 0, 0).
inline constexpr kel_vector kel_vector_zero{};

class kel_bounds {
public:
    constexpr kel_bounds() = default;
    constexpr kel_bounds(const kel_vector& min_, const kel_vector& max_) : min(min_), max(max_) {}

    // Stores the four values as given; z of both corners unchanged.
    void set_2d(double min_x, double min_y, double max_x, double max_y);
    // Corners in any order: each axis is sorted; z unchanged.
    void set_corners(double x1, double y1, double x2, double y2);
    void set_3d(double min_x, double min_y, double min_z, double max_x, double max_y, double max_z);
    // Copies both corners, unsorted.
    void set_min_max(const kel_vector& min_, const kel_vector& max_) {
        min = min_;
        max = max_;
    }
    void assign(const kel_bounds& other) { *this = other; }

    void extend_to_point(const kel_vector& p);
    void extend_to_bounds(const kel_bounds& other);
    // Grows x, then y, then z by `margin` on each side. A negative margin
    // shrinks; it is limited to half the extent of each axis in turn, and
    // the limited value carries on to the next axes, so the box never
    // turns over.
    void inflate_3d(double margin);
    // The same on x, then y; z unchanged.
    void inflate_2d(double margin);
    void translate(const kel_vector& v);
    // Overlap on all three axes, touching included.
    bool intersects(const kel_bounds& other) const;
    double width() const { return max.x - min.x; }
    double height() const { return max.y - min.y; }
    // The box is a single point: max nearly equals min with the scale
    // |min.x| + |min.y| + |min.z|.
    bool is_degenerate() const;

    kel_vector min;
    kel_vector max;
};

// The box with a and b at opposite corners, in the plane (z 0).
inline kel_bounds kel_bounds_spanned(const kel_vector& a, const kel_vector& b) {
    return kel_bounds({std::min(a.x, b.x), std::min(a.y, b.y), 0}, {std::max(a.x, b.x), std::max(a.y, b.y), 0});
}

inline bool kel_nearly_equal(double a, double b, double scale) {
    const double d = a - b;
    const double s = scale < 0 ? -scale : scale;
    return (d < 0 ? -d : d) <= s * kel_relative_tolerance;
}

// For segments a-b and c-d known to lie on one line: true when they share
// a point.
bool kel_collinear_segments_overlap(const kel_vector& a, const kel_vector& b, const kel_vector& c, const kel_vector& d,
                                    double scale);
// Segment a-b meets segment c-d, touching and collinear overlap included.
bool kel_segments_intersect(const kel_vector& a, const kel_vector& b, const kel_vector& c, const kel_vector& d,
                            double scale);
// A proper crossing only, without tolerance.
bool kel_segments_cross(const kel_vector& a, const kel_vector& b, const kel_vector& c, const kel_vector& d);
// The angle, brought into [-pi, pi], is below -pi/2 or above pi/2.
bool kel_angle_points_backward(double angle);
// Where a line meets a circle: count is 0, 1 or 2 and the points not met
// are (0, 0, 0).
struct kel_line_circle_hits {
    kel_vector first;
    kel_vector second;
    std::int16_t count = 0;
};
// Where the line through p1 and p2 meets the circle of centre c and
// radius r.
kel_line_circle_hits kel_intersect_line_circle(const kel_vector& p1, const kel_vector& p2, const kel_vector& c,
                                               double r, double scale);
