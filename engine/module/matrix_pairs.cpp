#include "engine/module/matrix_pairs.h"

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/containers/hash_bytes.h"
#include "base/containers/hash_container.h"
#include "base/containers/list.h"
#include "base/containers/list_view.h"
#include "base/graphics/graphic_attributes.h"
#include "base/text/charset_tables.h"
#include "base/text/string.h"
#include "data/sources/table_values.h"
#include "geometry/objects/vect_object.h"

namespace {

struct id_row {
    tq_entity entity;
    const kel_string* id = nullptr;
    std::int16_t charset = 0;  // the identifier's
};

// The rows of the identifiers by their code units once brought into one
// charset. The distinct texts are records of one cache line each (their
// hash, their rows, the units of a short text itself), found through an
// open table of slots that hold a part of the hash beside the record's
// number, so that a look-up of a text the list has reads a slot and its
// record, and one it lacks mostly the slot alone.
class id_index {
public:
    // The rows of a text, ascending, and whether each has the index's
    // charset as it stands.
    struct found {
        std::span<const std::uint32_t> rows;
        bool as_they_stand = true;
    };

    // Throws std::bad_alloc.
    id_index(const std::vector<id_row>& rows, std::int16_t charset) : charset_(charset) {
        std::size_t capacity = 16;
        while (capacity < 2 * rows.size()) capacity *= 2;
        slots_.assign(capacity, slot{});
        mask_ = capacity - 1;
        std::vector<std::uint32_t> text_of(rows.size(), 0);
        kel_string converted;
        for (std::uint32_t row = 0; row < rows.size(); ++row) {
            if (!rows[row].entity.head) continue;
            const kel_string* text = rows[row].id;
            const bool converts = text->charset_id() != charset;
            if (converts) {
                if (!converted.assign(text)) throw std::bad_alloc();
                converted.convert_to_charset(charset);
                text = &converted;
            }
            text_of[row] = enter(text->code_units(), text->length());
            if (converts) texts_[text_of[row] - 1].as_they_stand = false;
        }
        // A text of one row keeps it in its record; the others' rows lie
        // in rows_, each text's together in row order.
        std::uint32_t at = 0;
        for (record& r : texts_)
            if (r.count > 1) {
                r.shared = true;
                r.first = at;
                at += r.count;
                r.count = 0;
            }
        rows_.resize(at);
        for (std::uint32_t row = 0; row < rows.size(); ++row) {
            if (!text_of[row]) continue;
            record& r = texts_[text_of[row] - 1];
            if (r.shared)
                rows_[r.first + r.count++] = row;
            else
                r.first = row;
        }
    }

    std::int16_t charset() const { return charset_; }

    static std::uint64_t hash_of(const void* units, std::uint32_t length) {
        return kel_hash_bytes(std::string_view(static_cast<const char*>(units), std::size_t(length) * 4));
    }

    // Memory asked ahead for a look-up of the hash: its slot; once the
    // slot is there, the record it names.
    void ask_slot(std::uint64_t hash) const { __builtin_prefetch(&slots_[hash & mask_]); }
    void ask_record(std::uint64_t hash) const {
        if (const slot& s = slots_[hash & mask_]; s.text) __builtin_prefetch(&texts_[s.text - 1]);
    }

    // The text whose units are these bytes (4 a unit, as a key's raw image
    // holds them), their hash_of given; no rows when no identifier has it.
    found find(const std::uint8_t* units, std::uint32_t length, std::uint64_t hash) const {
        const auto tag = static_cast<std::uint32_t>(hash >> 32);
        for (std::size_t at = hash & mask_;; at = (at + 1) & mask_) {
            const slot& s = slots_[at];
            if (s.text == 0) return {};
            if (s.tag != tag) continue;
            const record& r = texts_[s.text - 1];
            if (r.length == length && std::memcmp(units_of(r), units, std::size_t(length) * 4) == 0)
                return {rows_of_record(r), r.as_they_stand};
        }
    }

private:
    static constexpr std::uint32_t short_text = 10;

    struct alignas(64) record {
        std::uint32_t length = 0;
        std::uint32_t count = 0;   // rows
        std::uint32_t first = 0;   // the row of a text of one row, else where its rows start in rows_
        std::uint32_t offset = 0;  // in units_, for a text longer than short_text
        bool as_they_stand = true;
        bool shared = false;  // more rows than one
        std::uint32_t units[short_text] = {};
    };
    struct slot {
        std::uint32_t tag = 0;   // the hash's high half
        std::uint32_t text = 0;  // 1 + the record's index; 0 for a free slot
    };

    const std::uint32_t* units_of(const record& r) const {
        return r.length <= short_text ? r.units : units_.data() + r.offset;
    }
    std::span<const std::uint32_t> rows_of_record(const record& r) const {
        return r.shared ? std::span<const std::uint32_t>(rows_.data() + r.first, r.count)
                        : std::span<const std::uint32_t>(&r.first, 1);
    }

    // The text's number (from 1), entered when new; one more row counted.
    std::uint32_t enter(const std::uint32_t* units, std::uint32_t length) {
        const std::uint64_t hash = hash_of(units, length);
        const auto tag = static_cast<std::uint32_t>(hash >> 32);
        std::size_t at = hash & mask_;
        for (;; at = (at + 1) & mask_) {
            const slot& s = slots_[at];
            if (s.text == 0) break;
            if (s.tag != tag) continue;
            record& r = texts_[s.text - 1];
            if (r.length == length && std::memcmp(units_of(r), units, std::size_t(length) * 4) == 0) {
                ++r.count;
                return s.text;
            }
        }
        record& r = texts_.emplace_back();
        r.length = length;
        r.count = 1;
        if (length <= short_text) {
            std::copy(units, units + length, r.units);
        } else {
            r.offset = static_cast<std::uint32_t>(units_.size());
            units_.insert(units_.end(), units, units + length);
        }
        slots_[at] = {tag, static_cast<std::uint32_t>(texts_.size())};
        return slots_[at].text;
    }

    std::int16_t charset_;
    std::vector<record> texts_;
    std::vector<std::uint32_t> units_;
    std::vector<slot> slots_;
    std::size_t mask_ = 0;
    std::vector<std::uint32_t> rows_;
};

class pair_finder {
public:
    explicit pair_finder(std::vector<id_row> rows) : rows_(std::move(rows)) {}

    // The index of the charset, built the first time it is asked for.
    const id_index& index_for(std::int16_t charset) {
        if (last_ && last_->charset() == charset) return *last_;
        for (const id_index& index : indexes_)
            if (index.charset() == charset) return *(last_ = &index);
        return *(last_ = &indexes_.emplace_back(rows_, charset));
    }

    const id_row& row(std::uint32_t r) const { return rows_[r]; }

private:
    std::vector<id_row> rows_;
    std::deque<id_index> indexes_;
    const id_index* last_ = nullptr;
};

// A pair as the walk finds it: its rows and cells, and the number's block
// (taken while the cell is at hand).
struct found_pair {
    std::uint32_t origin_row = 0;
    std::uint32_t destination_row = 0;
    const kel_hash_entry* cell = nullptr;
    const kel_hash_entry* class_cell = nullptr;
    const void* number = nullptr;
};

// The pairs with their entities and numbers, in the order given.
void give_pairs(const std::vector<found_pair>& found, const pair_finder& finder, std::vector<tq_matrix_pair>& pairs) {
    pairs.reserve(found.size());
    for (const found_pair& p : found)
        pairs.push_back({.origin_row = p.origin_row,
                         .destination_row = p.destination_row,
                         .origin = finder.row(p.origin_row).entity,
                         .destination = finder.row(p.destination_row).entity,
                         .cell = p.cell,
                         .class_cell = p.class_cell,
                         .number = p.number});
}

// The cells of the walked matrix (the other looked up), each pair they
// name into `found`, then sorted by the origins' rows and the
// destinations'; a stop leaves what was found, unsorted. Throws
// std::bad_alloc.
struct cell_walk {
    const kel_hash_container* walked = nullptr;
    const kel_hash_container* other = nullptr;
    bool walk_classes = false;
    std::uint64_t naming = 0;
    bool as_made = true;
};

tq_pair_walk walk_cells(cell_walk& w, pair_finder& finder, const tq_pair_poll& poll, tq_pair_keys keys,
                        std::vector<found_pair>& found) {
    const kel_hash_container* walked = w.walked;
    const kel_hash_container* other = w.other;
    const bool walk_classes = w.walk_classes;
    const std::uint64_t total = walked->entry_count();
    std::uint64_t& naming = w.naming;
    bool& as_made = w.as_made;
    found.reserve(std::size_t(total));
    // The cells are read in runs: for each cell of a run its key's
    // first split is found and the memory of both look-ups asked for
    // ahead (the slots, then the records they name), so that the
    // look-ups of a run wait for memory together rather than one after
    // the other.
    struct ahead {
        const kel_hash_entry* cell = nullptr;
        const id_index* index = nullptr;
        std::uint32_t split = 0;  // the first ">"; the key's length when none
        std::uint64_t left = 0;   // hash_of the units before it and after it
        std::uint64_t right = 0;
    };
    constexpr std::size_t run_length = 32;
    std::array<ahead, run_length> run;
    std::uint64_t count = 0;
    kel_string made;
    const kel_hash_entry* next = walked->first_entry();
    while (next) {
        std::size_t in_run = 0;
        for (; next && in_run < run_length; next = walked->next_entry(next)) {
            ahead& a = run[in_run++];
            a = {.cell = next};
            // The raw image of the key: its units, a 0 word, the charset.
            if (next->key_length < 8 || next->key_length % 4 != 0) continue;
            const std::uint32_t n = (next->key_length - 8) / 4;
            std::uint32_t charset_word = 0;
            std::memcpy(&charset_word, next->key + std::size_t(n + 1) * 4, 4);
            a.index = &finder.index_for(static_cast<std::int16_t>(charset_word));
            a.split = n;
            for (std::uint32_t at = 0; at < n; ++at) {
                std::uint32_t unit = 0;
                std::memcpy(&unit, next->key + std::size_t(at) * 4, 4);
                if (unit != U'>') continue;
                a.split = at;
                a.left = id_index::hash_of(next->key, at);
                a.right = id_index::hash_of(next->key + std::size_t(at + 1) * 4, n - at - 1);
                a.index->ask_slot(a.left);
                a.index->ask_slot(a.right);
                break;
            }
        }
        for (std::size_t k = 0; k < in_run; ++k)
            if (run[k].index && run[k].split < (run[k].cell->key_length - 8) / 4) {
                run[k].index->ask_record(run[k].left);
                run[k].index->ask_record(run[k].right);
            }
        for (std::size_t k = 0; k < in_run; ++k) {
            const ahead& a = run[k];
            const kel_hash_entry* e = a.cell;
            if (++count % tq_pair_poll_interval == 0 && poll && !poll(count, total)) return tq_pair_walk::stopped;
            if (!a.index) continue;
            const std::uint32_t n = (e->key_length - 8) / 4;
            const std::uint8_t* units = e->key;
            const auto charset = a.index->charset();
            const kel_hash_entry* partner = nullptr;
            if (other) {
                partner = other->find_entry(e->key, e->key_length);
                if (!partner) continue;
            }
            const std::size_t before = found.size();
            for (std::uint32_t split = a.split; split < n; ++split) {
                std::uint32_t unit = 0;
                std::memcpy(&unit, units + std::size_t(split) * 4, 4);
                if (unit != U'>') continue;
                const bool first = split == a.split;
                const id_index::found origins =
                    a.index->find(units, split, first ? a.left : id_index::hash_of(units, split));
                if (origins.rows.empty()) continue;
                const std::uint8_t* rest = units + std::size_t(split + 1) * 4;
                const id_index::found destinations =
                    a.index->find(rest, n - split - 1, first ? a.right : id_index::hash_of(rest, n - split - 1));
                if (destinations.rows.empty()) continue;
                for (const std::uint32_t o : origins.rows) {
                    // The key takes the origin's charset as it stands.
                    const bool code_page_key = !origins.as_they_stand && finder.row(o).charset != charset;
                    if (code_page_key && (keys != tq_pair_keys::made_or_code_page_1252 || charset != kel_charset_win))
                        continue;
                    for (const std::uint32_t d : destinations.rows) {
                        // A key in code page 1252 names the pair only
                        // when the key made as it stands is not in the
                        // table.
                        if (code_page_key) {
                            if (!kel_set_matrix_key(made, finder.row(o).id, finder.row(d).id)) throw std::bad_alloc();
                            if (walked->find_entry_object_key(&made)) continue;
                            as_made = false;
                        }
                        const kel_hash_entry* cell = walk_classes ? partner : e;
                        found.push_back({o, d, cell, walk_classes ? e : partner, cell ? cell->value : nullptr});
                    }
                }
            }
            if (found.size() != before) ++naming;
        }
    }
    // In the order of the origins' rows, then the destinations'.
    std::sort(found.begin(), found.end(), [](const found_pair& x, const found_pair& y) {
        return x.origin_row != y.origin_row ? x.origin_row < y.origin_row : x.destination_row < y.destination_row;
    });
    return tq_pair_walk::done;
}

// The rows of the entities as the walk finds them. Throws std::bad_alloc.
pair_finder finder_of(const tq_entities_view& entities) {
    std::vector<id_row> rows;
    rows.reserve(entities.size());
    for (const tq_entity entity : entities) {
        const kel_string* id = entity.head ? entity.head->entity_key() : nullptr;
        rows.push_back({id ? entity : tq_entity{}, id, id ? id->charset_id() : std::int16_t(0)});
    }
    return pair_finder(std::move(rows));
}

}  // namespace

tq_pair_walk tq_walk_matrix_pairs(const tq_entities_view& entities, const kel_hash_container* matrix,
                                  const kel_hash_container* class_matrix, std::vector<tq_matrix_pair>& pairs,
                                  const tq_pair_poll& poll, tq_pair_keys keys, tq_pair_walk_report* report) {
    pairs.clear();
    if (report) *report = {};
    if (!matrix && !class_matrix) return tq_pair_walk::done;
    // The smaller matrix is walked, the other looked up.
    cell_walk w;
    w.walk_classes = !matrix || (class_matrix && class_matrix->entry_count() < matrix->entry_count());
    w.walked = w.walk_classes ? class_matrix : matrix;
    w.other = w.walk_classes ? matrix : class_matrix;
    try {
        pair_finder finder = finder_of(entities);
        // What was found is given also when the walk ends early.
        std::vector<found_pair> found;
        tq_pair_walk walked = tq_pair_walk::out_of_memory;
        try {
            walked = walk_cells(w, finder, poll, keys, found);
        } catch (const std::bad_alloc&) {
        }
        give_pairs(found, finder, pairs);
        if (walked != tq_pair_walk::done) return walked;
    } catch (const std::bad_alloc&) {
        return tq_pair_walk::out_of_memory;
    }
    if (report) *report = {.cells_naming = w.naming, .keys_as_made = w.as_made};
    return tq_pair_walk::done;
}

tq_pair_walk tq_walk_matrix_numbers(const tq_entities_view& entities, const kel_hash_container& matrix,
                                    std::vector<tq_pair_value>& values, const tq_pair_poll& poll) {
    values.clear();
    cell_walk w;
    w.walked = &matrix;
    try {
        pair_finder finder = finder_of(entities);
        std::vector<found_pair> found;
        const tq_pair_walk walked = walk_cells(w, finder, poll, tq_pair_keys::made, found);
        values.reserve(found.size());
        for (const found_pair& p : found) {
            double v = 0;
            std::memcpy(&v, p.number, sizeof v);
            values.push_back({p.origin_row, p.destination_row, v});
        }
        return walked;
    } catch (const std::bad_alloc&) {
        return tq_pair_walk::out_of_memory;
    }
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
