// Helpers of the value labels module's tests: a parent of any of the five
// data types the module takes, over a map of objects the test lays out,
// with arrays whose lengths the test chooses (shorter than the map to play
// a faulty parent), and readers of the labels drawn.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/graphics/color.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoint.h"
#include "geometry/objects/vtext.h"
#include "modules/labels/value/mod_value.h"
#include "tests/geometry/test_objects.h"
#include "tests/modules/operations/test_parents.h"

namespace value_test {

// One object of the parent's map.
struct map_object {
    double x = 0;
    double y = 0;
    std::string id;
    std::string name;
    // What it is: a point (kel_vpoint at x, y), or a unit box of a test
    // kind centred on x, y (plain stands for groups, arcs and texts).
    test_box::kind shape = test_box::kind::point;
    bool real_point = true;
};

// A data module of the type given, over its own map. Each array is given
// as long as the test makes it (values, texts, classes, flags), so that a
// parent can announce fewer items than its map has objects.
class label_parent : public tq_mod_gen {
public:
    label_parent(dg_mod_group* group, dg_data_type kind) : tq_mod_gen(group), kind_(kind) {
        set_codes(kind == dg_data_type::map ? dg_family::map : dg_family::data, dg_module_type::none);
        map_owned = values_owned = classes_owned = texts_owned = unavailable_owned = true;
    }
    void declare_ports() override {
        tq_mod_gen::declare_ports();
        set_output_type(kind_);
    }
    bool compute() override {
        clear_results();
        if (fail) return false;
        output_map = kel_create<kel_vect_list>();
        if (!output_map) return false;
        for (const map_object& o : objects) {
            kel_vect_object* object = nullptr;
            if (o.shape == test_box::kind::point && o.real_point) {
                auto* point = kel_create<kel_vpoint>();
                point->move_to({o.x, o.y, 0});
                object = point;
            } else {
                auto* box = kel_create<test_box>(o.x - 0.5, o.y - 0.5, o.x + 0.5, o.y + 0.5);
                box->shape = o.shape;
                object = box;
            }
            if (!o.id.empty()) {
                const kel_string id(o.id.c_str());
                object->set_id(&id);
            }
            if (!o.name.empty()) {
                kel_string name;
                EXPECT_TRUE(name.set_utf8(o.name.c_str()));
                object->set_name(&name);
            }
            output_map->append_object(object);
        }
        if (!objects.empty()) build_entities_from_map();
        if (kind_ == dg_data_type::map) return true;
        if (give_values && !values.empty()) {
            value_count = static_cast<std::uint32_t>(values.size());
            output_values = new_array<double>(value_count);
            for (std::uint32_t i = 0; i < value_count; ++i) output_values[i] = values[i];
        }
        if (give_texts && !texts.empty()) {
            text_count = static_cast<std::uint32_t>(texts.size());
            output_texts = new_array<kel_string*>(text_count);
            for (std::uint32_t i = 0; i < text_count; ++i) {
                output_texts[i] = kel_create<kel_string>();
                EXPECT_TRUE(output_texts[i]->set_utf8(texts[i].c_str()));
            }
        }
        if (!classes.empty()) {
            class_count = static_cast<std::uint32_t>(classes.size());
            output_classes = new_array<std::int32_t>(class_count);
            for (std::uint32_t i = 0; i < class_count; ++i) output_classes[i] = classes[i];
        }
        if (give_flags) {
            // Flags as given, completed with zeros up to the map's objects
            // unless the test cut them.
            unavailable_count = flag_count ? flag_count : static_cast<std::uint32_t>(objects.size());
            output_unavailable = new_array<std::uint8_t>(unavailable_count);
            for (std::uint32_t i = 0; i < unavailable_count && i < flags.size(); ++i) output_unavailable[i] = flags[i];
        }
        return true;
    }

    std::vector<map_object> objects;
    std::vector<double> values;
    std::vector<std::string> texts;  // per object (text data) or class names (qualitative)
    std::vector<std::int32_t> classes;
    std::vector<std::uint8_t> flags;
    std::uint32_t flag_count = 0;  // 0: one per map object
    bool give_values = true;
    bool give_texts = true;
    bool give_flags = true;
    bool fail = false;

private:
    dg_data_type kind_;
};

// A value labels module under a parent of that type, both in one group.
struct value_setup {
    owned_group g;
    label_parent* parent = nullptr;
    tq_mod_value* labels = nullptr;

    explicit value_setup(dg_data_type kind) {
        parent = make_in<label_parent>(g.get(), kind);
        labels = make_in<tq_mod_value>(g.get());
        EXPECT_TRUE(parent && labels && parent->can_feed(labels) && parent->link_child(labels));
    }
    bool run() {
        parent->clear_results();
        labels->run();
        return labels->is_done();
    }
};

// A boolean or double child of a tree node; -1 when missing or of another
// type.
inline int boolean_of(kel_data_tree* node, const char* key) {
    kel_data_tree* c = node ? node->find_child_named(key) : nullptr;
    return c && c->is_type(kel_dt_boolean) ? c->get_boolean() : -1;
}
inline double double_of(kel_data_tree* node, const char* key) {
    kel_data_tree* c = node ? node->find_child_named(key) : nullptr;
    return c && c->is_type(kel_dt_double) ? c->get_double() : -1;
}

// What one label shows and where.
struct drawn_label {
    std::string text;
    std::string id;
    std::string name;
    double x = 0;
    double y = 0;
};

inline std::vector<drawn_label> labels_of(const tq_mod_value& m) {
    std::vector<drawn_label> out;
    for (const kel_vect_object* o : *m.map_drawing()) {
        const auto* t = dynamic_cast<const kel_vtext*>(o);
        if (!t) {
            ADD_FAILURE() << "a drawn object is not a text";
            continue;
        }
        drawn_label l;
        l.text = t->get_text() ? utf8(t->get_text()) : "";
        l.id = o->get_id() ? utf8(o->get_id()->text) : "";
        l.name = o->get_name() ? utf8(o->get_name()->text) : "";
        l.x = t->get_position().x;
        l.y = t->get_position().y;
        out.push_back(l);
    }
    return out;
}

inline std::vector<std::string> label_texts(const tq_mod_value& m) {
    std::vector<std::string> out;
    for (const drawn_label& l : labels_of(m)) out.push_back(l.text);
    return out;
}

}  // namespace value_test
