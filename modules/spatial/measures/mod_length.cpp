/*
 * Adds up a measure of the objects of each entity and writes the sums back to every map position
 * of that entity. The compute serves both classes: it calls the virtual measure for each object,
 * and the surface class replaces only that, the codes and the name. Sums and found flags are local
 * to a run, and the module's values are written only once all objects have been summed.
 */
#include "modules/spatial/measures/mod_length.h"

#include <new>
#include <vector>

#include "base/text/messages.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vect_object.h"
#include "modules/spatial/spatial_rules.h"

tq_mod_length::tq_mod_length(dg_mod_group* group) : tq_mod_position_values(group) {
    set_codes(dg_family::processing, dg_module_type::length);
    if (!set_name(kel_message_text("mod_length_key"))) valid = false;
}

void tq_mod_length::declare_ports() {
    tq_mod_gen::declare_ports();
    set_output_type(dg_data_type::numeric);
    set_port_counts(dg_data_type::map, 1, 0);
    set_input_totals(1, 1);
}

double tq_mod_length::measure(kel_vect_object& object) const { return object.get_length(); }

bool tq_mod_length::compute() {
    clear_results();
    progress = 0;
    tq_mod_gen* parent = parent_modules().first();
    const tq_results_view in = parent ? parent->results() : tq_results_view();
    const kel_vect_list* map = in.map().list();
    // An empty map has no entity list to give: its result is empty.
    if (!map || (!in.entities().filled() && map->count() > 0)) {
        add_error("err_mod_input_not_set");
        return false;
    }
    const std::uint32_t n = map->count();
    try {
        // A false answer means that memory ran out; throwing sends it down the same path as a
        // vector that cannot be allocated.
        if (!start_values(in, n)) throw std::bad_alloc();
        // Each object is counted twice, once while summing and once in write_by_position, so 50
        // objects make 100 steps.
        set_total(2.0 * n);
        const tq_spatial_entities groups = tq_spatial_entities_of(*map);
        std::vector<double> sums(groups.count, 0.0);
        std::vector<std::uint8_t> found(groups.count, 0);
        for (std::size_t k = 0; k < groups.objects.size(); ++k) {
            // A negative number marks an object that belongs to no entity; it adds nothing but
            // still counts its step below.
            if (const std::int32_t e = groups.entity[k]; e >= 0) {
                sums[std::size_t(e)] += measure(*const_cast<kel_vect_object*>(groups.objects[k]));
                // The flag, not the sum, tells that an entity has a value: an entity made of
                // points sums to 0 and shows 0, not an unavailable value.
                found[std::size_t(e)] = 1;
            }
            if (!step()) {
                clear_results();
                return false;
            }
        }
        if (!write_by_position(groups, sums, found)) {
            clear_results();
            return false;
        }
    } catch (const std::bad_alloc&) {
        clear_results();
        add_error("err_mod_input_not_set");
        return false;
    }
    progress = 100;
    return true;
}

// The base constructor has already set the codes and name of the length module; the body runs
// after it and replaces them.
tq_mod_surface::tq_mod_surface(dg_mod_group* group) : tq_mod_length(group) {
    set_codes(dg_family::processing, dg_module_type::surface);
    if (!set_name(kel_message_text("mod_surface_key"))) valid = false;
}

double tq_mod_surface::measure(kel_vect_object& object) const { return object.get_surface(); }
