// Carrying out and reverting undo records on their view.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "base/graphics/font_catalogue.h"
#include "geometry/objects/layer_objects.h"
#include "geometry/objects/varrow.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vimage.h"
#include "geometry/objects/vtext.h"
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
    // Records mostly name selected objects: the selection's table finds
    // them without a walk over the view.
    if (const kel_hash_table* selected = view->selected_by_key.get()) {
        found.reserve(keys.size());
        for (const std::int32_t& key : keys) {
            auto* o = static_cast<kel_vect_object*>(selected->get(&key, sizeof key));
            if (!o) break;
            found.push_back(o);
        }
        if (found.size() == keys.size()) return found;
        found.clear();
    }
    // One walk over the view instead of one per key; only the record's
    // keys are kept, so a small record on a large map stays cheap.
    std::unordered_map<std::int32_t, kel_vect_object*> by_key;
    by_key.reserve(keys.size());
    for (std::int32_t key : keys) by_key.emplace(key, nullptr);
    const kel_list& layers = view->get_layers();
    for (kel_list_node* n = layers.first_node(); n; n = layers.next_node(n)) {
        const kel_vlayer* layer = kel_view_model::layer_of(n);
        if (!layer || !layer->objects) continue;
        for (kel_vect_object* o : *layer->objects) {
            const kel_gdisplay* d = o ? o->get_display() : nullptr;
            if (!d) continue;
            const auto at = by_key.find(d->order);
            if (at != by_key.end() && !at->second) at->second = o;
        }
    }
    found.reserve(keys.size());
    for (std::int32_t key : keys)
        if (kel_vect_object* o = by_key[key]) found.push_back(o);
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

namespace {

// The common style of an attribute change on an object that is neither a
// text nor an image: 0 removes, 1 sets, 2 leaves.
void restyle(kel_vect_object* r, const kel_wxdom_undo& u) {
    if (u.apply_color_fill == 0) {
        r->remove_fill_color();
    } else if (u.apply_color_fill == 1) {
        if (u.fill_color)
            r->set_fill_color(u.fill_color);
        else
            r->remove_fill_color();
        r->remove_gradient();
    }
    if (u.apply_hatch_fill == 0)
        r->remove_hatch();
    else if (u.apply_hatch_fill == 1 && u.fill_hatch)
        r->set_hatch(u.fill_hatch->angle1, u.fill_hatch->angle2, u.fill_hatch->desc_list1, u.fill_hatch->desc_list2,
                     u.fill_hatch->is_weft);
    if (u.apply_color_stroke == 0) {
        r->set_thickness(0.0);  // takes the stroke margin off the box
        r->remove_thickness();
        r->remove_stroke_color();
    } else if (u.apply_color_stroke == 1) {
        if (!u.leave_stroke_thickness) r->set_thickness(u.stroke_thickness);
        if (u.leave_stroke_color) {
            // each keeps its own colour
        } else if (u.stroke_color) {
            r->set_stroke_color(u.stroke_color);
        } else {
            r->remove_stroke_color();
        }
    }
}

void retext(kel_vtext* r, const kel_wxdom_undo& u) {
    if (u.font) r->set_font(&u.font->descriptor);
    if (u.apply_font_color) {
        if (u.font_color)
            r->set_stroke_color(u.font_color);
        else
            r->remove_stroke_color();
    }
    if (u.apply_font_bckgrdcolor == 0) {
        r->remove_fill_color();
    } else if (u.apply_font_bckgrdcolor == 1) {
        if (u.font_background_color)
            r->set_fill_color(u.font_background_color);
        else
            r->remove_fill_color();
    }
    // A text keeps its proportions: only the height counts.
    if (u.font_size > 0) r->set_size(0.0, u.font_size);
    if (u.apply_font_text) r->set_text(&u.font_text);
    if (u.apply_font_angle) r->set_angle(u.font_angle);
}

// The picture and the proportions of the record's only image.
void reimage(kel_vimage* r, const kel_wxdom_undo& u) {
    if (u.apply_image_bitmap && u.image) (void)r->set_picture(u.image.get());
    const double w = r->picture_width(), h = r->picture_height();
    if (!u.apply_image_size || w <= 0 || h <= 0) return;
    // The same area and centre, the picture's proportions.
    const double area = r->bounds.width() * r->bounds.height();
    const kel_vector centre((r->bounds.min.x + r->bounds.max.x) / 2, (r->bounds.min.y + r->bounds.max.y) / 2,
                            r->bounds.min.z);
    const double ratio = w / h;
    const double width = std::sqrt(area * ratio);
    r->set_size(width, width / ratio);
    r->move_centre_to(centre);
    r->drop_cached_measures();
}

// The bend of an arrow; one without a name is first laid straight across
// its box. A bend left as it is leaves the whole arrow.
void rebend(kel_varrow* r, const kel_wxdom_undo& u) {
    if (u.leave_curve) return;
    if (!r->get_name()) {
        const kel_bounds box = kel_bare_bounds(r);
        const double middle = (box.min.y + box.max.y) / 2;
        r->set_points(kel_vector(box.min.x, middle, box.min.z), kel_vector(box.max.x, middle, box.min.z));
    }
    r->set_bend(u.curve);
}

// The backup of an object before the change, under its display key. An
// image keeps its picture only when the change may replace it (the
// record's only image, with a new picture); the others get a blank 2 x 2
// picture, since theirs does not change.
kel_vect_object* backup_of(const kel_vect_object* r, bool keep_picture) {
    kel_vect_object* backup = nullptr;
    if (r->is_image() && !keep_picture) {
        auto image = kel_make<kel_vimage>();
        if (image && image->kel_vect_object::assign(r) && image->create_image(true, 2, 2)) backup = image.release();
    } else {
        backup = r->clone();
    }
    if (backup) backup->set_display_order(r->get_display()->order);
    return backup;
}

}  // namespace

void kel_wxdom_undo::set_image(const kel_vimage* source) {
    image.reset();
    const kel_path empty;
    (void)image_path.assign(&empty);
    const kel_image* picture = source ? source->get_picture() : nullptr;
    if (!picture) return;
    auto copy = kel_make<kel_image>();
    if (copy && copy->assign(*picture)) image = std::move(copy);
    (void)image_path.assign(&picture->source_path);
}

void kel_wxdom_undo::apply_attributes(bool forward) {
    {
        kel_layers_guard hold(*view);
        const std::vector<kel_vect_object*> found = find_objects();
        const auto images =
            std::count_if(found.begin(), found.end(), [](const kel_vect_object* o) { return o->is_image(); });
        const bool single_image = images == 1;
        if (forward) {
            objects->delete_all();
            for (kel_vect_object* r : found) {
                kel_vect_object* backup = backup_of(r, single_image && apply_image_bitmap);
                if (!backup) continue;  // out of memory: without a backup the object is left alone
                if (!objects->append(backup)) {
                    kel_object::discard(backup);
                    continue;
                }
                if (r->is_text()) {
                    retext(static_cast<kel_vtext*>(r), *this);
                } else if (r->is_image()) {
                    // Several images keep their pictures and sizes.
                    if (single_image) reimage(static_cast<kel_vimage*>(r), *this);
                } else {
                    if (r->is_arrow()) rebend(static_cast<kel_varrow*>(r), *this);
                    restyle(r, *this);
                }
            }
        } else {
            std::unordered_map<std::int32_t, kel_vect_object*> by_key;
            for (kel_vect_object* r : found) by_key.emplace(r->get_display()->order, r);
            for (kel_vect_object* q : *objects) {
                const kel_gdisplay* d = q ? q->get_display() : nullptr;
                const auto at = d ? by_key.find(d->order) : by_key.end();
                if (at == by_key.end()) continue;
                kel_vect_object* r = at->second;
                if (q->is_image()) {
                    if (!single_image || !r->is_image()) continue;
                    auto* ri = static_cast<kel_vimage*>(r);
                    if (apply_image_bitmap) (void)ri->set_picture(static_cast<const kel_vimage*>(q)->get_picture());
                    if (apply_image_size) ri->fit_into_box(q->bounds);
                    continue;
                }
                if (q->is_text() && r->is_text()) {
                    auto* rt = static_cast<kel_vtext*>(r);
                    const auto* qt = static_cast<const kel_vtext*>(q);
                    if (apply_font_text) rt->set_text(qt->get_text());
                    if (apply_font_angle) rt->set_angle(qt->get_angle());
                }
                if (q->is_arrow() && r->is_arrow()) {
                    // The whole arrow comes back: an unnamed one was laid
                    // straight, which its bend alone would not undo.
                    (void)static_cast<kel_varrow*>(r)->assign(*static_cast<const kel_varrow*>(q));
                }
                r->copy_style_from(q);
                if (q->is_text() && r->is_text()) r->set_size(0.0, static_cast<const kel_vtext*>(q)->get_size());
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
        // Keys and former values were recorded together; objects gone from
        // the view meanwhile are skipped without shifting the others'.
        std::unordered_map<std::int32_t, std::size_t> slot;
        for (std::size_t i = 0; i < keys.size(); ++i) slot.emplace(keys[i], i);
        for (kel_vect_object* o : find_objects()) {
            const std::size_t i = slot[o->get_display()->order];
            const kel_string* id = forward ? id_after.get() : i < ids_before.size() ? ids_before[i].get() : nullptr;
            const kel_string* name = forward                   ? name_after.get()
                                     : i < names_before.size() ? names_before[i].get()
                                                               : nullptr;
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
