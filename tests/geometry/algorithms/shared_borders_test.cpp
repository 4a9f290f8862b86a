#include "geometry/algorithms/shared_borders.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/containers/list.h"
#include "tests/geometry/algorithms/polygon_fixtures.h"

using namespace poly_test;

namespace {

struct index_lists {
    kel_owned<kel_list> a = kel_make<kel_list>();
    kel_owned<kel_list> b = kel_make<kel_list>();
};

// Two unit squares sharing the edge x = 1, both counterclockwise from their
// lower left corner.
const std::vector<xy> left_square = square(0, 0);
const std::vector<xy> right_square = square(1, 0);

}  // namespace

TEST(shared_vertices, neighbours_sharing_an_edge_give_pairs_and_a_border) {
    auto a = polygon(left_square);
    auto b = polygon(right_square);
    index_lists pairs, borders;
    ASSERT_EQ(find_shared_vertices(a.get(), b.get(), pairs.a.get(), pairs.b.get(), 0, true), kel_shared_found);
    EXPECT_EQ(indices_of(*pairs.a), (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(indices_of(*pairs.b), (std::vector<std::int32_t>{0, 3}));
    ASSERT_EQ(find_shared_borders(pairs.a.get(), pairs.b.get(), 5, 5, borders.a.get(), borders.b.get()),
              kel_borders_found);
    EXPECT_EQ(indices_of(*borders.a), (std::vector<std::int32_t>{1, 2}));
    // On b the border runs from vertex 3 across the wrap to vertex 0.
    EXPECT_EQ(indices_of(*borders.b), (std::vector<std::int32_t>{3, 0}));

    // The functions append: a second call doubles the lists.
    EXPECT_EQ(find_shared_vertices(a.get(), b.get(), pairs.a.get(), pairs.b.get(), 0, true), kel_shared_found);
    EXPECT_EQ(indices_of(*pairs.a), (std::vector<std::int32_t>{1, 2, 1, 2}));
}

TEST(shared_vertices, boxes_and_tolerance) {
    struct tolerance_case {
        const char* what;
        std::vector<xy> b;
        double scale;
        bool exact;
        int result;
        std::size_t pairs;
    };
    const tolerance_case cases[] = {
        {"boxes apart", square(5, 5), 1, false, kel_shared_boxes_apart, 0},
        {"boxes touching along a side, no common vertex",
         {{1, 0.2}, {2, 0.2}, {2, 0.8}, {1, 0.8}},
         1,
         false,
         kel_shared_none,
         0},
        {"scale 0 in tolerant mode matches like exact mode", right_square, 0, false, kel_shared_found, 2},
        {"a hair apart, within the scale",
         {{1 + 1e-12, 0}, {2, 0}, {2, 1}, {1, 1 - 1e-12}},
         1,
         false,
         kel_shared_found,
         2},
        {"a hair apart, exact mode", {{1 + 1e-12, 0}, {2, 0}, {2, 1}, {1, 1 - 1e-12}}, 1, true, kel_shared_none, 0},
        {"farther than the scale allows", {{1 + 1e-9, 0}, {2, 0}, {2, 1}, {1, 1 - 1e-9}}, 1, false, kel_shared_none, 0},
    };
    auto a = polygon(left_square);
    for (const tolerance_case& c : cases) {
        SCOPED_TRACE(c.what);
        auto b = polygon(c.b);
        kel_vertex_pairs pairs;
        EXPECT_EQ(find_shared_vertices(*a, b.get(), pairs, c.scale, c.exact), c.result);
        EXPECT_EQ(pairs.size(), c.pairs);
    }
}

TEST(shared_vertices, a_polygon_touching_itself_lists_each_contact_twice) {
    // Two triangles joined at (1, 1): vertices 2 and 5 coincide.
    auto p = polygon({{0, 0}, {2, 0}, {1, 1}, {2, 2}, {0, 2}, {1, 1}});
    kel_vertex_pairs pairs;
    ASSERT_EQ(find_shared_vertices(*p, nullptr, pairs, 4, false), kel_shared_found);
    EXPECT_EQ(pairs.a, (std::vector<std::int32_t>{2, 5}));
    EXPECT_EQ(pairs.b, (std::vector<std::int32_t>{5, 2}));

    // A plain square has no contact with itself (a vertex never pairs with
    // itself, and the closing point is not searched).
    auto q = polygon(left_square);
    kel_vertex_pairs none;
    EXPECT_EQ(find_shared_vertices(*q, nullptr, none, 2, true), kel_shared_none);
    EXPECT_TRUE(none.empty());
}

TEST(shared_vertices, the_vertex_continuing_a_run_wins_over_the_lowest) {
    // b passes twice through (2, 0), as vertices 1 and 4; a follows b's
    // run 3, 4, 5, so its vertex at (2, 0) pairs with 4.
    auto b = polygon({{0, 0}, {2, 0}, {3, -1}, {4, -1}, {2, 0}, {4, 1}});
    auto a = polygon({{4, -1}, {2, 0}, {4, 1}, {5, 0}});
    kel_vertex_pairs pairs;
    ASSERT_EQ(find_shared_vertices(*a, b.get(), pairs, 10, false), kel_shared_found);
    EXPECT_EQ(pairs.a, (std::vector<std::int32_t>{0, 1, 2}));
    EXPECT_EQ(pairs.b, (std::vector<std::int32_t>{3, 4, 5}));

    // Running the other way round b: 5, 4, 3.
    auto c = polygon({{4, 1}, {2, 0}, {4, -1}, {5, 0}});
    kel_vertex_pairs back;
    ASSERT_EQ(find_shared_vertices(*c, b.get(), back, 10, false), kel_shared_found);
    EXPECT_EQ(back.b, (std::vector<std::int32_t>{5, 4, 3}));
}

TEST(shared_vertices, many_lookups_on_a_large_outline_still_take_the_lowest_vertex) {
    // b: 200 vertices on a circle, every position held by two vertices (k
    // and k + 100). a visits 40 of those positions in a scattered order, so
    // no run continues and every vertex is looked up in the whole of b:
    // each must pair with the lower of its two partners.
    std::vector<xy> ring;
    for (int round = 0; round < 2; ++round)
        for (int k = 0; k < 100; ++k) ring.emplace_back(std::cos(k * 0.0628), std::sin(k * 0.0628));
    auto b = polygon(ring);
    std::vector<xy> visits;
    std::vector<std::int32_t> expected;
    for (int k = 0; k < 40; ++k) {
        const int position = (k * 37) % 100;
        visits.push_back(ring[static_cast<std::size_t>(position)]);
        expected.push_back(position);
    }
    auto a = polygon(visits);
    for (const bool exact : {true, false}) {
        kel_vertex_pairs pairs;
        ASSERT_EQ(find_shared_vertices(*a, b.get(), pairs, 4, exact), kel_shared_found);
        EXPECT_EQ(pairs.b, expected) << (exact ? "exact" : "tolerant");
    }
}

TEST(shared_borders, codes_for_pairs_that_make_no_border) {
    struct border_case {
        const char* what;
        kel_vertex_pairs pairs;
        int count_a, count_b;
        int result;
    };
    const border_case cases[] = {
        {"a single pair", {{1}, {0}}, 5, 5, kel_borders_bad_pairs},
        {"lists of different lengths", {{1, 2}, {0}}, 5, 5, kel_borders_bad_pairs},
        {"every vertex of a shared, same point count", {{0, 1, 2, 3}, {2, 1, 0, 3}}, 5, 5, kel_borders_same_outline},
        {"two separate contacts", {{1, 4}, {6, 2}}, 9, 9, kel_borders_none},
        {"no two pairs neighbours", {{0, 2, 4}, {0, 3, 6}}, 9, 9, kel_borders_none},
    };
    for (const border_case& c : cases) {
        SCOPED_TRACE(c.what);
        kel_vertex_pairs borders;
        EXPECT_EQ(find_shared_borders(c.pairs, c.count_a, c.count_b, borders), c.result);
        EXPECT_TRUE(borders.empty());
    }
}

TEST(shared_borders, runs_of_neighbouring_pairs_become_borders_in_each_outlines_order) {
    // a (10 vertices, count 11) shares 2-3-4 and 7-8 with b (count 9);
    // b runs backwards along the first border and forwards along the
    // second, which crosses b's wrap.
    kel_vertex_pairs pairs{{2, 3, 4, 7, 8}, {5, 4, 3, 7, 0}};
    kel_vertex_pairs borders;
    ASSERT_EQ(find_shared_borders(pairs, 11, 9, borders), kel_borders_found);
    EXPECT_EQ(borders.a, (std::vector<std::int32_t>{2, 4, 7, 8}));
    EXPECT_EQ(borders.b, (std::vector<std::int32_t>{3, 5, 7, 0}));

    // A border that crosses a's wrap: it opens on the last pair and closes
    // after the first ones.
    kel_vertex_pairs wrapped{{0, 1, 5, 8, 9}, {4, 3, 0, 6, 5}};
    kel_vertex_pairs out;
    ASSERT_EQ(find_shared_borders(wrapped, 11, 9, out), kel_borders_found);
    EXPECT_EQ(out.a, (std::vector<std::int32_t>{8, 1}));
    EXPECT_EQ(out.b, (std::vector<std::int32_t>{3, 6}));
}

TEST(polygon_covers_vertices, seventy_percent_of_the_points_decide) {
    auto outline = polygon(square(0, 0, 10));
    EXPECT_TRUE(polygon_covers_vertices(outline.get(), outline.get(), 20));

    // Ten points (the closing one included): 7 inside is enough, 6 is not.
    auto seven = polygon({{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {20, 2}, {20, 5}, {20, 6}, {1, 9}});
    ASSERT_EQ(seven->count(), 10u);
    EXPECT_TRUE(polygon_covers_vertices(outline.get(), seven.get(), 20));
    auto six = polygon({{1, 1}, {2, 1}, {3, 1}, {4, 1}, {20, 1}, {20, 2}, {20, 5}, {20, 6}, {1, 9}});
    EXPECT_FALSE(polygon_covers_vertices(outline.get(), six.get(), 20));

    // Points on the outline count as inside.
    auto on_edges = polygon({{0, 0}, {10, 0}, {10, 5}, {0, 5}});
    EXPECT_TRUE(polygon_covers_vertices(outline.get(), on_edges.get(), 20));
    EXPECT_FALSE(polygon_covers_vertices(outline.get(), nullptr, 20));
}
