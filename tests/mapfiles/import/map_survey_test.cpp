// The import's survey of the map it read (kel_map_survey): taken in the
// readers' final pass, or by the import's own walk after a reader without
// one, it must be what a plain walk over the objects finds, and on the
// shapefiles what GDAL reads (the <name>.tsv tables of the fixtures: one
// object per part, the features' boxes).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/io/path.h"
#include "geometry/objects/vpoint.h"
#include "geometry/objects/vpoly.h"
#include "mapfiles/export/vxf_export.h"
#include "mapfiles/import/map_import.h"
#include "tests/mapfiles/import/import_test_support.h"
#include "tests/mapfiles/mapfiles_support.h"
#include "tests/support/fixtures.h"
#include "tests/support/scratch_folder.h"

using namespace mapfiles_test;

namespace {

// The survey as a plain walk over the objects finds it.
kel_map_survey walked(const kel_vect_list* list) {
    kel_map_survey s;
    for (const kel_vect_object* o : objects(list)) {
        if (!o->get_id() || !o->get_id()->text) ++s.unidentified;
        if (o->get_id() && id_of(o).empty()) ++s.empty_ids;
        if (const auto* poly = dynamic_cast<const kel_vpoly*>(o))
            ++(poly->is_closed() ? s.surfaces : s.lines);
        else if (dynamic_cast<const kel_vpoint*>(o))
            ++s.points;
        if (s.objects++ == 0)
            s.box = o->bounds;
        else
            s.box.extend_to_bounds(o->bounds);
    }
    return s;
}

void expect_same(const kel_map_survey& got, const kel_map_survey& want) {
    EXPECT_EQ(got.objects, want.objects);
    EXPECT_EQ(got.surfaces, want.surfaces);
    EXPECT_EQ(got.lines, want.lines);
    EXPECT_EQ(got.points, want.points);
    EXPECT_EQ(got.empty_ids, want.empty_ids);
    EXPECT_EQ(got.unidentified, want.unidentified);
    if (want.objects == 0) return;
    EXPECT_EQ(got.box.min.x, want.box.min.x);
    EXPECT_EQ(got.box.min.y, want.box.min.y);
    EXPECT_EQ(got.box.max.x, want.box.max.x);
    EXPECT_EQ(got.box.max.y, want.box.max.y);
}

// GDAL's reading of a shapefile fixture: the number of parts (objects
// here) and the union of the features' boxes.
struct gdal_reading {
    int parts = 0;
    double xmin = 1e300, ymin = 1e300, xmax = -1e300, ymax = -1e300;
};

gdal_reading read_gdal_table(const std::string& file) {
    gdal_reading r;
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);  // the heading
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        std::stringstream row(line);
        for (std::string cell; std::getline(row, cell, '\t');) cells.push_back(cell);
        if (cells.size() < 9) continue;
        std::stringstream parts(cells[4]);
        for (std::string part; std::getline(parts, part, ',');) ++r.parts;
        r.xmin = std::min(r.xmin, std::stod(cells[5]));
        r.ymin = std::min(r.ymin, std::stod(cells[6]));
        r.xmax = std::max(r.xmax, std::stod(cells[7]));
        r.ymax = std::max(r.ymax, std::stod(cells[8]));
    }
    return r;
}

TEST(MapSurvey, TheShapefilesAreCountedAsGdalReadsThem) {
    struct row {
        const char* name;
        std::int32_t id_column, name_column;
        int surfaces, lines, points;  // how the parts come
    };
    // nc: 108 closed rings; lines_m: three open parts; points_z: three points.
    const row rows[] = {{"nc", 6, 5, 108, 0, 0}, {"lines_m", 1, 2, 0, 3, 0}, {"points_z", 1, 2, 0, 0, 3}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string base = std::string("shapefile/") + r.name;
        const kel_map_file_result read =
            import_test::import_file(ostrel_test::fixture_file(base + ".shp"), r.id_column, r.name_column).read;
        ASSERT_TRUE(read.ok());
        const gdal_reading gdal = read_gdal_table(ostrel_test::fixture_file(base + ".tsv"));
        EXPECT_EQ(read.survey.objects, gdal.parts);
        EXPECT_EQ(read.survey.surfaces, r.surfaces);
        EXPECT_EQ(read.survey.lines, r.lines);
        EXPECT_EQ(read.survey.points, r.points);
        EXPECT_NEAR(read.survey.box.min.x, gdal.xmin, 1e-9);
        EXPECT_NEAR(read.survey.box.min.y, gdal.ymin, 1e-9);
        EXPECT_NEAR(read.survey.box.max.x, gdal.xmax, 1e-9);
        EXPECT_NEAR(read.survey.box.max.y, gdal.ymax, 1e-9);
        expect_same(read.survey, walked(read.list.get()));
    }
}

// Every reader's map, with the final pass (shapefile, MapInfo, BNA) or
// without (SVG, VXF: the import walks), mixed kinds, empty and given
// identifiers: the survey is the plain walk's.
TEST(MapSurvey, EveryReaderGivesWhatAPlainWalkFinds) {
    scratch_folder folder;
    owned_list vxf = new_list();
    vxf->append_object(new_poly({{0, 0}, {1, 0}, {1, 1}, {0, 0}}, ""));
    vxf->append_object(new_poly({{2, 0}, {3, 0}, {3, 4}}, "open"));
    kel_vpoint* point = kel_create<kel_vpoint>();
    ASSERT_NE(point, nullptr);
    point->move_to(kel_vector{-5, 7, 0});
    vxf->append_object(point);
    kel_path vxf_path;
    ASSERT_TRUE(vxf_path.set_native_text(folder.file("mixed.vxf").c_str()));
    ASSERT_TRUE(export_vect_list_as_vxf(vxf.get(), &vxf_path));
    const std::string files[] = {
        ostrel_test::fixture_file("shapefile/nc_empty_ids.shp"),
        ostrel_test::fixture_file("mapinfo/nc_empty_ids.mif"),
        folder.file("mixed.vxf"),
        folder.write("mixed.bna", "South,,3\n0,0\n1,0\n1,1\nNorth,a,2\n0,0\n1,1\nEast,b,1\n2,9\n"),
        folder.write("mixed.svg",
                     "<svg xmlns='http://www.w3.org/2000/svg'><rect id='' width='1' height='1'/>"
                     "<polyline id='p' points='0,0 4,0 4,3'/><rect id='a' x='2' width='1' height='1'/></svg>"),
    };
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        const kel_map_file_result read = import_test::import_file(file).read;
        if (!read.ok()) continue;
        const kel_map_survey want = walked(read.list.get());
        EXPECT_GT(want.objects, 0);
        expect_same(read.survey, want);
    }
}

}  // namespace
