/*
 * Keeps what a representation draws and its legend, and moves the drawing's objects between the
 * module, the page and a set of reusable spares. A clearing empties the results and takes a new
 * shape number; the derived compute then fills the drawing, and copy_drawing either clones it or
 * gives its nodes away. After that the module has only the box until map_drawing makes the objects
 * again. Spares are used strictly front to back, so copy_of and append must alternate. The rest
 * saves parameters and writes the module's map, basemap and layer entries into a web package.
 */
#include "modules/area/prj/mod_prj.h"

#include <atomic>
#include <new>
#include <typeinfo>

#include "base/containers/typed_array.h"
#include "base/io/path.h"
#include "base/text/intern.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "modules/area/prj/legend_tree.h"

namespace {

// The first child (named child_name, when given) whose string child
// `key` equals the value.
kel_data_tree* child_with_string(kel_data_tree* parent, const char* child_name, const char* key,
                                 const kel_string* value) {
    // A null parent is a plain miss, so a lookup can pass on the result of an earlier one without
    // testing it.
    if (!parent || !value) return nullptr;
    // Names are interned, so the loop compares them by pointer. A name that cannot be interned
    // ends the search; going on with a null here would match children of any name.
    const kel_string* wanted = child_name ? kel_intern_string(child_name) : nullptr;
    if (child_name && !wanted) return nullptr;
    // The value as a tree stores it (a double quote becomes a single one),
    // so that a name holding one still finds its entry.
    kel_data_tree as_stored;
    // From here the value points into as_stored, which therefore has to live until the loop is
    // over.
    if (!as_stored.set_string(value) || !as_stored.get_string()) return nullptr;
    value = as_stored.get_string();
    // Child positions are 1-based. A child that lacks the key, or holds another type under it, is
    // passed over and the search goes on.
    for (std::uint32_t i = 1; i <= parent->child_count(); ++i) {
        kel_data_tree* child = parent->child_at(i);
        if (wanted && child->name != wanted) continue;
        kel_data_tree* text = child->find_child_named(key);
        if (!text || !text->is_type(kel_dt_string)) continue;
        const kel_string* stored = text->get_string();
        if (stored && stored->equals(value)) return child;
    }
    return nullptr;
}

// The next drawing shape number of the process; never 0.
std::uint64_t next_drawing_shape() {
    static std::atomic<std::uint64_t> shapes{0};
    // fetch_add returns the number before the addition, so the first call gives 1 and the second
    // 2. Relaxed order is enough because the number only has to be unique and guards no other
    // data.
    return shapes.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace

void tq_owned_objects_deleter::operator()(kel_vect_list* list) const {
    if (!list) return;
    // The objects go while the list can still reach them.
    list->delete_all();
    kel_object::discard(list);
}

tq_object_list tq_make_object_list() { return tq_object_list(kel_create<kel_vect_list>()); }

tq_spare_objects::tq_spare_objects() : spares_(kel_make<kel_vect_list>()) {}

tq_spare_objects::~tq_spare_objects() { discard_all(); }

void tq_spare_objects::take_all(kel_vect_list& list) {
    if (!spares_) {
        list.delete_all();  // nowhere to keep them: they go as before
        return;
    }
    // With no spares held, swapping moves the whole chain and leaves the empty one in the list.
    // Otherwise the nodes are moved one by one to the end, which keeps the older spares first.
    if (spares_->count() == 0) {
        spares_->swap_nodes(list);
        return;
    }
    while (kel_list_node* node = list.take_first_node()) (void)spares_->append_node(node);
    list.remove_all();
}

void tq_spare_objects::take_list(kel_vect_list* list) {
    if (!list) return;
    // Only the nodes of the adopted list matter later: its key and side tables never reach a copy,
    // because return_all and append move nodes alone.
    if (spares_ && spares_->count() == 0) {
        spares_.reset(list);
        return;
    }
    take_all(*list);
    kel_object::discard(list);
}

// Looks at the next spare without taking it, so copy_of and the append after it see the same
// object.
kel_vect_object* tq_spare_objects::front() {
    if (!spares_) return nullptr;
    // A node without object gives no spare: it goes.
    while (spares_->first_node() && !spares_->first_object()) spares_->remove_node(spares_->first_node());
    return spares_->first_object();
}

// The spare stays in the set until append moves it. Append or drop each copy before asking for the
// next, or the next one may be made in the same object. When clone_into returns a new object
// instead, the spare stays first in line.
kel_vect_object* tq_spare_objects::copy_of(const kel_vect_object& object) { return object.clone_into(front()); }

bool tq_spare_objects::append(kel_vect_list& list, kel_vect_object* copy) {
    if (!copy) return false;
    // The address tells the two kinds of copy apart: the front spare moves with its node, while
    // any other object needs a new node.
    if (copy == front()) return list.append_node(spares_->take_first_node()) != nullptr;
    return list.append_object(copy) != nullptr;
}

kel_vect_list* tq_empty_copy_of_list(const kel_vect_list& list) {
    kel_vect_list* copy = kel_create<kel_vect_list>();
    if (!copy) return nullptr;
    copy->set_projection_key(list.projection_key);
    copy->header_flag = list.header_flag;
    if (!copy->parameters->assign(*list.parameters) || !copy->info_codes->assign(*list.info_codes) ||
        !copy->info_texts->assign(*list.info_texts)) {
        // No object has been added yet, so discarding the list alone is enough.
        kel_object::discard(copy);
        return nullptr;
    }
    return copy;
}

// An object that is null, cannot be cloned or cannot be appended is left out, so the result may be
// shorter than the source: five objects with one that cannot be cloned give four. repaint_copies
// later refuses such a copy by its count.
kel_vect_list* tq_spare_objects::copy_of_list(const kel_vect_list& list) {
    kel_vect_list* copy = tq_empty_copy_of_list(list);
    if (!copy) return nullptr;
    for (const kel_vect_object* o : list) {
        kel_vect_object* made = o ? copy_of(*o) : nullptr;
        if (made && !append(*copy, made)) kel_object::discard(made);
    }
    return copy;
}

void tq_spare_objects::return_all(kel_vect_list& list) {
    if (!spares_) return;
    if (list.count() == 0) {
        list.swap_nodes(*spares_);
        return;
    }
    while (kel_list_node* node = spares_->take_first_node()) (void)list.append_node(node);
    spares_->remove_all();
}

void tq_spare_objects::discard_all() {
    if (spares_) spares_->delete_all();
}

std::size_t tq_spare_objects::size() const {
    std::size_t objects = 0;
    // Counts objects, not nodes: three nodes of which one is empty give 2.
    if (spares_)
        for (const kel_vect_object* o : *spares_) objects += o != nullptr;
    return objects;
}

tq_mod_prj::tq_mod_prj(dg_mod_group* group)
    : tq_mod_gen(group),
      drawing_(tq_make_object_list()),
      drawing_shape_(next_drawing_shape()),
      graphics_(tq_make_object_list()),
      legend_(kel_make<kel_data_tree>()) {
    set_codes(dg_family::representation, dg_module_type::none);
    // A failed allocation only marks the module invalid, so the methods still test these pointers
    // before use.
    if (!drawing_ || !graphics_ || !legend_) valid = false;
}

tq_mod_prj::~tq_mod_prj() = default;

void tq_mod_prj::declare_ports() {
    // The base goes first, so that the type and totals set here are the ones that stay.
    tq_mod_gen::declare_ports();
    set_output_type(dg_data_type::drawing);
    set_input_totals(0, 0);
}

bool tq_mod_prj::compute() { return true; }

// Leaves the drawing and its shape number alone, so a legend can be rebuilt without making the
// page's copies out of date.
void tq_mod_prj::clear_legend() {
    if (graphics_) graphics_->delete_all();
    if (legend_) legend_->remove_all();
}

// The old shape number and the handed-over state are lost here. A compute that only repaints has
// to read both beforehand and put them back afterwards with keep_drawing_shape and
// keep_handed_over: shape 7 may become 12 here and is then set to 7 again.
void tq_mod_prj::clear_results() {
    tq_mod_gen::clear_results();
    if (graphics_) graphics_->delete_all();
    if (drawing_) drawing_->delete_all();
    handed_over_ = false;
    drawing_shape_ = next_drawing_shape();
    if (legend_) legend_->remove_all();
}

// ---- the drawing handed over

kel_vect_list* tq_mod_prj::map_drawing() const {
    if (handed_over_ && drawing_) {
        // The flag drops before the remake and stays down if that fails. Later calls then return
        // the emptied list without another try, and a reader never meets a half-made drawing.
        handed_over_ = false;
        tq_spare_objects none;
        if (!remake_drawing(*drawing_, none)) drawing_->delete_all();
    }
    return drawing_.get();
}

const kel_bounds* tq_mod_prj::drawing_bounds() const {
    if (!drawing_) return nullptr;
    return handed_over_ ? &handed_bounds_ : &drawing_->bounds;
}

// Goes with can_hand_over_drawing: a class that overrides that one to answer true must override
// this too, or its drawing comes back empty after the first hand-over.
bool tq_mod_prj::remake_drawing(kel_vect_list&, tq_spare_objects&) const { return false; }

// Has three outcomes: an object-by-object copy when the module cannot remake its drawing, a remade
// copy when the drawing is already away, and otherwise the drawing's own nodes. The last one
// leaves the spares untouched.
kel_vect_list* tq_mod_prj::copy_drawing(tq_spare_objects& spares) {
    if (!drawing_) return nullptr;
    if (!handed_over_ && !can_hand_over_drawing()) return spares.copy_of_list(*drawing_);
    kel_vect_list* copy = tq_empty_copy_of_list(*drawing_);
    if (!copy) return nullptr;
    if (handed_over_) {
        // Already the page's: this copy is made again, in the spares.
        if (!remake_drawing(*copy, spares)) {
            copy->delete_all();
            kel_object::discard(copy);
            return nullptr;
        }
        return copy;
    }
    // The box is saved before the swap, since afterwards drawing_ holds the empty chain of the new
    // list.
    handed_bounds_ = drawing_->bounds;
    copy->swap_nodes(*drawing_);
    handed_over_ = true;
    return copy;
}

namespace {

// The same lengths (32-bit floats in the nodes' data words) in the same
// order; a missing list holds none.
bool same_lengths(const kel_list* a, const kel_list* b) {
    // Compares the stored words, not float values, so 0.0 and -0.0 count as different; that costs
    // one needless set and nothing more.
    const kel_list_node* m = a ? a->first_node() : nullptr;
    const kel_list_node* n = b ? b->first_node() : nullptr;
    for (; m && n; m = a->next_node(m), n = b->next_node(n))
        if (m->data != n->data) return false;
    // Both lists must end together: 5, 3 against 5, 3, 1 agrees on two nodes and still fails here.
    return !m && !n;
}

// The copy takes the source's stroke and fill colours, dash, hatch and
// gradient (or loses its own), as a copy made of the source has them; a
// record that already holds the source's values is left alone.
void repaint_copy(kel_vect_object& copy, const kel_vect_object& source) {
    // Each attribute follows the same pattern: set it when the source has one that differs, remove
    // it when only the copy has one. The gradient is set without a comparison.
    if (const kel_gstroke_color* stroke = source.get_stroke_color()) {
        const kel_gstroke_color* own = copy.get_stroke_color();
        if (!own || own->color != stroke->color) copy.set_stroke_color(stroke->color);
    } else if (copy.get_stroke_color()) {
        copy.remove_stroke_color();
    }
    if (const kel_gfill_color* fill = source.get_fill_color()) {
        const kel_gfill_color* own = copy.get_fill_color();
        if (!own || own->color != fill->color) copy.set_fill_color(fill->color);
    } else if (copy.get_fill_color()) {
        copy.remove_fill_color();
    }
    if (const kel_gdash* dash = source.get_dash()) {
        const kel_gdash* own = copy.get_dash();
        if (!own || !same_lengths(own->desc_list, dash->desc_list)) copy.set_dash(dash->desc_list);
    } else if (copy.get_dash()) {
        copy.remove_dash();
    }
    if (const kel_ghatch* hatch = source.get_hatch()) {
        const kel_ghatch* own = copy.get_hatch();
        if (!own || own->angle1 != hatch->angle1 || own->angle2 != hatch->angle2 || own->is_weft != hatch->is_weft ||
            !same_lengths(own->desc_list1, hatch->desc_list1) || !same_lengths(own->desc_list2, hatch->desc_list2))
            copy.set_hatch(hatch->angle1, hatch->angle2, hatch->desc_list1, hatch->desc_list2, hatch->is_weft);
    } else if (copy.get_hatch()) {
        copy.remove_hatch();
    }
    if (const kel_ggrad* gradient = source.get_gradient())
        copy.set_gradient(gradient->kind, gradient->centre, gradient->positions, gradient->colors);
    else if (copy.get_gradient())
        copy.remove_gradient();
}

}  // namespace

bool tq_mod_prj::repaint_copies(kel_vect_list& copies) const {
    const kel_vect_list* drawing = drawing_.get();
    // A drawing handed over has no objects here to read colours from, so the base refuses. Equal
    // counts also guarantee that the second list does not run out during the walk.
    if (!drawing || handed_over_ || copies.count() != drawing->count()) return false;
    kel_list_node* node = drawing->first_node();
    for (kel_vect_object* copy : copies) {
        const kel_vect_object* source = kel_vect_list::get_node_data(node);
        // typeid compares the exact class, so an object of a derived class does not pass for its
        // base. The corners must match exactly, without tolerance.
        if (!copy || !source || typeid(*copy) != typeid(*source) || !(copy->bounds.min == source->bounds.min) ||
            !(copy->bounds.max == source->bounds.max))
            return false;
        repaint_copy(*copy, *source);
        node = drawing->next_node(node);
    }
    return true;
}

void tq_mod_prj::build_legend() { clear_legend(); }

kel_bounds tq_mod_prj::parent_map_bounds() {
    kel_bounds box;
    bool first = true;
    for (tq_mod_gen* parent : parent_modules()) {
        const kel_vect_list* map = parent->results().map().list();
        if (!map) continue;
        // The first map replaces the default box instead of extending it, so the default corners
        // take no part in the union. Maps spanning x 10 to 20 and 30 to 40 give 10 to 40.
        if (first)
            box = map->bounds;
        else
            box.extend_to_bounds(map->bounds);
        first = false;
    }
    return box;
}

kel_data_tree* tq_mod_prj::save_parameters() {
    // The tree is owned until release, so each early return disposes of a partly filled one.
    kel_owned<kel_data_tree> root(tq_mod_gen::save_parameters());
    if (!root || !root->set_child_vector("caption_origin", legend_origin_)) return nullptr;
    if (is_done()) {
        kel_data_tree* bounds = root->child_for("map_bounds");
        if (!bounds || !bounds->set_bounds(parent_map_bounds())) return nullptr;
    }
    return root.release();
}

bool tq_mod_prj::load_parameters(kel_data_tree* tree) {
    if (!tree) return false;
    (void)tq_mod_gen::load_parameters(tree);
    kel_data_tree* origin = tree->find_child_named("caption_origin");
    // The base's result is ignored above, so the origin is restored even when the engine's part
    // reports failure.
    if (origin && origin->is_type(kel_dt_vector) && origin->vector_value()) legend_origin_ = *origin->vector_value();
    return true;
}

// ---- web-map package

kel_data_tree* tq_mod_prj::find_web_layer_collection(const dg_mod_gen* view, kel_data_tree* web_tree) {
    if (!view || !web_tree) return nullptr;
    kel_data_tree* collection = web_tree->find_child_named("layerCollection");
    // Without a child name, children of any name are candidates and the "name" text alone decides.
    return child_with_string(collection, nullptr, "name", view->get_name());
}

kel_data_tree* tq_mod_prj::find_web_layer(const dg_mod_gen* view, kel_data_tree* web_tree) const {
    // Matches the label export_web_map writes, so the layer is found only once the module was
    // exported under its present name.
    return child_with_string(find_web_layer_collection(view, web_tree), "layer", "label", get_name());
}

kel_data_tree* tq_mod_prj::find_web_representation(kel_data_tree* web_tree) const {
    kel_data_tree* representations = web_tree ? web_tree->find_child_named("representations") : nullptr;
    return child_with_string(representations, "representation", "name", get_name());
}

bool tq_mod_prj::export_web_map(const dg_mod_gen* view, kel_data_tree* module_tree, kel_data_tree* web_tree,
                                tq_web_maps* maps, const kel_path* folder, std::uint16_t map_number,
                                const kel_string* base_name) {
    if (!output_map && !has_failed()) run();
    kel_vect_list* map = web_map_list();
    if (!is_done() || !map || !maps || !folder || !module_tree) return false;

    // The file name: the one the map got earlier in this export, else a
    // new one.
    kel_string file_name;
    // The map's address is the key, so modules that show the same map share one file name and one
    // basemap entry.
    const auto known = maps->file_names.find(map);
    const bool new_map = known == maps->file_names.end();
    if (!new_map) {
        if (!file_name.set_utf8(known->second.c_str())) return false;
    } else {
        // Base name "Town" with map number 3 gives "Townmap3.vxf"; a null or empty base name gives
        // "map3.vxf".
        if (base_name && base_name->length() > 0 && !file_name.assign(base_name)) return false;
        if (!file_name.append_text("map", kel_charset_win) || !file_name.append_long(map_number) ||
            !file_name.append_text(".vxf", kel_charset_win))
            return false;
        try {
            maps->file_names.emplace(map, std::string(file_name.get_utf8()));
        } catch (const std::bad_alloc&) {
            return false;
        }
    }

    kel_string map_path("maps/");
    if (!map_path.append(&file_name) || !module_tree->set_child_string("xml_mappath", &map_path)) return false;
    if (new_map && web_tree) {
        // A package without "basemaps" is no failure; the export goes on without the entry.
        if (kel_data_tree* basemaps = web_tree->find_child_named("basemaps")) {
            kel_data_tree* entry = tq_tree_append_node(basemaps, "basemap", kel_dt_untyped_list);
            if (!entry || !entry->set_child_string("name", &file_name) || !entry->set_child_string("src", &map_path))
                return false;
        }
    }

    // A failed write does not stop the export: the layer is still added below, and only the final
    // answer is false. The trees may therefore have changed although the call returns false.
    bool written = false;
    kel_owned<kel_path> file(kel_create<kel_path>());
    if (file && file->assign(folder) && file->append_component_text("maps", kel_charset_win) &&
        file->append_component(&file_name) && maps->write_map)
        written = maps->write_map(*map, *file);

    if (kel_data_tree* entry = find_web_layer_collection(view, web_tree)) {
        std::uint32_t layers = 0;
        const kel_string* layer_name = kel_intern_string("layer");
        // Counted before the new node is appended, or it would count itself. With two layers
        // present the new one is "L3" with zoomTarget 0; the first is "L1" with zoomTarget 1.
        for (std::uint32_t i = 1; i <= entry->child_count(); ++i)
            if (entry->child_at(i)->name == layer_name) ++layers;
        kel_string name("L");
        kel_data_tree* layer = tq_tree_append_node(entry, "layer", kel_dt_untyped_list);
        if (!layer || !name.append_long(static_cast<std::int32_t>(layers + 1)) ||
            !layer->set_child_string("name", &name) || !layer->set_child_string("basemap", &file_name) ||
            !layer->set_child_boolean("zoomTarget", layers == 0 ? 1 : 0) ||
            !layer->set_child_string("label", get_name()) || !layer->set_child_string("representation", get_name()))
            return false;
    }
    return written;
}

// ---- owned text lists

kel_owned<kel_string> tq_copy_text(const kel_string* text) {
    kel_owned<kel_string> copy = kel_make<kel_string>();
    // Null stands for failure alone, as a null text still yields an empty string.
    if (copy && text && !copy->assign(text)) copy.reset();
    return copy;
}

bool tq_put_owned_texts(kel_data_tree* root, const char* key, const tq_text_list& texts) {
    kel_data_tree* list = tq_tree_put_list(root, key, kel_dt_string_list);
    if (!list) return false;
    const kel_string empty;
    for (const auto& text : texts)
        if (!tq_tree_append_string(list, text ? text.get() : &empty)) return false;
    return true;
}

void tq_read_owned_texts(kel_data_tree* tree, const char* key, tq_text_list& texts) {
    kel_data_tree* list = kel_dt_typed_child(tree, key, kel_dt_string_list);
    if (!list) return;
    texts.clear();
    for (std::uint32_t i = 1; i <= list->child_count(); ++i) {
        kel_data_tree* item = list->child_at(i);
        const kel_string* text = item->is_type(kel_dt_string) ? item->get_string() : nullptr;
        // An item that is not a string becomes an empty text, so those after it keep their
        // positions. Only a failed copy is dropped.
        kel_owned<kel_string> copy = tq_copy_text(text);
        if (copy) texts.push_back(std::move(copy));
    }
}
