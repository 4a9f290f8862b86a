// What the input-module tests share: the North Carolina counties as a VXF
// map (one square per county, in the order of the original map, carrying
// the county's FIPS code as identifier and its name), a diagram of a
// base-map module feeding a data module, the expected join results and a
// SQLite data source "ostrel_nc" reached through unixODBC.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <glob.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/containers/list_view.h"
#include "base/io/path.h"
#include "base/text/string.h"
#include "engine/group/mod_group.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoly.h"
#include "mapfiles/export/vxf_export.h"
#include "modules/input/dat/mod_dat.h"
#include "modules/input/map/mod_map.h"
#include "tests/support/fixtures.h"
#include "tests/support/scratch_folder.h"

namespace input_test {

inline std::string fixture(const std::string& name) {
    return ostrel_test::fixture_file(std::string("modules/input/") + name);
}

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::vector<std::vector<std::string>> read_table(const std::string& path) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(read_file(path));
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> fields;
        std::size_t start = 0;
        for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
            fields.push_back(line.substr(start, tab - start));
        fields.push_back(line.substr(start));
        rows.push_back(fields);
    }
    (void)ostrel_test::fixture_loaded(!rows.empty(), path);
    return rows;
}

// One column of a county data file (first field "<fips>-<name>"), by the
// county's fips code.
inline std::map<std::string, std::string> county_column(const std::string& path, std::size_t column) {
    std::map<std::string, std::string> out;
    for (const auto& row : read_table(path))
        if (row.size() > column) out[row[0].substr(0, row[0].find('-'))] = row[column];
    return out;
}

inline kel_owned<kel_path> native_path(const std::string& text) {
    kel_owned<kel_path> p = kel_make<kel_path>();
    if (p && !p->set_native_text(text.c_str())) p.reset();
    return p;
}

inline std::string utf8(const kel_string* s) {
    if (!s) return {};
    kel_string copy;
    (void)copy.assign(s);
    const char* t = copy.get_utf8();
    return t ? t : "";
}

inline std::vector<std::string> messages_of(const kel_error& e) {
    std::vector<std::string> out;
    for (const kel_string* message : kel_list_view<kel_string>(e.messages)) out.push_back(utf8(message));
    return out;
}

inline std::string details_of(const kel_error& e) { return utf8(e.details); }

inline std::string report_of(const kel_error& e) {
    std::string all = details_of(e);
    for (const std::string& m : messages_of(e)) all += " | " + m;
    return all;
}

// The North Carolina counties' shapefile (with its .shx and .dbf) copied
// into the folder as "nc.shp"; that path.
inline std::string copy_county_shapefile(const scratch_folder& folder) {
    for (const char* ext : {".shp", ".shx", ".dbf"})
        std::filesystem::copy_file(ostrel_test::fixture_file(std::string("shapefile/nc") + ext),
                                   folder.file(std::string("nc") + ext));
    return folder.file("nc.shp");
}

// The base map reading the counties' shapefile, its objects identified by
// their FIPS code (column 6) and named by NAME (column 5).
inline void read_counties(tq_mod_map& map, const std::string& shapefile) {
    map.id_column = 6;
    map.name_column = 5;
    kel_owned<kel_path> shp = native_path(shapefile);
    map.set_path(shp.get(), true, nullptr);
}

// The data module linked to a value column (1 = the first after the id) of
// a county data file with a header line.
inline void read_county_column(tq_mod_dat& dat, const std::string& file, std::int16_t column) {
    kel_owned<kel_path> table = native_path(file);
    dat.set_file_path(table.get(), true, nullptr);
    dat.link_to_file(true);
    dat.has_header = true;
    dat.column_nb = column;
}

// A closed square with the identifier and name given (empty: none).
inline kel_vpoly* square(double x, double y, const std::string& id, const std::string& name) {
    kel_vpoly* p = kel_create<kel_vpoly>();
    const double xy[] = {x, y, x + 1, y, x + 1, y + 1, x, y + 1, x, y};
    if (!p || !p->add_points_xy(xy, 5)) return p;
    if (!id.empty()) {
        kel_string s(id.c_str());
        p->set_id(&s);
    }
    if (!name.empty()) {
        kel_string s(name.c_str());
        p->set_name(&s);
    }
    return p;
}

// Writes the objects as a VXF file; the path written.
inline std::string write_vxf(kel_vect_list* list, const std::string& file) {
    kel_owned<kel_path> p = native_path(file);
    return p && export_vect_list_as_vxf(list, p.get()) ? file : std::string();
}

// Unit squares side by side with the identifiers given, as a VXF file in
// the folder; the path written.
inline std::string squares_map(const scratch_folder& folder, const std::vector<std::string>& ids,
                               const std::string& name) {
    kel_owned<kel_vect_list> list = kel_make<kel_vect_list>();
    for (std::size_t i = 0; i < ids.size(); ++i)
        (void)list->append_object(square(static_cast<double>(i), 0, ids[i], ""));
    list->update_bounds();
    const std::string file = write_vxf(list.get(), folder.file(name));
    list->delete_all();
    return file;
}

// The counties: FIPS and name, in map order.
inline std::vector<std::pair<std::string, std::string>> counties() {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& row : read_table(fixture("nc_ids.txt")))
        if (row.size() >= 2) out.emplace_back(row[0], row[1]);
    return out;
}

// The counties as a VXF map in the folder.
inline std::string write_nc_map(const scratch_folder& folder) {
    kel_owned<kel_vect_list> list = kel_make<kel_vect_list>();
    if (!list) return {};
    int i = 0;
    for (const auto& [fips, name] : counties()) {
        (void)list->append_object(square(i % 10, i / 10, fips, name));
        ++i;
    }
    list->update_bounds();
    const std::string written = write_vxf(list.get(), folder.file("nc.vxf"));
    list->delete_all();
    return written;
}

template <class M>
M* make_module(dg_mod_group* group) {
    M* m = new (std::nothrow) M(group);
    if (!m) return nullptr;
    if (!m->valid || !m->on_constructed()) {
        kel_object::discard(m);
        return nullptr;
    }
    return m;
}

// A base map feeding a data module.
struct diagram {
    kel_owned<dg_mod_group> group = kel_make<dg_mod_group>();
    tq_mod_map* map = nullptr;
    tq_mod_dat* dat = nullptr;

    explicit diagram(const std::string& map_file) {
        map = make_module<tq_mod_map>(group.get());
        dat = make_module<tq_mod_dat>(group.get());
        if (!map || !dat) return;
        kel_owned<kel_path> p = native_path(map_file);
        map->set_path(p.get(), true, nullptr);
        if (!map->can_feed(dat) || !map->link_child(dat)) dat = nullptr;
    }
    // Runs the data module (and the map through its getter).
    bool run() {
        map->clear_results();
        dat->run();
        return dat->is_done();
    }
    void link_file(const std::string& file) {
        kel_owned<kel_path> p = native_path(file);
        dat->set_file_path(p.get(), true, nullptr);
        dat->link_to_file(true);
    }
    void link_workbook(const std::string& file, const std::string& sheet) {
        kel_owned<kel_path> p = native_path(file);
        dat->set_workbook_path(p.get(), true, nullptr);
        dat->link_to_workbook(true);
        dat->xls_sheet_name = sheet;
    }
    void link_odbc(const std::string& source, const std::string& request) {
        dat->src_name.reset(kel_create<kel_string>(source.c_str()));
        dat->src_login.reset(kel_create<kel_string>(""));
        dat->src_psswd.reset(kel_create<kel_string>(""));
        dat->request.reset(kel_create<kel_string>(request.c_str()));
        dat->link_to_odbc(true);
    }

    // Per map object: its identifier and its numeric value or "----".
    std::map<std::string, std::string> numbers() {
        std::map<std::string, std::string> out;
        kel_vect_list* list = dat->get_output_map();
        double* v = dat->get_output_values();
        std::uint8_t* f = dat->get_output_unavailable();
        if (!list || !v || !f) return out;
        std::uint32_t i = 0;
        for (kel_vect_object* o : *list) {
            const kel_gid* id = o->get_id();
            std::ostringstream text;
            if (f[i]) {
                text << "----";
            } else {
                text << v[i];
            }
            out[id ? utf8(id->text) : "?"] = text.str();
            ++i;
        }
        return out;
    }
};

// The data source "ostrel_nc": the indicator table in a SQLite database
// of a scratch folder, declared in driver and source lists that ODBCSYSINI
// and ODBCINI point to for the rest of the process. One per process.
class nc_odbc {
public:
    static constexpr const char* name = "ostrel_nc";
    static nc_odbc& instance() {
        static nc_odbc source;
        return source;
    }
    scratch_folder folder;
    bool ready = false;

private:
    nc_odbc() {
        glob_t found{};
        std::string driver;
        if (glob("/usr/lib/*/odbc/libsqlite3odbc.so", 0, nullptr, &found) == 0 && found.gl_pathc > 0)
            driver = found.gl_pathv[0];
        globfree(&found);
        if (driver.empty() || folder.path().empty()) return;
        folder.write("odbcinst.ini", "[SQLite3]\nDriver=" + driver + "\n");
        folder.write("odbc.ini",
                     std::string("[") + name + "]\nDriver=SQLite3\nDatabase=" + folder.file("nc.db") + "\n");
        sqlite3* db = nullptr;
        if (sqlite3_open(folder.file("nc.db").c_str(), &db) != SQLITE_OK) {
            sqlite3_close(db);
            return;
        }
        const std::string sql = read_file(fixture("nc_indicators.sql"));
        const bool loaded = !sql.empty() && sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close(db);
        if (!loaded) return;
        setenv("ODBCSYSINI", folder.path().c_str(), 1);
        setenv("ODBCINI", folder.file("odbc.ini").c_str(), 1);
        ready = true;
    }
};

}  // namespace input_test
