// Proportional symbols over real diagrams: the world's countries (and a
// point and a line per country made from them by ogr2ogr) read by the
// base-map module, joined to data by the data module, classified by the
// quantization. What is drawn is compared with the reference R made from
// the same tables and from GDAL's reading of the maps
// (tests/fixtures/modules/symbols/make_reference.sh).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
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
#include "modules/operations/quant/mod_quant.h"
#include "modules/symbols/mod_symb.h"
#include "tests/engine/owned_group.h"
#include "tests/modules/operations/test_parents.h"
#include "tests/support/fixtures.h"
#include "tests/support/test_environment.h"

namespace symb_world_test {

namespace {

// One line of the reference table. A size of 0 means the country is not drawn. x and y stay NaN
// when the reference gives no exact centre, and the test then checks only that the symbol lies
// inside the min/max box. rank counts from 1 in drawing order; fill is an index passed to
// fill_at().
struct reference_row {
    std::string id;
    double size = 0;
    std::uint32_t fill = 0;
    std::uint32_t rank = 0;
    double x = NAN, y = NAN;
    double minx = 0, miny = 0, maxx = 0, maxy = 0;
};

// "NA" has to be caught first, because std::stod throws on text that does not start with a number.
double number(const std::string& text) { return text == "NA" ? NAN : std::stod(text); }

// The rows of one map and mix, in map order.
std::vector<reference_row> reference(const std::string& map, const std::string& mix) {
    std::ifstream in(ostrel_test::fixture_file("modules/symbols/reference.txt"));
    std::vector<reference_row> rows;
    std::string line;
    // The heading line is dropped. If the file cannot be opened, both reads fail and the result is
    // empty, which the caller's row count check reports.
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::stringstream cells(line);
        for (std::string cell; std::getline(cells, cell, '\t');) f.push_back(cell);
        // The mix must match exactly here, so "numeric" does not also pick up the rows of
        // "numeric+quantified". An empty last cell yields no item from std::getline, so such a row
        // has 11 cells and is skipped.
        if (f.size() != 12 || f[0] != map || f[1] != mix) continue;
        reference_row r;
        r.id = f[2];
        r.size = number(f[3]);
        // fill and rank are read without the NA test, so they must be numbers even in rows where
        // nothing is drawn.
        r.fill = static_cast<std::uint32_t>(std::stoul(f[4]));
        r.rank = static_cast<std::uint32_t>(std::stoul(f[5]));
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

// Gives an empty owner, not a half-set path, when the text cannot be converted.
kel_owned<kel_path> native(const std::string& file) {
    kel_owned<kel_path> p = kel_make<kel_path>();
    if (p && !p->set_native_text(file.c_str())) p.reset();
    return p;
}

// map -> data (the numeric column) and/or data -> quantization (gdp_md_est,
// 5 classes of equal width) or data (continent, qualitative) -> symbols.
struct world_diagram {
    owned_group g;
    tq_mod_builder& builder = ostrel_test::factory();
    tq_mod_map* map = nullptr;
    tq_mod_symb* symb = nullptr;

    // The work is in build() because the ASSERT macros return from their function, which a
    // constructor does not allow. A failed ASSERT leaves build() only: the object still exists,
    // and the test must look at symb itself.
    world_diagram(const std::string& map_file, const std::string& table, std::int16_t column, const std::string& mix) {
        build(map_file, table, column, mix);
    }

    void build(const std::string& map_file, const std::string& table, std::int16_t column, const std::string& mix) {
        g.get()->set_builder(&builder);
        map = dynamic_cast<tq_mod_map*>(builder.create_module(dg_family::map, dg_module_type::none, g.get(), nullptr));
        symb = dynamic_cast<tq_mod_symb*>(
            builder.create_module(dg_family::representation, dg_module_type::symbols, g.get(), nullptr));
        ASSERT_TRUE(map && symb);
        map->set_path(native(map_file).get(), true, nullptr);
        const std::string indicators = ostrel_test::fixture_file("world110/world110_indicators.txt");
        // The mix is searched for words, so "numeric+quantified" takes this branch and the next
        // one, and symb gets two parents. table and column matter only in this branch.
        if (mix.find("numeric") != std::string::npos) {
            tq_mod_dat* values = data(dg_data_type::numeric, table, column);
            ASSERT_TRUE(values && values->can_feed(symb) && values->link_child(symb));
        }
        if (mix.find("quantified") != std::string::npos) {
            // Classes come from the indicators file whatever table was passed in, so points and
            // lines can take sizes from one table and colours from another.
            tq_mod_dat* gdp = data(dg_data_type::numeric, indicators, 4);
            auto* quant = dynamic_cast<tq_mod_quant*>(
                builder.create_module(dg_family::processing, dg_module_type::quantization, g.get(), nullptr));
            ASSERT_TRUE(gdp && quant && gdp->can_feed(quant) && gdp->link_child(quant));
            quant->set_quant_type(tq_quant_method::equal_widths);
            quant->set_class_nb(5);
            ASSERT_TRUE(quant->can_feed(symb) && quant->link_child(symb));
        }
        if (mix.find("qualitative") != std::string::npos) {
            tq_mod_dat* continent = data(dg_data_type::qualitative, indicators, 2);
            ASSERT_TRUE(continent && continent->can_feed(symb) && continent->link_child(symb));
        }
    }

    // Creates a data module under the map and sets it to read one column of the table. It returns
    // null when creation or linking fails, since ASSERT cannot be used in a function that returns
    // a value; build() asserts on the result.
    tq_mod_dat* data(dg_data_type type, const std::string& table, std::int16_t column) {
        auto* dat =
            dynamic_cast<tq_mod_dat*>(builder.create_module(dg_family::data, dg_module_type::none, g.get(), nullptr));
        if (!dat || !map->can_feed(dat) || !map->link_child(dat)) return nullptr;
        dat->set_output_type(type);
        dat->set_file_path(native(table).get(), true, nullptr);
        dat->link_to_file(true);
        dat->has_header = true;
        dat->column_nb = column;
        return dat;
    }
};

// map is both the key looked up in the reference table and the text that tells the line case from
// the others.
struct map_case {
    const char* map;
    std::string file;
    std::string table;
    std::int16_t column;
};

}  // namespace

// For each map and each mix of inputs: every country has its symbol (or
// line width) of the reference's size, fill and place in the drawing, or
// none where the reference draws none.
TEST(SymbolsWorld, EveryMixOnEveryMapMatchesTheReference) {
    const std::string indicators = ostrel_test::fixture_file("world110/world110_indicators.txt");
    const std::string signed_values = ostrel_test::fixture_file("modules/symbols/world110_signed.txt");
    const map_case maps[] = {
        {"polygons", ostrel_test::fixture_file("world110/world110.shp"), indicators, 3},
        {"points", ostrel_test::fixture_file("modules/symbols/world110_points.shp"), signed_values, 1},
        {"lines", ostrel_test::fixture_file("modules/symbols/world110_lines.shp"), signed_values, 1},
    };
    for (const map_case& m : maps) {
        for (const std::string mix :
             {"numeric", "quantified", "qualitative", "numeric+quantified", "numeric+qualitative"}) {
            SCOPED_TRACE(std::string(m.map) + ", " + mix);
            const std::vector<reference_row> rows = reference(m.map, mix);
            // Without this count, a missing or badly split reference would leave the loops below
            // with nothing to compare, and the test would pass.
            ASSERT_EQ(rows.size(), 177u);
            // A new group and new modules for each mix, so no link or setting carries over from
            // the one before.
            world_diagram d(m.file, m.table, m.column, mix);
            ASSERT_NE(d.symb, nullptr);
            d.symb->run();
            ASSERT_TRUE(d.symb->is_done()) << ::testing::PrintToString(messages_of(*d.symb));
            const bool lines = std::string(m.map) == "lines";
            EXPECT_EQ(d.symb->last_run().line_widths, lines);
            EXPECT_EQ(d.symb->last_run().area_symbols, !lines);

            // Country id to its place in the drawing, counted from 1 like rank, and the drawn
            // object.
            std::map<std::string, std::pair<std::uint32_t, const kel_vect_object*>> drawn;
            std::uint32_t position = 0;
            for (const kel_vect_object* o : *d.symb->map_drawing()) {
                ASSERT_NE(o->get_id(), nullptr);
                const std::string id = utf8(o->get_id()->text);
                // emplace keeps the first object of an id and reports a second one. The position
                // advances either way, so later objects keep their true place.
                EXPECT_TRUE(drawn.emplace(id, std::make_pair(++position, o)).second) << id << " twice";
            }
            std::uint32_t expected_count = 0;
            for (const reference_row& r : rows) {
                SCOPED_TRACE(r.id);
                const auto found = drawn.find(r.id);
                // The row is left here, before its rank and fill are used. A size read from NA is
                // NaN, not 0, and would go on to the checks for drawn symbols.
                if (r.size == 0) {
                    EXPECT_EQ(found, drawn.end());
                    continue;
                }
                ++expected_count;
                ASSERT_NE(found, drawn.end());
                const auto [at, o] = found->second;
                // Lines of one width have boxes that differ by rounding
                // only: their order is checked below, by area.
                if (!lines) {
                    EXPECT_EQ(at, r.rank);
                }
                // The reference holds only a class index; the expected colour is taken from the
                // module, so the test does not depend on the palette's actual colours.
                const kel_gfill* fill = d.symb->fill_at(r.fill);
                ASSERT_NE(fill, nullptr);
                // Relative for large sizes, with a floor for small ones: a size of 10 allows
                // 1.1e-8, a size near 0 about 1e-9.
                const double tolerance = 1e-9 * (1 + r.size);
                if (lines) {
                    ASSERT_NE(o->get_thickness(), nullptr);
                    EXPECT_NEAR(o->get_thickness()->width, r.size, tolerance);
                    ASSERT_NE(o->get_stroke_color(), nullptr);
                    EXPECT_EQ(o->get_stroke_color()->color, fill->color);
                    // The bounds include the stroke, half its width on each side: a line starting
                    // at x = 10 with width 2 has its box start at 9.
                    EXPECT_NEAR(o->bounds.min.x, r.minx - r.size / 2, 1e-6);
                    EXPECT_NEAR(o->bounds.max.y, r.maxy + r.size / 2, 1e-6);
                    continue;
                }
                // The reference size is the full width and height of the symbol's box, not a
                // radius or an area.
                EXPECT_NEAR(o->bounds.width(), r.size, tolerance);
                EXPECT_NEAR(o->bounds.height(), r.size, tolerance);
                ASSERT_NE(o->get_fill_color(), nullptr);
                EXPECT_EQ(o->get_fill_color()->color, fill->color);
                const double cx = (o->bounds.min.x + o->bounds.max.x) / 2;
                const double cy = (o->bounds.min.y + o->bounds.max.y) / 2;
                // A NaN centre would fail EXPECT_NEAR whatever was drawn, so those rows take the
                // box test instead.
                if (!std::isnan(r.x)) {
                    EXPECT_NEAR(cx, r.x, 1e-9);
                    EXPECT_NEAR(cy, r.y, 1e-9);
                } else {
                    // A polygon's symbol stands on one of its rings.
                    EXPECT_TRUE(cx >= r.minx && cx <= r.maxx && cy >= r.miny && cy <= r.maxy) << cx << ", " << cy;
                }
            }
            // The loop looks up reference ids only; this count catches objects drawn under an id
            // the reference does not have.
            EXPECT_EQ(drawn.size(), expected_count);
            if (lines) {
                // Each line's box, grown by its width, is not larger than
                // the one before it (to rounding).
                std::map<std::string, double> area;
                // Half the width on both sides adds the full width to each dimension: a 4 by 2 box
                // with width 1 gives 5 * 3 = 15.
                for (const reference_row& r : rows)
                    area[r.id] = (r.maxx - r.minx + r.size) * (r.maxy - r.miny + r.size);
                // Infinity lets the first line pass, whatever its area.
                double before = INFINITY;
                for (const kel_vect_object* o : *d.symb->map_drawing()) {
                    // at() throws on an id that is not in the reference, where operator[] would
                    // quietly give an area of 0.
                    const double a = area.at(utf8(o->get_id()->text));
                    EXPECT_LE(a, before * (1 + 1e-9)) << utf8(o->get_id()->text);
                    before = a;
                }
            }
        }
    }
}

}  // namespace symb_world_test
