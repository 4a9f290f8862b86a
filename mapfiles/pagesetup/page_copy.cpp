// The copy of a map view's visible layers onto the page.
#include "mapfiles/pagesetup/page_copy.h"

#include <vector>

#include "base/containers/hash_table.h"
#include "base/containers/typed_array.h"
#include "base/graphics/color.h"
#include "base/graphics/font_catalogue.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "geometry/objects/layer_objects.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vgroup.h"
#include "geometry/objects/vtext.h"
#include "geometry/viewmodel/view_model.h"

namespace {

constexpr const char* credit_font = "family:Arial-face:medium-size:12";
constexpr const char* added_layer_key = "pagesetup_addedlayer";

// Holds a view's layer lock unless the calling thread holds it already.
class layers_hold {
public:
    explicit layers_hold(kel_view_model& view) : view_(view), taken_(view.lock_layers()) {}
    ~layers_hold() {
        if (taken_) view_.unlock_layers();
    }
    layers_hold(const layers_hold&) = delete;
    layers_hold& operator=(const layers_hold&) = delete;

private:
    kel_view_model& view_;
    bool taken_;
};

void discard_objects(std::vector<kel_vect_object*>& objects) {
    for (kel_vect_object* o : objects)
        if (o) kel_object::discard(o);
    objects.clear();
}

// An empty list with the source list's projection key and side tables.
kel_owned<kel_vect_list> list_like(const kel_vect_list& source) {
    kel_owned<kel_vect_list> list = kel_make<kel_vect_list>();
    if (!list) return list;
    list->set_projection_key(source.projection_key);
    list->set_header_flag(source.header_flag);
    bool copied = true;
    if (source.parameters && list->parameters) copied = copied && list->parameters->assign(*source.parameters);
    if (source.info_codes && list->info_codes) copied = copied && list->info_codes->assign(*source.info_codes);
    if (source.info_texts && list->info_texts) copied = copied && list->info_texts->assign(*source.info_texts);
    if (!copied) list.reset();
    return list;
}

// The clones of a layer's objects, in order, groups split and reference
// points dropped as the page wants them (caller owns the objects).
std::vector<kel_vect_object*> page_objects(const kel_vect_list& objects, bool split_groups) {
    std::vector<kel_vect_object*> kept, from_groups;
    for (kel_vect_object* o : objects) {
        if (!o) continue;
        if (const kel_gdisplay* d = o->get_display(); d && d->no_page_copy) continue;
        kel_vect_object* copy = o->clone();
        if (!copy) continue;
        if (split_groups && copy->is_group()) {
            auto* group = dynamic_cast<kel_vgroup*>(copy);
            if (group) {
                for (kel_vect_object* member : *static_cast<kel_vect_list*>(group)) from_groups.push_back(member);
                group->kel_vect_list::remove_all();  // the members are ours now
            }
            kel_object::discard(copy);
            continue;
        }
        kept.push_back(copy);
    }
    kept.insert(kept.end(), from_groups.begin(), from_groups.end());
    std::vector<kel_vect_object*> out;
    out.reserve(kept.size());
    for (kel_vect_object* o : kept) {
        if (o && o->is_ref()) {
            kel_object::discard(o);
            continue;
        }
        if (o) out.push_back(o);
    }
    return out;
}

// A new layer of the page holding the objects (taken over even on
// failure), named and with the state's two numbers.
bool add_page_layer(kel_view_model& page, kel_owned<kel_vect_list> list, std::vector<kel_vect_object*>& objects,
                    const kel_string* name, std::uint16_t number1, std::uint16_t number2) {
    if (!list) {
        discard_objects(objects);
        return false;
    }
    for (std::size_t i = 0; i < objects.size(); ++i)
        if (!list->append(objects[i])) {
            list->remove_all();
            discard_objects(objects);
            return false;
        }
    kel_vlayer* layer = page.adopt_layer(list.get(), false, true, false, true);
    if (!layer) {
        list->remove_all();
        discard_objects(objects);
        return false;
    }
    objects.clear();
    if (name) layer->set_name(name);
    layer->set_state(0, 1, 0, 1, number1, number2);
    return true;
}

// The credit text, placed at the right bottom corner of the content.
kel_vtext* make_credit(const kel_view_model& page, const kel_string& credit) {
    kel_bounds E;
    page.get_full_extent(E);
    kel_vtext* text = kel_create<kel_vtext>();
    if (!text) return nullptr;
    const kel_font_info* face = kel_font_find(credit_font);
    if (!face) {
        if (kel_hash_table* files = kel_get_font_files())
            if (const kel_hash_entry* first = files->first_entry())
                face = static_cast<const kel_font_info*>(first->value);
    }
    if (face) text->set_font(&face->descriptor);
    text->set_text(&credit);
    text->move_to(kel_vector(E.max.x, E.min.y, 0));
    text->set_angle(90);
    text->set_size(0, E.height() / 60);
    text->set_stroke_color(kel_color_pool_get_rgb(0, 0, 0));
    text->set_anchor(0);
    return text;
}

}  // namespace

bool kel_copy_view_layers(kel_view_model& source, kel_view_model& page, bool split_groups, const kel_string* credit) {
    // The lock order is the source's before the page's, as for a caller
    // that holds the source's lock already: a map view is never locked
    // while its page is held.
    layers_hold source_hold(source);
    layers_hold page_hold(page);
    while (const kel_vlayer* first = kel_view_model::layer_of(page.get_layers().first_node()))
        if (!page.delete_layer(first->number)) break;

    bool source_had_layers = false;
    bool complete = true;
    {
        const kel_list& layers = source.get_layers();
        source_had_layers = layers.first_node() != nullptr;
        for (kel_list_node* n = layers.first_node(); n; n = layers.next_node(n)) {
            const kel_vlayer* layer = kel_view_model::layer_of(n);
            const kel_gstate* state = layer ? layer->get_state() : nullptr;
            if (!state || !state->visible || !layer->objects) continue;
            std::vector<kel_vect_object*> objects = page_objects(*layer->objects, split_groups);
            const kel_gname* name = layer->get_name();
            complete = add_page_layer(page, list_like(*layer->objects), objects, name ? name->text : nullptr,
                                      state->number1, state->number2) &&
                       complete;
        }
    }

    std::vector<kel_vect_object*> added;
    if (source_had_layers && credit)
        if (kel_vtext* text = make_credit(page, *credit)) added.push_back(text);
    return add_page_layer(page, kel_make<kel_vect_list>(), added, kel_message_text(added_layer_key), 0, 0) && complete;
}
