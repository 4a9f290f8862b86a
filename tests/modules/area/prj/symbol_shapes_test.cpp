/*
 * Checks the point outlines and box sizes that symbol codes stand for, then the format and drawn
 * size picked for image symbols. Each test calls the functions directly and compares what they
 * return with literal values or tables of rows, streaming the row's code or name so that a failure
 * in a loop can be traced. Two helpers reduce a point list to its bounds and its signed area. The
 * tests share no state, so they can run in any order.
 */
#include "modules/area/prj/symbol_shapes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "base/io/path.h"

namespace symbol_shapes_test {

namespace {

using kind = tq_symbol_member_kind;

// Rows of expected bounds fill this by position, so the order must stay least x, least y, greatest
// x, greatest y.
struct box {
    double x0, y0, x1, y1;
};

box bounds_of(const std::vector<kel_vector>& points) {
    // Starts from the first point, not from zero, so an outline lying wholly off the origin keeps
    // its true bounds; the list must therefore not be empty.
    box b{points.front().x, points.front().y, points.front().x, points.front().y};
    for (const kel_vector& p : points) {
        b.x0 = std::min(b.x0, p.x);
        b.y0 = std::min(b.y0, p.y);
        b.x1 = std::max(b.x1, p.x);
        b.y1 = std::max(b.y1, p.y);
    }
    return b;
}

// Shoelace area: positive when the outline turns anticlockwise.
double signed_area(const std::vector<kel_vector>& points) {
    double twice = 0;
    // Adds no closing edge, so the list must repeat its first point at the end. The unit square
    // (0,0) (1,0) (1,1) (0,1) (0,0) gives 0 + 1 + 1 + 0 = 2, halved to 1. Writing i + 1 < size
    // keeps an empty list from wrapping the unsigned count.
    for (std::size_t i = 0; i + 1 < points.size(); ++i)
        twice += points[i].x * points[i + 1].y - points[i + 1].x * points[i].y;
    return twice / 2;
}

// Every code gives members of the expected kinds; every polygon is closed
// and every ellipse or rectangle has its size; unknown codes give the circle.
TEST(BuiltinSymbols, MembersByCode) {
    struct row {
        std::int16_t code;
        std::vector<kind> kinds;
        std::vector<std::size_t> point_counts;  // per member, 0 for boxes
    };
    // Point counts include the repeated closing point: a triangle has 4, a star of five tips and
    // five notches 11. Codes 18, 100 and -5 lie outside the range 0 to 17.
    const std::vector<row> rows = {
        {0, {kind::ellipse}, {0}},
        {1, {kind::ellipse}, {0}},
        {2, {kind::ellipse}, {0}},
        {3, {kind::rectangle}, {0}},
        {4, {kind::rectangle}, {0}},
        {5, {kind::rectangle}, {0}},
        {6, {kind::polygon}, {4}},
        {7, {kind::polygon}, {4}},
        {8, {kind::polygon}, {11}},
        {9, {kind::polygon}, {13}},
        {10, {kind::ellipse, kind::polygon}, {0, 83}},
        {11, {kind::ellipse, kind::polygon}, {0, 81}},
        {12, {kind::polygon}, {43}},
        {13, {kind::polygon}, {13}},
        {14, {kind::polygon}, {13}},
        {15, {kind::polygon}, {13}},
        {16, {kind::polygon, kind::polygon}, {17, 75}},
        {17, {kind::polygon}, {12}},
        {18, {kind::ellipse}, {0}},
        {100, {kind::ellipse}, {0}},
        {-5, {kind::ellipse}, {0}},
    };
    for (const row& r : rows) {
        const auto members = tq_builtin_symbol_members(r.code);
        // Stops the test on a mismatch, since the loop below indexes the row's lists by member.
        ASSERT_EQ(members.size(), r.kinds.size()) << r.code;
        for (std::size_t i = 0; i < members.size(); ++i) {
            const tq_symbol_member& m = members[i];
            EXPECT_EQ(m.kind, r.kinds[i]) << r.code;
            EXPECT_EQ(m.points.size(), r.point_counts[i]) << r.code;
            if (m.kind == kind::polygon) {
                // Three corners and the closing point are the least a polygon with an area can
                // have; stopping here also keeps front() and back() off an empty list.
                ASSERT_GE(m.points.size(), 4u) << r.code;
                EXPECT_EQ(m.points.front().x, m.points.back().x) << r.code;
                EXPECT_EQ(m.points.front().y, m.points.back().y) << r.code;
                // Either turning direction passes; only an outline whose area cancels to zero
                // fails.
                EXPECT_NE(signed_area(m.points), 0.0) << r.code;
            } else {
                EXPECT_GT(m.width, 0.0) << r.code;
                EXPECT_GT(m.height, 0.0) << r.code;
            }
        }
    }
}

TEST(BuiltinSymbols, BoxShapesAreCentredWithTheirProportions) {
    struct row {
        std::int16_t code;
        double w, h;
    };
    for (const row& r : {row{0, 1, 1}, row{1, 1, 0.3}, row{2, 0.3, 1}, row{3, 1, 1}, row{4, 1, 0.3}, row{5, 0.3, 1}}) {
        const tq_symbol_member m = tq_builtin_symbol_members(r.code).front();
        EXPECT_EQ(m.centre.x, 0.0) << r.code;
        EXPECT_EQ(m.centre.y, 0.0) << r.code;
        EXPECT_DOUBLE_EQ(m.width, r.w) << r.code;
        EXPECT_DOUBLE_EQ(m.height, r.h) << r.code;
    }
}

TEST(BuiltinSymbols, TrianglesPointUpAndDown) {
    const auto up = tq_builtin_symbol_members(6).front().points;
    const auto down = tq_builtin_symbol_members(7).front().points;
    // The apex is the second point. An equilateral triangle of side 1 is sqrt(3)/2, about 0.866,
    // high, so the inverted one has its apex at 1 - 0.866 = 0.134.
    EXPECT_NEAR(up[1].y, std::sqrt(3.0) / 2, 1e-12);
    EXPECT_GT(up[1].y, up[0].y);  // apex above its base
    EXPECT_NEAR(down[1].y, 1 - std::sqrt(3.0) / 2, 1e-12);
    EXPECT_LT(down[1].y, down[0].y);  // apex below its base
    EXPECT_EQ(up[1].x, 0.5);
    EXPECT_EQ(down[1].x, 0.5);
}

TEST(BuiltinSymbols, StarsStartStraightUpAndAlternateRadii) {
    const auto five = tq_builtin_symbol_members(8).front().points;
    EXPECT_NEAR(five.front().x, 0.0, 1e-12);
    EXPECT_DOUBLE_EQ(five.front().y, 2.0);
    EXPECT_NEAR(five.back().x, 0.0, 1e-12);
    EXPECT_DOUBLE_EQ(five.back().y, 2.0);
    const box b = bounds_of(five);
    // With tips at radius 2 every 72 degrees from straight up, the widest reach 2 sin 72° = 1.902
    // and the lowest 2 cos 144° = -1.618.
    EXPECT_NEAR(b.x0, -1.902, 5e-4);
    EXPECT_NEAR(b.x1, 1.902, 5e-4);
    EXPECT_NEAR(b.y0, -1.618, 5e-4);
    EXPECT_DOUBLE_EQ(b.y1, 2.0);
    for (std::int16_t code : {8, 9}) {
        const auto points = tq_builtin_symbol_members(code).front().points;
        // Even indexes are tips, odd ones notches. The closing point is left out.
        for (std::size_t i = 0; i + 1 < points.size(); ++i)
            EXPECT_NEAR(std::hypot(points[i].x, points[i].y), i % 2 == 0 ? 2.0 : 1.0, 1e-12) << code << " " << i;
    }
}

// The drawn outlines keep the bounds and starting vertices of the symbol
// list, and the heads sit above the bodies.
TEST(BuiltinSymbols, FiguresAndHouseKeepTheirBoundsAndStart) {
    struct row {
        std::int16_t code;
        box bounds;
        std::vector<kel_vector> start;
    };
    const std::vector<row> rows = {
        {10, {0.046, 2.153, 3.598, 9.777}, {{1.7286161, 9.7770656}, {2.5239376, 9.7770656}, {2.6663832, 9.7770656}}},
        {11, {0.0, 0.0, 3.9247, 7.0773}, {{2.2869509, 7.0772529}, {2.6410594, 7.0256121}, {2.7935228, 6.9567577}}},
        {12,
         {-0.0263, 0.0132, 9.5879, 7.6024},
         {{4.7434864, 6.9723157}, {2.5371828, 6.123607}, {2.5359115, 7.6023856}}},
    };
    for (const row& r : rows) {
        const auto members = tq_builtin_symbol_members(r.code);
        // The last member is the body for 10 and 11, whose head comes first, and the only member
        // for 12.
        const auto& outline = members.back().points;
        const box b = bounds_of(outline);
        // The tolerance matches expected bounds written to three or four decimals, while the
        // starting vertices below must match as doubles.
        EXPECT_NEAR(b.x0, r.bounds.x0, 5e-4) << r.code;
        EXPECT_NEAR(b.y0, r.bounds.y0, 5e-4) << r.code;
        EXPECT_NEAR(b.x1, r.bounds.x1, 5e-4) << r.code;
        EXPECT_NEAR(b.y1, r.bounds.y1, 5e-4) << r.code;
        for (std::size_t i = 0; i < r.start.size(); ++i) {
            EXPECT_DOUBLE_EQ(outline[i].x, r.start[i].x) << r.code << " " << i;
            EXPECT_DOUBLE_EQ(outline[i].y, r.start[i].y) << r.code << " " << i;
        }
    }
    const auto man = tq_builtin_symbol_members(10);
    EXPECT_EQ(man[0].centre.x, 1.9);
    EXPECT_EQ(man[0].centre.y, 10.8);
    // The head's lower edge is its centre less half its height, and must clear the body's highest
    // point.
    EXPECT_GT(man[0].centre.y - man[0].height / 2, bounds_of(man[1].points).y1);
    const auto woman = tq_builtin_symbol_members(11);
    EXPECT_EQ(woman[0].centre.x, 2.0);
    EXPECT_EQ(woman[0].centre.y, 8.1);
    EXPECT_EQ(woman[0].width, 1.5);
    EXPECT_GT(woman[0].centre.y - woman[0].height / 2, bounds_of(woman[1].points).y1);
}

// One closed outline holds both circles, which must run in opposite directions for their areas to
// subtract; run alike, they would add up to about 265 pi instead of 23 pi.
TEST(BuiltinSymbols, ClockDialIsARingAroundItsHands) {
    const auto members = tq_builtin_symbol_members(16);
    EXPECT_EQ(members[0].points.front().x, 0.4655056);  // the hands come first
    const auto& dial = members[1].points;
    // Points 0 to 36 lie on the inner circle, 37 to 73 on the outer, and 74 returns to the inner
    // start. Circles of 36 even steps enclose 18 sin 10° · 23 = 71.89 against 72.26 for true ones,
    // within the 0.5 allowed below.
    for (std::size_t i = 0; i < dial.size(); ++i) {
        const double r = std::hypot(dial[i].x - 0.6, dial[i].y);
        EXPECT_NEAR(r, i < 37 || i == 74 ? 11.0 : 12.0, 1e-9) << i;
    }
    EXPECT_DOUBLE_EQ(dial[0].x, 11.6);
    // The shortened pi leaves this at about -0.000064 rather than zero, so a more exact pi in the
    // dial would fail here.
    EXPECT_DOUBLE_EQ(dial[37].y, 12 * std::sin(360 / 180.0 * 3.14159));  // the dial's own pi
    // The ring is 1 wide: its area is pi (12^2 - 11^2) to the polygon's error.
    EXPECT_NEAR(std::abs(signed_area(dial)), std::numbers::pi * 23, 0.5);
}

TEST(ImageSymbols, ReaderChosenByNameEnding) {
    struct row {
        const char* name;
        tq_image_symbol_format format;
    };
    // Letter case is ignored, only the last ending counts, and a name without a dot has none.
    for (const row& r :
         {row{"/pics/logo.jpeg", tq_image_symbol_format::jpeg}, row{"/pics/logo.JPG", tq_image_symbol_format::jpeg},
          row{"/pics/logo.Png", tq_image_symbol_format::png}, row{"/pics/logo.gif", tq_image_symbol_format::gif},
          row{"/pics/logo.bmp", tq_image_symbol_format::none}, row{"/pics/jpg", tq_image_symbol_format::none},
          row{"/pics/logo.gif.txt", tq_image_symbol_format::none}}) {
        kel_path path;
        ASSERT_TRUE(path.set_utf8_text(r.name, 3)) << r.name;
        EXPECT_EQ(tq_image_symbol_format_of(&path), r.format) << r.name;
    }
    EXPECT_EQ(tq_image_symbol_format_of(nullptr), tq_image_symbol_format::none);
}

TEST(ImageSymbols, TenWideKeepingProportions) {
    struct row {
        std::uint32_t w, h;
        double height;
    };
    // The height is 10 · h / w, so 100x300 gives 30; a zero width gives a square of 10, whatever
    // the height.
    for (const row& r : {row{200, 100, 5}, row{100, 300, 30}, row{10, 10, 10}, row{0, 50, 10}, row{0, 0, 10}}) {
        const kel_vector size = tq_image_symbol_size(r.w, r.h);
        EXPECT_EQ(size.x, 10.0) << r.w << "x" << r.h;
        EXPECT_DOUBLE_EQ(size.y, r.height) << r.w << "x" << r.h;
    }
    const kel_vector blank = tq_image_symbol_size(tq_image_symbol_blank_side, tq_image_symbol_blank_side);
    EXPECT_EQ(blank.y, 10.0);
}

}  // namespace

}  // namespace symbol_shapes_test
