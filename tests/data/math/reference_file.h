// Reads the reference files of tests/fixtures/data/math: sections made of a
// line "tag d1 [d2]" and then d1 lines of d2 tab-separated numbers (one
// line of d1 numbers for a vector). "NaN" stands for a value R left
// undefined. A line "case name" starts a new case in files holding several.
// Also the plain run of numbers the math tests build cases from.
#pragma once

#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "data/math/matrix.h"
#include "tests/support/fixtures.h"

// 0, 1, ..., n - 1.
inline std::vector<double> ramp(std::size_t n) {
    std::vector<double> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = double(i);
    return v;
}

struct reference_section {
    std::uint32_t rows = 0;
    std::uint32_t columns = 0;
    std::vector<double> values;  // row-major

    double at(std::uint32_t r, std::uint32_t c) const { return values[std::size_t(r) * columns + c]; }
    std::vector<double> row(std::uint32_t r) const {
        return {values.begin() + std::ptrdiff_t(r) * columns, values.begin() + std::ptrdiff_t(r + 1) * columns};
    }
    kel_owned<kel_matrix> matrix() const {
        kel_owned<kel_matrix> m = kel_make<kel_matrix>(rows, columns);
        for (std::uint32_t r = 0; r < rows; ++r)
            for (std::uint32_t c = 0; c < columns; ++c) m->set(r, c, at(r, c));
        return m;
    }
};

using reference_case = std::map<std::string, reference_section>;

inline std::string math_fixture(const std::string& name) {
    return ostrel_test::fixture_file(std::string("data/math/") + name);
}

inline double parse_reference_number(const std::string& text) { return text == "NaN" ? std::nan("") : std::stod(text); }

// Every case of the file, in order; a file without "case" lines is one
// case named "".
inline std::vector<std::pair<std::string, reference_case>> read_reference_cases(const std::string& path) {
    std::vector<std::pair<std::string, reference_case>> cases;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        std::istringstream head(line);
        std::string tag;
        head >> tag;
        if (tag == "case") {
            std::string name;
            head >> name;
            cases.emplace_back(name, reference_case{});
            continue;
        }
        if (cases.empty()) cases.emplace_back("", reference_case{});
        reference_section section;
        head >> section.rows;
        const bool vector = !(head >> section.columns);
        if (vector) section.columns = section.rows;
        const std::uint32_t lines = vector ? 1 : section.rows;
        for (std::uint32_t i = 0; i < lines && std::getline(in, line); ++i) {
            std::istringstream fields(line);
            std::string field;
            while (std::getline(fields, field, '\t')) section.values.push_back(parse_reference_number(field));
        }
        if (vector) section.rows = 1;
        cases.back().second[tag] = std::move(section);
    }
    (void)ostrel_test::fixture_loaded(!cases.empty(), path);
    return cases;
}

inline reference_case read_reference(const std::string& name) {
    auto cases = read_reference_cases(math_fixture(name));
    return cases.empty() ? reference_case{} : std::move(cases.front().second);
}
