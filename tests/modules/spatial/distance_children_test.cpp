// The children of a flying distance that draw its pairs (flows, vector
// arrows) read its numbers pair by pair: their arrows are the ones drawn
// from the same numbers handed over as a keyed matrix, and the distance
// never makes its keyed table for them (about 138 bytes a pair). Once the
// map's data sheet has sorted the entity list the distance borrows, every
// reader still gives each pair its own two entities' distance.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "base/containers/hash_container.h"
#include "data/sources/table_values.h"
#include "modules/charts/flow/mod_flow.h"
#include "modules/labels/vector/mod_vect.h"
#include "modules/spatial/measures/mod_flydist.h"
#include "modules/spatial/measures/mod_matope.h"
#include "tests/engine/test_modules.h"
#include "tests/geometry/arrow_sets.h"
#include "tests/modules/spatial/overlay_parents.h"

namespace distance_children_test {

using namespace overlay_parents;

// A flying distance that tells whether its keyed table was made.
class watched_distance : public tq_mod_flydist {
public:
    using tq_mod_flydist::tq_mod_flydist;
    bool keyed_made() const { return output_matrix != nullptr; }
};

// Start, end and width of each arrow drawn, in drawing order.
using drawn = std::vector<std::tuple<double, double, double, double, double>>;
// The identifier of an entity's head object.
std::string id_text(const kel_vect_object* head) { return head->entity_key()->to_utf8(); }

drawn arrows_in(const kel_vect_list* drawing) {
    drawn out;
    for (const kel_varrow* a : drawn_arrows(drawing))
        out.emplace_back(a->start_point.x, a->start_point.y, a->end_point.x, a->end_point.y, a->width);
    return out;
}

TEST(DistanceChildren, DrawThePairsWithoutTheKeyedTable) {
    owned_group g;
    auto* map = make_in<map_source>(g.get());
    auto* distance = make_in<watched_distance>(g.get());
    auto* flow = make_in<tq_mod_flow>(g.get());
    auto* vect = make_in<tq_mod_vect>(g.get());
    ASSERT_TRUE(map && distance && flow && vect);
    // "A" twice (one entity, measured by its first object), an entity
    // without identifier (no pair), a point and a text among the squares.
    const std::vector<shape> shapes = {square("A", 0, 0), square("B", 3, 0), point("P", 1, 6),     square("", 9, 9),
                                       square("A", 7, 2), text("T", 4, 4),   square("C", 0, 12, 2)};
    map->shapes = shapes;
    ASSERT_TRUE(link(map, distance) && link(distance, flow) && link(distance, vect));
    ASSERT_TRUE(run_ok(flow)) << ::testing::PrintToString(messages_of(*flow));
    ASSERT_TRUE(run_ok(vect)) << ::testing::PrintToString(messages_of(*vect));
    EXPECT_FALSE(distance->keyed_made());
    const drawn flows = arrows_in(flow->map_drawing());
    const drawn vectors = arrows_in(vect->map_drawing());
    EXPECT_GT(flows.size(), 10u);
    EXPECT_GT(vectors.size(), 10u);

    // The same numbers as a keyed matrix over a map of the same shapes.
    const kel_hash_container* keyed = distance->get_output_matrix();
    ASSERT_TRUE(keyed);
    auto* given = make_in<flow_source>(g.get());
    auto* keyed_flow = make_in<tq_mod_flow>(g.get());
    auto* keyed_vect = make_in<tq_mod_vect>(g.get());
    ASSERT_TRUE(given && keyed_flow && keyed_vect);
    given->shapes = shapes;
    for (const char* a : {"A", "B", "P", "T", "C"})
        for (const char* b : {"A", "B", "P", "T", "C"}) {
            const kel_string ia(a), ib(b);
            kel_owned<kel_string> key(kel_make_matrix_key(&ia, &ib));
            const auto* v = key ? static_cast<const double*>(keyed->get_object_key(key.get())) : nullptr;
            ASSERT_TRUE(v) << a << ">" << b;
            given->cells.emplace_back(a, b, *v);
        }
    ASSERT_TRUE(link(given, keyed_flow) && link(given, keyed_vect));
    ASSERT_TRUE(run_ok(keyed_flow)) << ::testing::PrintToString(messages_of(*keyed_flow));
    ASSERT_TRUE(run_ok(keyed_vect)) << ::testing::PrintToString(messages_of(*keyed_vect));
    EXPECT_EQ(flows, arrows_in(keyed_flow->map_drawing()));
    EXPECT_EQ(vectors, arrows_in(keyed_vect->map_drawing()));
}

// Squares of side 1 whose identifiers are not in the order of their
// labels, and one without identifier among them (no entity: the map
// positions of the entities skip it); the distance between their centres.
TEST(DistanceChildren, EachPairKeepsItsDistanceAfterTheMapSheetSorts) {
    owned_group g;
    auto* map = make_in<map_source>(g.get());
    auto* distance = make_in<tq_mod_flydist>(g.get());
    auto* sum = make_in<tq_mod_matope>(g.get());
    ASSERT_TRUE(map && distance && sum);
    const std::map<std::string, std::pair<double, double>> corners = {
        {"d", {0, 0}}, {"b", {3, 0}}, {"e", {0, 7}}, {"a", {5, 5}}, {"c", {9, 1}}};
    for (const char* id : {"d", "b", "", "e", "a", "c"})
        map->shapes.push_back(*id ? square(id, corners.at(id).first, corners.at(id).second) : square("", 20, 20));
    distance->take_centroid = true;
    ASSERT_TRUE(link(map, distance) && link(distance, sum));
    ASSERT_TRUE(run_ok(distance)) << ::testing::PrintToString(messages_of(*distance));
    const auto by_hand = [&](const std::string& a, const std::string& b) {
        const auto [ax, ay] = corners.at(a);
        const auto [bx, by] = corners.at(b);
        return std::hypot(ax - bx, ay - by);
    };

    // The sheet of the map sorts its entities by their labels.
    recording_sheet sheet;
    map->attach_displayer(&sheet, true);
    ASSERT_TRUE(map->sort_rows_by(map));
    map->forget_displayer();
    kel_list* list = distance->get_output_entities();
    ASSERT_EQ(list, map->get_output_entities());
    std::vector<std::string> rows;
    for (const tq_entity e : tq_entities_view(list)) rows.push_back(id_text(e.head));
    ASSERT_EQ(rows, (std::vector<std::string>{"a", "b", "c", "d", "e"}));

    // The pairs the children walk.
    std::vector<tq_matrix_pair> pairs;
    ASSERT_EQ(
        tq_walk_matrix_pairs(tq_entities_view(list), tq_pair_numbers_of(distance->results(), list), nullptr, pairs),
        tq_pair_walk::done);
    ASSERT_EQ(pairs.size(), 25u);
    for (const tq_matrix_pair& pair : pairs) {
        const std::string a = id_text(pair.origin.head), b = id_text(pair.destination.head);
        ASSERT_TRUE(pair.number) << a << ">" << b;
        double v = 0;
        std::memcpy(&v, pair.number, sizeof v);
        EXPECT_NEAR(v, by_hand(a, b), 1e-12) << a << ">" << b;
    }

    // The distance's own sheet: row (A - 1) x 5 + B is the pair of the
    // entities at rows A and B of the list as it now stands.
    ASSERT_EQ(distance->get_row_count(), 25u);
    for (std::uint32_t row = 1; row <= 25; ++row) {
        const std::string& a = rows[(row - 1) / 5];
        const std::string& b = rows[(row - 1) % 5];
        const auto* v = static_cast<const double*>(distance->get_value(row));
        ASSERT_TRUE(v) << "row " << row << " " << a << ">" << b;
        EXPECT_NEAR(*v, by_hand(a, b), 1e-12) << "row " << row << " " << a << ">" << b;
    }

    // A matrix operation computed after the sort: the sum of each pair and
    // its reverse.
    ASSERT_TRUE(run_ok(sum)) << ::testing::PrintToString(messages_of(*sum));
    const kel_hash_container* summed = sum->get_output_matrix();
    ASSERT_TRUE(summed);
    EXPECT_EQ(summed->entry_count(), 15u);
    for (const auto& [a, at_a] : corners)
        for (const auto& [b, at_b] : corners) {
            if (b > a) continue;
            const kel_string ia(a.c_str()), ib(b.c_str());
            kel_owned<kel_string> key(kel_make_matrix_key(&ia, &ib)), back(kel_make_matrix_key(&ib, &ia));
            const auto* v = static_cast<const double*>(summed->get_object_key(key.get()));
            if (!v) v = static_cast<const double*>(summed->get_object_key(back.get()));
            ASSERT_TRUE(v) << a << ">" << b;
            EXPECT_NEAR(*v, a == b ? 0.0 : 2 * by_hand(a, b), 1e-12) << a << ">" << b;
        }
}

}  // namespace distance_children_test
