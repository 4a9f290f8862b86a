#include "geometry/objects/vect_list.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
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
// the position of the first object that gave each key. Each slot holds the
// position and the high half of its key's hash, so that a probe compares
// keys only when the hashes agree, without reading the hash of another
// object.
class key_table {
public:
    explicit key_table(std::size_t keys) {
        std::size_t slots = 16;
        while (slots < 2 * keys + 2) slots *= 2;
        slots_.assign(slots, empty);
    }
    // Empties the table (its size stays).
    void clear() { std::fill(slots_.begin(), slots_.end(), empty); }
    // The position of the first key equal to keys[at] (at itself when the
    // key is new, and then entered).
    std::uint32_t first_of(const std::vector<std::string_view>& keys, std::uint64_t hash, std::uint32_t at) {
        const std::size_t mask = slots_.size() - 1;
        const std::uint64_t tag = hash & 0xFFFFFFFF00000000ull;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            std::uint64_t& slot = slots_[i];
            if (slot == empty) {
                slot = tag | at;
                return at;
            }
            const auto other = static_cast<std::uint32_t>(slot);
            if ((slot & 0xFFFFFFFF00000000ull) == tag && keys[other] == keys[at]) return other;
        }
    }

private:
    static constexpr std::uint64_t empty = ~std::uint64_t{0};
    std::vector<std::uint64_t> slots_;
};

// Whether two of the keys are equal (null keys left out). The keys are
// first spread by the top bits of their hashes into parts of at most a few
// thousand, then each part is looked through with a small table of its
// own, which stays in the processor's cache: one table over all the keys
// of a large map is probed at random places spread over megabytes, each
// probe a miss of the caches. Throws std::bad_alloc.
bool any_key_repeats(const std::vector<std::string_view>& keys, const std::vector<std::uint64_t>& hashes) {
    constexpr std::size_t keys_per_part = 2048;
    std::size_t keyed = 0;
    for (const std::string_view& key : keys)
        if (key.data()) ++keyed;
    int bits = 0;
    while (bits < 16 && (keyed >> bits) > keys_per_part) ++bits;
    if (bits == 0) {
        key_table table(keyed);
        for (std::uint32_t i = 0; i < keys.size(); ++i)
            if (keys[i].data() && table.first_of(keys, hashes[i], i) != i) return true;
        return false;
    }
    const int shift = 64 - bits;
    const std::size_t parts = std::size_t{1} << bits;
    std::vector<std::uint32_t> start(parts + 1, 0);
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (keys[i].data()) ++start[(hashes[i] >> shift) + 1];
    std::size_t largest = 0;
    for (std::size_t p = 0; p < parts; ++p) {
        largest = std::max<std::size_t>(largest, start[p + 1]);
        start[p + 1] += start[p];
    }
    struct keyed_at {
        std::uint64_t hash;
        std::uint32_t at;
    };
    std::vector<keyed_at> spread(keyed);
    std::vector<std::uint32_t> next(start.begin(), start.end() - 1);
    for (std::uint32_t i = 0; i < keys.size(); ++i)
        if (keys[i].data()) spread[next[hashes[i] >> shift]++] = {hashes[i], i};
    key_table table(largest);
    for (std::size_t p = 0; p < parts; ++p) {
        if (start[p + 1] == start[p]) continue;
        table.clear();
        for (std::uint32_t e = start[p]; e < start[p + 1]; ++e)
            if (table.first_of(keys, spread[e].hash, spread[e].at) != spread[e].at) return true;
    }
    return false;
}

}  // namespace

void kel_vect_list::gather(std::vector<kel_vect_object*>& out, std::vector<kel_list_node*>* nodes) const {
    out.clear();
    out.reserve(count());
    if (nodes) {
        nodes->clear();
        nodes->reserve(count());
    }
    for (kel_list_node* node = first_node(); node; node = next_node(node)) {
        out.push_back(get_node_data(node));
        if (nodes) nodes->push_back(node);
    }
}

const kel_identifier_table* kel_vect_list::identifiers() const {
    const kel_identifier_table::stamp now = current_stamp();
    if (identifiers_ && identifiers_->made_at() == now) return identifiers_.get();
    try {
        if (!identifiers_) identifiers_ = std::make_unique<kel_identifier_table>();
        std::vector<kel_vect_object*> objects;
        gather(objects, nullptr);
        identifiers_->build(objects, now);
        if (has_distinct_keys_ && distinct_keys_at_ == now) identifiers_->note_no_key_repeated();
    } catch (const std::bad_alloc&) {
        identifiers_.reset();
        return nullptr;
    }
    return identifiers_.get();
}

bool kel_vect_list::link_entities(std::vector<kel_list_node*>* main_nodes) {
    if (main_nodes) main_nodes->clear();
    has_distinct_keys_ = false;
    const kel_vect_object* first = first_object();
    if (!first) return false;

    // The identifiers of every node into the list's table (kept for the
    // list's later readers), then the objects in list order with their
    // key bytes (the raw image: units and charset) and hashes from it:
    // after that only the gathered arrays are read.
    std::vector<kel_list_node*> nodes;
    std::vector<kel_vect_object*> order;
    std::vector<char> identified;  // the object has an identifier (text)
    std::vector<std::string_view> keys;
    std::vector<std::uint64_t> hashes;
    try {
        // Every node first, those without object then left out in place.
        gather(order, &nodes);
        if (!identifiers_) identifiers_ = std::make_unique<kel_identifier_table>();
        identifiers_->build(order, current_stamp());
        const kel_identifier_table& table = *identifiers_;
        const std::size_t n = order.size();
        identified.reserve(n);
        keys.reserve(n);
        hashes.reserve(n);
        if (main_nodes) main_nodes->reserve(n);
        std::size_t kept = 0;
        for (std::size_t p = 0; p < n; ++p) {
            if (!order[p]) continue;
            nodes[kept] = nodes[p];
            order[kept] = order[p];
            ++kept;
            // An empty identifier ties the object to no other: it is its
            // own entity.
            identified.push_back(table.identified(p));
            keys.push_back(table.raw(p));
            hashes.push_back(table.hash(p));
        }
        nodes.resize(kept);
        order.resize(kept);
    } catch (const std::bad_alloc&) {
        identifiers_.reset();
        return false;  // the links stay as they were
    }
    const std::size_t m = order.size();

    // Whether any key repeats; while none does, every object with an
    // identifier is its own entity, whatever the order.
    bool repeated = false;
    try {
        repeated = any_key_repeats(keys, hashes);
    } catch (const std::bad_alloc&) {
        repeated = true;
    }
    // An object is its entity's main object when its link says so (also
    // an object without identifier that an earlier link made its own).
    const auto is_main = [](const kel_vect_object* o) { return o->get_entity() == o; };
    if (!repeated) {
        identifiers_->note_no_key_repeated();
        distinct_keys_at_ = identifiers_->made_at();
        has_distinct_keys_ = true;
        for (std::size_t i = 0; i < m; ++i) {
            if (identified[i]) order[i]->set_entity(order[i]);
            if (main_nodes && is_main(order[i])) main_nodes->push_back(nodes[i]);
        }
        return true;
    }

    // Largest first (equal measures in any order), the first object of
    // each key in that order being the entity's main object.
    try {
        std::vector<std::uint32_t> ranked(m);
        for (std::uint32_t i = 0; i < ranked.size(); ++i) ranked[i] = i;
        if (!first->is_point()) {
            const bool by_surface = (first->is_poly() && first->is_closed()) || first->is_rect();
            std::vector<std::pair<double, std::uint32_t>> measured;
            measured.reserve(m);
            for (std::uint32_t i = 0; i < m; ++i)
                measured.emplace_back(by_surface ? order[i]->get_surface() : order[i]->get_length(), i);
            std::sort(measured.begin(), measured.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
            for (std::size_t r = 0; r < measured.size(); ++r) ranked[r] = measured[r].second;
        }
        // The keys in ranked order, so that the table's first of each key
        // is the largest object.
        std::vector<std::string_view> ranked_keys(m);
        for (std::size_t r = 0; r < m; ++r) ranked_keys[r] = keys[ranked[r]];
        key_table table(m);
        for (std::uint32_t r = 0; r < m; ++r) {
            kel_vect_object* o = order[ranked[r]];
            if (!identified[ranked[r]]) continue;
            kel_vect_object* main = o;
            if (ranked_keys[r].data()) main = order[ranked[table.first_of(ranked_keys, hashes[ranked[r]], r)]];
            o->set_entity(main);
        }
    } catch (const std::bad_alloc&) {
        return false;  // out of memory: the links stay as far as they got
    }
    if (main_nodes)
        for (std::size_t i = 0; i < m; ++i)
            if (is_main(order[i])) main_nodes->push_back(nodes[i]);
    return true;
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
