// The distance modules on the committed maps against the record of what
// they gave (tests/fixtures/modules/spatial/distance_record.tsv), to the
// last bit: how the matrices are kept and how the operators are searched
// may change, the numbers may not. The record holds, in the modules' own
// order, every cell of the flying distances between the North Carolina
// counties (from their outlines and from their centroids) as the sheet
// shows them, the fold of the first by its sum, and the minimum distance of
// every map position for the counties against four operator maps, and for
// the scattered points against the counties. Run once with
// OSTREL_WRITE_FIXTURES=1 to write the record from the modules as they are.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/containers/hash_container.h"
#include "data/sources/table_values.h"
#include "modules/spatial/measures/mod_flydist.h"
#include "modules/spatial/measures/mod_matope.h"
#include "modules/spatial/measures/mod_mindist.h"
#include "tests/modules/spatial/overlay_parents.h"
#include "tests/support/fixtures.h"

namespace distance_record_test {

using namespace overlay_parents;

const char* const record_file = "modules/spatial/distance_record.tsv";

// Every bit of a number, in text; "NA" for none.
std::string exact(const double* v) {
    if (!v) return "NA";
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", *v);
    return text;
}

std::vector<std::string> entity_ids(tq_mod_gen& m) {
    std::vector<std::string> ids;
    for (const tq_entity e : m.results().entities()) {
        const kel_string* id = e.head ? e.head->entity_key() : nullptr;
        ids.push_back(id ? id->to_utf8() : "");
    }
    return ids;
}

// A matrix module's sheet, one line per row entity: its identifier, then
// the cells of its n rows.
void add_sheet_lines(const std::string& what, tq_mod_gen& m, std::vector<std::string>& lines) {
    const std::vector<std::string> ids = entity_ids(m);
    const auto n = std::uint32_t(ids.size());
    ASSERT_EQ(m.get_row_count(), n * n) << what;
    for (std::uint32_t a = 0; a < n; ++a) {
        std::string line = what + "\t" + ids[a];
        for (std::uint32_t b = 0; b < n; ++b)
            line += "\t" + exact(static_cast<const double*>(m.get_value(a * n + b + 1)));
        lines.push_back(line);
    }
}

// The cells a child reads by key are those the sheet shows.
void expect_keys_give_the_sheet(const std::string& what, tq_mod_gen& m) {
    const kel_hash_container* cells = m.results().matrix();
    ASSERT_TRUE(cells) << what;
    std::vector<const kel_string*> ids;
    for (const tq_entity e : m.results().entities()) ids.push_back(e.head ? e.head->entity_key() : nullptr);
    const auto n = std::uint32_t(ids.size());
    std::uint32_t present = 0;
    for (std::uint32_t a = 0; a < n; ++a) {
        for (std::uint32_t b = 0; b < n; ++b) {
            const auto* shown = static_cast<const double*>(m.get_value(a * n + b + 1));
            const double* keyed = nullptr;
            if (ids[a] && ids[b]) {
                kel_owned<kel_string> key(kel_make_matrix_key(ids[a], ids[b]));
                keyed = static_cast<const double*>(cells->get_object_key(key.get()));
            }
            ASSERT_EQ(exact(keyed), exact(shown)) << what << " " << a << ">" << b;
            present += keyed != nullptr;
        }
    }
    EXPECT_EQ(cells->entry_count(), present) << what;
}

// The value of every map position of a numeric module: the object's
// identifier and its value.
void add_position_lines(const std::string& what, tq_mod_gen& m, std::vector<std::string>& lines) {
    const tq_values_view values = m.results().values();
    std::uint32_t p = 0;
    for (const kel_vect_object* o : m.results().map()) {
        const tq_map_position at(++p);
        const kel_string* id = o->entity_key();
        lines.push_back(what + "\t" + (id ? id->to_utf8() : "") + "\t" +
                        exact(values.is_available(at) ? &values[at] : nullptr));
    }
}

std::vector<std::string> modules_now() {
    std::vector<std::string> lines;
    for (const bool centroid : {false, true}) {
        owned_group g;
        auto* nc = make_in<map_source>(g.get());
        auto* fly = make_in<tq_mod_flydist>(g.get());
        auto* fold = make_in<tq_mod_matope>(g.get());
        EXPECT_TRUE(nc && fly && fold);
        if (!nc || !fly || !fold) return {};
        nc->shapefile = "shapefile/nc.shp";
        fly->take_centroid = centroid;
        EXPECT_TRUE(link(nc, fly) && link(fly, fold) && run_ok(fly));
        const std::string what = centroid ? "flying_centroids" : "flying_outlines";
        add_sheet_lines(what, *fly, lines);
        expect_keys_give_the_sheet(what, *fly);
        if (!centroid) {
            EXPECT_TRUE(run_ok(fold));
            add_sheet_lines("fold_sum", *fold, lines);
        }
    }
    struct mindist_case {
        const char* name;
        const char* target;
        const char* operators;
        bool centroid;
    };
    const mindist_case cases[] = {
        {"to_containers", "shapefile/nc.shp", "modules/spatial/containers.shp", false},
        {"to_lines", "shapefile/nc.shp", "modules/spatial/lines.shp", false},
        {"to_far_points", "shapefile/nc.shp", "modules/spatial/far_points.shp", false},
        {"to_scatter", "shapefile/nc.shp", "modules/spatial/scatter_points.shp", false},
        {"centroids_to_scatter", "shapefile/nc.shp", "modules/spatial/scatter_points.shp", true},
        {"scatter_to_counties", "modules/spatial/scatter_points.shp", "shapefile/nc.shp", false},
        {"counties_to_counties", "shapefile/nc.shp", "shapefile/nc.shp", true},
    };
    for (const mindist_case& c : cases) {
        owned_group g;
        auto* target = make_in<map_source>(g.get());
        auto* operators = make_in<map_source>(g.get());
        auto* mindist = make_in<tq_mod_mindist>(g.get());
        EXPECT_TRUE(target && operators && mindist);
        if (!target || !operators || !mindist) return {};
        target->shapefile = c.target;
        operators->shapefile = c.operators;
        mindist->take_centroid = c.centroid;
        EXPECT_TRUE(link(target, mindist) && link(operators, mindist) && run_ok(mindist)) << c.name;
        add_position_lines(std::string("minimum_") + c.name, *mindist, lines);
    }
    return lines;
}

TEST(DistanceRecord, TheModulesGiveTheRecordedNumbers) {
    const std::vector<std::string> now = modules_now();
    ASSERT_FALSE(now.empty());
    ostrel_test::expect_recorded_lines(record_file, now);
}

}  // namespace distance_record_test
