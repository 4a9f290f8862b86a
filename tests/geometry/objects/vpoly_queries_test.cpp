// Polygon queries (containment, crossing, distances) and the hit tests and
// vertex handles the map view uses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "geometry/objects/layer_objects.h"
#include "geometry/objects/vpoly.h"
#include "geometry/viewmodel/view_model.h"
#include "tests/geometry/object_checks.h"

namespace {

using geometry_test::bounds_2d;
using geometry_test::make_poly;
using geometry_test::points;
using geometry_test::world_points;

// Repeats the first corner as the fifth point, which is what makes the outline closed. The
// containment tests depend on that, as an open outline contains nothing.
kel_owned<kel_vpoly> query_square(double x0, double y0, double side) {
    return make_poly({{x0, y0}, {x0 + side, y0}, {x0 + side, y0 + side}, {x0, y0 + side}, {x0, y0}});
}

// A point object for the queries that take one. It is attached to no view, so the results rest on
// its position.
kel_owned<kel_vref> ref_at(double x, double y) {
    kel_owned<kel_vref> r = kel_make<kel_vref>();
    r->move_to({x, y, 0});
    return r;
}

// ------------------------------------------------------------------ points

TEST(VPolyQueries, PointObjectsInsideAndOnTheOutline) {
    auto sq = query_square(0, 0, 10);
    // Nearly a square, but the last point stops 1e-6 short of the first. That gap is enough for
    // the outline to count as open.
    auto open = make_poly({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 1e-6}});
    struct probe {
        const char* name;
        kel_vector at;
        bool inside;
        bool on_outline;
    };
    const probe probes[] = {
        {"middle", {5, 5}, true, false},        {"on an edge", {10, 4}, true, true},
        {"on a vertex", {10, 10}, true, true},  {"just outside", {10 + 1e-6, 4}, false, false},
        {"far outside", {50, 5}, false, false},
    };
    for (const probe& p : probes) {
        auto r = ref_at(p.at.x, p.at.y);
        // Points on the outline count as inside as well as touching, whereas a point 1e-6 beyond
        // the edge is neither.
        EXPECT_EQ(sq->contains_vpoint(*r, 20), p.inside) << p.name;
        EXPECT_EQ(sq->touches_vpoint(*r, 20), p.on_outline) << p.name;
        // An open polyline contains nothing, even when its ends are close.
        EXPECT_FALSE(open->contains_vpoint(*r, 20)) << p.name;
    }
    EXPECT_FALSE(open->is_closed());
    // Being open rules out containment but not touching: (0, 5) lies on the last segment, from (0,
    // 10) down to (0, 1e-6).
    EXPECT_TRUE(open->touches_vpoint(*ref_at(0, 5), 20));
}

TEST(VPolyQueries, BoxOfAnotherObject) {
    auto sq = query_square(0, 0, 10);
    auto open = make_poly({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 1e-6}});
    struct box_case {
        const char* name;
        kel_bounds b;
        bool inside;
    };
    const box_case cases[] = {
        {"inside", bounds_2d(2, 2, 4, 4), true},
        {"the square itself", bounds_2d(0, 0, 10, 10), true},
        {"one corner out", bounds_2d(8, 8, 11, 9), false},
        {"disjoint", bounds_2d(20, 20, 30, 30), false},
    };
    for (const box_case& c : cases) {
        auto other = query_square(c.b.min.x, c.b.min.y, c.b.max.x - c.b.min.x);
        // The helper builds squares, so the third case would get a box 3 high instead of 1.
        // Overwriting the bounds gives the query exactly the box in the table, whatever the
        // object's vertices are.
        other->bounds = c.b;
        EXPECT_EQ(sq->contains_box_of(*other, 20), c.inside) << c.name;
        EXPECT_FALSE(open->contains_box_of(*other, 20)) << c.name;
    }
}

// ------------------------------------------------------------------ polygons

TEST(VPolyQueries, ContainsPolygon) {
    auto big = query_square(0, 0, 10);
    // A C open to the right: its notch spans x 2 to 10 and y 2 to 8. It is concave, so a polygon
    // can have every vertex inside while its segments leave the shape.
    auto c_shape = make_poly({{0, 0}, {10, 0}, {10, 2}, {2, 2}, {2, 8}, {10, 8}, {10, 10}, {0, 10}, {0, 0}});
    struct containment {
        const char* name;
        const kel_vpoly* container;
        points other;
        bool any_vertex;
        bool all_vertices;
        bool with_midpoints;
    };
    // The last three columns are answers of increasing strictness: any vertex inside, all vertices
    // inside, and all vertices with clear segments and midpoints too. For "one vertex inside", (5,
    // 5) satisfies the first, but (15, 5) and (15, 8) fail the others. For "across the mouth" the
    // midpoint (10, 5) lies in the opening.
    const containment cases[] = {
        {"inside", big.get(), {{2, 2}, {4, 2}, {4, 4}, {2, 2}}, true, true, true},
        {"one vertex inside", big.get(), {{5, 5}, {15, 5}, {15, 8}, {5, 5}}, true, false, false},
        {"disjoint", big.get(), {{20, 20}, {30, 20}, {30, 30}, {20, 20}}, false, false, false},
        // Sharing the container's border, touching only along edges.
        {"shared border", big.get(), {{0, 0}, {5, 0}, {5, 10}, {0, 10}, {0, 0}}, true, true, true},
        // Every vertex inside the C, but a segment crosses the notch.
        {"across the notch", c_shape.get(), {{1, 1}, {5, 1}, {5, 9}, {1, 9}, {1, 1}}, true, true, false},
        // A line between two corners of the C across its open side: no
        // proper crossing, but its midpoint lies outside.
        {"across the mouth", c_shape.get(), {{10, 2}, {10, 8}}, true, true, false},
        {"in the notch", c_shape.get(), {{4, 4}, {6, 4}, {6, 6}, {4, 4}}, false, false, false},
    };
    for (const containment& c : cases) {
        auto other = make_poly(c.other);
        EXPECT_EQ(c.container->contains_polygon(*other, false, false, 20), c.any_vertex) << c.name;
        EXPECT_EQ(c.container->contains_polygon(*other, true, false, 20), c.all_vertices) << c.name;
        EXPECT_EQ(c.container->contains_polygon(*other, true, true, 20), c.with_midpoints) << c.name;
        // Midpoints count only with all vertices.
        EXPECT_EQ(c.container->contains_polygon(*other, false, true, 20), c.any_vertex) << c.name;
    }
    // An open outline contains nothing; an empty other is never contained.
    auto open = make_poly({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0.001}});
    // The small square lies well within the area the outline would enclose, so the refusal comes
    // from the outline being open.
    EXPECT_FALSE(open->contains_polygon(*query_square(2, 2, 1), false, false, 20));
    auto empty = kel_make<kel_vpoly>();
    EXPECT_FALSE(big->contains_polygon(*empty, false, false, 20));
}

TEST(VPolyQueries, SegmentsCrossingTheOutline) {
    auto sq = query_square(0, 0, 10);
    struct segment_case {
        const char* name;
        kel_vector a, b;
        bool clear;
    };
    // Only a proper crossing blocks a segment. Leaving from a vertex, running along an edge or
    // ending on one is still clear. "Through the square" has both ends outside, so the end points
    // alone could not reveal it.
    const segment_case cases[] = {
        {"inside", {2, 2}, {8, 8}, true},
        {"across an edge", {5, 5}, {15, 5}, false},
        {"through the square", {-5, 5}, {15, 5}, false},
        {"from a vertex outwards", {10, 10}, {20, 20}, true},
        {"along an edge", {2, 0}, {8, 0}, true},
        {"touching an edge", {5, 5}, {10, 5}, true},
    };
    for (const segment_case& c : cases) EXPECT_EQ(sq->segment_clear_of_outline(c.a, c.b, 20), c.clear) << c.name;

    auto other = query_square(5, 5, 10);
    // Unlike the segment test above, here contact is enough: sharing an edge or a single corner
    // counts as meeting. A nested square has no contact with the outline and does not count,
    // although it lies inside.
    EXPECT_TRUE(sq->crosses_polygon(*other, 20));
    EXPECT_TRUE(sq->crosses_polygon(*query_square(10, 0, 5), 20)) << "a shared edge meets";
    EXPECT_TRUE(sq->crosses_polygon(*query_square(10, 10, 5), 20)) << "a shared corner meets";
    EXPECT_FALSE(sq->crosses_polygon(*query_square(2, 2, 2), 20)) << "nested outlines do not meet";
    EXPECT_FALSE(sq->crosses_polygon(*query_square(12, 0, 5), 20));
}

TEST(VPolyQueries, Distances) {
    auto sq = query_square(0, 0, 1);
    auto line = make_poly({{0, 0}, {10, 0}, {10, 10}});
    EXPECT_EQ(sq->distance_to_point({0.5, 0.5}, 2), 0);
    EXPECT_EQ(sq->distance_to_point({1, 0.3}, 2), 0) << "on the outline";
    // The nearest place is the corner (1, 1), 3 away in x and 4 in y, hence 5. The next probe lies
    // straight below the bottom edge, so its distance is the plain y difference, 2.
    EXPECT_DOUBLE_EQ(sq->distance_to_point({4, 5}, 2), 5);
    EXPECT_DOUBLE_EQ(sq->distance_to_point({0.5, -2}, 2), 2);
    EXPECT_EQ(line->distance_to_point({5, 0}, 20), 0);
    // Only a closed outline has an inside at distance 0. For this line the distance is measured to
    // the nearest segment, the one along y 0.
    EXPECT_DOUBLE_EQ(line->distance_to_point({5, 1}, 20), 1) << "inside the corner of a line is not inside";
    auto single = make_poly({{3, 3}});
    // One vertex makes no segment to measure to, so the result is 1e30, a value larger than any
    // distance in use here. Callers must not take it for a real length.
    EXPECT_EQ(single->distance_to_point({0, 0}, 1), 1e30);

    struct pair_case {
        const char* name;
        kel_owned<kel_vpoly> other;
        double distance;
    };
    // Overlap of the areas gives 0 even where the outlines do not touch, as in the nested and
    // surrounding cases. The diagonal case runs from corner (1, 1) to corner (4, 5), again 3 and 4
    // giving 5.
    pair_case cases[] = {
        {"two apart", query_square(3, 0, 1), 2}, {"nested", query_square(0.25, 0.25, 0.5), 0},
        {"around", query_square(-1, -1, 3), 0},  {"shared edge", query_square(1, 0, 1), 0},
        {"diagonal", query_square(4, 5, 1), 5},
    };
    for (pair_case& c : cases) {
        EXPECT_DOUBLE_EQ(sq->distance_to_polygon(*c.other, 4), c.distance) << c.name;
        // Asked the other way round, the distance must be the same. This turns "nested" into
        // "around", so either object may be the one that contains the other.
        EXPECT_DOUBLE_EQ(c.other->distance_to_polygon(*sq, 4), c.distance) << c.name;
    }
    // From this object's distinct vertices to the other's segments only.
    auto far = make_poly({{0, 5}, {1, 5}});
    // The square's upper vertices at y 1 are 4 below the segment at y 5. The reverse call gives
    // the same, from the segment's ends down to the square's top edge.
    EXPECT_DOUBLE_EQ(sq->vertex_distance_to_outline(*far, 4), 4);
    EXPECT_DOUBLE_EQ(far->vertex_distance_to_outline(*sq, 4), 4);
    // The other object has no segments, so again 1e30 stands for no distance.
    EXPECT_EQ(sq->vertex_distance_to_outline(*single, 4), 1e30);
}

// ------------------------------------------------------------------ hit tests

TEST(VPolyQueries, ClicksSelectFilledPolygonsInsideAndLinesNearby) {
    auto sq = query_square(0, 0, 10);
    auto line = make_poly({{0, 0}, {10, 0}, {10, 10}});
    // Goes out and back along the same segment. It counts as closed, but having no area it must be
    // picked like a line, or a click could hardly hit it.
    auto flat = make_poly({{0, 0}, {10, 0}, {0, 0}});  // closed, no area
    ASSERT_TRUE(flat->is_closed());
    struct click {
        const char* name;
        kel_vector at;
        bool square, line, flat;
    };
    // The square is picked by its area alone: 0.5 below the edge is within the tolerance of 1 but
    // misses it. The line and the flat polygon are picked by distance, so they are hit on both
    // sides of the edge and missed in the middle, 5 away.
    const click clicks[] = {
        {"middle of the square", {5, 5}, true, false, false},
        {"near the bottom edge", {5, 0.5}, true, true, true},
        {"just below the bottom edge", {5, -0.5}, false, true, true},
        {"far below", {5, -3}, false, false, false},
    };
    for (const click& c : clicks) {
        // A click is a box whose two corners coincide, and this is what sets it apart from a
        // rubber band.
        const kel_bounds b(c.at, c.at);
        EXPECT_EQ(sq->intersects_box(b, 1), c.square) << c.name;
        EXPECT_EQ(line->intersects_box(b, 1), c.line) << c.name;
        EXPECT_EQ(flat->intersects_box(b, 1), c.flat) << c.name;
    }
}

TEST(VPolyQueries, RubberBandsSelectByVerticesAndCorners) {
    auto sq = query_square(0, 0, 10);
    auto long_line = make_poly({{0, 0}, {100, 0}});
    struct band {
        const char* name;
        kel_bounds b;
        bool square, line;
    };
    // A band selects when it holds a vertex, or when one of its corners lies inside a closed
    // object. The band inside the square holds no vertex and selects by its corners; the one
    // around (10, 10) selects by that vertex. The line has no inside, so it needs one of its ends
    // in the band.
    const band bands[] = {
        {"around everything", bounds_2d(-5, -5, 105, 15), true, true},
        {"fully inside the square", bounds_2d(2, 2, 3, 3), true, false},
        {"holding one vertex", bounds_2d(8, 8, 12, 12), true, false},
        // Across the middle of long edges: no vertex inside the band, no
        // corner of the band inside the object.
        {"thin across the line", bounds_2d(50, -1, 51, 1), false, false},
        {"thin across the square", bounds_2d(4, -1, 5, 11), false, false},
        {"far away", bounds_2d(200, 200, 300, 300), false, false},
    };
    for (const band& c : bands) {
        EXPECT_EQ(sq->intersects_box(c.b, 0.01), c.square) << c.name;
        EXPECT_EQ(long_line->intersects_box(c.b, 0.01), c.line) << c.name;
    }
}

// A view of 10 device units per world unit: extent (0, 0)-(100, 100) on a
// device of 1000 x 1000, y flipped, pick distance 1.
class VPolyInView : public ::testing::Test {
protected:
    void SetUp() override {
        view.set_extent_and_device_area(bounds_2d(0, 0, 100, 100), bounds_2d(0, 0, 1000, 1000));
        // The probes below are placed around a pick distance of 1, so a view with another scale
        // would make their results meaningless.
        ASSERT_DOUBLE_EQ(view.hit_tolerance, 1.0);
    }
    // Turns world coordinates into device ones, flipping y as the view does: world (15, 10.5)
    // becomes device (150, 895).
    static kel_vector device(double x, double y) { return {x * 10, 1000 - y * 10, 0}; }
    kel_view_model view;
};

TEST_F(VPolyInView, SnapsToTheFirstVertexWithinThePickDistance) {
    // The first two vertices are closer together than the pick distance, so one probe can reach
    // both. The z of 3 sits only on the first and the closing point, which tells them apart from
    // the neighbour.
    auto p = make_poly({{10, 10, 3}, {10.5, 10.5}, {20, 10}, {20, 20}, {10, 10, 3}});
    kel_vector out;
    EXPECT_FALSE(p->snap_to_vertex({10.2, 10.2}, out)) << "not shown";
    p->set_display(&view, nullptr, nullptr);
    // The second vertex is nearer to (10.4, 10.4), but the first is within 1 on both axes and is
    // found earlier. At (11.4, 11.4) the first is 1.4 away and drops out, leaving the second.
    ASSERT_TRUE(p->snap_to_vertex({10.4, 10.4}, out));
    EXPECT_EQ(out, kel_vector(10, 10, 3)) << "the lower index wins, z included";
    ASSERT_TRUE(p->snap_to_vertex({11.4, 11.4}, out));
    EXPECT_EQ(out, kel_vector(10.5, 10.5, 0));
    // Exactly 1 off in both x and y, so about 1.41 away in a straight line. A round window would
    // reject it.
    ASSERT_TRUE(p->snap_to_vertex({21, 19}, out)) << "square window, borders included";
    EXPECT_EQ(out, kel_vector(20, 20, 0));
    EXPECT_FALSE(p->snap_to_vertex({15, 15}, out));
    EXPECT_FALSE(p->snap_to_vertex({25, 15}, out)) << "outside the grown box";
}

TEST_F(VPolyInView, HandlesAreTheVerticesButTheClosingPoint) {
    auto tri = make_poly({{0, 0}, {4, 0}, {0, 3}, {0, 0}});
    EXPECT_EQ(tri->get_handle_count(), 3);
    ASSERT_NE(tri->get_handle(2), nullptr);
    // Handles count from 1, so handle 2 is the point at index 1. Handle 0 and numbers past the
    // points yield null.
    EXPECT_EQ(*tri->get_handle(2), kel_vector(4, 0));
    EXPECT_EQ(tri->get_handle(0), nullptr);
    EXPECT_EQ(tri->get_handle(5), nullptr);

    tri->move_handle(4, 5, 5);
    EXPECT_EQ(world_points(*tri), (points{{0, 0}, {4, 0}, {0, 3}, {0, 0}})) << "the closing point is no handle";
    // The arguments are offsets, not a target position. The closing point has to move along with
    // the first, or the polygon would come open.
    tri->move_handle(1, -1, -2);
    EXPECT_EQ(world_points(*tri), (points{{-1, -2}, {4, 0}, {0, 3}, {-1, -2}})) << "the closing point follows";
    EXPECT_DOUBLE_EQ(tri->bounds.min.y, -2);
    tri->move_handle(2, 1, 0);
    EXPECT_EQ(tri->get_point(1), kel_vector(5, 0));

    // One of three distinct vertices goes, leaving two and the closing point. The next deletion
    // would leave a single vertex, so it is refused and the count stays at 3.
    tri->delete_vertex(2);
    EXPECT_EQ(tri->count(), 3u);
    tri->delete_vertex(1);
    EXPECT_EQ(tri->count(), 3u) << "two vertices are the least";
    auto open = make_poly({{0, 0}, {4, 0}, {4, 3}});
    // With no closing point to leave out, each of the three points is a handle, the last one
    // included.
    EXPECT_EQ(open->get_handle_count(), 3);
    open->move_handle(3, 1, 1);
    EXPECT_EQ(open->get_point(2), kel_vector(5, 4));
}

TEST_F(VPolyInView, InsertVertexOnTheNearestSegment) {
    auto p = make_poly({{10, 10}, {20, 10}, {20, 20}, {10, 20}, {10, 10}});
    // The point lies near enough to an edge to be inserted, so the missing view is what stops it:
    // the argument is a device point and needs the view to be converted.
    p->insert_vertex(device(15, 10.5));
    EXPECT_EQ(p->count(), 5u) << "not shown: nothing";
    p->set_display(&view, nullptr, nullptr);

    p->insert_vertex(device(15, 10.5));
    ASSERT_EQ(p->count(), 6u);
    // The new vertex keeps the clicked position, 0.5 off the edge, and is not projected onto it.
    // It goes between the two ends of the nearest segment, so it takes index 1.
    EXPECT_EQ(p->get_point(1), kel_vector(15, 10.5));
    EXPECT_TRUE(p->is_closed());

    // The nearest edge, x = 20, is 10 world units away, far beyond the pick distance of 1.
    p->insert_vertex(device(30, 15));
    EXPECT_EQ(p->count(), 6u) << "beyond the pick distance";

    // Exactly on the vertex (20, 20) shared by two segments: the earlier.
    p->insert_vertex(device(20, 20));
    // Both segments meeting at (20, 20) are at distance 0. Choosing the earlier puts the new point
    // at index 3, before the old vertex, which moves to 4. The duplicate position is accepted.
    ASSERT_EQ(p->count(), 7u);
    EXPECT_EQ(p->get_point(3), kel_vector(20, 20));
    EXPECT_EQ(p->get_point(4), kel_vector(20, 20));
    EXPECT_EQ(p->get_point(5), kel_vector(10, 20));

    auto single = make_poly({{10, 10}});
    single->set_display(&view, nullptr, nullptr);
    // The click is right on the vertex, but a single point has no segment to insert into, so
    // nothing is added.
    single->insert_vertex(device(10, 10));
    EXPECT_EQ(single->count(), 1u);
}

TEST_F(VPolyInView, ScreenBoxesReachTheHitTest) {
    auto p = make_poly({{10, 10}, {20, 10}, {20, 20}, {10, 20}, {10, 10}});
    p->set_display(&view, nullptr, nullptr);
    // A click in the middle, then a band across one edge only.
    EXPECT_TRUE(p->hit_test_screen_box(kel_bounds(device(15, 15), device(15, 15))));
    EXPECT_FALSE(p->hit_test_screen_box(kel_bounds(device(40, 40), device(40, 40))));
    // Device y 790 to 810 is world y 21 to 19, so the view's flip swaps the box's lower and upper
    // edge. In world units the band is (9, 19) to (11, 21) and holds the vertex (10, 20).
    EXPECT_TRUE(p->hit_test_screen_box(kel_bounds({90, 790, 0}, {110, 810, 0}))) << "band around a vertex";
    // World (14, 5)-(15, 25): across two edges, no vertex and no corner
    // of the band inside.
    EXPECT_FALSE(p->hit_test_screen_box(kel_bounds({140, 750, 0}, {150, 950, 0}))) << "band across the square";
}

}  // namespace
