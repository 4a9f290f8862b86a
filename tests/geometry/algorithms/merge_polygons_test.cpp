#include "geometry/algorithms/merge_polygons.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "base/text/string.h"
#include "catalogue/local.h"
#include "geometry/objects/vect_list.h"
#include "tests/geometry/algorithms/polygon_fixtures.h"

using namespace poly_test;

namespace {

// The English catalogue for the report texts.
class merge_polygons_test : public ::testing::Test {
protected:
    void SetUp() override { catalogue_ = kel_make<kel_local>(kel_local::table_for_language("en")); }
    void TearDown() override { catalogue_.reset(); }

    // A list that owns its polygons for the test's length.
    struct owned_list {
        kel_owned<kel_vect_list> list = kel_make<kel_vect_list>();
        ~owned_list() { list->delete_all(); }
        kel_vpoly* add(const std::vector<xy>& points) {
            kel_vpoly* p = new_polygon(points);
            list->append(p);
            return p;
        }
        kel_vpoly* at(std::uint32_t k) const {
            return static_cast<kel_vpoly*>(kel_vect_list::get_node_data(list->node_at(k + 1)));
        }
        double area() const {
            double sum = 0;
            for (kel_vect_object* o : *list) sum += o->compute_surface();
            return sum;
        }
    };

    static std::string text(const kel_string* s) { return s ? s->to_utf8() : ""; }
    static kel_owned<kel_string> str(const char* t) { return kel_make<kel_string>(t); }

    kel_owned<kel_local> catalogue_;
};

std::string id_of(const kel_vect_object* o) {
    return o->get_id() && o->get_id()->text ? o->get_id()->text->to_utf8() : "<none>";
}

}  // namespace

TEST_F(merge_polygons_test, two_squares_sharing_an_edge_become_one_outline) {
    owned_list l;
    l.add(square(0, 0))->set_id(str("A").get());
    l.add(square(1, 0));
    kel_string* report = reinterpret_cast<kel_string*>(&l);  // must be reset
    ASSERT_EQ(merge_polygons(nullptr, nullptr, false, 2, true, l.list.get(), &report), kel_merge_done);
    ASSERT_EQ(l.list->count(), 1u);
    EXPECT_EQ(points_of(*l.at(0)), (std::vector<xy>{{0, 0}, {1, 0}, {2, 0}, {2, 1}, {1, 1}, {0, 1}, {0, 0}}));
    EXPECT_EQ(report, nullptr);  // same area, one member: nothing to say
    EXPECT_EQ(l.at(0)->get_id(), nullptr);
    EXPECT_EQ(l.at(0)->get_name(), nullptr);
}

TEST_F(merge_polygons_test, inner_polygons_and_single_contacts) {
    {
        // A polygon inside another is dropped: a copy of the outer one stays.
        owned_list l;
        l.add(square(0.25, 0.25, 0.5));
        l.add(square(0, 0, 2));
        kel_string* report = nullptr;
        ASSERT_EQ(merge_polygons(nullptr, nullptr, false, 4, true, l.list.get(), &report), kel_merge_done);
        ASSERT_EQ(l.list->count(), 1u);
        EXPECT_EQ(points_of(*l.at(0)), (std::vector<xy>{{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}}));
        ASSERT_NE(report, nullptr);  // the inner area is lost
        kel_object::discard(report);
    }
    {
        // Two squares touching in one corner stay apart and untouched.
        owned_list l;
        kel_vpoly* a = l.add(square(0, 0));
        kel_vpoly* b = l.add(square(1, 1));
        kel_string* report = nullptr;
        ASSERT_EQ(merge_polygons(nullptr, nullptr, false, 4, true, l.list.get(), &report), kel_merge_done);
        ASSERT_EQ(l.list->count(), 2u);
        EXPECT_EQ(l.at(0), a);
        EXPECT_EQ(l.at(1), b);
        EXPECT_EQ(text(report), "\"The New Group\" has 2 elements.\n\n");
        kel_object::discard(report);
    }
}

TEST_F(merge_polygons_test, the_report_gives_the_area_change_in_percent) {
    // A U and the bar closing it enclose a 1 x 2 hole, which the merged
    // outline fills: the area grows from 10 to 12, by 20 %.
    owned_list l;
    l.add({{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}});
    l.add({{0, 3}, {1, 3}, {2, 3}, {3, 3}, {3, 4}, {0, 4}});
    // A third piece of area 10 apart, so that the count line shows too.
    l.add({{10, 10}, {12, 10}, {12, 15}, {10, 15}});
    kel_string* report = nullptr;
    ASSERT_EQ(merge_polygons(str("R1").get(), str("North").get(), false, 14, true, l.list.get(), &report),
              kel_merge_done);
    ASSERT_EQ(l.list->count(), 2u);
    EXPECT_DOUBLE_EQ(l.area(), 22);
    EXPECT_EQ(text(report), "\"R1-North\" has a surface increment of 10 %.\n\"R1-North\" has 2 elements.\n\n");
    for (kel_vect_object* o : *l.list) {
        EXPECT_EQ(id_of(o), "R1");
        ASSERT_NE(o->get_name(), nullptr);
        EXPECT_EQ(text(o->get_name()->text), "North");
    }
    kel_object::discard(report);

    // An empty identifier labels the report with itself and removes the ids.
    owned_list m;
    m.add(square(0.5, 0.5, 1))->set_id(str("x").get());
    m.add(square(0, 0, 2));
    ASSERT_EQ(merge_polygons(str("").get(), nullptr, false, 4, true, m.list.get(), &report), kel_merge_done);
    EXPECT_EQ(text(report), "\"\" has a surface loss of 20 %.\n\n");
    EXPECT_EQ(m.at(0)->get_id(), nullptr);
    kel_object::discard(report);
}

TEST_F(merge_polygons_test, refused_lists_are_left_as_they_were) {
    kel_string* report = nullptr;
    EXPECT_EQ(merge_polygons(nullptr, nullptr, false, 1, true, nullptr, &report), kel_merge_no_list);
    owned_list empty;
    EXPECT_EQ(merge_polygons(nullptr, nullptr, false, 1, true, empty.list.get(), &report), kel_merge_no_list);

    // Two mergeable squares, the first with a repeated point, then a
    // polyline: refused, and nothing changed, not even the repeated point.
    owned_list l;
    kel_vpoly* a = l.add({{0, 0}, {1, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}});
    kel_vpoly* b = l.add(square(1, 0));
    kel_vpoly* line = kel_create<kel_vpoly>();
    for (const xy& q : std::vector<xy>{{0, 0}, {5, 5}, {6, 5}, {7, 0}})
        ASSERT_TRUE(line->add_point({q.first, q.second}));
    ASSERT_FALSE(line->is_closed());
    l.list->append(line);
    EXPECT_EQ(merge_polygons(nullptr, nullptr, false, 2, true, l.list.get(), &report), kel_merge_not_polygon);
    EXPECT_EQ(report, nullptr);
    ASSERT_EQ(l.list->count(), 3u);
    EXPECT_EQ(l.at(0), a);
    EXPECT_EQ(l.at(1), b);
    EXPECT_EQ(a->count(), 6u);
}

TEST_F(merge_polygons_test, a_member_nothing_merges_with_keeps_its_place_and_is_cleaned) {
    owned_list l;
    kel_vpoly* lone = l.add({{5, 5}, {6, 5}, {6, 5}, {6, 6}, {5, 6}});
    l.add(square(0, 0));
    l.add(square(1, 0));
    ASSERT_EQ(merge_polygons(nullptr, nullptr, false, 12, true, l.list.get(), nullptr), kel_merge_done);
    ASSERT_EQ(l.list->count(), 2u);
    EXPECT_EQ(l.at(0), lone);  // the same object, its repeated point gone
    EXPECT_EQ(points_of(*lone), (std::vector<xy>{{5, 5}, {6, 5}, {6, 6}, {5, 6}, {5, 5}}));
    EXPECT_DOUBLE_EQ(l.at(1)->compute_surface(), 2);
}

TEST_F(merge_polygons_test, a_grid_of_cells_merges_into_its_outline) {
    for (const int n : {2, 3, 7}) {
        SCOPED_TRACE(n);
        owned_list l;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) l.add(square(x, y));
        ASSERT_EQ(merge_polygons(nullptr, nullptr, false, 2 * n, true, l.list.get(), nullptr), kel_merge_done);
        ASSERT_EQ(l.list->count(), 1u);
        const kel_vpoly& p = *l.at(0);
        EXPECT_DOUBLE_EQ(p.compute_surface(), n * n);
        // Every cell corner on the boundary stays a vertex.
        EXPECT_EQ(p.count(), static_cast<std::uint32_t>(4 * n + 1));
        for (const xy& q : points_of(p))
            EXPECT_TRUE(q.first == 0 || q.first == n || q.second == 0 || q.second == n) << q.first << " " << q.second;
    }
}

TEST_F(merge_polygons_test, merge_two_polygons_when_every_vertex_of_one_is_shared) {
    // The triangle fills the notch of the L: all its vertices are vertices
    // of the L, and the union is the L without its inner corner.
    auto l_shape = polygon({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}});
    auto notch = polygon({{1, 1}, {2, 1}, {1, 2}});
    kel_owned<kel_list> pa = kel_make<kel_list>(), pb = kel_make<kel_list>();
    ASSERT_EQ(find_shared_vertices(l_shape.get(), notch.get(), pa.get(), pb.get(), 4, true), kel_shared_found);
    kel_owned<kel_vpoly> u(merge_two_polygons(l_shape.get(), notch.get(), pa.get(), pb.get(), 4));
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(points_of(*u), (std::vector<xy>{{0, 0}, {2, 0}, {2, 1}, {1, 2}, {0, 2}, {0, 0}}));

    // Fewer than 2 pairs: nothing.
    kel_vertex_pairs one{{1}, {0}};
    EXPECT_EQ(merge_two_polygons(*l_shape, *notch, one, 4), nullptr);
    // Indices that name no vertex: nothing.
    kel_vertex_pairs wild{{1, 2}, {0, 9}};
    EXPECT_EQ(merge_two_polygons(*l_shape, *notch, wild, 4), nullptr);
}

TEST_F(merge_polygons_test, merged_outlines_carry_both_identifiers) {
    auto a = polygon(square(0, 0));
    auto b = polygon(square(1, 0));
    a->set_id(str("37001").get());
    b->set_id(str("37003").get());
    kel_vertex_pairs pairs;
    ASSERT_EQ(find_shared_vertices(*a, b.get(), pairs, 2, true), kel_shared_found);
    kel_owned<kel_vpoly> u(merge_two_polygons(*a, *b, pairs, 2));
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(id_of(u.get()), "37001+37003");
}

TEST_F(merge_polygons_test, zero_area_loops_are_cut_where_an_outline_touches_itself) {
    struct loop_case {
        const char* what;
        std::vector<xy> polygon;
        std::vector<xy> expected;  // empty: nothing removed
    };
    const loop_case cases[] = {
        {"a spike out and back",
         {{0, 0}, {2, 0}, {2, 1}, {3, 1}, {2, 1}, {2, 2}, {0, 2}},
         {{0, 0}, {2, 0}, {2, 1}, {2, 2}, {0, 2}, {0, 0}}},
        {"a spike across the closing point",
         {{3, 1}, {2, 1}, {2, 2}, {0, 2}, {0, 0}, {2, 0}, {2, 1}},
         {{2, 2}, {0, 2}, {0, 0}, {2, 0}, {2, 1}, {2, 2}}},
        {"two triangles joined at a vertex have area on both sides",
         {{0, 0}, {2, 0}, {1, 1}, {2, 2}, {0, 2}, {1, 1}},
         {}},
    };
    for (const loop_case& c : cases) {
        SCOPED_TRACE(c.what);
        auto p = polygon(c.polygon);
        p->set_name(str("zone").get());
        kel_vertex_pairs pairs;
        ASSERT_EQ(find_shared_vertices(*p, nullptr, pairs, 4, true), kel_shared_found);
        kel_owned<kel_vpoly> q(remove_zero_area_loops(pairs, *p, 4));
        if (c.expected.empty()) {
            EXPECT_EQ(q, nullptr);
            continue;
        }
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(points_of(*q), c.expected);
        ASSERT_NE(q->get_name(), nullptr);
        EXPECT_EQ(text(q->get_name()->text), "zone");
    }

    // In a list: the cleaned polygon replaces the old one at the end.
    owned_list l;
    l.add({{0, 0}, {2, 0}, {2, 1}, {3, 1}, {2, 1}, {2, 2}, {0, 2}});
    kel_vpoly* plain = l.add(square(5, 5));
    remove_zero_area_loops_in_list(l.list.get(), 8, true);
    ASSERT_EQ(l.list->count(), 2u);
    EXPECT_EQ(l.at(0), plain);
    EXPECT_EQ(l.at(1)->count(), 6u);
}

// Untrusted outlines: repeated points, flat rings, spikes, outlines
// touching themselves, cells meeting in corners and enclosing holes. Every
// merge must end, with closed members and no area lost beyond the inner
// polygons it drops.
TEST_F(merge_polygons_test, degenerate_and_random_inputs_always_end) {
    {
        owned_list l;
        l.add({{0, 0}, {1, 0}, {2, 0}, {1, 0}});                          // a flat ring
        l.add({{0, 0}, {0, 0}, {1, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 1}});  // repeated points
        l.add({{1, 0}, {2, 0}, {2, 1}, {3, 1}, {2, 1}, {1, 1}});          // a spike
        l.add({{2, 0}, {4, 0}, {3, 1}, {4, 2}, {2, 2}, {3, 1}});          // touching itself
        l.add({{1, 1}, {2, 1}, {2, 2}, {1, 2}});
        kel_string* report = nullptr;
        for (const bool untangle : {false, true}) {
            owned_list copy;
            copy.list->append_clones(l.list.get());
            EXPECT_EQ(merge_polygons(nullptr, nullptr, untangle, 8, false, copy.list.get(), &report), kel_merge_done);
            for (kel_vect_object* o : *copy.list) EXPECT_TRUE(o->is_closed());
            kel_object::discard(report);
        }
    }

    {
        // Seven cells round a hole, two of them meeting in a corner only:
        // merged outlines touch themselves where no flat loop can be cut.
        owned_list l;
        for (const xy& c : std::vector<xy>{{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 1}})
            l.add(square(c.first, c.second));
        ASSERT_EQ(merge_polygons(nullptr, nullptr, false, 6, true, l.list.get(), nullptr), kel_merge_done);
        EXPECT_GE(l.area(), 7 - 1e-9);
        EXPECT_LE(l.area(), 8 + 1e-9);
    }

    // Random sets of cells of a 6 x 6 grid: pieces meeting along edges, in
    // corners only, enclosing holes. Outlines only grow by the holes they
    // enclose; no cell is lost.
    std::mt19937 random(27);
    for (int round = 0; round < 60; ++round) {
        owned_list l;
        double cells = 0;
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x)
                if (random() % 3 != 0) {
                    l.add(square(x, y));
                    cells += 1;
                }
        if (l.list->count() == 0) continue;
        ASSERT_EQ(merge_polygons(nullptr, nullptr, round % 2 == 1, 12, true, l.list.get(), nullptr), kel_merge_done);
        EXPECT_LE(l.list->count(), static_cast<std::uint32_t>(cells));
        EXPECT_GE(l.area(), cells - 1e-9) << "round " << round;
        EXPECT_LE(l.area(), 36 + 1e-9) << "round " << round;
        for (kel_vect_object* o : *l.list) EXPECT_TRUE(o->is_closed());
    }

    // The same with some cells carrying an extra vertex on their lower
    // edge that the cell below lacks. Merging works on shared vertices, so
    // such a vertex stays unshared; the merge must still end with closed
    // outlines.
    for (int round = 0; round < 40; ++round) {
        owned_list l;
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x)
                if (random() % 3 != 0) {
                    if (random() % 4 == 0)
                        l.add({{double(x), double(y)},
                               {x + 0.5, double(y)},
                               {x + 1.0, double(y)},
                               {x + 1.0, y + 1.0},
                               {double(x), y + 1.0}});
                    else
                        l.add(square(x, y));
                }
        if (l.list->count() == 0) continue;
        kel_string* report = nullptr;
        ASSERT_EQ(merge_polygons(nullptr, nullptr, round % 2 == 1, 12, true, l.list.get(), &report), kel_merge_done);
        for (kel_vect_object* o : *l.list) EXPECT_TRUE(o->is_closed());
        kel_object::discard(report);
    }
}
