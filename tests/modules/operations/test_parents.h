// Parent modules for the tests of the operation modules, standing in for
// the base-map and data modules: a map of objects with identifiers (one
// object per entry of `ids`, "" for an object without one; equal ids make
// one entity of several parts), its entity list, and either a value and an
// unavailable flag per map object (numeric data, type 2) or a numeric
// matrix keyed "id>id" (type 11).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "base/containers/hash_container.h"
#include "base/containers/list_view.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "data/sources/table_values.h"
#include "engine/group/mod_group.h"
#include "engine/module/app_module.h"
#include "geometry/objects/vect_list.h"
#include "tests/engine/owned_group.h"
#include "tests/geometry/test_objects.h"

class test_parent : public tq_mod_gen {
public:
    explicit test_parent(dg_mod_group* group, bool matrix = false) : tq_mod_gen(group), matrix_(matrix) {
        set_codes(dg_family::data, dg_module_type::none);
        map_owned = values_owned = unavailable_owned = matrix_owned = true;
    }

    void declare_ports() override {
        tq_mod_gen::declare_ports();
        set_output_type(matrix_ ? dg_data_type::numeric_matrix : dg_data_type::numeric);
    }

    bool compute() override {
        clear_results();
        ++computes;
        if (on_compute) on_compute();
        output_map = kel_create<kel_vect_list>();
        if (!output_map) return false;
        for (const std::string& id : ids) {
            test_box* object = kel_create<test_box>(0.0, 0.0, 1.0, 1.0);
            if (!object) return false;
            if (!id.empty()) {
                kel_string text(id.c_str());
                object->set_id(&text);
            }
            output_map->append_object(object);
        }
        build_entities_from_map();
        const auto objects = static_cast<std::uint32_t>(ids.size());
        if (matrix_) {
            if (!give_matrix) return true;
            output_matrix = kel_create<kel_hash_container>(std::uint32_t(sizeof(double)), std::uint32_t(cells.size()));
            for (const auto& [row, column, value] : cells) {
                kel_string a(row.c_str());
                kel_string b(column.c_str());
                kel_owned<kel_string> key(kel_make_matrix_key(&a, &b));
                kel_hash_entry* entry = output_matrix->insert_object_key(key.get(), nullptr);
                if (!entry) return false;
                std::memcpy(entry->value, &value, sizeof value);
            }
            return true;
        }
        if (give_values) {
            output_values = new_array<double>(objects);
            for (std::uint32_t i = 0; i < objects && i < values.size(); ++i) output_values[i] = values[i];
            value_count = objects;
        }
        output_unavailable = new_array<std::uint8_t>(objects);
        for (std::uint32_t i = 0; i < objects && i < flags.size(); ++i) output_unavailable[i] = flags[i];
        unavailable_count = objects + extra_flags;
        return true;
    }

    // What the next compute makes.
    std::vector<std::string> ids;
    std::vector<double> values;       // per map object
    std::vector<std::uint8_t> flags;  // per map object, 0 when missing
    std::vector<std::tuple<std::string, std::string, double>> cells;
    bool give_values = true;
    bool give_matrix = true;
    std::uint32_t extra_flags = 0;  // announces more flags than values
    std::function<void()> on_compute;
    int computes = 0;

    std::uint8_t* flags_slot() const { return output_unavailable; }

private:
    bool matrix_;
};

// A test parent that can pass on another's map: the inputs of a formula
// module must share one map object, as data modules over one base map do.
class map_sharing_parent : public test_parent {
public:
    explicit map_sharing_parent(dg_mod_group* group) : test_parent(group) {}

    bool compute() override {
        if (!map_from) return test_parent::compute();
        clear_results();
        map_owned = false;
        output_map = map_from->get_output_map();
        output_entities = map_from->get_output_entities();
        const auto n = static_cast<std::uint32_t>(values.size());
        output_values = new_array<double>(n);
        output_unavailable = new_array<std::uint8_t>(n);
        if (!output_map || !output_values || !output_unavailable) return false;
        for (std::uint32_t i = 0; i < n; ++i) output_values[i] = values[i];
        value_count = unavailable_count = n;
        return true;
    }

    test_parent* map_from = nullptr;  // not owned
};

// Makes a module of the class in the group, its second construction step
// run; null on failure.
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

inline std::vector<std::string> messages_of(const kel_error& e) {
    std::vector<std::string> out;
    for (const kel_string* message : kel_list_view<kel_string>(e.messages)) {
        kel_string copy;
        copy.assign(message);
        out.push_back(copy.get_utf8());
    }
    return out;
}

// The names of a tree's children, in order.
inline std::vector<std::string> child_names(kel_data_tree* node) {
    std::vector<std::string> out;
    for (std::uint32_t i = 1; node && i <= node->child_count(); ++i) out.push_back(utf8(node->child_at(i)->name));
    return out;
}
