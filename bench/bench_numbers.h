// Numeric inputs of the formula modules' benchmarks (the filter, the free
// operations): numeric data (one value per object) or a numeric matrix
// keyed "c<r>>c<c>" (NaN: an absent pair) on a map of points of its own
// (identifiers "c<i>"), or on its parent's map. Made on the first compute.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/containers/hash_container.h"
#include "engine/module/app_module.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoint.h"

// A map of n points with identifiers "c<i>".
inline kel_vect_list* points_map(std::size_t n) {
    kel_vect_list* map = kel_create<kel_vect_list>();
    if (!map) return nullptr;
    for (std::size_t i = 0; i < n; ++i) {
        kel_vpoint* point = kel_create<kel_vpoint>();
        if (!point) return map;
        kel_string id(("c" + std::to_string(i)).c_str());
        point->set_id(&id);
        point->bounds.set_2d(double(i), 0, double(i), 0);
        map->append_object(point);
    }
    return map;
}

// Numeric data (or, with `pairs`, a numeric matrix keyed "c<r>>c<c>") on
// a map of its own, or on its parent's map.
class bench_numbers : public tq_mod_gen {
public:
    bench_numbers(dg_mod_group* group, bool matrix) : tq_mod_gen(group), matrix_(matrix) {
        set_codes(dg_family::data, dg_module_type::none);
        values_owned = unavailable_owned = matrix_owned = true;
    }
    void declare_ports() override {
        tq_mod_gen::declare_ports();
        set_output_type(matrix_ ? dg_data_type::numeric_matrix : dg_data_type::numeric);
        set_port_counts(dg_data_type::numeric, 0, 1);
        set_input_totals(0, 1);
    }
    bool compute() override {
        clear_results();
        first_parent();
        tq_mod_gen* parent = parent_module_at_cursor();
        map_owned = parent == nullptr;
        if (parent) {
            pass_on_map(parent->results());
        } else {
            output_map = points_map(objects);
            if (!output_map) return false;
            build_entities_from_map();
        }
        if (matrix_) {
            output_matrix =
                kel_create<kel_hash_container>(std::uint32_t(sizeof(double)), std::uint32_t(objects * objects));
            if (!output_matrix) return false;
            kel_string key;
            for (std::size_t r = 0; r < objects; ++r)
                for (std::size_t c = 0; c < objects; ++c) {
                    const double v = values[r * objects + c];
                    if (std::isnan(v)) continue;
                    if (!key.set_utf8(("c" + std::to_string(r) + ">c" + std::to_string(c)).c_str())) return false;
                    kel_hash_entry* entry = output_matrix->insert_object_key(&key, nullptr);
                    if (!entry) return false;
                    std::memcpy(entry->value, &v, sizeof v);
                }
            return true;
        }
        const auto n = static_cast<std::uint32_t>(objects);
        output_values = new_array<double>(n);
        output_unavailable = new_array<std::uint8_t>(n);
        if (!output_values || !output_unavailable) return false;
        std::memcpy(output_values, values.data(), n * sizeof(double));
        value_count = unavailable_count = n;
        return true;
    }

    std::size_t objects = 0;
    std::vector<double> values;  // per object, or m x m by rows (NaN: absent)

private:
    bool matrix_;
};
