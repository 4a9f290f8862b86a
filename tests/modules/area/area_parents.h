// Parent modules for the tests of the area representations, standing in
// for the base-map and data modules and for class data of any origin:
// - class_parent: a map of small objects (one per entry of `ids`; equal
//   ids make one entity of several parts) and class data on it, quantified
//   (thresholds and a class per map object) or qualitative (class names
//   and a class per map object), with unavailable flags;
// - county_map and county_indicator: the North Carolina counties
//   (tests/fixtures/geometry/polygons/nc.shp, one polygon per ring, the
//   FIPS code as identifier and the county name) and one numeric column
//   of their indicators (tests/fixtures/modules/quant/nc.dbf, whose records
//   follow the shapes), for diagrams that end in a representation;
//   scaled_indicator maps one onto a range and names its extreme objects;
//   county_flows reads the flows between touching counties.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/containers/list_view.h"
#include "base/io/path.h"
#include "base/text/string.h"
#include "data/sources/dbf_file.h"
#include "engine/group/mod_group.h"
#include "engine/module/app_module.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoly.h"
#include "modules/input/dat/mod_dat.h"
#include "modules/operations/quant/mod_quant.h"
#include "tests/geometry/objects/shp_rings.h"
#include "tests/geometry/test_objects.h"
#include "tests/modules/operations/test_parents.h"
#include "tests/support/fixtures.h"

class class_parent : public tq_mod_gen {
public:
    class_parent(dg_mod_group* group, bool qualitative) : tq_mod_gen(group), qualitative_(qualitative) {
        set_codes(dg_family::data, dg_module_type::none);
        map_owned = values_owned = classes_owned = texts_owned = unavailable_owned = true;
    }

    void declare_ports() override {
        tq_mod_gen::declare_ports();
        set_output_type(qualitative_ ? dg_data_type::qualitative : dg_data_type::quantified);
    }

    ~class_parent() override {
        if (held_) {
            held_->delete_all();
            kel_object::discard(held_);
        }
    }

    void clear_results() override {
        if (keep_map && output_map && !held_) {
            held_ = output_map;  // not freed by the clearing
            output_map = nullptr;
        }
        tq_mod_gen::clear_results();
    }

    bool compute() override {
        clear_results();
        if (on_compute) on_compute();
        kel_vect_list* kept = keep_map ? held_ : nullptr;
        output_map = kept ? kept : kel_create<kel_vect_list>();
        if (kept) held_ = nullptr;
        if (!output_map) return false;
        for (std::size_t i = 0; i < ids.size() && !kept; ++i) {
            test_box* object = kel_create<test_box>(double(i), 0.0, double(i) + 1.0, 1.0);
            if (!object) return false;
            object->shape = i < shapes.size() ? shapes[i] : test_box::kind::closed_poly;
            if (!ids[i].empty()) {
                kel_string text(ids[i].c_str());
                object->set_id(&text);
            }
            output_map->append_object(object);
        }
        build_entities_from_map();
        const auto objects = static_cast<std::uint32_t>(ids.size());
        if (give_classes) {
            output_classes = new_array<std::int32_t>(objects);
            for (std::uint32_t i = 0; i < objects && i < classes.size(); ++i) output_classes[i] = classes[i];
            class_count = objects;
        }
        output_unavailable = new_array<std::uint8_t>(objects);
        for (std::uint32_t i = 0; i < objects && i < flags.size(); ++i) output_unavailable[i] = flags[i];
        unavailable_count = objects;
        if (qualitative_) {
            text_count = static_cast<std::uint32_t>(names.size());
            output_texts = new_array<kel_string*>(text_count);
            for (std::uint32_t i = 0; i < text_count; ++i) output_texts[i] = kel_create<kel_string>(names[i].c_str());
        } else {
            value_count = static_cast<std::uint32_t>(thresholds.size());
            output_values = new_array<double>(value_count);
            for (std::uint32_t i = 0; i < value_count; ++i) output_values[i] = thresholds[i];
        }
        return true;
    }

    std::vector<std::string> ids;
    std::vector<test_box::kind> shapes;  // closed polygons when not given
    std::vector<std::int32_t> classes;   // per map object
    std::vector<std::uint8_t> flags;     // per map object
    std::vector<double> thresholds;      // quantified
    std::vector<std::string> names;      // qualitative
    bool give_classes = true;
    // Set: a compute after the first passes on the map it made (the very
    // list), as a parent whose map did not change does.
    bool keep_map = false;
    std::function<void()> on_compute;

private:
    bool qualitative_;
    kel_vect_list* held_ = nullptr;  // the kept map between a clearing and a compute
};

// The North Carolina county table: every field of the 100 records as text,
// by field name.
inline const std::map<std::string, std::vector<std::string>>& nc_table() {
    static const std::map<std::string, std::vector<std::string>> table = [] {
        std::map<std::string, std::vector<std::string>> out;
        kel_owned<kel_dbf_file> file = kel_make<kel_dbf_file>();
        const std::string name = ostrel_test::fixture_file("modules/quant/nc.dbf");
        if (!file || !file->open_read_file(name.c_str())) return out;
        std::uint16_t fields = 0;
        kel_list* cells = file->read_preview(200, &fields);
        (void)file->close();
        if (!cells || fields == 0) return out;
        std::vector<std::string> texts;
        for (kel_string* text : kel_list_view<kel_string>(cells)) {
            texts.emplace_back(text->get_utf8());
            kel_object::discard(text);
        }
        kel_object::discard(cells);
        for (std::size_t i = fields; i < texts.size(); ++i) out[texts[i % fields]].push_back(texts[i]);
        return out;
    }();
    // Every test that reads the table fails when it did not load.
    (void)ostrel_test::fixture_loaded(!table.empty(), ostrel_test::fixture_path("modules/quant/nc.dbf"));
    return table;
}

// The counties, one closed polygon per ring, in file order; every ring of
// a county carries its FIPS code and its name.
class county_map : public tq_mod_gen {
public:
    explicit county_map(dg_mod_group* group) : tq_mod_gen(group) {
        set_codes(dg_family::map, dg_module_type::none);
        map_owned = true;
    }
    void declare_ports() override {
        tq_mod_gen::declare_ports();
        set_output_type(dg_data_type::map);
    }
    bool compute() override {
        clear_results();
        const auto records = shp_test::read_polygon_rings(ostrel_test::fixture_file("geometry/polygons/nc.shp"));
        const auto& fips = nc_table().at("FIPS");
        const auto& names = nc_table().at("NAME");
        if (records.size() != fips.size()) return false;
        output_map = kel_create<kel_vect_list>();
        if (!output_map) return false;
        for (std::size_t r = 0; r < records.size(); ++r) {
            for (const shp_test::ring& ring : records[r]) {
                kel_vpoly* poly = kel_create<kel_vpoly>();
                if (!poly || !poly->add_points_xy_arrays(ring.x.data(), ring.y.data(),
                                                         static_cast<std::uint32_t>(ring.x.size()))) {
                    if (poly) kel_object::discard(poly);
                    return false;
                }
                kel_string id(fips[r].c_str());
                kel_string name(names[r].c_str());
                poly->set_id(&id);
                poly->set_name(&name);
                output_map->append_object(poly);
            }
        }
        build_entities_from_map();
        return true;
    }
};

// One indicator of the counties as numeric data on the map of its parent
// (borrowed): the value of each map object is its county's.
class county_indicator : public tq_mod_gen {
public:
    county_indicator(dg_mod_group* group, std::string column) : tq_mod_gen(group), column_(std::move(column)) {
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
        first_parent();
        tq_mod_gen* parent = parent_module_at_cursor();
        output_map = parent ? parent->get_output_map() : nullptr;
        output_entities = parent ? parent->get_output_entities() : nullptr;
        if (!output_map || !output_entities) return false;
        std::map<std::string, double> by_id;
        const auto& fips = nc_table().at("FIPS");
        const auto& values = nc_table().at(column_);
        for (std::size_t r = 0; r < fips.size(); ++r) by_id[fips[r]] = std::stod(values[r]);
        const std::uint32_t objects = output_map->count();
        output_values = new_array<double>(objects);
        output_unavailable = new_array<std::uint8_t>(objects);
        value_count = unavailable_count = objects;
        std::uint32_t i = 0;
        for (kel_vect_object* object : *output_map) {
            kel_string id;
            if (object->get_id()) id.assign(object->get_id()->text);
            const auto found = by_id.find(id.get_utf8());
            if (found == by_id.end() || missing.count(found->first))
                output_unavailable[i] = 1;
            else
                output_values[i] = found->second;
            ++i;
        }
        return true;
    }

    // Counties given no value.
    std::map<std::string, int> missing;

private:
    std::string column_;
};

// A county indicator mapped linearly onto [low, high], its extreme objects
// named as a data module names them (what proportional symbols size
// themselves by).
class scaled_indicator : public county_indicator {
public:
    scaled_indicator(dg_mod_group* group, const std::string& column, double low, double high)
        : county_indicator(group, column), low_(low), high_(high) {}
    bool compute() override {
        if (!county_indicator::compute() || value_count == 0) return false;
        double lo = HUGE_VAL, hi = -HUGE_VAL;
        for (std::uint32_t i = 0; i < value_count; ++i) {
            if (output_unavailable[i]) continue;
            lo = std::min(lo, output_values[i]);
            hi = std::max(hi, output_values[i]);
        }
        if (!(hi > lo)) return false;
        for (std::uint32_t i = 0; i < value_count; ++i) {
            if (output_unavailable[i]) continue;
            if (output_values[i] == lo) minimum_index = static_cast<std::int32_t>(i + 1);
            if (output_values[i] == hi) maximum_index = static_cast<std::int32_t>(i + 1);
            output_values[i] = low_ + (high_ - low_) * (output_values[i] - lo) / (hi - lo);
        }
        return true;
    }

private:
    double low_, high_;
};

// The flows between touching counties (the first column of
// tests/fixtures/modules/charts/nc_flows.txt) as a data module of the
// group that reads the table as a matrix, not linked; null when it cannot
// be made.
inline tq_mod_dat* county_flows(dg_mod_group* group) {
    auto* flows = make_in<tq_mod_dat>(group);
    kel_owned<kel_path> table = kel_make<kel_path>();
    if (!flows || !table || !table->set_native_text(ostrel_test::fixture_file("modules/charts/nc_flows.txt").c_str()))
        return nullptr;
    flows->set_output_type(dg_data_type::numeric_matrix);
    flows->set_file_path(table.get(), true, nullptr);
    flows->link_to_file(true);
    flows->has_header = true;
    flows->column_nb = 1;
    return flows;
}

// The counties' births of 1974 in five Jenks classes, made in the group:
// counties -> births -> classification, linked. The classification, null
// when a module could not be made or linked; `counties`, when given, is
// set to the map module.
inline tq_mod_quant* county_births_in_jenks_classes(dg_mod_group* group, county_map** counties = nullptr) {
    auto* map = make_in<county_map>(group);
    auto* births = make_in<county_indicator>(group, "BIR74");
    auto* quant = make_in<tq_mod_quant>(group);
    if (counties) *counties = map;
    if (!map || !births || !quant || !map->link_child(births) || !births->link_child(quant)) return nullptr;
    quant->set_quant_type(tq_quant_method::jenks);
    quant->set_class_nb(5);
    return quant;
}
