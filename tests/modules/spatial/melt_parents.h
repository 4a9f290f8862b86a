// A parent module for the tests of the melting modules, standing in for a
// quantization or a qualitative classification: a map (built from shapes,
// or read from a shapefile fixture), a class and an unavailable flag per
// map object, and the thresholds (quantified data) or the class names
// (qualitative data). The quantified source passes for a quantization
// without parents.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/modules/spatial/overlay_parents.h"

namespace melt_parents {

using namespace overlay_parents;

class classified_source : public tq_mod_gen {
public:
    classified_source(dg_mod_group* group, bool qualitative) : tq_mod_gen(group), qualitative_(qualitative) {
        set_codes(dg_family::processing, qualitative ? dg_module_type::none : dg_module_type::quantization);
        map_owned = values_owned = classes_owned = texts_owned = unavailable_owned = true;
    }
    void declare_ports() override {
        tq_mod_gen::declare_ports();
        set_output_type(qualitative_ ? dg_data_type::qualitative : dg_data_type::quantified);
    }
    bool compute() override {
        clear_results();
        output_map = shapefile.empty() ? kel_create<kel_vect_list>() : read_shapefile(shapefile);
        if (!output_map) return false;
        for (const shape& s : shapes) {
            kel_vect_object* object = make_object(s);
            if (!object || !output_map->append_or_discard(object)) return false;
        }
        output_map->update_bounds();
        build_entities_from_map();
        const std::uint32_t n = output_map->count();
        if (give_classes) {
            output_classes = new_array<std::int32_t>(n);
            output_unavailable = new_array<std::uint8_t>(n);
            for (std::uint32_t i = 0; i < n; ++i) {
                output_classes[i] = i < classes.size() ? classes[i] : 0;
                output_unavailable[i] = i < classes.size() && (i >= flags.size() || flags[i] == 0) ? 0 : 1;
            }
            class_count = unavailable_count = n;
        }
        if (qualitative_) {
            output_texts = new_array<kel_string*>(std::uint32_t(names.size()));
            for (std::size_t c = 0; c < names.size(); ++c) output_texts[c] = kel_create<kel_string>(names[c].c_str());
            text_count = std::uint32_t(names.size());
        } else if (!thresholds.empty()) {
            output_values = new_array<double>(std::uint32_t(thresholds.size()));
            for (std::size_t i = 0; i < thresholds.size(); ++i) output_values[i] = thresholds[i];
            value_count = std::uint32_t(thresholds.size());
        }
        return true;
    }

    std::string shapefile;              // a fixture read first, when given
    std::vector<shape> shapes;          // then these
    std::vector<std::int32_t> classes;  // per map object, from 1
    std::vector<std::uint8_t> flags;    // 1: unavailable
    std::vector<double> thresholds;     // quantified data
    std::vector<std::string> names;     // qualitative data
    bool give_classes = true;

private:
    bool qualitative_;
};

// The identifier and name of an object ("" for none).
inline std::string id_of(const kel_vect_object& o) {
    const kel_string* id = o.entity_key();
    return id ? id->to_utf8() : std::string();
}
inline std::string name_of(const kel_vect_object& o) {
    const kel_gname* name = o.get_name();
    return name && name->text ? name->text->to_utf8() : std::string();
}

}  // namespace melt_parents
