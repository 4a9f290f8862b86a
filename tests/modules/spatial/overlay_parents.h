// Parent modules for the tests of the overlay modules, standing in for the
// base-map and data modules: a vector map (type 7), or numeric data (type 2)
// with a value and an unavailable flag per map object, whose map is either
// built from shapes (closed polygons, polylines, points, rectangles, texts, each
// with an identifier, "" for none, and optionally data values and a name)
// or read from a shapefile fixture (identifier from the first field, name
// from the second).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "base/containers/hash_container.h"
#include "base/containers/list_view.h"
#include "base/containers/typed_array.h"
#include "base/graphics/graphic_attributes.h"
#include "base/io/path.h"
#include "base/text/intern.h"
#include "base/text/string.h"
#include "data/sources/table_values.h"
#include "engine/group/mod_group.h"
#include "engine/module/app_module.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoint.h"
#include "geometry/objects/vpoly.h"
#include "geometry/objects/vrect.h"
#include "geometry/objects/vtext.h"
#include "mapfiles/import/map_import.h"
#include "tests/engine/owned_group.h"
#include "tests/support/fixtures.h"
#include "tests/support/kel_values.h"

namespace overlay_parents {

enum class kind { closed, line, point, rect, text };

struct shape {
    std::string id;
    kind k = kind::closed;
    std::vector<double> xy;         // x0, y0, x1, y1 ... (a rectangle: two corners)
    std::vector<std::string> data;  // data values the object carries
    std::string name = "";          // the object's name, when not empty
};

inline shape square(const std::string& id, double x, double y, double side = 1.0) {
    return {id, kind::closed, {x, y, x + side, y, x + side, y + side, x, y + side}, {}};
}
inline shape point(const std::string& id, double x, double y) { return {id, kind::point, {x, y}, {}}; }
inline shape line(const std::string& id, std::vector<double> xy) { return {id, kind::line, std::move(xy), {}}; }
inline shape text(const std::string& id, double x, double y) { return {id, kind::text, {x, y}, {}}; }

inline kel_vect_object* make_object(const shape& s) {
    kel_vect_object* object = nullptr;
    if (s.k == kind::point) {
        auto* p = kel_create<kel_vpoint>();
        if (p) p->move_to(kel_vector(s.xy[0], s.xy[1]));
        object = p;
    } else if (s.k == kind::text) {
        auto* t = kel_create<kel_vtext>();
        if (t) {
            const kel_string words(s.id.empty() ? "text" : s.id.c_str());
            t->set_text(&words);
            t->move_to(kel_vector(s.xy[0], s.xy[1]));
        }
        object = t;
    } else if (s.k == kind::rect) {
        auto* r = kel_create<kel_vrect>();
        if (r) {
            kel_bounds box;
            box.set_corners(s.xy[0], s.xy[1], s.xy[2], s.xy[3]);
            r->set_box(box);
        }
        object = r;
    } else {
        auto* p = kel_create<kel_vpoly>();
        if (p && !p->add_points_xy(s.xy.data(), static_cast<std::uint32_t>(s.xy.size() / 2))) {
            kel_object::discard(p);
            return nullptr;
        }
        if (p && s.k == kind::closed) p->close();
        object = p;
    }
    if (!object) return nullptr;
    if (!s.id.empty()) {
        kel_string id(s.id.c_str());
        object->set_id(&id);
    }
    if (!s.name.empty()) {
        kel_string name(s.name.c_str());
        object->set_name(&name);
    }
    if (!s.data.empty()) {
        kel_owned<kel_array> texts = kel_make<kel_array>();
        for (std::uint32_t i = 0; i < s.data.size(); ++i)
            if (!texts->set_string(i + 1, kel_create<kel_string>(s.data[i].c_str()))) return object;
        object->set_data(texts.get());
    }
    return object;
}

// A map read through the program's import; null when it cannot be read.
// The North Carolina counties keep their FIPS code in field 6, their name
// in field 5; the script's fixtures keep them in fields 1 and 2.
inline kel_vect_list* read_shapefile(const std::string& relative) {
    const bool counties = relative == "shapefile/nc.shp";
    kel_owned<kel_path> path = ostrel_test::native_path(ostrel_test::fixture_file(relative));
    kel_map_import import;
    kel_error sink;
    kel_map_file_result read = import.read_map_file(
        {.path = path.get(), .id_column = counties ? 6 : 1, .name_column = counties ? 5 : 2}, &sink);
    return read.list.release();
}

// The fields of a line of a tab-separated reference file.
inline std::vector<std::string> fields_of(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    std::string field;
    while (std::getline(in, field, '\t')) out.push_back(field);
    return out;
}

// The North Carolina counties' births of 1974 by FIPS code, as the
// reference scripts read them (square_values.tsv).
inline std::map<std::string, double> county_bir74() {
    std::map<std::string, double> out;
    std::ifstream in(ostrel_test::fixture_file("modules/spatial/square_values.tsv"));
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        const std::vector<std::string> f = fields_of(line);
        if (f.size() == 2) out[f[0]] = std::stod(f[1]);
    }
    return out;
}

// A map read by read_shapefile, its objects deleted with it.
using map_ptr = kel_owned_vect_list;

class map_source : public tq_mod_gen {
public:
    explicit map_source(dg_mod_group* group, bool numeric = false) : tq_mod_gen(group), numeric_(numeric) {
        set_codes(numeric ? dg_family::data : dg_family::map, dg_module_type::none);
        map_owned = values_owned = unavailable_owned = true;
    }
    void declare_ports() override {
        tq_mod_gen::declare_ports();
        set_output_type(numeric_ ? dg_data_type::numeric : dg_data_type::map);
    }
    bool compute() override {
        clear_results();
        if (!give_map) return true;
        output_map = shapefile.empty() ? kel_create<kel_vect_list>() : read_shapefile(shapefile);
        if (!output_map) return false;
        for (const shape& s : shapes) {
            kel_vect_object* object = make_object(s);
            if (!object || !output_map->append_or_discard(object)) return false;
        }
        if (!projection.empty()) output_map->set_projection_key(kel_intern_string(projection.c_str()));
        for (std::uint32_t i = 0; i < columns.size(); ++i)
            if (!output_map->info_codes->set_int(i + 1, 5) ||
                !output_map->info_texts->set_string(i + 1, kel_create<kel_string>(columns[i].c_str())))
                return false;
        output_map->update_bounds();
        build_entities_from_map();
        if (!give_entities && output_entities) {
            kel_object::discard(output_entities);
            output_entities = nullptr;
        }
        if (!numeric_) return true;
        const std::uint32_t n = output_map->count();
        output_values = new_array<double>(n);
        output_unavailable = new_array<std::uint8_t>(n);
        for (std::uint32_t i = 0; i < n; ++i) {
            output_values[i] = i < values.size() ? values[i] : 0.0;
            output_unavailable[i] = i < values.size() && (i >= flags.size() || flags[i] == 0) ? 0 : 1;
        }
        value_count = unavailable_count = n;
        return true;
    }

    std::string shapefile;             // a fixture read first, when given
    std::vector<shape> shapes;         // then these
    std::string projection;            // the projection key, when given
    std::vector<std::string> columns;  // data-column names (type code 5)
    std::vector<double> values;        // numeric data, per map object
    std::vector<std::uint8_t> flags;   // 1: unavailable
    bool give_map = true;
    bool give_entities = true;

private:
    bool numeric_;
};

// Numeric data on its parent's map, as a data module gives a pole map:
// the map passed on, weight 1 per object.
class unit_weights : public tq_mod_gen {
public:
    explicit unit_weights(dg_mod_group* group) : tq_mod_gen(group) {
        set_codes(dg_family::data, dg_module_type::none);
        values_owned = unavailable_owned = true;
    }
    void declare_ports() override {
        tq_mod_gen::declare_ports();
        set_output_type(dg_data_type::numeric);
        set_port_counts(dg_data_type::map, 1, 0);
        set_input_totals(1, 1);
    }
    bool compute() override {
        clear_results();
        tq_mod_gen* parent = first_parent() ? parent_module_at_cursor() : nullptr;
        if (!parent) return false;
        pass_on_map(parent->results());
        if (!output_map) return false;
        const std::uint32_t n = output_map->count();
        output_values = new_array<double>(n);
        output_unavailable = new_array<std::uint8_t>(n);
        if (!output_values || !output_unavailable) return false;
        for (std::uint32_t i = 0; i < n; ++i) output_values[i] = 1.0;
        value_count = unavailable_count = n;
        return true;
    }
};

// A numeric matrix keyed by pairs ("A>B") over the map of the shapes,
// given cell by cell, with its smallest and largest cell.
class flow_source : public map_source {
public:
    explicit flow_source(dg_mod_group* group) : map_source(group) { matrix_owned = true; }
    void declare_ports() override {
        map_source::declare_ports();
        set_output_type(dg_data_type::numeric_matrix);
    }
    bool compute() override {
        if (!map_source::compute()) return false;
        output_matrix = kel_create<kel_hash_container>(std::uint32_t(sizeof(double)), 16u);
        if (!output_matrix) return false;
        for (const auto& [a, b, v] : cells) {
            const kel_string ia(a.c_str()), ib(b.c_str());
            kel_owned<kel_string> key(kel_make_matrix_key(&ia, &ib));
            kel_hash_entry* e = key ? output_matrix->insert_object_key(key.get(), nullptr) : nullptr;
            if (!e) return false;
            std::memcpy(e->value, &v, sizeof v);
            if (!minimum_cell || v < *static_cast<const double*>(minimum_cell)) minimum_cell = e->value;
            if (!maximum_cell || v > *static_cast<const double*>(maximum_cell)) maximum_cell = e->value;
        }
        return true;
    }

    std::vector<std::tuple<std::string, std::string, double>> cells;
};

// Makes a module of the class in the group; null on failure.
template <class M, class... A>
M* make_in(dg_mod_group* group, A&&... args) {
    M* m = new (std::nothrow) M(group, std::forward<A>(args)...);
    if (!m) return nullptr;
    if (!m->valid || !m->on_constructed()) {
        kel_object::discard(m);
        return nullptr;
    }
    return m;
}

// Runs the module as the engine does; true when it succeeded.
inline bool run_ok(tq_mod_gen* module) {
    module->run();
    return module->is_done() && !module->has_failed();
}

inline bool link(tq_mod_gen* parent, tq_mod_gen* child) { return parent->can_feed(child) && parent->link_child(child); }

inline std::vector<std::string> messages_of(const kel_error& e) {
    std::vector<std::string> out;
    for (const kel_string* message : kel_list_view<kel_string>(e.messages)) out.push_back(message->to_utf8());
    return out;
}

// The distinct identifiers of a module's output map, sorted.
inline std::set<std::string> ids_of(const kel_vect_list* map) {
    std::set<std::string> out;
    if (!map) return out;
    for (const kel_vect_object* o : kel_list_view<const kel_vect_object>(map))
        if (const kel_string* id = o->entity_key()) out.insert(id->to_utf8());
    return out;
}

// The identifiers of each case of overlays.tsv, and the aggregation rows
// keyed "type/container".
struct expected {
    std::map<std::string, std::set<std::string>> cases;
    std::map<std::string, double> agreg;
};

inline expected read_expected() {
    expected out;
    std::ifstream in(ostrel_test::fixture_file("modules/spatial/overlays.tsv"));
    std::string row;
    std::getline(in, row);
    while (std::getline(in, row)) {
        std::istringstream fields(row);
        std::string name, a, b, c;
        std::getline(fields, name, '\t');
        std::getline(fields, a, '\t');
        if (name == "agreg") {
            std::getline(fields, b, '\t');
            std::getline(fields, c, '\t');
            out.agreg[a + "/" + b] = std::stod(c);
            continue;
        }
        std::istringstream ids(a);
        std::string id;
        while (std::getline(ids, id, ',')) out.cases[name].insert(id);
    }
    return out;
}

// The values of points.tsv, in file order.
inline std::vector<double> point_values() {
    std::vector<double> out;
    std::ifstream in(ostrel_test::fixture_file("modules/spatial/points.tsv"));
    std::string row;
    std::getline(in, row);
    while (std::getline(in, row)) out.push_back(std::stod(row.substr(row.find('\t') + 1)));
    return out;
}

}  // namespace overlay_parents
