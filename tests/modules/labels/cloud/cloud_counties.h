// The North Carolina counties for the symbol clouds' tests: an indicator of
// the county table divided by 100 (NWBIR74 / 100 stays within the 200
// symbols an entity may receive).
#pragma once

#include <string>
#include <utility>

#include "tests/modules/area/area_parents.h"

namespace cloud_test {

class county_hundredths : public county_indicator {
public:
    county_hundredths(dg_mod_group* group, std::string column) : county_indicator(group, std::move(column)) {}
    bool compute() override {
        if (!county_indicator::compute()) return false;
        for (std::uint32_t i = 0; i < value_count; ++i) output_values[i] /= 100.0;
        return true;
    }
};

}  // namespace cloud_test
