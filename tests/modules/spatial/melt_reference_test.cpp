// The melting modules against independent tools (make_melt_reference.sh):
// the North Carolina counties melted by four classes of BIR74 and by the
// qualitative labels "1-North" / "2-South" give per class the pieces and
// area of sf's union (holes filled); a seeded grid of five classes, made
// into points, gridded, classified with custom thresholds and melted by
// the isolines module, gives per class the polygons of gdal_polygonize.py
// (4-connected), their outer areas and the areas of their holes, before
// smoothing; after smoothing the zones are as many.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "modules/area/prj/legend_tree.h"
#include "modules/operations/quant/mod_quant.h"
#include "modules/spatial/melt/mod_groupsurf.h"
#include "modules/spatial/melt/mod_isolin.h"
#include "modules/spatial/spatial_rules.h"
#include "modules/spatial/square/mod_square.h"
#include "tests/modules/spatial/melt_parents.h"

namespace melt_reference_test {

using namespace melt_parents;

// Reads a tab-separated fixture into rows of exactly six fields, the first field telling the kind
// of row. A file that can't be opened gives no rows, which is why the callers check their counts
// before comparing anything.
std::vector<std::vector<std::string>> rows_of(const std::string& fixture) {
    std::vector<std::vector<std::string>> rows;
    std::ifstream in(ostrel_test::fixture_file(fixture));
    std::string line;
    // The first line is dropped as a heading, so a fixture without one would lose its first row.
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::istringstream fields(line);
        std::string field;
        while (std::getline(fields, field, '\t')) f.push_back(field);
        // Kinds of rows differ in length, and getline yields no field after a final tab. Padding
        // with empty strings lets the callers index up to f[5]; a number expected in a padded
        // field makes std::stoi or std::stod throw.
        f.resize(6);
        rows.push_back(f);
    }
    return rows;
}

// Running totals for one class: a class may be melted into several separate polygons, whose areas
// add up here.
struct pieces {
    double area = 0;
    int count = 0;
};

// The tolerance is relative: a wanted area of 25 allows an error of 2.5e-8. A wanted 0 allows none
// at all.
void expect_close(double got, double want, const std::string& what) {
    EXPECT_NEAR(got, want, std::fabs(want) * 1e-9) << what;
}

TEST(MeltReference, CountiesMeltedAsSfUnitesThem) {
    const auto rows = rows_of("modules/spatial/melt_reference.tsv");
    // Both maps go from county identifier to class number, one for each way of classifying the
    // same counties.
    std::map<std::string, std::int32_t> bir74_class;
    std::map<std::string, std::int32_t> label_class;
    std::map<std::string, std::map<std::string, pieces>> want;  // case -> class -> pieces
    for (const auto& f : rows) {
        if (f[0] == "county") {
            bir74_class[f[1]] = std::stoi(f[2]);
            // The numbers follow the order of the source's names further down, where "1-North"
            // comes first and is therefore class 1.
            label_class[f[1]] = f[3] == "1-North" ? 1 : 2;
        } else if (f[0] == "melt") {
            want[f[1]][f[2]] = {std::stod(f[3]), std::stoi(f[4])};
        }
    }
    ASSERT_EQ(bir74_class.size(), 100u);
    ASSERT_EQ(want["bir74"].size(), 4u);
    ASSERT_EQ(want["label"].size(), 2u);
    for (const bool qualitative : {false, true}) {
        SCOPED_TRACE(qualitative ? "label" : "bir74");
        const auto& class_of = qualitative ? label_class : bir74_class;
        owned_group g;
        auto* source = make_in<classified_source>(g.get(), qualitative);
        auto* melt = make_in<tq_mod_groupsurf>(g.get());
        ASSERT_TRUE(source && melt && link(source, melt));
        source->shapefile = "shapefile/nc.shp";
        // The quantified source takes five thresholds, the bounds of four classes; the qualitative
        // one takes a name per class.
        if (qualitative)
            source->names = {"1-North", "2-South"};
        else
            source->thresholds = {248, 1000, 2500, 6000, 21588};
        // The source wants its classes in the order of the map's objects, not by identifier.
        // Reading the same shapefile here gives that order, and at() throws if a county is absent
        // from the reference.
        kel_owned_vect_list counties(read_shapefile("shapefile/nc.shp"));
        ASSERT_TRUE(counties);
        for (const kel_vect_object* o : kel_list_view<const kel_vect_object>(counties.get()))
            source->classes.push_back(class_of.at(id_of(*o)));
        ASSERT_TRUE(run_ok(melt)) << ::testing::PrintToString(messages_of(*melt));
        std::map<std::string, pieces> got;
        for (const kel_vect_object* o : kel_list_view<const kel_vect_object>(melt->get_output_map())) {
            // The melted objects carry the class number as identifier, so grouping by it gathers
            // the polygons of one class under the same key as the reference.
            pieces& p = got[id_of(*o)];
            p.area += o->compute_surface();
            p.count += 1;
            if (qualitative) EXPECT_EQ(name_of(*o), id_of(*o) == "1" ? "North" : "South");
        }
        const auto& expected = want[qualitative ? "label" : "bir74"];
        // Equal sizes rule out extra classes. A class missing from the result would be created
        // empty by got[c] below and then fail on its count.
        ASSERT_EQ(got.size(), expected.size());
        for (const auto& [c, w] : expected) {
            expect_close(got[c].area, w.area, "class " + c);
            EXPECT_EQ(got[c].count, w.count) << "class " + c;
        }
    }
}

// The fields stand in the order of a grid row's columns f[2] to f[5], since the reference fills
// the struct by position. The outer area includes the holes, the net area does not.
struct grid_class {
    int polygons = 0;
    int holes = 0;
    double outer_area = 0;
    double net_area = 0;
};

TEST(MeltReference, GridClassesMeltedAsGdalPolygonizesThem) {
    std::uint32_t width = 0, height = 0;
    std::vector<shape> points;
    std::vector<double> values;
    for (const auto& f : rows_of("modules/spatial/melt_raster.tsv")) {
        if (f[0] == "size") {
            width = std::stoul(f[1]);
            height = std::stoul(f[2]);
        } else if (f[0] == "cell") {
            // The half added to each coordinate puts the point in the middle of its unit cell:
            // column 2, row 0 gives (2.5, 0.5).
            points.push_back(point("p" + std::to_string(points.size()), std::stod(f[1]) + 0.5, std::stod(f[2]) + 0.5));
            values.push_back(std::stod(f[3]));
        }
    }
    ASSERT_EQ(points.size(), std::size_t(width) * height);
    std::map<std::int32_t, grid_class> want;
    for (const auto& f : rows_of("modules/spatial/melt_reference.tsv"))
        if (f[0] == "grid")
            want[std::stoi(f[1])] = {std::stoi(f[2]), std::stoi(f[3]), std::stod(f[4]), std::stod(f[5])};
    ASSERT_EQ(want.size(), 5u);

    // Points -> square grid (one cell per point) -> custom classes -> isolines.
    owned_group g;
    auto* source = make_in<map_source>(g.get(), true);
    auto* square = make_in<tq_mod_square>(g.get());
    auto* quant = make_in<tq_mod_quant>(g.get());
    auto* isolin = make_in<tq_mod_isolin>(g.get());
    ASSERT_TRUE(source && square && quant && isolin);
    source->shapes = points;
    source->values = values;
    // Automatic size and origin are switched off so that these values count. Size 1 is the spacing
    // of the points and the origin has their offset of 0.5, which gives each point a cell of its
    // own.
    tq_square_settings grid;
    grid.size = 1;
    grid.is_auto_size = grid.is_auto_origin = false;
    grid.data_abs = true;
    grid.origin = kel_vector(0.5, 0.5, 0);
    square->set_settings(grid);
    // The classification is set through its parameters: save them, change the tree, load it back.
    // Starting from the module's own tree keeps the settings not touched here.
    kel_owned<kel_data_tree> classes(quant->save_parameters());
    ASSERT_TRUE(classes);
    ASSERT_TRUE(classes->set_child_integer("quant_type", 801) && classes->set_child_integer("class_nb", 5));
    kel_data_tree* limits = tq_tree_put_list(classes.get(), "user_thresholds", kel_dt_double_list);
    ASSERT_TRUE(limits);
    // Six limits bound five classes, placed halfway between whole numbers so that no whole value
    // falls on a limit: 3 lies between 2.5 and 3.5, the third class.
    for (const double t : {0.5, 1.5, 2.5, 3.5, 4.5, 5.5}) {
        kel_data_tree* item = tq_tree_append_node(limits, "?", kel_dt_double);
        ASSERT_TRUE(item && item->set_double(t));
    }
    ASSERT_TRUE(quant->load_parameters(classes.get()));
    ASSERT_TRUE(link(source, square) && link(square, quant) && link(quant, isolin));
    ASSERT_TRUE(run_ok(isolin)) << ::testing::PrintToString(messages_of(*isolin));

    // Before smoothing: the melt of the classified cells.
    const tq_results_view in = quant->results();
    ASSERT_EQ(in.map().size(), points.size());
    std::map<std::int32_t, double> cells;
    // Each cell has an area of 1, so the number of cells is the net area of the class. Map
    // positions start at 1, and a cell without a class would be counted under 0.
    for (std::uint32_t p = 1; p <= in.map().size(); ++p) cells[in.classes().value_or(tq_map_position(p), 0)] += 1;
    kel_owned_vect_list melted(tq_spatial_new_map(*in.map().list(), tq_side_tables::first));
    tq_melt_result result;
    tq_melt_strings strings;
    tq_melt_number_classes(5, strings);
    // The melt is called directly because the module's output is already smoothed, and smoothing
    // changes the outlines whose areas are compared here.
    tq_isolin_melt_cells(*in.map().list(), in.classes(), 5, strings, tq_spatial_scale(*in.map().list()), *melted,
                         result);
    ASSERT_EQ(result.zones.size(), 5u);
    for (const auto& [c, w] : want) {
        SCOPED_TRACE("class " + std::to_string(c));
        // Zones are indexed from 0 and classes from 1, so class 3 is found in zones[2].
        const auto& zones = result.zones[std::size_t(c) - 1];
        EXPECT_EQ(int(zones.size()), w.polygons);
        double outer = 0;
        for (const kel_vect_object* z : zones) {
            outer += z->compute_surface();
            EXPECT_EQ(id_of(*z), std::to_string(c));
        }
        // Our zones are outer outlines: the holes are what they hold beyond
        // the class's own cells.
        expect_close(outer, w.outer_area, "outer area");
        expect_close(cells[c], w.net_area, "cells");
        // A ring of 8 cells around a cell of another class has an outer area of 9, which leaves 1
        // for the hole. For a class without holes the wanted value is 0, so the outer area must
        // equal the cell count exactly.
        expect_close(outer - cells[c], w.outer_area - w.net_area, "holes");
        EXPECT_EQ(outer - cells[c] > 0, w.holes > 0);
    }
    // After smoothing: as many zones per class, their classes and the
    // input's thresholds on the output.
    std::map<std::int32_t, int> per_class;
    const tq_results_view out = isolin->results();
    // Smoothed areas have no reference, so only the number of zones per class is compared from
    // here on.
    for (std::uint32_t p = 1; p <= out.map().size(); ++p) per_class[out.classes().value_or(tq_map_position(p), 0)]++;
    for (const auto& [c, w] : want) EXPECT_EQ(per_class[c], w.polygons) << c;
    EXPECT_EQ(std::vector<double>(out.values().begin(), out.values().end()),
              std::vector<double>(in.values().begin(), in.values().end()));
    EXPECT_EQ(out.values().size(), 6u);
}

}  // namespace melt_reference_test
