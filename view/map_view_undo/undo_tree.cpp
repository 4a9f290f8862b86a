// Undo records as documents keep them: each record as a data tree, the
// records read back on a view, and the replay of a saved undo list.
//
// A saved record names its objects by the name of their layer, their
// position in it and their identifier, never by display key (keys are the
// view's own); positions, displacements, boxes and text sizes are relative
// to the view's reference extent, so that a page whose map was recomputed
// at another size replays its edits in place.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "base/graphics/font_catalogue.h"
#include "base/tree/data_tree.h"
#include "geometry/objects/layer_objects.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vimage.h"
#include "view/map_view/map_view.h"
#include "view/map_view_undo/undo_list.h"

namespace {

// The position an item names when it has none: no layer is that long.
constexpr std::int32_t no_index = 999999999;

// The reference extent R and the conversions into and out of it. A side of
// R without length counts as 1, so that nothing is divided by zero.
struct relative_frame {
    // A copy of the extent, taken when the frame is built, so that the values of one record are
    // converted against the same extent even if the view's own changes meanwhile.
    kel_bounds r;
    double w = 1.0, h = 1.0;

    explicit relative_frame(const kel_view_model& view) : r(view.reference_extent) {
        w = r.width() > 0 ? r.width() : 1.0;
        h = r.height() > 0 ? r.height() : 1.0;
    }
    // The offset from R's min corner is divided by R's sides. With R from (100, 50) to (300, 150),
    // w is 200 and h is 100, so the point (150, 75) is written as (0.25, 0.25); z goes out
    // unscaled.
    kel_vector position_out(const kel_vector& p) const { return {(p.x - r.min.x) / w, (p.y - r.min.y) / h, p.z}; }
    // Inverse of position_out for x and y, against the R of the view that reads: (0.25, 0.25) on
    // an R from (0, 0) to (400, 400) gives (100, 100). The stored z is not used; the point takes
    // R's min z.
    kel_vector position_in(const kel_vector& p) const { return {p.x * w + r.min.x, p.y * h + r.min.y, r.min.z}; }
    // A displacement has no origin, so R's corner is not subtracted: 50 along a width of 200 is
    // written as 0.25.
    kel_vector delta_out(const kel_vector& d) const { return {d.x / w, d.y / h, d.z}; }
    kel_vector delta_in(const kel_vector& d) const { return {d.x * w, d.y * h, 0}; }
    // A size belongs to neither axis, so it is measured against the mean of both sides: with sides
    // of 200 and 100 the mean is 150, and a font size of 15 is written as 0.1.
    double size_out(double s) const { return s / ((w + h) / 2); }
    double size_in(double s) const { return s * ((w + h) / 2); }
    kel_bounds box_out(const kel_bounds& b) const { return {position_out(b.min), position_out(b.max)}; }
    // position_in would set both corners to R's min z and flatten the box, so the two stored z
    // values are put back afterwards.
    kel_bounds box_in(const kel_bounds& b) const {
        kel_bounds out{position_in(b.min), position_in(b.max)};
        out.min.z = b.min.z;
        out.max.z = b.max.z;
        return out;
    }
};

// A null record, a null text and an empty text all come out as null, so callers need one test for
// "has no text".
const kel_string* text_of(const kel_gtext_record* record) {
    return record && record->text && record->text->length() > 0 ? record->text : nullptr;
}

// Where an object of the view stands: its layer and its 1-based position.
struct placed {
    kel_vect_object* object = nullptr;
    kel_vlayer* layer = nullptr;
    // 0 until the walk of the layer meets the object's node; to_data_tree leaves the item of an
    // object still at 0 empty.
    std::int32_t index = 0;
};

// ---- child readers: each answers whether the child exists with the type.

kel_data_tree* typed_child(const kel_data_tree& node, const char* name, kel_dt_type type) {
    // A child of another type counts as absent, so the readers below treat a mistyped value like a
    // missing one.
    kel_data_tree* child = node.find_child_named(name);
    return child && child->is_type(type) ? child : nullptr;
}

// Leaves out untouched when there is no such integer. from_data_tree relies on this, here and in
// the other readers, by passing in fields that already hold their defaults.
bool read_integer(const kel_data_tree& node, const char* name, std::int32_t& out) {
    const kel_data_tree* c = typed_child(node, name, kel_dt_integer);
    if (c) out = c->get_integer();
    return c != nullptr;
}

// For the settings that take 0, 1 or 2. The value goes through v first, so that a number outside
// that range, such as 7, is refused without reaching the field.
bool read_flag(const kel_data_tree& node, const char* name, std::int32_t& out) {
    std::int32_t v = 0;
    if (!read_integer(node, name, v) || v < 0 || v > 2) return false;
    out = v;
    return true;
}

bool read_boolean(const kel_data_tree& node, const char* name, bool& out) {
    const kel_data_tree* c = typed_child(node, name, kel_dt_boolean);
    if (c) out = c->get_boolean() != 0;
    return c != nullptr;
}

bool read_double(const kel_data_tree& node, const char* name, double& out) {
    const kel_data_tree* c = typed_child(node, name, kel_dt_double);
    if (c) out = c->get_double();
    return c != nullptr;
}

bool read_vector(const kel_data_tree& node, const char* name, kel_vector& out) {
    const kel_data_tree* c = typed_child(node, name, kel_dt_vector);
    const kel_vector* v = c ? c->vector_value() : nullptr;
    if (v) out = *v;
    return v != nullptr;
}

bool read_bounds(const kel_data_tree& node, const char* name, kel_bounds& out) {
    const kel_data_tree* c = typed_child(node, name, kel_dt_bounds);
    const kel_bounds* b = c ? c->bounds_value() : nullptr;
    if (b) out = *b;
    return b != nullptr;
}

// The text of a "string" child, or null.
const kel_string* read_string(const kel_data_tree& node, const char* name) {
    kel_data_tree* c = typed_child(node, name, kel_dt_string);
    return c ? c->get_string() : nullptr;
}

// False means that the string could not be made, not that the child is missing: a missing child is
// a normal "none" and leaves out as it was. An empty text is accepted whatever assign answers,
// since the new string then has nothing to receive.
bool read_owned_string(const kel_data_tree& node, const char* name, kel_owned<kel_string>& out) {
    const kel_string* text = read_string(node, name);
    if (!text) return true;
    out = kel_make<kel_string>();
    return out && (out->assign(text) || text->length() == 0);
}

// Returns the colour the child's value points to, not the value itself, so the result does not
// hang on the tree node. Without a readable child the caller's present colour is handed back.
const kel_color* read_fill_color(const kel_data_tree& node, const char* name, const kel_color* keep) {
    const kel_data_tree* c = typed_child(node, name, kel_dt_fill_color);
    const kel_gfill_color* v = c ? c->fill_color_value() : nullptr;
    return v ? v->color : keep;
}

const kel_color* read_stroke_color(const kel_data_tree& node, const char* name, const kel_color* keep) {
    const kel_data_tree* c = typed_child(node, name, kel_dt_stroke_color);
    const kel_gstroke_color* v = c ? c->stroke_color_value() : nullptr;
    return v ? v->color : keep;
}

// ---- child writers

bool write_fill_color(kel_data_tree& node, const char* name, const kel_color* color) {
    // No colour is written as no child: reading it back keeps "none".
    if (!color) return true;
    kel_gfill_color value;
    value.set_color(color);
    kel_data_tree* c = node.child_for(name);
    return c && c->set_fill_color(&value);
}

bool write_stroke_color(kel_data_tree& node, const char* name, const kel_color* color) {
    if (!color) return true;
    kel_gstroke_color value;
    value.set_color(color);
    kel_data_tree* c = node.child_for(name);
    return c && c->set_stroke_color(&value);
}

bool write_bounds(kel_data_tree& node, const char* name, const kel_bounds& box) {
    kel_data_tree* c = node.child_for(name);
    return c && c->set_bounds(box);
}

// An empty text writes no child and still counts as success, so null and empty read back alike, as
// none. False is left for a real failure to write.
bool write_text(kel_data_tree& node, const char* name, const kel_string* text) {
    return !text || text->length() == 0 || node.set_child_string(name, text);
}

// A new untyped list node without a name.
kel_data_tree* new_list_node() {
    // The list type matters to the readers: from_data_tree skips items that are not untyped lists,
    // and replay_undo_records stops at a record that is not one.
    kel_data_tree* node = kel_create<kel_data_tree>();
    if (node && !node->set_list_type(kel_dt_untyped_list)) {
        kel_object::discard(node);
        return nullptr;
    }
    return node;
}

// Takes over the child in either case: it ends up in the parent or is discarded, and the caller
// must not free it. A null child gives false, so the result of new_list_node can be passed in
// unchecked.
bool adopt_child(kel_data_tree& parent, kel_data_tree* child) {
    if (!child) return false;
    if (parent.add_child(child)) return true;
    kel_object::discard(child);
    return false;
}

}  // namespace

// ==================================================================== writing

kel_data_tree* kel_wxdom_undo::to_data_tree() const {
    // Owned until the release at the end, so an early return or a failed step frees the whole
    // partial tree, adopted items included.
    kel_owned<kel_data_tree> node(new_list_node());
    if (!node || !view) return nullptr;
    const relative_frame frame(*view);
    kel_data_tree& n = *node;
    bool ok = n.set_child_integer("undoaction", kind) && n.set_child_boolean("is_cut", is_cut);
    kel_data_tree* items = ok ? new_list_node() : nullptr;
    if (items) items->set_name("objects_list");
    // items remains usable after this because the tree owns it now. When it could not be made, ok
    // turns false here, which keeps the loop below from dereferencing a null pointer.
    ok = ok && adopt_child(n, items);

    // The record's objects with their layer and position: the objects by
    // key (one walk at most), then their positions, each layer concerned
    // walked once by its nodes.
    std::unordered_map<std::int32_t, placed> where;
    if (ok && !keys.empty()) {
        const std::vector<kel_vect_object*> found = find_objects();
        std::unordered_map<const kel_list_node*, placed*> by_node;
        std::vector<kel_vlayer*> layers;
        for (kel_vect_object* o : found) {
            const kel_gdisplay* d = o->get_display();
            if (!d->layer || !d->layer->objects || !d->node) continue;
            // A key listed twice yields one entry; the second is not fresh and is skipped. The
            // address of the entry is kept in by_node, which is sound because an unordered_map
            // does not move its elements when it grows.
            auto [at, fresh] = where.emplace(d->order, placed{o, d->layer, 0});
            if (!fresh) continue;
            by_node.emplace(d->node, &at->second);
            if (std::find(layers.begin(), layers.end(), d->layer) == layers.end()) layers.push_back(d->layer);
        }
        for (kel_vlayer* layer : layers) {
            std::int32_t index = 0;
            // Counts the layer's nodes, including those the record does not name, because the
            // index is a place in the whole layer. In a layer holding A, B and C, a record naming
            // just C gets index 3.
            for (kel_list_node* ln = layer->objects->first_node(); ln; ln = layer->objects->next_node(ln)) {
                ++index;
                if (const auto at = by_node.find(ln); at != by_node.end()) at->second->index = index;
            }
        }
    }
    for (std::size_t i = 0; ok && i < keys.size(); ++i) {
        kel_data_tree* item = new_list_node();
        // Adopted before it is filled, so that a failure further on leaves nothing to free by
        // hand. One item is made per key, even for an object that is not found.
        ok = adopt_child(*items, item);
        const auto at = where.find(keys[i]);
        // An item without an object stays without "index". On reading, that is what tells an
        // object that was already unknown when written from one that has gone missing since.
        if (!ok || at == where.end() || at->second.index == 0) continue;
        const placed& p = at->second;
        kel_data_tree& it = *item;
        // The index is the position at the moment of writing. A removal therefore has to be
        // written before it is applied: afterwards find_objects leaves its objects out and the
        // items stay empty.
        ok = write_text(it, "layer_name", text_of(p.layer->get_name())) &&
             write_text(it, "id", text_of(p.object->get_id())) && it.set_child_integer("index", p.index);
        if (ok && kind == undo_kind_add) {
            ok = it.set_child_integer("added_object_type", added_object_type) &&
                 it.set_child_vector("startpos", frame.position_out(start_position)) &&
                 it.set_child_vector("endpos", frame.position_out(end_position));
            // Written directly and not through write_text, so an empty text is not left out here.
            if (ok && added_object_type == mode_draw_text) ok = it.set_child_string("user_string", &user_string);
            if (ok && added_object_type == mode_draw_image) ok = it.set_child_path("image_path", &image_path);
        }
        if (ok && kind == undo_kind_attributes && apply_image_bitmap) ok = it.set_child_path("image_path", &image_path);
        // The boxes run parallel to keys, so i serves both. The size tests cover a record whose
        // boxes were not filled for each key.
        if (ok && kind == undo_kind_rescale && i < boxes_before.size() && i < boxes_after.size())
            ok = write_bounds(it, "box_before", frame.box_out(boxes_before[i])) &&
                 write_bounds(it, "box_after", frame.box_out(boxes_after[i]));
        if (ok && kind == undo_kind_identity) {
            if (i < ids_before.size()) ok = write_text(it, "id_before", ids_before[i].get());
            if (ok && i < names_before.size()) ok = write_text(it, "name_before", names_before[i].get());
        }
    }

    // From here on the values are written whatever the kind, so a reader meets the same fields in
    // a move as in an attribute change. The chain stops at the first write that fails.
    ok = ok && n.set_child_vector("delta", frame.delta_out(delta)) &&
         n.set_child_integer("apply_color_fill", apply_color_fill) &&
         n.set_child_integer("apply_hatch_fill", apply_hatch_fill) &&
         n.set_child_integer("apply_color_stroke", apply_color_stroke) &&
         n.set_child_boolean("leave_strokecolor", leave_stroke_color) &&
         n.set_child_boolean("leave_strokethick", leave_stroke_thickness) &&
         n.set_child_boolean("leave_curve", leave_curve) && n.set_child_boolean("apply_font_color", apply_font_color) &&
         n.set_child_integer("apply_font_bckgrdcolor", apply_font_bckgrdcolor) &&
         n.set_child_boolean("apply_font_text", apply_font_text) &&
         n.set_child_boolean("apply_font_angle", apply_font_angle) &&
         n.set_child_boolean("apply_image_size", apply_image_size) &&
         n.set_child_boolean("apply_image_bitmap", apply_image_bitmap) && write_fill_color(n, "fillcolor", fill_color);
    if (ok && fill_hatch) {
        kel_data_tree* c = n.child_for("fillhatch");
        ok = c && c->set_hatch(fill_hatch.get());
    }
    ok = ok && n.set_child_double("strokethick", stroke_thickness) && n.set_child_double("curve", curve) &&
         write_stroke_color(n, "strokecolor", stroke_color);
    // The font is referenced and not owned, so its descriptor is saved, and the reader looks it up
    // again in the font catalogue.
    if (ok && font && font->descriptor.length() > 0) ok = n.set_child_string("chosen_font", &font->descriptor);
    ok = ok && write_stroke_color(n, "fontcolor", font_color) &&
         write_fill_color(n, "fontbckgrdcolor", font_background_color) &&
         n.set_child_double("fontsize", frame.size_out(font_size)) && write_text(n, "fonttext", &font_text) &&
         n.set_child_double("fontangle", font_angle);
    // The new-scale tool's and the identity edit's own values.
    if (ok && kind == undo_kind_rescale)
        ok = write_bounds(n, "extent_before", frame.box_out(extent_before)) &&
             write_bounds(n, "extent_after", frame.box_out(extent_after));
    if (ok && kind == undo_kind_identity)
        ok = write_text(n, "id_after", id_after.get()) && write_text(n, "name_after", name_after.get());
    // The unselection of a click, undone with the selection before it.
    if (ok && pairs_with_previous) ok = n.set_child_boolean("pairs_with_previous", 1);
    return ok ? node.release() : nullptr;
}

// ==================================================================== reading

bool kel_wxdom_undo::from_data_tree(kel_data_tree& node) {
    if (!view) return false;
    const relative_frame frame(*view);
    // Starts as the record's present kind, so a missing child changes nothing. A number outside
    // the enum, such as 12, is not taken over either: a record made with kind 0 stays at 0 and is
    // refused just below.
    std::int32_t k = kind;
    if (read_integer(node, "undoaction", k) && k >= undo_kind_none && k <= undo_kind_identity)
        kind = static_cast<kel_undo_kind>(k);
    // A record of no known kind may have changed anything.
    if (kind == undo_kind_none) return false;
    (void)read_boolean(node, "is_cut", is_cut);
    (void)read_boolean(node, "pairs_with_previous", pairs_with_previous);
    if (kel_vector d; read_vector(node, "delta", d)) delta = frame.delta_in(d);
    (void)read_flag(node, "apply_color_fill", apply_color_fill);
    (void)read_flag(node, "apply_hatch_fill", apply_hatch_fill);
    (void)read_flag(node, "apply_color_stroke", apply_color_stroke);
    (void)read_boolean(node, "leave_strokecolor", leave_stroke_color);
    (void)read_boolean(node, "leave_strokethick", leave_stroke_thickness);
    (void)read_boolean(node, "leave_curve", leave_curve);
    (void)read_boolean(node, "apply_font_color", apply_font_color);
    (void)read_flag(node, "apply_font_bckgrdcolor", apply_font_bckgrdcolor);
    (void)read_boolean(node, "apply_font_text", apply_font_text);
    (void)read_boolean(node, "apply_font_angle", apply_font_angle);
    (void)read_boolean(node, "apply_image_size", apply_image_size);
    (void)read_boolean(node, "apply_image_bitmap", apply_image_bitmap);
    fill_color = read_fill_color(node, "fillcolor", fill_color);
    if (const kel_data_tree* c = typed_child(node, "fillhatch", kel_dt_hatch)) (void)set_fill_hatch(c->hatch_value());
    (void)read_double(node, "strokethick", stroke_thickness);
    (void)read_double(node, "curve", curve);
    stroke_color = read_stroke_color(node, "strokecolor", stroke_color);
    if (const kel_string* f = read_string(node, "chosen_font")) font = kel_font_find(f);
    font_color = read_stroke_color(node, "fontcolor", font_color);
    font_background_color = read_fill_color(node, "fontbckgrdcolor", font_background_color);
    if (double s = 0; read_double(node, "fontsize", s)) font_size = frame.size_in(s);
    if (const kel_string* t = read_string(node, "fonttext")) (void)set_font_text(t);
    (void)read_double(node, "fontangle", font_angle);
    if (kel_bounds b; read_bounds(node, "extent_before", b)) extent_before = frame.box_in(b);
    if (kel_bounds b; read_bounds(node, "extent_after", b)) extent_after = frame.box_in(b);
    if (!read_owned_string(node, "id_after", id_after) || !read_owned_string(node, "name_after", name_after))
        return false;

    const kel_data_tree* items = typed_child(node, "objects_list", kel_dt_untyped_list);
    // Without items an addition has nothing to make again. The other kinds are accepted with no
    // keys, and so concern no object.
    if (!items) return kind != undo_kind_add;

    // The objects of each named layer by position, built once per layer.
    std::unordered_map<const kel_vlayer*, std::vector<kel_vect_object*>> positions;
    // Finds a layer by name, walking the view's layers in order: when two bear the same name, the
    // first one wins. An unnamed layer is not found, since text_of gives null for it.
    auto layer_named = [this](const kel_string* name) -> kel_vlayer* {
        if (!name || name->length() == 0) return nullptr;
        const kel_list& layers = view->get_layers();
        for (kel_list_node* ln = layers.first_node(); ln; ln = layers.next_node(ln)) {
            kel_vlayer* layer = kel_view_model::layer_of(ln);
            const kel_string* own = layer ? text_of(layer->get_name()) : nullptr;
            if (own && own->equals(name)) return layer;
        }
        return nullptr;
    };
    // Set by the first object copied. The buffer is thus emptied once per record and not once per
    // object, and it keeps its former content when the record finds none of its objects.
    bool copy_started = false;
    for (std::uint32_t i = 1; i <= items->child_count(); ++i) {
        kel_data_tree* item = items->child_at(i);
        if (!item || !item->is_type(kel_dt_untyped_list)) continue;
        const kel_string* layer_name = read_string(*item, "layer_name");
        const kel_string* id = read_string(*item, "id");
        std::int32_t index = no_index;
        const bool names_an_object = read_integer(*item, "index", index);
        kel_vlayer* layer = layer_named(layer_name);

        if (kind == undo_kind_add) {
            // The object is made again rather than looked for.
            std::int32_t type = 0;
            (void)read_integer(*item, "added_object_type", type);
            // Type 0, which is also what a missing value gives, stands for a paste; other types
            // are drawn objects.
            added_object_type = type;
            if (!layer || !layer->objects) return false;
            // Held until this branch returns, so that making the objects, adding them and
            // selecting them happen under one hold of the layer lock.
            kel_layers_guard hold(*view);
            if (type == 0) {
                // A paste: the copy buffer once more, whatever the number of
                // items.
                if (!view->copy_buffer || view->copy_buffer->count() == 0) return false;
                // Cloned because the buffer must survive: a later record may paste it again.
                kel_owned<kel_vect_list> copies(view->copy_buffer->clone());
                if (!copies) return false;
                view->style_pasted_copies(*copies, *layer);
                view->add_objects_to_layer(layer->number, copies.get());
                std::vector<kel_vect_object*> pasted;
                keys.clear();
                for (kel_vect_object* o : *copies) {
                    const kel_gdisplay* d = o->get_display();
                    // A copy that has no layer after the call was not taken into the view. It
                    // still belongs to this function, and it would leak once the list is emptied
                    // below.
                    if (!d || !d->layer) {
                        kel_object::discard(o);
                        continue;
                    }
                    pasted.push_back(o);
                    keys.push_back(d->order);
                }
                // The view holds the remaining copies now. The list has to let go of them before
                // it is destroyed at the end of the block, or the objects would have two owners.
                copies->remove_all();
                view->unselect_all(true, false, true);
                view->select_list(true, pasted, true, false, true, false);
                // Leaves the loop at the first item. Keys were refilled from the pasted objects,
                // so their number follows the copy buffer and not the saved items.
                return true;
            }
            if (kel_vector p; read_vector(*item, "startpos", p)) start_position = frame.position_in(p);
            if (kel_vector p; read_vector(*item, "endpos", p)) end_position = frame.position_in(p);
            kel_owned<kel_vimage> picture;
            if (type == mode_draw_text) {
                if (const kel_string* words = read_string(*item, "user_string")) (void)user_string.assign(words);
            } else if (type == mode_draw_image) {
                const kel_data_tree* c = typed_child(*item, "image_path", kel_dt_path);
                if (!c || !c->path_value() || !image_path.assign(c->path_value())) return false;
                // Loaded before the view is touched. The selection and the layers change only once
                // the object exists and is in its list, so a failure up to there leaves the view
                // as it was.
                picture = kel_map_view::load_picture_file(image_path);
                if (!picture) return false;
            }
            kel_vect_object* object =
                view->make_drawn_object(type, start_position, end_position,
                                        type == mode_draw_text ? &user_string : nullptr, std::move(picture));
            // Polylines and polygons keep no vertices: they cannot be made.
            if (!object) return false;
            auto list = kel_make<kel_vect_list>();
            // Until append succeeds nothing else owns the object, hence the discard on failure.
            if (!list || !list->append(object)) {
                kel_object::discard(object);
                return false;
            }
            view->unselect_all(true, false, true);
            view->add_objects_to_layer(layer->number, list.get());
            list->remove_all();
            const kel_gdisplay* d = object->get_display();
            if (!d || !d->layer) {
                kel_object::discard(object);
                return false;
            }
            kel_vect_object* one[] = {object};
            view->select_list(true, one, true, false, true, false);
            // The object made here has a new display key, so the record has to name that one for
            // undo to find it.
            keys.assign(1, d->order);
            return true;
        }

        // The object at its position, provided it still bears its
        // identifier.
        kel_vect_object* object = nullptr;
        if (layer && layer->objects && index >= 1) {
            // The layer's objects are laid out once, for direct access by position. The table
            // stays valid for the whole loop because the kinds that get this far add nothing to
            // the layers and remove nothing while being read; applying the record comes later.
            auto [at, fresh] = positions.try_emplace(layer);
            if (fresh)
                for (kel_vect_object* o : *layer->objects) at->second.push_back(o);
            // no_index exceeds the size, so an item without an index finds nothing here.
            if (static_cast<std::size_t>(index) <= at->second.size()) {
                kel_vect_object* candidate = at->second[static_cast<std::size_t>(index) - 1];
                const kel_string* own = candidate ? text_of(candidate->get_id()) : nullptr;
                // An item saved without an identifier is matched by position alone. With index 3
                // and an identifier, the third object must still bear that identifier; otherwise
                // it counts as not found, and no other position is tried.
                const bool same_id = !id || id->length() == 0 || (own && own->equals(id));
                if (same_id) object = candidate;
            }
        }
        if (!object) {
            // A copy or a removal that misses an object would leave later
            // positions off by one.
            if (names_an_object && (kind == undo_kind_copy || kind == undo_kind_delete)) return false;
            continue;
        }
        keys.push_back(object->get_display()->order);
        // One picture serves the whole record, so loading stops at the first item that gives one.
        // After a failed load image is still null, and the next item gets its turn.
        if (kind == undo_kind_attributes && apply_image_bitmap && !image) {
            if (const kel_data_tree* c = typed_child(*item, "image_path", kel_dt_path);
                c && c->path_value() && image_path.assign(c->path_value())) {
                // A picture that cannot be read changes nothing.
                if (kel_owned<kel_vimage> picture = kel_map_view::load_picture_file(image_path))
                    set_image(picture.get());
            }
        }
        // The buffer is filled while reading because applying a copy does nothing, and because a
        // cut's objects are still in their layer at this point. A paste read after this record
        // clones what is gathered here.
        if (kind == undo_kind_copy || (kind == undo_kind_delete && is_cut)) {
            kel_layers_guard hold(*view);
            if (!view->copy_buffer) view->copy_buffer = kel_make<kel_vect_list>();
            if (!view->copy_buffer) return false;
            if (!copy_started) view->copy_buffer->delete_all();
            copy_started = true;
            kel_vect_object* copy = object->clone();
            if (copy && !view->copy_buffer->append(copy)) kel_object::discard(copy);
        }
        if (kind == undo_kind_rescale) {
            kel_bounds before, after;
            if (!read_bounds(*item, "box_before", before) || !read_bounds(*item, "box_after", after)) {
                // Takes back the key pushed above: keys and the two box lists must stay the same
                // length, since they are matched by place.
                keys.pop_back();
                continue;
            }
            boxes_before.push_back(frame.box_in(before));
            boxes_after.push_back(frame.box_in(after));
        }
        if (kind == undo_kind_identity) {
            kel_owned<kel_string> id_was, name_was;
            if (!read_owned_string(*item, "id_before", id_was) || !read_owned_string(*item, "name_before", name_was))
                return false;
            // Pushed even when null, so that the entry at place i belongs to the key at place i;
            // an object without identifier or name keeps its empty place.
            ids_before.push_back(std::move(id_was));
            names_before.push_back(std::move(name_was));
        }
    }
    // An addition returns from inside the loop, so it gets here only when no item was a list, and
    // then nothing was made.
    return kind != undo_kind_add;
}

// ==================================================================== the view's saved list

bool kel_map_view::save_undo_records(kel_data_tree& into) {
    const kel_data_tree* mirror = undo_list.mirror();
    // A mirror with another number of records than the list, as when mirroring was switched off
    // for a while, would replay a different history, so nothing is saved.
    if (!mirror || mirror->child_count() != undo_list.count()) return false;
    kel_data_tree* copy = const_cast<kel_data_tree*>(mirror)->clone();
    if (!copy) return false;
    // The old list goes only once the copy exists, so running out of memory while cloning leaves
    // the saved one in place.
    if (kel_data_tree* old = into.find_child_named("undoactions_list")) (void)into.delete_child(old);
    if (!adopt_child(into, copy)) return false;
    return into.set_child_integer("current_undoaction", static_cast<std::int32_t>(undo_list.position()));
}

std::size_t kel_map_view::replay_undo_records(kel_data_tree& saved) {
    const kel_data_tree* list = typed_child(saved, "undoactions_list", kel_dt_untyped_list);
    if (!list) return 0;
    std::int32_t current = 0;
    (void)read_integer(saved, "current_undoaction", current);
    // Every record is read in the state the records before it leave, as it
    // was written: those after the saved position too, so that the redo
    // tail finds its objects. They are taken back right after.
    const std::size_t first = undo_list.count();
    std::size_t rebuilt = 0;
    for (std::uint32_t i = 1; i <= list->child_count(); ++i) {
        kel_data_tree* child = list->child_at(i);
        // Stops instead of skipping: the records that follow name positions in the state this one
        // would have left. What was rebuilt before it is kept.
        if (!child || !child->is_type(kel_dt_untyped_list)) break;
        auto record = kel_make<kel_wxdom_undo>(this, undo_kind_none);
        if (!record || !record->from_data_tree(*child)) break;
        // Stays valid after the move below, because the list takes over the owning pointer and the
        // record itself does not change place.
        kel_wxdom_undo* r = record.get();
        undo_list.truncate(undo_list.position_);
        // Comes before apply because the record's tree is written here: a removal applied first
        // would no longer find its objects to describe.
        undo_list.append(std::move(record));
        undo_list.position_ = undo_list.records_.size();
        // An addition was made by reading it.
        if (r->kind != undo_kind_add) r->apply(true);
        ++rebuilt;
    }
    // The clamp covers a replay that stopped early. With five records saved and position 3, all
    // rebuilt into an empty list, this is 3; had only two been rebuilt, it is 2 and nothing is
    // taken back.
    const std::size_t in_effect =
        first + static_cast<std::size_t>(std::clamp<std::int32_t>(current, 0, static_cast<std::int32_t>(rebuilt)));
    while (undo_list.position_ > in_effect) {
        // Reverted from the last record to the first, as each expects the state it left. In the
        // example above the fifth and then the fourth are undone; both stay in the list, ready for
        // redo.
        undo_list.records_[undo_list.position_ - 1]->apply(false);
        --undo_list.position_;
    }
    return rebuilt;
}
