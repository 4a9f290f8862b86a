// What the formula modules (the filter's numeric filter and the free
// operations) share beyond their inputs' variables (input_variables.h):
// the formula text as stored and as the calculator reads it, progress over
// a known number of steps, and the dense tables of pairs of entities that
// matrix mode reads its inputs into.
//
// Pairs. With m entities (the first input's entity list, in order) the
// pair (row r, column c), both from 0, lies at r m + c; its key is the
// identifier of r, ">" and the identifier of c. Pair counts are 64-bit:
// m x m exceeds 32 bits from m = 65,536 (and a byte count from m = 46,341
// at two doubles a pair), and a table larger than the machine's memory is
// refused before anything is allocated.
//
// Failures: tq_formula_string gives null when memory runs out;
// tq_read_pair_values throws std::bad_alloc when a key cannot be made and
// answers false when a stop is requested (the arrays then hold what was
// read so far).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/system/object.h"

class kel_hash_container;
struct kel_hash_entry;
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
// The pair key "row>column" in the row identifier's charset, into `key`.
// False when memory runs out.
[[nodiscard]] bool tq_make_pair_key(kel_string& key, const kel_string* row, const kel_string* column);
// The bytes of tables of that many pairs at `per_pair` bytes each (the
// largest number when the product does not fit 64 bits).
std::uint64_t tq_pair_table_bytes(std::uint64_t pairs, std::uint64_t per_pair);
// Whether `inputs` tables of that many bytes each fit in the machine's
// memory (the system would rather end the process than fail an
// allocation).
[[nodiscard]] bool tq_pair_tables_fit(std::uint64_t bytes_each, std::size_t inputs);

// Where the entries of an input matrix go when every identifier of the
// entities is in one charset and none holds ">": a key "row>column" then
// names a pair only by splitting at its one ">", so that one pass over the
// entries places every value that looking each pair's key up would find.
class tq_pair_places {
public:
    // False when the identifiers (null: an entity without one) do not
    // allow it.
    bool make(std::span<const kel_string* const> ids);
    // Calls put(row, column) for every pair of entities the entry's key
    // names.
    template <class Put>
    void place(const kel_hash_entry& entry, Put put) const {
        const std::optional<std::pair<std::u32string_view, std::u32string_view>> split = split_key(entry);
        if (!split) return;
        const auto rows = by_id_.find(split->first);
        const auto columns = by_id_.find(split->second);
        if (rows == by_id_.end() || columns == by_id_.end()) return;
        for (const std::uint32_t r : rows->second)
            for (const std::uint32_t c : columns->second) put(r, c);
    }

private:
    std::optional<std::pair<std::u32string_view, std::u32string_view>> split_key(const kel_hash_entry& entry) const;
    std::uint32_t charset_ = 0;
    std::unordered_map<std::u32string_view, std::vector<std::uint32_t>> by_id_;
};

// Reads the values of a matrix under the pairs of the entities (ids, one
// per entity, null for an entity without identifier) into `values` (0
// where absent) and `unavailable` (1 where the matrix has no value for
// the pair, and for every pair of an entity without identifier), both of
// m x m items and zero-filled on entry; `places` when made for these ids
// (null: each pair's key is looked up). `advance` counts m x m steps in
// all and answers false when a stop is requested, which ends the reading
// with false. `present` receives the number of pairs with a value.
[[nodiscard]] bool tq_read_pair_values(const kel_hash_container& matrix, std::span<const kel_string* const> ids,
                                       const tq_pair_places* places, std::span<double> values,
                                       std::span<std::uint8_t> unavailable, std::uint64_t& present,
                                       const std::function<bool(std::uint64_t)>& advance);
