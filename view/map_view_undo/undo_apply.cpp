// Carrying out and reverting undo records on their view.
#include <algorithm>
#include <unordered_map>

#include "geometry/objects/layer_objects.h"
#include "geometry/objects/vect_list.h"
#include "view/map_view/map_view.h"
#include "view/map_view_undo/undo_list.h"

namespace {

void extend(bool& any, kel_bounds& area, const kel_bounds& box) {
    if (any)
        area.extend_to_bounds(box);
    else
        area = box;
    any = true;
}

}  // namespace

std::vector<kel_vect_object*> kel_wxdom_undo::find_objects() const {
    std::vector<kel_vect_object*> found;
    if (!view || keys.empty()) return found;
    // One walk over the view instead of one per key.
    std::unordered_map<std::int32_t, kel_vect_object*> by_key;
    const kel_list& layers = view->get_layers();
    for (kel_list_node* n = layers.first_node(); n; n = layers.next_node(n)) {
        const kel_vlayer* layer = kel_view_model::layer_of(n);
        if (!layer || !layer->objects) continue;
        for (kel_vect_object* o : *layer->objects)
            if (const kel_gdisplay* d = o ? o->get_display() : nullptr) by_key.emplace(d->order, o);
    }
    found.reserve(keys.size());
    for (std::int32_t key : keys)
        if (auto at = by_key.find(key); at != by_key.end()) found.push_back(at->second);
    return found;
}

void kel_wxdom_undo::apply(bool forward) {
    if (!view) return;
    switch (kind) {
    case undo_kind_move:
        apply_move(forward);
        break;
    case undo_kind_add:
        forward ? put_back() : take_out();
        break;
    case undo_kind_delete:
        forward ? take_out() : put_back();
        break;
    case undo_kind_select:
        apply_selection(forward);
        break;
    case undo_kind_unselect:
        apply_selection(!forward);
        break;
    case undo_kind_attributes:
        apply_attributes(forward);
        break;
    case undo_kind_rescale:
        apply_rescale(forward);
        break;
    case undo_kind_identity:
        apply_identity(forward);
        break;
    case undo_kind_none:
    case undo_kind_copy:
        break;
    }
}

void kel_wxdom_undo::apply_move(bool forward) {
    bool any_before = false, any = false;
    kel_bounds before, after;
    {
        kel_layers_guard hold(*view);
        const kel_vector step = forward ? delta : delta * -1.0;
        for (kel_vect_object* o : find_objects()) {
            extend(any_before, before, o->bounds);
            o->translate(step);
            extend(any, after, o->bounds);
        }
    }
    if (any) {
        view->refresh_world_area(before);
        view->refresh_world_area(after);
    }
    view->tell_delegate(kel_wxdom_event::move);
}

void kel_wxdom_undo::take_out() {
    bool any = false;
    kel_bounds area;
    {
        kel_layers_guard hold(*view);
        const std::vector<kel_vect_object*> found = find_objects();
        if (found.empty()) return;
        // Positions before anything leaves: one walk per layer concerned.
        std::unordered_map<const kel_list_node*, std::int32_t> position;
        std::vector<const kel_vect_list*> walked;
        for (kel_vect_object* o : found) {
            const kel_gdisplay* d = o->get_display();
            const kel_vect_list* list = d && d->layer ? d->layer->objects : nullptr;
            if (!list || std::find(walked.begin(), walked.end(), list) != walked.end()) continue;
            walked.push_back(list);
            std::int32_t i = 1;
            for (kel_list_node* n = list->first_node(); n; n = list->next_node(n), ++i) position[n] = i;
        }
        // The selected flag travels with the object, so that putting it back
        // selects it again.
        std::vector<std::uint8_t> was_selected;
        was_selected.reserve(found.size());
        for (kel_vect_object* o : found) was_selected.push_back(o->get_display()->selected);
        view->select_list(false, found, true, false, false, true);
        for (std::size_t i = 0; i < found.size(); ++i) {
            kel_vect_object* o = found[i];
            kel_gdisplay* d = o->get_display();
            if (!d->layer || !d->layer->objects || !d->node) continue;
            const auto at = position.find(d->node);
            const std::int32_t place = at != position.end() ? at->second : 0;
            if (!objects->append(o)) continue;  // out of memory: the object stays in the view
            d->selected = was_selected[i];
            extend(any, area, o->bounds);
            d->layer->objects->remove_node(d->node);
            d->detach();
            indices.push_back(place);
            if (view->pressed_object == o) view->pressed_object = nullptr;
        }
    }
    if (any) view->refresh_world_area(area);
}

void kel_wxdom_undo::put_back() {
    bool any = false;
    kel_bounds area;
    {
        kel_layers_guard hold(*view);
        struct entry {
            kel_vect_object* object;
            kel_vlayer* layer;
            std::int32_t place;
        };
        std::vector<entry> back;
        std::vector<kel_vect_object*> gone;
        std::uint32_t n = 0;
        for (kel_vect_object* o : *objects) {
            const std::int32_t place = n < indices.size() ? indices[n] : 0;
            ++n;
            kel_gdisplay* d = o ? o->get_display() : nullptr;
            // The layer by its id: a layer deleted meanwhile is never
            // mistaken for a later one that took its number.
            kel_vlayer* layer = d ? view->find_layer_by_id(d->layer_id) : nullptr;
            if (!layer || !layer->objects)
                gone.push_back(o);
            else
                back.push_back({o, layer, place});
        }
        // In each layer in the order of the former positions: every object
        // then finds its former neighbours before it in place.
        std::stable_sort(back.begin(), back.end(), [](const entry& a, const entry& b) {
            return a.layer != b.layer ? a.layer < b.layer : a.place < b.place;
        });
        std::vector<kel_vect_object*> to_select;
        kel_vlayer* layer = nullptr;
        kel_list_node* previous = nullptr;  // the node at position at, null before the first
        std::int32_t at = 0;
        for (const entry& e : back) {
            kel_vect_list& list = *e.layer->objects;
            if (e.layer != layer) {
                layer = e.layer;
                previous = nullptr;
                at = 0;
            }
            while (at < e.place - 1) {
                kel_list_node* next = previous ? list.next_node(previous) : list.first_node();
                if (!next) break;
                previous = next;
                ++at;
            }
            kel_list_node* node =
                at == e.place - 1 && e.place > 0 ? list.insert_after(previous, e.object) : list.append(e.object);
            if (!node) {
                gone.push_back(e.object);  // out of memory: it cannot come back
                continue;
            }
            previous = node;
            at = e.place > 0 && at == e.place - 1 ? e.place : static_cast<std::int32_t>(list.count());
            kel_gdisplay* d = e.object->get_display();
            d->relink(view, node, e.layer);
            extend(any, area, e.object->bounds);
            if (d->selected) {
                d->selected = 0;
                to_select.push_back(e.object);
            }
        }
        objects->remove_all();
        indices.clear();
        for (kel_vect_object* o : gone) kel_object::discard(o);
        view->select_list(true, to_select, true, false, false, false);
    }
    if (any) view->refresh_world_area(area);
}

void kel_wxdom_undo::apply_selection(bool select) {
    kel_layers_guard hold(*view);
    view->select_list(select, find_objects(), true, false, true, false);
}

void kel_wxdom_undo::apply_attributes(bool forward) {
    {
        kel_layers_guard hold(*view);
        if (forward) {
            objects->delete_all();
            for (kel_vect_object* r : find_objects()) {
                // Texts, images and arrows carry attributes of their own
                // kinds; the common style is what changes here.
                if (r->is_text() || r->is_image() || r->is_arrow()) continue;
                kel_vect_object* backup = r->clone();
                if (!backup) continue;
                backup->set_display_order(r->get_display()->order);
                if (!objects->append(backup)) {
                    kel_object::discard(backup);
                    continue;
                }
                if (apply_color_fill == 0) {
                    r->remove_fill_color();
                } else if (apply_color_fill == 1) {
                    if (fill_color)
                        r->set_fill_color(fill_color);
                    else
                        r->remove_fill_color();
                    r->remove_gradient();
                }
                if (apply_hatch_fill == 0)
                    r->remove_hatch();
                else if (apply_hatch_fill == 1 && fill_hatch)
                    r->set_hatch(fill_hatch->angle1, fill_hatch->angle2, fill_hatch->desc_list1,
                                 fill_hatch->desc_list2, fill_hatch->is_weft);
                if (apply_color_stroke == 0) {
                    r->set_thickness(0.0);  // takes the stroke margin off the box
                    r->remove_thickness();
                    r->remove_stroke_color();
                } else if (apply_color_stroke == 1) {
                    r->set_thickness(stroke_thickness);
                    if (stroke_color)
                        r->set_stroke_color(stroke_color);
                    else
                        r->remove_stroke_color();
                }
            }
        } else {
            std::unordered_map<std::int32_t, kel_vect_object*> by_key;
            for (kel_vect_object* r : find_objects()) by_key.emplace(r->get_display()->order, r);
            for (kel_vect_object* q : *objects) {
                const kel_gdisplay* d = q ? q->get_display() : nullptr;
                const auto at = d ? by_key.find(d->order) : by_key.end();
                if (at != by_key.end()) at->second->copy_style_from(q);
            }
            objects->delete_all();
        }
    }
    view->refresh_all();
}

// Fits the object's bare geometry (no stroke margin) into the box; the
// thickness comes back afterwards with its margin.
void kel_fit_bare_geometry(kel_vect_object* object, const kel_bounds& box) {
    const kel_gthickness* t = object->get_thickness();
    if (!t) {
        object->fit_into_box(box);
        return;
    }
    const double width = t->width;
    object->set_thickness(0.0);
    object->fit_into_box(box);
    object->set_thickness(width);
}

kel_bounds kel_bare_bounds(const kel_vect_object* object) {
    kel_bounds box = object->bounds;
    if (const kel_gthickness* t = object->get_thickness(); t && t->width > 0) box.inflate_2d(-t->width / 2);
    return box;
}

void kel_wxdom_undo::apply_rescale(bool forward) {
    {
        kel_layers_guard hold(*view);
        const std::vector<kel_bounds>& boxes = forward ? boxes_after : boxes_before;
        // Keys and boxes were recorded together; objects gone from the view
        // meanwhile are skipped without shifting the others' boxes.
        std::unordered_map<std::int32_t, std::size_t> slot;
        for (std::size_t i = 0; i < keys.size() && i < boxes.size(); ++i) slot.emplace(keys[i], i);
        for (kel_vect_object* o : find_objects()) {
            const auto at = slot.find(o->get_display()->order);
            if (at != slot.end()) kel_fit_bare_geometry(o, boxes[at->second]);
        }
        view->set_map_extent(forward ? extent_after : extent_before);
    }
    view->repaint_all();
}

void kel_wxdom_undo::apply_identity(bool forward) {
    {
        kel_layers_guard hold(*view);
        const kel_string* id = forward ? id_after.get() : id_before.get();
        const kel_string* name = forward ? name_after.get() : name_before.get();
        for (kel_vect_object* o : find_objects()) {
            // The selection counts objects per identifier: a selected object
            // leaves the count under its old identifier and joins the new.
            kel_vect_object* one[] = {o};
            const bool selected = view->is_selected(o);
            if (selected) view->select_list(false, one, true, false, false, true);
            if (id && id->length() > 0)
                o->set_id(id);
            else
                o->remove_id();
            if (name && name->length() > 0)
                o->set_name(name);
            else
                o->remove_name();
            if (selected) view->select_list(true, one, true, false, false, true);
        }
    }
    view->repaint_all();
}
