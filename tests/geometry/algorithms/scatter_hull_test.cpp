// Scattering points inside zones, and the convex hull of point objects
// against shapely's convex_hull (tests/fixtures/geometry/zones/
// gen_hulls.py).
#include "geometry/algorithms/scatter_hull.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <numbers>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoly.h"
#include "tests/geometry/objects/shp_rings.h"
#include "tests/geometry/test_objects.h"
#include "tests/support/fixtures.h"

namespace {

const std::string fixtures = ostrel_test::fixture_path("geometry");

kel_owned<kel_vpoly> open_polygon(std::initializer_list<std::pair<double, double>> xy) {
    kel_owned<kel_vpoly> p = kel_make<kel_vpoly>();
    for (const auto& [x, y] : xy) EXPECT_TRUE(p->add_point({x, y, 0}));
    return p;
}

kel_owned<kel_vpoly> ring_polygon(const shp_test::ring& r) {
    kel_owned<kel_vpoly> p = kel_make<kel_vpoly>();
    EXPECT_TRUE(p->add_points_xy_arrays(r.x.data(), r.y.data(), static_cast<std::uint32_t>(r.x.size())));
    return p;
}

// ------------------------------------------------------------ scattering

TEST(ScatterPoints, RefusesWhatHoldsNoArea) {
    kel_owned<kel_vpoly> square = open_polygon({{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}});
    kel_owned<kel_vpoly> flat = open_polygon({{0, 0}, {2, 0}, {4, 0}, {0, 0}});
    kel_owned<kel_vpoly> line = open_polygon({{0, 0}, {4, 0}, {4, 4}});
    kel_owned<test_box> point = make_box(1, 1, 1, 1);
    point->shape = test_box::kind::point;
    kel_owned<test_box> closed_box = make_box(0, 0, 3, 3);  // closed, yet no polygon of points
    closed_box->shape = test_box::kind::closed_poly;
    struct case_ {
        const char* name;
        kel_vect_object* area;
        unsigned n;
    };
    const case_ cases[] = {
        {"no point asked", square.get(), 0}, {"polygon of zero area", flat.get(), 10},
        {"open polyline", line.get(), 10},   {"point object", point.get(), 1},
        {"no area object", nullptr, 3},      {"closed shape of another kind", closed_box.get(), 4},
    };
    for (const case_& c : cases) EXPECT_EQ(scatter_points_in_polygon(c.area, c.n), nullptr) << c.name;
}

TEST(ScatterPoints, OnePointIsTheCentroid) {
    kel_owned<kel_vpoly> square = open_polygon({{2, 1}, {6, 1}, {6, 3}, {2, 3}, {2, 1}});
    const kel_point_block p = scatter_points_in_polygon(square.get(), 1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[0], (kel_vector{4, 2, 0}));
    // A C shape whose vertex average lies in the gap: the centroid is the
    // anchor point, inside.
    kel_owned<kel_vpoly> c_shape =
        open_polygon({{0, 0}, {10, 0}, {10, 2}, {2, 2}, {2, 8}, {10, 8}, {10, 10}, {0, 10}, {0, 0}});
    const kel_point_block q = scatter_points_in_polygon(c_shape.get(), 1);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q[0], c_shape->get_anchor_point());
}

// Two to five points sit on a ring around the centroid: x offsets scale
// with the height, y offsets with the width, and each try turns by
// 1.2 x 2 pi / n.
TEST(ScatterPoints, FewPointsRingTheCentroid) {
    kel_owned<kel_vpoly> box = open_polygon({{0, 0}, {40, 0}, {40, 20}, {0, 20}, {0, 0}});
    for (unsigned n = 2; n <= 5; ++n) {
        SCOPED_TRACE(n);
        const kel_point_block p = scatter_points_in_polygon(box.get(), n);
        ASSERT_NE(p, nullptr);
        double angle = 0;
        for (unsigned k = 0; k < n; ++k) {
            EXPECT_NEAR(p[k].x, 20 + std::cos(angle) * 20 / 10, 1e-12);
            EXPECT_NEAR(p[k].y, 10 + std::sin(angle) * 40 / 10, 1e-12);
            EXPECT_EQ(p[k].z, 0);
            angle += 1.2 * 2 * std::numbers::pi / n;
        }
    }
    // A ring that misses the zone: the points that fall outside are
    // skipped and the grid supplies the rest.
    kel_owned<kel_vpoly> cross = open_polygon(
        {{4, 0}, {6, 0}, {6, 4}, {10, 4}, {10, 6}, {6, 6}, {6, 10}, {4, 10}, {4, 6}, {0, 6}, {0, 4}, {4, 4}, {4, 0}});
    for (unsigned n = 2; n <= 5; ++n) {
        const kel_point_block p = scatter_points_in_polygon(cross.get(), n);
        ASSERT_NE(p, nullptr);
        for (unsigned k = 0; k < n; ++k) EXPECT_TRUE(p[k].is_in_polygon(cross->points(), cross->count())) << n;
    }
}

// More points come from a grid of square cells of side sqrt(area / n),
// one random point in the middle half of each cell, row after row.
TEST(ScatterPoints, GridCellsAreVisitedInRowOrderWithJitter) {
    kel_owned<kel_vpoly> square = open_polygon({{100, 200}, {110, 200}, {110, 210}, {100, 210}, {100, 200}});
    kel_owned<test_box> rectangle = make_box(100, 200, 110, 210);
    rectangle->shape = test_box::kind::rect;
    for (kel_vect_object* area :
         {static_cast<kel_vect_object*>(square.get()), static_cast<kel_vect_object*>(rectangle.get())}) {
        const kel_point_block p = scatter_points_in_polygon(area, 25);  // cells of 2 x 2, 5 by 5
        ASSERT_NE(p, nullptr);
        for (int k = 0; k < 25; ++k) {
            SCOPED_TRACE(k);
            const double cx = 100 + 2 * (k % 5), cy = 200 + 2 * (k / 5);
            EXPECT_GE(p[k].x, cx + 0.5);
            EXPECT_LE(p[k].x, cx + 1.5);
            EXPECT_GE(p[k].y, cy + 0.5);
            EXPECT_LE(p[k].y, cy + 1.5);
        }
        // The jitter is random: some point sits off its cell's centre.
        bool off_centre = false;
        for (int k = 0; k < 25; ++k) off_centre |= p[k].x != 100 + 2 * (k % 5) + 1.0;
        EXPECT_TRUE(off_centre);
    }
    // Two calls draw different clouds.
    const kel_point_block a = scatter_points_in_polygon(square.get(), 40);
    const kel_point_block b = scatter_points_in_polygon(square.get(), 40);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(std::equal(a.get(), a.get() + 40, b.get()));
}

// A fixed seed draws the same clouds again from the call after it; 0 goes
// back to the clock.
TEST(ScatterPoints, FixedSeedRepeatsTheClouds) {
    kel_owned<kel_vpoly> square = open_polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
    auto draw = [&] {
        const kel_point_block a = scatter_points_in_polygon(square.get(), 40);
        const kel_point_block b = scatter_points_in_polygon(square.get(), 40);
        std::vector<kel_vector> out(a.get(), a.get() + 40);
        out.insert(out.end(), b.get(), b.get() + 40);
        return out;
    };
    scatter_set_seed(12345);
    const std::vector<kel_vector> first = draw();
    scatter_set_seed(12345);
    const std::vector<kel_vector> again = draw();
    scatter_set_seed(0);
    ASSERT_EQ(first.size(), again.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].x, again[i].x);
        EXPECT_EQ(first[i].y, again[i].y);
    }
    // The two calls after one seeding still differ from each other.
    EXPECT_FALSE(std::equal(first.begin(), first.begin() + 40, first.begin() + 40,
                            [](const kel_vector& p, const kel_vector& q) { return p.x == q.x && p.y == q.y; }));
}

// Every point lies inside its zone, on real counties and countries, for
// the centroid, the ring and the grid alike. A zone too thin for the
// candidates allowed gets no points; the counties are all broad enough.
TEST(ScatterPoints, PointsFallInsideRealZones) {
    for (const char* map : {"nc", "world50"}) {
        SCOPED_TRACE(map);
        const auto records = shp_test::read_polygon_rings(fixtures + "/polygons/" + map + ".shp");
        ASSERT_FALSE(records.empty());
        int zones = 0, refused = 0;
        for (const auto& record : records)
            for (const shp_test::ring& r : record) {
                kel_owned<kel_vpoly> zone = ring_polygon(r);
                ASSERT_TRUE(zone->is_closed());
                const double scale = zone->bounds.width() + zone->bounds.height();
                for (unsigned n : {1u, 3u, 5u, 12u, 200u}) {
                    ++zones;
                    const kel_point_block p = scatter_points_in_polygon(zone.get(), n);
                    if (!p) {
                        ++refused;
                        continue;
                    }
                    for (unsigned k = 0; k < n; ++k) {
                        ASSERT_TRUE(p[k].is_in_polygon_tolerant(zone->points(), zone->count(), scale))
                            << "ring of " << r.x.size() << " points, n = " << n << ", point " << k;
                        ASSERT_TRUE(zone->bounds.min.x <= p[k].x && p[k].x <= zone->bounds.max.x);
                    }
                }
            }
        std::printf("%s: %d clouds, %d refused as too thin\n", map, zones, refused);
        if (std::string(map) == "nc") {
            EXPECT_EQ(refused, 0);
        }
        EXPECT_LT(refused, zones / 20);
    }
}

// A sliver whose box is almost all outside: the candidates stop at 100 n
// and the call answers null instead of searching on.
TEST(ScatterPoints, ThinZoneEndsAfterBoundedCandidates) {
    kel_owned<kel_vpoly> sliver = open_polygon({{0, 0}, {1000, 1}, {1000, 1.00001}, {0, 0}});
    ASSERT_GT(sliver->get_surface(), 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(scatter_points_in_polygon(sliver.get(), 2000), nullptr);
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 30.0);
    // Its centroid is inside: a single point is found.
    const kel_point_block one = scatter_points_in_polygon(sliver.get(), 1);
    ASSERT_NE(one, nullptr);
    EXPECT_TRUE(one[0].is_in_polygon(sliver->points(), sliver->count()));
}

// ------------------------------------------------------------ hull

struct point_set {
    std::vector<kel_owned<test_box>> objects;
    kel_owned<kel_vect_list> list = kel_make<kel_vect_list>();

    void add(double x, double y) {
        objects.push_back(make_box(x, y, x, y));
        objects.back()->shape = test_box::kind::point;
        ASSERT_NE(list->append_object(objects.back().get()), nullptr);
    }
};

std::vector<std::pair<double, double>> vertices_of(const kel_vpoly& p) {
    std::vector<std::pair<double, double>> out;
    for (std::uint32_t k = 0; k < p.count(); ++k) out.emplace_back(p.get_point(k).x, p.get_point(k).y);
    return out;
}

TEST(ConvexHull, SmallSets) {
    using pts = std::vector<std::pair<double, double>>;
    struct case_ {
        const char* name;
        pts points;
        pts hull;  // empty: null
    };
    const std::vector<case_> cases = {
        {"point on the bottom edge", {{0, 0}, {1, 0}, {2, 0}, {1, 1}}, {{0, 0}, {2, 0}, {1, 1}, {0, 0}}},
        {"bottom edge listed the other way", {{2, 0}, {1, 1}, {1, 0}, {0, 0}}, {{0, 0}, {2, 0}, {1, 1}, {0, 0}}},
        {"inner point", {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {2, 2}}, {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}}},
        {"lowest y, then leftmost", {{3, 1}, {5, 1}, {4, 3}, {1, 1}}, {{1, 1}, {5, 1}, {4, 3}, {1, 1}}},
        {"single point", {{3, 4}}, {}},
        {"no point", {}, {}},
        {"two points", {{5, 5}, {1, 2}}, {{1, 2}, {5, 5}, {1, 2}}},
        {"one point twice", {{1, 1}, {1, 1}}, {}},
        {"collinear points", {{0, 0}, {3, 3}, {1, 1}, {2, 2}}, {{0, 0}, {3, 3}, {0, 0}}},
        {"start point repeated", {{0, 0}, {0, 0}, {1, 0}, {0, 1}}, {{0, 0}, {1, 0}, {0, 1}, {0, 0}}},
        {"corner repeated", {{0, 0}, {2, 0}, {2, 2}, {2, 0}, {0, 2}}, {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}}},
    };
    for (const case_& c : cases) {
        SCOPED_TRACE(c.name);
        point_set set;
        for (const auto& [x, y] : c.points) set.add(x, y);
        const kel_owned<kel_vpoly> hull = convex_hull_of_points(set.list.get());
        if (c.hull.empty()) {
            EXPECT_EQ(hull, nullptr);
            continue;
        }
        ASSERT_NE(hull, nullptr);
        EXPECT_TRUE(hull->is_closed());
        EXPECT_EQ(vertices_of(*hull), c.hull);
    }
}

TEST(ConvexHull, RefusesMembersThatAreNoPoints) {
    point_set set;
    set.add(0, 0);
    set.add(1, 0);
    set.add(0, 1);
    kel_owned<test_box> square = make_box(3, 3, 4, 4);
    ASSERT_NE(set.list->append_object(square.get()), nullptr);
    EXPECT_EQ(convex_hull_of_points(set.list.get()), nullptr);
    EXPECT_EQ(convex_hull_of_points(nullptr), nullptr);
}

struct hull_ref {
    std::string name;
    std::vector<std::pair<double, double>> points;
    std::vector<std::pair<double, double>> hull;
    double area = 0;
};

std::vector<hull_ref> read_hulls() {
    std::ifstream in(ostrel_test::fixture_file("geometry/zones/hulls.txt"));
    std::vector<hull_ref> sets;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::string tag;
        s >> tag;
        if (tag == "set") {
            sets.emplace_back();
            s >> sets.back().name;
        } else if (tag == "p" || tag == "v") {
            double x, y;
            s >> x >> y;
            (tag == "p" ? sets.back().points : sets.back().hull).emplace_back(x, y);
        } else if (tag == "hull") {
            int n;
            s >> n >> sets.back().area;
        }
    }
    return sets;
}

// Shoelace over the closed list, around its first vertex so that far
// coordinates lose no precision.
double signed_area(const std::vector<std::pair<double, double>>& closed) {
    double a = 0;
    const double x0 = closed[0].first, y0 = closed[0].second;
    for (std::size_t k = 0; k + 1 < closed.size(); ++k)
        a +=
            (closed[k].first - x0) * (closed[k + 1].second - y0) - (closed[k + 1].first - x0) * (closed[k].second - y0);
    return a / 2;
}

// Same vertices as shapely's hull (the polygon keeps its points as offsets
// from the first, so positions agree to rounding), counterclockwise from
// the lowest point, the same area; points on edges (the grid) are left out
// by both.
TEST(ConvexHull, EqualsShapelyHulls) {
    const std::vector<hull_ref> sets = read_hulls();
    ASSERT_EQ(sets.size(), 6u);
    for (hull_ref set : sets) {
        SCOPED_TRACE(set.name);
        if (set.name == "nc") {
            for (const auto& record : shp_test::read_polygon_rings(fixtures + "/polygons/nc.shp"))
                for (const shp_test::ring& r : record)
                    for (std::size_t k = 0; k < r.x.size(); ++k) set.points.emplace_back(r.x[k], r.y[k]);
            ASSERT_EQ(set.points.size(), 2529u);
        }
        point_set objects;
        for (const auto& [x, y] : set.points) objects.add(x, y);
        const kel_owned<kel_vpoly> hull = convex_hull_of_points(objects.list.get());
        ASSERT_NE(hull, nullptr);
        const std::vector<std::pair<double, double>> ours = vertices_of(*hull);
        ASSERT_EQ(ours.size(), set.hull.size() + 1);
        const double tolerance = 1e-12 * (std::fabs(hull->bounds.min.x) + std::fabs(hull->bounds.max.y) + 1);
        auto same = [&](const std::pair<double, double>& a, const std::pair<double, double>& b) {
            return std::fabs(a.first - b.first) <= tolerance && std::fabs(a.second - b.second) <= tolerance;
        };
        EXPECT_TRUE(same(ours.front(), ours.back()));
        for (const auto& v : set.hull)
            EXPECT_EQ(std::count_if(ours.begin(), ours.end() - 1, [&](const auto& o) { return same(o, v); }), 1)
                << v.first << " " << v.second;
        EXPECT_NEAR(signed_area(ours), set.area, set.area * 1e-12);
        for (const auto& o : ours) EXPECT_GE(o.second, ours.front().second - tolerance);
        // The start is the leftmost of the lowest points.
        for (const auto& v : set.hull) {
            if (std::fabs(v.second - ours.front().second) <= tolerance) {
                EXPECT_GE(v.first, ours.front().first - tolerance);
            }
        }
    }
}

}  // namespace
