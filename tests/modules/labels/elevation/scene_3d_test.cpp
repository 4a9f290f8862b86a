// The elevation module's scenes: the projection, the camera and the corner
// means against numbers made once with numpy, the peaks of Gaussians
// against scipy's strict maximum filter, prisms and peaks built by the
// module (heights read back through the plan view), the depth order, and
// what bad input and a stop leave.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "base/graphics/color.h"
#include "base/tree/data_tree.h"
#include "geometry/objects/vpoly.h"
#include "modules/labels/elevation/scene_3d.h"
#include "tests/modules/labels/elevation/elevation_test_support.h"

namespace scene_3d_test {

using elevation_test::map_object;
using elevation_test::reference_rows;
using elevation_test::scene_setup;
using elevation_test::shape;

// kel_space::project_point as numpy computes it, a point behind the eye
// included (its distance becomes 0.01).
TEST(ElevationScene, ProjectionMatchesReference) {
    const auto rows = reference_rows("project");
    ASSERT_GE(rows.size(), 30u);
    for (const auto& r : rows) {
        ASSERT_EQ(r.size(), 14u);
        kel_space space;
        space.set_view(r[0], r[1], r[2]);
        space.center3d = kel_vector(r[3], r[4], r[5]);
        space.center2d = kel_vector(r[6], r[7], 0);
        kel_vector out;
        space.project_point(kel_vector(r[8], r[9], r[10]), out);
        // Within 1e-9 of the picture's extent.
        const double scale = 1e-9 * std::max({1.0, std::fabs(r[11]), std::fabs(r[12])});
        EXPECT_NEAR(out.x, r[11], scale) << "phi " << r[0] << " teta " << r[1];
        EXPECT_NEAR(out.y, r[12], scale) << "phi " << r[0] << " teta " << r[1];
        EXPECT_NEAR(out.z, r[13], 1e-9 * std::max(1.0, std::fabs(r[13])));
    }
}

// The camera: image centre beside the map, scene centre, and the ray made
// five diagonals when the camera stands in the scene or the ray is
// automatic.
TEST(ElevationScene, CameraPlacementMatchesReference) {
    for (const auto& r : reference_rows("camera")) {
        ASSERT_EQ(r.size(), 23u);
        kel_space space;
        space.set_view(r[12], r[13], r[14]);
        bool automatic = r[15] != 0;
        const kel_bounds map_box({r[0], r[1], r[2]}, {r[3], r[4], r[5]});
        const kel_bounds scene_box({r[6], r[7], r[8]}, {r[9], r[10], r[11]});
        tq_place_camera(space, map_box, scene_box, automatic);
        EXPECT_NEAR(space.ray, r[16], 1e-9 * r[16]);
        EXPECT_EQ(automatic, r[17] != 0);
        EXPECT_NEAR(space.center2d.x, r[18], 1e-9);
        EXPECT_NEAR(space.center2d.y, r[19], 1e-9);
        EXPECT_NEAR(space.center3d.x, r[20], 1e-9);
        EXPECT_NEAR(space.center3d.y, r[21], 1e-9);
        EXPECT_NEAR(space.center3d.z, r[22], 1e-9);
        EXPECT_EQ(space.phi, r[12]);
        EXPECT_EQ(space.teta, r[13]);
    }
}

// Corner means of a 20 x 15 grid with holes: a corner takes the cell and
// the kept cells that touch it.
TEST(ElevationScene, CornerMeansMatchReference) {
    const auto cells = reference_rows("cell");
    const auto corners = reference_rows("corners");
    ASSERT_EQ(cells.size(), corners.size());
    std::vector<kel_bounds> boxes;
    std::vector<double> values;
    for (const auto& c : cells) {
        boxes.push_back(kel_bounds({c[0], c[1], 0}, {c[0] + 1, c[1] + 1, 0}));
        values.push_back(c[2]);
    }
    const tq_grid_lattice lattice(boxes);
    const std::vector<std::uint8_t> flags(values.size(), 0);
    const tq_values_view view(values.data(), std::uint32_t(values.size()), flags.data(), std::uint32_t(flags.size()));
    for (std::uint32_t k = 0; k < cells.size(); ++k) {
        const std::uint32_t* around = lattice.neighbours(k + 1);
        for (int corner = 0; corner < 4; ++corner)
            EXPECT_NEAR(tq_corner_mean(values[k], around, corner, view), corners[k][corner], 1e-9)
                << "cell " << cells[k][0] << "," << cells[k][1] << " corner " << corner;
    }
}

// The lattice's order: smaller x, larger y, larger x, smaller y, then the
// diagonals; 0 at the border and where no cell was kept.
TEST(ElevationScene, LatticeNeighbourOrder) {
    // 3 x 3, x fastest, the top right cell missing.
    std::vector<kel_bounds> boxes;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            if (!(i == 2 && j == 2)) boxes.push_back(kel_bounds({i * 2.0, j * 2.0, 0}, {i * 2.0 + 2, j * 2.0 + 2, 0}));
    const tq_grid_lattice lattice(boxes);
    const std::uint32_t* centre = lattice.neighbours(5);
    EXPECT_EQ(std::vector<std::uint32_t>(centre, centre + 8), (std::vector<std::uint32_t>{4, 8, 6, 2, 7, 0, 3, 1}));
    const std::uint32_t* corner = lattice.neighbours(1);
    EXPECT_EQ(std::vector<std::uint32_t>(corner, corner + 8), (std::vector<std::uint32_t>{0, 4, 2, 0, 0, 5, 0, 0}));
    EXPECT_EQ(lattice.neighbours(99)[0], 0u);
}

// Depth order: the smaller least depth first, then the smaller greatest.
TEST(ElevationScene, DepthOrder) {
    struct row {
        double a_min, a_max, b_min, b_max;
        int sign;
    };
    for (const row r :
         {row{1, 9, 2, 3, -1}, row{1, 4, 1, 6, -1}, row{1, 6, 1, 4, 1}, row{2, 3, 2, 3, 0}, row{-5, -4, -6, 10, 1}}) {
        kel_vpoly a, b;
        a.bounds = kel_bounds({0, 0, r.a_min}, {1, 1, r.a_max});
        b.bounds = kel_bounds({0, 0, r.b_min}, {1, 1, r.b_max});
        const int got = tq_mod_3d_depth_compare(a, b);
        EXPECT_EQ((got > 0) - (got < 0), r.sign) << r.a_min << ".." << r.a_max << " vs " << r.b_min << ".." << r.b_max;
    }
}

// The x extents of the drawn tops and shadows (walls left out), rounded to
// 1e-6.
std::multiset<std::pair<long long, long long>> x_spans(const tq_mod_3d& m) {
    std::multiset<std::pair<long long, long long>> out;
    for (const kel_vect_object* o : *m.map_drawing())
        if (const auto* p = dynamic_cast<const kel_vpoly*>(o); p && p->count() == 5)
            out.insert({std::llround(p->bounds.min.x * 1e6), std::llround(p->bounds.max.x * 1e6)});
    return out;
}

// Squares of values 0 to 10 with a height of 1, seen from straight above
// (teta 90, phi -90): each square gives its top, its shadow at -0.01 and one
// wall polygon of four closed quadrilaterals; the plan is unrotated, and a
// top h above the scene centre is enlarged by ray / (ray - h), so the square
// of value 4 stands 0.4 high.
TEST(ElevationScene, PrismHeightsSeenFromAbove) {
    scene_setup s(false);
    for (int i = 0; i <= 10; ++i) {
        s.numeric->objects.push_back({i * 2.0, 0, 1, "s" + std::to_string(i)});
        s.numeric->values.push_back(i);
    }
    s.m->is_auto_height = false;
    s.m->map_height = 1;
    s.m->is_auto_ray = false;
    s.m->space()->set_view(-90, 90, 40);
    ASSERT_TRUE(s.run()) << messages_of(*s.m).size();
    EXPECT_EQ(s.m->map_drawing()->count(), 33u);
    EXPECT_EQ(s.m->space()->ray, 40);

    const kel_space& v = *s.m->space();
    const auto spans = x_spans(*s.m);
    for (int i = 0; i <= 10; ++i) {
        for (const double h : {i / 10.0, -0.01}) {
            const double m = v.ray - (h - v.center3d.z);
            const double x0 = v.ray * (i * 2.0 - v.center3d.x) / m + v.center2d.x;
            const double x1 = v.ray * (i * 2.0 + 1 - v.center3d.x) / m + v.center2d.x;
            EXPECT_EQ(spans.count({std::llround(x0 * 1e6), std::llround(x1 * 1e6)}), 1u)
                << "square " << i << " at " << h;
        }
    }
    // Every drawn polygon flat; the walls hold 20 points.
    std::uint32_t walls = 0;
    for (const kel_vect_object* o : *s.m->map_drawing()) {
        const auto* p = dynamic_cast<const kel_vpoly*>(o);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->bounds.min.z, 0);
        EXPECT_EQ(p->bounds.max.z, 0);
        if (p->count() == 20) ++walls;
    }
    EXPECT_EQ(walls, 11u);
    // The image centre: the map's box moved right by 1.5 widths.
    EXPECT_NEAR(v.center2d.x, 10.5 + 1.5 * 21, 1e-12);
    EXPECT_NEAR(v.center2d.y, 0.5, 1e-12);
}

// Automatic sizes on a 100 x 40 map, and the camera: a default view on a
// map thousands of units wide (or on the 50 high peaks of a 100 x 40 grid)
// stands inside the scene, so the ray becomes five diagonals and turns
// automatic; on a small map it stays at 20.
TEST(ElevationScene, AutomaticSizesAndCamera) {
    struct row {
        bool grid;
        double width, height;
        double expected_height;
        bool ray_changes;
    };
    for (const row r : {row{false, 100, 40, 10, false}, row{true, 100, 40, 50, true}, row{false, 4000, 2500, 400, true},
                        row{false, 4, 3, 0.4, false}}) {
        scene_setup s(r.grid);
        const shape kind = r.grid ? shape::cell : shape::square;
        s.numeric->objects = {{0, 0, 1, "a", kind}, {r.width - 1, r.height - 1, 1, "b", kind}};
        s.numeric->values = {1, 2};
        s.m->is_auto_ray = false;
        ASSERT_TRUE(s.run());
        EXPECT_NEAR(s.m->map_height, r.expected_height, 1e-12);
        if (r.grid) {
            EXPECT_NEAR(s.m->label_height, 2, 1e-12);
        }
        EXPECT_EQ(s.m->is_auto_ray, r.ray_changes);
        if (!r.ray_changes) {
            EXPECT_EQ(s.m->space()->ray, 20);
        }
        if (r.ray_changes) {
            EXPECT_GT(s.m->space()->ray, 5 * r.width);
        }
    }
}

// Peak labels on small grids: the threshold mean + 2 (mean - min), strict
// neighbours, the fallback to the first highest cell, and no labels with
// the camera below the map.
TEST(ElevationScene, PeakLabels) {
    struct row {
        const char* what;
        std::vector<double> values;
        double teta;
        std::vector<std::string> labels;
    };
    const std::vector<row> rows = {
        {"centre peak", {1, 1, 1, 1, 9, 1, 1, 1, 1}, 20, {"9.00"}},
        {"fallback", {0, 10, 10, 10, 10, 10, 10, 10, 10}, 20, {"10.00"}},
        {"equal neighbours", {1, 1, 1, 1, 7, 7, 1, 1, 1}, 20, {"7.00"}},
        {"camera below", {1, 1, 1, 1, 9, 1, 1, 1, 1}, -20, {}},
    };
    for (const row& r : rows) {
        scene_setup s(true);
        elevation_test::lay_grid(*s.numeric, 3, 3, r.values);
        s.m->has_label = true;
        s.m->space()->set_view(-70, r.teta, 20);
        ASSERT_TRUE(s.run()) << r.what;
        EXPECT_EQ(elevation_test::label_texts(*s.m), r.labels) << r.what;
        // The labels come after every polygon.
        const kel_vect_object* last = nullptr;
        for (const kel_vect_object* o : *s.m->map_drawing()) last = o;
        if (!r.labels.empty()) {
            EXPECT_NE(dynamic_cast<const kel_vtext*>(last), nullptr) << r.what;
        }
        EXPECT_EQ(s.m->has_label, r.teta >= 0) << r.what;
        kel_owned<kel_data_tree> saved(s.m->save_parameters());
        kel_data_tree* node = saved ? saved->find_child_named("has_label") : nullptr;
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->get_boolean() != 0, r.teta >= 0) << r.what;
        // 9 cells with shadows; the identified copies in id_list.
        EXPECT_EQ(elevation_test::polygon_count(*s.m), 18u) << r.what;
        EXPECT_EQ(s.m->id_list()->count(), 9u) << r.what;
    }
}

// The label of the centre peak: anchor 3, its point above the highest
// projected vertex of the cell.
TEST(ElevationScene, PeakLabelStandsAboveTheCell) {
    scene_setup s(true);
    elevation_test::lay_grid(*s.numeric, 3, 3, {1, 1, 1, 1, 9, 1, 1, 1, 1});
    s.m->has_label = true;
    s.m->has_shadow = false;
    ASSERT_TRUE(s.run());
    const kel_vtext* label = nullptr;
    double top = -1e30;
    for (const kel_vect_object* o : *s.m->map_drawing()) {
        if (const auto* t = dynamic_cast<const kel_vtext*>(o)) label = t;
    }
    // The centre cell is the one whose identified copy is "c5".
    for (const kel_vect_object* o : *s.m->id_list()) {
        if (!o->get_id() || utf8(o->get_id()->text) != "c5") continue;
        const auto* p = static_cast<const kel_vpoly*>(o);
        for (std::uint32_t i = 0; i < p->count(); ++i) top = std::max(top, p->get_point(i).y);
    }
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->get_anchor(), kel_anchor_baseline_centre);
    EXPECT_NEAR(label->get_position().y, top + s.m->label_height * 0.5, 1e-9);
}

// Gaussians on 60 x 40 cells: the labelled values are those of scipy's
// strict peaks above the threshold.
TEST(ElevationScene, GaussianPeaksMatchScipy) {
    std::vector<double> values;
    for (const auto& row : reference_rows("gauss")) values.insert(values.end(), row.begin(), row.end());
    ASSERT_EQ(values.size(), 2400u);
    scene_setup s(true);
    elevation_test::lay_grid(*s.numeric, 60, 40, values);
    s.m->has_label = true;
    ASSERT_TRUE(s.run());
    std::vector<std::string> expected;
    for (const auto& p : reference_rows("peak")) {
        char text[64];
        std::snprintf(text, sizeof text, "%.2f", p[1]);
        expected.push_back(text);
        EXPECT_EQ(values[std::size_t(p[0]) - 1], p[1]);
    }
    std::vector<std::string> got = elevation_test::label_texts(*s.m);
    std::sort(got.begin(), got.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected);
}

// Bad input draws nothing and says why; a stop says nothing.
TEST(ElevationScene, BadInputAndStop) {
    struct row {
        const char* what;
        std::vector<map_object> objects;
        std::vector<std::uint8_t> flags;
        bool give_values;
        std::string message;
    };
    const std::vector<row> rows = {
        {"polylines",
         {{0, 0, 1, "a", shape::polyline}, {3, 0, 1, "b", shape::polyline}},
         {},
         true,
         "The map has no polygon"},
        {"all unavailable", {{0, 0, 1, "a"}, {3, 0, 1, "b"}}, {1, 1}, true, "All input data are unavailable"},
        {"no values", {{0, 0, 1, "a"}, {3, 0, 1, "b"}}, {}, false, "Incorrect inputs from parent modules"},
    };
    for (const row& r : rows) {
        scene_setup s(false);
        s.numeric->objects = r.objects;
        s.numeric->values = {1, 2};
        s.numeric->flags = r.flags;
        s.numeric->give_values = r.give_values;
        EXPECT_FALSE(s.run()) << r.what;
        EXPECT_EQ(s.m->map_drawing()->count(), 0u) << r.what;
        const auto messages = messages_of(*s.m);
        ASSERT_FALSE(messages.empty()) << r.what;
        EXPECT_EQ(messages.front(), r.message) << r.what;
    }

    // A stop, before any polygon too: no message, nothing drawn.
    for (const bool grid : {false, true}) {
        scene_setup s(grid);
        elevation_test::lay_grid(*s.numeric, 3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
        if (!grid)
            for (auto& o : s.numeric->objects) o.kind = shape::square;
        s.numeric->run();
        s.m->request_stop(false);
        EXPECT_FALSE(s.m->compute());
        EXPECT_TRUE(messages_of(*s.m).empty());
        EXPECT_EQ(s.m->map_drawing()->count(), 0u);
    }
}

// A grid whose values stop short of its cells: the cells beyond have no
// value, their neighbours ignore them, nothing is read past the array.
TEST(ElevationScene, ShortGridArray) {
    scene_setup s(true);
    elevation_test::lay_grid(*s.numeric, 3, 3, {1, 1, 1, 1, 9, 1, 1, 1, 1});
    s.numeric->short_values = 6;
    s.m->has_label = true;
    s.m->has_shadow = false;
    ASSERT_TRUE(s.run());
    EXPECT_EQ(elevation_test::polygon_count(*s.m), 6u);
    EXPECT_EQ(elevation_test::label_texts(*s.m), std::vector<std::string>{"9.00"});
}

// A quantified parent on another map is refused.
TEST(ElevationScene, ParentsOnTwoMaps) {
    scene_setup s(false, true);
    s.numeric->objects = {{0, 0, 1, "a"}, {3, 0, 1, "b"}};
    s.numeric->values = {1, 2};
    s.classes->own_map = true;
    s.classes->thresholds = {0, 1, 2};
    s.classes->classes = {1, 2};
    EXPECT_FALSE(s.run());
    EXPECT_EQ(s.m->map_drawing()->count(), 0u);
    const auto messages = messages_of(*s.m);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front(), "Incorrect inputs from parent modules");
}

}  // namespace scene_3d_test
