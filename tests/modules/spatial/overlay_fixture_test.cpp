// The overlay modules on the North Carolina counties against shapely and
// sf (tests/fixtures/modules/spatial/make_overlays.py): the containers, the
// points and the lines the script made, the identifiers each overlay keeps
// and the sums, averages and counts of the aggregation.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "modules/spatial/overlay/mod_agreg.h"
#include "modules/spatial/overlay/mod_inclus.h"
#include "modules/spatial/overlay/mod_inters.h"
#include "tests/modules/spatial/overlay_parents.h"

namespace overlay_fixture_test {

using namespace overlay_parents;

// Checks the overlay modules against reference results: each case links two shapefile parents to
// an overlay, runs it and compares the kept identifiers, object count and entity count with
// overlays.tsv. An inclusion keeps objects of its second parent, an intersection those of its
// first, so the meaning of first and second changes with the intersection flag. The aggregation
// test uses the same fixtures but compares a number per container. Every case and aggregation type
// builds its own group, so no parent or result carries over to the next.
struct overlay_case {
    const char* name;    // the case of overlays.tsv
    const char* first;   // the first parent's shapefile (container or target)
    const char* second;  // the second's
    bool intersection;   // else inclusion
    bool fully = true;
    bool exclusion = false;
};

const char* const containers = "modules/spatial/containers.shp";
// read_shapefile compares this exact path to choose the county columns (identifier in field 6,
// name in field 5). Spelled differently, the file would be read with fields 1 and 2.
const char* const counties = "shapefile/nc.shp";
const char* const points = "modules/spatial/points.shp";
const char* const lines = "modules/spatial/lines.shp";

TEST(OverlayFixture, KeptIdentifiersAreThoseOfShapely) {
    const expected want = read_expected();
    const overlay_case cases[] = {
        {"incl_full", containers, counties, false},
        {"incl_part", containers, counties, false, false},
        {"excl_full", containers, counties, false, true, true},
        {"incl_points", containers, points, false},
        {"incl_lines", containers, lines, false},
        {"inter_counties", counties, containers, true},
        {"inter_lines", lines, containers, true},
        {"inter_points", points, containers, true},
    };
    for (const overlay_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Guards the at() calls below. read_expected makes no entry for a case whose identifier
        // list is empty, so such a row stops the test here too.
        ASSERT_TRUE(want.cases.count(c.name));
        owned_group g;
        auto* a = make_in<map_source>(g.get());
        auto* b = make_in<map_source>(g.get());
        ASSERT_TRUE(a && b);
        a->shapefile = c.first;
        b->shapefile = c.second;
        tq_mod_gen* overlay = nullptr;
        if (c.intersection) {
            overlay = make_in<tq_mod_inters>(g.get());
        } else {
            auto* inclusion = make_in<tq_mod_inclus>(g.get());
            ASSERT_TRUE(inclusion);
            inclusion->set_fully_included(c.fully);
            inclusion->set_exclusion(c.exclusion);
            overlay = inclusion;
        }
        // The order of the links sets the roles: a becomes the first parent, b the second.
        ASSERT_TRUE(overlay && link(a, overlay) && link(b, overlay));
        // Checked before the overlay runs, so that an unreadable shapefile is reported as such and
        // not as an overlay failure.
        ASSERT_TRUE(a->get_output_map() && b->get_output_map()) << "the fixtures were not read";
        ASSERT_TRUE(run_ok(overlay)) << ::testing::PrintToString(messages_of(*overlay));
        // ids_of returns a set, so repeated identifiers collapse; the object count below catches
        // lost or doubled parts.
        EXPECT_EQ(ids_of(overlay->get_output_map()), want.cases.at(c.name));
        // Every object of a kept entity is copied: as many objects as the
        // input holds with those identifiers.
        const kel_vect_list* kept_from = (c.intersection ? a : b)->get_output_map();
        std::uint32_t objects = 0;
        // Objects without an identifier are not counted. A county drawn as three polygons under
        // one identifier adds three here but one to the entity count.
        for (const kel_vect_object* o : kel_list_view<const kel_vect_object>(kept_from))
            if (o->entity_key() && want.cases.at(c.name).count(o->entity_key()->to_utf8())) ++objects;
        EXPECT_EQ(overlay->get_output_map()->count(), objects);
        EXPECT_EQ(overlay->get_output_entities()->count(), want.cases.at(c.name).size());
    }
}

TEST(OverlayFixture, AggregationEqualsSfJoinWithBorderPointsCountedOnce) {
    const expected want = read_expected();
    // map_source pairs values with map objects by position, so the rows of points.tsv must follow
    // the order of points.shp. Objects beyond the last value would be flagged unavailable.
    const std::vector<double> values = point_values();
    ASSERT_FALSE(values.empty());
    // The name is the first part of the key in the expected results, so the average must be called
    // "mean" here.
    const struct {
        tq_agreg_type type;
        const char* name;
    } types[] = {{tq_agreg_type::sum, "sum"}, {tq_agreg_type::average, "mean"}, {tq_agreg_type::count, "count"}};
    for (const auto& t : types) {
        SCOPED_TRACE(t.name);
        owned_group g;
        auto* zones = make_in<map_source>(g.get());
        auto* data = make_in<map_source>(g.get(), true);
        auto* agreg = make_in<tq_mod_agreg>(g.get());
        ASSERT_TRUE(zones && data && agreg);
        zones->shapefile = containers;
        data->shapefile = points;
        data->values = values;
        agreg->set_agreg_type(t.type);
        ASSERT_TRUE(link(data, agreg) && link(zones, agreg));
        ASSERT_TRUE(run_ok(agreg));
        const kel_vect_list* map = agreg->get_output_map();
        // The same pointer, not an equal copy: the module passes on the containers' own map.
        ASSERT_EQ(map, zones->get_output_map());
        const double* v = agreg->get_output_values();
        const std::uint8_t* flags = agreg->get_output_unavailable();
        ASSERT_TRUE(v && flags);
        // One value per map object, which lets p index both arrays while the loop walks the list.
        ASSERT_EQ(agreg->value_count, map->count());
        std::uint32_t p = 0;
        double total = 0;
        for (const kel_vect_object* zone : kel_list_view<const kel_vect_object>(map)) {
            const std::string key = std::string(t.name) + "/" + zone->entity_key()->to_utf8();
            SCOPED_TRACE(key);
            ASSERT_TRUE(want.agreg.count(key));
            EXPECT_EQ(flags[p], 0);
            // The tolerance is relative: an expected 50 allows 5e-8, and an expected 0 must be
            // matched exactly.
            EXPECT_NEAR(v[p], want.agreg.at(key), 1e-9 * std::fabs(want.agreg.at(key)));
            total += v[p];
            ++p;
        }
        if (t.type == tq_agreg_type::sum) {
            // The points on the border C1 and C2 share are in C1's sum only:
            // the sums add up to the values of the points gathered.
            double gathered = 0;
            // rfind from position 0 matches only at the start of the key, so this selects the sum
            // rows. A container listed there with a nonzero sum but absent from the map shows up
            // as a difference in the total.
            for (const auto& [key, value] : want.agreg)
                if (key.rfind("sum/", 0) == 0) gathered += value;
            EXPECT_NEAR(total, gathered, 1e-9 * gathered);
        }
    }
}

}  // namespace overlay_fixture_test
