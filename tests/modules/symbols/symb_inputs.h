// Inputs of the proportional-symbol module for the tests of its legend and
// web contribution: a stand-in data module of numeric, quantified or
// qualitative data. The first one owns a map of unit squares side by side,
// two units apart (one per entry of `ids`, of the kinds in `shapes`:
// closed polygons by default, open lines across the square, or stand-in
// points and rectangles); one given a parent passes that parent's map on, so that two
// inputs of the symbols share one map object. Values, classes and flags
// are per map object; the smallest and largest value are found as the
// data module finds them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/containers/list_view.h"
#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "engine/module/app_module.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoly.h"
#include "modules/symbols/mod_symb.h"
#include "tests/geometry/test_objects.h"
#include "tests/modules/operations/test_parents.h"

class symb_input : public tq_mod_gen {
public:
    symb_input(dg_mod_group* group, dg_data_type type) : tq_mod_gen(group), type_(type) {
        set_codes(dg_family::data, dg_module_type::none);
        values_owned = classes_owned = texts_owned = unavailable_owned = true;
    }

    void declare_ports() override {
        tq_mod_gen::declare_ports();
        set_input_totals(0, 1);
        set_port_counts(dg_data_type::numeric, 0, 1);
        set_port_counts(dg_data_type::quantified, 0, 1);
        set_port_counts(dg_data_type::qualitative, 0, 1);
        set_output_type(type_);
    }

    bool compute() override {
        clear_results();
        std::uint32_t objects = 0;
        tq_mod_gen* parent = parent_modules().first();
        map_owned = parent == nullptr;
        if (parent) {
            pass_on_map(parent->results());
            objects = output_map ? output_map->count() : 0;
        } else {
            output_map = kel_create<kel_vect_list>();
            if (!output_map) return false;
            for (std::size_t i = 0; i < ids.size(); ++i) {
                const double x = 2.0 * static_cast<double>(i);
                const test_box::kind shape = i < shapes.size() ? shapes[i] : test_box::kind::closed_poly;
                kel_vect_object* box = nullptr;
                if (shape == test_box::kind::closed_poly || shape == test_box::kind::open_poly) {
                    // Polygons and lines of the library, which the map files
                    // write.
                    kel_vpoly* poly = kel_create<kel_vpoly>();
                    const double square[] = {x, 0, x + 1, 0, x + 1, 1, x, 1, x, 0};
                    const double line[] = {x, 0, x + 0.5, 1, x + 1, 0.5};
                    if (!poly || !(shape == test_box::kind::closed_poly ? poly->add_points_xy(square, 5)
                                                                        : poly->add_points_xy(line, 3)))
                        return false;
                    box = poly;
                } else {
                    test_box* stand_in = kel_create<test_box>(x, 0.0, x + 1.0, 1.0);
                    stand_in->shape = shape;
                    box = stand_in;
                }
                if (!ids[i].empty()) {
                    kel_string id;
                    (void)id.set_utf8(ids[i].c_str());
                    box->set_id(&id);
                }
                output_map->append_object(box);
            }
            build_entities_from_map();
            objects = output_map->count();
        }
        output_unavailable = new_array<std::uint8_t>(objects);
        for (std::uint32_t i = 0; i < objects && i < flags.size(); ++i) output_unavailable[i] = flags[i];
        unavailable_count = objects;
        if (type_ == dg_data_type::numeric) {
            output_values = new_array<double>(objects);
            minimum_index = maximum_index = 1;
            for (std::uint32_t i = 0; i < objects && i < values.size(); ++i) {
                output_values[i] = values[i];
                if (values[i] < output_values[minimum_index - 1]) minimum_index = static_cast<std::int32_t>(i + 1);
                if (values[i] > output_values[maximum_index - 1]) maximum_index = static_cast<std::int32_t>(i + 1);
            }
            value_count = objects;
            return true;
        }
        output_classes = new_array<std::int32_t>(objects);
        for (std::uint32_t i = 0; i < objects && i < classes.size(); ++i) output_classes[i] = classes[i];
        class_count = objects;
        if (type_ == dg_data_type::quantified) {
            value_count = static_cast<std::uint32_t>(thresholds.size());
            output_values = new_array<double>(value_count);
            for (std::uint32_t i = 0; i < value_count; ++i) output_values[i] = thresholds[i];
        } else {
            text_count = static_cast<std::uint32_t>(names.size());
            output_texts = new_array<kel_string*>(text_count);
            for (std::uint32_t i = 0; i < text_count; ++i) {
                output_texts[i] = kel_create<kel_string>();
                (void)output_texts[i]->set_utf8(names[i].c_str());
            }
        }
        return true;
    }

    std::vector<std::string> ids;
    std::vector<test_box::kind> shapes;
    std::vector<double> values;         // numeric
    std::vector<std::int32_t> classes;  // quantified, qualitative
    std::vector<double> thresholds;     // quantified
    std::vector<std::string> names;     // qualitative
    std::vector<std::uint8_t> flags;

private:
    dg_data_type type_;
};

// A symbols module under one or two inputs on one map.
struct paired_setup {
    owned_group g;
    symb_input* first = nullptr;
    symb_input* second = nullptr;
    tq_mod_symb* symb = nullptr;

    // The first input owns the map; a second one (dg_data_type::none: none)
    // hangs under it and passes the map on.
    explicit paired_setup(dg_data_type first_type, dg_data_type second_type = dg_data_type::none) {
        first = make_in<symb_input>(g.get(), first_type);
        symb = make_in<tq_mod_symb>(g.get());
        EXPECT_TRUE(first && symb && first->link_child(symb));
        if (second_type != dg_data_type::none) {
            second = make_in<symb_input>(g.get(), second_type);
            EXPECT_TRUE(second && first->link_child(second) && second->link_child(symb));
        }
    }
    // Both inputs over the same ids.
    void set_ids(const std::vector<std::string>& ids) { first->ids = ids; }
    symb_input* input(dg_data_type type) const {
        return first->output_type() == type ? first : second && second->output_type() == type ? second : nullptr;
    }
    bool run() {
        first->clear_results();
        if (second) second->clear_results();
        symb->run();
        return symb->is_done();
    }
    void add_fill(std::uint8_t r, std::uint8_t g_, std::uint8_t b) {
        kel_gfill fill;
        fill.color = kel_color_pool_get_rgb(r, g_, b);
        ASSERT_TRUE(symb->append_fill(fill));
    }
};

// The texts of a legend element's "strings".
inline std::vector<std::string> element_strings(kel_data_tree* element) {
    std::vector<std::string> out;
    kel_data_tree* strings = element ? element->find_child_named("strings") : nullptr;
    for (std::uint32_t i = 1; strings && i <= strings->child_count(); ++i)
        out.push_back(utf8(strings->child_at(i)->get_string()));
    return out;
}

// The legend symbols of an element, in "symb_pos" order.
inline std::vector<const kel_vect_object*> element_symbols(const tq_mod_prj& m, kel_data_tree* element) {
    std::vector<const kel_vect_object*> out;
    kel_data_tree* positions = element ? element->find_child_named("symb_pos") : nullptr;
    for (std::uint32_t i = 1; positions && i <= positions->child_count(); ++i)
        out.push_back(kel_vect_list::get_node_data(
            m.legend_graphics()->node_at(static_cast<std::uint32_t>(positions->child_at(i)->get_integer()))));
    return out;
}

inline std::vector<std::string> user_texts(const tq_text_list& list) {
    std::vector<std::string> out;
    for (const auto& t : list) out.push_back(utf8(t.get()));
    return out;
}

// The names of the legend elements, in order.
inline std::vector<std::string> element_names(const tq_mod_prj& m) { return child_names(m.legend_tree()); }
