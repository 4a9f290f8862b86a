// Plane geometry against results computed independently with shapely
// (tests/fixtures/geometry/gen_geometry.py). Where the library's tolerance
// and boundary rules differ from shapely's exact predicates, the rules
// hold; the differences are counted by kind and printed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/graphics/vector.h"
#include "tests/support/fixtures.h"

namespace {

// One probed point with the answers worked out beforehand. dist is the distance to the outline,
// not to the filled area: a point deep inside a polygon has a large dist, which lets the tests
// tell boundary points from inner ones.
struct ref_point {
    double x, y;
    int a, b;  // polygon: contains, covers; polyline: on (b unused)
    double dist;
};

// One header line of the reference file with the v and p lines that follow it. scale is handed to
// the library unchanged and sizes the tolerance, so the probes make sense only with the scale of
// their own shape.
struct ref_shape {
    std::string name;
    double scale = 0;
    std::vector<kel_vector> points;  // relative form
    std::vector<ref_point> probes;
};

// The last three lists keep plain rows of numbers, read by position. A segments row is the two
// ends, the point and the distance; a seginters row is four points, then the intersects and
// crosses flags; a circles row is two points on the line, the centre, the radius, the count and
// two result points.
struct reference {
    std::vector<ref_shape> polygons, polylines;
    std::vector<std::vector<double>> segments, seginters, circles;
};

// The file is parsed once, on the first call, and the tests share the result. A file that cannot
// be opened is a non-fatal failure here and leaves the lists empty, so the tests check sizes or
// counts themselves.
const reference& load() {
    static reference ref = [] {
        reference r;
        std::ifstream in(ostrel_test::fixture_file("geometry/reference.txt"));
        EXPECT_TRUE(in.good());
        std::string line;
        // Points into one of the two lists, at the shape now being filled. A later emplace_back
        // may move the shapes, which is why each header line sets the pointer again straight after
        // adding its shape.
        ref_shape* shape = nullptr;
        bool polygon = false;
        while (std::getline(in, line)) {
            std::istringstream ls(line);
            std::string tag;
            ls >> tag;
            if (tag == "polygon" || tag == "polyline") {
                polygon = tag == "polygon";
                auto& list = polygon ? r.polygons : r.polylines;
                list.emplace_back();
                shape = &list.back();
                // The count is read to step past it to the scale; the number of points comes from
                // the v lines themselves.
                std::size_t n;
                ls >> shape->name >> n >> shape->scale;
            } else if (tag == "v") {
                double x, y;
                ls >> x >> y;
                shape->points.emplace_back(x, y);
            } else if (tag == "p") {
                ref_point p{};
                // Polyline rows have no covers column. Reading one would take the distance for the
                // flag, so b keeps the 0 that p{} gave it.
                if (polygon)
                    ls >> p.x >> p.y >> p.a >> p.b >> p.dist;
                else
                    ls >> p.x >> p.y >> p.a >> p.dist;
                shape->probes.push_back(p);
            } else if (tag == "segment" || tag == "seginter" || tag == "circle") {
                std::vector<double> v;
                double d;
                while (ls >> d) v.push_back(d);
                (tag == "segment" ? r.segments : tag == "seginter" ? r.seginters : r.circles).push_back(v);
            }
        }
        return r;
    }();
    return ref;
}

}  // namespace

TEST(GeometryReference, PointInPolygon) {
    const reference& ref = load();
    // Fatal on purpose: with a missing or shortened file the loop below would otherwise check
    // fewer shapes without saying so.
    ASSERT_EQ(ref.polygons.size(), 40u);
    int probes = 0, boundary = 0, plain_in_on_boundary = 0, within_tolerance_outside = 0;
    for (const ref_shape& poly : ref.polygons) {
        const auto n = static_cast<std::uint32_t>(poly.points.size());
        // The tolerance the library is expected to apply, in proportion to the scale: a scale of
        // 1000 gives 1e-7.
        const double t = poly.scale * 1e-10;
        for (const ref_point& p : poly.probes) {
            ++probes;
            const kel_vector pt(p.x, p.y);
            const bool tolerant = pt.is_in_polygon_tolerant(poly.points.data(), n, poly.scale);
            const bool plain = pt.is_in_polygon(poly.points.data(), n);
            // The boundary counts as inside, and so does anything within
            // the tolerance of it.
            const bool expected_tolerant = p.b == 1 || p.dist <= t;
            EXPECT_EQ(tolerant, expected_tolerant) << poly.name << " (" << p.x << ", " << p.y << ")";
            // Covers is false but the distance is within t: the points on which the tolerant test
            // and the exact predicate must disagree.
            if (p.b == 0 && p.dist <= t) ++within_tolerance_outside;
            if (p.dist <= t) {
                // The plain test has no rule for the boundary itself.
                ++boundary;
                if (plain) ++plain_in_on_boundary;
            } else {
                // Away from the boundary contains and covers agree, so the plain test has one
                // right answer.
                EXPECT_EQ(plain, p.a == 1) << poly.name << " (" << p.x << ", " << p.y << ")";
            }
        }
    }
    std::printf(
        "point in polygon: %d points, %d on or within the tolerance of the boundary "
        "(plain test: %d of them inside); %d outside for shapely but inside by the tolerance\n",
        probes, boundary, plain_in_on_boundary, within_tolerance_outside);
    // These minimums keep the probes honest: without enough points at the boundary, the test could
    // pass without trying the rules it is about.
    EXPECT_GT(boundary, 1000);
    EXPECT_GT(within_tolerance_outside, 100);
}

TEST(GeometryReference, PointOnPolyline) {
    const reference& ref = load();
    int on = 0, on_by_tolerance = 0;
    for (const ref_shape& line : ref.polylines) {
        const auto n = static_cast<std::uint32_t>(line.points.size());
        for (const ref_point& p : line.probes) {
            const bool result = kel_vector(p.x, p.y).is_on_polyline(line.points.data(), n, line.scale);
            // Points off the line are at least 1e-3 away in these shapes;
            // those on it are within rounding of it.
            const bool expected = p.a == 1 || p.dist < 1e-9 * line.scale;
            EXPECT_EQ(result, expected) << line.name << " (" << p.x << ", " << p.y << ") d=" << p.dist;
            if (expected) ++on;
            if (expected && p.a == 0) ++on_by_tolerance;
        }
    }
    std::printf("point on polyline: %d on the line, %d of them only within the tolerance\n", on, on_by_tolerance);
    EXPECT_GT(on, 100);
}

TEST(GeometryReference, DistanceToSegment) {
    const reference& ref = load();
    ASSERT_FALSE(ref.segments.empty());
    for (const auto& s : ref.segments) {
        const kel_vector a(s[0], s[1]), b(s[2], s[3]), p(s[4], s[5]);
        // The floor of 1.0 keeps the scale, and with it the allowed error, from shrinking to
        // nothing for coordinates near the origin.
        const double scale = std::fmax(std::fmax(std::fabs(s[0]), std::fabs(s[1])), std::fmax(std::fabs(s[4]), 1.0));
        // The allowed error is relative to the larger of the scale and the expected distance: with
        // scale 1 and distance 5000 it is 5e-6.
        EXPECT_NEAR(p.distance_to_segment(a, b, scale), s[6], 1e-9 * std::fmax(scale, s[6]))
            << s[0] << " " << s[1] << " " << s[2] << " " << s[3] << " " << s[4] << " " << s[5];
    }
}

TEST(GeometryReference, SegmentIntersection) {
    const reference& ref = load();
    ASSERT_FALSE(ref.seginters.empty());
    int touching = 0;
    for (const auto& s : ref.seginters) {
        const kel_vector a(s[0], s[1]), b(s[2], s[3]), c(s[4], s[5]), d(s[6], s[7]);
        const bool intersects = kel_segments_intersect(a, b, c, d, 10.0);
        EXPECT_EQ(intersects, s[8] == 1) << s[0] << " " << s[1] << " " << s[2] << " " << s[3] << " / " << s[4] << " "
                                         << s[5] << " " << s[6] << " " << s[7];
        EXPECT_EQ(kel_segments_cross(a, b, c, d), s[9] == 1);
        // Pairs that meet without crossing, on which the two functions must give different
        // answers.
        if (s[8] == 1 && s[9] == 0) ++touching;
    }
    EXPECT_GT(touching, 50);
}

TEST(GeometryReference, LineAndCircle) {
    const reference& ref = load();
    ASSERT_FALSE(ref.circles.empty());
    for (const auto& s : ref.circles) {
        const kel_vector p1(s[0], s[1]), p2(s[2], s[3]), c(s[4], s[5]);
        const auto [o1, o2, count] = kel_intersect_line_circle(p1, p2, c, s[6], 100.0);
        SCOPED_TRACE(testing::Message() << s[0] << " " << s[1] << " " << s[2] << " " << s[3] << " c " << s[4] << " "
                                        << s[5] << " r " << s[6]);
        // Fatal, because the comparisons below choose which points to look at by this count.
        ASSERT_EQ(count, static_cast<int>(s[7]));
        // All four numbers are read whatever the count is, so a circles row needs twelve values
        // even when there is no intersection.
        const kel_vector r1(s[8], s[9]), r2(s[10], s[11]);
        const double eps = 1e-7;
        if (count >= 1) {
            // The two points may come in either order.
            const bool same = o1.minus(r1).length() < eps && (count == 1 || o2.minus(r2).length() < eps);
            const bool swapped = count == 2 && o1.minus(r2).length() < eps && o2.minus(r1).length() < eps;
            EXPECT_TRUE(same || swapped) << o1.x << "," << o1.y << " " << o2.x << "," << o2.y;
        }
        // With fewer than two intersections the second point has to be the zero vector, not a
        // leftover value.
        if (count < 2) {
            EXPECT_EQ(o2, kel_vector_zero);
        }
    }
}
