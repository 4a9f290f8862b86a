// What the formula modules (the filter's numeric filter and the free
// operations) share beyond their inputs' variables (input_variables.h):
// the formula text as stored and as the calculator reads it, progress over
// a known number of steps, and the values of a matrix under the pairs of
// the entities that matrix mode reads its inputs into.
//
// Pairs. A pair of the entities (the first input's entity list, in order)
// is its two rows, from 0, and a matrix gives it a value when its table
// holds the pair's key (the identifier of the first entity, ">" and the
// identifier of the second): the pair walk of engine/module/matrix_pairs.h
// finds them from the table's entries, in the pairs' order (the first
// entity's row, then the second's), so that the work and the memory go
// with the pairs a matrix holds, not with the square of the entities.
// What a compute would ask for its pairs is counted before it is asked and
// refused beyond the memory of the machine (or a limit set for the
// module), with a message saying how much it asked; so is an allocation
// that fails on the way.
//
// Failures: tq_formula_string gives null when memory runs out.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/containers/hash_table.h"
#include "base/system/object.h"
#include "base/text/string.h"
#include "engine/module/matrix_pairs.h"

class kel_error;
class kel_string;
class kel_vect_object;

// The formula as a module stores it: every line feed and carriage return
// a blank, the blanks around it removed.
std::string tq_formula_normalised(std::string_view text);
// The stored formula as the calculator reads it (empty when none); null
// when memory runs out.
kel_owned<kel_string> tq_formula_string(const std::optional<std::string>& formula);

// Progress in percent over a known number of steps (1,000,000 when the
// total is 0); `report` takes the percentage and answers false when a stop
// is requested.
class tq_formula_steps {
public:
    tq_formula_steps(std::function<bool(double)> report, std::uint64_t total)
        : report_(std::move(report)), step_(100.0 / double(total ? total : 1000000)) {}
    // Counts n more steps; false when a stop is requested.
    [[nodiscard]] bool advance(std::uint64_t n = 1) {
        done_ += n;
        return report_(double(done_) * step_);
    }
    // A new total from now on, the steps done kept.
    void set_total(std::uint64_t total) { step_ = 100.0 / double(total ? total : 1000000); }

private:
    std::function<bool(double)> report_;
    double step_;
    std::uint64_t done_ = 0;
};

// The identifier text of an entity's head object; null without one.
const kel_string* tq_pair_id_of(const kel_vect_object* object);

// The output matrix of a formula module per pair as it is written: each
// value under its pair key, and the module's extremes (tq_mod_gen's
// minimum_cell and maximum_cell, given at construction) kept on the value
// blocks of the entries of the smallest and largest values, the first met.
// The values are gathered as they come and entered at once by finish
// (kel_hash_container::insert_all: each chain of the matrix walked once),
// as entering each in turn would enter them: the matrix holds them once
// finish answered true.
class tq_pair_output {
public:
    tq_pair_output(kel_hash_container& matrix, void*& minimum_cell, void*& maximum_cell)
        : matrix_(matrix), minimum_cell_(minimum_cell), maximum_cell_(maximum_cell) {}
    // Keeps the value for the pair key "row>column" (kel_set_matrix_key;
    // a key given again takes the later value); false when memory runs
    // out.
    [[nodiscard]] bool put(const kel_string* row, const kel_string* column, double value);
    // Enters the values kept into the matrix and sets the extremes; false
    // when memory runs out (the matrix then holds some of them, whole).
    [[nodiscard]] bool finish();

private:
    kel_hash_container& matrix_;
    void*& minimum_cell_;
    void*& maximum_cell_;
    kel_string key_;
    kel_hash_keys keys_;
    std::vector<double> values_;
};

// What reading a matrix's pairs asks per entry of the matrix: the walk's
// pair and the value kept.
inline constexpr std::uint64_t tq_pair_read_bytes = sizeof(tq_matrix_pair) + sizeof(tq_pair_value);
// What an entry of a module's output matrix costs at least: its entry,
// its value, its bucket and the key of two short identifiers.
inline constexpr std::uint64_t tq_pair_entry_bytes = sizeof(kel_hash_entry) + sizeof(double) + sizeof(void*) + 64;

// The values of the matrix under the pairs of the entities it holds, into
// `values` (emptied first), in the pairs' order. `advance` counts one step
// per entry of the matrix walked and answers false when a stop is
// requested. Out of memory and a stop end the reading with what was read.
[[nodiscard]] tq_pair_walk tq_read_pair_values(const tq_entities_view& entities, const kel_hash_container& matrix,
                                               std::vector<tq_pair_value>& values,
                                               const std::function<bool(std::uint64_t)>& advance);

// The pair (row, column) as one number that orders the pairs row by row.
constexpr std::uint64_t tq_pair_order(std::uint32_t row, std::uint32_t column) {
    return std::uint64_t(row) << 32 | column;
}
constexpr std::uint64_t tq_pair_order(const tq_pair_value& v) { return tq_pair_order(v.row, v.column); }

// A walk along values ordered by tq_pair_order (of their pairs, or of
// their reversed pairs when `reversed` is set): the value of each pair
// asked for in ascending order, null when there is none.
class tq_pair_cursor {
public:
    explicit tq_pair_cursor(const std::vector<tq_pair_value>& values, bool reversed = false)
        : values_(&values), reversed_(reversed) {}
    const double* at(std::uint64_t pair) {
        while (next_ < values_->size() && order((*values_)[next_]) < pair) ++next_;
        return next_ < values_->size() && order((*values_)[next_]) == pair ? &(*values_)[next_].value : nullptr;
    }

private:
    std::uint64_t order(const tq_pair_value& v) const {
        return reversed_ ? tq_pair_order(v.column, v.row) : tq_pair_order(v);
    }
    const std::vector<tq_pair_value>* values_;
    bool reversed_;
    std::size_t next_ = 0;
};

// Calls visit(pair) for every pair (its tq_pair_order) that one of the
// lists holds, once each, in ascending order; each list is ordered by
// tq_pair_order. A visit answering false ends the walk, which then
// answers false.
template <class Visit>
bool tq_for_each_pair_held(const std::vector<const std::vector<tq_pair_value>*>& lists, Visit visit) {
    std::vector<std::size_t> next(lists.size(), 0);
    for (;;) {
        std::uint64_t lowest = UINT64_MAX;
        for (std::size_t k = 0; k < lists.size(); ++k)
            if (next[k] < lists[k]->size()) lowest = std::min(lowest, tq_pair_order((*lists[k])[next[k]]));
        if (lowest == UINT64_MAX) return true;
        for (std::size_t k = 0; k < lists.size(); ++k)
            if (next[k] < lists[k]->size() && tq_pair_order((*lists[k])[next[k]]) == lowest) ++next[k];
        if (!visit(lowest)) return false;
    }
}

// The sum, the product, saturated at the largest 64-bit number.
std::uint64_t tq_pair_bytes_sum(std::uint64_t a, std::uint64_t b);
std::uint64_t tq_pair_bytes_product(std::uint64_t a, std::uint64_t b);
// Whether `bytes` may be asked: no more than `limit`, or, for a limit of
// 0, than the machine's memory (the system would rather end the process
// than fail an allocation).
[[nodiscard]] bool tq_pair_bytes_fit(std::uint64_t bytes, std::uint64_t limit);
// The message of a compute refused for want of memory: how much it asked,
// in megabytes (rounded up).
void tq_report_pair_memory(kel_error& record, std::uint64_t bytes);
