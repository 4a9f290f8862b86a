// The page composition module: its parameters, the kept positions and the
// page model around the composition (page_compose.cpp, page_items.cpp,
// scale_bar.cpp, legend_layout.cpp).
#include "modules/area/page/mod_export.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "base/table_model/dt_displayer.h"
#include "base/text/error.h"
#include "base/text/messages.h"
#include "base/tree/data_tree.h"
#include "data/sheet/cell_text.h"
#include "geometry/objects/layer_objects.h"
#include "geometry/objects/vect_list.h"
#include "geometry/viewmodel/view_model.h"
#include "modules/area/page/page_support.h"
#include "modules/area/prj/legend_tree.h"
#include "modules/area/prj/mod_prj.h"
#include "modules/area/prj/tree_values.h"

namespace {

// The page items that save their position, with their keys.
struct item_keys {
    tq_page_item item;
    const char* table_key;  // in the legend position table
    const char* tree_key;   // in "drw_element_positions"
};
// The "!" keys share legend_positions_ with the keys made by legend_key. Those have a ":" after
// the layer name and these have none, so the two kinds stay apart.
constexpr item_keys saved_items[] = {
    {tq_page_item::title, "!title", "drw_title_position"},
    {tq_page_item::comment1, "!comment1", "drw_comment1_position"},
    {tq_page_item::comment2, "!comment2", "drw_comment2_position"},
    {tq_page_item::scale, "!scale", "drw_scale_position"},
    {tq_page_item::orientation, "!orientation", "drw_orientation_position"},
};

// A key with no message leaves the field as it was, and a failed copy is not reported. A caller
// that cannot go on without the text has to check for itself, as the constructor does for the
// module's name.
void set_text(kel_string& field, const char* key) {
    if (const kel_string* text = kel_message_text(key)) (void)field.assign(text);
}

// The reference point a layer object stands for: itself when it is one
// (with an identifier when asked), or a group's first member that is one.
kel_vect_object* reference_of(kel_vect_object* object, bool with_identifier) {
    // Takes null, so list entries can be passed in untested. With with_identifier set, an object
    // passes if its identifier text exists and is not empty, which lets callers use get_id()->text
    // on the result without another test.
    auto qualifies = [with_identifier](kel_vect_object* o) {
        if (!o || !o->is_ref()) return false;
        if (!with_identifier) return true;
        const kel_gid* id = o->get_id();
        return id && id->text && id->text->length() > 0;
    };
    if (qualifies(object)) return object;
    // The search goes one level deep: a group inside the group is tested as a member, but its own
    // members are not looked at.
    if (object && object->is_group()) {
        // A group that is not a kel_vect_list gives null here and falls through to the null
        // result.
        if (const auto* members = dynamic_cast<const kel_vect_list*>(object))
            for (kel_vect_object* m : *members)
                if (qualifies(m)) return m;
    }
    return nullptr;
}

// The layer's objects; the list holds no object of its own.
struct layer_objects {
    // Layer numbers are kept as 32-bit values with -1 for "no layer", while the view takes 16
    // bits. Without the range test the cast would wrap, 65537 becoming layer 1. An out-of-range
    // number gives a null list, which users of this struct test before they loop.
    layer_objects(kel_view_model& view, std::int32_t number)
        : list(number > 0 && number <= 0xFFFF ? view.collect_layer_objects(static_cast<std::uint16_t>(number))
                                              : nullptr) {}
    ~layer_objects() {
        if (list) {
            // The list is emptied before it is discarded, because the objects in it still belong
            // to the view's layer and must outlive this guard.
            list->remove_all();
            kel_object::discard(list);
        }
    }
    // Not copyable: two guards holding the same list would both discard it.
    layer_objects(const layer_objects&) = delete;
    layer_objects& operator=(const layer_objects&) = delete;
    kel_vect_list* list;
};

// The item is hung in the list first and filled afterwards, so a failure can leave a half-filled
// item behind. The callers answer false by dropping the whole tree they were building.
bool append_position(kel_data_tree* list, const std::string& name, const kel_vector& position) {
    kel_string text;
    kel_data_tree* item = tq_tree_append_node(list, "?", kel_dt_untyped_list);
    return item && text.set_utf8(name.c_str()) && item->set_child_string("name", &text) &&
           item->set_child_vector("pos", position);
}

// Reads the items of a positions list into the table.
// A kept position a document can hold: finite, and within reach of any
// map (a text of "nan", "inf" or 1e300 is passed over).
bool usable_position(const kel_vector& p) {
    constexpr double reach = 1e15;
    // The tests are written as "<=" so that a NaN, for which every comparison is false, fails them
    // like a value that is too large.
    return std::fabs(p.x) <= reach && std::fabs(p.y) <= reach && std::fabs(p.z) <= reach;
}

// Adds to the table without clearing it, so a caller that wants the document's positions alone
// clears it first. An item that lacks a part, has the wrong type or holds an unusable position is
// passed over and the rest are still read. When a name comes twice, the later item wins.
void read_positions(kel_data_tree* list, tq_position_table& table) {
    if (!list || !list->is_type(kel_dt_untyped_list)) return;
    // Children are numbered from 1, so the last index is child_count() itself.
    for (std::uint32_t i = 1; i <= list->child_count(); ++i) {
        kel_data_tree* item = list->child_at(i);
        kel_data_tree* name = item->find_child_named("name");
        kel_data_tree* pos = item->find_child_named("pos");
        if (!name || !pos || !name->is_type(kel_dt_string) || !pos->is_type(kel_dt_vector) || !pos->vector_value() ||
            !usable_position(*pos->vector_value()))
            continue;
        kel_string copy;
        if (!name->get_string() || !copy.assign(name->get_string())) continue;
        // Entries start with used at false. For the map table this matters at saving:
        // positions_from_view writes just the entries marked used.
        table[copy.get_utf8()] = tq_kept_position{false, *pos->vector_value()};
    }
}

}  // namespace

// ==================================================================== module

tq_mod_export::tq_mod_export(dg_mod_group* group) : tq_mod_gen(group) {
    set_codes(dg_family::page, dg_module_type::none);
    // The module is marked invalid when its name or one of its fonts cannot be set. The default
    // title and comments may be missing without that effect.
    if (!set_name(kel_message_text("mod_draw_key"))) valid = false;
    set_text(title_text, "drw_default_title");
    set_text(comment1_text, "drw_default_comment1");
    set_text(comment2_text, "drw_default_comment2");
    for (kel_string* font : {&title_font, &comment_font, &scale_font, &orientation_font})
        if (!font->set_text(tq_default_font, kel_charset_win)) valid = false;
    const char* item_names[] = {"drw_title_layer_name", "drw_comment1_layer_name",    "drw_comment2_layer_name",
                                "drw_scale_layer_name", "drw_orientation_layer_name", "drw_map_square_layer_name"};
    // Names are matched to items_ by index, so the order of item_names has to follow the order of
    // the page items, and the array needs an entry for each index below tq_page_item_count. The
    // map square has a name here but no entry in saved_items, so its position is not kept.
    for (std::size_t i = 0; i < tq_page_item_count; ++i) set_text(items_[i].name, item_names[i]);
}

tq_mod_export::~tq_mod_export() = default;

void tq_mod_export::declare_ports() {
    tq_mod_gen::declare_ports();
    set_output_type(dg_data_type::none);
    // The count for drawings is left open from 0 upwards. The limits that bind are the totals set
    // next: at least one input, at most dg_max_parents.
    set_port_counts(dg_data_type::drawing, 0, dg_unlimited);
    set_input_totals(1, static_cast<std::uint16_t>(dg_max_parents));
}

// Both arguments may be empty: the methods here test view_ before using it, or rely on a caller
// that did, and repaint_ is tested before it is called. Layer numbers already held in records_ and
// items_ are not changed, and they have a meaning only in the view where those layers were made.
void tq_mod_export::set_view(kel_view_model* view, std::function<void()> repaint) {
    view_ = view;
    repaint_ = std::move(repaint);
}

bool tq_mod_export::set_page_view(kel_view_model* view, std::function<void()> repaint) {
    set_view(view, std::move(repaint));
    return true;
}

// Looks at map layers, not at the layers that hold legends. The name returned lies inside the
// record, so it must not be used after records_ is cleared, for instance by clear_results.
const kel_string* tq_mod_export::page_layer_name(std::int32_t layer_number) {
    // A record whose map layer is gone holds -1. Without this test, asking for -1 would find such
    // a record.
    if (layer_number < 1) return nullptr;
    for (const auto& r : records_)
        if (r->module && r->map_layer == layer_number) return &r->name;
    return nullptr;
}

bool tq_mod_export::keep_moved_object(const kel_string* layer_name, const kel_string* identifier,
                                      const kel_vector& anchor) {
    // Objects without an identifier are refused: all those of one layer would share the key
    // "layer:" and overwrite each other's position.
    if (!identifier || identifier->length() == 0) return false;
    const std::string key = map_symbol_key(layer_name, identifier);
    if (key.empty()) return false;
    // Marked used at once, so the next save of a composed page writes it even though the position
    // did not come from a composition.
    map_positions_[key] = tq_kept_position{true, anchor};
    return true;
}

// Compares addresses, not names, and skips records without a module. The record stays owned by
// records_, so the pointer ends with it.
tq_layer* tq_mod_export::find_record(const tq_mod_gen* module) const {
    for (const auto& r : records_)
        if (r->module && static_cast<const tq_mod_gen*>(r->module) == module) return r.get();
    return nullptr;
}

bool tq_mod_export::is_symbol_like(const tq_mod_gen* module) {
    // The family is tested first, so a module of another family is refused whatever its type; null
    // is refused as well.
    if (!module || module->family() != dg_family::representation) return false;
    switch (module->type()) {
        case dg_module_type::symbols:
        case dg_module_type::portions:
        case dg_module_type::histograms:
        case dg_module_type::values:
        case dg_module_type::pies:
        case dg_module_type::qualitative_symbols:
            return true;
        default:
            return false;
    }
}

// Builds "name:element" with double quotes in the name turned into single ones: Towns "A" with the
// element low gives Towns 'A':low. A null part is left out but the ":" stays. Quotes are replaced
// before the element is appended, so the element keeps its own.
std::string tq_mod_export::legend_key(const kel_string* module_name, const kel_string* element) {
    kel_string key;
    if (module_name) (void)key.assign(module_name);
    key.replace_char('"', '\'', kel_charset_win);
    (void)key.append_text(":", kel_charset_win);
    if (element) (void)key.append(element);
    return key.get_utf8();
}

// Unlike legend_key, this also turns ":" in the layer name into ";", so the first ":" of the key
// is the separator. "Roads: main" with "A:1" gives "Roads; main:A:1". Otherwise "a:b" with "c" and
// "a" with "b:c" would make the same key. The replacement has to come before the append, or it
// would change the separator too.
std::string tq_mod_export::map_symbol_key(const kel_string* module_name, const kel_string* identifier) {
    kel_string key;
    if (module_name) (void)key.assign(module_name);
    key.replace_char('"', '\'', kel_charset_win);
    key.replace_char(':', ';', kel_charset_win);
    (void)key.append_text(":", kel_charset_win);
    if (identifier) (void)key.append(identifier);
    return key.get_utf8();
}

// Forgets the tables but leaves the page as it is, along with saved_positions_. Because
// clear_results reads positions back from the layers still shown, a reset made before it is undone
// for whatever is on the page; the reset has to come after the layers are gone.
void tq_mod_export::reset_positions() {
    legend_positions_.clear();
    map_positions_.clear();
    legend_places_.clear();
    document_places_.clear();
}

// Takes the number by reference and leaves -1 in it, so a second call with the same field does
// nothing. The number is reset even when there is no view to delete from.
void tq_mod_export::delete_view_layer(std::int32_t& number) {
    if (view_ && number > 0 && number <= 0xFFFF) (void)view_->delete_layer(static_cast<std::uint16_t>(number));
    number = -1;
}

// The gentler counterpart of delete_view_layer: the layer's objects are taken out and handed to
// spare_copies_ instead of being deleted with the layer. They last there until clear_results
// discards them at the latest.
void tq_mod_export::take_map_layer(std::int32_t& number) {
    if (view_ && number > 0 && number <= 0xFFFF) {
        spare_copies_.take_list(view_->take_layer_objects(static_cast<std::uint16_t>(number)));
    }
    number = -1;
}

// Copies the legend anchors of one record from the page into legend_positions_. It needs the item
// layer to be still in the view, so it has to run before that layer is deleted.
void tq_mod_export::keep_legend_positions(const tq_layer& record) {
    if (!view_ || record.item_layer <= 0) return;
    layer_objects objects(*view_, record.item_layer);
    if (!objects.list) return;
    for (kel_vect_object* o : *objects.list)
        if (kel_vect_object* ref = reference_of(o, true)) {
            const std::string key = legend_key(&record.name, ref->get_id()->text);
            // A legend the user moved before its layer goes was dropped
            // over what the page shows now.
            (void)note_legend_place(key, ref->get_anchor_point(), place_tolerance_);
            // Written after note_legend_place, so during that call the table still holds the
            // earlier position.
            legend_positions_[key] = tq_kept_position{false, ref->get_anchor_point()};
            // From here on the position comes from the page and not from the loaded document, so
            // the key no longer counts as one of the document's places.
            document_places_.erase(key);
        }
}

// Compares each legend's anchor on the page with the place recorded for it in legend_places_. The
// first one found out of place settles the answer. With no view there is nothing to compare and
// the answer is false.
bool tq_mod_export::legend_moved_by_user() {
    if (!view_) return false;
    try {
        for (const auto& record : records_) {
            if (record->item_layer <= 0) continue;
            layer_objects objects(*view_, record->item_layer);
            if (!objects.list) continue;
            for (kel_vect_object* o : *objects.list) {
                kel_vect_object* ref = reference_of(o, true);
                if (!ref) continue;
                const auto known = legend_places_.find(legend_key(&record->name, ref->get_id()->text));
                // A legend with no recorded place has nothing to be measured against and does not
                // count as moved.
                if (known == legend_places_.end()) continue;
                const kel_vector anchor = ref->get_anchor_point();
                // Each axis is measured by itself, and a shift equal to the tolerance still counts
                // as unmoved. With a tolerance of 0.5 and a composed place of (10, 20), an anchor
                // at (10, 20.4) is unmoved and one at (10, 20.6) is moved. The z value is not
                // compared.
                if (std::fabs(known->second.composed.x - anchor.x) > place_tolerance_ ||
                    std::fabs(known->second.composed.y - anchor.y) > place_tolerance_)
                    return true;
            }
        }
    } catch (const std::bad_alloc&) {
        // Taken as moved: composing the page again is never wrong.
        return true;
    }
    return false;
}

// Brings the tables up to date with the page: first the legends of the records, then the items of
// saved_items. An item without a layer or a reference point keeps the entry it had, so a position
// outlasts a time when the item is not shown.
void tq_mod_export::keep_item_positions() {
    if (!view_) return;
    for (const auto& r : records_) keep_legend_positions(*r);
    for (const item_keys& k : saved_items) {
        layer_objects objects(*view_, page_item(k.item).item_layer);
        if (!objects.list) continue;
        // No identifier is asked for, since the entry goes under the item's fixed key. The first
        // reference point in the layer stands for the whole item, hence the break.
        for (kel_vect_object* o : *objects.list)
            if (kel_vect_object* ref = reference_of(o, false)) {
                legend_positions_[k.table_key] = tq_kept_position{false, ref->get_anchor_point()};
                break;
            }
    }
}

void tq_mod_export::clear_results() {
    tq_mod_gen::clear_results();
    // Done whether or not there is a view, because the spare copies have already left their layers
    // and deleting those would not remove them.
    spare_copies_.discard_all();
    if (view_) {
        // One lock spans both the reading of the positions and the deletion of the layers, so the
        // positions kept are those of the layers being removed.
        kel_layers_lock lock(*view_);
        // What the user moved comes back at the next composition.
        keep_item_positions();
        // The layers go before the records, because the records hold the numbers needed to delete
        // them.
        for (const auto& r : records_) {
            delete_view_layer(r->map_layer);
            delete_view_layer(r->item_layer);
        }
        records_.clear();
        // The entries of items_ outlive the results, as their names are set once in the
        // constructor. Just their layer numbers are reset.
        for (tq_layer& item : items_) delete_view_layer(item.item_layer);
    } else {
        // With no view there is neither a layer to delete nor a position to read, so the position
        // tables stay as they were.
        records_.clear();
        for (tq_layer& item : items_) item.item_layer = -1;
    }
    // The maps and their serials are emptied together, so that no serial is left without its map.
    parent_maps_.clear();
    parent_map_serials_.clear();
    // Comes after the block that holds the layers lock, so the repaint does not run under it.
    if (view_ && repaint_) repaint_();
}

// ==================================================================== parameters

kel_data_tree* tq_mod_export::positions_from_view() {
    // Builds the tree that load_parameters reads back: a list of legends, a vector for each fixed
    // item found, and a list of moved map symbols. It uses view_ without a test, so the caller has
    // to check it and hold the lock, as save_parameters does. The caller owns the result; on
    // failure the partial tree is dropped and null returned.
    kel_owned<kel_data_tree> root(kel_create<kel_data_tree>());
    if (!root) return nullptr;
    root->set_name("drw_element_positions");
    if (!root->set_list_type(kel_dt_untyped_list)) return nullptr;
    kel_data_tree* caps = tq_tree_put_list(root.get(), "drw_cap_positions", kel_dt_untyped_list);
    if (!caps) return nullptr;
    // Legends are read from the page and not from legend_positions_, so what the user has just
    // dragged is saved where it now stands. A legend that is not on the page is not written.
    for (const auto& r : records_) {
        layer_objects objects(*view_, r->item_layer);
        if (!objects.list) continue;
        for (kel_vect_object* o : *objects.list) {
            kel_vect_object* ref = reference_of(o, true);
            if (!ref) continue;
            kel_string name;
            (void)name.assign(&r->name);
            (void)name.append_text(":", kel_charset_win);
            (void)name.append(ref->get_id()->text);
            if (!append_position(caps, name.get_utf8(), ref->get_anchor_point())) return nullptr;
        }
    }
    for (const item_keys& k : saved_items) {
        layer_objects objects(*view_, page_item(k.item).item_layer);
        if (!objects.list) continue;
        for (kel_vect_object* o : *objects.list) {
            if (kel_vect_object* ref = reference_of(o, false)) {
                // The item's vector goes directly under the root by its own key. Items with no
                // reference point on the page leave their key out, and loading copes with that.
                if (!root->set_child_vector(k.tree_key, ref->get_anchor_point())) return nullptr;
                break;
            }
        }
    }
    kel_data_tree* maps = tq_tree_put_list(root.get(), "drw_map_positions", kel_dt_untyped_list);
    if (!maps) return nullptr;
    // A position loaded from a document but not marked used since then is left out here, so
    // entries for symbols no longer drawn do not pile up from save to save.
    for (const auto& [key, kept] : map_positions_)
        if (kept.used && !append_position(maps, key, kept.position)) return nullptr;
    return root.release();
}

// Returns a new tree owned by the caller, or null as soon as one value cannot be stored: a partly
// written set of parameters is not handed out. It starts from the base module's tree and adds the
// page's own keys.
kel_data_tree* tq_mod_export::save_parameters() {
    kel_owned<kel_data_tree> root(tq_mod_gen::save_parameters());
    if (!root) return nullptr;
    auto stroke = [&](const char* key, const kel_gstroke& value) {
        kel_data_tree* node = root->child_for(key);
        return node && node->set_stroke(&value);
    };
    // These keys must match those in load_parameters, and a new setting needs a line in both. The
    // "&&" chain stops at the first failure. The single flag "drw_has_back_square" is read at
    // loading but not written here; the separate flags carry its meaning.
    const bool ok = root->set_child_string("drw_map_title", &title_text) &&
                    root->set_child_string("drw_comment1", &comment1_text) &&
                    root->set_child_string("drw_comment2", &comment2_text) &&
                    root->set_child_double("drw_scale_value", scale_value) &&
                    root->set_child_string("drw_scale_unit", &scale_unit) &&
                    root->set_child_integer("drw_scale_before", scale_before) &&
                    root->set_child_integer("drw_scale_after", scale_after) &&
                    root->set_child_integer("drw_scale_form", static_cast<std::int32_t>(scale_form)) &&
                    root->set_child_integer("drw_scale_pts_nb", scale_points) &&
                    root->set_child_boolean("drw_scale_middle_text", scale_middle_text) &&
                    root->set_child_boolean("drw_scale_invert_colors", scale_invert_colors) &&
                    root->set_child_integer("drw_orientation", orientation) &&
                    root->set_child_boolean("drw_display_title", display_title) &&
                    root->set_child_boolean("drw_display_comment1", display_comment1) &&
                    root->set_child_boolean("drw_display_comment2", display_comment2) &&
                    root->set_child_boolean("drw_display_scale", display_scale) &&
                    root->set_child_boolean("drw_display_orientation", display_orientation) &&
                    stroke("drw_title_color", title_color) && stroke("drw_comment_color", comment_color) &&
                    stroke("drw_scale_color", scale_color) && stroke("drw_orientation_color", orientation_color) &&
                    root->set_child_boolean("drw_title_back_square", title_back_square) &&
                    root->set_child_boolean("drw_comment_back_square", comment_back_square) &&
                    root->set_child_boolean("drw_scale_back_square", scale_back_square) &&
                    root->set_child_boolean("drw_orientation_back_square", orientation_back_square) &&
                    root->set_child_boolean("drw_map_back_square", map_back_square) &&
                    root->set_child_string("drw_title_font", &title_font) &&
                    root->set_child_string("drw_comment_font", &comment_font) &&
                    root->set_child_string("drw_scale_font", &scale_font) &&
                    root->set_child_string("drw_orientation_font", &orientation_font) &&
                    root->set_child_double("drw_title_height_w", title_height) &&
                    root->set_child_double("drw_comment_height_w", comment_height) &&
                    root->set_child_double("drw_scale_height_w", scale_height) &&
                    root->set_child_double("drw_orientation_height_w", orientation_height) &&
                    root->set_child_boolean("drw_is_auto_size", auto_size);
    if (!ok) return nullptr;

    kel_owned<kel_data_tree> positions;
    // Positions have two sources. A composed page is read from the view. Otherwise the positions
    // loaded earlier are written again, so loading and saving without composing does not lose the
    // layout. With neither, the tree gets no positions at all.
    if (is_done() && view_) {
        // The lock guards against a worker still at work; a caller that
        // holds it already (the refusal says so) reads as it is.
        kel_layers_lock lock(*view_);
        positions.reset(positions_from_view());
        if (!positions) return nullptr;
    } else if (saved_positions_) {
        // A copy is given away, since saved_positions_ is needed again if another save comes
        // before the page is composed.
        positions.reset(saved_positions_->clone());
        if (!positions) return nullptr;
        positions->set_name("drw_element_positions");
    }
    if (positions) {
        // Ownership is released after the tree has accepted the child. If add_child fails, the
        // local owner still frees the positions.
        if (!root->add_child(positions.get())) return nullptr;
        (void)positions.release();
        root->set_level(root->level);
    }
    return root.release();
}

// False means there was no tree; in other cases the answer is true, as unusable values are
// corrected or passed over instead of failing the load. The result of the base module's loading is
// not used.
bool tq_mod_export::load_parameters(kel_data_tree* tree) {
    if (!tree) return false;
    (void)tq_mod_gen::load_parameters(tree);
    // Set to zero first, so a height missing from the tree does not keep the value of an earlier
    // load.
    title_height = comment_height = scale_height = 0.0;

    const tq_saved_keys keys(tree);

    // Read into 32-bit locals so the ranges can be checked before the values are narrowed. Cast
    // straight to 16 bits, 70000 would wrap to 4464; checked first, it is brought down to 10. The
    // locals start from the present settings, for keys the tree does not have.
    std::int32_t before = scale_before, after = scale_after, form = static_cast<std::int32_t>(scale_form),
                 points = scale_points, angle = orientation;
    keys.text("drw_map_title", title_text);
    keys.text("drw_comment1", comment1_text);
    keys.text("drw_comment2", comment2_text);
    keys.number("drw_scale_value", scale_value);
    keys.text("drw_scale_unit", scale_unit);
    keys.integer("drw_scale_before", before);
    keys.integer("drw_scale_after", after);
    keys.integer("drw_scale_form", form);
    keys.integer("drw_scale_pts_nb", points);
    keys.boolean("drw_scale_middle_text", scale_middle_text);
    keys.boolean("drw_scale_invert_colors", scale_invert_colors);
    keys.integer("drw_orientation", angle);
    keys.boolean("drw_display_title", display_title);
    keys.boolean("drw_display_comment1", display_comment1);
    keys.boolean("drw_display_comment2", display_comment2);
    keys.boolean("drw_display_scale", display_scale);
    keys.boolean("drw_display_orientation", display_orientation);
    keys.stroke("drw_title_color", title_color);
    keys.stroke("drw_comment_color", comment_color);
    keys.stroke("drw_scale_color", scale_color);
    keys.stroke("drw_orientation_color", orientation_color);
    keys.boolean("drw_title_back_square", title_back_square);
    keys.boolean("drw_comment_back_square", comment_back_square);
    keys.boolean("drw_scale_back_square", scale_back_square);
    keys.boolean("drw_orientation_back_square", orientation_back_square);
    keys.boolean("drw_map_back_square", map_back_square);
    bool all_squares = false;
    // One flag for four squares. It is read after the separate flags, so where it is present it
    // overrides them; map_back_square keeps its own value.
    if (kel_data_tree* c = kel_dt_typed_child(tree, "drw_has_back_square", kel_dt_boolean)) {
        all_squares = c->get_boolean() != 0;
        title_back_square = comment_back_square = scale_back_square = orientation_back_square = all_squares;
    }
    keys.text("drw_title_font", title_font);
    keys.text("drw_comment_font", comment_font);
    keys.text("drw_scale_font", scale_font);
    keys.text("drw_orientation_font", orientation_font);
    keys.number("drw_title_height_w", title_height);
    keys.number("drw_comment_height_w", comment_height);
    keys.number("drw_scale_height_w", scale_height);
    keys.number("drw_orientation_height_w", orientation_height);
    keys.boolean("drw_is_auto_size", auto_size);

    // The sign of the scale is dropped, so -2.5 is read as 2.5. An infinite or NaN value becomes
    // 0.
    scale_value = std::fabs(scale_value);
    if (!std::isfinite(scale_value)) scale_value = 0.0;
    for (double* height : {&title_height, &comment_height, &scale_height, &orientation_height})
        if (!(*height >= 0) || !std::isfinite(*height)) *height = 0.0;
    scale_before = static_cast<std::int16_t>(std::clamp(before, 1, 10));
    scale_after = static_cast<std::int16_t>(std::clamp(after, 0, 10));
    // The number must be checked before the cast, as a value outside 1 to 3 would give an
    // enumerator that does not exist. Such values fall back to the line form.
    scale_form = form >= 1 && form <= 3 ? static_cast<tq_scale_form>(form) : tq_scale_form::line;
    // The unsigned cast lets one test catch both ends: -1 becomes 4294967295 and, like 5, is
    // replaced by 1. Values 0 to 4 are kept.
    scale_points = static_cast<std::uint32_t>(points) > 4 ? 1 : static_cast<std::uint16_t>(points);
    // Limited, not wrapped round: 370 becomes 360 and -90 becomes 0.
    orientation = std::clamp(angle, 0, 360);

    // The former document's copy goes in every case. The position tables are replaced only when
    // the tree has positions of its own; without them they keep their entries.
    saved_positions_.reset();
    if (kel_data_tree* positions = tree->find_child_named("drw_element_positions")) {
        legend_positions_.clear();
        map_positions_.clear();
        read_positions(positions->find_child_named("drw_cap_positions"), legend_positions_);
        // The legends' places: the user's layout, for the first composition
        // that lays each legend out.
        document_places_.clear();
        // Has to run before the fixed items are added below, so that document_places_ receives
        // legend keys and none of the "!" keys.
        try {
            for (const auto& [key, kept] : legend_positions_) document_places_.insert(key);
        } catch (const std::bad_alloc&) {
            // Those left out count as places the page remembers: a drawing
            // there pushes the legend off.
        }
        for (const item_keys& k : saved_items) {
            kel_data_tree* c = kel_dt_typed_child(positions, k.tree_key, kel_dt_vector);
            if (c && c->vector_value() && usable_position(*c->vector_value()))
                legend_positions_[k.table_key] = tq_kept_position{false, *c->vector_value()};
        }
        read_positions(positions->find_child_named("drw_map_positions"), map_positions_);
        // Keeps a copy of the whole subtree, independent of the caller's tree. It is what
        // save_parameters writes until the page has been composed.
        saved_positions_.reset(positions->clone());
    }
    return true;
}

// ==================================================================== entities

void tq_mod_export::describe_entity(kel_dt_displayer* displayer, const kel_string* identifier, kel_error* messages) {
    // With an argument missing, or no entity of that identifier, the method adds no line and
    // reports nothing.
    if (!displayer || !identifier || !messages) return;
    auto* key = dynamic_cast<tq_mod_gen*>(displayer->get_key_holder());
    // A matrix key holder's values are its pairs' numbers, not labels.
    if (key && kel_sheet_type_is_matrix(key->value_type)) return;
    const tq_entities_view entities = key ? key->results().entities() : tq_entities_view();
    // Also the guard for key: a null key was given an empty view above, so the code below uses key
    // without testing it.
    if (!entities.filled()) return;
    // The row of the first entity with the identifier (rows count in list
    // order, whatever the entities' map positions).
    std::uint32_t row = 0, rows_passed = 0;
    for (const tq_entity entity : entities) {
        // Counted before the identifier is looked at, so an entity without a head still takes up
        // its row. Skipping it would shift the later rows and show another entity's data. Rows
        // start at 1, which leaves 0 to mean "not found".
        ++rows_passed;
        const kel_gid* id = entity.head ? entity.head->get_id() : nullptr;
        if (id && id->text && id->text->equals(identifier)) {
            row = rows_passed;
            break;
        }
    }
    if (row == 0) return;

    if (const auto* label = static_cast<const kel_string*>(key->get_value(row))) {
        messages->add_detail_line("draw_show_string_data", key->get_name(), label);
        (void)displayer->select_column(nullptr, 1);
    }
    const std::uint32_t columns = displayer->get_column_count();
    for (std::uint32_t c = 1; c <= columns; ++c) {
        // Column 1 was dealt with through the key above, so holders are asked for from 2 on: a
        // count of 3 asks for 2, 3 and 4. A missing holder ends the loop.
        kel_dt_holder* holder = displayer->get_column_holder(c + 1);
        if (!holder) break;
        const void* value = holder->get_value(row);
        // A holder with no value for this row gets no line, and the remaining columns are still
        // shown.
        if (!value) continue;
        const auto* module = dynamic_cast<dg_mod_gen*>(holder);
        // A holder that is no module keeps its type code in its value type.
        const dg_data_type kind = module ? module->output_type() : static_cast<dg_data_type>(holder->value_type);
        // The value comes as an untyped pointer, so the kind decides how it is read. A new case
        // must cast to the type its holders really store. Kinds without a case give no line.
        switch (kind) {
            case dg_data_type::numeric:
                messages->add_detail_line("draw_show_double_data", holder->get_name(),
                                          *static_cast<const double*>(value));
                break;
            case dg_data_type::text:
                messages->add_detail_line("draw_show_string_data", holder->get_name(),
                                          static_cast<const kel_string*>(value));
                break;
            case dg_data_type::quantified:
                messages->add_detail_line("draw_show_quant_data", holder->get_name(),
                                          static_cast<long>(*static_cast<const std::int32_t*>(value)));
                break;
            case dg_data_type::qualitative: {
                const std::int32_t cls = *static_cast<const std::int32_t*>(value);
                // The label is handed over to this code, which frees it at the end of the case. A
                // class without a label gives no line, and its bare number is not shown instead.
                kel_owned<kel_string> label(holder->get_class_label(static_cast<std::int16_t>(cls)));
                if (label) messages->add_detail_line("draw_show_qual_data", holder->get_name(), label.get());
                break;
            }
            default:
                break;
        }
    }
}

// A page with a map, a legend and a title bar.
const char* const* tq_mod_export::icon_picture() {
    // An XPM picture: 24 by 24 pixels, 5 colours, 2 characters per pixel. Each of the 24 rows
    // therefore needs 48 characters, and a change in the number of colours or rows must be made in
    // the first string too. It is static because callers receive a pointer to it.
    static const char* const picture[] = {"24 24 5 2",
                                          "   c None",
                                          ".. c #2F2F2F",
                                          "ww c #FFFFFF",
                                          "bb c #6F8FEF",
                                          "cc c #1F3FBF",
                                          "                                                ",
                                          "  ....................................          ",
                                          "  ..wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww....        ",
                                          "  ..wwww....................wwwwwwww..ww..      ",
                                          "  ..wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww..wwww..    ",
                                          "  ..wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww..........  ",
                                          "  ..wwww..........wwwwwwwwwwwwwwwwwwwwwwwwww..  ",
                                          "  ..ww..bbbbbbbbbb....wwwwwwwwwwwwwwwwwwwwww..  ",
                                          "  ..ww..bbbbbbbbbbbbbb..wwwwww....wwwwwwwwww..  ",
                                          "  ..ww..bbbbbbbbbbbbbbbb..wwww..cc..ww....ww..  ",
                                          "  ..ww....bbbbbbcccccccc..wwww....wwwwwwwwww..  ",
                                          "  ..wwww..bbbbcccccccccc..wwwwwwwwwwwwwwwwww..  ",
                                          "  ..wwww..cccccccccccc..wwwwww....wwwwwwwwww..  ",
                                          "  ..wwwwww..cccccccc..wwwwwwww..bb..ww....ww..  ",
                                          "  ..wwwwwwww........wwwwwwwwww....wwwwwwwwww..  ",
                                          "  ..wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww..  ",
                                          "  ..wwww..................wwwwwwwwwwwwwwwwww..  ",
                                          "  ..wwww....ww....ww....ww..wwwwwwwwwwwwwwww..  ",
                                          "  ..wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww..  ",
                                          "  ..wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww..  ",
                                          "  ..........................................    ",
                                          "                                                ",
                                          "                                                ",
                                          "                                                ",
                                          nullptr};
    return picture;
}
