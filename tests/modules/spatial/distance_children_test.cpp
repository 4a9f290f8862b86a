// The children of a flying distance that draw its pairs (flows, vector
// arrows) read its numbers pair by pair: their arrows are the ones drawn
// from the same numbers handed over as a keyed matrix (over a map with a
// repeated identifier, an entity without identifier, a point and a text),
// and the distance never makes its keyed table for them (about 130 bytes
// a pair).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "base/containers/hash_container.h"
#include "data/sources/table_values.h"
#include "engine/module/app_module.h"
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

// The numbers given cell by cell as a keyed matrix, with its extreme
// cells, over another module's map and entities (borrowed).
class keyed_numbers : public tq_mod_gen {
public:
    explicit keyed_numbers(dg_mod_group* group) : tq_mod_gen(group) {
        set_codes(dg_family::data, dg_module_type::none);
        matrix_owned = true;
    }
    void declare_ports() override {
        tq_mod_gen::declare_ports();
        set_output_type(dg_data_type::numeric_matrix);
    }
    bool compute() override {
        clear_results();
        output_map = map_of->get_output_map();
        output_entities = map_of->get_output_entities();
        map_owned = false;
        output_matrix = kel_create<kel_hash_container>(std::uint32_t(sizeof(double)), 16u);
        if (!output_matrix) return false;
        for (const auto& [a, b, v] : cells) {
            const kel_string ia(a.c_str()), ib(b.c_str());
            kel_owned<kel_string> key(kel_make_matrix_key(&ia, &ib));
            kel_hash_entry* e = key ? output_matrix->insert_object_key(key.get(), nullptr) : nullptr;
            if (!e) return false;
            std::memcpy(e->value, &v, sizeof v);
            if (!minimum_cell || v < *static_cast<const double*>(minimum_cell)) minimum_cell = e->value;
            if (!maximum_cell || v > *static_cast<const double*>(maximum_cell)) maximum_cell = e->value;
        }
        return true;
    }

    tq_mod_gen* map_of = nullptr;
    std::vector<std::tuple<std::string, std::string, double>> cells;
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
    // "A" twice: both rows read the cells of the later one, as the keyed
    // table's later cells stay.
    map->shapes = {square("A", 0, 0),   square("B", 3, 0), point("P", 1, 6), square("", 9, 9),
                   square("A", 7, 2),   text("T", 4, 4),   square("C", 0, 12, 2)};
    ASSERT_TRUE(link(map, distance) && link(distance, flow) && link(distance, vect));
    ASSERT_TRUE(run_ok(flow)) << ::testing::PrintToString(messages_of(*flow));
    ASSERT_TRUE(run_ok(vect)) << ::testing::PrintToString(messages_of(*vect));
    EXPECT_FALSE(distance->keyed_made());
    const drawn flows = arrows_in(flow->map_drawing());
    const drawn vectors = arrows_in(vect->map_drawing());
    EXPECT_GT(flows.size(), 10u);
    EXPECT_GT(vectors.size(), 10u);

    // The same numbers as a keyed matrix over the same map.
    const kel_hash_container* keyed = distance->get_output_matrix();
    ASSERT_TRUE(keyed);
    auto* given = make_in<keyed_numbers>(g.get());
    auto* keyed_flow = make_in<tq_mod_flow>(g.get());
    auto* keyed_vect = make_in<tq_mod_vect>(g.get());
    ASSERT_TRUE(given && keyed_flow && keyed_vect);
    given->map_of = map;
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
