// The data module as a column of the data sheet, its own table, the
// write-back of edited values into the linked data file and the export of
// the column as a new text file.
#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_map>

#include "base/charsets/dbf_code_page.h"
#include "base/containers/hash_container.h"
#include "base/containers/list_view.h"
#include "base/io/path.h"
#include "base/system/memory.h"
#include "base/text/charset_tables.h"
#include "base/text/intern.h"
#include "data/sources/dbf_file.h"
#include "data/sources/table_values.h"
#include "data/sources/txt_file.h"
#include "engine/group/mod_group.h"
#include "engine/module/matrix_pairs.h"
#include "geometry/objects/vect_list.h"
#include "modules/input/dat/dat_support.h"
#include "modules/input/dat/mod_dat.h"

using namespace tq_dat;

namespace {

// A key of the writers' tables: the identifier in code page 1252.
kel_string* table_key(const std::string& utf8) {
    // Text first goes in as UTF-8 and is then converted, because a key counts by its raw image,
    // charset word included: the same identifier left in another charset would be a different key.
    // Null when the string cannot be made, which callers test before they insert.
    kel_string* k = kel_create<kel_string>(utf8.c_str());
    if (k) k->convert_to_charset(kel_charset_win);
    return k;
}

// Removes the table's entries that name none of the pairs; false when
// memory runs out (the table is then to be dropped).
bool drop_unnamed_entries(kel_hash_container& table, const std::vector<tq_matrix_pair>& pairs) {
    try {
        // The entries that stay are known by address. Sorting the addresses lets each entry of the
        // table be looked up by halving, so the pass does not compare every entry with every pair.
        std::vector<const kel_hash_entry*> named;
        named.reserve(pairs.size());
        for (const tq_matrix_pair& pair : pairs) named.push_back(pair.cell);
        std::sort(named.begin(), named.end());
        // Keys are copied out before anything is removed: removing an entry during the walk would
        // take it from under next_entry, and the bytes of its key go with it.
        std::vector<std::vector<std::uint8_t>> unnamed;
        for (const kel_hash_entry* e = table.first_entry(); e; e = table.next_entry(e))
            if (!std::binary_search(named.begin(), named.end(), e))
                unnamed.emplace_back(e->key, e->key + e->key_length);
        for (const std::vector<std::uint8_t>& key : unnamed)
            (void)table.remove(key.data(), static_cast<std::uint32_t>(key.size()));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Every pair key A>B of two entities with identifiers (A = B included; an
// identifier that two entities share makes its pairs twice) that the
// value table does not hold, into the missing table, by origin then
// destination in list order: the keys and the order of the table the
// export to a new file writes from. Each identifier's part of the key
// (its text in code page 1252, as table_key makes it) is made once, and a
// pair's key laid from the two parts in one block, as the raw image of
// the key's string: its units, ">" between them, a 0 word, the charset.
// Refused before any entry when the entries would take more than the
// memory limit (0: the machine's memory), which the system would rather
// answer by ending the process than by failing an allocation. Stopped
// when memory runs out.
enum class absent_pairs { entered, too_large, stopped };

// members comes back as the number of entities with an identifier. It is set before the size test,
// so that the caller can name it in its message when the answer is too_large.
absent_pairs enter_absent_pairs(const kel_list* entities, const kel_hash_table& values, kel_hash_table& missing,
                                std::uint64_t memory_limit, std::uint32_t& members) {
    members = 0;
    try {
        // The parts, one after the other: where each starts and ends.
        std::vector<std::uint32_t> units;
        // Each part is kept as a start and an end offset into units, not as pointers, since units
        // may move its block whenever it grows.
        std::vector<std::pair<std::size_t, std::size_t>> parts;
        std::size_t longest = 0;
        for (const kel_vect_object* entity : kel_list_view<const kel_vect_object>(entities)) {
            const kel_string* id = join_id_of(entity);
            // An entity without identifier can name no pair: it gives no part and does not count
            // in members.
            if (!id) continue;
            kel_owned<kel_string> part(table_key(utf8_of(id)));
            if (!part) return absent_pairs::stopped;
            const std::size_t first = units.size();
            units.insert(units.end(), part->code_units(), part->code_units() + part->length());
            parts.emplace_back(first, units.size());
            longest = std::max(longest, units.size() - first);
        }
        members = static_cast<std::uint32_t>(parts.size());
        // Widened before the product, which would overflow 32 bits: 70000 entities make 4.9
        // billion pairs. In the estimate below, each part stands in a key once as origin and once
        // as destination for every part, hence 2 x parts x units. Three identifiers of 6 units in
        // all give 9 keys with 36 units of identifier text, 144 bytes at 4 bytes a unit.
        const std::uint64_t total = std::uint64_t(parts.size()) * parts.size();
        // At most every pair: an entry and its block's overhead, and a key
        // of the two parts, ">", a 0 word and the charset; twice, as the
        // export to a new file copies the missing pairs into its value
        // table.
        const std::uint64_t bytes =
            2 * (total * (sizeof(kel_hash_entry) + 16 + 3 * 4) + 2 * 4 * parts.size() * units.size());
        // When the machine's memory cannot be told either, the limit stays 0 and nothing is
        // refused; a failing allocation then ends the work as stopped.
        if (memory_limit == 0) memory_limit = kel_alloc::physical_memory();
        if (memory_limit != 0 && bytes > memory_limit) return absent_pairs::too_large;
        // One buffer serves every key. Its size is the longest part twice, plus ">", the 0 word
        // and the charset: with a longest part of 4 units, 11.
        std::vector<std::uint32_t> key(2 * longest + 3);
        for (const auto& [a_first, a_end] : parts) {
            // The origin's part and the ">" are laid once for the whole inner loop, which rewrites
            // only what follows them.
            std::copy(units.begin() + std::ptrdiff_t(a_first), units.begin() + std::ptrdiff_t(a_end), key.begin());
            const std::size_t origin = a_end - a_first;
            key[origin] = '>';
            for (const auto& [b_first, b_end] : parts) {
                std::copy(units.begin() + std::ptrdiff_t(b_first), units.begin() + std::ptrdiff_t(b_end),
                          key.begin() + std::ptrdiff_t(origin + 1));
                const std::size_t length = origin + 1 + (b_end - b_first);
                // Written again for each destination, as parts differ in length: after a longer
                // destination the buffer still holds its last units, and the 0 word has to close
                // the key right behind the current part.
                key[length] = 0;
                key[length + 1] = std::uint16_t(kel_charset_win);
                // The length in bytes covers the text, the 0 word and the charset, 4 bytes each:
                // "A>B" has 3 units and gives 4 x 5 = 20. A key laid with another length would
                // never meet the one that the value table holds for the same pair.
                const auto key_bytes = static_cast<std::uint32_t>(4 * (length + 2));
                if (values.find_entry(key.data(), key_bytes)) continue;
                // The 1 is a mark that is not null, and no address: the key alone says which pair
                // is missing.
                if (!missing.insert(key.data(), key_bytes, reinterpret_cast<void*>(1))) return absent_pairs::stopped;
            }
        }
    } catch (const std::bad_alloc&) {
        return absent_pairs::stopped;
    }
    return absent_pairs::entered;
}

}  // namespace

// The entries of a pair table under the pairs of the entity list (A = B
// included), in entity order, found from the table's entries.
bool tq_mod_dat::pair_cells(kel_hash_container* table, std::vector<pair_cell>& cells) const {
    // A null table or an absent entity list gives an empty list and true, so that a caller can
    // tell a matrix without cells from a walk that failed.
    cells.clear();
    if (!table || !output_entities) return true;
    try {
        std::vector<tq_matrix_pair> pairs;
        if (tq_walk_matrix_pairs(tq_entities_view(output_entities), table, nullptr, pairs) != tq_pair_walk::done)
            return false;
        cells.reserve(pairs.size());
        for (const tq_matrix_pair& pair : pairs)
            cells.push_back({utf8_of(join_id_of(pair.origin.head)) + ">" + utf8_of(join_id_of(pair.destination.head)),
                             pair.cell->value});
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// ---- rows

std::uint32_t tq_mod_dat::get_row_count() {
    if (!output_entities) return 0;
    return is_matrix_type(output_type()) ? matrix_row_count() : output_entities->count();
}

// Gives a pointer into the outputs, good until they change; what it points to follows the output
// type: a double, a kel_string, a 32-bit class or a kel_path. The row leads to an entity's node
// and the node's index to the array: index 7 reads output_values[6]. Null stands for a missing
// value as well as for a row or an array that does not exist.
const void* tq_mod_dat::get_value(std::uint32_t row) {
    const dg_data_type t = output_type();
    if (!output_entities || row < 1) return nullptr;
    if (is_matrix_type(t)) return matrix_sheet_cell(row);
    const kel_list_node* entity = sheet_row_node(row);
    if (!entity) return nullptr;
    const std::uint32_t position = entity->index;
    // The index is checked against the flag array before the flag is read. The flag decides, not
    // the array: set_value_by_id stores a class of 20000 and raises its flag, and such a number
    // must not show.
    if (position < 1 || !output_unavailable || position > unavailable_count || output_unavailable[position - 1])
        return nullptr;
    switch (t) {
        case dg_data_type::numeric:
            return position <= value_count && output_values ? &output_values[position - 1] : nullptr;
        case dg_data_type::text:
            return position <= text_count && output_texts ? output_texts[position - 1] : nullptr;
        case dg_data_type::quantified:
        case dg_data_type::qualitative:
            return position <= class_count && output_classes ? &output_classes[position - 1] : nullptr;
        default:
            // The media array holds kel_object pointers; the cast gives null for an object that is
            // not a path, which reads as no value.
            if (is_media_type(t))
                return position <= media_count && media ? dynamic_cast<kel_path*>(media[position - 1]) : nullptr;
            return nullptr;
    }
}

// The edit goes by identifier, not by row: the row only finds the entity. A row whose entity has
// no identifier is left as it is, as no value could be attached to it.
void tq_mod_dat::set_value(std::uint32_t row, const void* value) {
    if (!output_entities || row < 1) return;
    if (is_matrix_type(output_type())) {
        // The same rows as get_value: editing the cell of A>B sets A>B.
        tq_entity a, b;
        if (matrix_pair_at(row, a, b)) set_pair_cell(a, b, value);
        return;
    }
    kel_list_node* entity = set_rows_.at(output_entities, row);
    const kel_string* id = entity ? join_id_of(kel_list_item<kel_vect_object>(entity)) : nullptr;
    if (id) set_value_by_id(id, value);
}

// Sets the value of every map object that carries the identifier, so that objects sharing one stay
// alike, as they would after a join. The value must point to the type that get_value gives for the
// output type. A null value marks the objects missing and leaves the arrays' content in place
// behind the flag.
void tq_mod_dat::set_value_by_id(const kel_string* id, const void* value) {
    if (!output_map || !id || !output_unavailable) return;
    if (!output_map->indices_valid()) (void)output_map->renumber();
    const std::string wanted = utf8_of(id);
    const dg_data_type t = output_type();
    // The position is counted along the walk. It advances in the loop's header, so that it also
    // moves past the objects that the continue below skips and stays in step with the arrays.
    std::uint32_t i = 0;
    for (kel_list_node* node = output_map->first_node(); node; node = output_map->next_node(node), ++i) {
        const kel_string* oid = join_id_of(kel_list_item<kel_vect_object>(node));
        if (!oid || i >= unavailable_count || utf8_of(oid) != wanted) continue;
        // Missing until a value is really stored: each case lowers the flag only after it has
        // written. A copy that fails thus leaves the old text or path in its slot, flagged as
        // missing.
        std::uint8_t flag = 1;
        if (value) {
            switch (t) {
                case dg_data_type::numeric:
                    if (output_values && i < value_count) {
                        output_values[i] = *static_cast<const double*>(value);
                        flag = 0;
                    }
                    break;
                case dg_data_type::text:
                    if (output_texts && i < text_count) {
                        // The copy is made before the old text is discarded, so that a failed copy
                        // never leaves the slot with a pointer to a freed string. The media below
                        // follow the same order.
                        kel_string* copy = kel_new_copy(static_cast<const kel_string*>(value));
                        if (copy) {
                            kel_object::discard(output_texts[i]);
                            output_texts[i] = copy;
                            flag = 0;
                        }
                    }
                    break;
                case dg_data_type::quantified:
                case dg_data_type::qualitative:
                    if (output_classes && i < class_count) {
                        const std::int32_t c = *static_cast<const std::int32_t*>(value);
                        output_classes[i] = c;
                        // For qualities the number must name an existing quality: with 3 names,
                        // class 4 is stored but flagged missing. Quantified classes go up to
                        // tq_max_class.
                        const std::int32_t top =
                            t == dg_data_type::quantified ? tq_max_class : static_cast<std::int32_t>(text_count);
                        flag = c >= 1 && c <= top ? 0 : 1;
                    }
                    break;
                default:
                    if (is_media_type(t) && media && i < media_count) {
                        kel_path* copy = kel_new_copy(static_cast<const kel_path*>(value));
                        if (copy) {
                            kel_object::discard(media[i]);
                            media[i] = copy;
                            flag = 0;
                        }
                    }
                    break;
            }
        }
        output_unavailable[i] = flag;
    }
}

// Turns the two entities of a sheet or dialog cell into their identifiers; when either has none,
// no key can be made and the edit is dropped.
void tq_mod_dat::set_pair_cell(const tq_entity& origin, const tq_entity& destination, const void* value) {
    const kel_string* ia = join_id_of(origin.head);
    const kel_string* ib = join_id_of(destination.head);
    if (ia && ib) set_pair_value_by_ids(ia, ib, value);
}

// A matrix has no flags: a pair is missing when the table holds no entry for it. Setting a value
// therefore enters the pair's key and a null value removes it. The output type picks the table;
// with a type that is no matrix nothing is edited.
void tq_mod_dat::set_pair_value_by_ids(const kel_string* first, const kel_string* second, const void* value) {
    minimum_index = maximum_index = 1;
    const dg_data_type t = output_type();
    kel_hash_container* table = t == dg_data_type::numeric_matrix      ? output_matrix
                                : t == dg_data_type::quantified_matrix ? output_class_matrix
                                                                       : nullptr;
    if (!table || !output_entities || !first || !second) return;
    // Both identifiers must belong to entities of the list, or the table would gain a cell that no
    // row of the sheet could show. One entity may satisfy both tests, which lets the pair A>A be
    // set.
    bool has_first = false, has_second = false;
    const std::string a = utf8_of(first), b = utf8_of(second);
    for (const kel_vect_object* entity : kel_list_view<kel_vect_object>(output_entities)) {
        const std::string id = utf8_of(join_id_of(entity));
        // The null test beside the comparison keeps an entity without identifier from passing for
        // one whose identifier is empty.
        has_first = has_first || (join_id_of(entity) && id == a);
        has_second = has_second || (join_id_of(entity) && id == b);
    }
    if (!has_first || !has_second) return;
    kel_owned<kel_string> key(kel_make_matrix_key(first, second));
    if (!key) return;
    // The sheet's pairs are walked again: a cell comes or goes.
    forget_sheet_pairs();
    if (!value) {
        (void)table->remove_object_key(key.get());
        return;
    }
    // The entry is asked for without a value and the bytes are then copied into its block. The
    // block's size was fixed when the table was made, 8 bytes for a number and 4 for a class, so
    // the copy must follow the same type.
    kel_hash_entry* entry = table->insert_object_key(key.get(), nullptr);
    if (!entry) return;
    if (t == dg_data_type::numeric_matrix)
        std::memcpy(entry->value, value, sizeof(double));
    else
        std::memcpy(entry->value, value, sizeof(std::int32_t));
}

// Closes a series of set_value calls, which change only the outputs. The write-back has to come
// before the rerun: a module linked to a file reads that file when it computes, and would
// otherwise bring the old values back over the edit.
void tq_mod_dat::commit_values() {
    if (!output_map) return;
    track_min_max();
    // Set at each commit, so that a failure from an earlier one does not remain once the module
    // has lost its file or the write succeeds.
    last_write_back_ok_ = true;
    if (source() == tq_dat_source::file) {
        last_write_back_ok_ = write_back();
        // The file is unchanged after a failed write-back: a recompute
        // would read the old values back and drop the messages, so the
        // edit stays in the outputs and the messages in the record.
        if (!last_write_back_ok_) return;
    }
    if (group()) group()->run_after_parameter_change(this);
}

// ---- classes

std::int16_t tq_mod_dat::get_class_count() {
    // Thresholds are one more than the classes they bound: 6 thresholds make 5 classes. Without
    // any the answer is 0, which the test ensures, since taking 1 from an unsigned 0 would wrap.
    const dg_data_type t = output_type();
    if (t == dg_data_type::quantified || t == dg_data_type::quantified_matrix)
        return value_count ? static_cast<std::int16_t>(value_count - 1) : 0;
    if (t == dg_data_type::qualitative) return static_cast<std::int16_t>(text_count);
    return 0;
}

// The caller owns the label. Quantified classes have no names, so theirs is a catalogue text
// followed by the number, made for whatever n is given; a quality outside 1 to text_count gives an
// empty string.
kel_string* tq_mod_dat::get_class_label(std::int16_t n) {
    const dg_data_type t = output_type();
    if (t == dg_data_type::quantified || t == dg_data_type::quantified_matrix) {
        // A copy, because the number is appended to it: the catalogue's own text must stay as it
        // is for the next label.
        kel_string* label = kel_new_copy(catalogue_text("data_class_nb"));
        if (label) (void)label->append_long(n);
        return label;
    }
    if (t == dg_data_type::qualitative && n >= 1 && static_cast<std::uint32_t>(n) <= text_count && output_texts)
        return kel_new_copy(output_texts[n - 1]);
    return kel_create<kel_string>();
}

// Names quality n, adding the qualities up to it when they do not exist yet. With n = 0 or a null
// text it drops every name instead. Numbers above tq_max_class and negative ones are ignored.
void tq_mod_dat::set_class_label(std::int16_t n, const kel_string* text) {
    if (output_type() != dg_data_type::qualitative || n < 0 || n > tq_max_class) return;
    const std::uint32_t wanted = static_cast<std::uint32_t>(n);
    if (wanted > text_count) {
        kel_string** grown = new_array<kel_string*>(wanted);
        if (!grown) return;
        // The strings move to the new array by pointer, so only the old array itself is deleted
        // afterwards. With 2 names and n = 5, qualities 3 and 4 become "-", and so does 5 until
        // its text replaces it just below.
        for (std::uint32_t i = 0; i < text_count; ++i) grown[i] = output_texts[i];
        for (std::uint32_t i = text_count; i < wanted; ++i) grown[i] = kel_create<kel_string>("-");
        delete[] output_texts;
        output_texts = grown;
        text_count = wanted;
    }
    if (n != 0 && text) {
        // Copied before the old name is discarded: when memory fails, the quality keeps the name
        // it had.
        kel_string* copy = kel_new_copy(text);
        if (copy) {
            kel_object::discard(output_texts[n - 1]);
            output_texts[n - 1] = copy;
        }
        return;
    }
    // Reached for n = 0 or without a text. One "-" remains, the same state that table_from_tree
    // and rebuild_own_table leave when there is no name. The count follows the allocation, so that
    // it never promises a name that the array does not hold.
    for (std::uint32_t i = 0; i < text_count; ++i) kel_object::discard(output_texts[i]);
    delete[] output_texts;
    output_texts = new_array<kel_string*>(1);
    text_count = output_texts ? 1 : 0;
    if (output_texts) output_texts[0] = kel_create<kel_string>("-");
}

// The thresholds of class data live in output_values, the array that holds the values themselves
// for numeric data; the type test keeps one from being read as the other. A number out of range
// gives 0.0.
double tq_mod_dat::get_threshold(std::int16_t n) {
    const dg_data_type t = output_type();
    if ((t == dg_data_type::quantified || t == dg_data_type::quantified_matrix) && n >= 1 &&
        static_cast<std::uint32_t>(n) <= value_count && output_values)
        return output_values[n - 1];
    return 0.0;
}

void tq_mod_dat::set_threshold(std::int16_t n, double value) {
    const dg_data_type t = output_type();
    if ((t != dg_data_type::quantified && t != dg_data_type::quantified_matrix) || n < 1) return;
    const std::uint32_t wanted = static_cast<std::uint32_t>(n);
    // Growing the array raises the number of classes too, as get_class_count derives it from
    // value_count: setting threshold 7 where there were 4 makes 6 classes. When memory fails, the
    // old array and count stay.
    if (wanted > value_count) {
        double* grown = new_array<double>(wanted);
        if (!grown) return;
        if (output_values) std::copy(output_values, output_values + value_count, grown);
        delete[] output_values;
        output_values = grown;
        value_count = wanted;
    }
    output_values[n - 1] = value;
}

// ---- own table

kel_data_tree* tq_mod_dat::table_to_tree() {
    // Null is kept for failure, an allocation or a node that could not be set. An own table
    // without values, or a module with a source, gives an empty list, so a caller must not take
    // the two for each other.
    kel_owned<kel_data_tree> list = kel_make<kel_data_tree>();
    if (!list || !list->set_list_type(kel_dt_untyped_list)) return nullptr;
    // A linked source is read again at compute, so its values are not saved with the document.
    if (source() != tq_dat_source::none) return list.release();
    const dg_data_type t = output_type();
    // Makes one {"id", "val"} entry, set_val filling the value node in the type's own way. The
    // entry belongs to this function until the list has taken it and is released only then: a
    // failure at any step before frees it, and nothing is freed twice.
    auto add_entry = [&](std::string_view id, auto&& set_val) {
        kel_owned<kel_data_tree> entry = kel_make<kel_data_tree>();
        if (!entry || !entry->set_list_type(kel_dt_untyped_list)) return false;
        if (!entry->set_child_text("id", std::string(id).c_str(), kel_charset_unicode)) return false;
        kel_data_tree* val = entry->child_for("val");
        if (!val || !set_val(*val)) return false;
        if (!list->add_child(entry.get())) return false;
        (void)entry.release();
        return true;
    };
    if (is_matrix_type(t)) {
        kel_hash_container* table = t == dg_data_type::numeric_matrix ? output_matrix : output_class_matrix;
        if (!table) return list.release();
        std::vector<pair_cell> cells;
        // The cells come in entity order and not in the order of the hash table, so the saved list
        // follows the entities.
        if (!pair_cells(table, cells)) return nullptr;
        for (const pair_cell& cell : cells) {
            const bool ok = t == dg_data_type::numeric_matrix ? add_entry(cell.key,
                                                                          [&](kel_data_tree& v) {
                                                                              double d = 0;
                                                                              std::memcpy(&d, cell.value, sizeof d);
                                                                              return v.set_double(d);
                                                                          })
                                                              : add_entry(cell.key, [&](kel_data_tree& v) {
                                                                    std::int32_t c = 0;
                                                                    std::memcpy(&c, cell.value, sizeof c);
                                                                    return v.set_integer(c);
                                                                });
            if (!ok) return nullptr;
        }
        return list.release();
    }
    if (!output_unavailable) return list.release();
    std::vector<std::pair<std::string_view, std::uint32_t>> ids;
    try {
        // The list is ordered by the table's sorted view, not by map order. The identifiers are
        // views into id_table_, which must therefore not change before the loop ends.
        ids = id_table_.sorted();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    for (const auto& [id, p] : ids) {
        // A missing value is saved by leaving its identifier out; on loading, a map object whose
        // identifier is not in the list becomes missing again. p counts from 1, the arrays from 0.
        if (p < 1 || p > unavailable_count || output_unavailable[p - 1]) continue;
        const std::uint32_t i = p - 1;
        bool ok = true;
        switch (t) {
            case dg_data_type::numeric:
                ok = output_values && add_entry(id, [&](kel_data_tree& v) { return v.set_double(output_values[i]); });
                break;
            case dg_data_type::text:
                ok = output_texts && add_entry(id, [&](kel_data_tree& v) { return v.set_string(output_texts[i]); });
                break;
            case dg_data_type::quantified:
                ok =
                    output_classes && add_entry(id, [&](kel_data_tree& v) { return v.set_integer(output_classes[i]); });
                break;
            case dg_data_type::qualitative:
                ok =
                    output_classes && add_entry(id, [&](kel_data_tree& v) {
                        // A quality is saved by its name, since its number may differ after
                        // loading: table_from_tree numbers names as it meets them. A number
                        // without a name is saved as an empty text, which loading takes for a
                        // missing value.
                        const std::int32_t c = output_classes[i];
                        kel_string empty;
                        return v.set_string(c >= 1 && static_cast<std::uint32_t>(c) <= text_count && output_texts[c - 1]
                                                ? output_texts[c - 1]
                                                : &empty);
                    });
                break;
            default:
                if (is_media_type(t))
                    ok = media &&
                         add_entry(id, [&](kel_data_tree& v) { return v.set_path(dynamic_cast<kel_path*>(media[i])); });
                else
                    ok = add_entry(id, [](kel_data_tree&) { return true; });
                break;
        }
        if (!ok) return nullptr;
    }
    return list.release();
}

// Fills the outputs from a saved list, entry i going to array index i - 1 and id_table_ leading
// from identifier to i. These are positions in the list, not on the map: with entries B = 3.5 and
// A = 1.0, output_values is {3.5, 1.0}, B is 1 and A is 2. rebuild_own_table then lays the values
// onto the map. A null list gives an empty table, and each return answers true, also when an array
// could not be made.
bool tq_mod_dat::table_from_tree(kel_data_tree* list) {
    const dg_data_type t = output_type();
    // Qualities already named keep their numbers.
    std::unordered_map<std::string, std::int32_t> quality_of;
    std::vector<std::string> quality_names;
    // Read before clear_results, which drops the outputs and the names with them.
    if (t == dg_data_type::qualitative && output_texts) {
        for (std::uint32_t i = 0; i < text_count; ++i) {
            const std::string name = utf8_of(output_texts[i]);
            quality_names.push_back(name);
            // emplace keeps the first number of a name that occurs twice. With "a", "b", "a" the
            // name "a" stays 1, while quality_names holds all three, so that number n is still
            // found at index n - 1.
            quality_of.emplace(name, static_cast<std::int32_t>(i + 1));
        }
    }
    clear_results();
    id_table_.clear();
    // An identifier the table cannot hold for want of memory is left out.
    long_number_ids_.clear();
    // Called only once an entry's value proved usable. The identifier of another entry stays out
    // of the table, so the map object that carries it is simply not found later and is left
    // missing.
    const auto remember = [&](const std::string& key, std::uint32_t position) {
        try {
            id_table_.append(key, position);
            // Documents saved before the map readers gave dBase numbers in
            // their shortest form hold such identifiers as the file wrote
            // them ("37009.000000000000000"): the shortest form finds them.
            if (key.find_first_of(".eE") != std::string::npos) {
                const std::string shortest = kel_dbf_number_text(key);
                if (shortest != key) long_number_ids_.put(shortest, position, false);
            }
        } catch (const std::bad_alloc&) {
        }
    };
    const std::uint32_t c = list ? list->child_count() : 0;
    minimum_index = maximum_index = 1;
    if (is_matrix_type(t)) {
        kel_hash_container* table = kel_create<kel_hash_container>(
            std::uint32_t(t == dg_data_type::numeric_matrix ? sizeof(double) : sizeof(std::int32_t)), 100);
        if (!table) return true;
        if (t == dg_data_type::numeric_matrix)
            output_matrix = table;
        else
            output_class_matrix = table;
    } else if (!make_item_arrays(c, true)) {
        return true;
    }
    // Entries that turn out to have no usable value keep class 1 behind their raised flag, so the
    // array holds no undefined number.
    if ((t == dg_data_type::quantified || t == dg_data_type::qualitative) && output_classes)
        std::fill(output_classes, output_classes + c, 1);
    // Starts at 1, so that even a table without values gets the thresholds of one class.
    std::int32_t largest = 1;
    // A matrix's cells: their pair keys gathered, entered at once after
    // the walk, then their values.
    kel_hash_keys cell_keys;
    std::vector<const kel_data_tree*> cell_values;
    kel_string first_id, second_id, pair_key;
    std::string first_text, second_text;
    // A cell's key and value node kept, room for them all taken at the
    // first (from its key's size).
    const auto keep_cell = [&](const kel_string& cell_key, const kel_data_tree* value) {
        // cell_values and cell_keys are read side by side further down, the n-th node giving the
        // value of the n-th key. Both must grow together, whatever fails here.
        try {
            if (cell_values.empty()) {
                cell_values.reserve(c);
                cell_keys.reserve(c, std::size_t(c) * cell_key.key_size());
            }
            cell_values.push_back(value);
            cell_keys.add_object_key(&cell_key);
        } catch (const std::bad_alloc&) {
            // The node may have been added before its key failed: cutting the values back to the
            // number of keys restores the match. Shrinking allocates nothing, so it cannot fail in
            // turn.
            cell_values.resize(cell_keys.size());
        }
    };
    // The entries walked node after node: a position is found from the
    // list's head.
    const kel_string* id_name = kel_intern_string("id");
    const kel_string* val_name = kel_intern_string("val");
    const kel_list_node* node = list ? list->first_node() : nullptr;
    std::string key;
    kel_string id_text;
    const bool matrix = is_matrix_type(t);
    for (std::uint32_t i = 1; i <= c; ++i, node = list->next_node(node)) {
        kel_data_tree* entry = node ? kel_data_tree::of_node(node) : nullptr;
        // An entry that is no list, has no "id" or whose "id" is no text is passed over as one
        // without value. It still uses up its position, so the following entries keep theirs.
        kel_data_tree* id = entry && entry->is_type(kel_dt_untyped_list) ? entry->find_child(id_name) : nullptr;
        if (id && !id->is_type(kel_dt_string)) id = nullptr;
        kel_data_tree* val = id ? entry->find_child(val_name) : nullptr;
        const std::uint32_t k = i - 1;
        // The string is kept from entry to entry for its memory. It must be emptied here, because
        // the identifier is appended to it and would otherwise follow the previous one.
        key.clear();
        // The identifier read without a copy kept by its node; a matrix
        // cell's key in ASCII is laid straight from it (below).
        const bool has_text = id && id->string_into(id_text);
        // ASCII characters have the same codes in Unicode and in code page 1252, so such a key
        // needs no conversion; one character outside 1 to 127 sends the whole key through UTF-8
        // and the split below.
        bool ascii = matrix && has_text;
        for (std::uint32_t n = 0; ascii && n < id_text.length(); ++n)
            ascii = id_text.code_units()[n] > 0 && id_text.code_units()[n] < 128;
        if (has_text && !ascii) id_text.append_utf8_to(key);
        // Placed before the value is looked at, so that an entry without one still has a real
        // string in its slot. A value found later replaces it, hence the discard in the text case;
        // the media are handled the same way.
        if (t == dg_data_type::text && output_texts && !output_texts[k])
            output_texts[k] = kel_create<kel_string>(kel_missing_text);
        if (is_media_type(t) && media && !media[k]) media[k] = new_missing_path();
        if (!val) continue;
        switch (t) {
            case dg_data_type::numeric:
                // The node's type must be the one that this output type saves. A value of another
                // type, such as a text in a list loaded for numbers, is not converted: the entry
                // stays missing.
                if (val->is_type(kel_dt_double)) {
                    remember(key, i);
                    output_values[k] = val->get_double();
                    output_unavailable[k] = 0;
                }
                break;
            case dg_data_type::text:
                if (val->is_type(kel_dt_string) && !kel_is_missing_text(val->get_string())) {
                    remember(key, i);
                    kel_object::discard(output_texts[k]);
                    output_texts[k] = kel_new_copy(val->get_string());
                    output_unavailable[k] = 0;
                }
                break;
            case dg_data_type::quantified:
                if (val->is_type(kel_dt_integer)) {
                    remember(key, i);
                    output_classes[k] = val->get_integer();
                    output_unavailable[k] = 0;
                    largest = std::max(largest, output_classes[k]);
                }
                break;
            case dg_data_type::qualitative:
                // An empty text is what table_to_tree writes for a quality without a name; taken
                // as a value here, it would create a quality with an empty name.
                if (val->is_type(kel_dt_string) && val->get_string() && val->get_string()->length() > 0 &&
                    !kel_is_missing_text(val->get_string())) {
                    const std::string name = utf8_of(val->get_string());
                    // A known name gives its number and a new one the next free number. With
                    // "forest" and "lake" already named, "town" becomes 3 and a later "lake" is 2
                    // again.
                    auto it = quality_of.find(name);
                    std::int32_t number = 0;
                    if (it != quality_of.end()) {
                        number = it->second;
                    } else {
                        quality_names.push_back(name);
                        number = static_cast<std::int32_t>(quality_names.size());
                        quality_of.emplace(name, number);
                    }
                    remember(key, i);
                    output_classes[k] = number;
                    output_unavailable[k] = 0;
                }
                break;
            case dg_data_type::numeric_matrix:
            case dg_data_type::quantified_matrix: {
                if (!(t == dg_data_type::numeric_matrix ? val->is_type(kel_dt_double) : val->is_type(kel_dt_integer)))
                    break;
                // The pair key is stored under the first entity's id text and
                // the second's, as the join makes it: in code page 1252, which
                // an ASCII text is already.
                if (ascii) {
                    // A key without ">" names no pair, and its cell is left out.
                    const std::uint32_t* units = id_text.code_units();
                    if (std::find(units, units + id_text.length(), std::uint32_t('>')) == units + id_text.length())
                        break;
                    // Only the charset's label changes, which is right for ASCII units alone. It
                    // must change all the same, because the charset is part of the key's raw image
                    // and the table's keys are in code page 1252.
                    id_text.set_charset_id(kel_charset_win);
                    keep_cell(id_text, val);
                    break;
                }
                // The first ">" separates the two: "A>B>C" is read as the pair of "A" and "B>C".
                const std::size_t sep = key.find('>');
                if (sep == std::string::npos) break;
                try {
                    first_text.assign(key, 0, sep);
                    second_text.assign(key, sep + 1);
                    (void)first_id.set_utf8(first_text.c_str());
                    (void)second_id.set_utf8(second_text.c_str());
                    first_id.convert_to_charset(kel_charset_win);
                    second_id.convert_to_charset(kel_charset_win);
                    if (!kel_set_matrix_key(pair_key, &first_id, &second_id)) break;
                    keep_cell(pair_key, val);
                } catch (const std::bad_alloc&) {
                }
                break;
            }
            default:
                if (is_media_type(t) && val->is_type(kel_dt_path)) {
                    remember(key, i);
                    kel_object::discard(media[k]);
                    media[k] = kel_new_copy(val->path_value());
                    output_unavailable[k] = 0;
                }
                break;
        }
    }
    std::vector<kel_hash_entry*> cells;
    // For types that are no matrix no key was gathered, and the whole block is passed over. For a
    // matrix, insert_all gives one entry per key in the order of the keys, and each block then
    // receives its value.
    kel_hash_container* table = t == dg_data_type::numeric_matrix ? output_matrix : output_class_matrix;
    if (table && cell_keys.size() > 0 && table->insert_all(cell_keys, cells)) {
        for (std::size_t n = 0; n < cells.size(); ++n) {
            if (t == dg_data_type::numeric_matrix) {
                const double d = cell_values[n]->get_double();
                std::memcpy(cells[n]->value, &d, sizeof d);
            } else {
                const std::int32_t v = cell_values[n]->get_integer();
                std::memcpy(cells[n]->value, &v, sizeof v);
                largest = std::max(largest, v);
            }
        }
    }
    if (t == dg_data_type::quantified || t == dg_data_type::quantified_matrix) (void)make_thresholds(largest);
    if (t == dg_data_type::qualitative) {
        // The names held before the load come first, then those met in the list, each at its
        // number less 1. Without a single name the array holds one "-".
        const std::uint32_t q = static_cast<std::uint32_t>(quality_names.size());
        output_texts = new_array<kel_string*>(q ? q : 1);
        text_count = output_texts ? (q ? q : 1) : 0;
        for (std::uint32_t k = 0; k < q && output_texts; ++k)
            output_texts[k] = kel_create<kel_string>(quality_names[k].c_str());
        if (output_texts && q == 0) output_texts[0] = kel_create<kel_string>("-");
    }
    return true;
}

// Lays the own table onto the current map. The old arrays are indexed by the positions in
// id_table_, the new ones by map position. With B at 1 and A at 2 holding 3.5 and 1.0, a map of A,
// C, B gets 1.0, missing, 3.5. Values whose identifier the map lacks are dropped. output_map and
// output_entities must already be the new map's, while id_table_ must still describe the old
// arrays; it is only read here, so it holds the old positions afterwards.
void tq_mod_dat::rebuild_own_table() {
    const dg_data_type t = output_type();
    // The arrays of the own table, set aside: they are indexed by the
    // positions the identifier table gives.
    double* old_values = output_values;
    std::uint32_t old_value_count = value_count;
    kel_string** old_texts = output_texts;
    std::uint32_t old_text_count = text_count;
    std::int32_t* old_classes = output_classes;
    std::uint32_t old_class_count = class_count;
    kel_object** old_media = media;
    std::uint32_t old_media_count = media_count;
    std::uint8_t* old_flags = output_unavailable;
    std::uint32_t old_flag_count = unavailable_count;
    kel_hash_container* old_matrix = output_matrix;
    kel_hash_container* old_class_matrix = output_class_matrix;
    kel_vect_list* map = output_map;
    kel_list* entities = output_entities;
    // The members are emptied before the clear: the arrays set aside above would otherwise be
    // freed by it while they are still to be read.
    output_values = nullptr;
    output_texts = nullptr;
    output_classes = nullptr;
    media = nullptr;
    output_unavailable = nullptr;
    output_matrix = output_class_matrix = nullptr;
    value_count = text_count = class_count = media_count = unavailable_count = 0;
    // Called by its qualified name, so that the base's version runs and not this class's override.
    // The map and the entity list are put back after it, as the rest of the method and the sheet
    // need them.
    tq_mod_gen::clear_results();
    output_map = map;
    output_entities = entities;

    // Frees whatever is still set aside, on each way out. A piece that becomes part of the new
    // outputs must have its old pointer set to null first, as is done for the matrix and the
    // quality names below, or it would be freed here while in use.
    auto free_old = [&]() {
        delete[] old_values;
        if (old_texts) {
            for (std::uint32_t i = 0; i < old_text_count; ++i) kel_object::discard(old_texts[i]);
            delete[] old_texts;
        }
        delete[] old_classes;
        if (old_media) {
            for (std::uint32_t i = 0; i < old_media_count; ++i) kel_object::discard(old_media[i]);
            delete[] old_media;
        }
        delete[] old_flags;
        kel_object::discard(old_matrix);
        kel_object::discard(old_class_matrix);
    };
    // Without a map there is no position to lay a value on: the table is freed and the outputs
    // stay empty.
    if (!map) {
        free_old();
        return;
    }
    if (!map->indices_valid()) (void)map->renumber();
    const std::uint32_t count = map->count();

    if (is_matrix_type(t)) {
        kel_hash_container* old = t == dg_data_type::numeric_matrix ? old_matrix : old_class_matrix;
        const std::uint32_t size =
            std::uint32_t(t == dg_data_type::numeric_matrix ? sizeof(double) : sizeof(std::int32_t));
        std::int32_t largest = 1;
        // The pairs of the entities the old table holds, found from its
        // entries: an own table loaded from a document holds its keys in
        // code page 1252.
        std::vector<tq_matrix_pair> pairs;
        tq_pair_walk_report walk;
        const bool walked =
            old && tq_walk_matrix_pairs(tq_entities_view(entities), old, nullptr, pairs, {},
                                        tq_pair_keys::made_or_code_page_1252, &walk) == tq_pair_walk::done;
        // A walk that stopped may have listed some of the pairs. They are dropped, so that the
        // result is an empty matrix and not one with an arbitrary part of its cells.
        if (!walked) pairs.clear();
        if (walked && t == dg_data_type::quantified_matrix)
            for (const tq_matrix_pair& pair : pairs) {
                std::int32_t v = 0;
                std::memcpy(&v, pair.cell->value, sizeof v);
                largest = std::max(largest, v);
            }
        kel_hash_container* table = nullptr;
        if (walked && walk.keys_as_made) {
            // Every pair under the key its identifiers make: the table
            // stays, less the entries that name no pair of the map.
            table = old;
            (t == dg_data_type::numeric_matrix ? old_matrix : old_class_matrix) = nullptr;
            // When as many entries name a pair as the table holds, none is left over and the
            // cleaning is spared. A table of 12 entries of which 9 name pairs loses the 3 whose
            // entities are no longer on the map. If memory runs out, the table is discarded and
            // the output stays null.
            if (walk.cells_naming != table->entry_count() && !drop_unnamed_entries(*table, pairs)) {
                kel_object::discard(table);
                table = nullptr;
            }
        } else {
            // Also the way taken without an old table or after a failed walk: pairs is then empty
            // and the new table stays without cells.
            table = kel_create<kel_hash_container>(size, old ? std::max(old->entry_count(), 100u) : 100u);
            // Each pair's cell under the key its identifiers make, the keys
            // entered at once.
            try {
                kel_hash_keys keys;
                // keyed[n] is the pair whose key is the n-th of keys, and the cells come back in
                // that order. A pair whose key cannot be made enters neither list, which keeps the
                // two in step.
                std::vector<const tq_matrix_pair*> keyed;
                kel_string key;
                for (const tq_matrix_pair& pair : pairs) {
                    if (!table) break;
                    if (!kel_set_matrix_key(key, join_id_of(pair.origin.head), join_id_of(pair.destination.head)))
                        continue;
                    keyed.push_back(&pair);
                    keys.add_object_key(&key);
                }
                std::vector<kel_hash_entry*> cells;
                if (table && table->insert_all(keys, cells))
                    for (std::size_t n = 0; n < cells.size(); ++n)
                        std::memcpy(cells[n]->value, keyed[n]->cell->value, size);
            } catch (const std::bad_alloc&) {
            }
        }
        if (t == dg_data_type::numeric_matrix)
            output_matrix = table;
        else
            output_class_matrix = table;
        if (t == dg_data_type::quantified_matrix) (void)make_thresholds(largest);
        // Only now: the pairs point into the old table's entries, whose values were needed until
        // they had been copied.
        free_old();
        track_min_max();
        return;
    }

    if (!make_item_arrays(count, true)) {
        free_old();
        return;
    }
    // Set when the outputs come from a class type and the type has since become numeric or text.
    // Their output_values then holds thresholds, and their output_texts quality names by class
    // number, not values by entry. Reading them by position would give wrong data, so every object
    // starts as missing.
    const bool from_classes = (t == dg_data_type::numeric || t == dg_data_type::text) && old_classes;
    std::int32_t largest = 1;
    std::uint32_t i = 0;
    for (kel_list_node* node = map->first_node(); node; node = map->next_node(node), ++i) {
        const kel_string* id = join_id_of(kel_list_item<kel_vect_object>(node));
        std::uint32_t old = 0;
        if (id) {
            const std::string key = utf8_of(id);
            old = id_table_.find(key);
            // The shortest form of a long number is tried only when the identifier itself was not
            // found, so an exact match comes first.
            if (old == 0 && !long_number_ids_.empty()) old = long_number_ids_.find(key);
        }
        const bool in_old = !from_classes && old >= 1 && old <= old_flag_count && old_flags && !old_flags[old - 1];
        // For an identifier that was not found, old is 0 and this wraps to the largest number. The
        // cases test in_old before they use it, which requires old to be at least 1.
        const std::uint32_t o = old - 1;
        switch (t) {
            case dg_data_type::numeric:
                if (in_old && o < old_value_count && old_values) {
                    output_values[i] = old_values[o];
                    output_unavailable[i] = 0;
                }
                break;
            case dg_data_type::text:
                if (in_old && o < old_text_count && old_texts && old_texts[o]) {
                    output_texts[i] = kel_new_copy(old_texts[o]);
                    output_unavailable[i] = output_texts[i] ? 0 : 1;
                }
                // Also reached when the copy failed: each slot ends with a string, and the flag
                // alone says whether it is a value.
                if (!output_texts[i]) output_texts[i] = kel_create<kel_string>(kel_missing_text);
                break;
            case dg_data_type::quantified:
            case dg_data_type::qualitative:
                if (in_old && o < old_class_count && old_classes) {
                    const std::int32_t c = old_classes[o];
                    // A class is kept only if it still has a meaning: with 3 quality names, class
                    // 4 becomes missing, as does a quantified class above tq_max_class. Only the
                    // classes kept count for the largest one, which sets the thresholds.
                    const std::int32_t top =
                        t == dg_data_type::quantified ? tq_max_class : static_cast<std::int32_t>(old_text_count);
                    if ((t == dg_data_type::quantified && c <= top) ||
                        (t == dg_data_type::qualitative && c >= 1 && c <= top)) {
                        output_classes[i] = c;
                        output_unavailable[i] = 0;
                        largest = std::max(largest, c);
                    }
                }
                break;
            default:
                if (is_media_type(t)) {
                    if (in_old && o < old_media_count && old_media && old_media[o]) {
                        media[i] = kel_new_copy(dynamic_cast<kel_path*>(old_media[o]));
                        output_unavailable[i] = media[i] ? 0 : 1;
                    }
                    if (!media[i]) media[i] = new_missing_path();
                }
                break;
        }
    }
    if (t == dg_data_type::quantified) {
        (void)make_thresholds(largest);
    } else if (t == dg_data_type::qualitative) {
        // The quality names stay.
        if (old_texts && old_text_count) {
            // The array is handed over whole, since the class numbers copied above are indexes
            // into it. Clearing old_texts keeps free_old from freeing the names.
            output_texts = old_texts;
            text_count = old_text_count;
            old_texts = nullptr;
        } else {
            output_texts = new_array<kel_string*>(1);
            text_count = output_texts ? 1 : 0;
            if (output_texts) output_texts[0] = kel_create<kel_string>("-");
        }
    }
    free_old();
    track_min_max();
}

// ---- export and write-back

bool tq_mod_dat::export_tables(kel_hash_table* values, kel_hash_table* missing,
                               std::vector<kel_owned<kel_string>>& keys) {
    // The value table receives pointers into the module's outputs and no copies, so the outputs
    // must stay as they are until the writer is done with it. keys takes ownership of the key
    // strings made here.
    if (!output_map || !values || !missing) return false;
    const dg_data_type t = output_type();
    if (!output_map->indices_valid()) (void)output_map->renumber();
    const std::uint32_t count = output_map->count();
    auto add_key = [&](const std::string& id) -> kel_string* {
        kel_string* k = table_key(id);
        if (k) keys.emplace_back(k);
        return k;
    };
    if (is_matrix_type(t)) {
        kel_hash_container* table = t == dg_data_type::numeric_matrix ? output_matrix : output_class_matrix;
        if (!table) return false;
        std::vector<pair_cell> cells;
        if (!pair_cells(table, cells)) return false;
        for (const pair_cell& cell : cells) {
            kel_string* k = add_key(cell.key);
            if (!k || !values->insert_object_key(k, cell.value)) return false;
        }
        std::uint32_t members = 0;
        // The values must all be entered first: enter_absent_pairs takes a pair for missing when
        // it does not find its key among them.
        const absent_pairs entered = enter_absent_pairs(output_entities, *values, *missing, memory_limit_, members);
        if (entered == absent_pairs::too_large) add_detail_line("err_matrix_too_large", members);
        return entered == absent_pairs::entered;
    }
    if (!is_media_type(t) && t != dg_data_type::numeric && t != dg_data_type::text && t != dg_data_type::quantified &&
        t != dg_data_type::qualitative)
        return true;
    const std::uint32_t n = t == dg_data_type::numeric                                          ? value_count
                            : t == dg_data_type::text                                           ? text_count
                            : (t == dg_data_type::quantified || t == dg_data_type::qualitative) ? class_count
                                                                                                : media_count;
    const bool have = t == dg_data_type::numeric                                          ? output_values != nullptr
                      : t == dg_data_type::text                                           ? output_texts != nullptr
                      : (t == dg_data_type::quantified || t == dg_data_type::qualitative) ? output_classes != nullptr
                                                                                          : media != nullptr;
    // The arrays must match the map object for object, because the loop below walks the map and
    // indexes them without another check. A map that has changed since the outputs were made ends
    // here.
    if (!have || !output_unavailable || n != count || unavailable_count != count) return false;
    std::uint32_t i = 0;
    for (kel_list_node* node = output_map->first_node(); node; node = output_map->next_node(node), ++i) {
        const kel_string* oid = join_id_of(kel_list_item<kel_vect_object>(node));
        // An object without identifier has no line in a file; the position advances past it all
        // the same.
        if (!oid) continue;
        kel_string* k = add_key(utf8_of(oid));
        if (!k) return false;
        if (output_unavailable[i] && !missing->insert_object_key(k, reinterpret_cast<void*>(1))) return false;
        // Every id is in the value table (the writer appends a line for an
        // id the file lacks, "----" when missing); qualities only where
        // they are available. The last object of an id gives its value.
        void* v = nullptr;
        switch (t) {
            case dg_data_type::numeric:
                v = &output_values[i];
                break;
            case dg_data_type::text:
                v = output_texts[i];
                break;
            case dg_data_type::quantified:
                v = &output_classes[i];
                break;
            case dg_data_type::qualitative: {
                // The file holds the quality's name, not its number. A missing quality, or a
                // number without a name, gives null and so stays out of the value table.
                const std::int32_t c = output_classes[i];
                v = !output_unavailable[i] && c >= 1 && static_cast<std::uint32_t>(c) <= text_count
                        ? output_texts[c - 1]
                        : nullptr;
                break;
            }
            default:
                v = dynamic_cast<kel_path*>(media[i]);
                break;
        }
        if (v && !values->insert_object_key(k, v)) return false;
    }
    return true;
}

// Works in four steps, each of which ends the call with its message when it fails: find the file,
// learn its format, export the outputs to two tables, have the format's writer rewrite the file.
// The map must be there; commit_values, which calls this, returns before when it is not.
bool tq_mod_dat::write_back() {
    if (!path_ || (!absolute_ && !base_path_)) {
        add_detail_line("err_mod_param_not_set");
        return false;
    }
    kel_owned<kel_path> file(resolve_source_path());
    if (!file) {
        add_detail_line("err_dat_file_not_openable");
        return false;
    }
    // Asked for no rows and called for its effect: it detects whether the file is text or dBase,
    // which picks the writer below. The titles themselves are of no use here.
    kel_list* titles = read_titles(0, file.get());
    if (!titles) {
        add_detail_line("err_dat_access_titles");
        return false;
    }
    // The strings are discarded before the list that leads to them, which does not free them
    // itself.
    kel_discard_items<kel_string>(titles);
    kel_object::discard(titles);

    kel_owned<kel_hash_table> values = kel_make<kel_hash_table>();
    kel_owned<kel_hash_table> missing = kel_make<kel_hash_table>();
    std::vector<kel_owned<kel_string>> keys;
    if (!values || !missing) return false;
    if (!output_map->indices_valid()) (void)output_map->renumber();
    // Room taken ahead, so that the tables need not grow step by step while they are filled: a map
    // of 1000 objects gives 1024 buckets. A rehash that fails is ignored, as the tables work
    // without it.
    const std::uint32_t buckets = kel_next_power_of_two(output_map->count());
    (void)values->rehash(buckets);
    (void)missing->rehash(buckets);
    if (!export_tables(values.get(), missing.get(), keys)) {
        add_detail_line("err_dat_create_list");
        return false;
    }
    bool matrix = false;
    const std::int16_t kind = reader_kind(&matrix);
    // Kind 0 means that the output type has no form in a data file: the file is left alone and the
    // call counts as a success.
    if (!kind) return true;  // nothing of this type is written
    kel_owned<kel_error> report = kel_make<kel_error>();
    bool ok = false;
    kel_owned<kel_string> prefix(kel_create<kel_string>(is_text_ ? "TXT" : "DBF"));
    if (is_text_)
        ok = kel_write_back_text_file(file.get(), kel_charset_win, has_header, column_nb, kind, values.get(),
                                      missing.get(), matrix, report.get());
    else
        ok = kel_write_back_dbf_file(file.get(), kel_charset_win, column_nb, kind, values.get(), missing.get(), matrix,
                                     report.get());
    if (!ok) {
        // The writer reports into a record of its own; its messages reach the module only on
        // failure, under the prefix that tells which format it was.
        if (report) merge(report.get(), prefix.get());
        add_detail_line("err_dat_create_backup");
        return false;
    }
    // Success empties the module's record, so that the messages of an earlier failed attempt do
    // not remain beside values that are now in the file.
    kel_error::clear();
    return true;
}

bool tq_mod_dat::save_as_text_file(kel_path* path) {
    const bool nothing = !output_map || !output_entities || has_no_data();
    // The file made here has a single value column, right after the identifiers, and column_nb is
    // set to read it from there.
    column_nb = 1;
    if (nothing) {
        add_detail_line("err_dat_no_datas");
        add_detail_line("err_dat_create_file");
        return false;
    }
    kel_owned<kel_txt_file> txt = kel_make<kel_txt_file>();
    if (!txt || !path || !txt->open_write(path)) {
        const char* shown = path ? path->get_native_text() : "";
        add_detail_line("err_open_write", shown ? shown : "");
        add_detail_line("err_dat_create_file");
        return false;
    }
    kel_owned<kel_hash_table> values = kel_make<kel_hash_table>();
    kel_owned<kel_hash_table> missing = kel_make<kel_hash_table>();
    std::vector<kel_owned<kel_string>> keys;
    bool ok = values && missing && export_tables(values.get(), missing.get(), keys);
    kel_owned<kel_string> title(kel_create<kel_string>("id\t", kel_charset_win));
    // The title line comes before the data. A module without a name leaves the value column's
    // title empty, but the tab still marks the column.
    if (ok && title) {
        if (get_name()) (void)title->append(get_name());
        ok = txt->write_string(title.get());
    }
    bool matrix = false;
    const std::int16_t kind = reader_kind(&matrix);
    // The lines are written from the value table, so a missing pair of a matrix must be entered
    // there too, with a null value. For the other types this concerns mainly missing qualities,
    // since export_tables already enters the other identifiers. The walk goes over one table while
    // the other grows, so it is not disturbed.
    if (ok && kind) {
        // Missing ids are written "----" after the present ones.
        for (kel_hash_entry* e = missing->first_entry(); ok && e; e = missing->next_entry(e))
            if (!values->find_entry(e->key, e->key_length))
                ok = values->insert(e->key, e->key_length, nullptr) != nullptr;
        ok = ok && txt->write_data(true, 0, nullptr, kind, values.get(), missing.get(), false);
    }
    if (!ok) {
        // The unfinished file is given up instead of being closed as if it were complete.
        txt->abandon();
        add_detail_line("err_dat_create_file");
        return false;
    }
    // Closing can fail too, and then the save has failed: the file counts as written only once
    // this has succeeded.
    if (!txt->close()) {
        add_detail_line("err_dat_create_file");
        return false;
    }
    return true;
}
