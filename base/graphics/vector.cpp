/*
 * Geometry on points, segments, polygons, circles and boxes. Functions that take a scale derive
 * their slack from it through one relative tolerance, so the caller passes the size of its
 * coordinates. A point list holds its first vertex in absolute coordinates and the others as
 * offsets from that first vertex, not from the one before. The polygon tests therefore move the
 * tested point into that frame, while the polyline test moves the vertices out of it and leaves
 * the final decision to the collinear overlap test. Nothing is kept between calls; only the bounds
 * setters, extenders and the like change their object.
 */
#include "base/graphics/vector.h"

#include <cmath>
#include <numbers>

namespace {

// The sign of the scale does not matter. A scale of 0 gives no slack at all, so only exact matches
// pass.
inline double tolerance(double scale) { return std::fabs(scale) * kel_relative_tolerance; }

// Vertex k (0-based) of a relative point list: vertex 0 is the origin,
// the others are the stored offsets.
inline kel_vector vertex(const kel_vector* points, std::uint32_t k) { return k == 0 ? kel_vector{} : points[k]; }

// The z component of the plane cross product: positive when v lies counter-clockwise of u with y
// up, zero when they are parallel.
inline double cross(const kel_vector& u, const kel_vector& v) { return u.x * v.y - u.y * v.x; }

}  // namespace

// One zero component in the divisor gives the zero vector as a whole, so a flat divisor with z = 0
// does so even when x and y could be divided.
kel_vector kel_vector::divided_by(const kel_vector& o) const {
    if (o.x == 0.0 || o.y == 0.0 || o.z == 0.0) return {};
    return {x / o.x, y / o.y, z / o.z};
}

double kel_vector::length() const { return std::sqrt(squared_length()); }

bool kel_vector::nearly_equals(const kel_vector& o, double scale) const {
    return minus(o).length() <= tolerance(scale);
}

// Turns from +x towards +y about an axis parallel to z: (1, 0) about the origin by pi / 2 gives
// (0, 1). The height is kept, up to rounding.
kel_vector kel_vector::rotated_about(const kel_vector& c, double a) const {
    const double ca = std::cos(a);
    const double sa = std::sin(a);
    const double dx = x - c.x;
    const double dy = y - c.y;
    return {c.x + ca * dx - sa * dy, c.y + sa * dx + ca * dy, c.z + (z - c.z)};
}

// The result lies in (-pi, pi], and the zero vector gives 0. Directions within the tolerance of an
// axis snap to it, so a vector along -x with a tiny negative y gives pi, where atan2 would give
// almost -pi.
double kel_vector::angle() const {
    const double s = std::fabs(x) + std::fabs(y);
    if (s == 0.0) return 0.0;
    const double t = s * kel_relative_tolerance;
    if (std::fabs(x) <= t) return y < 0 ? -std::numbers::pi / 2 : std::numbers::pi / 2;
    if (std::fabs(y) <= t) return x < 0 ? std::numbers::pi : 0.0;
    return std::atan2(y, x);
}

bool kel_vector::is_inside(const kel_bounds& b) const {
    return x >= b.min.x && x <= b.max.x && y >= b.min.y && y <= b.max.y && z >= b.min.z && z <= b.max.z;
}

// Even-odd test with a ray from the point towards +x: each crossed edge flips the result. For the
// list (10, 10), (4, 0), (4, 4), (0, 4) and the point (12, 11), the point becomes (2, 1); only the
// edge from (4, 0) to (4, 4) is crossed to its right, so it is inside. Boundary points get no
// special treatment here.
bool kel_vector::is_in_polygon(const kel_vector* points, std::uint32_t n) const {
    if (n == 0 || !points) return false;
    const double px = x - points[0].x;
    const double py = y - points[0].y;
    bool inside = false;
    // Edges (n, 1), (1, 2), ..., (n - 1, n); vertex 1 is the origin.
    double prev_x = n > 1 ? points[n - 1].x : 0.0;
    double prev_y = n > 1 ? points[n - 1].y : 0.0;
    // A vertex exactly at the point's height counts as below. Two edges meeting there thus agree
    // on its side, and a crossing through the vertex is counted once, not twice.
    bool prev_above = prev_y > py;
    for (std::uint32_t k = 0; k < n; ++k) {
        const double cur_x = k == 0 ? 0.0 : points[k].x;
        const double cur_y = k == 0 ? 0.0 : points[k].y;
        const bool cur_above = cur_y > py;
        if (cur_above != prev_above) {
            const bool cur_right = cur_x > px;
            const bool prev_right = prev_x > px;
            // With both ends to the right the crossing must be there too, so it need not be
            // computed.
            if (cur_right && prev_right) {
                inside = !inside;
            } else if (cur_right || prev_right) {
                // The ends differ in their side of the row, so prev_y and cur_y differ and the
                // division is by a nonzero height.
                const double xc = cur_x + (prev_x - cur_x) * (py - cur_y) / (prev_y - cur_y);
                if (xc > px) inside = !inside;
            }
        }
        prev_x = cur_x;
        prev_y = cur_y;
        prev_above = cur_above;
    }
    return inside;
}

namespace {

// Where a vertex lies against the row and the column of the tested point.
struct placement {
    bool on_row;     // |v.y - p.y| <= t
    bool above;      // not on the row and v.y > p.y
    bool on_column;  // |v.x - p.x| <= t
    bool right;      // not on the column and v.x > p.x
};

// On the row or column wins over the sides: above and right are both false there, so a false
// `above` means below only when on_row is false as well.
inline placement place(const kel_vector& v, double px, double py, double t) {
    placement r;
    r.on_row = std::fabs(v.y - py) <= t;
    r.above = !r.on_row && v.y > py;
    r.on_column = std::fabs(v.x - px) <= t;
    r.right = !r.on_column && v.x > px;
    return r;
}

}  // namespace

// Even-odd test like the exact one, but a point within the tolerance of the boundary counts as
// inside and returns at once. Vertices in the row band need care: a run of them counts as one
// crossing only if the outline leaves the band on the other side from where it entered.
bool kel_vector::is_in_polygon_tolerant(const kel_vector* points, std::uint32_t n, double scale) const {
    if (n == 0 || !points) return false;
    const double t = tolerance(scale);
    const double px = x - points[0].x;
    const double py = y - points[0].y;

    // A run of vertices on the row of P may wrap round the end of the list;
    // the side it was entered from is then that of the last change of
    // height before the end.
    bool arrived_from_above = false;
    // Stops at k = 2 because points[0] is an absolute position, not an offset to compare heights
    // with.
    for (std::uint32_t k = n - 1; k >= 2; --k) {
        const double yk = points[k].y;
        const double yp = points[k - 1].y;
        if (yk != yp) {
            arrived_from_above = yk < yp;
            break;
        }
    }

    // Height class of a vertex: 1 above the row band, -1 below, 0 on it.
    auto band = [&](double vy) { return vy - py > t ? 1 : (py - vy > t ? -1 : 0); };
    bool inside = false;
    kel_vector prev = vertex(points, n - 1);
    int prev_band = band(prev.y);
    // prev advances in the loop header, before k does, so that the `continue` below moves it on as
    // well.
    for (std::uint32_t k = 0; k < n; prev = vertex(points, k), ++k) {
        const kel_vector cur = vertex(points, k);
        const int cur_band = band(cur.y);
        const bool same_side = cur_band == prev_band && cur_band != 0;
        prev_band = cur_band;
        // Both ends strictly on one side of the row: no rule applies.
        if (same_side) continue;
        const placement pp = place(prev, px, py, t);
        const placement cp = place(cur, px, py, t);
        if (pp.on_row && cp.on_row) {
            // A horizontal edge on the row of P.
            if (pp.right != cp.right || pp.on_column || cp.on_column) return true;
        } else if (pp.on_column && cp.on_column) {
            // A vertical edge on the column of P.
            if (pp.above != cp.above || pp.on_row || cp.on_row) return true;
        } else if (pp.on_row) {
            // A run on the row of P ends at prev.
            if (pp.on_column) return true;
            // Entering from above and leaving below, or the reverse, crosses the ray; leaving on
            // the side of entry only touches it and must not flip the result.
            if (pp.right && (arrived_from_above ? !cp.above : cp.above)) inside = !inside;
        } else if (cp.on_row) {
            // A run on the row of P starts at cur.
            if (cp.on_column) return true;
            // Only runs to the right matter. A run that starts on the left cannot get to the right
            // without an edge passing over the point, and that has already returned true.
            if (cp.right) arrived_from_above = pp.above;
        } else if (pp.above != cp.above && (pp.right || cp.right)) {
            const double xc = cur.x + (prev.x - cur.x) * (py - cur.y) / (prev.y - cur.y);
            if (std::fabs(xc - px) <= t) return true;
            if (xc > px) inside = !inside;
        }
    }
    return inside;
}

// The line is open: no edge joins the last vertex to the first, and a single vertex has no edge to
// lie on.
bool kel_vector::is_on_polyline(const kel_vector* points, std::uint32_t n, double scale) const {
    if (n <= 1 || !points) return false;
    const double t = tolerance(scale);
    const kel_vector origin = points[0];
    kel_vector a = origin;
    for (std::uint32_t k = 1; k < n; ++k) {
        const kel_vector b = origin.plus(points[k]);
        // Twice the signed area of the triangle of a, b and the point, zero when the three are
        // collinear. That alone admits points beyond the ends, so the overlap test, given the
        // point as a segment of no length, checks the extent.
        const double c = (a.x - b.x) * (b.y - y) - (b.x - x) * (a.y - b.y);
        if (std::fabs(c) <= t && kel_collinear_segments_overlap(a, b, *this, *this, scale)) return true;
        a = b;
    }
    return false;
}

// Twice the triangle's area divided by its base: for a = (0, 0), b = (4, 0) and the point (1, 3)
// that is 12 / 4 = 3. When a and b nearly coincide there is no direction to divide by, and the
// distance to b is returned.
double kel_vector::distance_to_line(const kel_vector& a, const kel_vector& b, double scale) const {
    const double len = a.minus(b).length();
    if (len <= tolerance(scale)) return minus(b).length();
    return std::fabs((b.x - a.x) * y + (a.y - b.y) * x + a.x * b.y - a.y * b.x) / len;
}

double kel_vector::distance_to_segment(const kel_vector& a, const kel_vector& b, double scale) const {
    // The nearest point of the segment: a when the point's projection on
    // a->b is negative, b when its projection on b->a is, else the foot of
    // the perpendicular (the distance to the line). Dot products only, no
    // angles; an end is measured with z as well.
    const double ux = b.x - a.x;
    const double uy = b.y - a.y;
    // For a = (0, 0), b = (4, 0) and the point (-3, 4) the product is -12, so the result is the
    // distance to a, 5. If a equals b both products are 0 and distance_to_line handles the case.
    if ((x - a.x) * ux + (y - a.y) * uy < 0) return minus(a).length();
    if ((b.x - x) * ux + (b.y - y) * uy < 0) return minus(b).length();
    return distance_to_line(a, b, scale);
}

// The caller must know that all four points lie on one line; this compares only their extents
// along one axis. Touching ends overlap: extents 0..4 and 4..9 give true.
bool kel_collinear_segments_overlap(const kel_vector& a, const kel_vector& b, const kel_vector& c, const kel_vector& d,
                                    double scale) {
    // A nearly vertical line has almost no extent in x, so its points are told apart by y instead.
    const bool use_y = std::fabs(a.x - b.x) <= tolerance(scale);
    const double ua = use_y ? a.y : a.x;
    const double ub = use_y ? b.y : b.x;
    const double uc = use_y ? c.y : c.x;
    const double ud = use_y ? d.y : d.x;
    if ((ua - ud) * (ub - ud) <= 0) return true;
    if ((ua - uc) * (ub - uc) <= 0) return true;
    // Neither c nor d lies within a..b, so the only overlap left is c..d enclosing a..b.
    return (uc < ua && uc < ub && ud > ua && ud > ub) || (ud < ua && ud < ub && uc > ua && uc > ub);
}

// Each segment's ends are tested against the other's line; both ends strictly on one side rule out
// a meeting. Touching counts: (0, 0)-(4, 0) and (2, 0)-(2, 3) give s = 0 and e1 * e2 = -36, so the
// result is true.
bool kel_segments_intersect(const kel_vector& a, const kel_vector& b, const kel_vector& c, const kel_vector& d,
                            double scale) {
    const kel_vector ab = a.minus(b);
    const double s = cross(ab, d.minus(b)) * cross(ab, c.minus(b));
    if (s > 0) return false;
    const kel_vector cd = c.minus(d);
    const double e1 = cross(cd, a.minus(d));
    const double e2 = cross(cd, b.minus(d));
    if (e1 * e2 > 0) return false;
    if (s < 0) return true;
    // With s = 0 and both a and b on the line of c and d, the signs cannot tell disjoint segments
    // from overlapping ones, so the extents decide.
    if (kel_nearly_equal(e1, 0.0, scale) && kel_nearly_equal(e2, 0.0, scale))
        return kel_collinear_segments_overlap(a, b, c, d, scale);
    return true;
}

// Strict form without tolerance: segments that share an end, touch or overlap along one line do
// not cross.
bool kel_segments_cross(const kel_vector& a, const kel_vector& b, const kel_vector& c, const kel_vector& d) {
    const kel_vector ab = a.minus(b);
    const double s = cross(ab, d.minus(b)) * cross(ab, c.minus(b));
    const kel_vector cd = c.minus(d);
    const double e1 = cross(cd, a.minus(d));
    const double e2 = cross(cd, b.minus(d));
    return s < 0 && e1 * e2 < 0;
}

// True for directions with a negative x part, exactly vertical ones excluded: 5 pi / 4 becomes -3
// pi / 4 and gives true. Angles that are not finite give false.
bool kel_angle_points_backward(double angle) {
    constexpr double pi = std::numbers::pi;
    if (!std::isfinite(angle)) return false;
    // Far-off angles are brought near first so the loops stay short.
    if (std::fabs(angle) > 8 * pi) angle = std::remainder(angle, 2 * pi);
    while (angle < -pi) angle += 2 * pi;
    while (angle > pi) angle -= 2 * pi;
    return angle < -pi / 2 || angle > pi / 2;
}

// Works in x and y on the endless line through p1 and p2, so hits may lie beyond both points. Of
// two hits, the first has the larger x, or the larger y on a vertical line, whichever way p1 and
// p2 run. Only the first `count` hits are set.
kel_line_circle_hits kel_intersect_line_circle(const kel_vector& p1, const kel_vector& p2, const kel_vector& c,
                                               double r, double scale) {
    kel_line_circle_hits hits;
    kel_vector& out1 = hits.first;
    kel_vector& out2 = hits.second;
    std::int16_t& count = hits.count;
    if (r < 0) return hits;
    const double t = tolerance(scale);

    if (p1.nearly_equals(p2, scale * 0.5)) {
        const double dx = p1.x - c.x;
        const double dy = p1.y - c.y;
        if (std::fabs(dx * dx + dy * dy - r * r) <= t) {
            count = 1;
            out1 = p1;
        }
        return hits;
    }

    // A vertical line has no finite slope, so x is fixed and the circle is solved for y as y * y +
    // b * y + k = 0.
    if (std::fabs(p1.x - p2.x) <= t) {
        if (std::fabs(r) <= t) {
            if (kel_nearly_equal(c.x, p1.x, scale)) {
                count = 1;
                out1 = c;
            }
            return hits;
        }
        const double b = -2.0 * c.y;
        const double k = (p1.x - c.x - r) * (p1.x - c.x + r) + c.y * c.y;
        const double disc = b * b - 4.0 * k;
        if (kel_nearly_equal(disc, 0.0, scale)) {
            count = 1;
            out1.set_xy(p1.x, -0.5 * b);
        } else if (disc > 0) {
            const double root = std::sqrt(disc);
            count = 2;
            out1.set_xy(p1.x, (root - b) * 0.5);
            out2.set_xy(p1.x, (-b - root) * 0.5);
        }
        return hits;
    }

    const double m = (p2.y - p1.y) / (p2.x - p1.x);
    const double q = p1.y - m * p1.x;
    if (std::fabs(r) <= t) {
        if (kel_nearly_equal(q + m * c.x, c.y, scale)) {
            count = 1;
            out1 = c;
        }
        return hits;
    }
    // Putting y = m * x + q into the circle gives A * x * x + B * x + K = 0. For the line y = 3
    // and a circle of radius 5 at the origin, A = 1, B = 0, K = -16 and disc = 64, giving (4, 3)
    // and (-4, 3).
    const double A = 1.0 + m * m;
    const double B = 2.0 * (m * q - c.x - m * c.y);
    const double K = c.x * c.x + c.y * c.y + q * q - r * r - 2.0 * q * c.y;
    const double disc = B * B - 4.0 * A * K;
    // Tested before the sign, so that a tangent whose disc rounds to slightly below zero still
    // gives its one hit.
    if (kel_nearly_equal(disc, 0.0, scale)) {
        const double x = -B / (2.0 * A);
        count = 1;
        out1.set_xy(x, q + m * x);
    } else if (disc > 0) {
        const double root = std::sqrt(disc);
        const double x1 = (root - B) / (2.0 * A);
        const double x2 = (-B - root) / (2.0 * A);
        count = 2;
        out1.set_xy(x1, q + m * x1);
        out2.set_xy(x2, q + m * x2);
    }
    return hits;
}

// Takes the values as given, without ordering them, and leaves z as it was.
void kel_bounds::set_2d(double min_x, double min_y, double max_x, double max_y) {
    min.x = min_x;
    min.y = min_y;
    max.x = max_x;
    max.y = max_y;
}

// Accepts opposite corners in either order; z stays as it was.
void kel_bounds::set_corners(double x1, double y1, double x2, double y2) {
    min.x = std::fmin(x1, x2);
    max.x = std::fmax(x1, x2);
    min.y = std::fmin(y1, y2);
    max.y = std::fmax(y1, y2);
}

void kel_bounds::set_3d(double min_x, double min_y, double min_z, double max_x, double max_y, double max_z) {
    min.set_xyz(min_x, min_y, min_z);
    max.set_xyz(max_x, max_y, max_z);
}

// The tests are independent, with no else, so a box started with min at +infinity and max at
// -infinity takes its first point as both corners.
void kel_bounds::extend_to_point(const kel_vector& p) {
    if (p.x < min.x) min.x = p.x;
    if (p.y < min.y) min.y = p.y;
    if (p.z < min.z) min.z = p.z;
    if (p.x > max.x) max.x = p.x;
    if (p.y > max.y) max.y = p.y;
    if (p.z > max.z) max.z = p.z;
}

void kel_bounds::extend_to_bounds(const kel_bounds& o) {
    if (o.min.x < min.x) min.x = o.min.x;
    if (o.min.y < min.y) min.y = o.min.y;
    if (o.min.z < min.z) min.z = o.min.z;
    if (o.max.x > max.x) max.x = o.max.x;
    if (o.max.y > max.y) max.y = o.max.y;
    if (o.max.z > max.z) max.z = o.max.z;
}

namespace {

// A negative margin stops at half the extent, so the axis shrinks to its middle and never turns
// inside out. The margin is a reference, so the limit carries over to the axes that follow: with
// extents 0..4 in x and 0..10 in y, a margin of -3 becomes -2, leaving 2..2 and 2..8.
void inflate_axis(double& lo, double& hi, double& margin) {
    const double half = (hi - lo) / 2;
    if (margin < 0 && margin < -half) margin = -half;
    lo -= margin;
    hi += margin;
}

}  // namespace

void kel_bounds::inflate_3d(double margin) {
    inflate_axis(min.x, max.x, margin);
    inflate_axis(min.y, max.y, margin);
    inflate_axis(min.z, max.z, margin);
}

void kel_bounds::inflate_2d(double margin) {
    inflate_axis(min.x, max.x, margin);
    inflate_axis(min.y, max.y, margin);
}

void kel_bounds::translate(const kel_vector& v) {
    min = min.plus(v);
    max = max.plus(v);
}

// Boxes that merely touch intersect. The z ranges must meet too, so flat boxes at different
// heights do not.
bool kel_bounds::intersects(const kel_bounds& o) const {
    return max.x >= o.min.x && min.x <= o.max.x && max.y >= o.min.y && min.y <= o.max.y && max.z >= o.min.z &&
           min.z <= o.max.z;
}

// The slack grows with the distance of min from the origin; with min at the origin it is zero, and
// only a max equal to min is degenerate.
bool kel_bounds::is_degenerate() const {
    return max.nearly_equals(min, std::fabs(min.x) + std::fabs(min.y) + std::fabs(min.z));
}
