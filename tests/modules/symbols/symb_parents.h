// Parents for the tests of the symbol modules: numeric, quantified or
// qualitative data on a map of small objects (boxes standing for closed
// polygons, points, rectangles and open lines, each with its identifier).
// A parent makes its own map, or passes on the very map and entities of
// another parent (map_from), as data modules joined to one base map do.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/group/mod_group.h"
#include "engine/module/app_module.h"
#include "geometry/objects/vect_list.h"
#include "tests/engine/owned_group.h"
#include "tests/geometry/test_objects.h"
#include "tests/modules/operations/test_parents.h"

// Turns plain vectors and switches set by a test into the outputs of a data module. compute() lays
// the shapes out as map objects, then fills arrays matched to them by position, so entry i of
// values, classes or flags belongs to object i. The data type given at construction decides which
// arrays are made. A parent built on another's map ignores its own shapes and needs that other
// parent computed first.
struct symb_shape {
    test_box::kind kind = test_box::kind::closed_poly;
    double x0 = 0, y0 = 0, x1 = 1, y1 = 1;
    std::string id;
};

class symb_parent : public tq_mod_gen {
public:
    symb_parent(dg_mod_group* group, dg_data_type type, symb_parent* map_from = nullptr)
        : tq_mod_gen(group), type_(type), map_from_(map_from) {
        set_codes(dg_family::data, dg_module_type::none);
        // Ownership follows the source of the map: one taken from map_from stays the other
        // parent's, while the arrays below are newly made here in both cases.
        map_owned = map_from == nullptr;
        values_owned = classes_owned = texts_owned = unavailable_owned = true;
    }

    void declare_ports() override {
        tq_mod_gen::declare_ports();
        set_output_type(type_);
    }

    bool compute() override {
        clear_results();
        // Having no map still counts as success, but leaves every other output unset too, since
        // the arrays are sized from the map's objects.
        if (!give_map) return true;
        if (map_from_) {
            output_map = map_from_->get_output_map();
            output_entities = map_from_->get_output_entities();
            // Fails when the other parent has not been computed or was told to give no map.
            if (!output_map) return false;
        } else {
            output_map = kel_create<kel_vect_list>();
            if (!output_map) return false;
            for (const symb_shape& s : shapes) {
                test_box* object = kel_create<test_box>(s.x0, s.y0, s.x1, s.y1);
                if (!object) return false;
                object->shape = s.kind;
                if (!s.id.empty()) {
                    kel_string text(s.id.c_str());
                    object->set_id(&text);
                }
                output_map->append_object(object);
            }
            // Has to follow the loop, because the entities are derived from the objects already in
            // the map.
            build_entities_from_map();
        }
        const std::uint32_t objects = output_map->count();
        if (type_ == dg_data_type::numeric && give_items) {
            // With 5 objects and 3 values, short_items gives a count of 3; otherwise the count is
            // 5 and only the first 3 entries are written from values.
            value_count = short_items ? std::min<std::uint32_t>(objects, std::uint32_t(values.size())) : objects;
            output_values = new_array<double>(value_count);
            for (std::uint32_t i = 0; i < value_count && i < values.size(); ++i) output_values[i] = values[i];
            for (std::uint32_t i = 0; i < value_count; ++i) {
                // Flagged items never become an extreme, even when give_flags holds the flag array
                // back. Items past the end of flags count as available.
                if (i < flags.size() && flags[i]) continue;
                // Indices are 1-based and negative until an item is found. Values 10, 20, 40, 5,
                // 30 with the fourth flagged give minimum 1 and maximum 3; on a tie the first item
                // wins.
                if (minimum_index < 0 || output_values[i] < output_values[minimum_index - 1])
                    minimum_index = std::int32_t(i + 1);
                if (maximum_index < 0 || output_values[i] > output_values[maximum_index - 1])
                    maximum_index = std::int32_t(i + 1);
            }
        }
        if (type_ != dg_data_type::numeric && give_items) {
            class_count = objects;
            output_classes = new_array<std::int32_t>(objects);
            for (std::uint32_t i = 0; i < objects && i < classes.size(); ++i) output_classes[i] = classes[i];
        }
        if (type_ == dg_data_type::quantified) {
            // For quantified data the values are the class thresholds, so the count follows
            // thresholds and not the objects.
            value_count = std::uint32_t(thresholds.size());
            output_values = new_array<double>(value_count);
            for (std::uint32_t i = 0; i < value_count; ++i) output_values[i] = thresholds[i];
        }
        if (type_ == dg_data_type::qualitative) {
            text_count = std::uint32_t(names.size());
            output_texts = new_array<kel_string*>(text_count);
            for (std::uint32_t i = 0; i < text_count; ++i) output_texts[i] = kel_create<kel_string>(names[i].c_str());
        }
        if (give_flags) {
            output_unavailable = new_array<std::uint8_t>(objects);
            for (std::uint32_t i = 0; i < objects && i < flags.size(); ++i) output_unavailable[i] = flags[i];
            unavailable_count = objects;
        }
        return true;
    }

    std::vector<symb_shape> shapes;
    std::vector<double> values;         // numeric, per map object
    std::vector<std::int32_t> classes;  // classified, per map object
    std::vector<double> thresholds;     // quantified
    std::vector<std::string> names;     // qualitative
    std::vector<std::uint8_t> flags;    // per map object, 0 when missing
    bool give_map = true;
    // When false, drops the per-object values or classes; thresholds and names are still given.
    bool give_items = true;
    bool give_flags = true;
    bool short_items = false;  // values only as far as `values` goes

private:
    dg_data_type type_;
    symb_parent* map_from_;
};
