#include "geometry/algorithms/smooth_borders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "geometry/algorithms/merge_polygons.h"
#include "geometry/objects/vect_list.h"
#include "tests/geometry/algorithms/polygon_fixtures.h"
#include "tests/geometry/objects/shp_rings.h"
#include "tests/support/fixtures.h"

using namespace poly_test;

namespace {

struct polygon_list {
    kel_owned<kel_vect_list> list = kel_make<kel_vect_list>();
    ~polygon_list() { list->delete_all(); }
    kel_vpoly* add(const std::vector<xy>& points) {
        kel_vpoly* p = new_polygon(points);
        list->append(p);
        return p;
    }
};

// No two edges that are not neighbours meet, no edge has length 0 and no
// edge turns straight back on the one before: a simple polygon.
bool is_simple(const kel_vpoly& p, double scale) {
    const std::uint32_t n = p.count() - 1;
    if (n < 3) return false;
    auto v = [&](std::uint32_t k) { return p.get_point(k % n); };
    for (std::uint32_t i = 0; i < n; ++i) {
        const kel_vector a = v(i), b = v(i + 1), c = v(i + 2);
        if (a == b) return false;
        const kel_vector e = b - a, f = c - b;
        if (e.cross_z(f) == 0 && e.x * f.x + e.y * f.y < 0) return false;
        for (std::uint32_t j = i + 2; j < n; ++j) {
            if (i == 0 && j == n - 1) continue;
            if (kel_segments_intersect(a, b, v(j), v(j + 1), scale)) return false;
        }
    }
    return true;
}

}  // namespace

TEST(smooth_borders, a_lone_square_becomes_a_diamond) {
    polygon_list l;
    kel_vpoly* p = l.add(square(0, 0, 2));
    smooth_polygon_borders(l.list.get(), 4, true);
    EXPECT_EQ(points_of(*p), (std::vector<xy>{{1, 0}, {2, 1}, {1, 2}, {0, 1}, {1, 0}}));
    EXPECT_EQ(p->bounds.min.x, 0);
    EXPECT_EQ(p->bounds.min.y, 0);
    EXPECT_EQ(p->bounds.max.x, 2);
}

TEST(smooth_borders, a_shared_edge_is_smoothed_once_into_both_squares) {
    polygon_list l;
    kel_vpoly* a = l.add(square(0, 0));
    kel_vpoly* b = l.add(square(1, 0));
    smooth_polygon_borders(l.list.get(), 4, true);
    // The shared edge keeps its ends and gains its midpoint; the free
    // corners are cut.
    EXPECT_EQ(points_of(*a), (std::vector<xy>{{0, 0.5}, {0.5, 0}, {1, 0}, {1, 0.5}, {1, 1}, {0.5, 1}, {0, 0.5}}));
    EXPECT_EQ(points_of(*b), (std::vector<xy>{{1, 0.5}, {1, 0}, {1.5, 0}, {2, 0.5}, {1.5, 1}, {1, 1}, {1, 0.5}}));
}

TEST(smooth_borders, contacts_and_far_polygons) {
    {
        // Touching in one vertex: that vertex stays in both.
        polygon_list l;
        kel_vpoly* a = l.add(square(0, 0, 2));
        kel_vpoly* b = l.add(square(2, 2, 2));
        smooth_polygon_borders(l.list.get(), 8, true);
        EXPECT_EQ(points_of(*a), (std::vector<xy>{{0, 1}, {1, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 1}}));
        EXPECT_EQ(points_of(*b), (std::vector<xy>{{2, 2}, {3, 2}, {4, 3}, {3, 4}, {2, 3}, {2, 2}}));
    }
    {
        // Boxes apart: each is smoothed all round on its own.
        polygon_list l;
        kel_vpoly* a = l.add(square(0, 0, 2));
        kel_vpoly* b = l.add(square(3, 0, 2));
        smooth_polygon_borders(l.list.get(), 8, true);
        EXPECT_EQ(points_of(*a), (std::vector<xy>{{1, 0}, {2, 1}, {1, 2}, {0, 1}, {1, 0}}));
        EXPECT_EQ(points_of(*b), (std::vector<xy>{{4, 0}, {5, 1}, {4, 2}, {3, 1}, {4, 0}}));
    }
}

TEST(smooth_borders, fixed_ranges_and_stretches) {
    // Everything fixed: unchanged.
    auto p = polygon({{0, 0}, {4, 0}, {4, 4}, {2, 5}, {0, 4}});
    const auto before = points_of(*p);
    kel_owned<kel_list> ranges = kel_make<kel_list>();
    (void)ranges->append(kel_index_to_word(3));
    (void)ranges->append(kel_index_to_word(2));  // 3, 4, across the wrap, 0, 1, 2
    smooth_free_stretches(p.get(), ranges.get());
    EXPECT_EQ(points_of(*p), before);

    // One stretch of two free vertices (3 and 4) between fixed 2 and 0.
    const std::int32_t fixed[] = {0, 2};
    smooth_free_stretches(p.get(), fixed);
    EXPECT_EQ(points_of(*p), (std::vector<xy>{{0, 0}, {4, 0}, {4, 4}, {3, 4.5}, {1, 4.5}, {0, 2}, {0, 0}}));

    // A stretch inside the outline: ends kept, one vertex gained.
    auto q = polygon({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
    smooth_outline_stretch(q.get(), 0, 2);
    EXPECT_EQ(points_of(*q), (std::vector<xy>{{0, 0}, {2, 0}, {4, 2}, {4, 4}, {0, 4}, {0, 0}}));
    // Indices that name no vertex are ignored.
    smooth_outline_stretch(q.get(), 7, 9);
    smooth_shared_border(q.get(), p.get(), -1, 2, 0, 1);
    EXPECT_EQ(q->count(), 6u);
}

TEST(smooth_borders, corners_whose_cut_would_cross_the_outline_stay) {
    // A long thin island (one of the Outer Banks): cutting every corner of
    // it, as the plain corner cutting of a whole outline does, makes the
    // outline cross itself near its northern tip.
    const std::vector<xy> island = {{-75.49121856689453, 35.67049789428711}, {-75.53362274169922, 35.768856048583984},
                                    {-75.45697784423828, 35.61739730834961}, {-75.52629852294922, 35.2279167175293},
                                    {-75.7492904663086, 35.18982696533203},  {-75.69156646728516, 35.234989166259766},
                                    {-75.521484375, 35.28135681152344},      {-75.47541809082031, 35.56449508666992}};
    auto plain = polygon(island);
    ASSERT_TRUE(is_simple(*plain, 1));
    smooth_outline_stretch(plain.get(), 0, static_cast<int>(plain->count()) - 1);
    EXPECT_FALSE(is_simple(*plain, 1));

    polygon_list l;
    kel_vpoly* p = l.add(island);
    smooth_polygon_borders(l.list.get(), 1, false);
    EXPECT_TRUE(is_simple(*p, 1));
    EXPECT_GT(p->count(), island.size() + 1);  // the kept corners stand beside the midpoints of their edges
}

// Untrusted outlines: points on a coarse lattice, so that neighbours share
// vertices, outlines repeat points, touch and cross themselves, and rings
// collapse to lines. Smoothing must end and leave closed polygons.
TEST(smooth_borders, random_degenerate_outlines_end_closed) {
    std::mt19937 random(162);
    for (int round = 0; round < 60; ++round) {
        polygon_list l;
        const int members = 1 + static_cast<int>(random() % 6);
        for (int m = 0; m < members; ++m) {
            std::vector<xy> points;
            const int n = 3 + static_cast<int>(random() % 7);
            for (int k = 0; k < n; ++k) points.emplace_back(double(random() % 4), double(random() % 4));
            kel_vpoly* p = l.add(points);
            if (!p->is_closed()) (void)p->add_point({points[0].first, points[0].second});
        }
        smooth_polygon_borders(l.list.get(), 8, round % 2 == 0);
        for (kel_vect_object* o : *l.list) EXPECT_TRUE(o->is_closed()) << "round " << round;
    }
}

// The North Carolina counties: after smoothing, every pair of neighbours
// still shares its borders vertex for vertex (each border one vertex
// longer), every county is a simple polygon, and merging the smoothed
// counties loses no area to gaps or overlaps.
TEST(smooth_borders, north_carolina_counties_stay_joined_and_simple) {
    const auto records = shp_test::read_polygon_rings(ostrel_test::fixture_file("geometry/polygons/nc.shp"));
    ASSERT_EQ(records.size(), 100u);
    polygon_list l;
    std::vector<kel_vpoly*> rings;
    for (const auto& record : records)
        for (const shp_test::ring& r : record) {
            kel_vpoly* p = kel_create<kel_vpoly>();
            ASSERT_TRUE(p->add_points_xy_arrays(r.x.data(), r.y.data(), static_cast<std::uint32_t>(r.x.size())));
            l.list->append(p);
            rings.push_back(p);
        }
    const double scale = l.list->bounds.width() + l.list->bounds.height();
    for (const kel_vpoly* p : rings) ASSERT_TRUE(is_simple(*p, scale));

    struct neighbours {
        std::size_t a, b, shared, borders;
    };
    auto census = [&] {
        std::vector<neighbours> out;
        kel_vertex_pairs pairs, borders;
        for (std::size_t a = 0; a < rings.size(); ++a)
            for (std::size_t b = a + 1; b < rings.size(); ++b) {
                pairs.clear();
                borders.clear();
                if (find_shared_vertices(*rings[a], rings[b], pairs, scale, false) != kel_shared_found) continue;
                find_shared_borders(pairs, static_cast<int>(rings[a]->count()), static_cast<int>(rings[b]->count()),
                                    borders);
                out.push_back({a, b, pairs.size(), borders.size() / 2});
            }
        return out;
    };
    const std::vector<neighbours> before = census();
    std::vector<std::vector<xy>> outlines;
    for (const kel_vpoly* p : rings) outlines.push_back(points_of(*p));

    smooth_polygon_borders(l.list.get(), scale, false);

    const std::vector<neighbours> after = census();
    ASSERT_EQ(after.size(), before.size());
    std::size_t borders = 0;
    for (std::size_t k = 0; k < before.size(); ++k) {
        SCOPED_TRACE(std::to_string(before[k].a) + " and " + std::to_string(before[k].b));
        EXPECT_EQ(after[k].a, before[k].a);
        EXPECT_EQ(after[k].b, before[k].b);
        EXPECT_EQ(after[k].borders, before[k].borders);
        EXPECT_EQ(after[k].shared, before[k].shared + before[k].borders);
        borders += before[k].borders;
    }
    EXPECT_GT(borders, 200u);
    for (std::size_t k = 0; k < rings.size(); ++k) {
        EXPECT_TRUE(is_simple(*rings[k], scale)) << "ring " << k;
        EXPECT_NE(points_of(*rings[k]), outlines[k]) << "ring " << k;  // every ring has something to smooth
    }

    double area = 0;
    for (const kel_vpoly* p : rings) area += p->compute_surface();
    ASSERT_EQ(merge_polygons(nullptr, nullptr, false, scale, false, l.list.get(), nullptr), kel_merge_done);
    double merged = 0;
    for (kel_vect_object* o : *l.list) merged += o->compute_surface();
    EXPECT_EQ(l.list->count(), 6u);
    EXPECT_NEAR(merged, area, 1e-9 * area);
}
