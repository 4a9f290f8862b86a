// A parent giving a matrix over a small map, for the tests of the modules
// that draw pairs (flows, vector arrows): a map of unit boxes side by side
// (box i from x = 3i, or where the test puts it), with the ids and shapes given, or another parent's
// map; and a numeric matrix (with its extreme cells) or a class matrix
// (with its thresholds), given cell by cell. Its output type says which
// it gives (one module gives one).
#pragma once

#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "base/containers/hash_container.h"
#include "data/sources/table_values.h"
#include "engine/module/app_module.h"
#include "geometry/objects/vect_list.h"
#include "tests/modules/area/area_parents.h"

class pair_parent : public tq_mod_gen {
public:
    pair_parent(dg_mod_group* group, dg_data_type type) : tq_mod_gen(group), type_(type) {
        set_codes(dg_family::data, dg_module_type::none);
        map_owned = values_owned = matrix_owned = class_matrix_owned = true;
    }
    void declare_ports() override {
        tq_mod_gen::declare_ports();
        set_output_type(type_);
    }
    bool compute() override {
        clear_results();
        if (on_compute) on_compute();
        if (shared_map) {
            output_map = shared_map->get_output_map();
            output_entities = shared_map->get_output_entities();
            map_owned = false;
        } else {
            output_map = kel_create<kel_vect_list>();
            for (std::size_t i = 0; i < ids.size(); ++i) {
                const double x = i < corners.size() ? corners[i].first : double(3 * i);
                const double y = i < corners.size() ? corners[i].second : 0.0;
                test_box* box = kel_create<test_box>(x, y, x + 1.0, y + 1.0);
                box->shape = i < shapes.size() ? shapes[i] : test_box::kind::closed_poly;
                kel_string id(ids[i].c_str());
                if (!ids[i].empty()) box->set_id(&id);
                output_map->append_object(box);
            }
            output_map->update_bounds();
            build_entities_from_map();
        }
        const bool numeric = type_ == dg_data_type::numeric_matrix;
        kel_hash_container* m =
            kel_create<kel_hash_container>(std::uint32_t(numeric ? sizeof(double) : sizeof(std::int32_t)), 16u);
        bool first = true;
        for (const auto& [a, b, v] : cells) {
            kel_string ia(a.c_str()), ib(b.c_str());
            kel_owned<kel_string> key(kel_make_matrix_key(&ia, &ib));
            kel_hash_entry* e = m->insert_object_key(key.get(), nullptr);
            if (numeric) {
                std::memcpy(e->value, &v, sizeof v);
                double lo = 0, hi = 0;
                if (!first) std::memcpy(&lo, minimum_cell, sizeof lo), std::memcpy(&hi, maximum_cell, sizeof hi);
                if (first || v < lo) minimum_cell = e->value;
                if (first || v > hi) maximum_cell = e->value;
                first = false;
            } else {
                const auto c = static_cast<std::int32_t>(v);
                std::memcpy(e->value, &c, sizeof c);
            }
        }
        if (numeric) {
            output_matrix = m;
        } else {
            output_class_matrix = m;
            value_count = static_cast<std::uint32_t>(thresholds.size());
            output_values = new_array<double>(value_count);
            for (std::uint32_t i = 0; i < value_count; ++i) output_values[i] = thresholds[i];
        }
        return true;
    }

    std::vector<std::string> ids;
    std::vector<test_box::kind> shapes;
    // The lower-left corner of each box (x = 3i, y = 0 past the list).
    std::vector<std::pair<double, double>> corners;
    std::vector<std::tuple<std::string, std::string, double>> cells;
    std::vector<double> thresholds;
    // Another parent whose map and entities this one gives (borrowed).
    tq_mod_gen* shared_map = nullptr;
    std::function<void()> on_compute;

private:
    dg_data_type type_;
};
