/*
 * Builds the map of poles, from a parent's objects when there is a parent and from the stored user
 * points otherwise. compute() chooses between the two sources; both fill output_map and then meet
 * in one tail that refuses an empty map, updates the bounds and builds the entities. Allocation
 * failures anywhere on the way, including in append_centroid_poles(), travel as std::bad_alloc to
 * one handler that discards the partial result. save_parameters() and load_parameters() carry the
 * chosen ids, the centroid switch and the user points, which compute() reads and never changes.
 */
#include "modules/spatial/poles/mod_select.h"

#include <algorithm>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/containers/list_view.h"
#include "base/text/messages.h"
#include "base/tree/data_tree.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoint.h"
#include "modules/area/prj/legend_tree.h"
#include "modules/spatial/spatial_rules.h"

namespace {

// A new point at the position, with the identifier and name (empty texts
// are left off); null when memory runs out.
kel_vpoint* new_point(const kel_vector& at, const kel_string* id, const kel_string* name) {
    // The owner holds the point until release(), when the caller takes it over and must store or
    // free it.
    kel_owned<kel_vpoint> point(kel_create<kel_vpoint>());
    if (!point) return nullptr;
    point->move_to(at);
    if (id && id->length() > 0) point->set_id(id);
    if (name && name->length() > 0) point->set_name(name);
    return point.release();
}

}  // namespace

tq_mod_select::tq_mod_select(dg_mod_group* group) : tq_mod_gen(group) {
    set_codes(dg_family::processing, dg_module_type::pole_selection);
    // The output map is one that compute() makes itself, not a parent's map passed on.
    map_owned = true;
    show_entities_in_sheet();
    // A constructor has no result to return, so a name that cannot be set is reported through
    // valid.
    if (!set_name(kel_message_text("mod_select_key"))) valid = false;
}

void tq_mod_select::declare_ports() {
    tq_mod_gen::declare_ports();
    set_output_type(dg_data_type::map);
    // One map input at most, and none is required: compute() falls back on the user points when
    // nothing is connected.
    set_port_counts(dg_data_type::map, 0, 1);
    set_input_totals(0, 1);
}

bool tq_mod_select::compute() {
    clear_results();
    // The candidate list is separate from the results, so clear_results() is not enough to empty
    // it and each path that must drop it does so explicitly.
    parent_entities_.clear();
    progress = 0;
    // The message for an empty map follows the source: it starts as the user-point one and changes
    // once a parent is found.
    const char* empty_message = "err_no_point";
    try {
        if (parent_count() > 0) {
            empty_message = "err_no_pole";
            // first_parent() has to come first, because it places the cursor that
            // parent_module_at_cursor() reads.
            tq_mod_gen* parent = first_parent() ? parent_module_at_cursor() : nullptr;
            const tq_results_view in = parent ? parent->results() : tq_results_view();
            const kel_vect_list* map = in.map().list();
            kel_list* entities = parent ? parent->get_output_entities() : nullptr;
            // Returning directly is enough here: the results and the candidates were cleared above
            // and nothing has been made since.
            if (!map || !entities || entities->count() == 0) {
                add_error("err_mod_input_not_set");
                return false;
            }
            // The candidates are gathered before any pole is looked for, so the panel can offer
            // them even when no id has been chosen yet.
            for (const kel_vect_object* head : kel_list_view<const kel_vect_object>(entities)) {
                std::string id = head ? tq_spatial_id_key(*head) : std::string();
                if (id.empty()) continue;
                const kel_gname* name = head->get_name();
                parent_entities_.push_back({std::move(id), name && name->text ? name->text->to_utf8() : std::string()});
            }
            // The map goes into the member before it is filled, so that the handler below can drop
            // it through clear_results() if a later step fails.
            output_map = tq_spatial_new_map(*map);
            if (!output_map) throw std::bad_alloc();
            if (!poles_.empty()) {
                if (output_centroid_)
                    append_centroid_poles(*map);
                else
                    for (kel_vect_object* object : kel_list_view<kel_vect_object>(map)) {
                        const std::string key = object ? tq_spatial_id_key(*object) : std::string();
                        if (key.empty() || !poles_.contains(key)) continue;
                        // The parent keeps its object; a null clone or a refused append ends the
                        // whole run instead of leaving out one pole.
                        kel_vect_object* pole = object->clone();
                        if (!pole || !output_map->append_or_discard(pole)) throw std::bad_alloc();
                    }
            }
        } else {
            output_map = kel_create<kel_vect_list>();
            if (!output_map) throw std::bad_alloc();
            for (const tq_user_point& p : points_) {
                // A point without identifier is no pole.
                if (p.id.empty()) continue;
                kel_string id(p.id.c_str());
                kel_string name(p.name.c_str());
                kel_vpoint* point = new_point(p.position, &id, &name);
                if (!point || !output_map->append_or_discard(point)) throw std::bad_alloc();
            }
        }
    } catch (const std::bad_alloc&) {
        // Standard containers and strings throw the same exception, so their failures arrive here
        // as well.
        clear_results();
        parent_entities_.clear();
        add_error("err_mod_input_not_set");
        return false;
    }
    // Unlike the handler above, this path leaves parent_entities_ filled: after "err_no_pole" the
    // user still needs the candidates to choose from.
    if (output_map->count() == 0) {
        clear_results();
        add_error(empty_message);
        return false;
    }
    // Bounds and entities are derived from the map's contents, so both wait until the last object
    // is in.
    output_map->update_bounds();
    build_entities_from_map();
    progress = 100;
    return true;
}

// Works in two passes: the first settles the main part of each entity, the second makes the
// points. The vector keeps the order of first appearance, which the hash map alone would lose.
void tq_mod_select::append_centroid_poles(const kel_vect_list& map) {
    // The main part of each chosen entity, in the order of its first part:
    // the largest surface, else the longest line, else the first object.
    struct main_part {
        kel_vect_object* object = nullptr;
        double surface = 0;
        double length = 0;
    };
    std::vector<main_part> parts;
    std::unordered_map<std::string, std::size_t> entity_at;
    for (kel_vect_object* object : kel_list_view<kel_vect_object>(&map)) {
        std::string key = object ? tq_spatial_id_key(*object) : std::string();
        if (key.empty() || !poles_.contains(key)) continue;
        const double surface = object->get_surface();
        const double length = object->get_length();
        // parts.size() is the slot a new entity is about to take. For objects A, B, A the first A
        // gets 0, B gets 1, and the second A finds slot 0 and competes with the part kept there.
        const auto [found, added] = entity_at.try_emplace(std::move(key), parts.size());
        if (added) {
            parts.push_back({object, surface, length});
            continue;
        }
        main_part& kept = parts[found->second];
        // Length counts when the surfaces are equal, as for lines whose surfaces are both 0:
        // length 7 then replaces 3, but a second 7 does not, so ties keep the earlier object.
        if (surface > kept.surface || (surface == kept.surface && length > kept.length))
            kept = {object, surface, length};
    }
    for (const main_part& part : parts) {
        // The identifier and name are those of the entity (its head object).
        const kel_vect_object* head = part.object->get_entity() ? part.object->get_entity() : part.object;
        const kel_gname* name = head->get_name();
        kel_vpoint* pole =
            new_point(part.object->get_centroid(), tq_spatial_id(*part.object), name ? name->text : nullptr);
        // The exception is caught in compute(), which also drops the points already appended.
        if (!pole || !output_map->append_or_discard(pole)) throw std::bad_alloc();
    }
}

kel_data_tree* tq_mod_select::save_parameters() {
    // Owning the root means that each early return below frees the half-built tree.
    kel_owned<kel_data_tree> root(tq_mod_gen::save_parameters());
    if (!root) return nullptr;
    kel_data_tree* poles = tq_tree_put_list(root.get(), "poles", kel_dt_string_list);
    if (!poles) return nullptr;
    // The set has no order; sorted ids make documents that compare equal.
    std::vector<std::string> ids(poles_.begin(), poles_.end());
    std::sort(ids.begin(), ids.end());
    for (const std::string& id : ids) {
        kel_string text(id.c_str());
        if (!tq_tree_append_string(poles, &text)) return nullptr;
    }
    if (!root->set_child_boolean("output_centroid", output_centroid_ ? 1 : 0)) return nullptr;
    kel_data_tree* points = tq_tree_put_list(root.get(), "points", kel_dt_untyped_list);
    if (!points) return nullptr;
    // Points with an empty identifier are written too, although compute() passes over them, so the
    // user's list comes back whole.
    for (const tq_user_point& p : points_) {
        kel_data_tree* item = tq_tree_append_node(points, "?", kel_dt_untyped_list);
        kel_string id(p.id.c_str());
        kel_string name(p.name.c_str());
        if (!item || !item->set_child_string("id", &id) || !item->set_child_string("name", &name) ||
            !item->set_child_vector("pos", p.position))
            return nullptr;
    }
    return root.release();
}

bool tq_mod_select::load_parameters(kel_data_tree* tree) {
    if (!tree) return false;
    (void)tq_mod_gen::load_parameters(tree);
    // The former ids go even when the tree has no "poles" list, and the points likewise below; the
    // centroid switch, by contrast, keeps its value when its entry is absent.
    poles_.clear();
    if (const kel_data_tree* poles = kel_dt_typed_child(tree, "poles", kel_dt_string_list)) {
        poles_.reserve(poles->child_count());
        // Tree children are numbered from 1, so the count itself is a valid index.
        for (std::uint32_t i = 1; i <= poles->child_count(); ++i) {
            const kel_data_tree* child = poles->child_at(i);
            if (const kel_string* text = child ? child->string_value() : nullptr) {
                std::string key = text->to_utf8();
                // An empty id could never match, since compute() skips objects without one;
                // repeated ids merge in the set.
                if (!key.empty()) poles_.insert(std::move(key));
            }
        }
    }
    if (const kel_data_tree* c = kel_dt_typed_child(tree, "output_centroid", kel_dt_boolean))
        output_centroid_ = c->get_boolean() != 0;
    points_.clear();
    if (const kel_data_tree* points = kel_dt_typed_child(tree, "points", kel_dt_untyped_list)) {
        for (std::uint32_t i = 1; i <= points->child_count(); ++i) {
            const kel_data_tree* child = points->child_at(i);
            const kel_data_tree* id = kel_dt_typed_child(child, "id", kel_dt_string);
            const kel_data_tree* name = kel_dt_typed_child(child, "name", kel_dt_string);
            const kel_data_tree* pos = kel_dt_typed_child(child, "pos", kel_dt_vector);
            // One incomplete entry is dropped alone and the reading goes on with the next.
            if (!id || !name || !pos || !id->string_value() || !name->string_value() || !pos->vector_value()) continue;
            points_.push_back({id->string_value()->to_utf8(), name->string_value()->to_utf8(), *pos->vector_value()});
        }
    }
    return true;
}
