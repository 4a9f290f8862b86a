// What the formula composer knows of one input of the module whose formula
// is written: filled by the panel's owner from the module's parents, in
// order (the first input is the variable "A", the second "B", ...). The
// composer never reaches a module itself, so checking a formula runs
// nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct kel_calc_input {
    // The input module's name, UTF-8.
    std::string name;
    // The input holds values: numeric data with its values, or a numeric
    // matrix that is not empty. Its statistics variables (A_min, A_avg ...)
    // exist only then.
    bool holds_values = false;
    // Entities with a value (unavailable flag 0); 0 for a matrix, or
    // without an entity list or unavailable flags.
    std::uint32_t available_count = 0;
};

using kel_calc_inputs = std::vector<kel_calc_input>;
