// What the numeric filter of tq_mod_filter (mod_filter.h) knows of each
// input during one compute: its values, their statistics and sorted copy.
// Built at the start of a compute and let go at its end.
//
// Per entity (tq_filter_info) the values are the input's own (borrowed);
// statistics and ranks cover the values whose unavailable flag is 0 at
// the map positions of the entities of the first input's entity list.
//
// Per pair (tq_filtermat_info) the input's matrix is read once into dense
// m x m arrays (m entities of the first input's entity list, row-major:
// the pair (row r, column c) at r m + c) of values and of the values of
// the reversed pairs, with a byte per pair that is 1 where the pair (the
// reversed pair) has no value; the statistics cover the present pairs. The
// arrays take 18 bytes per pair; the pair count is 64-bit, and the compute
// refuses arrays that exceed the machine's memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "modules/operations/input_variables.h"

class kel_hash_container;

struct tq_filter_info {
    const double* values = nullptr;  // the input's, one per map position
    tq_input_statistics statistics;  // the sorted available values with their statistics
    std::uint32_t count() const { return statistics.count(); }
};

struct tq_filtermat_info {
    std::vector<double> values;                     // m x m, 0 where absent
    std::vector<double> inverse_values;             // at r m + c the value of (c, r)
    std::vector<std::uint8_t> unavailable;          // 1 where (r, c) has no value
    std::vector<std::uint8_t> inverse_unavailable;  // 1 where (c, r) has no value
    tq_input_statistics statistics;                 // of the present values
    const kel_hash_container* matrix = nullptr;     // the input's, borrowed
    std::uint64_t pair_count = 0;                   // m x m
    std::uint64_t present_count = 0;                // pairs with a value
    std::string name;                               // the input module's name, UTF-8

    // Zero-filled arrays of m x m pairs; throws std::bad_alloc.
    void allocate(std::uint64_t pairs);
    // The bytes of the arrays of that many pairs (the largest number when
    // it would not fit 64 bits).
    static std::uint64_t bytes_for(std::uint64_t pairs);
};
