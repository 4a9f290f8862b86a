#include "geometry/objects/vect_list.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

#include "base/containers/typed_array.h"
#include "base/text/intern.h"
#include "base/text/string.h"

namespace {

std::atomic<std::uint64_t> lists_made{0};

}  // namespace

kel_vect_list::kel_vect_list() : kel_list(false), serial_(++lists_made) {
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

namespace {

// Identifiers by their key bytes, in an open table of object positions:
// the position of the first object that gave each key.
class key_table {
public:
    explicit key_table(std::size_t keys) {
        std::size_t slots = 16;
        while (slots < 2 * keys + 2) slots *= 2;
        slots_.assign(slots, empty);
    }
    // The position of the first key equal to keys[at] (keys[at] itself
    // when it is new, and then entered).
    std::uint32_t first_of(const std::vector<std::string_view>& keys, const std::vector<std::uint64_t>& hashes,
                           std::uint32_t at) {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hashes[at] & mask;; i = (i + 1) & mask) {
            std::uint32_t& slot = slots_[i];
            if (slot == empty) {
                slot = at;
                return at;
            }
            if (hashes[slot] == hashes[at] && keys[slot] == keys[at]) return slot;
        }
    }

private:
    static constexpr std::uint32_t empty = 0xFFFFFFFFu;
    std::vector<std::uint32_t> slots_;
};

std::uint64_t hash_of(std::string_view bytes) {
    std::uint64_t h = 0xCBF29CE484222325ull ^ bytes.size();
    for (const char c : bytes) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
    return h ^ (h >> 29);
}

}  // namespace

void kel_vect_list::link_entities() {
    const kel_vect_object* first = first_object();
    if (!first) return;

    // The objects in list order, then their identifiers, then the key
    // bytes: each pass follows one link of every object, so that the reads
    // of different objects overlap instead of each waiting for the one
    // before it.
    std::vector<kel_vect_object*> order;
    std::vector<const kel_string*> texts;
    std::vector<std::string_view> keys;
    std::vector<std::uint64_t> hashes;
    try {
        order.reserve(count());
        for (kel_vect_object* o : *this)
            if (o) order.push_back(o);
        texts.resize(order.size());
        for (std::size_t i = 0; i < order.size(); ++i) {
            const kel_gid* id = order[i]->get_id();
            texts[i] = id ? id->text : nullptr;
        }
        keys.resize(order.size());
        hashes.resize(order.size());
        for (std::size_t i = 0; i < order.size(); ++i) {
            // An empty identifier ties the object to no other: it is its own
            // entity, as is an object whose text has no key.
            const kel_string* key = order[i]->entity_key();
            const void* bytes = key ? key->key_bytes() : nullptr;
            if (bytes) {
                keys[i] = std::string_view(static_cast<const char*>(bytes), key->key_size());
                hashes[i] = hash_of(keys[i]);
            }
        }
    } catch (const std::bad_alloc&) {
        return;  // the links stay as they were
    }

    // Whether any key repeats; while none does, every object with an
    // identifier is its own entity, whatever the order.
    bool repeated = false;
    try {
        key_table table(order.size());
        for (std::uint32_t i = 0; i < order.size() && !repeated; ++i)
            if (keys[i].data()) repeated = table.first_of(keys, hashes, i) != i;
    } catch (const std::bad_alloc&) {
        repeated = true;
    }
    if (!repeated) {
        for (std::size_t i = 0; i < order.size(); ++i)
            if (texts[i]) order[i]->set_entity(order[i]);
        return;
    }

    // Largest first (equal measures in any order), the first object of
    // each key in that order being the entity's main object.
    std::vector<std::uint32_t> ranked(order.size());
    try {
        for (std::uint32_t i = 0; i < ranked.size(); ++i) ranked[i] = i;
        if (!first->is_point()) {
            const bool by_surface = (first->is_poly() && first->is_closed()) || first->is_rect();
            std::vector<std::pair<double, std::uint32_t>> measured;
            measured.reserve(order.size());
            for (std::uint32_t i = 0; i < order.size(); ++i)
                measured.emplace_back(by_surface ? order[i]->get_surface() : order[i]->get_length(), i);
            std::sort(measured.begin(), measured.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
            for (std::size_t r = 0; r < measured.size(); ++r) ranked[r] = measured[r].second;
        }
        // The keys in ranked order, so that the table's first of each key
        // is the largest object.
        std::vector<std::string_view> ranked_keys(order.size());
        std::vector<std::uint64_t> ranked_hashes(order.size());
        for (std::size_t r = 0; r < ranked.size(); ++r) {
            ranked_keys[r] = keys[ranked[r]];
            ranked_hashes[r] = hashes[ranked[r]];
        }
        key_table table(order.size());
        for (std::uint32_t r = 0; r < ranked.size(); ++r) {
            kel_vect_object* o = order[ranked[r]];
            if (!texts[ranked[r]]) continue;
            kel_vect_object* main = o;
            if (ranked_keys[r].data()) main = order[ranked[table.first_of(ranked_keys, ranked_hashes, r)]];
            o->set_entity(main);
        }
    } catch (const std::bad_alloc&) {
        // Out of memory: the links stay as far as they got.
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
