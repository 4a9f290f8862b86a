#include "engine/module/matrix_pairs.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/containers/hash_container.h"
#include "base/containers/list.h"
#include "base/containers/list_view.h"
#include "base/graphics/graphic_attributes.h"
#include "base/text/charset_tables.h"
#include "base/text/string.h"
#include "data/sources/table_values.h"
#include "geometry/objects/vect_object.h"

namespace {

// Identifier texts looked up by a view of their code units, without a
// copy.
struct units_hash {
    using is_transparent = void;
    std::size_t operator()(std::u32string_view units) const { return std::hash<std::u32string_view>{}(units); }
};

// The rows of the identifiers, by their code units once brought into one
// charset.
struct charset_index {
    std::int16_t charset = 0;
    std::unordered_map<std::u32string, std::vector<std::uint32_t>, units_hash, std::equal_to<>> rows;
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
                                  const tq_pair_poll& poll, tq_pair_keys keys) {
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
        pairs.reserve(std::size_t(total));
        std::uint64_t count = 0;
        std::u32string units;
        kel_string made;
        for (const kel_hash_entry* e = walked->first_entry(); e; e = walked->next_entry(e)) {
            if (++count % tq_pair_poll_interval == 0 && poll && !poll(count, total)) return tq_pair_walk::stopped;
            // The raw image of the key: its units, a 0 word, the charset.
            if (e->key_length < 8 || e->key_length % 4 != 0) continue;
            const std::uint32_t n = (e->key_length - 8) / 4;
            units.resize(n);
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
                const std::u32string_view left(units.data(), split), right(units.data() + split + 1, n - split - 1);
                const auto origins = index.rows.find(left);
                if (origins == index.rows.end()) continue;
                const auto destinations = index.rows.find(right);
                if (destinations == index.rows.end()) continue;
                for (const std::uint32_t a : origins->second) {
                    // The key takes the origin's charset as it stands.
                    const kel_string* origin_id = finder.row(a).id;
                    const bool code_page_key = origin_id->charset_id() != charset;
                    if (code_page_key && (keys != tq_pair_keys::made_or_code_page_1252 || charset != kel_charset_win))
                        continue;
                    for (const std::uint32_t b : destinations->second) {
                        // A key in code page 1252 names the pair only when
                        // the key made as it stands is not in the table.
                        if (code_page_key) {
                            if (!kel_set_matrix_key(made, origin_id, finder.row(b).id)) throw std::bad_alloc();
                            if (walked->find_entry_object_key(&made)) continue;
                        }
                        const kel_hash_entry* cell = walk_classes ? partner : e;
                        pairs.push_back({.origin_row = a,
                                         .destination_row = b,
                                         .origin = finder.row(a).entity,
                                         .destination = finder.row(b).entity,
                                         .cell = cell,
                                         .class_cell = walk_classes ? e : partner,
                                         .number = cell ? cell->value : nullptr});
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

bool tq_pair_numbers::empty() const {
    if (pairs) return pairs->member_count() == 0;
    return !keyed || keyed->entry_count() == 0;
}

tq_pair_numbers tq_pair_numbers_of(const tq_results_view& module, const kel_list* entities) {
    tq_pair_numbers numbers;
    if (const tq_pair_matrix* pairs = module.pairs(); pairs && entities && module.entities().list() == entities)
        numbers.pairs = pairs;
    else
        numbers.keyed = module.matrix();
    return numbers;
}

tq_pair_walk tq_walk_matrix_pairs(const tq_entities_view& entities, const tq_pair_numbers& numbers,
                                  const kel_hash_container* class_matrix, std::vector<tq_matrix_pair>& pairs,
                                  const tq_pair_poll& poll) {
    if (!numbers.pairs) return tq_walk_matrix_pairs(entities, numbers.keyed, class_matrix, pairs, poll);
    const tq_pair_matrix& matrix = *numbers.pairs;
    if (class_matrix) {
        // The class cells walked; each pair found takes its rows' number.
        const tq_pair_walk walked = tq_walk_matrix_pairs(entities, nullptr, class_matrix, pairs, poll);
        if (walked != tq_pair_walk::done) return walked;
        std::erase_if(pairs, [&](tq_matrix_pair& pair) {
            pair.number = matrix.at(pair.origin, pair.destination);
            return pair.number == nullptr;
        });
        return tq_pair_walk::done;
    }
    pairs.clear();
    try {
        std::vector<std::pair<std::uint32_t, tq_entity>> rows;
        rows.reserve(entities.size());
        std::uint32_t row = 0;
        for (const tq_entity entity : entities) {
            if (entity.head && entity.head->entity_key()) rows.emplace_back(row, entity);
            ++row;
        }
        const std::uint64_t total = std::uint64_t(rows.size()) * rows.size();
        pairs.reserve(std::size_t(total));
        std::uint64_t count = 0;
        for (const auto& [a, origin] : rows) {
            for (const auto& [b, destination] : rows) {
                if (++count % tq_pair_poll_interval == 0 && poll && !poll(count, total)) return tq_pair_walk::stopped;
                const double* number = matrix.at(origin, destination);
                if (!number) continue;
                pairs.push_back({.origin_row = a,
                                 .destination_row = b,
                                 .origin = origin,
                                 .destination = destination,
                                 .number = number});
            }
        }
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

// ==================================================================== one number per pair

namespace {

// Room for `count` doubles, not set: from 2 MiB on aligned on 2 MiB and
// marked for the system's huge pages (a hint, ignored where there are
// none). Throws std::bad_alloc.
double* allocate_cells(std::size_t count) {
    constexpr std::size_t huge = std::size_t(2) << 20;
    const std::size_t bytes = count * sizeof(double);
    if (bytes < huge) {
        void* cells = std::malloc(bytes);
        if (!cells) throw std::bad_alloc();
        return static_cast<double*>(cells);
    }
    const std::size_t rounded = (bytes + huge - 1) / huge * huge;
    void* cells = std::aligned_alloc(huge, rounded);
    if (!cells) throw std::bad_alloc();
    (void)madvise(cells, rounded, MADV_HUGEPAGE);
    return static_cast<double*>(cells);
}

// An identifier's code units with its charset after them: the part of a
// pair key the identifier gives.
std::u32string key_part(const kel_string& id) {
    std::u32string part(reinterpret_cast<const char32_t*>(id.code_units()), id.length());
    part.push_back(char32_t(std::uint16_t(id.charset_id())));
    return part;
}

}  // namespace

tq_pair_matrix::tq_pair_matrix(const tq_entities_view& entities, double diagonal) : diagonal_(diagonal) {
    std::vector<tq_map_position> positions;
    positions.reserve(entities.size());
    std::uint32_t last_position = 0;
    std::unordered_map<std::u32string, std::int32_t> last;
    for (const tq_entity e : entities) {
        const kel_string* id = e.head ? e.head->entity_key() : nullptr;
        if (!id) continue;
        last[key_part(*id)] = static_cast<std::int32_t>(members_.size());
        members_.push_back(e.head);
        positions.push_back(e.position);
        last_position = std::max(last_position, e.position.number());
    }
    // Each entity finds the cells of the last member of its identifier.
    position_member_.assign(last_position, -1);
    for (std::size_t k = 0; k < members_.size(); ++k)
        if (positions[k].names_object())
            position_member_[positions[k].index()] = last[key_part(*members_[k]->entity_key())];
    const std::size_t n = members_.size();
    cells_.reset(allocate_cells(n > 1 ? n * (n - 1) / 2 : 1));
}

void tq_pair_matrix::cells_free::operator()(double* cells) const { std::free(cells); }

const double* tq_pair_matrix::at(tq_entity a_entity, tq_entity b_entity) const {
    const std::int32_t a = member_at(a_entity.position), b = member_at(b_entity.position);
    if (a < 0 || b < 0) return nullptr;
    return a == b ? &diagonal_ : &cells_[slot(std::uint32_t(a), std::uint32_t(b))];
}

kel_hash_container* tq_pair_matrix::make_keyed() const {
    const std::uint64_t n = members_.size();
    if (n * n >= 0x80000000u) return nullptr;
    kel_owned<kel_hash_container> table(kel_create<kel_hash_container>(std::uint32_t(sizeof(double)), 100u));
    if (!table || !table->rehash(kel_next_power_of_two(std::uint32_t(n * n)))) return nullptr;
    for (std::uint32_t i = 0; i < n; ++i) {
        for (std::uint32_t j = 0; j < n; ++j) {
            kel_owned<kel_string> key(kel_make_matrix_key(members_[i]->entity_key(), members_[j]->entity_key()));
            kel_hash_entry* entry = key ? table->insert_object_key(key.get(), nullptr) : nullptr;
            if (!entry) return nullptr;
            const double v = i == j ? diagonal_ : cells_[slot(i, j)];
            std::memcpy(entry->value, &v, sizeof v);
        }
    }
    return table.release();
}

tq_matrix_cells::tq_matrix_cells(const tq_results_view& module) {
    pairs_ = module.pairs();
    if (!pairs_) table_ = module.matrix();
}

bool tq_matrix_cells::empty() const {
    return pairs_ ? pairs_->member_count() == 0 : !table_ || table_->entry_count() == 0;
}

std::uint64_t tq_matrix_cells::count() const {
    if (pairs_) return std::uint64_t(pairs_->member_count()) * pairs_->member_count();
    return table_ ? table_->entry_count() : 0;
}

const double* tq_matrix_cells::at(tq_entity a, tq_entity b) const {
    if (pairs_) return pairs_->at(a, b);
    const kel_string* ia = a.head ? a.head->entity_key() : nullptr;
    const kel_string* ib = b.head ? b.head->entity_key() : nullptr;
    if (!table_ || !ia || !ib) return nullptr;
    kel_owned<kel_string> key(kel_make_matrix_key(ia, ib));
    if (!key) throw std::bad_alloc();
    return static_cast<const double*>(table_->get_object_key(key.get()));
}
