// Qualitative symbols over real diagrams: the world's countries (and a
// point per country made from them by ogr2ogr,
// tests/fixtures/modules/symbols/make_reference.sh) read by the base-map
// module, their continent joined as qualitative data; the North Carolina
// births of 1974 in five Jenks classes. What is drawn is compared with R's
// and GDAL's figures made once from the same files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/containers/list_view.h"
#include "base/graphics/graphic_attributes.h"
#include "engine/factory/module_factory.h"
#include "geometry/objects/vect_list.h"
#include "modules/input/dat/mod_dat.h"
#include "modules/input/map/mod_map.h"
#include "modules/symbols/mod_symbqual.h"
#include "tests/engine/owned_group.h"
#include "tests/modules/area/area_parents.h"
#include "tests/modules/operations/test_parents.h"
#include "tests/support/fixtures.h"
#include "tests/support/test_environment.h"

namespace symbqual_world_test {

namespace {

struct country_row {
    std::string id;
    double size = 0;
    std::uint32_t quality = 0;  // rank of the continent, 0 when none
    double x = NAN, y = NAN;
    double minx = 0, miny = 0, maxx = 0, maxy = 0;
};

double number(const std::string& text) { return text == "NA" ? NAN : std::stod(text); }

// The reference's rows of the map with the continent alone: the size S
// (max(W, H) / 20 of the extent GDAL gives), the continent's rank in the
// order the map meets it, the point and the box.
std::vector<country_row> reference(const std::string& map) {
    std::ifstream in(ostrel_test::fixture_file("modules/symbols/reference.txt"));
    std::vector<country_row> rows;
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::stringstream cells(line);
        for (std::string cell; std::getline(cells, cell, '\t');) f.push_back(cell);
        if (f.size() != 12 || f[0] != map || f[1] != "qualitative") continue;
        country_row r;
        r.id = f[2];
        r.size = number(f[3]);
        r.quality = static_cast<std::uint32_t>(std::stoul(f[4]));
        r.x = number(f[6]);
        r.y = number(f[7]);
        r.minx = number(f[8]);
        r.miny = number(f[9]);
        r.maxx = number(f[10]);
        r.maxy = number(f[11]);
        rows.push_back(r);
    }
    return rows;
}

kel_owned<kel_path> native(const std::string& file) {
    kel_owned<kel_path> p = kel_make<kel_path>();
    if (p && !p->set_native_text(file.c_str())) p.reset();
    return p;
}

// map -> data (continent, qualitative) -> qualitative symbols.
struct continent_diagram {
    owned_group g;
    tq_mod_builder& builder = ostrel_test::factory();
    tq_mod_symbqual* symb = nullptr;

    explicit continent_diagram(const std::string& map_file) { build(map_file); }

    void build(const std::string& map_file) {
        g.get()->set_builder(&builder);
        auto* map =
            dynamic_cast<tq_mod_map*>(builder.create_module(dg_family::map, dg_module_type::none, g.get(), nullptr));
        symb = dynamic_cast<tq_mod_symbqual*>(
            builder.create_module(dg_family::representation, dg_module_type::qualitative_symbols, g.get(), nullptr));
        auto* dat =
            dynamic_cast<tq_mod_dat*>(builder.create_module(dg_family::data, dg_module_type::none, g.get(), nullptr));
        ASSERT_TRUE(map && symb && dat);
        map->set_path(native(map_file).get(), true, nullptr);
        ASSERT_TRUE(map->can_feed(dat) && map->link_child(dat));
        dat->set_output_type(dg_data_type::qualitative);
        dat->set_file_path(native(ostrel_test::fixture_file("world110/world110_indicators.txt")).get(), true, nullptr);
        dat->link_to_file(true);
        dat->has_header = true;
        dat->column_nb = 2;
        ASSERT_TRUE(dat->can_feed(symb) && dat->link_child(symb));
    }
};

}  // namespace

// Each country with a continent has one symbol: the shape and the default
// colour of its continent's rank, S wide, on the country's point (points)
// or within its box (polygons); the others none.
TEST(QualSymbolsWorld, ContinentsOnCountriesAndPoints) {
    for (const std::string map : {"polygons", "points"}) {
        SCOPED_TRACE(map);
        const std::string file = map == "polygons" ? ostrel_test::fixture_file("world110/world110.shp")
                                                   : ostrel_test::fixture_file("modules/symbols/world110_points.shp");
        const std::vector<country_row> rows = reference(map);
        ASSERT_EQ(rows.size(), 177u);
        continent_diagram d(file);
        ASSERT_NE(d.symb, nullptr);
        d.symb->run();
        ASSERT_TRUE(d.symb->is_done()) << ::testing::PrintToString(messages_of(*d.symb));
        const std::uint32_t continents = d.symb->class_nb;
        EXPECT_EQ(continents, d.symb->user_qual.size());
        EXPECT_GE(continents, 6u);

        std::map<std::string, const kel_vect_object*> drawn;
        for (const kel_vect_object* o : *d.symb->map_drawing()) {
            ASSERT_NE(o->get_id(), nullptr);
            EXPECT_TRUE(drawn.emplace(utf8(o->get_id()->text), o).second);
        }
        std::uint32_t expected = 0;
        for (const country_row& r : rows) {
            SCOPED_TRACE(r.id);
            const auto found = drawn.find(r.id);
            if (r.quality == 0) {
                EXPECT_EQ(found, drawn.end());
                continue;
            }
            ++expected;
            ASSERT_NE(found, drawn.end());
            const kel_vect_object* o = found->second;
            ASSERT_LE(r.quality, continents);
            EXPECT_EQ(static_cast<std::int32_t>(d.symb->symbols[r.quality - 1]),
                      static_cast<std::int32_t>(r.quality - 1));
            ASSERT_NE(o->get_fill_color(), nullptr);
            EXPECT_EQ(o->get_fill_color()->color, tq_mod_prj::default_class_colour(r.quality - 1));
            const double margin = o->get_thickness() ? o->get_thickness()->width : 0;
            EXPECT_NEAR(std::max(o->bounds.width(), o->bounds.height()) - margin, r.size, 1e-9 * (1 + r.size));
            const double cx = (o->bounds.min.x + o->bounds.max.x) / 2;
            const double cy = (o->bounds.min.y + o->bounds.max.y) / 2;
            if (!std::isnan(r.x)) {
                EXPECT_NEAR(cx, r.x, 1e-9);
                EXPECT_NEAR(cy, r.y, 1e-9);
            } else {
                EXPECT_TRUE(cx >= r.minx && cx <= r.maxx && cy >= r.miny && cy <= r.maxy) << cx << ", " << cy;
            }
        }
        EXPECT_EQ(drawn.size(), expected);
        EXPECT_NEAR(d.symb->size, rows.front().size, 1e-9 * (1 + d.symb->size));
    }
}

// The counties' births in five Jenks classes: each ring of a county gets
// one symbol, the shape and colour of the class R's Fisher-Jenks minima give its
// births (tests/fixtures/modules/quant/classint.txt), fitted into S x S within
// the county's box, S = max(W, H) / 20 of the rings' extent.
TEST(QualSymbolsWorld, BirthsInFiveJenksClasses) {
    std::ifstream in(ostrel_test::fixture_file("modules/quant/classint.txt"));
    std::vector<double> births, minima;
    std::string word;
    std::size_t n = 0;
    while (in >> word) {
        if (word == "case") {
            in >> word;
            if (word != "nc_BIR74" && !births.empty()) break;
        } else if (word == "values" && births.empty()) {
            in >> n;
            births.resize(n);
            for (double& v : births) in >> v;
        } else if (word == "fisher_min_5") {
            in >> n;
            minima.resize(n);
            for (double& v : minima) in >> v;
        } else {
            in >> n;
            for (std::size_t i = 0; i < n; ++i) in >> word;
        }
    }
    ASSERT_EQ(births.size(), 100u);
    ASSERT_EQ(minima.size(), 5u);
    const auto& fips = nc_table().at("FIPS");
    std::map<std::string, std::int32_t> class_of;
    for (std::size_t r = 0; r < fips.size(); ++r)
        class_of[fips[r]] = static_cast<std::int32_t>(
            std::count_if(minima.begin(), minima.end(), [&](double m) { return m <= births[r]; }));
    const auto records = shp_test::read_polygon_rings(ostrel_test::fixture_file("geometry/polygons/nc.shp"));
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    // The rings of each county, in file order.
    std::vector<std::pair<std::string, std::vector<shp_test::ring>>> counties;
    for (std::size_t r = 0; r < records.size(); ++r) {
        counties.emplace_back(fips[r], records[r]);
        for (const shp_test::ring& ring : records[r]) {
            for (const double x : ring.x) x0 = std::min(x0, x), x1 = std::max(x1, x);
            for (const double y : ring.y) y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
    }
    const double side = std::max(x1 - x0, y1 - y0) / 20;

    owned_group g;
    tq_mod_quant* quant = county_births_in_jenks_classes(g.get());
    auto* symb = make_in<tq_mod_symbqual>(g.get());
    ASSERT_TRUE(quant && symb && quant->link_child(symb));
    symb->has_stroke = false;
    symb->run();
    ASSERT_TRUE(symb->is_done()) << ::testing::PrintToString(messages_of(*symb));
    EXPECT_EQ(symb->class_nb, 5);
    EXPECT_NEAR(symb->size, side, 1e-9 * side);
    // One symbol per county, in map order.
    ASSERT_EQ(symb->map_drawing()->count(), counties.size());
    std::size_t i = 0;
    for (const kel_vect_object* o : *symb->map_drawing()) {
        const auto& [id, rings] = counties[i++];
        SCOPED_TRACE(id);
        ASSERT_NE(o->get_id(), nullptr);
        EXPECT_EQ(utf8(o->get_id()->text), id);
        const std::int32_t c = class_of.at(id);
        ASSERT_NE(o->get_fill_color(), nullptr);
        EXPECT_EQ(o->get_fill_color()->color, tq_mod_prj::default_class_colour(c - 1));
        EXPECT_NEAR(std::max(o->bounds.width(), o->bounds.height()), side, 1e-9 * side);
        // The shape of class c: circle, wide ellipse, tall ellipse, square,
        // wide rectangle.
        const double w = o->bounds.width(), h = o->bounds.height();
        if (c == 1 || c == 4) {
            EXPECT_NEAR(w, h, 1e-9 * side);
        }
        if (c == 2 || c == 5) {
            EXPECT_GT(w, h * 1.2);
        }
        if (c == 3) {
            EXPECT_GT(h, w * 1.2);
        }
        // On the county's centre point (its anchor), within its box.
        const double mx = (o->bounds.min.x + o->bounds.max.x) / 2, my = (o->bounds.min.y + o->bounds.max.y) / 2;
        double bx0 = INFINITY, by0 = INFINITY, bx1 = -INFINITY, by1 = -INFINITY;
        for (const shp_test::ring& ring : rings) {
            for (const double x : ring.x) bx0 = std::min(bx0, x), bx1 = std::max(bx1, x);
            for (const double y : ring.y) by0 = std::min(by0, y), by1 = std::max(by1, y);
        }
        EXPECT_TRUE(mx >= bx0 && mx <= bx1 && my >= by0 && my <= by1) << mx << ", " << my;
    }
}

}  // namespace symbqual_world_test
