// The check every test of a module's results file shares: no number of the
// file is of rounding size. A value that is 0 in exact arithmetic must be
// written as 0, never as the 1e-17 or 4e-31 its sums left behind.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/table_model/dt_holder.h"
#include "data/sheet/cell_text.h"

namespace results_test {

// The number a field holds, alone or after its last blank or equals sign
// (as in "Percentage of inertia : 100" or "  a=2"); false when it holds
// none.
inline bool number_of_field(const std::string& field, double& value) {
    const std::size_t space = field.find_last_of(" =");
    const std::string number = field.substr(space == std::string::npos ? 0 : space + 1);
    if (number.empty()) return false;
    char* end = nullptr;
    value = std::strtod(number.c_str(), &end);
    return end == number.c_str() + number.size() && std::isfinite(value);
}

// The tab-separated fields of a line.
inline std::vector<std::string> tab_fields(const std::string& line) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        out.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) return out;
        start = tab + 1;
    }
}

// Every number of the lines is 0 or stands clear of rounding: its
// magnitude is above 1e-9, and above 1e-12 of the largest magnitude of its
// column (the same field of the lines with as many fields, a table of the
// file), so that noise shows in a column of millions as in one of units.
// Rounding leaves 1e-16 to 1e-13 of a column's scale; a true value may be
// small (a quality of 1.7e-9 on an axis that hardly sees its class).
inline void expect_no_rounding_size(const std::vector<std::string>& lines) {
    using column = std::pair<std::size_t, std::size_t>;  // field count, field
    std::map<column, double> largest;
    for (const std::string& line : lines) {
        const std::vector<std::string> fields = tab_fields(line);
        for (std::size_t f = 0; f < fields.size(); ++f) {
            double value = 0;
            if (number_of_field(fields[f], value)) {
                double& top = largest[{fields.size(), f}];
                top = std::max(top, std::fabs(value));
            }
        }
    }
    for (const std::string& line : lines) {
        const std::vector<std::string> fields = tab_fields(line);
        for (std::size_t f = 0; f < fields.size(); ++f) {
            double value = 0;
            if (!number_of_field(fields[f], value) || value == 0) continue;
            const double bound = 1e-12 * std::max(1000.0, largest[{fields.size(), f}]);
            EXPECT_GT(std::fabs(value), bound) << "field " << f + 1 << " of \"" << line << "\"";
        }
    }
}

// What the data sheet of a module writes of its values ("Save data"): one
// line per row, its number, a tab and the cell's text.
inline std::vector<std::string> sheet_lines(kel_dt_holder& module) {
    std::vector<std::string> lines;
    for (std::uint32_t r = 1; r <= module.get_row_count(); ++r)
        lines.push_back(std::to_string(r) + "\t" + kel_sheet_cell_text(module, module.value_type, module.get_value(r)));
    return lines;
}

}  // namespace results_test
