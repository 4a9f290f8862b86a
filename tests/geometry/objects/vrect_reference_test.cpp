// Clipping polygons to rectangles against shapely (tests/fixtures/geometry/
// clip/gen_clip.py): hand-made shapes (concave, clockwise, a comb whose
// teeth the box cuts apart, points on the sides, far from the origin) and
// random star-shaped polygons. The clipped ring's area equals the area of
// shapely's intersection to 1e-9 relative (the zero-width bridges a
// concave shape leaves along the sides add none), its box equals the
// intersection's when that is one polygon and the input is convex (holds it
// otherwise), and every clipped point lies in the box. Rectangles turned into polygons and clipped by other rectangles
// give the areas of shapely's boxes and their intersections.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/objects/vpoly.h"
#include "geometry/objects/vrect.h"
#include "tests/support/fixtures.h"

namespace {

struct clip_case {
    std::string name;
    double box[4] = {0, 0, 0, 0};
    std::vector<kel_vector> ring;
    double box_area = 0, polygon_area = 0, clipped_area = 0;
    bool convex = false;
    enum { none, one, several } shape = none;
    double bounds[4] = {0, 0, 0, 0};
};

struct rect_pair {
    double a[4], b[4];
    double area, intersection;
};

struct rect_reference {
    std::vector<clip_case> cases;
    std::vector<rect_pair> pairs;
};

rect_reference read_rect_reference() {
    rect_reference ref;
    std::ifstream in(ostrel_test::fixture_file("geometry/clip/clip.txt"));
    EXPECT_TRUE(in) << "clip.txt missing";
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream s(line);
        std::string key;
        s >> key;
        if (key == "case") {
            ref.cases.emplace_back();
            std::getline(s >> std::ws, ref.cases.back().name);
            continue;
        }
        if (key == "rects") {
            rect_pair p;
            for (double& v : p.a) s >> v;
            for (double& v : p.b) s >> v;
            s >> p.area >> p.intersection;
            ref.pairs.push_back(p);
            continue;
        }
        clip_case& c = ref.cases.back();
        if (key == "box") {
            for (double& v : c.box) s >> v;
        } else if (key == "points") {
            std::size_t n = 0;
            s >> n;
            c.ring.resize(n);
            for (kel_vector& p : c.ring) s >> p.x >> p.y;
        } else if (key == "box_area") {
            s >> c.box_area;
        } else if (key == "polygon_area") {
            s >> c.polygon_area;
        } else if (key == "clipped_area") {
            s >> c.clipped_area;
        } else if (key == "convex") {
            int flag = 0;
            s >> flag;
            c.convex = flag != 0;
        } else if (key == "clipped_bounds") {
            std::string first;
            s >> first;
            if (first == "none") {
                c.shape = clip_case::none;
            } else if (first == "several") {
                c.shape = clip_case::several;
            } else {
                c.shape = clip_case::one;
                c.bounds[0] = std::stod(first);
                s >> c.bounds[1] >> c.bounds[2] >> c.bounds[3];
            }
        }
    }
    return ref;
}

bool close_relative(double a, double b, double scale) { return std::fabs(a - b) <= 1e-9 * scale; }

kel_owned<kel_vrect> rect_of(const double (&b)[4]) {
    auto r = kel_make<kel_vrect>();
    r->fit_into_box(kel_bounds({b[0], b[1], 0}, {b[2], b[3], 0}));
    return r;
}

TEST(VRectReference, ClippedAreasAgreeWithShapely) {
    const rect_reference ref = read_rect_reference();
    ASSERT_GE(ref.cases.size(), 50u);
    int several = 0, empty = 0;
    for (const clip_case& c : ref.cases) {
        auto rect = rect_of(c.box);
        auto poly = kel_make<kel_vpoly>();
        ASSERT_TRUE(poly->add_points(c.ring.data(), static_cast<std::uint32_t>(c.ring.size()))) << c.name;
        ASSERT_TRUE(poly->is_closed()) << c.name;
        ASSERT_TRUE(close_relative(poly->get_surface(), c.polygon_area, c.polygon_area)) << c.name;

        kel_owned<kel_vpoly> cut(rect->clip_polygon(poly.get()));
        ASSERT_TRUE(cut) << c.name;
        const double scale = std::max(c.clipped_area, c.box_area);
        if (c.shape == clip_case::none) {
            ++empty;
            EXPECT_TRUE(cut->count() == 0 || cut->get_surface() <= 1e-9 * scale) << c.name;
            continue;
        }
        ASSERT_GE(cut->count(), 4u) << c.name;
        EXPECT_TRUE(cut->is_closed()) << c.name;
        EXPECT_TRUE(close_relative(cut->get_surface(), c.clipped_area, c.clipped_area))
            << c.name << ": " << cut->get_surface() << " against " << c.clipped_area;
        // Inside the box, to the rounding of the stored offsets.
        const double size = (c.box[2] - c.box[0]) + (c.box[3] - c.box[1]);
        const double slack = 1e-9 * size;
        for (std::uint32_t i = 0; i < cut->count(); ++i) {
            const kel_vector p = cut->get_point(i);
            EXPECT_TRUE(p.x >= c.box[0] - slack && p.x <= c.box[2] + slack && p.y >= c.box[1] - slack &&
                        p.y <= c.box[3] + slack)
                << c.name << " point " << i;
        }
        if (c.shape == clip_case::one) {
            // A convex polygon gives exactly the intersection; a concave one
            // may also run along the sides to a corner of the box (the
            // bridges of the passes), so its box can only be larger.
            const double got[4] = {cut->bounds.min.x, cut->bounds.min.y, cut->bounds.max.x, cut->bounds.max.y};
            for (int k = 0; k < 4; ++k) {
                if (c.convex)
                    EXPECT_TRUE(close_relative(got[k], c.bounds[k], size)) << c.name << " bound " << k;
                else
                    EXPECT_TRUE(k < 2 ? got[k] <= c.bounds[k] + slack : got[k] >= c.bounds[k] - slack)
                        << c.name << " bound " << k;
            }
        } else {
            ++several;
        }
    }
    EXPECT_GT(several, 0) << "shapes the box cuts into pieces are among the cases";
    EXPECT_GT(empty, 0);
}

TEST(VRectReference, RectanglesAsPolygonsAgreeWithShapelyBoxes) {
    const rect_reference ref = read_rect_reference();
    ASSERT_FALSE(ref.pairs.empty());
    for (const rect_pair& p : ref.pairs) {
        auto a = rect_of(p.a);
        auto b = rect_of(p.b);
        kel_owned<kel_vpoly> polygon(a->to_polygon());
        ASSERT_TRUE(polygon);
        EXPECT_TRUE(close_relative(polygon->get_surface(), p.area, p.area));
        kel_owned<kel_vpoly> cut(b->clip_polygon(polygon.get()));
        ASSERT_TRUE(cut);
        const double got = cut->count() ? cut->get_surface() : 0.0;
        EXPECT_TRUE(close_relative(got, p.intersection, p.area)) << got << " against " << p.intersection;
    }
}

}  // namespace
