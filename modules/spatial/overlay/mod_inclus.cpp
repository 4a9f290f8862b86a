/*
 * Selects entities of the contained map by their position relative to the closed polygons of the
 * container map, and copies them to a new map. compute first marks each entity found inside some
 * closed polygon, then walks the contained objects in map order and copies those whose mark agrees
 * with the exclusion setting. Marks are per entity, so one object inside decides for all its
 * parts. Entities of the new map are built last, once its content is final.
 */
#include "modules/spatial/overlay/mod_inclus.h"

#include <new>
#include <string>
#include <vector>

#include "base/text/messages.h"
#include "base/tree/data_tree.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoly.h"
#include "modules/spatial/spatial_rules.h"

tq_mod_inclus::tq_mod_inclus(dg_mod_group* group) : tq_mod_two_maps(group) {
    set_codes(dg_family::processing, dg_module_type::inclusion);
    // The output map is newly created by compute, so this module owns it.
    map_owned = true;
    show_entities_in_sheet();
    if (!set_name(kel_message_text("mod_inclus_key"))) valid = false;
}

// Shared by the modules derived from tq_mod_two_maps. The equal lower and upper totals demand
// exactly two inputs.
void tq_mod_two_maps::declare_ports() {
    tq_mod_gen::declare_ports();
    set_output_type(dg_data_type::map);
    set_port_counts(dg_data_type::map, 2, 0);
    set_input_totals(2, 2);
}

bool tq_mod_inclus::compute() {
    clear_results();
    progress = 0;
    const kel_vect_list* container = nullptr;
    const kel_vect_list* contained = nullptr;
    // The parent cursor gives the roles: the first parent is the container, the next one the
    // contained map. Swapping the connections therefore changes the result.
    if (first_parent()) {
        tq_mod_gen* first = parent_module_at_cursor();
        const tq_results_view in = first->results();
        container = in.map().list();
        if (container && in.entities().filled() && next_parent())
            if (tq_mod_gen* second = parent_module_at_cursor()) contained = second->results().map().list();
    }
    if (!container || !contained) {
        add_error("err_mod_input_not_set");
        return false;
    }
    const double scale = tq_spatial_scale(*container);
    output_map = tq_spatial_new_map(*contained);
    if (!output_map) {
        add_error("err_mod_input_not_set");
        return false;
    }
    const double n = contained->count();
    const double m = container->count();
    // With 4 contained objects and 3 containers, the total is 4 + 12 = 16: one step per pair, then
    // one per object in the copying pass.
    const double total = n + n * m > 0 ? n + n * m : 1e6;
    double step = 0;
    bool stopped = false;
    bool has_closed = false;
    try {
        // Without the second argument, objects lacking an identifier get a negative entity number,
        // which both passes below skip.
        const tq_spatial_entities contents = tq_spatial_entities_of(*contained);
        std::vector<char> inside(contents.count, 0);
        const std::size_t objects = contents.objects.size();
        // Only the objects whose box meets the container's are tested.
        const tq_spatial_box_grid grid(contents.objects);
        std::vector<std::uint32_t> near;
        for (const kel_vect_object* c : kel_list_view<const kel_vect_object>(container)) {
            if (stopped) break;
            if (!c || !tq_spatial_is_closed_polygon(*c)) continue;
            // Recorded before any containment test, so that a container without closed polygon can
            // be told apart from one that merely holds nothing.
            has_closed = true;
            const auto& outline = static_cast<const kel_vpoly&>(*c);
            grid.find(outline.bounds, scale * 1e-9, near);
            step += double(objects - near.size());
            progress = step / total * 100.0;
            if ((stopped = is_stop_requested())) break;
            for (std::size_t j = 0; j < near.size(); ++j) {
                ++step;
                // Progress and the stop request every so many steps.
                if ((j & 1023) == 1023) {
                    progress = step / total * 100.0;
                    if ((stopped = is_stop_requested())) break;
                }
                const std::size_t k = near[j];
                const std::int32_t e = contents.entity[k];
                // Once an entity is marked, its other objects need no geometry test, neither for
                // this polygon nor for later ones.
                if (e < 0 || inside[std::size_t(e)]) continue;
                const kel_vect_object& o = *contents.objects[k];
                bool in = false;
                // With fully_included_ off, a single vertex inside is enough. Kinds other than
                // polygons, polylines and points leave in false.
                if (o.is_poly())
                    in = outline.contains_polygon(static_cast<const kel_vpoly&>(o), fully_included_, fully_included_,
                                                  scale);
                else if (o.is_point())
                    in = outline.contains_vpoint(o, scale);
                if (in) inside[std::size_t(e)] = 1;
            }
        }
        for (std::size_t k = 0; k < objects && !stopped; ++k) {
            progress = ++step / total * 100.0;
            const std::int32_t e = contents.entity[k];
            // The entity is copied when its mark differs from exclusion_: marked ones in normal
            // mode, unmarked ones in exclusion mode. An entity made only of texts or rectangles is
            // never marked, so exclusion mode keeps it.
            if (e >= 0 && (inside[std::size_t(e)] != 0) != exclusion_)
                if (!tq_spatial_append_copy(*output_map, *contents.objects[k])) throw std::bad_alloc();
            stopped = is_stop_requested();
        }
    } catch (const std::bad_alloc&) {
        clear_results();
        add_error("err_mod_input_not_set");
        return false;
    }
    bool ok = !stopped;
    // Tested before the empty result, and also in exclusion mode, where a container without closed
    // polygon would otherwise let every identified entity through.
    if (ok && !has_closed) {
        add_error("err_no_closed_poly");
        ok = false;
    } else if (ok && output_map->count() == 0) {
        add_error("err_incl_empty");
        ok = false;
    }
    if (!ok) {
        clear_results();
        return false;
    }
    build_entities_from_map();
    return true;
}

kel_data_tree* tq_mod_inclus::save_parameters() {
    kel_owned<kel_data_tree> root(tq_mod_gen::save_parameters());
    if (!root || !root->set_child_boolean("fully_included", fully_included_ ? 1 : 0) ||
        !root->set_child_boolean("exclusion", exclusion_ ? 1 : 0))
        return nullptr;
    return root.release();
}

bool tq_mod_inclus::load_parameters(kel_data_tree* tree) {
    if (!tree) return false;
    (void)tq_mod_gen::load_parameters(tree);
    // Reset first, because a tree with neither entry means false, not the default of a new module.
    // The second entry overrides the first: is_all_point true with fully_included false gives
    // false. A missing exclusion entry, by contrast, keeps the current value.
    fully_included_ = false;
    if (kel_data_tree* c = kel_dt_typed_child(tree, "is_all_point", kel_dt_boolean))
        fully_included_ = c->get_boolean() != 0;
    if (kel_data_tree* c = kel_dt_typed_child(tree, "fully_included", kel_dt_boolean))
        fully_included_ = c->get_boolean() != 0;
    if (kel_data_tree* c = kel_dt_typed_child(tree, "exclusion", kel_dt_boolean)) exclusion_ = c->get_boolean() != 0;
    return true;
}
