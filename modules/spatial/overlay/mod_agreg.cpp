/*
 * Computes one number per target object from the data objects that lie inside it. compute finds
 * its two parents by output type, not by order, and passes the target map on as its own. A first
 * pass walks the targets and gathers values into accumulators kept per entity; a second pass
 * spreads each accumulator over the objects of its entity and tracks the extremes. Whatever fails
 * after the map is passed on goes through clear_results, so no partial output remains.
 */
#include "modules/spatial/overlay/mod_agreg.h"

#include <new>
#include <utility>
#include <vector>

#include "base/text/messages.h"
#include "base/tree/data_tree.h"
#include "data/math/rounding.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoly.h"
#include "geometry/objects/vrect.h"
#include "modules/spatial/spatial_rules.h"

namespace {

// A zone's values: values of both signs that cancel sum to 0, not to
// their rounding.
struct accumulator {
    kel_signed_sum sum;
    // Divisor of the average. It is at least 1 wherever gathered is set, so the division in
    // compute never meets zero.
    std::int32_t count = 0;
};

// Whether the data object lies inside the closed outline g.
bool holds(const kel_vpoly& g, const kel_vect_object& u, double scale) {
    // Closed polygons and open polylines both take this branch. The two true flags ask for the
    // whole object inside, not just one vertex.
    if (u.is_poly()) return g.contains_polygon(static_cast<const kel_vpoly&>(u), true, true, scale);
    if (u.is_rect()) {
        // The rectangle is tested through a temporary polygon, owned here and freed on return. A
        // failed conversion is thrown so that compute reports it instead of treating the object as
        // outside.
        kel_owned<kel_vpoly> outline(static_cast<const kel_vrect&>(u).to_polygon());
        if (!outline) throw std::bad_alloc();
        return g.contains_polygon(*outline, true, true, scale);
    }
    if (u.is_point()) return g.contains_vpoint(u, scale);
    return false;
}

}  // namespace

tq_mod_agreg::tq_mod_agreg(dg_mod_group* group) : tq_mod_gen(group) {
    set_codes(dg_family::processing, dg_module_type::aggregation);
    // The map belongs to the target parent and is only passed on, while the values and flags are
    // arrays that compute allocates itself.
    map_owned = false;
    values_owned = true;
    unavailable_owned = true;
    value_type = dg_code(dg_data_type::numeric);
    if (!set_name(kel_message_text("mod_agreg_key"))) valid = false;
}

void tq_mod_agreg::declare_ports() {
    tq_mod_gen::declare_ports();
    set_output_type(dg_data_type::numeric);
    set_port_counts(dg_data_type::numeric, 1, 0);
    set_port_counts(dg_data_type::map, 1, 0);
    set_input_totals(2, 2);
}

bool tq_mod_agreg::compute() {
    clear_results();
    progress = 0;
    tq_mod_gen* target_parent = nullptr;
    tq_mod_gen* data_parent = nullptr;
    // The first parent of each type wins, so the order in which the two inputs were connected has
    // no effect.
    for (tq_mod_gen* parent : parent_modules()) {
        if (parent->output_type() == dg_data_type::map && !target_parent) target_parent = parent;
        if (parent->output_type() == dg_data_type::numeric && !data_parent) data_parent = parent;
    }
    tq_results_view target_in = target_parent ? target_parent->results() : tq_results_view();
    const tq_results_view data_in = data_parent ? data_parent->results() : tq_results_view();
    const kel_vect_list* targets = target_in.map().list();
    const kel_vect_list* data_map = data_in.map().list();
    const tq_values_view values = data_in.values();
    if (!targets || !target_in.entities().filled() || !data_map || !values.filled() || !values.has_flags()) {
        add_error("err_mod_input_not_set");
        return false;
    }
    pass_on_map(target_in);
    const std::uint32_t n = targets->count();
    const double d = data_map->count();
    output_values = new_array<double>(n);
    output_unavailable = new_array<std::uint8_t>(n);
    // An empty target map needs no arrays, so a null array is a failure only when n is above 0.
    if (n > 0 && (!output_values || !output_unavailable)) {
        clear_results();
        add_error("err_mod_input_not_set");
        return false;
    }
    value_count = unavailable_count = n;
    const double scale = tq_spatial_scale(*targets);
    // Each target costs d steps in the gathering pass and one in the output pass. With 3 targets
    // and 10 data objects the total is 3 + 30 = 33. The fallback keeps the divisor above zero when
    // there are no targets.
    const double total = n + n * d > 0 ? n + n * d : 1e6;
    double step = 0;
    bool stopped = false;
    try {
        // Entities by number; an object without identifier stands alone.
        const tq_spatial_entities zones = tq_spatial_entities_of(*targets, true);
        const tq_spatial_entities data = tq_spatial_entities_of(*data_map, true);
        // These are indexed by entity number, whereas output_values is indexed by object position.
        // That is how several objects of one entity end up with the same value.
        std::vector<accumulator> sums(zones.count);
        std::vector<char> gathered(zones.count, 0);
        std::vector<char> counted(data.count, 0);  // data entities already given to a zone
        // The data objects with a value, by position.
        std::vector<std::uint32_t> usable;
        // Positions are 1-based for the value view and 0-based in data.objects. The contains test
        // comes before the flag is read.
        for (std::uint32_t q = 1; q <= data.objects.size(); ++q)
            if (data.objects[q - 1] && values.contains(tq_map_position(q)) && values.is_available(tq_map_position(q)))
                usable.push_back(q);
        const double skipped = double(data.objects.size() - usable.size());
        // Only the data objects whose box meets the zone's are tested; the
        // zones are still taken in map order, so a data object still goes
        // to the first zone that holds it.
        std::vector<const kel_vect_object*> usable_objects;
        usable_objects.reserve(usable.size());
        for (const std::uint32_t q : usable) usable_objects.push_back(data.objects[q - 1]);
        const tq_spatial_box_grid grid(usable_objects);
        std::vector<std::uint32_t> near;
        for (std::size_t p = 1; p <= zones.objects.size() && !stopped; ++p) {
            const kel_vect_object* g = zones.objects[p - 1];
            step += skipped;
            if (!g) continue;
            // Declared inside the loop so that a converted rectangle lives as long as outline
            // points to it, and is freed before the next target.
            kel_owned<kel_vpoly> rect_outline;
            const kel_vpoly* outline = nullptr;
            if (tq_spatial_is_closed_polygon(*g)) {
                outline = static_cast<const kel_vpoly*>(g);
            } else if (g->is_rect()) {
                rect_outline.reset(static_cast<const kel_vrect*>(g)->to_polygon());
                if (!rect_outline) throw std::bad_alloc();
                outline = rect_outline.get();
            }
            if (!outline) {
                step += double(usable.size());
                continue;
            }
            // No test for a negative number is needed, because the entities were built with
            // objects without identifier standing alone.
            const auto zone = std::size_t(zones.entity[p - 1]);
            // The small margin keeps objects that just touch the zone's box among the candidates;
            // holds makes the actual decision.
            grid.find(outline->bounds, scale * 1e-9, near);
            // Objects ruled out by the grid count as done. With 10 data objects, 4 skipped, 6
            // usable and 2 near, the steps are 4 + 4 + 2 = 10, as the total expects.
            step += double(usable.size() - near.size());
            progress = step / total * 100.0;
            if ((stopped = is_stop_requested())) break;
            for (std::size_t j = 0; j < near.size(); ++j) {
                ++step;
                // Progress and the stop request every so many steps.
                if ((j & 1023) == 1023) {
                    progress = step / total * 100.0;
                    if ((stopped = is_stop_requested())) break;
                }
                // near holds 0-based indices into usable, not map positions. With usable = {2, 5},
                // index 1 gives q = 5, whose object is data.objects[4].
                const std::uint32_t q = usable[near[j]];
                const auto datum = std::size_t(data.entity[q - 1]);
                // The cheap counted test runs first and spares the geometry test. For a data
                // entity of several parts, the first part found inside supplies the value and the
                // others are ignored.
                if (counted[datum] || !holds(*outline, *data.objects[q - 1], scale)) continue;
                counted[datum] = 1;
                gathered[zone] = 1;
                accumulator& a = sums[zone];
                a.count += 1;
                // Counting adds 1 per entity, so the output pass needs a special case only for the
                // average. Values 4, 6 and 11 give 21 as sum, 7 as average and 3 as count.
                a.sum.add(type_ == tq_agreg_type::count ? 1.0 : values[tq_map_position(q)]);
            }
        }
        minimum_index = maximum_index = 1;
        double smallest = 1e30;
        double largest = -1e30;
        for (std::size_t p = 1; p <= zones.objects.size() && !stopped; ++p) {
            progress = ++step / total * 100.0;
            const auto zone = std::size_t(zones.entity[p - 1]);
            // The null test must stay first, so that an empty slot's entity number is never used
            // as an index.
            if (!zones.objects[p - 1] || !gathered[zone]) {
                output_unavailable[p - 1] = 1;
                continue;
            }
            const accumulator& a = sums[zone];
            const double sum = a.sum.value();
            const double v = type_ == tq_agreg_type::average ? sum / a.count : sum;
            output_values[p - 1] = v;
            // The strict comparisons here and below keep the first object when several share the
            // extreme value.
            if (v < smallest) {
                smallest = v;
                minimum_index = std::int32_t(p);
            }
            if (v > largest) {
                largest = v;
                maximum_index = std::int32_t(p);
            }
            stopped = is_stop_requested();
        }
    } catch (const std::bad_alloc&) {
        clear_results();
        add_error("err_mod_input_not_set");
        return false;
    }
    // The inner breaks leave only their own loop; the stopped flag ends the outer loops and leads
    // here, where even a nearly finished result is dropped.
    if (stopped) {
        clear_results();
        return false;
    }
    return true;
}

const void* tq_mod_agreg::get_value(std::uint32_t row) { return sheet_value(row); }

kel_dt_displayer* tq_mod_agreg::find_displayer() {
    // Display is delegated to the parent that supplies the map, and only once both inputs are
    // connected.
    if (parent_count() != 2) return nullptr;
    for (tq_mod_gen* parent : parent_modules())
        if (parent->output_type() == dg_data_type::map) return parent->find_displayer();
    return nullptr;
}

kel_data_tree* tq_mod_agreg::save_parameters() {
    kel_owned<kel_data_tree> root(tq_mod_gen::save_parameters());
    if (!root || !root->set_child_integer("agreg_type", static_cast<std::int32_t>(type_))) return nullptr;
    return root.release();
}

bool tq_mod_agreg::load_parameters(kel_data_tree* tree) {
    if (!tree) return false;
    (void)tq_mod_gen::load_parameters(tree);
    if (kel_data_tree* c = kel_dt_typed_child(tree, "agreg_type", kel_dt_integer)) {
        // Values other than 1 and 2 fall back to the sum. A tree without this entry leaves the
        // current type unchanged.
        const std::int32_t v = c->get_integer();
        type_ = v == 1 ? tq_agreg_type::average : v == 2 ? tq_agreg_type::count : tq_agreg_type::sum;
    }
    return true;
}
