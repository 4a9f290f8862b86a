// The rules the spatial modules share: the map built from an input map,
// the data-carrying copy, identifiers, the tolerance scale, and the input
// order a panel's rows give the parents.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/containers/typed_array.h"
#include "base/text/intern.h"
#include "modules/spatial/spatial_rules.h"
#include "tests/modules/spatial/overlay_parents.h"

namespace spatial_rules_test {

using overlay_parents::make_in;
using overlay_parents::map_source;

// Checks the helpers shared by the spatial modules on small hand-made maps, parents and boxes. The
// first test fills a map with header data, side tables and two squares, derives an empty map from
// it, then copies one object across with its data. The second links parents to a child, reads them
// as panel rows, applies a new row order and reads them again, so both directions of the mapping
// must agree. The last one queries a box grid whose answers are positions in the list it was built
// from.
TEST(SpatialRules, NewMapTakesProjectionAndSideTablesAndCopiesCarryData) {
    kel_owned_vect_list like(kel_create<kel_vect_list>());
    ASSERT_TRUE(like);
    like->set_projection_key(kel_intern_string("pj_lambert93"));
    like->header_flag = 3;
    ASSERT_TRUE(like->parameters->set_double(1, 2.5));
    ASSERT_TRUE(like->info_codes->set_int(1, 5));
    ASSERT_TRUE(like->info_texts->set_string(1, kel_create<kel_string>("POP")));
    kel_vect_object* source = overlay_parents::make_object(overlay_parents::square("A", 0, 0, 2));
    ASSERT_TRUE(source && like->append_or_discard(source));
    kel_vect_object* bare = overlay_parents::make_object(overlay_parents::square("", 5, 5, 1));
    ASSERT_TRUE(bare && like->append_or_discard(bare));
    kel_owned<kel_array> texts = kel_make<kel_array>();
    ASSERT_TRUE(texts->set_string(1, kel_create<kel_string>("1200")));
    source->set_data(texts.get());
    // The bounds must be brought up to date after the appends, because the scale checked next
    // depends on them.
    like->update_bounds();

    // The squares cover 0 to 2 and 5 to 6, so the bounds run from 0 to 6 on both axes and the
    // scale is 12.
    EXPECT_DOUBLE_EQ(tq_spatial_scale(*like), 6.0 + 6.0);
    kel_owned_vect_list map(tq_spatial_new_map(*like));
    ASSERT_TRUE(map);
    // Header and side tables are taken over, the objects are not; a module appends its own.
    EXPECT_EQ(map->count(), 0u);
    EXPECT_EQ(map->projection_key, like->projection_key);
    EXPECT_EQ(map->header_flag, 3);
    EXPECT_DOUBLE_EQ(map->parameters->get_double(1), 2.5);
    EXPECT_EQ(map->info_codes->get_int(1), 5);
    ASSERT_NE(map->info_texts->get_string(1), nullptr);
    EXPECT_EQ(map->info_texts->get_string(1)->to_utf8(), "POP");
    EXPECT_NE(map->info_texts->get_string(1), like->info_texts->get_string(1));  // a copy

    ASSERT_TRUE(tq_spatial_append_copy(*map, *source));
    const kel_vect_object* copy = map->first_object();
    ASSERT_NE(copy, source);
    ASSERT_TRUE(copy->get_data());
    EXPECT_EQ(copy->get_data()->get_item(1)->to_utf8(), "1200");
    EXPECT_EQ(tq_spatial_id_key(*copy), "A");
    // An empty identifier is none.
    EXPECT_EQ(tq_spatial_id(*bare), nullptr);
    EXPECT_EQ(tq_spatial_id_key(*bare), "");
    EXPECT_TRUE(tq_spatial_is_closed_polygon(*source));
    kel_vect_object* open = overlay_parents::make_object(overlay_parents::line("L", {0, 0, 1, 1}));
    ASSERT_TRUE(open);
    EXPECT_TRUE(tq_spatial_is_polyline(*open));
    EXPECT_FALSE(tq_spatial_is_closed_polygon(*open));
    // This object was never appended to a map, so nothing else frees it.
    kel_object::discard(open);
}

// Parents are numbered by the order in which they are linked, and the tables use these numbers in
// place of pointers. Each row of the table goes through load, drag, apply and reload on its own
// group.
TEST(SpatialRules, RowsShowTheParentsAndApplyingPutsThemInRowOrder) {
    struct row {
        tq_row_order order;
        std::vector<int> shown;    // the parents (1-based, load order) the rows show when loaded
        std::vector<int> dragged;  // the rows after the user's drag, as parents
        std::vector<int> parents;  // the parents' order after apply
    };
    // In reversed order the list of rows is the list of parents read backwards: rows dragged to 1,
    // 3, 2 must leave the parents as 2, 3, 1.
    const row rows[] = {
        {tq_row_order::parents, {1, 2}, {1, 2}, {1, 2}},
        {tq_row_order::parents, {1, 2}, {2, 1}, {2, 1}},
        {tq_row_order::reversed, {2, 1}, {2, 1}, {1, 2}},
        {tq_row_order::reversed, {2, 1}, {1, 2}, {2, 1}},
        {tq_row_order::parents, {1, 2, 3}, {3, 1, 2}, {3, 1, 2}},
        {tq_row_order::reversed, {3, 2, 1}, {1, 3, 2}, {2, 3, 1}},
    };
    for (const row& r : rows) {
        owned_group g;
        auto* child = make_in<tq_mod_gen>(g.get());
        ASSERT_TRUE(child);
        std::vector<map_source*> parents;
        for (std::size_t i = 0; i < r.shown.size(); ++i) {
            parents.push_back(make_in<map_source>(g.get()));
            ASSERT_TRUE(parents.back());
            kel_string name(("P" + std::to_string(i + 1)).c_str());
            ASSERT_TRUE(parents.back()->set_name(&name));
            // Linking one after another fixes the load order, so the first parent linked is number
            // 1.
            ASSERT_TRUE(parents.back()->link_child(child));
        }
        const std::vector<tq_input_row> loaded = tq_input_rows_of(*child, r.order);
        ASSERT_EQ(loaded.size(), r.shown.size());
        for (std::size_t i = 0; i < loaded.size(); ++i) {
            EXPECT_EQ(loaded[i].module, parents[r.shown[i] - 1]);
            EXPECT_EQ(loaded[i].name, "P" + std::to_string(r.shown[i]));
            // The arithmetic alone must agree with the rows: with three reversed rows, row 1
            // stands for parent 3 and row 3 for parent 1.
            EXPECT_EQ(tq_row_parent(std::uint32_t(i + 1), std::uint32_t(loaded.size()), r.order),
                      std::uint32_t(r.shown[i]));
        }
        std::vector<tq_input_row> dragged;
        // The names are left empty, so applying has to identify the parents by module and not by
        // what the row displays.
        for (const int p : r.dragged) dragged.push_back({"", parents[p - 1]});
        tq_apply_input_rows(*child, dragged, r.order);
        std::vector<int> now;
        // Turns the child's parent pointers back into their numbers, so that the result can be
        // compared with the table.
        for (dg_mod_gen* p : child->parent_modules())
            for (std::size_t k = 0; k < parents.size(); ++k)
                if (p == parents[k]) now.push_back(int(k + 1));
        EXPECT_EQ(now, r.parents);
        // Loading again shows the rows as dragged.
        std::vector<int> reloaded;
        for (const tq_input_row& shown : tq_input_rows_of(*child, r.order))
            for (std::size_t k = 0; k < parents.size(); ++k)
                if (shown.module == parents[k]) reloaded.push_back(int(k + 1));
        EXPECT_EQ(reloaded, r.dragged);
    }
}

TEST(SpatialRules, BoxGridFindsEveryBoxMetInListOrder) {
    using overlay_parents::make_object;
    // Owns the objects, while the list handed to the grid holds bare pointers; declared first, it
    // outlives both.
    std::vector<kel_owned<kel_vect_object>> made;
    for (const overlay_parents::shape& s :
         {overlay_parents::square("a", 0, 0, 1), overlay_parents::point("p", 5, 5),
          overlay_parents::square("b", 2, 0, 1), overlay_parents::square("wide", -10, -10, 30),
          overlay_parents::point("q", 9, 0), overlay_parents::point("same", 5, 5)})
        made.emplace_back(make_object(s));
    std::vector<const kel_vect_object*> objects;
    for (const auto& o : made) objects.push_back(o.get());
    // The null takes position 2 and moves the later objects up by one: a 0, p 1, b 3, wide 4, q 5,
    // same 6. The expected answers use these positions.
    objects.insert(objects.begin() + 2, nullptr);  // a missing object is never found
    const tq_spatial_box_grid grid(objects);
    struct query {
        kel_bounds box;
        double margin;
        std::vector<std::uint32_t> found;
    };
    // Boxes are closed, so touching counts as meeting. With a margin of 0.001 the box from 1.0001
    // to 1.9999 grows to 0.9991 and 2.0009, past the sides at 1 and 2; without it only the wide
    // square, from -10 to 20, is met.
    const query queries[] = {
        {{{0.5, 0.5}, {0.6, 0.6}}, 0, {0, 4}},           // inside a, under the wide square
        {{{1, 0}, {2, 1}}, 0, {0, 3, 4}},                // touching a and b at their sides
        {{{1.0001, 0}, {1.9999, 1}}, 0.001, {0, 3, 4}},  // the margin reaches both
        {{{1.0001, 0}, {1.9999, 1}}, 0, {4}},
        {{{5, 5}, {5, 5}}, 0, {1, 4, 6}},  // a point on both points
        {{{30, 30}, {31, 31}}, 0, {}},     // outside everything
        {{{-100, -100}, {100, 100}}, 0, {0, 1, 3, 4, 5, 6}},
    };
    // One vector serves all the queries, so find has to replace its contents: the empty answer
    // after a query that found three would fail if results piled up.
    std::vector<std::uint32_t> found;
    for (const query& q : queries) {
        grid.find(q.box, q.margin, found);
        EXPECT_EQ(found, q.found) << q.box.min.x << " " << q.box.min.y;
    }
}

}  // namespace spatial_rules_test
