#include "geometry/objects/vect_list.h"

#include <algorithm>
#include <new>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/containers/typed_array.h"
#include "base/text/intern.h"
#include "base/text/string.h"

kel_vect_list::kel_vect_list() : kel_list(false) {
    projection_key = kel_intern_string("pj_not_specified");
    parameters = kel_create<kel_array>(false);
    info_codes = kel_create<kel_array>(false);
    info_texts = kel_create<kel_array>(false);
    if (!projection_key || !parameters || !info_codes || !info_texts) valid = false;
}

kel_vect_list::~kel_vect_list() {
    kel_vect_list::remove_all();
    if (parameters) kel_object::discard(parameters);
    if (info_codes) kel_object::discard(info_codes);
    if (info_texts) kel_object::discard(info_texts);
    projection_key = nullptr;
}

void kel_vect_list::extend_bounds_with(const kel_vect_object* object) {
    if (!object) return;
    if (count() == 0)
        bounds = object->bounds;
    else
        bounds.extend_to_bounds(object->bounds);
}

kel_list_node* kel_vect_list::append(void* object) {
    extend_bounds_with(static_cast<kel_vect_object*>(object));
    return kel_list::append(object);
}

kel_list_node* kel_vect_list::append_node(kel_list_node* node) {
    if (!node) return nullptr;
    extend_bounds_with(get_node_data(node));
    return kel_list::append_node(node);
}

void kel_vect_list::swap_nodes(kel_list& other) {
    kel_list::swap_nodes(other);
    if (auto* list = dynamic_cast<kel_vect_list*>(&other)) std::swap(bounds, list->bounds);
}

kel_list_node* kel_vect_list::insert_after(kel_list_node* node, void* object) {
    extend_bounds_with(static_cast<kel_vect_object*>(object));
    return kel_list::insert_after(node, object);
}

kel_list_node* kel_vect_list::remove_all() {
    kel_list::remove_all();
    bounds = kel_bounds();
    return nullptr;
}

kel_vect_list* kel_vect_list::clone() const {
    kel_vect_list* copy = kel_create<kel_vect_list>();
    if (!copy) return nullptr;
    copy->set_projection_key(projection_key);
    copy->header_flag = header_flag;
    if (!copy->parameters->assign(*parameters) || !copy->info_codes->assign(*info_codes) ||
        !copy->info_texts->assign(*info_texts)) {
        kel_object::discard(copy);
        return nullptr;
    }
    copy->append_clones(this);
    return copy;
}

void kel_vect_list::append_clones(const kel_list* other) {
    if (!other) return;
    // Counted, so that a list copying itself stops at its old end.
    const std::uint32_t n = other->count();
    kel_list_node* node = other->first_node();
    for (std::uint32_t i = 0; i < n; ++i, node = other->next_node(node)) {
        const kel_vect_object* source = get_node_data(node);
        kel_vect_object* copy = source ? source->clone() : nullptr;
        if (!copy) continue;
        if (!append(copy)) kel_object::discard(copy);
    }
}

void kel_vect_list::append_clones_with_data(const kel_vect_list* other) {
    if (!other) return;
    const std::uint32_t n = other->count();
    kel_list_node* node = other->first_node();
    for (std::uint32_t i = 0; i < n; ++i, node = other->next_node(node)) {
        const kel_vect_object* source = get_node_data(node);
        kel_vect_object* copy = source ? source->clone() : nullptr;
        if (!copy) continue;
        const kel_gdata* data = source->get_data();
        if (data && data->get_count() > 0) copy->set_data(data->values);
        if (!append(copy)) kel_object::discard(copy);
    }
}

void kel_vect_list::append_all(const kel_list* other) {
    if (!other) return;
    const std::uint32_t n = other->count();
    kel_list_node* node = other->first_node();
    for (std::uint32_t i = 0; i < n; ++i, node = other->next_node(node)) append(node->data);
}

void kel_vect_list::delete_all() {
    // Nodes first, so that no node points to a disposed object while an
    // object's disposal runs.
    std::vector<kel_vect_object*> objects;
    objects.reserve(count());
    for (kel_vect_object* o : *this) objects.push_back(o);
    remove_all();
    for (kel_vect_object* o : objects)
        if (o) kel_object::discard(o);
}

void kel_vect_list::update_bounds() {
    if (!members_box(bounds)) bounds.min.x = bounds.min.y = bounds.max.x = bounds.max.y = 0.0;
}

bool kel_vect_list::members_box(kel_bounds& out) const {
    bool first = true;
    kel_bounds box;
    for (const kel_vect_object* o : *this) {
        if (!o) continue;
        if (first)
            box = o->bounds;
        else
            box.extend_to_bounds(o->bounds);
        first = false;
    }
    if (first) return false;
    out = box;
    return true;
}

bool kel_vect_list::add_info(std::int16_t code, const kel_string* text) {
    if (!text) return false;
    const std::uint32_t at_code = info_codes->count() + 1;
    const std::uint32_t at_text = info_texts->count() + 1;
    if (!info_codes->set_int(at_code, code)) return false;
    if (!info_texts->set_string_copy(at_text, text)) {
        (void)info_codes->resize(at_code - 1);  // shrinking never fails
        return false;
    }
    return true;
}

void kel_vect_list::link_entities() {
    const kel_vect_object* first = first_object();
    if (!first) return;

    std::vector<kel_vect_object*> order;
    order.reserve(count());
    for (kel_vect_object* o : *this)
        if (o) order.push_back(o);

    if (!first->is_point()) {
        const bool by_surface = (first->is_poly() && first->is_closed()) || first->is_rect();
        std::vector<std::pair<double, kel_vect_object*>> keyed;
        keyed.reserve(order.size());
        for (kel_vect_object* o : order) keyed.emplace_back(by_surface ? o->get_surface() : o->get_length(), o);
        // Largest first; equal measures in any order.
        std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        for (std::size_t i = 0; i < keyed.size(); ++i) order[i] = keyed[i].second;
    }

    // Identifiers are matched by their key bytes, as hash tables key
    // strings; the table is the function's own, so any hash will do.
    std::unordered_map<std::string_view, kel_vect_object*> mains;
    try {
        mains.reserve(order.size());
    } catch (const std::bad_alloc&) {
    }
    for (kel_vect_object* o : order) {
        const kel_gid* id = o->get_id();
        if (!id || !id->text) continue;
        // An empty identifier ties the object to no other: it is its own
        // entity, as is an object whose text has no key.
        kel_vect_object* main = o;
        const kel_string* key = o->entity_key();
        if (const void* bytes = key ? key->key_bytes() : nullptr) {
            try {
                main = mains.try_emplace(std::string_view(static_cast<const char*>(bytes), key->key_size()), o)
                           .first->second;
            } catch (const std::bad_alloc&) {
                // Out of memory, later objects of this id stay their own entity.
            }
        }
        o->set_entity(main);
    }
}

void kel_vect_list_discarder::operator()(kel_vect_list* list) const {
    if (!list) return;
    list->delete_all();
    kel_object::discard(list);
}

bool kel_vect_list::append_or_discard(kel_vect_object* object) {
    if (append_object(object)) return true;
    kel_object::discard(object);
    return false;
}
