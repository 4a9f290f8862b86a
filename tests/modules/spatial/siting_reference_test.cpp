// The sums a site gathers on the potential grid of the North Carolina
// counties (standard cells), against those computed once by shapely for
// 20 seeded sites (tests/fixtures/modules/spatial/make_potential_reference.py,
// siting_sums.tsv): BIR74 as absolute data and 1 per county as data for the
// simulation, summed strictly within 0.2 and 0.5 of each site, every sum
// within 1e-9 relative; then the objective radius of each site brackets
// its objective within the search's precision.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/objects/vect_list.h"
#include "modules/spatial/siting/site_sums.h"
#include "tests/modules/spatial/overlay_parents.h"

namespace siting_reference_test {

using namespace overlay_parents;

struct site_row {
    kel_vector at;
    double radius = 0, absolute = 0, share = 0;
};

bool near(double got, double want) { return std::fabs(got - want) <= 1e-9 * std::max(1.0, std::fabs(want)); }

TEST(SitingReference, SumsMatchShapelyAndObjectiveRadiiBracketTheObjective) {
    std::vector<site_row> rows;
    {
        std::ifstream in(ostrel_test::fixture_file("modules/spatial/siting_sums.tsv"));
        std::string line;
        std::getline(in, line);
        while (std::getline(in, line)) {
            const std::vector<std::string> f = fields_of(line);
            if (f.size() != 6) continue;
            rows.push_back({{std::stod(f[1]), std::stod(f[2])}, std::stod(f[3]), std::stod(f[4]), std::stod(f[5])});
        }
    }
    ASSERT_EQ(rows.size(), 40u);

    const std::map<std::string, double> bir74 = county_bir74();
    map_ptr nc(read_shapefile("shapefile/nc.shp"));
    map_ptr lines(read_shapefile("modules/spatial/potential_lines.shp"));
    map_ptr points(read_shapefile("modules/spatial/potential_points.shp"));
    ASSERT_TRUE(nc && lines && points);
    std::vector<double> births, ones;
    std::vector<const kel_vect_object*> objects;
    for (const kel_vect_object* o : *nc) {
        births.push_back(bir74.at(o->entity_key()->to_utf8()));
        ones.push_back(1.0);
        objects.push_back(o);
    }
    const std::vector<std::uint8_t> flags(births.size(), 0);
    // The relative copy can be neither summed nor an objective.
    const tq_potential_input inputs[] = {
        {tq_agbef_type::relative, 1.0, true, nc.get(), births, flags},
        {tq_agbef_type::absolute, 1.0, true, nc.get(), births, flags},
        {tq_agbef_type::simulation, 1.0, true, nc.get(), ones, flags},
    };
    const tq_agbef_type types[] = {inputs[0].type, inputs[1].type, inputs[2].type};
    // The lattice of the reference: the bounds of the counties and both
    // networks.
    kel_bounds bounds = nc->bounds;
    bounds.extend_to_bounds(lines->bounds);
    bounds.extend_to_bounds(points->bounds);
    tq_potential_grid grid;
    const tq_potential_watch watch;
    const tq_potential_frame frame = tq_potential_frame_of(bounds, false, tq_action_ray::medium);
    ASSERT_EQ(grid.build_grid(objects, *nc, frame, 3, watch), tq_potential_failure::none);
    ASSERT_EQ(grid.compute_cell_values(inputs, watch), tq_potential_failure::none);

    const std::vector<std::uint32_t> summable = summable_inputs(grid, types);
    ASSERT_EQ(summable, (std::vector<std::uint32_t>{1, 2}));
    const tq_siting_extent extent{bounds.max.x - bounds.min.x, bounds.max.y - bounds.min.y};
    std::uint32_t objectives = 0;
    for (const site_row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.at.x << " " << row.at.y << " r " << row.radius);
        const std::vector<double> sums = sums_within_radius(grid, row.at, row.radius, summable);
        ASSERT_EQ(sums.size(), 2u);
        EXPECT_TRUE(near(sums[0], row.absolute)) << sums[0] << ", expected " << row.absolute;
        EXPECT_TRUE(near(sums[1], row.share)) << sums[1] << ", expected " << row.share;
        if (!(row.radius == 0.5 && row.absolute > 0)) continue;

        // Two thirds of what the site gathers within 0.5, sought from the
        // births.
        const double objective = row.absolute * 2 / 3;
        const std::optional<double> r = objective_radius(grid, row.at, objective, 1, extent);
        ASSERT_TRUE(r.has_value());
        const std::uint32_t births_only[] = {1};
        EXPECT_GE(sums_within_radius(grid, row.at, *r + 2e-5, births_only).front(), objective) << *r;
        EXPECT_LT(sums_within_radius(grid, row.at, *r - 2e-5, births_only).front(), objective) << *r;
        ++objectives;
    }
    // Most seeded sites fall on the counties.
    EXPECT_GE(objectives, 10u);
}

}  // namespace siting_reference_test
