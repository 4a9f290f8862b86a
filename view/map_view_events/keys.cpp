// The keyboard commands of a map view: the end of a polyline, identifier
// and name editing, the hand tool on the space bar, select all, undo and
// redo, one-pixel moves, deleting, cutting, copying (as a picture and into
// the copy buffer), pasting, the search and Escape. Headless; the window
// hands its key events to key_down and key_up and answers the questions.
#include <algorithm>

#include "base/graphics/color.h"
#include "geometry/objects/layer_objects.h"
#include "geometry/objects/vect_list.h"
#include "view/map_view/map_view.h"

namespace {

bool in_polyline_tool(std::int32_t mode) { return mode == mode_draw_polyline || mode == mode_draw_polygon; }

bool layer_locked(const kel_vect_object* o) {
    const kel_gdisplay* d = o->get_display();
    const kel_gstate* state = d && d->layer ? d->layer->get_state() : nullptr;
    return state && state->locked;
}

// The text every object shares through the getter, or empty: the first
// object without it, or one with another, empties it. Objects in drawing
// order, so that the proposal does not depend on the selection table.
template <class Get>
void shared_text(const std::vector<kel_vect_object*>& objects, Get get, kel_string& out) {
    out.clear();
    bool first = true;
    for (const kel_vect_object* o : objects) {
        const kel_string* text = get(o);
        const bool has = text && text->length() > 0;
        if (first) {
            first = false;
            if (!has) return;
            if (!out.assign(text)) return;
            continue;
        }
        if (has && !out.equals(text)) {
            out.clear();
            return;
        }
    }
}

}  // namespace

std::vector<kel_vect_object*> kel_map_view::selected_in_drawing_order(bool unlocked_only) const {
    std::vector<kel_vect_object*> out;
    if (!selection) return out;
    for (kel_hash_entry* e = selection->first_entry(); e; e = selection->next_entry(e)) {
        auto* o = static_cast<kel_vect_object*>(e->value);
        if (o && !(unlocked_only && layer_locked(o))) out.push_back(o);
    }
    std::sort(out.begin(), out.end(),
              [](const kel_vect_object* a, const kel_vect_object* b) { return compare_display_order(a, b) < 0; });
    return out;
}

// ==================================================================== key press

void kel_map_view::key_down(std::int32_t code, bool ctrl, bool shift) {
    const std::int32_t m = mouse_mode;
    if (code == key_enter) {
        if (in_polyline_tool(m) && drawing_in_progress)
            end_polyline();
        else if ((m == mode_select || m == mode_draw_image || in_polyline_tool(m) || m == mode_draw_point) &&
                 selected_count() > 0)
            edit_selection_identity();
    }
    if (code == key_space && m != mode_pan) {
        space_released = false;
        set_mouse_mode(mode_pan);
    }
    if (ctrl && code == 'A' && m == mode_select) {
        kel_layers_guard hold(*this);
        select_all(true, true, true);
    }
    if (ctrl && !shift && code == 'Z' && m == mode_select) undo_step();
    if (ctrl && code == 'Y' && m == mode_select) redo_step();
    // The Shift key's own press does not always carry the Shift state.
    if ((shift || code == key_shift) && in_polyline_tool(m)) shift_constraint = true;
    if (code == key_arrow_left || code == key_arrow_up || code == key_arrow_right || code == key_arrow_down)
        move_selection_by_key(code);
    if (code == key_backspace && in_polyline_tool(m) && drawing_in_progress) remove_last_vertex();
    const bool removal = code == key_delete || code == key_backspace || (ctrl && code == 'X');
    if (removal && m == mode_select && editing_enabled) remove_selection(ctrl && code == 'X');
    if (ctrl && code == 'C') {
        copy_selection_as_picture();
        if (m == mode_select && editing_enabled) copy_selection();
    }
    if (ctrl && code == 'V' && m == mode_select && editing_enabled && copy_buffer && copy_buffer->count() > 0)
        paste_copy_buffer();
    if (ctrl && code == 'F' && m == mode_select && search_enabled) run_search();
    if (code == key_escape) escape_key();
}

void kel_map_view::escape_key() {
    if (in_polyline_tool(mouse_mode)) {
        drawn_points.clear();
        drawing_in_progress = false;
        // The figure's feedback goes with a repaint.
        repaint_all();
    }
    back_to_select();
    tell_delegate(kel_wxdom_event::select);
}

void kel_map_view::move_selection_by_key(std::int32_t code) {
    if (selected_count() == 0) return;
    auto record = kel_make<kel_wxdom_undo>(this, undo_kind_move);
    if (!record) return;
    kel_wxdom_undo* r = record.get();
    {
        kel_layers_guard hold(*this);
        const double pixel = device_to_world_length(1.0);
        if (code == key_arrow_up) r->delta.y = pixel;
        if (code == key_arrow_down) r->delta.y = -pixel;
        if (code == key_arrow_left) r->delta.x = -pixel;
        if (code == key_arrow_right) r->delta.x = pixel;
        if (lock_vertical_moves) r->delta.y = 0;
        if (lock_horizontal_moves) r->delta.x = 0;
        for (kel_hash_entry* e = selection->first_entry(); e; e = selection->next_entry(e)) {
            const auto* o = static_cast<const kel_vect_object*>(e->value);
            if (o && o->get_display() && !layer_locked(o)) r->keys.push_back(o->get_display()->order);
        }
        push_undo(std::move(record));
    }
    r->apply(true);
}

// ==================================================================== key release

void kel_map_view::key_up(std::int32_t code) {
    if (code == key_space) {
        space_released = true;
        tell_delegate(kel_wxdom_event::pan);
        // A pan drag in progress ends at its release instead.
        if (!has_pointer_capture()) {
            back_to_select();
            tell_delegate(kel_wxdom_event::pan);
        }
    }
    if (code == key_shift && in_polyline_tool(mouse_mode)) shift_constraint = false;
}

// ==================================================================== identifier and name

void kel_map_view::edit_selection_identity() {
    kel_string id, name;
    {
        kel_layers_guard hold(*this);
        const std::vector<kel_vect_object*> objects = selected_in_drawing_order(false);
        shared_text(
            objects,
            [](const kel_vect_object* o) -> const kel_string* { return o->get_id() ? o->get_id()->text : nullptr; },
            id);
        shared_text(
            objects,
            [](const kel_vect_object* o) -> const kel_string* { return o->get_name() ? o->get_name()->text : nullptr; },
            name);
    }
    // Asked without the lock; cancelling either question changes nothing.
    kel_string new_id, new_name;
    if (!ask_text(kel_view_question::identifier, id, new_id)) return;
    if (!ask_text(kel_view_question::name, name, new_name)) return;
    std::vector<kel_vect_object*> objects;
    {
        kel_layers_guard hold(*this);
        // The selection as it is now: the worker may have changed it.
        objects = selected_in_drawing_order(false);
    }
    if (!objects.empty()) (void)edit_identity(objects, &new_id, &new_name);
    clear_tooltip();
}

// ==================================================================== delete, copy, paste

void kel_map_view::remove_selection(bool cut) {
    auto record = kel_make<kel_wxdom_undo>(this, undo_kind_delete);
    if (!record) return;
    kel_wxdom_undo* r = record.get();
    {
        kel_layers_guard hold(*this);
        const std::vector<kel_vect_object*> objects = selected_in_drawing_order(true);
        if (cut) {
            r->is_cut = true;
            if (!copy_buffer) copy_buffer = kel_make<kel_vect_list>();
            if (copy_buffer) copy_buffer->delete_all();
        }
        for (kel_vect_object* o : objects) {
            r->keys.push_back(o->get_display()->order);
            if (!cut || !copy_buffer) continue;
            if (kel_vect_object* copy = o->clone(); copy && !copy_buffer->append(copy)) kel_object::discard(copy);
        }
        push_undo(std::move(record));
    }
    r->apply(true);
}

void kel_map_view::copy_selection_as_picture() {
    kel_layers_guard hold(*this);
    auto list = kel_make<kel_vect_list>();
    if (!list) return;
    if (selected_count() > 0) {
        for (kel_vect_object* o : selected_in_drawing_order(false))
            if (!list->append(o)) return;
    } else {
        // Nothing selected: the whole drawing, hidden and locked layers too.
        const kel_list& layers = get_layers();
        for (kel_list_node* n = layers.first_node(); n; n = layers.next_node(n))
            if (const kel_vlayer* layer = layer_of(n); layer && layer->objects)
                for (kel_vect_object* o : *layer->objects)
                    if (!list->append(o)) return;
    }
    copy_objects_as_metafile(*list);
    list->remove_all();
}

void kel_map_view::copy_selection() {
    auto record = kel_make<kel_wxdom_undo>(this, undo_kind_copy);
    if (!record) return;
    kel_layers_guard hold(*this);
    if (!copy_buffer) copy_buffer = kel_make<kel_vect_list>();
    if (!copy_buffer) return;
    copy_buffer->delete_all();
    for (kel_vect_object* o : selected_in_drawing_order(true)) {
        kel_vect_object* copy = o->clone();
        if (!copy) continue;
        if (!copy_buffer->append(copy)) {
            kel_object::discard(copy);
            continue;
        }
        record->keys.push_back(o->get_display()->order);
    }
    push_undo(std::move(record));
}

void kel_map_view::style_pasted_copies(kel_vect_list& copies, const kel_vlayer& layer) {
    const kel_gstroke_color* stroke = layer.get_stroke_color();
    const kel_gthickness* thickness = layer.get_thickness();
    for (kel_vect_object* o : copies) {
        if (stroke && stroke->color) {
            o->set_stroke_color(stroke->color);
            if (!o->get_thickness()) o->set_thickness(0.0);
        }
        if (thickness) o->set_thickness(thickness->width);
    }
}

void kel_map_view::paste_copy_buffer() {
    if (!copy_buffer || copy_buffer->count() == 0) return;
    if (!ensure_active_layer_editable()) return;
    auto record = kel_make<kel_wxdom_undo>(this, undo_kind_add);
    if (!record) return;
    kel_layers_guard hold(*this);
    kel_vlayer* layer = target_layer();
    kel_owned<kel_vect_list> copies(copy_buffer->clone());
    if (!copies) return;
    if (!layer) {
        copies->delete_all();
        return;
    }
    // The pasted copies, and they alone, take the layer's outline; being
    // styled before they are added, they leave and come back with undo and
    // redo as they were pasted.
    style_pasted_copies(*copies, *layer);
    add_objects_to_layer(layer->number, copies.get());
    std::vector<kel_vect_object*> pasted;
    for (kel_vect_object* o : *copies) {
        const kel_gdisplay* d = o->get_display();
        if (d && d->layer) {
            pasted.push_back(o);
            record->keys.push_back(d->order);
        } else {
            kel_object::discard(o);  // not taken by the layer
        }
    }
    copies->remove_all();
    unselect_all(true, false, true);
    select_list(true, pasted, true, false, true, false);
    push_undo(std::move(record));
}
