// Parent modules for the tests of the filter module, beside those of
// ../test_parents.h (numeric data and matrices):
// - map_source: a vector map (type 7) of small boxes, one per entry of
//   `ids` ("" for an object without identifier), named by `names`, in a
//   chosen projection, with included data columns (the codes and texts of
//   the map's side tables);
// - text_source: text data (type 5) or qualitative data (type 10), on a
//   map of its own made like map_source's, or, when linked to a parent, on
//   the parent's map (borrowed, the very same object). Text data gives a
//   text per map object, qualitative data class names and a class per map
//   object; both give an unavailable flag per map object (0 when missing);
// - matrix_source: a numeric matrix (type 11) on a map of its own or on its
//   parent's.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/containers/hash_container.h"
#include "base/containers/typed_array.h"
#include "base/text/intern.h"
#include "base/text/string.h"
#include "engine/module/app_module.h"
#include "geometry/objects/vect_list.h"
#include "tests/geometry/test_objects.h"

namespace filter_parents {

// A map of boxes with the identifiers and names given; null when memory
// runs out.
inline kel_vect_list* boxes_map(const std::vector<std::string>& ids, const std::vector<std::string>& names) {
    kel_vect_list* map = kel_create<kel_vect_list>();
    if (!map) return nullptr;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        test_box* object = kel_create<test_box>(double(i), 0.0, double(i) + 1.0, 1.0);
        if (!object) break;
        if (!ids[i].empty()) {
            kel_string id(ids[i].c_str());
            object->set_id(&id);
        }
        if (i < names.size() && !names[i].empty()) {
            kel_string name(names[i].c_str());
            object->set_name(&name);
        }
        map->append_object(object);
    }
    return map;
}

}  // namespace filter_parents

class map_source : public tq_mod_gen {
public:
    explicit map_source(dg_mod_group* group) : tq_mod_gen(group) {
        set_codes(dg_family::map, dg_module_type::none);
        map_owned = true;
    }
    void declare_ports() override {
        tq_mod_gen::declare_ports();
        set_output_type(dg_data_type::map);
    }
    bool compute() override {
        clear_results();
        output_map = filter_parents::boxes_map(ids, names);
        if (!output_map) return false;
        if (!projection.empty()) output_map->set_projection_key(kel_intern_string(projection.c_str()));
        for (std::size_t i = 0; i < data_columns.size(); ++i) {
            kel_string text(data_columns[i].c_str());
            if (!output_map->add_info(std::int16_t(i + 1), &text)) return false;
        }
        build_entities_from_map();
        return true;
    }

    std::vector<std::string> ids;
    std::vector<std::string> names;
    std::string projection;                 // interned key; "" keeps the list's default
    std::vector<std::string> data_columns;  // included data, code i + 1 each
};

class text_source : public tq_mod_gen {
public:
    text_source(dg_mod_group* group, bool qualitative) : tq_mod_gen(group), qualitative_(qualitative) {
        set_codes(dg_family::data, dg_module_type::none);
        texts_owned = classes_owned = unavailable_owned = true;
    }
    void declare_ports() override {
        tq_mod_gen::declare_ports();
        set_output_type(qualitative_ ? dg_data_type::qualitative : dg_data_type::text);
        set_port_counts(dg_data_type::map, 0, 1);
        set_port_counts(dg_data_type::text, 0, 1);
        set_port_counts(dg_data_type::qualitative, 0, 1);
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
            output_map = filter_parents::boxes_map(ids, {});
            if (!output_map) return false;
            build_entities_from_map();
        }
        if (!output_map) return false;
        const std::uint32_t objects = output_map->count();
        output_texts = new_array<kel_string*>(static_cast<std::uint32_t>(texts.size()));
        for (std::size_t i = 0; i < texts.size(); ++i) {
            output_texts[i] = kel_create<kel_string>();
            (void)output_texts[i]->set_utf8(texts[i].c_str());
        }
        text_count = static_cast<std::uint32_t>(texts.size());
        if (qualitative_) {
            output_classes = new_array<std::int32_t>(objects);
            for (std::uint32_t i = 0; i < objects && i < classes.size(); ++i) output_classes[i] = classes[i];
            class_count = class_count_given ? class_count_given : objects;
        }
        if (give_flags) {
            output_unavailable = new_array<std::uint8_t>(objects);
            for (std::uint32_t i = 0; i < objects && i < flags.size(); ++i) output_unavailable[i] = flags[i];
            unavailable_count = objects;
        }
        return true;
    }

    std::vector<std::string> ids;    // the map made without parent
    std::vector<std::string> texts;  // per map object (text), class names (qualitative)
    std::vector<std::int32_t> classes;
    std::vector<std::uint8_t> flags;
    bool give_flags = true;
    std::uint32_t class_count_given = 0;  // another class count than the objects'

private:
    bool qualitative_;
};

// A numeric matrix (type 11) keyed "row>column", on a map of its own made
// from `ids`, or, when linked to a parent, on the parent's map (borrowed).
class matrix_source : public tq_mod_gen {
public:
    explicit matrix_source(dg_mod_group* group) : tq_mod_gen(group) {
        set_codes(dg_family::data, dg_module_type::none);
        matrix_owned = true;
    }
    void declare_ports() override {
        tq_mod_gen::declare_ports();
        set_output_type(dg_data_type::numeric_matrix);
        set_port_counts(dg_data_type::numeric_matrix, 0, 1);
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
            output_map = filter_parents::boxes_map(ids, {});
            if (!output_map) return false;
            build_entities_from_map();
        }
        output_matrix = kel_create<kel_hash_container>(std::uint32_t(sizeof(double)), 100u);
        if (!output_matrix) return false;
        for (const auto& [key, value] : cells) {
            kel_string text(key.c_str());
            kel_hash_entry* entry = output_matrix->insert_object_key(&text, nullptr);
            if (!entry) return false;
            std::memcpy(entry->value, &value, sizeof value);
        }
        return true;
    }

    std::vector<std::string> ids;
    std::vector<std::pair<std::string, double>> cells;  // "row>column", value
};
