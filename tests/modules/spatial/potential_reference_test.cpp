// The potential grid on the North Carolina counties (BIR74 as relative
// data) with two seeded networks, in both cell sizes, against the grids
// computed once by shapely and gdal_polygonize.py
// (tests/fixtures/modules/spatial/make_potential_reference.py): the same
// kept cells, every value within 1e-8 relative, the same classes, and the
// same class outlines (cell counts per outline) before smoothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/objects/vect_list.h"
#include "modules/spatial/potential/potential_grid.h"
#include "tests/modules/spatial/overlay_parents.h"

namespace potential_reference_test {

using namespace overlay_parents;

// One line of the reference table. When has_data is false, data stays 0 as a filler and is not
// compared.
struct slot_row {
    double data = 0, lines = 0, points = 0, potential = 0, smoothed = 0;
    bool has_data = false;
    std::int32_t cls = 0;
};

// mode -> slot -> row
std::map<std::string, std::map<std::uint32_t, slot_row>> read_values() {
    // The first line is skipped as a header and lines without exactly eight fields are ignored. A
    // file that can't be opened gives an empty map, which the test's check for two modes catches.
    std::map<std::string, std::map<std::uint32_t, slot_row>> out;
    std::ifstream in(ostrel_test::fixture_file("modules/spatial/potential_values.tsv"));
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        const std::vector<std::string> f = fields_of(line);
        if (f.size() != 8) continue;
        slot_row r;
        r.has_data = f[2] != "NA";
        r.data = r.has_data ? std::stod(f[2]) : 0.0;
        r.lines = std::stod(f[3]);
        r.points = std::stod(f[4]);
        r.potential = std::stod(f[5]);
        r.smoothed = std::stod(f[6]);
        r.cls = std::stoi(f[7]);
        out[f[0]][static_cast<std::uint32_t>(std::stoul(f[1]))] = r;
    }
    return out;
}

// mode -> class -> cell counts of its outlines, largest first
std::map<std::string, std::map<std::int32_t, std::vector<long>>> read_outlines() {
    std::map<std::string, std::map<std::int32_t, std::vector<long>>> out;
    std::ifstream in(ostrel_test::fixture_file("modules/spatial/potential_polygons.tsv"));
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        const std::vector<std::string> f = fields_of(line);
        if (f.size() != 3) continue;
        // A later line for the same mode and class adds to the same counts. A third field of
        // "12,5,1" becomes {12, 5, 1}; the file's order is kept, so it has to be descending to
        // equal the counts sorted in the test.
        std::vector<long>& counts = out[f[0]][std::stoi(f[1])];
        std::istringstream list(f[2]);
        std::string n;
        while (std::getline(list, n, ',')) counts.push_back(std::stol(n));
    }
    return out;
}

// The tolerance is relative above 1 and absolute below it: an expected 2000 allows 2e-5, an
// expected 0.001 allows 1e-8. A NaN on either side compares false and so counts as a mismatch.
bool near(double got, double want) { return std::fabs(got - want) <= 1e-8 * std::max(1.0, std::fabs(want)); }

TEST(PotentialReference, GridValuesClassesAndOutlinesMatchShapelyAndGdal) {
    const auto reference = read_values();
    const auto outlines = read_outlines();
    ASSERT_EQ(reference.size(), 2u);

    const std::map<std::string, double> bir74 = county_bir74();
    map_ptr nc(read_shapefile("shapefile/nc.shp"));
    map_ptr lines(read_shapefile("modules/spatial/potential_lines.shp"));
    map_ptr points(read_shapefile("modules/spatial/potential_points.shp"));
    ASSERT_TRUE(nc && lines && points);
    ASSERT_EQ(lines->count(), 12u);
    ASSERT_EQ(points->count(), 10u);
    std::vector<double> values;
    std::vector<const kel_vect_object*> objects;
    // Values are collected in the map's own order, so values[i] belongs to the i-th county. A
    // county without a birth count makes at() throw instead of passing as 0.
    for (const kel_vect_object* o : *nc) {
        values.push_back(bir74.at(o->entity_key()->to_utf8()));
        objects.push_back(o);
    }
    for (const kel_vect_object* o : *lines) objects.push_back(o);
    for (const kel_vect_object* o : *points) objects.push_back(o);
    const std::vector<std::uint8_t> flags(values.size(), 0);
    // The position in this array is the layer number used later: values_of(0) is the counties, 1
    // the lines, 2 the points. The 3 given to build_grid is the number of these entries.
    const tq_potential_input inputs[] = {
        {tq_agbef_type::relative, 1.0, true, nc.get(), values, flags},
        {tq_agbef_type::attractive, 1.0, false, lines.get(), {}, {}},
        {tq_agbef_type::repulsive, 0.5, false, points.get(), {}, {}},
    };
    // A copy is widened, so the frame covers the networks as well as the counties while the county
    // map keeps its own bounds.
    kel_bounds bounds = nc->bounds;
    bounds.extend_to_bounds(lines->bounds);
    bounds.extend_to_bounds(points->bounds);

    for (const bool quick : {true, false}) {
        const std::string mode = quick ? "quick" : "standard";
        SCOPED_TRACE(mode);
        const std::map<std::uint32_t, slot_row>& want = reference.at(mode);
        tq_potential_grid grid;
        const tq_potential_watch watch;
        const tq_potential_frame frame = tq_potential_frame_of(bounds, quick, tq_action_ray::medium);
        ASSERT_EQ(grid.build_grid(objects, *nc, frame, 3, watch), tq_potential_failure::none);
        ASSERT_EQ(grid.compute_cell_values(inputs, watch), tq_potential_failure::none);
        grid.combine(inputs);
        // smooth() replaces the values that potential() returns, so the unsmoothed ones are copied
        // out first to be checked against their own column.
        const std::vector<double> combined(grid.potential().begin(), grid.potential().end());
        grid.smooth();
        ASSERT_EQ(grid.classify_cells(watch), tq_potential_failure::none);

        std::uint32_t kept = 0, wrong = 0;
        const auto check = [&](std::uint32_t slot, const char* what, double got, double expected) {
            // The counter goes up only on a mismatch, and only the first eight are printed; the
            // total is still checked after the loop.
            if (!near(got, expected) && ++wrong <= 8)
                ADD_FAILURE() << "slot " << slot << " " << what << ": " << got << ", expected " << expected;
        };
        for (std::uint32_t k = 0; k < grid.cell_count(); ++k) {
            // Slots without a cell are skipped but still numbered, so k is a position in the full
            // grid, as in the reference, and not a running count of kept cells.
            if (!grid.cell_at(k)) continue;
            ++kept;
            const auto at = want.find(k);
            if (at == want.end()) {
                ADD_FAILURE() << "slot " << k << " kept, not in the reference";
                continue;
            }
            const slot_row& r = at->second;
            // A flag of 0 means the cell has a value. Where the reference has none, only the flag
            // is compared.
            EXPECT_EQ(grid.flags_of(0)[k] == 0, r.has_data) << "slot " << k;
            if (r.has_data) check(k, "data", grid.values_of(0)[k], r.data);
            check(k, "lines", grid.values_of(1)[k], r.lines);
            check(k, "points", grid.values_of(2)[k], r.points);
            check(k, "potential", combined[k], r.potential);
            check(k, "smoothed", grid.potential()[k], r.smoothed);
            if (grid.cell_classes()[k] != r.cls && ++wrong <= 8)
                ADD_FAILURE() << "slot " << k << " class " << grid.cell_classes()[k] << ", expected " << r.cls;
        }
        // Each kept slot was looked up in the reference above, so equal counts also prove that no
        // reference slot is lacking from the grid.
        EXPECT_EQ(kept, want.size());
        EXPECT_EQ(wrong, 0u);

        ASSERT_EQ(grid.merge_class_cells(watch), tq_potential_failure::none);
        const double cell_area = frame.cell_size * frame.cell_size;
        std::map<std::int32_t, std::vector<long>> got;
        // Before smoothing, an outline follows cell edges, so its area divided by one cell's area
        // is its number of cells. Rounding removes floating-point noise: 6.9999999 counts as 7.
        for (const kel_vect_object* o : *grid.class_polygons())
            got[o->get_index()].push_back(std::lround(o->compute_surface() / cell_area));
        // The order in which outlines come out of the merge is not compared, so the counts are
        // sorted largest first, like the reference lists.
        for (auto& [cls, counts] : got) std::sort(counts.begin(), counts.end(), std::greater<>());
        // Whole maps are compared, so a class that is lacking or extra fails as well as a wrong
        // count.
        EXPECT_EQ(got, outlines.at(mode));

        // Smoothed and sorted: the same outlines, largest box first.
        const std::uint32_t merged = grid.class_polygons()->count();
        grid.smooth_class_polygons();
        ASSERT_EQ(grid.class_polygons()->count(), merged);
        const kel_vect_object* previous = nullptr;
        for (const kel_vect_object* o : *grid.class_polygons()) {
            if (previous) {
                // An outline must not rank ahead of the one before it; asking it this way round
                // lets boxes of equal area follow each other.
                EXPECT_FALSE(tq_potential_grid::compare_box_areas(*o, *previous));
            }
            previous = o;
        }
    }
}

}  // namespace potential_reference_test
