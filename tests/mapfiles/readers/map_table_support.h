// Helpers of the shapefile and MapInfo reader tests: the features GDAL's
// ogrinfo reads from a fixture (the tables of tests/fixtures/shapefile and
// tests/fixtures/mapinfo, made by make_map_table_fixtures.py), and the
// comparison of a list read here with them.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/containers/list_view.h"
#include "base/io/path.h"
#include "geometry/objects/vpoint.h"
#include "geometry/objects/vpoly.h"
#include "mapfiles/import/map_import.h"
#include "tests/mapfiles/mapfiles_support.h"
#include "tests/support/fixtures.h"

namespace map_table_test {

using namespace mapfiles_test;

// Some tests name files that are not there: no check here.
inline std::string fixture_path(const std::string& relative) { return ostrel_test::fixture_path(relative); }

// The shared data sets beside the repository, present on the development
// machines only.
inline std::string shared_data(const std::string& relative) {
    return std::string(OSTREL_FIXTURES) + "/../../../shared/data/" + relative;
}

inline kel_owned<kel_path> path_of(const std::string& native) {
    kel_owned<kel_path> p = kel_make<kel_path>();
    if (!p || !p->set_native_text(native.c_str())) std::abort();
    return p;
}

// One feature as ogrinfo reads it.
struct feature_row {
    std::string fid, id, name;
    char kind = '-';         // 'P' points, 'L' lines and rings, '-' nothing
    std::vector<int> parts;  // vertex count per object
    double box[4] = {0, 0, 0, 0};
    bool has_box = false;
};

// The rows of a table: fid, the fields (the first is the identifier, the
// second the name when there is one), kind, parts, bounds. The summary line
// "#" of a sampled table is returned through *summary when given.
inline std::vector<feature_row> read_oracle(const std::string& relative, std::vector<std::string>* summary = nullptr) {
    std::ifstream in(fixture_path(relative), std::ios::binary);
    if (!ostrel_test::fixture_loaded(bool(in), fixture_path(relative))) return {};
    std::vector<feature_row> rows;
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        std::size_t start = 0;
        for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
            cells.push_back(line.substr(start, tab - start));
        cells.push_back(line.substr(start));
        if (cells.front() == "#") {
            if (summary) *summary = cells;
            continue;
        }
        if (cells.size() < 8) std::abort();
        feature_row r;
        const std::size_t n = cells.size();
        r.fid = cells[0];
        r.id = cells[1];
        r.name = n >= 9 ? cells[2] : cells[1];
        r.kind = cells[n - 6][0];
        if (cells[n - 5] != "-") {
            std::istringstream parts(cells[n - 5]);
            std::string count;
            while (std::getline(parts, count, ',')) r.parts.push_back(std::stoi(count));
        }
        if (cells[n - 4] != "-") {
            for (int k = 0; k < 4; ++k) r.box[k] = std::strtod(cells[n - 4 + k].c_str(), nullptr);
            r.has_box = true;
        }
        rows.push_back(r);
    }
    return rows;
}

// The vertices of an object in world positions (one for a point).
inline std::vector<kel_vector> vertices_of(const kel_vect_object* o) {
    std::vector<kel_vector> out;
    if (o->is_poly()) {
        const auto* p = static_cast<const kel_vpoly*>(o);
        for (std::uint32_t i = 0; i < p->count(); ++i) out.push_back(p->get_point(i));
    } else if (o->is_point()) {
        out.push_back(o->get_anchor_point());
    }
    return out;
}

// Walks the objects against the rows: per row, as many objects as it has
// parts, of its kind, with its identifier and name (an empty name: no name
// attribute), vertex counts and, over the row's objects, its bounds within
// `tolerance`; z is 0 everywhere. An empty text when all agree, else the
// first difference. With `names` false the names are not compared.
inline std::string compare_with_oracle(const kel_vect_list* list, const std::vector<feature_row>& rows,
                                       double tolerance = 1e-9, bool names = true) {
    const std::vector<kel_vect_object*> all = objects(list);
    std::size_t next = 0;
    for (const feature_row& row : rows) {
        const std::string where = "feature " + row.fid + ": ";
        double box[4] = {1e300, 1e300, -1e300, -1e300};
        for (int count : row.parts) {
            if (next >= all.size()) return where + "too few objects";
            const kel_vect_object* o = all[next++];
            if (row.kind == 'P' ? !o->is_point() : !o->is_poly()) return where + "wrong kind";
            if (id_of(o) != row.id) return where + "identifier " + id_of(o) + " instead of " + row.id;
            if (!o->get_id()) return where + "no identifier attribute";
            const std::string expected_name = row.name.empty() ? "<none>" : row.name;
            if (names && name_of(o) != expected_name)
                return where + "name " + name_of(o) + " instead of " + expected_name;
            const std::vector<kel_vector> v = vertices_of(o);
            if (static_cast<int>(v.size()) != count)
                return where + std::to_string(v.size()) + " vertices instead of " + std::to_string(count);
            for (const kel_vector& p : v) {
                if (p.z != 0.0) return where + "z is not 0";
                box[0] = std::min(box[0], p.x);
                box[1] = std::min(box[1], p.y);
                box[2] = std::max(box[2], p.x);
                box[3] = std::max(box[3], p.y);
            }
        }
        if (row.has_box)
            for (int k = 0; k < 4; ++k)
                if (std::fabs(box[k] - row.box[k]) > tolerance * std::max(1.0, std::fabs(row.box[k])))
                    return where + "bounds differ";
    }
    if (next != all.size()) return std::to_string(all.size() - next) + " objects more than ogrinfo reads";
    return "";
}

// Whether a polyline's last vertex repeats its first.
inline bool closed(const kel_vect_object* o) {
    const std::vector<kel_vector> v = vertices_of(o);
    return v.size() > 2 && v.front().x == v.back().x && v.front().y == v.back().y;
}

// A map read through the import with the program's formats.
struct imported {
    bool ok = false;
    owned_list list;
    std::string format;
    std::vector<std::string> messages;
    std::string details;
    std::vector<std::string> notes;
    std::string note_details;
};

inline imported import_map(const std::string& native, std::int32_t id_column, std::int32_t name_column,
                           const char* wanted = "") {
    imported r;
    kel_owned<kel_path> path = path_of(native);
    kel_map_import import;
    text wanted_text(wanted);
    kel_error sink;
    kel_map_file_result read = import.read_map_file(
        {.path = path.get(), .id_column = id_column, .name_column = name_column, .wanted_format = &wanted_text}, &sink);
    r.ok = read.ok();
    r.list.reset(read.list.release());
    r.format = utf8(read.format_text());
    r.messages = messages(sink);
    r.details = details(sink);
    r.notes = messages(import.notes());
    r.note_details = details(import.notes());
    return r;
}

// The texts of a column table, and a way to let go of it.
inline std::vector<std::string> texts_of(kel_list* list) {
    std::vector<std::string> out;
    if (!list) return out;
    for (const kel_string* text : kel_list_view<kel_string>(list)) out.push_back(utf8(text));
    return out;
}

inline void discard_texts(kel_list* list) {
    kel_discard_items<kel_string>(list);
    kel_object::discard(list);
}

// A reader that stops at the chosen poll of the stop request (-1: never)
// and keeps the progress seen at every poll.
template <class Reader>
class polled_reader : public Reader {
public:
    int stop_at = -1;
    mutable std::vector<double> seen;
    bool is_stop_requested() const override {
        seen.push_back(this->get_progress());
        return stop_at >= 0 && static_cast<int>(seen.size()) > stop_at;
    }
};

}  // namespace map_table_test
