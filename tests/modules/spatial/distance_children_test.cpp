// The children of a flying distance that draw its pairs (flows, vector
// arrows) read its numbers pair by pair: their arrows are the ones drawn
// from the same numbers handed over as a keyed matrix, and the distance
// never makes its keyed table for them (about 138 bytes a pair).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "base/containers/hash_container.h"
#include "data/sources/table_values.h"
#include "modules/charts/flow/mod_flow.h"
#include "modules/labels/vector/mod_vect.h"
#include "modules/spatial/measures/mod_flydist.h"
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

}  // namespace distance_children_test
