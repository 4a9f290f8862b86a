// Selection of a map view: the central change, the ways of choosing objects
// (identifiers, all, click, zone), the hit test, and the dispatcher's calls.
#include <memory>

#include "base/text/string.h"
#include "geometry/objects/entity_rings.h"
#include "geometry/objects/layer_objects.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoly.h"
#include "geometry/viewmodel/layer_index.h"
#include "view/map_view/map_view.h"

namespace {

// The identifier text of an object, or null when it has none (an empty
// identifier is none).
const kel_string* identifier_of(const kel_vect_object* object) {
    const kel_gid* id = object->get_id();
    return id && id->text && id->text->length() > 0 ? id->text : nullptr;
}

// Identifiers handed to the dispatcher: a table keyed by identifier text
// whose values are copies owned here, so that the set outlives the objects
// when the call is made later on the GUI thread.
struct id_set {
    kel_owned<kel_hash_table> table = kel_make<kel_hash_table>(false);
    std::vector<kel_owned<kel_string>> texts;

    void add(const kel_string* id) {
        if (!table || table->find_entry_object_key(id)) return;
        kel_owned<kel_string> copy = kel_make<kel_string>();
        if (!copy || !copy->assign(id)) return;
        if (!table->insert_object_key(copy.get(), copy.get())) return;
        texts.push_back(std::move(copy));
    }
    bool empty() const { return texts.empty(); }
};

}  // namespace

struct kel_map_view::selection_change {
    bool any = false;
    kel_bounds area;
    std::shared_ptr<id_set> ids = std::make_shared<id_set>();
    kel_owned<kel_wxdom_undo> record;
    bool notify = false;
    bool any_layer = false;

    void extend(const kel_bounds& box) {
        if (any)
            area.extend_to_bounds(box);
        else
            area = box;
        any = true;
    }
};

bool kel_map_view::layer_allows_selection(const kel_vlayer* layer, bool stateless_allowed) {
    if (!layer) return false;
    const kel_gstate* state = layer->get_state();
    if (!state) return stateless_allowed;
    return state->visible && state->selectable;
}

bool kel_map_view::is_selected(const kel_vect_object* object) const {
    return object && selection && selection->get(&object, sizeof object) != nullptr;
}

std::int32_t kel_map_view::selected_id_count(const kel_string* id) const {
    return id && selected_id_counts ? selected_id_counts->get_count_object_key(id) : 0;
}

bool kel_map_view::change_one(bool select, kel_vect_object* object, selection_change& change) {
    kel_gdisplay* d = object ? object->get_display() : nullptr;
    if (!d || !selection || !selected_by_key || !selected_id_counts || !selected_id_order) return false;
    if (!change.any_layer && !layer_allows_selection(d->layer, true)) return false;
    const kel_string* id = identifier_of(object);
    if (select) {
        if (d->selected) return false;
        if (!selection->insert(&object, sizeof object, object)) return false;
        if (!selected_by_key->insert(&d->order, sizeof d->order, object)) {
            selection->remove(&object, sizeof object);
            return false;
        }
        d->selected = 1;
        change.extend(object->bounds);
        if (change.notify && id && selected_id_counts->get_count_object_key(id) == 0) change.ids->add(id);
        if (change.record) change.record->keys.push_back(d->order);
        if (id) {
            (void)selected_id_counts->add_object_key(id, 1);
            (void)selected_id_order->set_count_object_key(id, ++selection_sequence);
        }
        return true;
    }
    if (!d->selected) return false;
    d->selected = 0;
    change.extend(object->bounds);
    if (change.notify && id && selected_id_counts->get_count_object_key(id) == 1) change.ids->add(id);
    if (change.record) change.record->keys.push_back(d->order);
    if (id && selected_id_counts->add_object_key(id, -1) <= 0) {
        selected_id_counts->remove_object_key(id);
        selected_id_order->remove_object_key(id);
    }
    selection->remove(&object, sizeof object);
    selected_by_key->remove(&d->order, sizeof d->order);
    return true;
}

void kel_map_view::finish_change(bool select, selection_change& change, bool notify, bool refresh) {
    if (change.record && !change.record->keys.empty()) push_undo(std::move(change.record));
    change.record.reset();
    if (notify && !change.ids->empty()) {
        // The dispatcher reaches data sheets and other windows: always from
        // the GUI thread, with identifiers that outlive the objects.
        run_on_gui_thread([this, ids = change.ids, select] {
            kel_vect_seldispatcher* d = get_dispatcher();
            if (!d) return;
            if (select)
                d->broadcast_selection_added(this, ids->table.get());
            else
                d->broadcast_selection_removed(this, ids->table.get());
        });
    }
    if (refresh && change.any) refresh_world_area(change.area, true);
}

void kel_map_view::select_list(bool select, std::span<kel_vect_object* const> objects, bool notify, bool record_undo,
                               bool refresh, bool any_layer) {
    selection_change change;
    change.notify = notify;
    change.any_layer = any_layer;
    if (record_undo) change.record = kel_make<kel_wxdom_undo>(this, select ? undo_kind_select : undo_kind_unselect);
    for (kel_vect_object* o : objects)
        if (o) change_one(select, o, change);
    finish_change(select, change, notify, refresh);
}

void kel_map_view::select_objects(bool select, const kel_vect_list& objects, bool notify, bool record_undo,
                                  bool refresh) {
    std::vector<kel_vect_object*> list;
    list.reserve(objects.count());
    for (kel_vect_object* o : objects) list.push_back(o);
    select_list(select, list, notify, record_undo, refresh, false);
}

void kel_map_view::collect_selectable(std::vector<kel_vect_object*>& out,
                                      const std::function<bool(kel_vect_object*)>& keep,
                                      bool stateless_layers_count) const {
    const kel_list& layers = get_layers();
    for (kel_list_node* n = layers.first_node(); n; n = layers.next_node(n)) {
        const kel_vlayer* layer = layer_of(n);
        if (!layer_allows_selection(layer, stateless_layers_count) || !layer->objects) continue;
        for (kel_vect_object* o : *layer->objects)
            if (o && keep(o)) out.push_back(o);
    }
}

void kel_map_view::select_by_ids(bool select, const kel_hash_table* ids, bool notify, bool record_undo, bool refresh) {
    if (!ids) return;
    std::vector<kel_vect_object*> found;
    collect_selectable(
        found,
        [ids](kel_vect_object* o) {
            const kel_string* id = identifier_of(o);
            return id && ids->find_entry_object_key(id) != nullptr;
        },
        false);
    if (!found.empty()) select_list(select, found, notify, record_undo, refresh, false);
}

void kel_map_view::select_all(bool broadcast, bool record_undo, bool refresh) {
    std::vector<kel_vect_object*> found;
    collect_selectable(
        found,
        [](kel_vect_object* o) {
            const kel_gdisplay* d = o->get_display();
            return d && !d->selected;
        },
        true);
    select_list(true, found, false, record_undo, refresh, false);
    if (broadcast)
        run_on_gui_thread([this] {
            if (kel_vect_seldispatcher* d = get_dispatcher()) d->broadcast_select_all(this);
        });
}

void kel_map_view::unselect_all(bool broadcast, bool record_undo, bool refresh) {
    std::vector<kel_vect_object*> found;
    collect_selectable(
        found,
        [](kel_vect_object* o) {
            const kel_gdisplay* d = o->get_display();
            return d && d->selected;
        },
        true);
    select_list(false, found, false, record_undo, refresh, false);
    if (broadcast)
        run_on_gui_thread([this] {
            if (kel_vect_seldispatcher* d = get_dispatcher()) d->broadcast_selection_cleared(this);
        });
}

namespace {

// A click at the world point hits the object: its box test, and for a ring
// of an entity with holes, what the ring fills; a hole belongs to whatever
// is drawn in it (geometry/objects/entity_rings.h).
bool click_hits(kel_vect_object& o, const kel_vector& world, double tolerance, kel_entity_rings& rings) {
    if (!o.intersects_box(kel_bounds(world, world), tolerance)) return false;
    const auto* ring = o.is_poly() && o.is_closed() ? dynamic_cast<const kel_vpoly*>(&o) : nullptr;
    if (!ring) return true;
    if (rings.is_hole(*ring)) return false;
    return rings.inner_rings(*ring).empty() || rings.area_contains(*ring, world, tolerance);
}

// The object of the layer that a click at the world point hits, the last
// in list order (the one drawn on top); null for none. Only the objects
// whose box the layer's index finds near the point are tested, from the
// last to the first: the one a walk from the end of the list would choose.
// With shown_only, objects that have no display record are passed over.
kel_vect_object* top_object_at(const kel_view_model& view, const kel_vlayer& layer, const kel_vector& world,
                               double tolerance, bool shown_only, std::vector<std::uint32_t>& found) {
    const kel_layer_index* index = view.layer_index(layer);
    if (!index) return nullptr;
    // The box intersects_box grows around a click.
    kel_bounds probe(world, world);
    probe.inflate_3d(tolerance);
    found.clear();
    index->candidates(probe, found);
    const std::span<kel_vect_object* const> objects = index->objects();
    for (auto k = found.rbegin(); k != found.rend(); ++k) {
        kel_vect_object* o = objects[*k];
        if (!o || (shown_only && !o->get_display())) continue;
        if (click_hits(*o, world, tolerance, index->rings())) return o;
    }
    return nullptr;
}

// The zone holds the object: all of a polygon (vertices and the middles of
// its sides), the anchor of a point, the box of anything else.
bool zone_holds(const kel_vpoly& area, const kel_vect_object& o, double tolerance) {
    if (const auto* poly = o.is_poly() ? dynamic_cast<const kel_vpoly*>(&o) : nullptr)
        return area.contains_polygon(*poly, true, true, tolerance);
    if (o.is_point()) return area.contains_vpoint(o, tolerance);
    return area.contains_box_of(o, tolerance);
}

}  // namespace

void kel_map_view::select_at_point(const kel_vector& world, bool add) {
    const double tolerance = hit_tolerance / 2;
    const kel_list& layers = get_layers();
    kel_vect_object* hit = nullptr;
    std::vector<std::uint32_t> found;
    for (kel_list_node* n = layers.last_node(); n && !hit; n = layers.previous_node(n)) {
        const kel_vlayer* layer = layer_of(n);
        if (!layer_allows_selection(layer, true) || !layer->objects) continue;
        hit = top_object_at(*this, *layer, world, tolerance, true, found);
    }
    std::vector<kel_vect_object*> to_select, to_unselect;
    if (hit && !hit->get_display()->selected) to_select.push_back(hit);
    if (add || selected_count() == 0) {
        if (hit && hit->get_display()->selected) to_unselect.push_back(hit);
    } else {
        // Every other selected object goes too, in the order of a walk from
        // the top: the undo record lists them so.
        for (kel_list_node* n = layers.last_node(); n; n = layers.previous_node(n)) {
            const kel_vlayer* layer = layer_of(n);
            if (!layer_allows_selection(layer, true) || !layer->objects) continue;
            const kel_vect_list& list = *layer->objects;
            for (kel_list_node* m = list.last_node(); m; m = list.previous_node(m)) {
                kel_vect_object* o = kel_vect_list::get_node_data(m);
                const kel_gdisplay* d = o ? o->get_display() : nullptr;
                if (d && d->selected) to_unselect.push_back(o);
            }
        }
    }
    select_pair(to_select, to_unselect);
}

void kel_map_view::select_pair(std::span<kel_vect_object* const> to_select,
                               std::span<kel_vect_object* const> to_unselect) {
    const std::size_t before = undo_list.position();
    select_list(true, to_select, true, true, true, false);
    const std::size_t middle = undo_list.position();
    select_list(false, to_unselect, true, true, true, false);
    if (middle == before + 1 && undo_list.position() == middle + 1) undo_list.pair_last_with_previous();
}

void kel_map_view::select_in_area(const kel_vpoly& area, bool add) {
    const double tolerance = hit_tolerance / 2;
    std::vector<kel_vect_object*> to_select, to_unselect;
    const bool drop_others = !add && selected_count() > 0;
    std::vector<std::uint32_t> found;
    const kel_list& layers = get_layers();
    for (kel_list_node* n = layers.first_node(); n; n = layers.next_node(n)) {
        const kel_vlayer* layer = layer_of(n);
        if (!layer_allows_selection(layer, true) || !layer->objects) continue;
        const kel_layer_index* index = layer_index(*layer);
        if (!index) continue;
        // The zone holds only objects whose box meets its own.
        found.clear();
        index->candidates(area.bounds, found);
        const std::span<kel_vect_object* const> objects = index->objects();
        auto next = found.begin();
        // Without selected objects to let go, only the candidates count;
        // else every object is seen, in list order.
        const std::size_t end = drop_others ? objects.size() : found.size();
        for (std::size_t step = 0; step < end; ++step) {
            const std::size_t k = drop_others ? step : found[step];
            kel_vect_object* o = objects[k];
            const bool candidate = next != found.end() && *next == k;
            if (candidate) ++next;
            const kel_gdisplay* d = o ? o->get_display() : nullptr;
            if (!d) continue;
            const bool inside = candidate && zone_holds(area, *o, tolerance);
            if (inside && !d->selected)
                to_select.push_back(o);
            else if (!inside && d->selected && !add)
                to_unselect.push_back(o);
        }
    }
    select_pair(to_select, to_unselect);
}

bool kel_map_view::hit_test_object(std::int32_t x, std::int32_t y, kel_vlayer*& layer_out,
                                   kel_vect_object*& object_out) const {
    kel_vector world;
    device_to_world_point(kel_vector(x, y, 0), world);
    const double tolerance = hit_tolerance / 2;
    const kel_list& layers = get_layers();
    std::vector<std::uint32_t> found;
    for (kel_list_node* n = layers.last_node(); n; n = layers.previous_node(n)) {
        kel_vlayer* layer = layer_of(n);
        if (!layer || !layer->objects) continue;
        if (const kel_gstate* state = layer->get_state(); state && !state->visible) continue;
        if (kel_vect_object* o = top_object_at(*this, *layer, world, tolerance, false, found)) {
            layer_out = layer;
            object_out = o;
            return true;
        }
    }
    return false;
}

void kel_map_view::get_selection_extent(const kel_hash_table& objects, kel_bounds& out) {
    out = kel_bounds();
    bool first = true;
    for (kel_hash_entry* e = objects.first_entry(); e; e = objects.next_entry(e)) {
        const auto* o = static_cast<const kel_vect_object*>(e->value);
        if (!o) continue;
        if (first)
            out = o->bounds;
        else
            out.extend_to_bounds(o->bounds);
        first = false;
    }
}

// ==================================================================== dispatcher's calls

void kel_map_view::on_selection_replaced(const kel_hash_table* ids) {
    kel_layers_guard hold(*this);
    unselect_all(false, true, true);
    select_by_ids(true, ids, false, true, true);
}

void kel_map_view::on_selection_added(const kel_hash_table* ids) {
    kel_layers_guard hold(*this);
    select_by_ids(true, ids, false, true, true);
}

void kel_map_view::on_selection_removed(const kel_hash_table* ids) {
    kel_layers_guard hold(*this);
    select_by_ids(false, ids, false, true, true);
}

void kel_map_view::on_all_selected() {
    kel_layers_guard hold(*this);
    select_all(false, true, true);
}

void kel_map_view::on_all_unselected() {
    kel_layers_guard hold(*this);
    unselect_all(false, true, true);
}

void kel_map_view::release_selection(const kel_vect_list& objects, bool notify) {
    // Objects leave the view whatever their layer's state: a selected
    // object of a hidden layer is unselected too, or the tables would keep
    // it after its destruction. A deleted layer (notify) tells the
    // dispatcher and repaints, both on the GUI thread; objects removed one
    // by one leave silently.
    std::vector<kel_vect_object*> list;
    list.reserve(objects.count());
    for (kel_vect_object* o : objects) list.push_back(o);
    select_list(false, list, notify, false, notify, true);
}
