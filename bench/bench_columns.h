// What the benchmarks of the statistics modules share beyond the columns of
// numbers as data modules (bench_column_module, bench/bench_modules.h): the
// run of an R yardstick script that prints its figures as numbers on one
// line.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_modules.h"
#include "bench/bench_support.h"

// Runs bench/<script> with the (quoted) arguments and reads `count`
// numbers from its output; empty when it fails or prints fewer.
inline std::vector<double> bench_anchor_numbers(const char* script, const std::string& arguments, std::size_t count) {
    const std::string command = std::string("'") + OSTREL_BENCH_SOURCE + "/" + script + "' " + arguments;
    std::vector<double> numbers;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return {};
    double value = 0;
    while (numbers.size() < count && std::fscanf(pipe, "%lf", &value) == 1) numbers.push_back(value);
    if (pclose(pipe) != 0 || numbers.size() != count) return {};
    return numbers;
}

// p columns of the shared cells table: pop, area_km2 and density, then
// columns mixed from their logarithms with a fixed pseudo-random part.
inline std::vector<std::vector<double>> bench_mixed_columns(const std::string& table, std::uint32_t p) {
    std::vector<std::vector<double>> columns;
    for (int c = 1; c <= 3; ++c) columns.push_back(bench_table_column(table, c));
    const std::size_t n = columns[0].size();
    std::uint64_t state = 88172645463325252ull;
    const auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return double(state >> 11) / double(1ull << 53);
    };
    while (columns.size() < p) {
        const double a = next(), b = next(), c = next();
        std::vector<double> mixed(n);
        for (std::size_t i = 0; i < n; ++i)
            mixed[i] =
                a * std::log1p(columns[0][i]) + b * std::log1p(columns[1][i]) + c * std::log1p(columns[2][i]) + next();
        columns.push_back(std::move(mixed));
    }
    columns.resize(p);
    return columns;
}
