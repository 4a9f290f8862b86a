// What the numeric filter of tq_mod_filter (mod_filter.h) knows of each
// input during one compute: its values, their statistics and sorted copy.
// Built at the start of a compute and let go at its end.
//
// Per entity (tq_filter_info) the values are the input's own (borrowed);
// statistics and ranks cover the values whose unavailable flag is 0 at
// the map positions of the entities of the first input's entity list.
//
// Per pair (tq_filtermat_info) the input's values are those of the pairs
// its matrix holds, found from its entries, in the pairs' order (the first
// entity's row, then the second's; formula_support.h), and again in the
// order of the reversed pairs, for the values of "_inv"; the statistics
// cover the pairs holding a value.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "modules/operations/formula_support.h"
#include "modules/operations/input_variables.h"

class kel_hash_container;

struct tq_filter_info {
    const double* values = nullptr;  // the input's, one per map position
    tq_input_statistics statistics;  // the sorted available values with their statistics
    std::uint32_t count() const { return statistics.count(); }
};

struct tq_filtermat_info {
    std::vector<tq_pair_value> values;           // in the pairs' order
    std::vector<tq_pair_value> by_reversed;      // the same, ordered by (column, row)
    tq_input_statistics statistics;              // of the present values
    const kel_hash_container* matrix = nullptr;  // the input's, borrowed
    std::string name;                            // the input module's name, UTF-8
};
