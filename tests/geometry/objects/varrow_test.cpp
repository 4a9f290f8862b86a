// Arrows: parameters and their clamps, outlines worked out by hand for a
// straight arrow, curves bulging either way and a loop, the fall-backs to
// the straight arrow, moves and sizes carrying the parameters along, and a
// sweep of many arrows whose outlines must be simple polygons holding the
// middle of their shaft.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "base/graphics/color.h"
#include "geometry/objects/varrow.h"

namespace {

constexpr double pi = std::numbers::pi;

struct shape {
    kel_vector start, end;
    double margin = 0;
    int meaning = 1;  // 1: the bend is a distance, 0: a radius
    double bend = 0;
    double width = 0;
    double head_factor = 2;
    double head_ratio = 0.1;
};

kel_owned<kel_varrow> make_arrow(const shape& s) {
    auto a = kel_make<kel_varrow>();
    a->set_shape(s.start, s.end, s.margin, s.meaning, s.bend, s.width, s.head_factor, s.head_ratio);
    return a;
}

std::vector<kel_vector> outline(const kel_varrow& a) {
    std::vector<kel_vector> out;
    for (std::uint32_t i = 0; i < a.count(); ++i) out.push_back(a.get_point(i));
    return out;
}

kel_vector mirrored(const kel_vector& p) { return {p.x, -p.y, p.z}; }
kel_vector at(const kel_vector& c, double r, double angle) {
    return {c.x + r * std::cos(angle), c.y + r * std::sin(angle), 0};
}

#define EXPECT_NEAR_POINT(actual, expected, tolerance)   \
    do {                                                 \
        const kel_vector a_ = (actual), e_ = (expected); \
        EXPECT_NEAR(a_.x, e_.x, tolerance) << #actual;   \
        EXPECT_NEAR(a_.y, e_.y, tolerance) << #actual;   \
    } while (0)

// The point halfway along the shaft on the arrow's centre line: between the
// tail and the base of the head.
kel_vector shaft_midpoint(const kel_varrow& a) {
    if (a.radius == 0) {
        const kel_vector tail = (a.tail_corner_a + a.tail_corner_b) / 2.0;
        const kel_vector base = (a.left_shaft_end + a.right_shaft_end) / 2.0;
        return (tail + base) / 2.0;
    }
    const double A = a.start_angle, Bt = a.tip_angle;
    const double K = Bt + (A - Bt) * a.head_ratio;
    return at(a.centre, a.radius, (A + K) / 2 * pi / 180);
}

// The outline is a closed ring none of whose edges cross another properly.
// Repeated points are dropped first.
::testing::AssertionResult is_simple_ring(const std::vector<kel_vector>& ring) {
    std::vector<kel_vector> p;
    for (const kel_vector& q : ring)
        if (p.empty() || !(q.x == p.back().x && q.y == p.back().y)) p.push_back(q);
    if (p.size() < 4 || !(p.front().x == p.back().x && p.front().y == p.back().y))
        return ::testing::AssertionFailure() << "not a closed ring of " << p.size() << " points";
    const std::size_t n = p.size() - 1;
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 2; j < n; ++j) {
            if (i == 0 && j == n - 1) continue;
            if (kel_segments_cross(p[i], p[i + 1], p[j], p[j + 1]))
                return ::testing::AssertionFailure() << "edges " << i << " and " << j << " cross";
        }
    return ::testing::AssertionSuccess();
}

bool contains(const kel_varrow& a, const kel_vector& p) { return p.is_in_polygon(a.points(), a.count()); }

// ------------------------------------------------------------ parameters

TEST(Arrow, SetShapeClampsAndStores) {
    struct row {
        double margin, width, head_factor, head_ratio;
        double want_margin, want_width, want_factor, want_ratio;
    };
    const row rows[] = {
        {1, 2, 0.5, -0.2, 1, 2, 1, 0},
        {-3, -2, 7, 1.5, 3, 2, 5, 1},
        {0, 1, 3, 0.4, 0, 1, 3, 0.4},
    };
    for (const row& r : rows) {
        auto a = make_arrow({{0, 0}, {100, 0}, r.margin, 1, 0, r.width, r.head_factor, r.head_ratio});
        EXPECT_DOUBLE_EQ(a->margin, r.want_margin);
        EXPECT_DOUBLE_EQ(a->width, r.want_width);
        EXPECT_DOUBLE_EQ(a->head_factor, r.want_factor);
        EXPECT_DOUBLE_EQ(a->head_ratio, r.want_ratio);
    }
    // Only the low byte of the bend's meaning counts. A loop keeps the
    // meaning it was given.
    for (const auto& [meaning, distance] : {std::pair{1, true}, {0, false}, {256, false}, {0x101, true}}) {
        auto loop = make_arrow({{5, 5}, {5, 5}, 0.5, meaning, 4, 1, 2, 0.25});
        EXPECT_EQ(loop->bend_is_distance, distance) << meaning;
        EXPECT_DOUBLE_EQ(loop->radius, distance ? 2 : 4) << meaning;
    }
    auto a = kel_make<kel_varrow>();
    EXPECT_EQ(a->count(), 0u) << "a new arrow has no outline";
    EXPECT_TRUE(a->is_arrow());
    EXPECT_TRUE(a->is_poly());
}

// ------------------------------------------------------------ straight

TEST(Arrow, StraightOutlineWorkedByHand) {
    auto a = make_arrow({{0, 0}, {10, 0}, 1, 1, 0, 2, 2, 0.25});
    const std::vector<kel_vector> want = {{1, 1}, {1, -1}, {7, -1}, {7, -2}, {9, 0}, {7, 2}, {7, 1}, {1, 1}};
    ASSERT_EQ(a->count(), 8u);
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR_POINT(a->get_point(i), want[i], 1e-12);
    EXPECT_TRUE(a->is_closed());
    EXPECT_NEAR_POINT(a->get_anchor_point(), kel_vector(5, 0), 1e-12);
    EXPECT_NEAR(a->compute_surface(), 6 * 2 + 2 * 4 / 2.0, 1e-12);
    EXPECT_DOUBLE_EQ(a->start_angle, 180);
    EXPECT_DOUBLE_EQ(a->tip_angle, 360);

    // A slanted arrow: the same shape turned, its box the outline's.
    auto b = make_arrow({{2, 3}, {2 + 6, 3 + 8}, 1, 1, 0, 2, 2, 0.25});
    const kel_vector u{0.6, 0.8}, n{-0.8, 0.6};
    EXPECT_NEAR_POINT(b->get_point(0), kel_vector(2, 3) + 1 * u + 1 * n, 1e-12);
    EXPECT_NEAR_POINT(b->get_point(4), kel_vector(2, 3) + 9 * u, 1e-12);
    EXPECT_NEAR_POINT(b->get_point(3), kel_vector(2, 3) + 7 * u - 2 * n, 1e-12);
}

TEST(Arrow, StraightHeadAndMarginLimits) {
    // Without a head: a rectangle between the margins, the tip in the middle
    // of its far side.
    auto flat = make_arrow({{0, 0}, {10, 0}, 1, 1, 0, 2, 3, 0});
    const std::vector<kel_vector> rectangle = {{1, 1}, {1, -1}, {9, -1}, {9, -1}, {9, 0}, {9, 1}, {9, 1}, {1, 1}};
    ASSERT_EQ(flat->count(), 8u);
    for (std::size_t i = 0; i < rectangle.size(); ++i) EXPECT_NEAR_POINT(flat->get_point(i), rectangle[i], 1e-12);

    // A head over the whole length: no shaft, the head's base at the near
    // margin.
    auto head = make_arrow({{0, 0}, {10, 0}, 1, 1, 0, 2, 2, 1});
    EXPECT_NEAR_POINT(head->right_shaft_end, kel_vector(1, -1), 1e-12);
    EXPECT_NEAR_POINT(head->right_head_corner, kel_vector(1, -2), 1e-12);
    EXPECT_NEAR_POINT(head->tip, kel_vector(9, 0), 1e-12);

    // A margin longer than half the arrow is cut to 95 % of it.
    auto cut = make_arrow({{0, 0}, {10, 0}, 6, 1, 0, 2, 2, 0.25});
    EXPECT_DOUBLE_EQ(cut->margin, 4.75);
    EXPECT_NEAR_POINT(cut->tip, kel_vector(5.25, 0), 1e-12);
}

// ------------------------------------------------------------ curves

// From (0, 0) to (10, 0) with a bend of 5 as a distance: a half circle about
// (5, 0) of radius 5 bulging up (left), run clockwise. Width 2 (edges at
// radius 4 and 6), head factor 2 (head corners 2 either side of the centre
// line), head ratio 0.25 (the head's base at 45 degrees). The head's base
// runs through Q = 5 e(45) square to the chord from Q to the tip (10, 0),
// that is along e(22.5); it meets the circle of radius r where
// t^2 + 2 b t + 25 - r^2 = 0 with b = 5 cos(22.5).
struct half_circle_case {
    kel_vector centre{5, 0};
    kel_vector Q = at({0, 0}, 5, pi / 4);
    kel_vector N = at({0, 0}, 1, pi / 8);
    double b = 5 * std::cos(pi / 8);
    kel_vector left_head = centre + Q + 2 * N;
    kel_vector right_head = centre + Q - 2 * N;
    kel_vector outer = centre + Q + (-b + std::sqrt(b * b + 11)) * N;
    kel_vector inner = centre + Q + (-b + std::sqrt(b * b - 9)) * N;
};

TEST(Arrow, CurvedLeftRunsClockwise) {
    const half_circle_case w;
    auto a = make_arrow({{0, 0}, {10, 0}, 0, 1, 5, 2, 2, 0.25});
    EXPECT_DOUBLE_EQ(a->radius, 5);
    EXPECT_NEAR_POINT(a->centre, w.centre, 1e-12);
    EXPECT_NEAR(a->start_angle, 180, 1e-9);
    EXPECT_NEAR(a->tip_angle, 0, 1e-9);
    EXPECT_NEAR_POINT(a->tail_corner_a, kel_vector(-1, 0), 1e-12);
    EXPECT_NEAR_POINT(a->tail_corner_b, kel_vector(1, 0), 1e-12);
    EXPECT_NEAR_POINT(a->tip, kel_vector(10, 0), 1e-12);
    // Clockwise, the left side is the outer one.
    EXPECT_NEAR_POINT(a->left_head_corner, w.left_head, 1e-9);
    EXPECT_NEAR_POINT(a->right_head_corner, w.right_head, 1e-9);
    EXPECT_NEAR_POINT(a->left_shaft_end, w.outer, 1e-9);
    EXPECT_NEAR_POINT(a->right_shaft_end, w.inner, 1e-9);
    EXPECT_NEAR(a->left_end_angle, std::atan2(w.outer.y, w.outer.x - 5) * 180 / pi, 1e-9);
    EXPECT_NEAR(a->right_end_angle, std::atan2(w.inner.y, w.inner.x - 5) * 180 / pi, 1e-9);
    EXPECT_FALSE(a->inner_arc_dropped);
    EXPECT_NEAR_POINT(a->get_anchor_point(), kel_vector(5, 5), 1e-12);

    // Tail, outer edge from 180 degrees down to the left shaft end, head,
    // inner edge back up to 180 degrees, tail.
    const std::vector<kel_vector> p = outline(*a);
    ASSERT_EQ(p.size(), 88u);
    EXPECT_NEAR_POINT(p[0], kel_vector(-1, 0), 1e-12);
    const double a3 = a->left_end_angle * pi / 180, a4 = a->right_end_angle * pi / 180;
    for (int i = 0; i < 40; ++i) {
        EXPECT_NEAR_POINT(p[1 + i], at(w.centre, 6, pi - i * (pi - a3) / 40), 1e-9);
        EXPECT_NEAR_POINT(p[46 + i], at(w.centre, 4, a4 + i * (pi - a4) / 40), 1e-9);
    }
    EXPECT_NEAR_POINT(p[41], w.outer, 1e-9);
    EXPECT_NEAR_POINT(p[42], w.left_head, 1e-9);
    EXPECT_NEAR_POINT(p[43], kel_vector(10, 0), 1e-12);
    EXPECT_NEAR_POINT(p[44], w.right_head, 1e-9);
    EXPECT_NEAR_POINT(p[45], w.inner, 1e-9);
    EXPECT_NEAR_POINT(p[86], kel_vector(1, 0), 1e-12);
    EXPECT_NEAR_POINT(p[87], kel_vector(-1, 0), 1e-12);
    EXPECT_TRUE(is_simple_ring(p));
}

TEST(Arrow, CurvedRightRunsCounterClockwise) {
    // The mirror image of the clockwise case: the left side is now the inner
    // one, and the outline starts along the inner edge.
    const half_circle_case w;
    auto a = make_arrow({{0, 0}, {10, 0}, 0, 1, -5, 2, 2, 0.25});
    EXPECT_NEAR(a->start_angle, 180, 1e-9);
    EXPECT_NEAR(a->tip_angle, 360, 1e-9);
    EXPECT_NEAR_POINT(a->left_head_corner, mirrored(w.right_head), 1e-9);
    EXPECT_NEAR_POINT(a->right_head_corner, mirrored(w.left_head), 1e-9);
    EXPECT_NEAR_POINT(a->left_shaft_end, mirrored(w.inner), 1e-9);
    EXPECT_NEAR_POINT(a->right_shaft_end, mirrored(w.outer), 1e-9);
    EXPECT_NEAR(a->left_end_angle, 360 - std::atan2(w.inner.y, w.inner.x - 5) * 180 / pi, 1e-9);
    EXPECT_NEAR(a->right_end_angle, 360 - std::atan2(w.outer.y, w.outer.x - 5) * 180 / pi, 1e-9);
    EXPECT_NEAR_POINT(a->get_anchor_point(), kel_vector(5, -5), 1e-12);

    const std::vector<kel_vector> p = outline(*a);
    ASSERT_EQ(p.size(), 87u);
    EXPECT_NEAR_POINT(p[0], kel_vector(-1, 0), 1e-12);
    // The inner edge starts at the tail.
    EXPECT_NEAR_POINT(p[1], kel_vector(1, 0), 1e-12);
    EXPECT_NEAR_POINT(p[20], at(w.centre, 4, pi + 19 * (a->left_end_angle * pi / 180 - pi) / 40), 1e-9);
    EXPECT_NEAR_POINT(p[41], mirrored(w.inner), 1e-9);
    EXPECT_NEAR_POINT(p[43], kel_vector(10, 0), 1e-12);
    EXPECT_NEAR_POINT(p[45], mirrored(w.outer), 1e-9);
    // The outer edge starts at the right shaft end.
    EXPECT_NEAR_POINT(p[46], mirrored(w.outer), 1e-9);
    EXPECT_NEAR_POINT(p[86], kel_vector(-1, 0), 1e-12);
    // The same outline as the clockwise one, mirrored.
    auto cw = make_arrow({{0, 0}, {10, 0}, 0, 1, 5, 2, 2, 0.25});
    EXPECT_NEAR(a->compute_surface(), cw->compute_surface(), 1e-9);
    EXPECT_TRUE(is_simple_ring(p));
}

TEST(Arrow, LoopWorkedByHand) {
    // Start and end at (10, 0), bend 4 as a distance: a circle of radius 2
    // about (10, 2) run clockwise from the bottom. Width 1, head factor 2
    // (corners 1 either side), head ratio 0.25: the head's base at 0
    // degrees, Q = (2, 0) from the centre, the tip T = (0, -2), the base
    // along N = (1, -1) / sqrt 2; the edges meet radius r where
    // t^2 + 2 sqrt2 t + 4 - r^2 = 0.
    auto a = make_arrow({{10, 0}, {10, 0}, 0, 1, 4, 1, 2, 0.25});
    const kel_vector c{10, 2}, Q{2, 0}, N{1 / std::sqrt(2.0), -1 / std::sqrt(2.0)};
    const double r2 = std::sqrt(2.0);
    EXPECT_DOUBLE_EQ(a->radius, 2);
    EXPECT_NEAR_POINT(a->centre, c, 1e-12);
    EXPECT_DOUBLE_EQ(a->start_angle, 270);
    EXPECT_DOUBLE_EQ(a->tip_angle, -90);
    EXPECT_NEAR_POINT(a->tail_corner_a, kel_vector(10, -0.5), 1e-12);
    EXPECT_NEAR_POINT(a->tail_corner_b, kel_vector(10, 0.5), 1e-12);
    EXPECT_NEAR_POINT(a->tip, kel_vector(10, 0), 1e-12);
    EXPECT_NEAR_POINT(a->left_head_corner, c + Q + N, 1e-12);
    EXPECT_NEAR_POINT(a->right_head_corner, c + Q - N, 1e-12);
    const kel_vector outer = Q + (-r2 + std::sqrt(4.25)) * N;
    const kel_vector inner = Q + (-r2 + 0.5) * N;
    EXPECT_NEAR_POINT(a->left_shaft_end, c + outer, 1e-12);
    EXPECT_NEAR_POINT(a->right_shaft_end, c + inner, 1e-12);
    EXPECT_NEAR(a->left_end_angle, 360 + std::atan2(outer.y, outer.x) * 180 / pi, 1e-9);
    EXPECT_NEAR(a->right_end_angle, std::atan2(inner.y, inner.x) * 180 / pi, 1e-9);
    EXPECT_EQ(a->count(), 88u);
    // The anchor is the top of the loop.
    EXPECT_NEAR_POINT(a->get_anchor_point(), kel_vector(10, 4), 1e-12);
}

TEST(Arrow, LoopsAndTheirBends) {
    // The same loop from a radius of 2; a loop keeps its bend's meaning.
    auto distance = make_arrow({{10, 0}, {10, 0}, 0.5, 1, 4, 1, 2, 0.25});
    auto radius = make_arrow({{10, 0}, {10, 0}, 0.5, 0, 2, 1, 2, 0.25});
    EXPECT_FALSE(radius->bend_is_distance);
    ASSERT_EQ(distance->count(), radius->count());
    for (std::uint32_t i = 0; i < distance->count(); ++i)
        EXPECT_NEAR_POINT(radius->get_point(i), distance->get_point(i), 1e-12);
    EXPECT_TRUE(is_simple_ring(outline(*distance)));
    EXPECT_TRUE(contains(*distance, shaft_midpoint(*distance)));

    // A negative bend turns the other way round, the centre still above.
    auto ccw = make_arrow({{10, 0}, {10, 0}, 0.5, 1, -4, 1, 2, 0.25});
    EXPECT_NEAR(ccw->start_angle, -90 + 0.25 * 180 / pi, 1e-9);
    EXPECT_EQ(ccw->count(), 87u);
    EXPECT_NEAR_POINT(ccw->centre, kel_vector(10, 2), 1e-12);

    // Without a bend the loop takes s / 50 (s = 20 here).
    auto small = make_arrow({{10, 0}, {10, 0}, 0, 1, 0, 0.1, 2, 0.25});
    EXPECT_DOUBLE_EQ(small->bend, 0.4);
    EXPECT_DOUBLE_EQ(small->radius, 0.2);

    // At the origin the scale is 0: the arrow stays a degenerate straight
    // one.
    auto origin = make_arrow({{0, 0}, {0, 0}, 0, 1, 3, 1, 2, 0.25});
    EXPECT_EQ(origin->count(), 8u);
    EXPECT_DOUBLE_EQ(origin->bend, 0);
}

TEST(Arrow, BendMeaningsAndStraightFallbacks) {
    // A radius of 0 is raised to half the chord and bulges right: the half
    // circle of a bend of -5 as a distance.
    auto raised = make_arrow({{0, 0}, {10, 0}, 0, 0, 0, 2, 2, 0.25});
    auto half = make_arrow({{0, 0}, {10, 0}, 0, 1, -5, 2, 2, 0.25});
    EXPECT_DOUBLE_EQ(raised->bend, -5);
    ASSERT_EQ(raised->count(), half->count());
    for (std::uint32_t i = 0; i < half->count(); ++i)
        EXPECT_NEAR_POINT(raised->get_point(i), half->get_point(i), 1e-12);

    // A radius of 13 over a chord of 24: the shorter arc, 8 from the chord.
    auto r13 = make_arrow({{-12, 0}, {12, 0}, 0, 0, 13, 1, 2, 0.25});
    EXPECT_DOUBLE_EQ(r13->radius, 13);
    EXPECT_NEAR_POINT(r13->centre, kel_vector(0, -5), 1e-12);
    EXPECT_NEAR(r13->bend, 8, 1e-12);
    EXPECT_NEAR_POINT(r13->get_anchor_point(), kel_vector(0, 8), 1e-12);

    struct row {
        const char* what;
        shape s;
        bool straight;
    };
    // s = 10 for these points, so a radius above 60 is drawn straight.
    const row rows[] = {
        {"distance 0.01: radius 1250", {{0, 0}, {10, 0}, 0, 1, 0.01, 1, 2, 0.25}, true},
        {"distance 0.25: radius 50.1", {{0, 0}, {10, 0}, 0, 1, 0.25, 1, 2, 0.25}, false},
        {"radius 61", {{0, 0}, {10, 0}, 0, 0, 61, 1, 2, 0.25}, true},
        {"radius 59", {{0, 0}, {10, 0}, 0, 0, -59, 1, 2, 0.25}, false},
        {"head over the whole arc", {{0, 0}, {10, 0}, 0, 1, 3, 1, 2, 1}, true},
    };
    for (const row& r : rows) {
        auto a = make_arrow(r.s);
        EXPECT_EQ(a->count(), r.straight ? 8u : 87u + (r.s.bend > 0)) << r.what;
        if (r.straight) {
            EXPECT_EQ(a->bend, 0) << r.what;
            EXPECT_TRUE(a->bend_is_distance) << r.what;
            EXPECT_EQ(a->radius, 0) << r.what;
            EXPECT_NEAR_POINT(a->tip, kel_vector(10, 0), 1e-12);
        }
    }
}

TEST(Arrow, CurvedMarginAndHeadlessBand) {
    // A margin longer than half the arc (5 pi / 2) is cut to 95 % of it.
    auto cut = make_arrow({{0, 0}, {10, 0}, 9, 1, 5, 1, 2, 0.25});
    EXPECT_NEAR(cut->margin, 0.95 * 5 * pi / 2, 1e-12);

    // Without a head: a band between the margins, the tip in the middle of
    // its far end; the margin of 5 pi / 10 takes 18 degrees at each end.
    auto band = make_arrow({{0, 0}, {10, 0}, 5 * pi / 10, 1, 5, 2, 3, 0});
    EXPECT_NEAR(band->start_angle, 162, 1e-9);
    EXPECT_NEAR(band->tip_angle, 18, 1e-9);
    EXPECT_NEAR_POINT(band->tip, at({5, 0}, 5, pi / 10), 1e-12);
    EXPECT_NEAR_POINT(band->left_shaft_end, at({5, 0}, 6, pi / 10), 1e-12);
    EXPECT_NEAR_POINT(band->right_shaft_end, at({5, 0}, 4, pi / 10), 1e-12);
    EXPECT_NEAR(band->left_end_angle, 18, 1e-9);
    EXPECT_EQ(band->count(), 88u);
    EXPECT_TRUE(is_simple_ring(outline(*band)));
    // Between radii 4 and 6 over 144 degrees, each edge 40 chords.
    EXPECT_NEAR(band->compute_surface(), (36 - 16) / 2.0 * 40 * std::sin(0.8 * pi / 40), 1e-9);
}

// ------------------------------------------------------------ moving and sizing

// The outline rebuilt from the parameters lands where the moved or scaled
// outline stands.
void expect_rebuild_keeps(kel_varrow& a, const char* what) {
    const std::vector<kel_vector> before = outline(a);
    const kel_vector anchor = a.get_anchor_point();
    a.set_bend(a.bend);
    const std::vector<kel_vector> after = outline(a);
    ASSERT_EQ(before.size(), after.size()) << what;
    for (std::size_t i = 0; i < before.size(); ++i) EXPECT_NEAR_POINT(after[i], before[i], 1e-9);
    EXPECT_NEAR_POINT(a.get_anchor_point(), anchor, 1e-9);
}

TEST(Arrow, MovesAndSizesCarryTheParameters) {
    const shape shapes[] = {
        {{0, 0}, {10, 0}, 1, 1, 0, 2, 2, 0.25},
        {{1, 2}, {7, 10}, 0.5, 1, 3, 1, 3, 0.3},
        {{-4, 1}, {6, -2}, 0, 0, -8, 1, 2, 0.2},
        {{10, 0}, {10, 0}, 0.5, 1, 4, 1, 2, 0.25},
    };
    for (const shape& s : shapes) {
        auto a = make_arrow(s);
        a->set_thickness(0.5);
        const kel_vector anchor = a->get_anchor_point();
        a->translate({3, -2, 0});
        EXPECT_NEAR_POINT(a->start_point, s.start + kel_vector(3, -2), 1e-12);
        EXPECT_NEAR_POINT(a->get_anchor_point(), anchor + kel_vector(3, -2), 1e-12);
        expect_rebuild_keeps(*a, "translated");

        a->move_to({100, 50, 0});
        EXPECT_DOUBLE_EQ(a->bounds.min.x, 100);
        expect_rebuild_keeps(*a, "moved");

        // Twice as large about the corner of the box without its stroke
        // margin (a quarter on each side): every length doubles.
        const kel_bounds b = a->bounds;
        const double w = a->width, m = a->margin;
        a->fit_into_box(kel_bounds(b.min, b.min + 2 * (b.max - b.min) - kel_vector(0.5, 0.5)));
        EXPECT_NEAR(a->width, 2 * w, 1e-9);
        EXPECT_NEAR(a->margin, 2 * m, 1e-9);
        expect_rebuild_keeps(*a, "scaled");
    }

    // A straight arrow along x stretched on x alone: longer, no wider, and
    // exactly what a rebuild makes.
    auto a = make_arrow({{0, 0}, {10, 0}, 1, 1, 0, 2, 2, 0.25});
    a->fit_into_box(kel_bounds({1, -2, 0}, {25, 2, 0}));
    EXPECT_NEAR_POINT(a->start_point, kel_vector(-2, 0), 1e-12);
    EXPECT_NEAR_POINT(a->end_point, kel_vector(28, 0), 1e-12);
    EXPECT_DOUBLE_EQ(a->width, 2);
    EXPECT_DOUBLE_EQ(a->margin, 3);
    expect_rebuild_keeps(*a, "stretched");

    // Editing a vertex changes the outline only.
    auto v = make_arrow({{0, 0}, {10, 0}, 1, 1, 0, 2, 2, 0.25});
    v->move_handle(5, 0, 3);
    EXPECT_NEAR_POINT(v->get_point(4), kel_vector(9, 3), 1e-12);
    EXPECT_NEAR_POINT(v->end_point, kel_vector(10, 0), 1e-12);
    v->set_bend(0);
    EXPECT_NEAR_POINT(v->get_point(4), kel_vector(9, 0), 1e-12);
}

TEST(Arrow, RadiusModeRebuildsTheSameArc) {
    // A curved build in radius mode keeps the arc it made: setting the same
    // points again, or replaying the stored bend as an undo does, gives the
    // same outline and not a half circle.
    auto a = make_arrow({{0, 0}, {10, 0}, 0.5, 0, 9, 1, 2, 0.25});
    const std::vector<kel_vector> first = outline(*a);
    EXPECT_TRUE(a->bend_is_distance);
    EXPECT_NEAR(a->bend, 9 - std::sqrt(81 - 25), 1e-12);
    a->set_points(a->start_point, a->end_point);
    a->set_bend(a->bend);
    const std::vector<kel_vector> again = outline(*a);
    ASSERT_EQ(first.size(), again.size());
    for (std::size_t i = 0; i < first.size(); ++i) EXPECT_NEAR_POINT(again[i], first[i], 1e-9);
    EXPECT_DOUBLE_EQ(a->radius, 9);
}

TEST(Arrow, CloneCarriesEverything) {
    auto a = make_arrow({{1, 2}, {7, 10}, 0.5, 1, 3, 1, 3, 0.3});
    a->set_fill_color(kel_color_pool_get_rgb(10, 20, 30));
    kel_owned<kel_varrow> c(a->clone());
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->is_arrow());
    EXPECT_EQ(outline(*c).size(), a->count());
    for (std::uint32_t i = 0; i < a->count(); ++i) EXPECT_NEAR_POINT(c->get_point(i), a->get_point(i), 0);
    EXPECT_EQ(c->get_fill_color()->color, a->get_fill_color()->color);
    EXPECT_DOUBLE_EQ(c->radius, a->radius);
    EXPECT_DOUBLE_EQ(c->head_ratio, 0.3);
    EXPECT_NEAR_POINT(c->get_anchor_point(), a->get_anchor_point(), 0);
    c->set_bend(-3);
    EXPECT_DOUBLE_EQ(a->bend, 3) << "the copy is independent";
}

TEST(Arrow, ValuesThatAreNotFiniteLeaveNoOutline) {
    const double nan = std::nan("");
    const double inf = INFINITY;
    const shape shapes[] = {
        {{nan, 0}, {10, 0}, 0, 1, 0, 1, 2, 0.25}, {{0, 0}, {inf, 0}, 0, 1, 3, 1, 2, 0.25},
        {{0, 0}, {10, 0}, nan, 1, 3, 1, 2, 0.25}, {{0, 0}, {10, 0}, 0, 1, nan, 1, 2, 0.25},
        {{0, 0}, {10, 0}, 0, 0, inf, 1, 2, 0.25}, {{0, 0}, {10, 0}, 0, 1, 3, inf, 2, nan},
        {{5, 5}, {5, 5}, 0, 1, inf, 1, 2, 0.25},
    };
    for (const shape& s : shapes) {
        auto a = make_arrow(s);
        for (std::uint32_t i = 0; i < a->count(); ++i) {
            EXPECT_TRUE(std::isfinite(a->get_point(i).x));
            EXPECT_TRUE(std::isfinite(a->get_point(i).y));
        }
    }
}

// ------------------------------------------------------------ sweep

// Many arrows of sensible proportions (the band narrower than its radius,
// the head narrower than the bend, a loop's head on at most half of the
// loop): each outline is a simple ring that holds the middle of the shaft,
// with the point count of its kind, and a curved arrow's anchor is the
// middle of its arc.
TEST(Arrow, SweepOfOutlinesIsSimpleAndHoldsTheShaft) {
    std::mt19937 random(20240611);
    std::uniform_real_distribution<double> coordinate(-500, 500), unit(0, 1);
    int curved = 0, straight = 0, loops = 0, dropped = 0;
    for (int k = 0; k < 3000; ++k) {
        shape s;
        s.start = {coordinate(random), coordinate(random)};
        const double L = 5 + 200 * unit(random);
        const double direction = 2 * pi * unit(random);
        const bool loop = k % 10 == 0;
        s.end = loop ? s.start : s.start + kel_vector(L * std::cos(direction), L * std::sin(direction));
        s.meaning = k % 3 == 0 ? 0 : 1;
        const double sign = unit(random) < 0.5 ? -1 : 1;
        s.bend = k % 7 == 0 && !loop ? 0 : sign * L * (s.meaning ? 0.05 + 0.9 * unit(random) : 0.55 + 2 * unit(random));
        s.head_ratio = 0.05 + (loop ? 0.45 : 0.9) * unit(random);
        s.head_factor = 1 + 2 * unit(random);
        s.margin = L * 0.1 * unit(random);
        // Narrow enough for the tightest circle these bends make.
        const double tightest = loop ? std::fabs(s.bend) / (s.meaning ? 2 : 1) : L / 2;
        s.width = (0.05 + 0.25 * unit(random)) * tightest / s.head_factor;
        auto a = make_arrow(s);
        const std::string what = "case " + std::to_string(k);
        ASSERT_GE(a->count(), 8u) << what;
        const std::vector<kel_vector> p = outline(*a);
        EXPECT_TRUE(is_simple_ring(p)) << what;
        EXPECT_TRUE(contains(*a, shaft_midpoint(*a))) << what;
        if (a->radius == 0) {
            ++straight;
            EXPECT_EQ(p.size(), 8u) << what;
            continue;
        }
        const bool ccw = a->tip_angle > a->start_angle;
        const std::size_t want = (ccw ? 87u : 88u) - (a->inner_arc_dropped ? 41u : 0u);
        EXPECT_EQ(p.size(), want) << what;
        dropped += a->inner_arc_dropped;
        if (loop) {
            ++loops;
            continue;
        }
        ++curved;
        // The middle of the arc is the bulge: the chord's middle moved by
        // the bend along the left normal.
        const kel_vector u = (s.end - s.start) / (s.end - s.start).length();
        const kel_vector bulge = (s.start + s.end) / 2.0 + a->bend * u.perpendicular();
        EXPECT_NEAR_POINT(a->get_anchor_point(), bulge, 1e-7 * (a->radius + 1));
    }
    EXPECT_GT(curved, 1000);
    EXPECT_GT(straight, 200);
    EXPECT_GT(loops, 200);
    std::printf("straight %d, curved %d, loops %d, inner edge left out %d\n", straight, curved, loops, dropped);
}

}  // namespace
