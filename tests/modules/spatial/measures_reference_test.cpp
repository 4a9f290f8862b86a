// The measure and distance modules on the North Carolina counties against
// shapely (tests/fixtures/modules/spatial/make_measures.py): perimeters and
// areas per county, the smallest distance to operator polygons, lines and
// points, and the flying distances between the counties' first parts, from
// their outlines and from their anchors; and against shapely and scipy
// (make_distance_checks.py): the smallest distance among 400 scattered
// points, from the counties to them and from them to the counties, and the
// distances between the anchors as scipy's cdist gives them. Every value
// within 1e-9 relative.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/containers/hash_container.h"
#include "data/sources/table_values.h"
#include "modules/spatial/measures/mod_flydist.h"
#include "modules/spatial/measures/mod_length.h"
#include "modules/spatial/measures/mod_mindist.h"
#include "tests/modules/spatial/overlay_parents.h"

namespace measures_reference_test {

using namespace overlay_parents;

// The rows of a tab-separated fixture after its title line.
std::vector<std::vector<std::string>> rows_of(const std::string& relative) {
    std::vector<std::vector<std::string>> out;
    std::ifstream in(ostrel_test::fixture_file(relative));
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::istringstream cut(line);
        std::string field;
        while (std::getline(cut, field, '\t')) fields.push_back(field);
        out.push_back(fields);
    }
    return out;
}

void expect_close(double got, double want, const std::string& what) {
    EXPECT_LE(std::fabs(got - want), 1e-9 * std::fabs(want) + 1e-12) << what << ": " << got << " for " << want;
}

// Per county: perimeter, area, then the distances to polygons, lines and
// points.
std::map<std::string, std::vector<double>> county_values() {
    std::map<std::string, std::vector<double>> out;
    for (const auto& r : rows_of("modules/spatial/measures.tsv"))
        out[r[0]] = {std::stod(r[1]), std::stod(r[2]), std::stod(r[3]), std::stod(r[4]), std::stod(r[5])};
    return out;
}

// Checks a module's value at every map position against the column.
void expect_by_position(tq_mod_gen& m, const std::map<std::string, std::vector<double>>& want, std::size_t column) {
    const kel_vect_list* map = m.get_output_map();
    const double* v = m.get_output_values();
    const std::uint8_t* flags = m.get_output_unavailable();
    ASSERT_TRUE(map && v && flags);
    std::uint32_t p = 0;
    std::size_t seen = 0;
    for (const kel_vect_object* o : kel_list_view<const kel_vect_object>(map)) {
        const std::string id = o->entity_key()->to_utf8();
        ASSERT_EQ(flags[p], 0) << id;
        ASSERT_TRUE(want.count(id)) << id;
        expect_close(v[p], want.at(id)[column], id);
        ++p;
        ++seen;
    }
    EXPECT_GE(seen, want.size());
}

TEST(MeasuresAgainstShapely, PerimeterAndAreaPerCounty) {
    const auto want = county_values();
    ASSERT_EQ(want.size(), 100u);
    owned_group g;
    auto* nc = make_in<map_source>(g.get());
    auto* length = make_in<tq_mod_length>(g.get());
    auto* surface = make_in<tq_mod_surface>(g.get());
    ASSERT_TRUE(nc && length && surface);
    nc->shapefile = "shapefile/nc.shp";
    ASSERT_TRUE(link(nc, length) && link(nc, surface));
    ASSERT_TRUE(run_ok(length) && run_ok(surface));
    expect_by_position(*length, want, 0);
    expect_by_position(*surface, want, 1);
}

TEST(MeasuresAgainstShapely, SmallestDistanceToPolygonsLinesAndPoints) {
    const auto want = county_values();
    const char* operators[] = {"modules/spatial/containers.shp", "modules/spatial/lines.shp",
                               "modules/spatial/far_points.shp"};
    for (std::size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(operators[k]);
        owned_group g;
        auto* nc = make_in<map_source>(g.get());
        auto* other = make_in<map_source>(g.get());
        auto* mindist = make_in<tq_mod_mindist>(g.get());
        ASSERT_TRUE(nc && other && mindist);
        nc->shapefile = "shapefile/nc.shp";
        other->shapefile = operators[k];
        ASSERT_TRUE(link(nc, mindist) && link(other, mindist));
        ASSERT_TRUE(run_ok(mindist));
        ASSERT_GT(other->get_output_map()->count(), 0u);
        expect_by_position(*mindist, want, 2 + k);
    }
}

// Each point's, then each county's smallest distance to the other map, by
// identifier (scatter.tsv).
std::map<std::string, double> scatter_values() {
    std::map<std::string, double> out;
    for (const auto& r : rows_of("modules/spatial/scatter.tsv")) out[r[0]] = std::stod(r[1]);
    return out;
}

TEST(MeasuresAgainstShapely, SmallestDistanceAmongManyOperators) {
    const auto want = scatter_values();
    ASSERT_EQ(want.size(), 500u);
    for (const bool from_points : {false, true}) {
        SCOPED_TRACE(from_points ? "points to counties" : "counties to points");
        owned_group g;
        auto* target = make_in<map_source>(g.get());
        auto* other = make_in<map_source>(g.get());
        auto* mindist = make_in<tq_mod_mindist>(g.get());
        ASSERT_TRUE(target && other && mindist);
        target->shapefile = from_points ? "modules/spatial/scatter_points.shp" : "shapefile/nc.shp";
        other->shapefile = from_points ? "shapefile/nc.shp" : "modules/spatial/scatter_points.shp";
        ASSERT_TRUE(link(target, mindist) && link(other, mindist));
        ASSERT_TRUE(run_ok(mindist));
        const double* v = mindist->get_output_values();
        const std::uint8_t* flags = mindist->get_output_unavailable();
        ASSERT_TRUE(v && flags);
        std::uint32_t p = 0, zeros = 0;
        for (const kel_vect_object* o : kel_list_view<const kel_vect_object>(target->get_output_map())) {
            const std::string id = o->entity_key()->to_utf8();
            ASSERT_EQ(flags[p], 0) << id;
            ASSERT_TRUE(want.count(id)) << id;
            // A point that nearly touches an outline: its distance is a
            // difference of coordinates near 80, which carry 1e-14 of
            // their size.
            EXPECT_LE(std::fabs(v[p] - want.at(id)), 1e-9 * want.at(id) + 1e-11) << id << ": " << v[p];
            zeros += want.at(id) == 0;
            ++p;
        }
        EXPECT_EQ(p, from_points ? 400u : 108u);
        // Operators inside targets and targets inside operators both occur.
        EXPECT_GT(zeros, 10u);
    }
}

TEST(MeasuresAgainstShapely, FlyingDistancesBetweenCounties) {
    const auto pairs = rows_of("modules/spatial/measure_pairs.tsv");
    ASSERT_EQ(pairs.size(), 4950u);
    // The distances between the anchors as scipy's cdist gives them.
    std::map<std::pair<std::string, std::string>, std::string> cdist;
    for (const auto& r : rows_of("modules/spatial/anchor_cdist.tsv")) cdist[{r[0], r[1]}] = r[2];
    ASSERT_EQ(cdist.size(), 4950u);
    for (const bool centroid : {false, true}) {
        SCOPED_TRACE(centroid ? "anchors" : "outlines");
        owned_group g;
        auto* nc = make_in<map_source>(g.get());
        auto* fly = make_in<tq_mod_flydist>(g.get());
        ASSERT_TRUE(nc && fly);
        nc->shapefile = "shapefile/nc.shp";
        fly->take_centroid = centroid;
        ASSERT_TRUE(link(nc, fly) && run_ok(fly));
        const kel_hash_container* m = fly->get_output_matrix();
        ASSERT_TRUE(m);
        EXPECT_EQ(m->entry_count(), 100u * 100u);
        // The keys are made from the map's own identifiers, in their charset.
        std::map<std::string, const kel_string*> ids;
        for (const kel_vect_object* o : kel_list_view<const kel_vect_object>(nc->get_output_map()))
            ids.emplace(o->entity_key()->to_utf8(), o->entity_key());
        std::size_t compared = 0;
        for (const auto& r : pairs) {
            // From the anchors, scipy's figure.
            const std::string& text = centroid ? cdist.at({r[0], r[1]}) : r[2];
            if (text == "NA") continue;
            const double want = std::stod(text);
            for (const bool forward : {true, false}) {
                const std::string& a = forward ? r[0] : r[1];
                const std::string& b = forward ? r[1] : r[0];
                ASSERT_TRUE(ids.count(a) && ids.count(b)) << a << ">" << b;
                kel_owned<kel_string> key(kel_make_matrix_key(ids.at(a), ids.at(b)));
                const auto* v = static_cast<const double*>(m->get_object_key(key.get()));
                ASSERT_TRUE(v) << r[0] << ">" << r[1];
                expect_close(*v, want, r[0] + ">" + r[1]);
            }
            ++compared;
        }
        EXPECT_GT(compared, centroid ? 4000u : 4949u);
    }
}

// The matrix's own sheet: the map's 100 counties give 10,000 rows, row
// (A - 1) x 100 + B holding the distance A>B, A and B in the map's entity
// order, which the sheet's sort as key holder leaves as it is (the entity
// list is the map's).
TEST(MeasuresAgainstShapely, FlyingDistanceSheetRowsOfTheCounties) {
    std::map<std::pair<std::string, std::string>, double> want;
    for (const auto& r : rows_of("modules/spatial/measure_pairs.tsv")) {
        want[{r[0], r[1]}] = std::stod(r[2]);
        want[{r[1], r[0]}] = std::stod(r[2]);
    }
    owned_group g;
    auto* nc = make_in<map_source>(g.get());
    auto* fly = make_in<tq_mod_flydist>(g.get());
    ASSERT_TRUE(nc && fly);
    nc->shapefile = "shapefile/nc.shp";
    fly->take_centroid = false;
    ASSERT_TRUE(link(nc, fly) && run_ok(fly));
    EXPECT_TRUE(fly->is_key_holder());
    std::vector<std::string> ids;
    for (const kel_vect_object* o : kel_list_view<const kel_vect_object>(nc->get_output_entities()))
        ids.push_back(o->entity_key()->to_utf8());
    ASSERT_EQ(ids.size(), 100u);
    EXPECT_TRUE(fly->sort_rows_by(fly));
    std::vector<std::string> after;
    for (const kel_vect_object* o : kel_list_view<const kel_vect_object>(nc->get_output_entities()))
        after.push_back(o->entity_key()->to_utf8());
    EXPECT_EQ(after, ids);
    ASSERT_EQ(fly->get_row_count(), 10000u);
    for (std::uint32_t row = 1; row <= 10000; ++row) {
        const std::string& a = ids[(row - 1) / 100];
        const std::string& b = ids[(row - 1) % 100];
        const auto* v = static_cast<const double*>(fly->get_value(row));
        ASSERT_TRUE(v) << "row " << row;
        if (a == b) {
            EXPECT_EQ(*v, 0.0) << a;
        } else {
            ASSERT_TRUE(want.count({a, b})) << a << ">" << b;
            expect_close(*v, want.at({a, b}), "row " + std::to_string(row) + " " + a + ">" + b);
        }
    }
    EXPECT_EQ(fly->get_value(10001), nullptr);
}

}  // namespace measures_reference_test
