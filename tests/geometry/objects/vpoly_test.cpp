// Polylines and polygons: the stored form (first point absolute, offsets
// after it), the closed rule, buffer growth, editing with rebasing, the
// measures, the anchor point, moving and refitting, and the refusal of
// coordinates that are not finite numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "base/containers/list.h"
#include "base/containers/typed_array.h"
#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "base/text/error.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "catalogue/local.h"
#include "geometry/objects/layer_objects.h"
#include "geometry/objects/vpoly.h"
#include "tests/geometry/object_checks.h"
#include "tests/geometry/object_description.h"

namespace {

using geometry_test::expect_box;
using geometry_test::expect_points;
using geometry_test::make_poly;
using geometry_test::points;
using geometry_test::world_points;

// The last point repeats the first, so this is five stored points for four corners. That repeat
// makes it a polygon: the same corners without it count as an open line, with length 3 and no
// area.
const points unit_square = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};

// ------------------------------------------------------------------ storage

TEST(VPoly, StoresTheFirstPointAbsoluteAndTheOthersAsOffsets) {
    // Offsets are measured from the first point, not from the previous one. The third point gives
    // 7 - 10 = -3, 18 - 20 = -2 and 0 - 1 = -1; a chain of differences would have stored -6, -6,
    // -2 instead.
    auto p = make_poly({{10, 20, 1}, {13, 24, 2}, {7, 18, 0}});
    ASSERT_EQ(p->count(), 3u);
    EXPECT_EQ(p->points()[0], kel_vector(10, 20, 1));
    EXPECT_EQ(p->points()[1], kel_vector(3, 4, 1));
    EXPECT_EQ(p->points()[2], kel_vector(-3, -2, -1));
    expect_points(*p, {{10, 20, 1}, {13, 24, 2}, {7, 18, 0}});
    // The box is kept in world coordinates even though the points behind it are stored as offsets.
    expect_box(p->bounds, 7, 18, 13, 24);
    EXPECT_EQ(p->bounds.min.z, 0);
    EXPECT_EQ(p->bounds.max.z, 2);
    EXPECT_TRUE(p->is_poly());
    EXPECT_TRUE(p->has_vertices());
}

TEST(VPoly, BuffersGrowByTheirOwnSteps) {
    auto added = kel_make<kel_vpoly>();
    std::vector<std::uint32_t> add_steps;
    for (int i = 0; i < 90; ++i) {
        ASSERT_TRUE(added->add_point({double(i), 0}));
        // A size is noted when it differs from the last one noted, so the list ends up as the
        // sequence of buffer sizes and not one entry per point.
        if (add_steps.empty() || add_steps.back() != added->capacity()) add_steps.push_back(added->capacity());
    }
    // These sizes follow a growth of one third, rounded up: 20 gives 26.67, so 27, and 64 gives
    // 85.33, so 86. The 87th point overruns 86 and brings the last step, to 115.
    EXPECT_EQ(add_steps, (std::vector<std::uint32_t>{20, 27, 36, 48, 64, 86, 115}));

    auto inserted = kel_make<kel_vpoly>();
    std::vector<std::uint32_t> insert_steps;
    for (int i = 0; i < 70; ++i) {
        // The index equals the count, so every insertion lands at the end and the test sees the
        // growth of the inserting path without any rebasing.
        ASSERT_TRUE(inserted->insert_point({double(i), 1}, inserted->count()));
        if (insert_steps.empty() || insert_steps.back() != inserted->capacity())
            insert_steps.push_back(inserted->capacity());
    }
    // Insertion grows by half, rounded down: 45 gives 67.5, so 67, and 67 gives 100.5, so 100. The
    // two sequences differ, so a change to one growth rule must not be carried over to the other.
    EXPECT_EQ(insert_steps, (std::vector<std::uint32_t>{20, 30, 45, 67, 100}));

    // Bulk adders take exactly what they need.
    auto bulk = make_poly({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}});
    EXPECT_EQ(bulk->capacity(), 5u);
    const double xy[] = {5, 0, 6, 0};
    // The count is in points, not in doubles: two points are read from four values. The room goes
    // from 5 to exactly 7, with nothing to spare.
    ASSERT_TRUE(bulk->add_points_xy(xy, 2));
    EXPECT_EQ(bulk->capacity(), 7u);
    // A copy holds its original's run; its first change gives it a run of
    // its own of the same room, which then grows by the same steps.
    kel_owned<kel_vpoly> copy(added->clone());
    ASSERT_TRUE(copy);
    // Comparing the pointers themselves shows that cloning copied no coordinates; both objects
    // look at one buffer until one of them changes.
    EXPECT_EQ(copy->points(), added->points());
    EXPECT_EQ(copy->capacity(), 115u);
    expect_points(*copy, world_points(*added));
    // Ninety points sit in room for 115, so this addition needs no growth. The new address checked
    // next can therefore only come from the copy separating from its original before it writes.
    ASSERT_TRUE(copy->add_point({90, 0}));
    EXPECT_NE(copy->points(), added->points());
    EXPECT_EQ(copy->capacity(), 115u);
    EXPECT_EQ(added->count(), 90u);
    kel_owned<kel_vpoly> full(inserted->clone());
    ASSERT_TRUE(full);
    // Thirty-one insertions bring 70 points to 101, one more than the room of 100, which forces a
    // single step to 150. The original must keep its own room and count, or the write went into
    // the shared buffer.
    for (int i = 70; i < 101; ++i) ASSERT_TRUE(full->insert_point({double(i), 1}, full->count()));
    EXPECT_EQ(full->capacity(), 150u);
    EXPECT_EQ(inserted->capacity(), 100u);
    EXPECT_EQ(inserted->count(), 70u);
}

TEST(VPoly, TheThreeAddersAgree) {
    // The same three points in both layouts: x and y interleaved here, and in separate arrays
    // below.
    const double pairs[] = {1, 2, 3, 5, -1, 4};
    const double xs[] = {1, 3, -1};
    const double ys[] = {2, 5, 4};
    auto a = kel_make<kel_vpoly>();
    auto b = kel_make<kel_vpoly>();
    auto c = make_poly({{1, 2}, {3, 5}, {-1, 4}});
    ASSERT_TRUE(a->add_points_xy(pairs, 3));
    ASSERT_TRUE(b->add_points_xy_arrays(xs, ys, 3));
    expect_points(*a, world_points(*c));
    expect_points(*b, world_points(*c));
    expect_box(a->bounds, -1, 2, 3, 5);
    // Nothing to add is no failure.
    EXPECT_TRUE(a->add_points(nullptr, 3));
    // A count of zero succeeds even with a valid pointer, just as a null pointer succeeded with a
    // count of 3. Neither call may change the three points already there.
    EXPECT_TRUE(a->add_points_xy(pairs, 0));
    EXPECT_EQ(a->count(), 3u);
}

TEST(VPoly, AddingKeepsTheStrokeMarginAroundThePoints) {
    auto p = kel_make<kel_vpoly>();
    // The width is set while the polyline is still empty, so the margin has to come in as points
    // are added. It is half the width on each side: a stroke of 2 puts (4, 4)-(6, 6) around the
    // single point (5, 5).
    p->set_thickness(2);
    ASSERT_TRUE(p->add_point({5, 5}));
    expect_box(p->bounds, 4, 4, 6, 6, "one point");
    ASSERT_TRUE(p->add_point({10, 7}));
    expect_box(p->bounds, 4, 4, 11, 8, "two points");
    // Rebuilding looks at the points alone, so the box shrinks by the margin of 1 on each side.
    // Code that needs the stroke included cannot rely on the box after this call.
    p->recompute_bounds();
    expect_box(p->bounds, 5, 5, 10, 7, "rebuilt without margin");
}

TEST(VPoly, ClosedRuleIsRelativeToTheBox) {
    struct closed_case {
        const char* name;
        points ps;
        bool closed;
    };
    // One point is open although it is both first and last. Two equal points have a box with no
    // diagonal and so a tolerance of zero, and a distance of zero must still pass. The last case
    // agrees in x and y but is 1 off in z, which shows that z counts in the comparison.
    const closed_case cases[] = {
        {"empty", {}, false},
        {"one point", {{3, 3}}, false},
        {"two equal points", {{3, 3}, {3, 3}}, true},
        {"square", unit_square, true},
        {"open square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, false},
        // Diagonal 100: 1e-9 off is within 1e-10 x 100 ...
        {"nearly closed", {{0, 0}, {60, 0}, {60, 80}, {1e-9, 0}}, true},
        // ... 1e-7 off is not.
        {"not quite closed", {{0, 0}, {60, 0}, {60, 80}, {1e-7, 0}}, false},
        {"closed in 3D only", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 1}}, false},
    };
    for (const closed_case& c : cases) {
        auto p = make_poly(c.ps);
        EXPECT_EQ(p->is_closed(), c.closed) << c.name;
    }
}

// ------------------------------------------------------------------ editing

TEST(VPoly, InsertingAtZeroRebasesAndKeepsWorldPositions) {
    auto p = make_poly({{1, 1}, {4, 1}, {4, 5}});
    // The new point becomes the base of all offsets, so the stored offsets have to be recomputed.
    // The old first point, (1, 1, 0), becomes the offset (3, 1, -3) from (-2, 0, 3); left alone,
    // the whole line would shift with its new base.
    ASSERT_TRUE(p->insert_point({-2, 0, 3}, 0));
    expect_points(*p, {{-2, 0, 3}, {1, 1}, {4, 1}, {4, 5}});
    EXPECT_EQ(p->points()[0], kel_vector(-2, 0, 3));
    ASSERT_TRUE(p->insert_point({2, 2}, 2));
    expect_points(*p, {{-2, 0, 3}, {1, 1}, {2, 2}, {4, 1}, {4, 5}});
    // An index equal to the count, here 5, is allowed and appends.
    ASSERT_TRUE(p->insert_point({9, 9}, 5));
    EXPECT_EQ(p->get_point(5), kel_vector(9, 9));
    expect_box(p->bounds, -2, 0, 9, 9);
    // With six points the highest index accepted is 6. Seven would leave a gap, so it is refused
    // and the count stays as it was.
    EXPECT_FALSE(p->insert_point({0, 0}, 7));
    EXPECT_EQ(p->count(), 6u);
}

TEST(VPoly, SetPointZeroMovesTheClosingPointOfAPolygonOnly) {
    auto closed = make_poly(unit_square);
    // Two things happen in this one call: the closing point follows the first, and the offsets of
    // the other three are rebased so that those corners stay where they were.
    ASSERT_TRUE(closed->set_point(0, {-1, -1}));
    expect_points(*closed, {{-1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, -1}});
    EXPECT_TRUE(closed->is_closed());

    // The last point is not on the first, so nothing marks it as a closing point and it has to
    // stay at (0, 0.5).
    auto open = make_poly({{0, 0}, {1, 0}, {1, 1}, {0, 0.5}});
    ASSERT_TRUE(open->set_point(0, {-1, -1}));
    expect_points(*open, {{-1, -1}, {1, 0}, {1, 1}, {0, 0.5}});

    // set_point leaves the box; replace_point rebuilds it with its margin.
    auto q = make_poly({{0, 0}, {2, 0}, {2, 2}});
    // Setting the width after the points widens the existing box by half the width, from (0,
    // 0)-(2, 2) to (-0.5, -0.5)-(2.5, 2.5).
    q->set_thickness(1);
    // The point now lies at (5, 5), outside the box that is checked next. A caller of set_point
    // has to bring the box up to date itself.
    ASSERT_TRUE(q->set_point(2, {5, 5}));
    expect_box(q->bounds, -0.5, -0.5, 2.5, 2.5, "set_point");
    ASSERT_TRUE(q->replace_point(2, {5, 6}));
    expect_box(q->bounds, -0.5, -0.5, 5.5, 6.5, "replace_point");
    // Index 3 is one past the last point. Unlike insertion, setting a point does not append.
    EXPECT_FALSE(q->set_point(3, {0, 0}));
}

TEST(VPoly, RemovePointRefusesWhatWouldBreakTheShape) {
    struct removal {
        const char* name;
        points ps;
        std::uint32_t index;
        bool done;
        points after;
    };
    // A closed triangle is four stored points. Removing its first point makes (4, 0) the new base,
    // and the closing point has to move there too, or the polygon would come open.
    const points triangle = {{0, 0}, {4, 0}, {0, 3}, {0, 0}};
    // The limits lie in the refusals: a closed shape of three stored points and an open line of
    // two cannot lose any more, the closing point cannot be removed by its own index, and an index
    // equal to the count is out of range.
    const removal cases[] = {
        {"closed triangle, middle", triangle, 1, true, {{0, 0}, {0, 3}, {0, 0}}},
        {"closed triangle, first", triangle, 0, true, {{4, 0}, {0, 3}, {4, 0}}},
        {"closed triangle, closing point", triangle, 3, false, triangle},
        {"closed of 3 points", {{0, 0}, {4, 0}, {0, 0}}, 1, false, {{0, 0}, {4, 0}, {0, 0}}},
        {"open of 3, first", {{1, 1}, {2, 3}, {5, 4}}, 0, true, {{2, 3}, {5, 4}}},
        {"open of 3, last", {{1, 1}, {2, 3}, {5, 4}}, 2, true, {{1, 1}, {2, 3}}},
        {"open of 3, beyond", {{1, 1}, {2, 3}, {5, 4}}, 3, false, {{1, 1}, {2, 3}, {5, 4}}},
        {"open of 2", {{1, 1}, {2, 3}}, 0, false, {{1, 1}, {2, 3}}},
    };
    for (const removal& c : cases) {
        auto p = make_poly(c.ps);
        // The stroke is there to make the box check meaningful: with the margin kept, the box
        // would be 1 larger on every side than the one computed below.
        p->set_thickness(2);
        EXPECT_EQ(p->remove_point(c.index), c.done) << c.name;
        // This runs for the refused cases as well, where the list to compare with is the original
        // one, so a refusal must leave the points untouched.
        expect_points(*p, c.after, c.name);
        if (c.done) {
            // Rebuilt from the points, without the stroke margin.
            kel_bounds b(c.after[0], c.after[0]);
            for (const kel_vector& v : c.after) b.extend_to_point(v);
            expect_box(p->bounds, b.min.x, b.min.y, b.max.x, b.max.y, c.name);
        }
    }
    // A closed triangle loses one vertex, then no more.
    auto t = make_poly(triangle);
    EXPECT_TRUE(t->remove_point(1));
    EXPECT_TRUE(t->is_closed());
    // Three stored points remain, two corners and the closing point, and this is the smallest
    // closed shape that removal leaves behind.
    EXPECT_FALSE(t->remove_point(0));
    EXPECT_EQ(t->count(), 3u);
}

TEST(VPoly, RemoveFlaggedPointsKeepsPositionsAndTheClosingPoint) {
    struct flagged {
        const char* name;
        points ps;
        // One flag for each stored point, the closing point included. The call receives a bare
        // pointer without a length, so the array must be as long as the point count.
        std::vector<unsigned char> flags;
        points after;
    };
    const points pentagon = {{0, 0}, {4, 0}, {5, 3}, {2, 5}, {-1, 3}, {0, 0}};
    // When the first point of a polygon goes, the closing point takes the place of the next one
    // kept, here (4, 0). When every corner is flagged there is none to follow, and the closing
    // point stays alone at its old position. An open line may be emptied completely.
    const flagged cases[] = {
        {"open, first two", {{0, 0}, {1, 2}, {3, 1}, {4, 4}}, {1, 1, 0, 0}, {{3, 1}, {4, 4}}},
        {"open, middle", {{0, 0}, {1, 2}, {3, 1}, {4, 4}}, {0, 1, 0, 0}, {{0, 0}, {3, 1}, {4, 4}}},
        {"open, all", {{0, 0}, {1, 2}, {3, 1}}, {1, 1, 1}, {}},
        {"closed, first", pentagon, {1, 0, 0, 0, 0, 0}, {{4, 0}, {5, 3}, {2, 5}, {-1, 3}, {4, 0}}},
        {"closed, closing flag ignored", pentagon, {0, 0, 1, 0, 0, 1}, {{0, 0}, {4, 0}, {2, 5}, {-1, 3}, {0, 0}}},
        {"closed, all but closing", pentagon, {1, 1, 1, 1, 1, 1}, {{0, 0}}},
    };
    for (const flagged& c : cases) {
        auto p = make_poly(c.ps);
        p->remove_flagged_points(c.flags.data());
        expect_points(*p, c.after, c.name);
        // The shorter results are left out: an empty result has no first point to start a box
        // from, and with one or two points left the closed question no longer tells anything about
        // the removal.
        if (c.after.size() > 2) {
            // The number of points stands in for "was closed": the pentagon has six, the open
            // cases four or three. An open case with six points added to the table would be taken
            // for a polygon here.
            EXPECT_EQ(p->is_closed(), c.ps.size() == pentagon.size()) << c.name;
            kel_bounds b(c.after[0], c.after[0]);
            for (const kel_vector& v : c.after) b.extend_to_point(v);
            expect_box(p->bounds, b.min.x, b.min.y, b.max.x, b.max.y, c.name);
        }
    }
}

TEST(VPoly, RemoveRepeatedPoints) {
    auto exact = make_poly({{0, 0}, {0, 0}, {1, 0}, {1, 0}});
    // The first argument is the scale for the tolerance; the second asks for exact equality, in
    // which case the scale plays no part in the outcome here.
    exact->remove_repeated_points(2, true);
    expect_points(*exact, {{0, 0}, {1, 0}});

    // Within 1e-10 x scale counts as a repeat unless exactness is asked.
    auto near = make_poly({{0, 0}, {1, 0}, {1, 1e-11}, {1, 1}});
    // The second and third points are 1e-11 apart, which is not equal, so the exact pass removes
    // nothing. The next pass has a tolerance of 1e-10 x 2 = 2e-10 and drops one of them.
    near->remove_repeated_points(2, true);
    EXPECT_EQ(near->count(), 4u);
    near->remove_repeated_points(2, false);
    expect_points(*near, {{0, 0}, {1, 0}, {1, 1}});

    // The closing point replaces its near copy: the polygon stays exactly
    // closed.
    auto closed = make_poly({{0, 0}, {4, 0}, {4, 4}, {1e-12, 1e-12}, {0, 0}});
    // The tolerance is 1e-10 x 8 = 8e-10, and the fourth point is about 1.4e-12 from the closing
    // one. Keeping the earlier of the two, as on an open line, would leave a polygon that is only
    // nearly closed.
    closed->remove_repeated_points(8, false);
    ASSERT_EQ(closed->count(), 4u);
    // The comparison is exact and on the stored form: a closing point that coincides with the
    // first has an offset of precisely zero.
    EXPECT_EQ(closed->points()[3], kel_vector(0, 0, 0));
    EXPECT_TRUE(closed->is_closed());

    // A polygon that is all one place keeps its first and closing points.
    auto dot = make_poly({{3, 3}, {3, 3}, {3, 3}});
    // The first and closing points are equal, yet both survive, so three stored points become two
    // and the shape still counts as closed.
    dot->remove_repeated_points(1, true);
    expect_points(*dot, {{3, 3}, {3, 3}});
    EXPECT_TRUE(dot->is_closed());
}

TEST(VPoly, CloseClearFlattenAndCopies) {
    auto p = make_poly({{0, 0, 1}, {4, 0, 2}, {4, 3, 3}});
    // Closing appends a copy of the first point, so the count goes from 3 to 4; the z of that copy
    // has to be 1 as well, since z takes part in the closed rule.
    p->close();
    EXPECT_TRUE(p->is_closed());
    EXPECT_EQ(p->count(), 4u);
    // On a shape that is already closed this does nothing; otherwise repeated calls would pile up
    // closing points.
    p->close();
    EXPECT_EQ(p->count(), 4u);

    auto style_source = kel_string("zone 12");
    p->set_name(&style_source);
    p->set_thickness(2);
    p->set_index(7);
    // Asking for the area before cloning means the copy is made from an object whose measures have
    // already been worked out.
    EXPECT_GT(p->get_surface(), 0);
    kel_owned<kel_vpoly> copy(p->clone());
    ASSERT_TRUE(copy);
    expect_points(*copy, world_points(*p));
    EXPECT_EQ(copy->bounds.min, p->bounds.min);
    EXPECT_EQ(copy->bounds.max, p->bounds.max);
    EXPECT_EQ(copy->get_thickness()->width, 2);
    ASSERT_TRUE(copy->get_name());
    // The index is not carried over: the source has 7 and the copy starts at 0, while the name and
    // the stroke width do come along.
    EXPECT_EQ(copy->get_index(), 0);

    // The box has to be flattened with the points; its z range went up to 3 before.
    p->flatten();
    for (const kel_vector& v : world_points(*p)) EXPECT_EQ(v.z, 0);
    EXPECT_EQ(p->bounds.max.z, 0);

    // Clearing gives the buffer up as well as the points, and the box goes back to zero with no
    // margin, although a stroke of width 2 is still set.
    p->clear_points();
    EXPECT_EQ(p->count(), 0u);
    EXPECT_EQ(p->capacity(), 0u);
    EXPECT_EQ(p->points(), nullptr);
    EXPECT_EQ(p->bounds.min, kel_vector(0, 0, 0));
    EXPECT_EQ(p->bounds.max, kel_vector(0, 0, 0));
    // With no first point to copy, closing an empty polyline has to leave it empty.
    p->close();
    EXPECT_EQ(p->count(), 0u);
}

TEST(VPoly, TransformPointsProjectsEveryPoint) {
    kel_space view;
    view.set_view(30, 20, 50);
    view.center3d = {1, 2, 0};
    view.center2d = {100, 200, 0};
    const points ps = {{0, 0, 0}, {10, 0, 2}, {10, 8, 4}, {0, 8, 1}};
    auto p = make_poly(ps);
    // The points are overwritten with their projections, so the expected values below are worked
    // out from the original list and not from the object.
    ASSERT_TRUE(p->transform_points(view));
    points expected;
    for (const kel_vector& v : ps) {
        kel_vector q;
        view.project_point(v, q);
        expected.push_back(q);
    }
    expect_points(*p, expected);
    kel_bounds b(expected[0], expected[0]);
    for (const kel_vector& v : expected) b.extend_to_point(v);
    expect_box(p->bounds, b.min.x, b.min.y, b.max.x, b.max.y);

    // The projection itself: straight ahead lands on the 2D centre, depth
    // measured towards the eye; the eye plane is clamped.
    kel_space front;
    front.set_view(0, 0, 10);
    kel_vector q;
    // With both angles at zero and a distance of 10, the eye is on the x axis at 10. A point at x
    // = 5 is halfway there: it lands in the centre, with a depth of 5.
    front.project_point({5, 0, 0}, q);
    EXPECT_NEAR(q.x, 0, 1e-12);
    EXPECT_NEAR(q.y, 0, 1e-12);
    EXPECT_NEAR(q.z, 5, 1e-12);
    // A point level with the 3D centre is at the full distance of 10, so the factor is 10 / 10 = 1
    // and the sizes are unchanged.
    front.project_point({0, 1, 1}, q);
    EXPECT_NEAR(q.x, 1, 1e-12);
    EXPECT_NEAR(q.y, 1, 1e-12);
    // This point is 10 behind the eye. Its distance is held at 0.01 instead of going negative, so
    // the world y of 1 comes out as a 2D x of 10 / 0.01 = 1000, large but finite and on the same
    // side.
    front.project_point({20, 1, 0}, q);
    EXPECT_NEAR(q.x, 10 / 0.01, 1e-9);
}

// ------------------------------------------------------------------ measures

TEST(VPoly, LengthAndSurface) {
    struct measure_case {
        const char* name;
        points ps;
        double length;
        double surface;
    };
    // The area has no sign, so both directions round the square give 1, and it is 0 for a line
    // that is not closed. The length counts z: the 3D segment is the root of 4 + 9 + 36, which is
    // 7. The far triangle has sides 3, 4 and 5, hence 12 and 6.
    const measure_case cases[] = {
        {"unit square", unit_square, 4, 1},
        {"unit square, other way", {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}}, 4, 1},
        {"open square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 3, 0},
        {"3D segment", {{0, 0, 0}, {2, 3, 6}}, 7, 0},
        {"far from the origin", {{1e6 + 0, 2e6}, {1e6 + 3, 2e6}, {1e6 + 3, 2e6 + 4}, {1e6, 2e6}}, 12, 6},
        {"one point", {{5, 5}}, 0, 0},
        {"empty", {}, 0, 0},
    };
    for (const measure_case& c : cases) {
        auto p = make_poly(c.ps);
        EXPECT_DOUBLE_EQ(p->compute_length(), c.length) << c.name;
        EXPECT_DOUBLE_EQ(p->compute_surface(), c.surface) << c.name;
        // The cached getter must give the same answer as the direct computation just above.
        EXPECT_DOUBLE_EQ(p->get_surface(), c.surface) << c.name;
    }
}

TEST(VPoly, CachedMeasuresFollowEveryChange) {
    auto p = make_poly(unit_square);
    // These three calls fill the caches on purpose. Each later step changes the shape and asks
    // again, so a change that forgets to drop the cached values returns the figure from before it.
    EXPECT_DOUBLE_EQ(p->get_surface(), 1);
    EXPECT_DOUBLE_EQ(p->get_length(), 4);
    EXPECT_EQ(p->get_centroid(), kel_vector(0.5, 0.5));
    // The corner (1, 1) moves to (2, 2). The cross products of the new outline are 0, 2, 2 and 0,
    // and half their sum is the area of 2.
    ASSERT_TRUE(p->replace_point(2, {2, 2}));
    EXPECT_DOUBLE_EQ(p->get_surface(), 2);
    // The centroid is the average of the corners: (0 + 1 + 2 + 0) / 4 = 0.75 before the move. The
    // box minimum goes from 0 to 10, which makes it 10.75.
    p->move_to({10, 10});
    EXPECT_NEAR(p->get_centroid().x, 10.75, 1e-12);
    // The box grows from 2 x 2 to 4 x 4, so both factors are 2 and the area goes from 2 to 8.
    p->fit_into_box(kel_bounds({0, 0, 0}, {4, 4, 0}));
    EXPECT_DOUBLE_EQ(p->get_surface(), 8);
    p->move_handle(3, 1, 0);  // (4, 4) -> (5, 4)
    EXPECT_DOUBLE_EQ(p->get_surface(), 9);
    // Vertices, like handles, are numbered from one here, so 3 is the stored point at index 2.
    // Without (5, 4) the triangle (0, 0), (2, 0), (0, 2) is left, with an area of 2.
    p->delete_vertex(3);
    EXPECT_DOUBLE_EQ(p->get_surface(), 2);
}

TEST(VPoly, AnchorOfLinesAndPolygons) {
    struct anchor_case {
        const char* name;
        points ps;
        kel_vector anchor;
    };
    // An open line uses its middle point, or the place halfway between the two middle ones when
    // the count is even: (1, 5) and (3, 5) give (2, 5). A polygon averages its corners without the
    // closing point, so the convex case has x = (0 + 6 + 6 + 0) / 4 = 3. In the peak case the
    // rising edge is met at x = 2 x 2.2 / 3, and halfway from the wall at 0 is 2.2 / 3.
    const anchor_case cases[] = {
        {"empty", {}, {0, 0}},
        {"one point", {{3, 4, 5}}, {3, 4, 5}},
        {"segment", {{0, 0}, {4, 2}}, {2, 1}},
        {"open of 5 points", {{0, 0}, {1, 0}, {2, 7}, {3, 0}, {4, 0}}, {2, 7}},
        {"open of 4 points", {{0, 0}, {1, 5}, {3, 5}, {4, 0}}, {2, 5}},
        {"convex: vertex average", {{0, 0}, {6, 0}, {6, 2}, {0, 4}, {0, 0}}, {3, 1.5}},
        // The average (4.75, 5) lies in the notch: the line y = 5 is cut at
        // x = 0 and x = 2, the leftmost span.
        {"C shape", {{0, 0}, {10, 0}, {10, 2}, {2, 2}, {2, 8}, {10, 8}, {10, 10}, {0, 10}, {0, 0}}, {1, 5}},
        // The same shape started inside the notch wall, so the search for
        // the side of the first vertex and the wrap of the list are used.
        {"C shape, other start",
         {{2, 5}, {2, 8}, {10, 8}, {10, 10}, {0, 10}, {0, 0}, {10, 0}, {10, 2}, {2, 2}, {2, 5}},
         {1, 5}},
        // The vertex average (2, 2.2) lies under the peak: the line y = 2.2
        // meets the left wall and the rising edge first.
        {"peak", {{0, 0}, {2, 3}, {4, 0}, {4, 4}, {0, 4}, {0, 0}}, {2.2 / 3, 2.2}},
        // The average (4.5, 6) lies in the notch, and the line y = 6 runs
        // through the tip (1.5, 6) of a narrow cut down from the top: the
        // outline only touches the line there, so the leftmost span is
        // still [0, 2].
        {"touching vertex",
         {{0, 0}, {10, 0}, {10, 2}, {2, 2}, {2, 8}, {10, 8}, {10, 10}, {1.8, 10}, {1.5, 6}, {1.2, 10}, {0, 10}, {0, 0}},
         {1, 6}},
        // The line meets the outline where it passes through a vertex on
        // the line (from below to above): that vertex bounds the span.
        {"passing vertex", {{0, 0}, {12, 0}, {12, 4}, {2, 5}, {12, 6}, {12, 10}, {0, 10}, {0, 0}}, {1, 5}},
    };
    for (const anchor_case& c : cases) {
        auto p = make_poly(c.ps);
        const kel_vector a = p->get_anchor_point();
        EXPECT_NEAR(a.x, c.anchor.x, 1e-12) << c.name;
        EXPECT_NEAR(a.y, c.anchor.y, 1e-12) << c.name;
        EXPECT_NEAR(a.z, c.anchor.z, 1e-12) << c.name;
    }
}

// ------------------------------------------------------------------ moving

TEST(VPoly, MoveToPlacesTheBoxCornerAndKeepsOffsets) {
    auto p = make_poly({{2, 3, 1}, {5, 3, 1}, {5, 7, 2}});
    p->set_thickness(2);
    // The corner that is placed includes the stroke margin. The box starts at (1, 2) and z = 1, so
    // the shift is (-1, -2, -1) and the first point comes to (1, 1, 0), one margin inside the
    // corner. The margin applies to x and y, not to z.
    p->move_to({0, 0, 0});
    expect_box(p->bounds, 0, 0, 5, 6);
    expect_points(*p, {{1, 1, 0}, {4, 1, 0}, {4, 5, 1}});
    p->translate({1, 1, 0});
    expect_points(*p, {{2, 2, 0}, {5, 2, 0}, {5, 6, 1}});
    // The box is 5 x 6, so centring it on the origin puts half of each on either side.
    p->move_centre_to({0, 0, 0});
    expect_box(p->bounds, -2.5, -3, 2.5, 3);
    auto empty = kel_make<kel_vpoly>();
    // With no points there is nothing to place, and the box must stay at zero instead of moving to
    // (5, 5).
    empty->move_to({5, 5});
    expect_box(empty->bounds, 0, 0, 0, 0);
}

TEST(VPoly, FitIntoBoxMakesPointsAndBoxAgreeWithAStrokeMargin) {
    // Points spanning (0, 0)-(10, 5) with a stroke of width 2: box
    // (-1, -1)-(11, 6). Fit into (0, 0)-(22, 12): the points must span
    // (1, 1)-(21, 11), the box with its margin back is what was asked.
    auto p = make_poly({{0, 0}, {10, 0}, {10, 5}, {0, 5}, {0, 0}});
    p->set_thickness(2);
    // The factors come from the sizes without the margin: (22 - 2) / (12 - 2) = 2 across and (12 -
    // 2) / (7 - 2) = 2 up. Dividing the full box sizes would scale the points by the wrong amount,
    // since the stroke itself does not scale.
    p->fit_into_box(kel_bounds({0, 0, 0}, {22, 12, 0}));
    expect_box(p->bounds, 0, 0, 22, 12, "box");
    expect_points(*p, {{1, 1}, {21, 1}, {21, 11}, {1, 11}, {1, 1}}, "points");
    // The box rebuilt from the points is the same box without margin.
    kel_owned<kel_vpoly> copy(p->clone());
    copy->recompute_bounds();
    expect_box(copy->bounds, 1, 1, 21, 11, "rebuilt");
    EXPECT_DOUBLE_EQ(p->compute_surface(), 200);

    // The base's sizing operations reach the points through it.
    p->set_size(12, 7);
    expect_box(p->bounds, 0, 0, 12, 7, "set_size");
    expect_points(*p, {{1, 1}, {11, 1}, {11, 6}, {1, 6}, {1, 1}}, "set_size points");
}

TEST(VPoly, FitIntoBoxKeepsOffsetsOnAnAxisWithoutExtent) {
    auto p = make_poly({{3, 0}, {3, 4}});
    // A vertical line has no width to divide by, so x is only moved. It goes to the left side of
    // the target, x = 10, and is not centred in the 10 units available, while y doubles.
    p->fit_into_box(kel_bounds({10, 0, 0}, {20, 8, 0}));
    expect_points(*p, {{10, 0}, {10, 8}});
    // Moved to the target's minimum plus the old distance from the box
    // minimum (0): factor 1 on x.
    auto q = make_poly({{3, 1}, {3, 4}, {3, 2}});
    // On y the span of 3 is stretched to 6, so the factor is 2 and the middle point goes to (2 -
    // 1) x 2 = 2.
    q->fit_into_box(kel_bounds({0, 0, 0}, {5, 6, 0}));
    expect_points(*q, {{0, 0}, {0, 6}, {0, 2}});
}

// ------------------------------------------------------------------ refusals

TEST(VPoly, CoordinatesThatAreNotFiniteAreRefusedWithAnError) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double big = std::numeric_limits<double>::max();
    auto p = make_poly({{0, 0}, {1, 0}, {1, 1}});
    // Copies of the points and the box are taken now and compared once at the end, so a refused
    // call that changed something halfway is caught whichever one it was.
    const points before = world_points(*p);
    const kel_bounds box = p->bounds;

    kel_owned<kel_local> catalogue = kel_make<kel_local>();
    ASSERT_TRUE(catalogue);
    kel_owned<kel_error> errors = kel_make<kel_error>();
    // The bad value is the third of four, after two good points. A refused bulk addition must not
    // keep those two, and the message counts from one, hence "Point 3".
    const double xs[] = {2, 3, nan, 4};
    const double ys[] = {0, 0, 0, 0};
    EXPECT_FALSE(p->add_points_xy_arrays(xs, ys, 4, errors.get()));
    EXPECT_TRUE(errors->has_error);
    // The report is a new string that belongs to the caller.
    kel_owned<kel_string> report(errors->make_text_report(nullptr));
    ASSERT_TRUE(report);
    const std::string text = report->get_utf8();
    EXPECT_NE(text.find("Point 3"), std::string::npos) << text;
    EXPECT_NE(text.find("not a finite number"), std::string::npos) << text;

    const double pairs[] = {5, 5, inf, 0};
    // The error object can be left out; the refusal then shows in the return value alone.
    EXPECT_FALSE(p->add_points_xy(pairs, 2));
    // The largest double is acceptable as a first point because it is stored as it is. The trouble
    // starts with a difference: -big - big is minus infinity, so a finite input can still be
    // refused when its offset is not finite.
    auto q = make_poly({{big, 0}});
    const kel_vector far[] = {{-big, 0}};
    EXPECT_FALSE(q->add_points(far, 1)) << "offset from the first point overflows";
    // Here the new first point would be stored without trouble, but the old one would need the
    // offset big - (-big), which overflows. The rebased offsets have to be checked before anything
    // is written.
    EXPECT_FALSE(q->insert_point({-big, 0}, 0)) << "rebasing overflows";
    EXPECT_EQ(q->count(), 1u);
    EXPECT_FALSE(p->add_point({0, -inf}));
    EXPECT_FALSE(p->add_point({0, 0, nan}));
    EXPECT_FALSE(p->insert_point({nan, 0}, 1));
    EXPECT_FALSE(p->set_point(0, {inf, 0}));
    EXPECT_FALSE(p->set_point(1, {0, nan}));
    EXPECT_FALSE(p->replace_point(2, {0, nan}));
    // The next three calls return nothing, so their refusal can be seen only in the unchanged
    // points and box below.
    p->move_to({nan, 0});
    p->fit_into_box(kel_bounds({0, 0, 0}, {inf, 1, 0}));
    p->move_handle(2, nan, 0);
    kel_space broken;
    // The points are all finite here; the bad value comes in through the view, so the projected
    // results need checking as well.
    broken.center3d = {nan, 0, 0};
    EXPECT_FALSE(p->transform_points(broken));

    expect_points(*p, before, "unchanged");
    expect_box(p->bounds, box.min.x, box.min.y, box.max.x, box.max.y, "unchanged box");
}

TEST(VPoly, MeasuresAndQueriesEndOnExtremeCoordinates) {
    // Coordinates near the top of the double range: sums overflow to
    // infinity, which must neither hang nor crash anything.
    const double big = std::numeric_limits<double>::max() / 4;
    auto p = make_poly({{-big, -big}, {big, -big}, {big, big}, {0, 0.5}, {-big, big}, {-big, -big}});
    // Lengths add up without subtraction, so an overflow may end in infinity but has no reason to
    // become NaN. The calls that follow have no expected value; it is enough that they return.
    EXPECT_FALSE(std::isnan(p->compute_length()));
    (void)p->compute_surface();
    (void)p->get_anchor_point();
    (void)p->distance_to_point({1, 1}, 1);
    (void)p->intersects_box(kel_bounds({0, 0, 0}, {0, 0, 0}), 1);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto q = make_poly(unit_square);
    // A distance of 0 means inside, and a point that is not a number must not be reported as
    // inside. The negated form accepts NaN as an answer too.
    EXPECT_FALSE(q->distance_to_point({nan, 0}, 1) == 0);
    (void)q->intersects_box(kel_bounds({nan, nan, 0}, {nan, nan, 0}), nan);
    (void)q->contains_polygon(*p, true, true, nan);
}

// Untrusted values (NaN, infinities, the ends of the double range, tiny
// and repeated values) thrown at every entry point, with every measure and
// query asked after each step: nothing may crash or hang, and every stored
// coordinate stays a finite number.
TEST(VPoly, UntrustedValuesNeverBreakTheObject) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double top = std::numeric_limits<double>::max();
    // Some values are listed twice to raise the chance of repeated coordinates, which lead to
    // zero-length edges, accidental closing and boxes without extent.
    const double pool[] = {0, 0, 1, 1, -1, 2.5, 1e-300, -1e-300, 1e300, -1e300, top, -top, nan, inf, -inf, 7, 7};
    std::mt19937_64 rng(4242);
    auto value = [&] {
        // About one value in three is an ordinary number, so that enough input is accepted for the
        // polygons to hold points; the rest come from the pool.
        if (rng() % 3 == 0) return std::uniform_real_distribution<double>(-10, 10)(rng);
        return pool[rng() % (sizeof pool / sizeof pool[0])];
    };
    // Three quarters of the vectors are flat. The order in which arguments are evaluated is not
    // fixed by the language, so the same seed may give other vectors with another compiler.
    auto vec = [&] { return kel_vector(value(), value(), rng() % 4 == 0 ? value() : 0.0); };
    auto all_finite = [](const kel_vpoly& p) {
        // The check is on the stored form, first point and offsets, because that is where the rule
        // of finite numbers is kept.
        for (const kel_vector& v : p.stored_points())
            if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return false;
        return true;
    };
    auto other = make_poly({{0, 0}, {3, 0}, {3, 3}, {0, 0}});
    auto ref = kel_make<kel_vref>();
    kel_space view;
    for (int trial = 0; trial < 300; ++trial) {
        auto p = kel_make<kel_vpoly>();
        // The width comes from the same pool, so it can be negative, infinite or NaN.
        if (rng() % 2) p->set_thickness(value());
        std::vector<double> xs, ys;
        const int n = static_cast<int>(rng() % 12);
        for (int k = 0; k < n; ++k) {
            xs.push_back(value());
            ys.push_back(value());
        }
        (void)p->add_points_xy_arrays(xs.data(), ys.data(), static_cast<std::uint32_t>(n));
        // Closing may be asked of an empty polyline here, since the addition above may have been
        // refused as a whole or have had no points.
        if (rng() % 2) p->close();
        for (int step = 0; step < 12; ++step) {
            // The range includes the count itself, one past the last point. That index appends on
            // insertion and has to be refused by set, replace and remove.
            const std::uint32_t index = p->count() ? static_cast<std::uint32_t>(rng() % (p->count() + 1)) : 0;
            // The cases run from 0 to 10 and the default takes 11. An operation added to the
            // switch needs this number raised as well, or it will not be drawn.
            const auto operation = rng() % 12;
            switch (operation) {
                case 0:
                    (void)p->add_point(vec());
                    break;
                case 1:
                    (void)p->insert_point(vec(), index);
                    break;
                case 2:
                    (void)p->set_point(index, vec());
                    break;
                case 3:
                    (void)p->replace_point(index, vec());
                    break;
                case 4:
                    (void)p->remove_point(index);
                    break;
                case 5:
                    p->move_to(vec());
                    break;
                case 6:
                    p->fit_into_box(kel_bounds(vec(), vec()));
                    break;
                case 7:
                    p->remove_repeated_points(value(), rng() % 2);
                    break;
                case 8:
                    // The view is shared by all trials and keeps its last values. Whether the
                    // projection is accepted or refused, the points must come out finite.
                    view.set_view(value(), value(), value());
                    view.center3d = vec();
                    (void)p->transform_points(view);
                    break;
                case 9:
                    // Handles count from one, so this reaches from the first point to one past the
                    // last.
                    p->move_handle(static_cast<int>(index) + 1, value(), value());
                    break;
                case 10:
                    p->close();
                    break;
                default:
                    p->translate(vec());
                    break;
            }
            // This comes before the queries, so a failure names the operation that let the value
            // in. The results of the operations are ignored above because a refusal is a valid
            // outcome.
            ASSERT_TRUE(all_finite(*p)) << trial << " step " << step << " operation " << operation;
            (void)p->compute_length();
            (void)p->compute_surface();
            (void)p->get_anchor_point();
            (void)p->is_closed();
            const kel_vector q = vec();
            const double s = value();
            ref->move_to(q);
            (void)p->distance_to_point(q, s);
            (void)p->contains_vpoint(*ref, s);
            (void)p->touches_vpoint(*ref, s);
            (void)p->contains_box_of(*other, s);
            (void)p->contains_polygon(*other, rng() % 2, rng() % 2, s);
            (void)other->contains_polygon(*p, true, true, s);
            (void)p->distance_to_polygon(*other, s);
            (void)p->intersects_box(kel_bounds(q, q), s);
            (void)p->intersects_box(kel_bounds(q, vec()), s);
        }
    }
}

// ------------------------------------------------------------------ properties

// Random star-shaped polygons (fixed seed), moved and scaled: areas scale
// by the product of the factors, and a point keeps its inside/outside
// answer when it is moved and scaled with the polygon.
TEST(VPoly, MovingAndScalingKeepAreaRatiosAndContainment) {
    std::mt19937_64 rng(20260);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int checked_points = 0;
    for (int trial = 0; trial < 200; ++trial) {
        // Between 3 and 32 corners, since the random factor stays below 1.
        const int n = 3 + static_cast<int>(unit(rng) * 30);
        const kel_vector centre(unit(rng) * 2000 - 1000, unit(rng) * 2000 - 1000);
        points ps;
        for (int k = 0; k < n; ++k) {
            // Corner k stays in the first 0.8 of its own slot of the full turn, so the angles
            // increase from corner to corner and the outline goes round once.
            const double a = 2 * M_PI * (k + 0.8 * unit(rng)) / n;
            const double r = 1 + 99 * unit(rng);
            ps.emplace_back(centre.x + r * std::cos(a), centre.y + r * std::sin(a));
        }
        // An exact copy of the first point closes the polygon; computing it again from the angle
        // could differ by rounding.
        ps.push_back(ps.front());
        auto p = make_poly(ps);
        if (unit(rng) < 0.5) p->set_thickness(unit(rng) * 5);
        const double area = p->compute_surface();

        // Probe points in the box, with their answers before any change.
        kel_bounds inner = p->bounds;
        // The box includes any stroke margin and the corners of the polygon's surroundings, so the
        // probes fall both inside and outside.
        std::vector<std::pair<kel_vector, bool>> probes;
        for (int k = 0; k < 40; ++k) {
            const kel_vector q(inner.min.x + unit(rng) * inner.width(), inner.min.y + unit(rng) * inner.height());
            probes.emplace_back(q, p->distance_to_point(q, 1) == 0);
        }
        // Points too near the outline may change side by rounding.
        auto clear_of_outline = [&](const kel_vpoly& poly, const kel_vector& q) {
            // The starting value only has to exceed any distance that can occur here. The loop
            // pairs each point with the one before it, and the closing point supplies the last
            // edge.
            double d = 1e30;
            for (std::uint32_t i = 1; i < poly.count(); ++i)
                d = std::min(d, q.distance_to_segment(poly.get_point(i - 1), poly.get_point(i), 1));
            return d > 1e-6;
        };

        // Move, then refit into a box with other proportions.
        const kel_bounds old = p->bounds;
        const kel_vector shift(unit(rng) * 500 - 250, unit(rng) * 500 - 250);
        p->translate(shift);
        // The tolerance is relative to the area, because the areas differ widely from trial to
        // trial.
        EXPECT_NEAR(p->compute_surface(), area, 1e-9 * area) << trial;
        // The smallest side, 10, is larger than the widest stroke, 5, so the size left for the
        // points after taking off the margin is positive.
        const double w = 10 + unit(rng) * 300;
        const double h = 10 + unit(rng) * 300;
        const kel_vector origin(unit(rng) * 100, unit(rng) * 100);
        p->fit_into_box(kel_bounds(origin, {origin.x + w, origin.y + h, 0}));
        EXPECT_NEAR(p->bounds.min.x, origin.x, 1e-9) << trial;
        EXPECT_NEAR(p->bounds.max.y, origin.y + h, 1e-9) << trial;

        // The margin-free boxes give the factors.
        const double margin = p->get_thickness() ? p->get_thickness()->width : 0.0;
        // With a stroke of 2, an old width of 12 and a new one of 22, this is 20 / 10 = 2. The
        // widths with the margin in them would give 1.83 and put the probes in the wrong place.
        const double sx = (w - margin) / (old.width() - margin);
        const double sy = (h - margin) / (old.height() - margin);
        EXPECT_NEAR(p->compute_surface(), area * sx * sy, 1e-9 * area * sx * sy) << trial;
        for (const auto& [q, was_inside] : probes) {
            // The probe is measured from the corner of the points, not of the box, then scaled and
            // set down at the new corner of the points. With that stroke, an old minimum of -1 and
            // an origin of 0, x = 10 goes to 0 + 1 + 2 x (10 - 0) = 21.
            const kel_vector moved(origin.x + margin / 2 + sx * (q.x - (old.min.x + margin / 2)),
                                   origin.y + margin / 2 + sy * (q.y - (old.min.y + margin / 2)));
            if (!clear_of_outline(*p, moved)) continue;
            EXPECT_EQ(p->distance_to_point(moved, 1) == 0, was_inside) << trial;
            ++checked_points;
        }
    }
    // There are 200 x 40 = 8000 probes, and the ones near an outline are skipped. This floor keeps
    // the test from passing with hardly anything compared.
    EXPECT_GT(checked_points, 7000);
}

}  // namespace

namespace {

// A polygon with a random part of every record kind.
void give_random_style(kel_vect_object& o, std::mt19937& random, bool own_records) {
    const auto maybe = [&] { return random() % 2 == 0; };
    const kel_color* colours[] = {kel_color_black, kel_color_white, kel_color_pool_get_rgb(10, 200, 30)};
    kel_list list(false);
    // The bound is drawn once, in the loop header, so the list gets from 0 to 3 values.
    for (std::uint32_t i = 0, n = random() % 4; i < n; ++i) (void)list.append(kel_float_to_word(float(random() % 9)));
    if (maybe()) o.set_stroke_color(colours[random() % 3]);
    if (maybe()) o.set_fill_color(colours[random() % 3]);
    if (maybe()) o.set_dash(&list);
    if (maybe()) o.set_hatch(double(random() % 90), 45.0, &list, nullptr, std::uint8_t(random() % 2));
    if (maybe()) {
        kel_array positions(false), colors(false);
        // The entries of both arrays are numbered from one, and each position has the colour with
        // the same number.
        ASSERT_TRUE(positions.set_double(1, 0.0) && positions.set_double(2, 1.0));
        ASSERT_TRUE(colors.set_color(1, colours[0]) && colors.set_color(2, colours[2]));
        o.set_gradient(std::int16_t(1 + random() % 3), kel_vector{0.5, 0.25, 0}, &positions, &colors);
    }
    if (maybe()) o.set_thickness(double(random() % 3));
    // The texts differ in length, so a spare may have to replace a longer text with a shorter one,
    // or the reverse.
    const char* words[] = {"C00017", "family:Arial-face:bold-size:9", "", "a much longer name than any other one"};
    if (maybe()) {
        kel_string t(words[random() % 4], std::int16_t(1 + random() % 3));
        o.set_font(&t);
    }
    if (maybe()) {
        kel_string t(words[random() % 4], std::int16_t(1 + random() % 3));
        o.set_id(&t);
    }
    if (maybe()) {
        kel_string t(words[random() % 4]);
        o.set_name(&t);
    }
    if (maybe()) o.set_group(std::int32_t(random() % 5), std::uint8_t(random() % 2));
    if (maybe()) o.set_state(1, 0, 1, 1, 7, 9);
    // This group is optional so that a source can do without it while a spare may have it; what
    // the spare had then has to disappear when the clone is made in it.
    if (own_records) {
        if (maybe()) o.clear_data();
        if (maybe()) o.set_display(nullptr, nullptr, nullptr);
        // The object is given itself as its entity, which needs no second object that would have
        // to outlive it.
        if (maybe()) o.set_entity(&o);
        if (maybe()) o.set_index(std::int32_t(1 + random() % 9));
        // The two getters are called for their effect: they leave computed measures behind in the
        // object.
        if (maybe()) (void)o.get_surface();
        if (maybe()) (void)o.get_centroid();
    }
}

kel_owned<kel_vpoly> random_poly(std::mt19937& random, bool own_records) {
    kel_owned<kel_vpoly> p = kel_make<kel_vpoly>();
    std::uniform_real_distribution<double> at(-50, 50);
    const std::uint32_t n = random() % 7;
    // EXPECT_TRUE is used because this function returns a value, and the ASSERT forms do not
    // compile in such a function.
    for (std::uint32_t i = 0; i < n; ++i) EXPECT_TRUE(p->add_point({at(random), at(random), 0}));
    // Closing is left to lines of at least three points, so the shapes include empty ones, single
    // points, open lines and polygons.
    if (n > 2 && random() % 2) p->close();
    give_random_style(*p, random, own_records);
    return p;
}

}  // namespace

// A copy made in a spare is the clone, whatever the spare held before:
// other records, records of its own (data, display, entity, index,
// measures), more, fewer or as many points. A spare of another class is
// left alone and a new copy made.
TEST(VPoly, CloneIntoASpareIsTheClone) {
    std::mt19937 random(602);
    for (int round = 0; round < 400; ++round) {
        // One source in three may have records of its own, while the spare may have them in every
        // round.
        kel_owned<kel_vpoly> source = random_poly(random, round % 3 == 0);
        kel_owned<kel_vpoly> spare = random_poly(random, true);
        if (round % 4 == 0) {
            // As many points: the spare's buffer is reused.
            kel_owned<kel_vpoly> same = kel_make<kel_vpoly>();
            ASSERT_TRUE(same->assign(*source));
            // The assignment gave it the source's style as well as its points. A new random style
            // makes the two differ again while the number of points stays equal.
            give_random_style(*same, random, true);
            spare = std::move(same);
        }
        kel_owned<kel_vect_object> fresh(source->clone());
        ASSERT_TRUE(fresh);
        // On success the result is the spare itself, which still belongs to its owner. That is why
        // it is held in a plain pointer; a second owner would release it twice.
        kel_vect_object* made = source->clone_into(spare.get());
        ASSERT_EQ(made, spare.get()) << round;
        // The whole objects are compared through their descriptions, so anything left over from
        // the spare's earlier life shows up as a difference from the fresh clone.
        EXPECT_EQ(everything_of(*made), everything_of(*fresh)) << round;
        // The source is untouched and a second use is a clone again.
        kel_vect_object* again = source->clone_into(spare.get());
        ASSERT_EQ(again, spare.get());
        EXPECT_EQ(everything_of(*again), everything_of(*fresh)) << round;
    }

    kel_owned<kel_vpoly> source = random_poly(random, false);
    // Without a spare the call has to make a new object, and this time the caller owns the result.
    kel_owned<kel_vect_object> plain(source->clone_into(nullptr));
    ASSERT_TRUE(plain);
    kel_owned<kel_vect_object> fresh(source->clone());
    EXPECT_EQ(everything_of(*plain), everything_of(*fresh));
    kel_owned<kel_vlayer> other = kel_make<kel_vlayer>();
    const std::string before = everything_of(*other);
    // Ownership is taken because a spare of the wrong class leads to a separate object. The check
    // that the two pointers differ matters for this too, since one object must not have two
    // owners.
    kel_owned<kel_vect_object> made(source->clone_into(other.get()));
    ASSERT_TRUE(made);
    EXPECT_NE(made.get(), other.get());
    EXPECT_EQ(everything_of(*made), everything_of(*fresh));
    EXPECT_EQ(everything_of(*other), before);
}
