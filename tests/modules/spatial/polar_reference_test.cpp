// The polarisation of the North Carolina counties measured from their
// outlines, against the answers sf computed (make_polar_reference.R): towns
// as point poles and counties as polygon poles, exponents 1 to 3, the
// strongest attraction within 1e-9 and the winning pole equal, county by
// county.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "modules/spatial/poles/mod_polar.h"
#include "tests/modules/spatial/overlay_parents.h"

namespace polar_reference_test {

using namespace overlay_parents;

// One line of the reference table: the identifier of the pole that wins a county, and the
// attraction it has there.
struct expected_row {
    std::string winner;
    double value = 0;
};

// set/exponent -> FIPS -> row.
std::map<std::string, std::map<std::string, expected_row>> read_reference() {
    // A file that cannot be opened leaves the map empty, and the size check at the start of the
    // test then stops it. A value that is no number makes std::stod throw.
    std::map<std::string, std::map<std::string, expected_row>> out;
    std::ifstream in(ostrel_test::fixture_file("modules/spatial/polar_reference.tsv"));
    std::string line;
    // The first line holds the column names and is dropped.
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string set, exponent, fips, winner, value;
        std::getline(fields, set, '\t');
        std::getline(fields, exponent, '\t');
        std::getline(fields, fips, '\t');
        std::getline(fields, winner, '\t');
        std::getline(fields, value, '\t');
        // Set "points", exponent "2" and county "37183" land in out["points/2"]["37183"]; the test
        // builds the same key.
        out[set + "/" + exponent][fips] = {winner, std::stod(value)};
    }
    return out;
}

// Identifier and weight of each town; the place of the same index in town_places belongs to it, so
// both lists must keep one order.
const std::vector<std::pair<std::string, double>> towns = {
    {"RAL", 470}, {"CLT", 870}, {"GSO", 300}, {"ILM", 120}, {"AVL", 95}};
const std::vector<std::vector<double>> town_places = {
    {-78.64, 35.78}, {-80.84, 35.23}, {-79.79, 36.07}, {-77.95, 34.23}, {-82.55, 35.60}};
// Counties that are poles, with their weights. A county missing here still lies in the pole map
// but is flagged unavailable.
const std::map<std::string, double> county_poles = {{"37183", 1}, {"37119", 1.5}, {"37129", 0.5}, {"37021", 0.8}};

TEST(PolarReference, CountiesAgainstTownsAndCounties) {
    const auto reference = read_reference();
    // Two sets times three exponents; with fewer, reference.at(key) below would throw instead of
    // failing with a count.
    ASSERT_EQ(reference.size(), 6u);
    // The county ids in map order, for the weights of the county poles.
    kel_owned_vect_list counties(read_shapefile("shapefile/nc.shp"));
    ASSERT_TRUE(counties);
    std::vector<std::string> ids;
    for (const kel_vect_object* o : kel_list_view<const kel_vect_object>(counties.get()))
        ids.push_back(o->entity_key() ? o->entity_key()->to_utf8() : "");
    for (const char* set : {"points", "counties"}) {
        for (const int exponent : {1, 2, 3}) {
            const std::string key = std::string(set) + "/" + std::to_string(exponent);
            SCOPED_TRACE(key);
            const auto& rows = reference.at(key);
            // Each combination runs twice: the numeric form gives the attraction to compare, the
            // qualitative form the winning pole.
            for (const bool qualitative : {false, true}) {
                owned_group g;
                auto* entities = make_in<map_source>(g.get());
                auto* poles = make_in<map_source>(g.get(), true);
                auto* polar = make_in<tq_mod_polar>(g.get());
                ASSERT_TRUE(entities && poles && polar);
                entities->shapefile = "shapefile/nc.shp";
                if (std::string(set) == "points") {
                    for (std::size_t i = 0; i < towns.size(); ++i) {
                        poles->shapes.push_back(point(towns[i].first, town_places[i][0], town_places[i][1]));
                        poles->values.push_back(towns[i].second);
                        poles->flags.push_back(0);
                    }
                } else {
                    poles->shapefile = "shapefile/nc.shp";
                    // Weights and flags go by position in the map, so every county gets an entry
                    // in map order, a 0 with flag 1 where it is no pole.
                    for (const std::string& id : ids) {
                        const auto found = county_poles.find(id);
                        poles->values.push_back(found == county_poles.end() ? 0.0 : found->second);
                        poles->flags.push_back(found == county_poles.end() ? 1 : 0);
                    }
                }
                polar->exponent = exponent;
                polar->take_centroid = false;
                // The class label must be the bare pole identifier, since that is what the
                // reference names as winner.
                polar->output_id = true;
                polar->output_name = false;
                ASSERT_TRUE(polar->set_output_type(qualitative ? 10 : 2));
                ASSERT_TRUE(link(entities, polar) && link(poles, polar));
                ASSERT_TRUE(run_ok(polar)) << ::testing::PrintToString(messages_of(*polar));
                const std::uint8_t* flags = polar->get_output_unavailable();
                std::uint32_t k = 0;
                for (const kel_vect_object* o : kel_list_view<const kel_vect_object>(polar->get_output_map())) {
                    ++k;
                    const std::string id = o->entity_key()->to_utf8();
                    const expected_row& want = rows.at(id);
                    // A county without result would make its value or class meaningless, so the
                    // flag is checked first.
                    ASSERT_EQ(flags[k - 1], 0) << id;
                    if (qualitative) {
                        kel_owned<kel_string> label(
                            polar->get_class_label(static_cast<std::int16_t>(polar->get_output_classes()[k - 1])));
                        EXPECT_EQ(label->to_utf8(), want.winner) << id;
                    } else {
                        // The tolerance is relative: an expected 200 allows a difference of 2e-7.
                        EXPECT_NEAR(polar->get_output_values()[k - 1], want.value, std::fabs(want.value) * 1e-9) << id;
                    }
                }
                // The loop checks just the objects it meets; the count makes a shortened or empty
                // output map fail too.
                EXPECT_EQ(k, ids.size());
            }
        }
    }
}

}  // namespace polar_reference_test
