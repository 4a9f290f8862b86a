// A position, an item and a value kept together: the record a module keeps
// per entity for the best value found so far and what gave it (the
// polarisation keeps the pole's position in its list as the item).
//
// A new record holds index 0, item 0 and value 0.0 and is valid; the
// owner fills the three fields directly. The record owns nothing.
#pragma once

#include <cstdint>

#include "base/system/object.h"

class kel_index_value : public virtual kel_object {
public:
    kel_index_value() = default;

    std::int32_t index = 0;
    std::int32_t item = 0;
    double value = 0.0;
};
