// Helpers of the sea urchins' tests: a map module of points with
// identifiers (the North Carolina county points of the fixtures, or points
// the test names), a sea urchins module under it, link-table descriptions
// of the four kinds of source, and the lines the module drew.
//
// Fixtures (tests/fixtures/modules/labels/surch, made by make_fixtures.sh):
// the county points, the link table as text, dBase, Excel and SQLite, and
// the lines and pairs SQLite's join of the two gives.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "base/charsets/utf8_text.h"
#include "base/containers/array_set.h"
#include "base/containers/typed_array.h"
#include "base/io/path.h"
#include "base/text/string.h"
#include "data/sources/data_import.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoint.h"
#include "geometry/objects/vpoly.h"
#include "modules/labels/surch/mod_surch.h"
#include "tests/modules/operations/test_parents.h"
#include "tests/support/fixtures.h"
#include "tests/support/sqlite_odbc_source.h"

namespace surch_test {

inline std::string fixture(const std::string& name) {
    return ostrel_test::fixture_file("modules/labels/surch/" + name);
}

// The tab-separated fields of every line of a fixture.
inline std::vector<std::vector<std::string>> tsv_rows(const std::string& path) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(ostrel_test::fixture_bytes(path));
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> fields;
        std::size_t start = 0;
        for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
            fields.push_back(line.substr(start, tab - start));
        fields.push_back(line.substr(start));
        rows.push_back(fields);
    }
    return rows;
}

struct named_point {
    std::string id;
    double x = 0, y = 0;
};

// A map module of points: the county points of the fixture unless the
// test gives its own. With `fail` its compute fails (no map).
class point_map : public tq_mod_gen {
public:
    explicit point_map(dg_mod_group* group) : tq_mod_gen(group) {
        set_codes(dg_family::map, dg_module_type::none);
        map_owned = true;
    }
    void declare_ports() override {
        tq_mod_gen::declare_ports();
        set_output_type(dg_data_type::map);
    }
    bool compute() override {
        clear_results();
        if (on_compute) on_compute();
        if (fail) return false;
        if (points.empty())
            for (const auto& row : tsv_rows(fixture("nc_points.tsv")))
                points.push_back({row.at(0), std::stod(row.at(1)), std::stod(row.at(2))});
        output_map = kel_create<kel_vect_list>();
        if (!output_map) return false;
        for (const named_point& p : points) {
            kel_vpoint* point = kel_create<kel_vpoint>();
            if (!point) return false;
            point->move_to({p.x, p.y, 0});
            kel_string id;
            EXPECT_TRUE(id.set_utf8(p.id.c_str()));
            if (latin_ids) kel_prefer_system_charset(&id);
            point->set_id(&id);
            output_map->append_object(point);
        }
        build_entities_from_map();
        return true;
    }

    std::vector<named_point> points;
    // Identifiers in code page 1252 where they fit (else UTF-8).
    bool latin_ids = false;
    bool fail = false;
    std::function<void()> on_compute;
};

// The ODBC source of the fixture's link table, one per test program.
inline const sqlite_odbc_source& links_odbc() {
    static const sqlite_odbc_source source("ostrel_links", "modules/labels/surch/links.sql");
    return source;
}

enum class source_kind { text, dbase, excel, odbc };

inline kel_owned<kel_string> text_of(const std::string& utf8) {
    kel_owned<kel_string> s = kel_make<kel_string>();
    EXPECT_TRUE(s->set_utf8(utf8.c_str()));
    return s;
}

inline kel_owned<kel_path> native_path(const std::string& name) {
    kel_owned<kel_path> path = kel_make<kel_path>();
    EXPECT_TRUE(path->set_native_text(name.c_str())) << name;
    return path;
}

// Reads `columns` source columns (1 or 2) as texts.
inline void select_columns(kel_data_import& d, int columns) {
    kel_owned<kel_array> flags = kel_make<kel_array>();
    kel_owned<kel_array> types = kel_make<kel_array>();
    for (std::uint32_t c = 1; c <= 2; ++c) {
        EXPECT_TRUE(flags->set_char(c, static_cast<char>(static_cast<int>(c) <= columns ? 1 : 0)));
        EXPECT_TRUE(types->set_int(c, static_cast<std::int32_t>(kel_column_type::text)));
    }
    EXPECT_TRUE(d.set_column_selection(flags.get()));
    EXPECT_TRUE(d.set_column_types(types.get()));
}

// The description of the fixture's link table in that kind of source.
inline void describe_links(kel_data_import& d, source_kind kind, int columns = 2) {
    d.reset();
    switch (kind) {
        case source_kind::text:
            d.set_type(static_cast<std::int32_t>(kel_source_type::text));
            EXPECT_TRUE(d.set_path(native_path(fixture("links.txt")).get()));
            break;
        case source_kind::dbase:
            d.set_type(static_cast<std::int32_t>(kel_source_type::dbase));
            EXPECT_TRUE(d.set_path(native_path(fixture("links.dbf")).get()));
            break;
        case source_kind::excel:
            d.set_type(static_cast<std::int32_t>(kel_source_type::excel));
            EXPECT_TRUE(d.set_path(native_path(fixture("links.xls")).get()));
            EXPECT_TRUE(d.set_sheet_name(text_of("links").get()));
            break;
        case source_kind::odbc:
            EXPECT_TRUE(links_odbc().ready());
            d.set_type(static_cast<std::int32_t>(kel_source_type::odbc));
            EXPECT_TRUE(d.set_database(text_of(links_odbc().name()).get()));
            EXPECT_TRUE(d.set_select(text_of("SELECT o, d FROM links ORDER BY rowid").get()));
            break;
    }
    select_columns(d, columns);
}

// A sea urchins module under a point map, in one group.
struct surch_setup {
    owned_group g;
    point_map* map = nullptr;
    tq_mod_surch* surch = nullptr;

    surch_setup() {
        map = make_in<point_map>(g.get());
        surch = make_in<tq_mod_surch>(g.get());
        EXPECT_TRUE(map && surch && map->can_feed(surch) && map->link_child(surch));
    }
    // Runs the module afresh (its parent too); true when it succeeded.
    bool run() {
        map->clear_results();
        surch->run();
        return surch->is_done();
    }
};

struct line {
    double x1, y1, x2, y2;
};

// The two points of every line of a list, in order; lists holding other
// objects fail the test.
inline std::vector<line> lines_of(kel_vect_list* list) {
    std::vector<line> out;
    for (kel_vect_object* o : *list) {
        auto* poly = dynamic_cast<kel_vpoly*>(o);
        if (!poly || poly->count() != 2) {
            ADD_FAILURE() << "not a two-point line";
            continue;
        }
        const kel_vector a = poly->get_point(0);
        const kel_vector b = poly->get_point(1);
        out.push_back({a.x, a.y, b.x, b.y});
    }
    return out;
}

// The lines of the SQLite join, in table order.
inline std::vector<line> expected_lines() {
    std::vector<line> out;
    for (const auto& r : tsv_rows(fixture("expected_lines.tsv")))
        out.push_back({std::stod(r.at(1)), std::stod(r.at(2)), std::stod(r.at(3)), std::stod(r.at(4))});
    return out;
}

// The lines equal, in order, to the last bit the fixtures' 17 digits keep.
inline void expect_same_lines(const std::vector<line>& got, const std::vector<line>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE("line " + std::to_string(i + 1));
        EXPECT_DOUBLE_EQ(got[i].x1, want[i].x1);
        EXPECT_DOUBLE_EQ(got[i].y1, want[i].y1);
        EXPECT_DOUBLE_EQ(got[i].x2, want[i].x2);
        EXPECT_DOUBLE_EQ(got[i].y2, want[i].y2);
    }
}

}  // namespace surch_test
