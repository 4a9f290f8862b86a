#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "base/graphics/vector.h"

namespace {
constexpr double pi = std::numbers::pi;

// Absolute points to the relative form the polygon tests take.
std::vector<kel_vector> relative(std::vector<kel_vector> pts) {
    for (std::size_t i = 1; i < pts.size(); ++i) pts[i] = pts[i].minus(pts[0]);
    return pts;
}
}  // namespace

TEST(Vector, ArithmeticAndEquality) {
    const kel_vector a(1, 2, 3), b(4, -5, 6);
    EXPECT_EQ(a + b, kel_vector(5, -3, 9));
    EXPECT_EQ(a - b, kel_vector(-3, 7, -3));
    EXPECT_EQ(a.times(b), kel_vector(4, -10, 18));
    EXPECT_EQ(a * 2.0, kel_vector(2, 4, 6));
    EXPECT_EQ(kel_scalar_times_vector(2.0, a), kel_vector(2, 4, 6));
    EXPECT_EQ(b / 2.0, kel_vector(2, -2.5, 3));
    EXPECT_EQ(b.divided_by(kel_vector(2, 5, 3)), kel_vector(2, -1, 2));
    // Any zero component of the divisor gives the null vector.
    EXPECT_EQ(a.divided_by(kel_vector(1, 1, 0)), kel_vector_zero);
    EXPECT_DOUBLE_EQ(kel_vector(3, 4, 12).length(), 13.0);
    EXPECT_DOUBLE_EQ(a.squared_length(), 14.0);
    EXPECT_DOUBLE_EQ(a.cross_z(b), 1 * -5 - 2 * 4);
    EXPECT_EQ(a.perpendicular(), kel_vector(-2, 1, 0));

    // Equality is exact; nearly_equals uses the distance and the scale.
    const kel_vector c(1 + 1e-15, 2, 3);
    EXPECT_FALSE(kel_vectors_equal(a, c));
    EXPECT_TRUE(a.nearly_equals(c, 100.0));
    EXPECT_TRUE(kel_vector(0, 0).nearly_equals(kel_vector(3e-10, 4e-10), -5.0));
    EXPECT_FALSE(kel_vector(0, 0).nearly_equals(kel_vector(3e-10, 4.1e-10), 5.0));
    EXPECT_TRUE(kel_nearly_equal(1000.0, 1000.0 + 1e-8, 1000.0));
    EXPECT_FALSE(kel_nearly_equal(1000.0, 1000.0 + 2e-7, 1000.0));

    kel_vector v;
    v.set_xyz(1, 2, 3);
    v.set_xy(7, 8);
    EXPECT_EQ(v, kel_vector(7, 8, 3));
    v.set_z(-1);
    EXPECT_EQ(v.z, -1);
}

TEST(Vector, AngleAndRotation) {
    const struct {
        kel_vector v;
        double angle;
    } rows[] = {
        {{0, 0, 5}, 0.0},      {{-1, 1e-12}, pi}, {{1e-12, -1}, -pi / 2},  {{1, -1e-12}, 0.0},
        {{-1e-12, 3}, pi / 2}, {{1, 1}, pi / 4},  {{-1, -1}, -3 * pi / 4},
    };
    for (const auto& r : rows) EXPECT_DOUBLE_EQ(r.v.angle(), r.angle) << r.v.x << "," << r.v.y;

    EXPECT_FALSE(kel_angle_points_backward(pi / 2));
    EXPECT_FALSE(kel_angle_points_backward(-pi / 2));
    EXPECT_TRUE(kel_angle_points_backward(pi / 2 + 1e-9));
    EXPECT_TRUE(kel_angle_points_backward(3 * pi / 2 - 0.1 + 2 * pi));
    EXPECT_FALSE(kel_angle_points_backward(-2 * pi + 0.1));
    // Far-off or infinite angles end.
    (void)kel_angle_points_backward(1e300);
    EXPECT_FALSE(kel_angle_points_backward(INFINITY));

    const kel_vector r = kel_vector(2, 1, 5).rotated_about(kel_vector(1, 1, 2), pi / 2);
    EXPECT_NEAR(r.x, 1, 1e-15);
    EXPECT_NEAR(r.y, 2, 1e-15);
    EXPECT_EQ(r.z, 5);
}

TEST(Bounds, SettersExtendAndOverlap) {
    kel_bounds b;
    b.set_3d(0, 0, 7, 1, 1, 9);
    b.set_corners(5, -1, 2, 3);
    EXPECT_EQ(b.min, kel_vector(2, -1, 7));
    EXPECT_EQ(b.max, kel_vector(5, 3, 9));
    b.set_2d(4, 4, 1, 1);  // stored as given
    EXPECT_EQ(b.min, kel_vector(4, 4, 7));
    EXPECT_EQ(b.max, kel_vector(1, 1, 9));

    kel_bounds c;
    c.extend_to_point(kel_vector(-1, 2, -3));
    EXPECT_EQ(c.min, kel_vector(-1, 0, -3));
    EXPECT_EQ(c.max, kel_vector(0, 2, 0));
    kel_bounds d(kel_vector(0, 0, 0), kel_vector(5, 1, 1));
    c.extend_to_bounds(d);
    EXPECT_EQ(c.min, kel_vector(-1, 0, -3));
    EXPECT_EQ(c.max, kel_vector(5, 2, 1));
    c.translate(kel_vector(1, 1, 1));
    EXPECT_EQ(c.min, kel_vector(0, 1, -2));
    EXPECT_DOUBLE_EQ(c.width(), 6);
    EXPECT_DOUBLE_EQ(c.height(), 2);

    // Touching boxes overlap; separated on one axis they do not.
    const kel_bounds u(kel_vector(0, 0, 0), kel_vector(1, 1, 1));
    EXPECT_TRUE(u.intersects(kel_bounds(kel_vector(1, 1, 1), kel_vector(2, 2, 2))));
    EXPECT_FALSE(u.intersects(kel_bounds(kel_vector(0, 0, 1.5), kel_vector(1, 1, 2))));
    EXPECT_TRUE(kel_vector(1, 0, 0.5).is_inside(u));
    EXPECT_FALSE(kel_vector(1, 0, 1.5).is_inside(u));

    // Degenerate: max nearly min, for a scale made of min.
    EXPECT_TRUE(kel_bounds().is_degenerate());
    EXPECT_FALSE(kel_bounds(kel_vector_zero, kel_vector(1e-9, 0, 0)).is_degenerate());
    EXPECT_TRUE(kel_bounds(kel_vector(1000, 0, 0), kel_vector(1000 + 1e-8, 0, 0)).is_degenerate());
    EXPECT_FALSE(kel_bounds(kel_vector(1000, 0, 0), kel_vector(1000 + 1e-6, 0, 0)).is_degenerate());
}

TEST(Bounds, InflateLimitsShrinkingAndCarriesTheLimitOn) {
    kel_bounds b(kel_vector(0, 0, 0), kel_vector(4, 100, 50));
    b.inflate_2d(-10);
    EXPECT_EQ(b.min, kel_vector(2, 2, 0));
    EXPECT_EQ(b.max, kel_vector(2, 98, 50));

    kel_bounds c(kel_vector(0, 0, 0), kel_vector(100, 6, 2));
    c.inflate_3d(-10);  // x by 10, y limited to 3, z then limited to 1
    EXPECT_EQ(c.min, kel_vector(10, 3, 1));
    EXPECT_EQ(c.max, kel_vector(90, 3, 1));

    kel_bounds g(kel_vector(0, 0, 0), kel_vector(1, 1, 1));
    g.inflate_3d(2);
    EXPECT_EQ(g.min, kel_vector(-2, -2, -2));
    EXPECT_EQ(g.max, kel_vector(3, 3, 3));
}

// Small shapes where the boundary rules show; far from the origin so the
// relative form matters.
TEST(Polygon, BoundaryRules) {
    const double ox = 1000, oy = -2000;
    auto at = [&](double x, double y) { return kel_vector(ox + x, oy + y); };
    // A diamond: vertices (2,0) (4,2) (2,4) (0,2).
    const auto diamond = relative({at(2, 0), at(4, 2), at(2, 4), at(0, 2)});
    // A square with a notch whose floor runs along y = 2, listed so that
    // the run wraps round the end of the list.
    const auto notch =
        relative({at(4, 2), at(6, 2), at(6, 0), at(8, 0), at(8, 6), at(0, 6), at(0, 0), at(2, 0), at(2, 2)});
    const struct {
        const std::vector<kel_vector>* poly;
        kel_vector p;
        bool tolerant;
        bool plain;
    } rows[] = {
        {&diamond, at(2, 2), true, true},         {&diamond, at(3, 1), true, false},  // on an edge
        {&diamond, at(4, 2), true, false},                                            // on a vertex
        {&diamond, at(2, 4 + 1e-9), true, false},  // within the tolerance of a vertex
        {&diamond, at(-1, 2), false, false},       // the row only touches vertex (0,2): no crossing
        {&diamond, at(-1, 1), false, false},      {&diamond, at(1, 1.5), true, true},
        {&notch, at(1, 2), true, true},  // the run on y = 2 right of P is passed through once
        {&notch, at(-1, 2), false, false},        {&notch, at(3, 2), true, false},  // on the horizontal floor
        {&notch, at(5, 1), false, false},                                           // inside the notch
        {&notch, at(6, 1), true, false},                                            // on a vertical side of the notch
        {&notch, at(7, 2), true, true},           {&notch, at(1, 0), true, false},
        {&notch, at(5, 0), false, false},  // right of the bottom edge run: touches only
    };
    for (const auto& r : rows) {
        const auto n = static_cast<std::uint32_t>(r.poly->size());
        EXPECT_EQ(r.p.is_in_polygon_tolerant(r.poly->data(), n, 1e4), r.tolerant) << r.p.x - ox << "," << r.p.y - oy;
        if (!r.tolerant || r.plain) {
            EXPECT_EQ(r.p.is_in_polygon(r.poly->data(), n), r.plain) << r.p.x - ox << "," << r.p.y - oy;
        }
    }
    EXPECT_FALSE(at(2, 2).is_in_polygon(diamond.data(), 0));
    EXPECT_FALSE(at(2, 2).is_in_polygon_tolerant(diamond.data(), 0, 1));
}

TEST(Polyline, OpenAndTolerant) {
    const auto line = relative({kel_vector(10, 10), kel_vector(20, 10), kel_vector(20, 30)});
    const std::uint32_t n = 3;
    EXPECT_TRUE(kel_vector(15, 10).is_on_polyline(line.data(), n, 30));
    EXPECT_TRUE(kel_vector(20, 30).is_on_polyline(line.data(), n, 30));
    EXPECT_TRUE(kel_vector(20, 20 + 1e-12).is_on_polyline(line.data(), n, 30));
    EXPECT_FALSE(kel_vector(21, 10).is_on_polyline(line.data(), n, 30));  // beyond an end
    // No closing segment from the last point to the first.
    EXPECT_FALSE(kel_vector(15, 20).is_on_polyline(line.data(), n, 30));
    EXPECT_FALSE(kel_vector(10, 10).is_on_polyline(line.data(), 1, 30));
}

TEST(Segments, IntersectAndCross) {
    const kel_vector a(0, 0), b(2, 2), c(2, 2), d(4, 0);
    EXPECT_TRUE(kel_segments_intersect(a, b, c, d, 4));  // shared end
    EXPECT_FALSE(kel_segments_cross(a, b, c, d));
    EXPECT_TRUE(kel_segments_cross(a, b, kel_vector(0, 2), kel_vector(2, 0)));
    // Collinear with a gap, then overlapping, then one spanning the other.
    EXPECT_FALSE(kel_segments_intersect(kel_vector(0, 0), kel_vector(1, 0), kel_vector(2, 0), kel_vector(3, 0), 3));
    EXPECT_TRUE(kel_segments_intersect(kel_vector(0, 0), kel_vector(2, 0), kel_vector(1.5, 0), kel_vector(3, 0), 3));
    EXPECT_TRUE(kel_segments_intersect(kel_vector(1, 1), kel_vector(1, 2), kel_vector(1, 0), kel_vector(1, 3), 3));
    EXPECT_TRUE(
        kel_collinear_segments_overlap(kel_vector(1, 1), kel_vector(1, 2), kel_vector(1, 3), kel_vector(1, 0), 3));
    EXPECT_FALSE(
        kel_collinear_segments_overlap(kel_vector(1, 1), kel_vector(1, 2), kel_vector(1, 3), kel_vector(1, 4), 3));
}

TEST(Distances, LineAndSegment) {
    const kel_vector a(0, 0), b(4, 0);
    EXPECT_DOUBLE_EQ(kel_vector(2, 3).distance_to_line(a, b, 4), 3);
    EXPECT_DOUBLE_EQ(kel_vector(9, -3).distance_to_line(a, b, 4), 3);
    EXPECT_DOUBLE_EQ(kel_vector(7, -4).distance_to_segment(a, b, 4), 5);
    EXPECT_DOUBLE_EQ(kel_vector(-3, 4).distance_to_segment(a, b, 4), 5);
    EXPECT_DOUBLE_EQ(kel_vector(1, 4).distance_to_segment(a, b, 4), 4);
    // A segment reduced to a point: the distance to that point.
    EXPECT_DOUBLE_EQ(kel_vector(3, 4).distance_to_line(a, a, 4), 5);
}

// Where the nearest point of a segment lies: before a, past b, at either
// end exactly, between them, on the segment; both directions of the
// segment, a segment reduced to a point, an end with a height, far from
// the origin, and a segment a hair off an axis.
TEST(Distances, SegmentFromEverySide) {
    struct segment_case {
        const char* what;
        kel_vector p, a, b;
        double want;
    };
    const double far = 1e6;
    const std::vector<segment_case> cases = {
        {"before a, on the line", {-3, 0}, {0, 0}, {4, 0}, 3},
        {"before a, off the line", {-3, -4}, {0, 0}, {4, 0}, 5},
        {"square to a", {0, 2}, {0, 0}, {4, 0}, 2},
        {"square to b", {4, -2}, {0, 0}, {4, 0}, 2},
        {"past b", {7, 4}, {0, 0}, {4, 0}, 5},
        {"between, slanted", {0, 2}, {0, 0}, {2, 2}, std::sqrt(2.0)},
        {"between, reversed", {0, 2}, {2, 2}, {0, 0}, std::sqrt(2.0)},
        {"on the segment", {1, 1}, {0, 0}, {2, 2}, 0},
        {"a segment reduced to a point", {3, 4}, {0, 0}, {0, 0}, 5},
        {"an end with a height", {-3, 4, 12}, {0, 0, 0}, {4, 0, 0}, 13},
        {"far from the origin", {far + 2, far + 3}, {far, far}, {far + 4, far}, 3},
        {"a hair off the axis, before a", {-1, 0}, {0, 0}, {1, 1e-12}, 1},
    };
    for (const segment_case& c : cases) {
        const double scale = std::fmax(1.0, c.b.minus(c.a).length());
        EXPECT_NEAR(c.p.distance_to_segment(c.a, c.b, scale), c.want, 1e-12 * std::fmax(1.0, c.want)) << c.what;
    }
}

TEST(Circle, LineMeetsCircle) {
    kel_line_circle_hits hits;
    const kel_vector& o1 = hits.first;
    const kel_vector& o2 = hits.second;
    const std::int16_t& count = hits.count;
    const kel_vector c(0, 0, 7);
    hits = kel_intersect_line_circle(kel_vector(-9, 5), kel_vector(9, 5), c, 5, 10);
    EXPECT_EQ(count, 1);  // tangent
    EXPECT_EQ(o1, kel_vector(0, 5));
    hits = kel_intersect_line_circle(kel_vector(-9, 5), kel_vector(9, 5), c, -5, 10);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(o1, kel_vector_zero);
    EXPECT_EQ(o2, kel_vector_zero);
    hits = kel_intersect_line_circle(kel_vector(3, -9), kel_vector(3, 9), c, 5, 10);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(o1, kel_vector(3, 4));
    EXPECT_EQ(o2, kel_vector(3, -4));
    // A zero radius: the centre itself when the line passes through it.
    hits = kel_intersect_line_circle(kel_vector(-1, -1), kel_vector(1, 1), c, 0, 10);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(o1, c);
    // A line reduced to a point on the circle.
    hits = kel_intersect_line_circle(kel_vector(3, 4, 2), kel_vector(3, 4, 2), c, 5, 10);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(o1, kel_vector(3, 4, 2));
}
