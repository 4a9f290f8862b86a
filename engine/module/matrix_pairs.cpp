#include "engine/module/matrix_pairs.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>

#include "base/containers/hash_container.h"
#include "base/graphics/graphic_attributes.h"
#include "base/text/string.h"
#include "geometry/objects/vect_object.h"

namespace {

// The rows of the identifiers, by their code units once brought into one
// charset.
struct charset_index {
    std::int16_t charset = 0;
    std::unordered_map<std::u32string, std::vector<std::uint32_t>> rows;
};

struct id_row {
    tq_entity entity;
    const kel_string* id = nullptr;
};

class pair_finder {
public:
    explicit pair_finder(std::vector<id_row> rows) : rows_(std::move(rows)) {}

    // The index of the charset, built the first time it is asked for.
    const charset_index& index_for(std::int16_t charset) {
        for (const charset_index& index : indexes_)
            if (index.charset == charset) return index;
        charset_index& index = indexes_.emplace_back();
        index.charset = charset;
        index.rows.reserve(rows_.size());
        kel_string converted;
        for (std::uint32_t row = 0; row < rows_.size(); ++row) {
            if (!rows_[row].entity.head) continue;
            const kel_string* id = rows_[row].id;
            const kel_string* text = id;
            if (id->charset_id() != charset) {
                if (!converted.assign(id)) throw std::bad_alloc();
                converted.convert_to_charset(charset);
                text = &converted;
            }
            index.rows[std::u32string(reinterpret_cast<const char32_t*>(text->code_units()), text->length())].push_back(
                row);
        }
        return index;
    }

    const id_row& row(std::uint32_t r) const { return rows_[r]; }

private:
    std::vector<id_row> rows_;
    std::vector<charset_index> indexes_;
};

}  // namespace

tq_pair_walk tq_walk_matrix_pairs(const tq_entities_view& entities, const kel_hash_container* matrix,
                                  const kel_hash_container* class_matrix, std::vector<tq_matrix_pair>& pairs,
                                  const tq_pair_poll& poll) {
    pairs.clear();
    if (!matrix && !class_matrix) return tq_pair_walk::done;
    // The smaller matrix is walked, the other looked up.
    const bool walk_classes = !matrix || (class_matrix && class_matrix->entry_count() < matrix->entry_count());
    const kel_hash_container* walked = walk_classes ? class_matrix : matrix;
    const kel_hash_container* other = walk_classes ? matrix : class_matrix;
    const std::uint64_t total = walked->entry_count();
    try {
        std::vector<id_row> rows;
        rows.reserve(entities.size());
        for (const tq_entity entity : entities) {
            const kel_string* id = entity.head ? entity.head->entity_key() : nullptr;
            rows.push_back({id ? entity : tq_entity{}, id});
        }
        pair_finder finder(std::move(rows));
        std::uint64_t count = 0;
        std::u32string left, right;
        for (const kel_hash_entry* e = walked->first_entry(); e; e = walked->next_entry(e)) {
            if (++count % tq_pair_poll_interval == 0 && poll && !poll(count, total)) return tq_pair_walk::stopped;
            // The raw image of the key: its units, a 0 word, the charset.
            if (e->key_length < 8 || e->key_length % 4 != 0) continue;
            const std::uint32_t n = (e->key_length - 8) / 4;
            std::u32string units(n, U'\0');
            if (n) std::memcpy(units.data(), e->key, std::size_t(n) * 4);
            std::uint32_t charset_word = 0;
            std::memcpy(&charset_word, e->key + std::size_t(n + 1) * 4, 4);
            const auto charset = static_cast<std::int16_t>(charset_word);
            const kel_hash_entry* partner = nullptr;
            if (other) {
                partner = other->find_entry(e->key, e->key_length);
                if (!partner) continue;
            }
            const charset_index& index = finder.index_for(charset);
            for (std::uint32_t split = 0; split < n; ++split) {
                if (units[split] != U'>') continue;
                left.assign(units, 0, split);
                right.assign(units, split + 1, std::u32string::npos);
                const auto origins = index.rows.find(left);
                if (origins == index.rows.end()) continue;
                const auto destinations = index.rows.find(right);
                if (destinations == index.rows.end()) continue;
                for (const std::uint32_t a : origins->second) {
                    // The key takes the origin's charset as it stands.
                    if (finder.row(a).id->charset_id() != charset) continue;
                    for (const std::uint32_t b : destinations->second) {
                        tq_matrix_pair pair;
                        pair.origin_row = a;
                        pair.destination_row = b;
                        pair.origin = finder.row(a).entity;
                        pair.destination = finder.row(b).entity;
                        pair.cell = walk_classes ? partner : e;
                        pair.class_cell = walk_classes ? e : partner;
                        pairs.push_back(pair);
                    }
                }
            }
        }
        std::sort(pairs.begin(), pairs.end(), [](const tq_matrix_pair& x, const tq_matrix_pair& y) {
            return x.origin_row != y.origin_row ? x.origin_row < y.origin_row : x.destination_row < y.destination_row;
        });
    } catch (const std::bad_alloc&) {
        return tq_pair_walk::out_of_memory;
    }
    return tq_pair_walk::done;
}

namespace {

// The object's name, else its identifier; null when it has neither.
const kel_string* name_or_id(const kel_vect_object* object) {
    if (const kel_gname* name = object->get_name(); name && name->text && name->text->length() > 0) return name->text;
    if (const kel_gid* id = object->get_id(); id && id->text) return id->text;
    return nullptr;
}

}  // namespace

bool tq_pair_end_drawable(const kel_vect_object* object) {
    return object && ((object->is_poly() && object->is_closed()) || object->is_point());
}

bool tq_pair_name(const kel_vect_object* origin, const kel_vect_object* destination, kel_string& out) {
    out.clear();
    const kel_string* from = origin ? name_or_id(origin) : nullptr;
    const kel_string* to = destination ? name_or_id(destination) : nullptr;
    return (!from || out.assign(from)) && out.append_text(" => ", kel_charset_win) && (!to || out.append(to));
}
