/*
 * Supports formula modules with text clean-up, keyed pair values and memory limits. Output pairs
 * are gathered by put, as keys and values at matching positions, and reach the matrix only when
 * finish enters them together and notes the cells of the extremes. Reading goes the other way,
 * walking a matrix while reporting progress. The byte helpers saturate instead of wrapping, so an
 * estimate too large for 64 bits still compares as too large.
 */
#include "modules/operations/formula_support.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "base/containers/hash_container.h"
#include "base/graphics/graphic_attributes.h"
#include "base/system/memory.h"
#include "base/text/count_key.h"
#include "base/text/error.h"
#include "base/text/string.h"
#include "data/sources/table_values.h"
#include "geometry/objects/vect_object.h"

// Only the ends are trimmed: "\n a\r\nb " becomes "a  b", with both inner blanks kept. Tabs stay,
// and text of nothing but blanks and line ends gives an empty string.
std::string tq_formula_normalised(std::string_view text) {
    std::string f(text);
    for (char& c : f)
        if (c == '\n' || c == '\r') c = ' ';
    const std::size_t first = f.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    const std::size_t last = f.find_last_not_of(' ');
    return f.substr(first, last - first + 1);
}

kel_owned<kel_string> tq_formula_string(const std::optional<std::string>& formula) {
    kel_owned<kel_string> text = kel_make<kel_string>();
    // A missing or empty formula skips set_utf8 and returns the empty string, so null means only
    // that memory ran out.
    if (text && formula && !formula->empty() && !text->set_utf8(formula->c_str())) return nullptr;
    return text;
}

const kel_string* tq_pair_id_of(const kel_vect_object* object) {
    const kel_gid* id = object ? object->get_id() : nullptr;
    return id ? id->text : nullptr;
}

bool tq_pair_output::put(const kel_string* row, const kel_string* column, double value) {
    if (!kel_set_matrix_key(key_, row, column)) return false;
    try {
        values_.push_back(value);
        keys_.add_object_key(&key_);
    } catch (const std::bad_alloc&) {
        // If adding the key throws after the value went in, the vectors differ by one; cutting the
        // values back to the number of keys restores the match that finish depends on.
        values_.resize(keys_.size());
        return false;
    }
    return true;
}

bool tq_pair_output::finish() {
    std::vector<kel_hash_entry*> entries;
    const bool entered = matrix_.insert_all(keys_, entries, values_.data());
    keys_ = kel_hash_keys();
    if (!entered) return false;
    // The extremes, the first met.
    double lowest = 1e30, highest = -1e30;
    // An index equal to the size means none found, so an empty output leaves both cells as they
    // were. The strict comparisons keep the first of equals: for 3, 1, 1 the lowest is at 1 and
    // the highest at 0.
    std::size_t lowest_at = values_.size(), highest_at = values_.size();
    for (std::size_t i = 0; i < values_.size(); ++i) {
        if (values_[i] < lowest) lowest = values_[i], lowest_at = i;
        if (values_[i] > highest) highest = values_[i], highest_at = i;
    }
    if (lowest_at < values_.size()) minimum_cell_ = entries[lowest_at]->value;
    if (highest_at < values_.size()) maximum_cell_ = entries[highest_at]->value;
    values_ = std::vector<double>();
    return true;
}

tq_pair_walk tq_read_pair_values(const tq_entities_view& entities, const kel_hash_container& matrix,
                                 std::vector<tq_pair_value>& values,
                                 const std::function<bool(std::uint64_t)>& advance) {
    std::uint64_t polled = 0;
    const tq_pair_walk walked =
        tq_walk_matrix_numbers(entities, matrix, values, [&](std::uint64_t walked_cells, std::uint64_t) {
            // The walk reports a running total while `advance` wants the steps since the last
            // call, so totals of 40 and 90 become 40 and 50.
            const std::uint64_t step = walked_cells - polled;
            polled = walked_cells;
            return advance(step);
        });
    if (walked != tq_pair_walk::done) return walked;
    // Reports what the last poll left over, so 100 entries last polled at 90 add 10 and the steps
    // sum to the entry count. A stop answered here still counts.
    return advance(matrix.entry_count() - polled) ? tq_pair_walk::done : tq_pair_walk::stopped;
}

std::uint64_t tq_pair_bytes_sum(std::uint64_t a, std::uint64_t b) {
    // Compares against the maximum less b, as a + b itself could wrap to a small number and pass
    // the limit.
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

std::uint64_t tq_pair_bytes_product(std::uint64_t a, std::uint64_t b) {
    if (b != 0 && a > std::numeric_limits<std::uint64_t>::max() / b) return std::numeric_limits<std::uint64_t>::max();
    return a * b;
}

bool tq_pair_bytes_fit(std::uint64_t bytes, std::uint64_t limit) {
    if (limit == 0) limit = kel_alloc::physical_memory();
    // A limit still 0 here means the memory size is unknown, and then any amount is accepted.
    return limit == 0 || bytes <= limit;
}

void tq_report_pair_memory(kel_error& record, std::uint64_t bytes) {
    // Rounds up without adding first, which could overflow: 1,500,000 bytes give 2 and 1,000,000
    // give 1. The message takes a 32-bit number, so the count is capped below.
    const std::uint64_t megabytes = bytes / 1000000 + (bytes % 1000000 != 0);
    record.add_error(
        kel_count_key(static_cast<std::int64_t>(megabytes), "err_pairs_no_memory_one", "err_pairs_no_memory"),
        static_cast<std::int32_t>(std::min<std::uint64_t>(megabytes, std::numeric_limits<std::int32_t>::max())));
}
