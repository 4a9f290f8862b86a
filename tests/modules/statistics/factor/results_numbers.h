// What the factor analyses' panel tests check of the numbers of a results
// file: none of rounding size.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <vector>

namespace factor_test {

// Every tab-separated field of the lines that is a number (alone, or after
// the last blank, as in "Percentage of inertia : 100") is 0 or larger than
// 1e-9 in magnitude.
inline void expect_no_rounding_size(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        std::size_t start = 0;
        while (start <= line.size()) {
            const std::size_t tab = std::min(line.find('\t', start), line.size());
            const std::string field = line.substr(start, tab - start);
            const std::size_t space = field.rfind(' ');
            const std::string number = field.substr(space == std::string::npos ? 0 : space + 1);
            char* end = nullptr;
            const double value = std::strtod(number.c_str(), &end);
            if (!number.empty() && end == number.c_str() + number.size())
                EXPECT_TRUE(value == 0 || std::fabs(value) > 1e-9) << line;
            start = tab + 1;
        }
    }
}

}  // namespace factor_test
