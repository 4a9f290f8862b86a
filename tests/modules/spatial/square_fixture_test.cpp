// The square gridding module on the North Carolina counties and on a point
// per county, against the grids computed once by shapely, sf and gstat
// (tests/fixtures/modules/spatial/make_square_reference.py): the same cell
// ids, each value within 1e-8 relative.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "modules/spatial/square/mod_square.h"
#include "tests/modules/spatial/overlay_parents.h"

namespace square_fixture_test {

using namespace overlay_parents;

// One row of the case table. The name also keys the expected grid in the reference table, and
// input picks the source: "polygons" means the counties, any other text the points.
struct run {
    std::string name, input;
    tq_square_settings settings;
};

std::vector<run> read_runs() {
    std::vector<run> out;
    std::ifstream in(ostrel_test::fixture_file("modules/spatial/square_cases.tsv"));
    std::string line;
    // The first line holds the column headings and is dropped, so std::stod never meets them.
    std::getline(in, line);
    while (std::getline(in, line)) {
        const std::vector<std::string> f = fields_of(line);
        // A row with fewer than 13 fields is skipped without a failure; the minimum number of runs
        // asserted in the test catches a missing or badly cut table.
        if (f.size() < 13) continue;
        run r{f[0], f[1], {}};
        tq_square_settings& p = r.settings;
        // Both automatic choices are switched off so that the size and origin from the row apply.
        p.is_auto_size = p.is_auto_origin = false;
        p.data_abs = f[2] == "1";
        p.size = std::stod(f[3]);
        p.origin = kel_vector(std::stod(f[4]), std::stod(f[5]), 0);
        p.threshold = std::stod(f[6]);
        p.blur_level = std::stoi(f[7]);
        // The column holds the enum's numeric value, so renumbering tq_square_points changes what
        // the existing rows mean.
        p.pt_calc_type = static_cast<tq_square_points>(std::stoi(f[8]));
        p.with_interpol = f[9] == "1";
        p.neighb_count = std::stoi(f[10]);
        p.margin_percent = std::stoi(f[11]);
        p.is_regular_map = f[12] == "1";
        out.push_back(r);
    }
    return out;
}

// case -> id -> value
std::map<std::string, std::map<std::string, double>> read_reference() {
    std::map<std::string, std::map<std::string, double>> out;
    std::ifstream in(ostrel_test::fixture_file("modules/spatial/square_reference.tsv"));
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        const std::vector<std::string> f = fields_of(line);
        // Repeated ids within a case overwrite each other, the last row winning.
        if (f.size() == 3) out[f[0]][f[1]] = std::stod(f[2]);
    }
    return out;
}

// A failed ASSERT here leaves only this function; the caller goes on to its next comparison or
// run.
void expect_same_grid(tq_mod_square* module, const std::map<std::string, double>& expected) {
    const kel_vect_list* map = module->get_output_map();
    ASSERT_TRUE(map);
    const double* values = module->get_output_values();
    std::map<std::string, double> got;
    std::uint32_t i = 0;
    // Values pair with cells by position alone, so i must advance once per object in map order.
    for (const kel_vect_object* o : kel_list_view<const kel_vect_object>(map))
        got[o->entity_key()->to_utf8()] = values[i++];
    ASSERT_EQ(got.size(), expected.size());
    std::uint32_t wrong = 0;
    for (const auto& [id, v] : expected) {
        const auto at = got.find(id);
        ASSERT_NE(at, got.end()) << "cell " << id;
        // The tolerance is relative above 1 and absolute below: 2000 may differ by 2e-5, 0.001 by
        // 1e-8. Only a mismatch reaches ++wrong, so the first five are printed while the rest are
        // still counted for the final check.
        if (std::fabs(at->second - v) > 1e-8 * std::max(1.0, std::fabs(v)) && ++wrong <= 5)
            ADD_FAILURE() << "cell " << id << ": " << at->second << " expected " << v;
    }
    EXPECT_EQ(wrong, 0u);
}

TEST(SquareReference, GridsMatchShapelySfAndGstat) {
    const std::vector<run> runs = read_runs();
    const auto reference = read_reference();
    ASSERT_GE(runs.size(), 10u);
    const std::map<std::string, double> bir74 = county_bir74();
    // The counties' values in map order, and the points' in file order.
    std::vector<double> county_order;
    {
        // The shapefile is read here only for its order of counties, since bir74 is sorted by id
        // and the source takes its values by position.
        kel_owned<kel_vect_list> nc(read_shapefile("shapefile/nc.shp"));
        ASSERT_TRUE(nc);
        for (const kel_vect_object* o : kel_list_view<const kel_vect_object>(nc.get()))
            county_order.push_back(bir74.at(o->entity_key()->to_utf8()));
        nc->delete_all();
    }
    const std::vector<double> point_order = point_values();
    for (const run& r : runs) {
        SCOPED_TRACE(r.name);
        // Each run builds its own group, source and module, so no settings or results carry over
        // from the run before.
        owned_group g;
        auto* source = make_in<map_source>(g.get(), true);
        ASSERT_TRUE(source);
        const bool polygons = r.input == "polygons";
        source->shapefile = polygons ? "shapefile/nc.shp" : "modules/spatial/points.shp";
        source->values = polygons ? county_order : point_order;
        auto* module = make_in<tq_mod_square>(g.get());
        ASSERT_TRUE(module && link(source, module));
        module->set_settings(r.settings);
        ASSERT_TRUE(run_ok(module)) << ::testing::PrintToString(messages_of(*module));
        ASSERT_TRUE(reference.count(r.name));
        expect_same_grid(module, reference.at(r.name));
        // Some cases have a second expected grid under the "aw_" prefix; the same output is
        // compared again, without another run.
        if (reference.count("aw_" + r.name)) {
            SCOPED_TRACE("st_interpolate_aw");
            expect_same_grid(module, reference.at("aw_" + r.name));
        }
    }
}

}  // namespace square_fixture_test
