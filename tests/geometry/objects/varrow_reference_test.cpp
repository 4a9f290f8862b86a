// Arrow outlines against shapely (tests/fixtures/geometry/arrows/
// gen_arrows.py): for each arrow of the table the fixture holds the outline
// shapely checked, whether shapely finds it a valid polygon, whether it
// contains the middle of the shaft, and its area. The outlines built now
// must be the ones checked, point for point.
//
// The script runs this test with OSTREL_ARROW_OUTLINES naming a file: the
// outlines and shaft middles are then written there instead of compared.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/objects/varrow.h"
#include "tests/support/fixtures.h"

namespace {

// One row holds the arguments of set_shape in their order, after a name that ties it to the
// fixture. The name must be unique and free of spaces, since the fixture is read word by word into
// a map.
struct arrow_case {
    const char* name;
    kel_vector start, end;
    double margin;
    // With 1 the bend is a distance, with 0 it is a radius.
    int meaning;
    double bend, width, head_factor, head_ratio;
};

const arrow_case cases[] = {
    {"straight", {0, 0}, {10, 0}, 1, 1, 0, 2, 2, 0.25},
    {"straight_slanted", {3, 4}, {-5, 12}, 0.5, 1, 0, 1.5, 3, 0.3},
    {"straight_headless", {0, 0}, {10, 0}, 1, 1, 0, 2, 3, 0},
    {"straight_wide_head", {100, 100}, {160, 130}, 2, 1, 0, 3, 5, 0.6},
    {"straight_margin_cut", {0, 0}, {10, 0}, 6, 1, 0, 1, 2, 0.25},
    {"straight_far_radius", {0, 0}, {10, 0}, 0, 1, 0.01, 1, 2, 0.25},
    {"curved_left_cw", {0, 0}, {10, 0}, 0, 1, 5, 2, 2, 0.25},
    {"curved_right_ccw", {0, 0}, {10, 0}, 0, 1, -5, 2, 2, 0.25},
    {"curved_flat", {0, 0}, {20, 0}, 0.5, 1, 1.5, 1, 2, 0.2},
    {"curved_major_arc", {0, 0}, {10, 0}, 0.5, 1, 8, 1, 2, 0.2},
    {"curved_radius_mode", {-12, 0}, {12, 0}, 0, 0, 13, 1, 2, 0.25},
    {"curved_radius_negative", {100, 50}, {120, 40}, 1, 0, -15, 2, 2.5, 0.3},
    {"curved_across_zero_ccw", {0, -10}, {0, 10}, 0.5, 1, -4, 1.5, 2, 0.25},
    {"curved_across_zero_cw", {0, 10}, {0, -10}, 0.5, 1, 4, 1.5, 2, 0.25},
    {"curved_headless", {0, 0}, {10, 0}, 1, 1, 3, 1, 2, 0},
    {"curved_long_head", {0, 0}, {30, 10}, 0, 1, 6, 2, 3, 0.6},
    {"curved_head_over_inner_edge_cw", {0, 0}, {10, 0}, 0.5, 1, 3, 1.5, 3, 0.9},
    {"curved_head_over_inner_edge_ccw", {0, 0}, {10, 0}, 0.5, 1, -2, 1.5, 2, 0.95},
    {"loop_cw", {10, 0}, {10, 0}, 0.5, 1, 4, 1, 2, 0.25},
    {"loop_ccw", {10, 0}, {10, 0}, 0.5, 1, -4, 1, 2, 0.25},
    {"loop_radius_mode", {-30, 20}, {-30, 20}, 1, 0, 5, 1.5, 2, 0.3},
};

// The point halfway along the shaft on the centre line.
kel_vector shaft_middle(const kel_varrow& a) {
    // A radius of 0 marks a straight arrow. The average of two opposite corners is a point on the
    // centre line, so the middle lies halfway between the tail and the base of the head.
    if (a.radius == 0) {
        const kel_vector tail = (a.tail_corner_a + a.tail_corner_b) / 2.0;
        const kel_vector base = (a.left_shaft_end + a.right_shaft_end) / 2.0;
        return (tail + base) / 2.0;
    }
    // The head takes up head_ratio of the sweep, counted back from the tip; K is the angle where
    // the shaft ends. With a start of 0, a tip of 100 and a ratio of 0.25, K is 75 and the middle
    // is at 37.5 degrees. The formula holds for both turning directions.
    const double K = a.tip_angle + (a.start_angle - a.tip_angle) * a.head_ratio;
    const double m = (a.start_angle + K) / 2 * std::numbers::pi / 180;
    return {a.centre.x + a.radius * std::cos(m), a.centre.y + a.radius * std::sin(m), 0};
}

kel_owned<kel_varrow> build(const arrow_case& c) {
    auto a = kel_make<kel_varrow>();
    a->set_shape(c.start, c.end, c.margin, c.meaning, c.bend, c.width, c.head_factor, c.head_ratio);
    return a;
}

struct checked {
    int count = 0;
    bool valid = false, contains = false;
    double area = 0;
    std::vector<kel_vector> points;
};

// A file that cannot be opened gives an empty map, which the size check in the test then reports.
std::map<std::string, checked> read_fixture(const std::string& path) {
    std::map<std::string, checked> out;
    std::ifstream in(path);
    std::string word;
    while (in >> word) {
        // A wrong point count puts the reader out of step, so the next word is not "case" and
        // reading stops with too few entries.
        if (word != "case") break;
        std::string name;
        checked c;
        int valid = 0, contains = 0;
        in >> name >> c.count >> valid >> contains >> c.area;
        c.valid = valid == 1;
        c.contains = contains == 1;
        for (int i = 0; i < c.count; ++i) {
            kel_vector p;
            in >> p.x >> p.y;
            c.points.push_back(p);
        }
        out[name] = c;
    }
    return out;
}

TEST(ArrowReference, OutlinesAreValidAndHoldTheirShaft) {
    // The variable only has to exist for the test to write instead of compare.
    if (const char* dump = std::getenv("OSTREL_ARROW_OUTLINES")) {
        FILE* f = std::fopen(dump, "w");
        ASSERT_TRUE(f);
        for (const arrow_case& c : cases) {
            auto a = build(c);
            const kel_vector mid = shaft_middle(*a);
            // Seventeen significant digits bring a double back exactly, so the script checks the
            // very points built here.
            std::fprintf(f, "case %s %u %.17g %.17g\n", c.name, a->count(), mid.x, mid.y);
            for (std::uint32_t i = 0; i < a->count(); ++i)
                std::fprintf(f, "%.17g %.17g\n", a->get_point(i).x, a->get_point(i).y);
        }
        std::fclose(f);
        // Nothing was compared in this mode, so the run counts as skipped and not as passed.
        GTEST_SKIP() << "outlines written to " << dump;
    }

    const auto fixture = read_fixture(ostrel_test::fixture_file("geometry/arrows/arrows.txt"));
    // Equal sizes, together with the lookup of each name below, mean the table and the fixture
    // hold the same arrows with none left over.
    ASSERT_EQ(fixture.size(), std::size(cases));
    for (const arrow_case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto found = fixture.find(c.name);
        ASSERT_NE(found, fixture.end());
        const checked& ref = found->second;
        // Both flags describe the stored outline. They speak for the one built now only because
        // its points are compared with the stored ones below.
        EXPECT_TRUE(ref.valid) << "shapely finds the outline invalid";
        EXPECT_TRUE(ref.contains) << "shapely finds the shaft's middle outside";
        auto a = build(c);
        // This one has to be fatal, as the loop uses the same index in both lists of points.
        ASSERT_EQ(static_cast<int>(a->count()), ref.count);
        for (std::uint32_t i = 0; i < a->count(); ++i) {
            const kel_vector p = a->get_point(i);
            // The tolerance grows with the coordinate: 1e-9 at 0, about 1e-7 at 100.
            EXPECT_NEAR(p.x, ref.points[i].x, 1e-9 * (1 + std::fabs(p.x))) << "point " << i;
            EXPECT_NEAR(p.y, ref.points[i].y, 1e-9 * (1 + std::fabs(p.y))) << "point " << i;
        }
        EXPECT_NEAR(a->compute_surface(), ref.area, 1e-9 * ref.area);
        // The same question is put to the library's own point test, on the outline as built now.
        EXPECT_TRUE(shaft_middle(*a).is_in_polygon(a->points(), a->count()));
        // A head that covers the inner edge leaves out the inner arc.
        const bool ccw = a->tip_angle > a->start_angle;
        if (a->radius > 0) {
            // Dropping the inner arc takes away 41 points, leaving 46 of 87 when the tip angle is
            // above the start angle and 47 of 88 otherwise.
            EXPECT_EQ(a->count(), (ccw ? 87u : 88u) - (a->inner_arc_dropped ? 41u : 0u));
        }
    }
}

}  // namespace
