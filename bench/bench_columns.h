// What the benchmarks of the statistics modules share beyond the columns of
// numbers as data modules (bench_column_module, bench/bench_modules.h): the
// run of an R yardstick script that prints its figures as numbers on one
// line, the columns of the shared cells table at any number of rows, and
// the row counts a run asks for.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <sstream>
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

// The row counts the statistics benchmarks run at, so that growth shows:
// OSTREL_BENCH_ROWS (comma-separated, e.g. "35000" or "5000,200000"),
// else 10,000, 35,000 and 100,000.
inline std::vector<std::int64_t> bench_row_counts() {
    std::vector<std::int64_t> counts;
    if (const char* env = std::getenv("OSTREL_BENCH_ROWS")) {
        std::stringstream list(env);
        for (std::string item; std::getline(list, item, ',');)
            if (const long long n = std::atoll(item.c_str()); n > 0) counts.push_back(n);
    }
    if (counts.empty()) counts = {10000, 35000, 100000};
    return counts;
}

// The column brought to n rows: its first n, or the column again and again.
inline std::vector<double> bench_rows_of(const std::vector<double>& column, std::size_t n) {
    std::vector<double> out(n);
    for (std::size_t i = 0; i < n && !column.empty(); ++i) out[i] = column[i % column.size()];
    return out;
}

// The columns of the shared cells table (1 = pop, 2 = area_km2, 3 =
// density) brought to n rows (0: as they are); empty when the table is
// missing.
inline std::vector<std::vector<double>> bench_cells_columns(const std::string& table, std::initializer_list<int> which,
                                                            std::size_t n = 0) {
    std::vector<std::vector<double>> columns;
    for (int c : which) {
        std::vector<double> column = bench_table_column(table, c);
        if (column.empty()) return {};
        columns.push_back(n ? bench_rows_of(column, n) : std::move(column));
    }
    return columns;
}

// p columns of the shared cells table: pop, area_km2 and density (brought
// to n rows when n is not 0: the 35,000 cells again and again), then
// columns mixed from their logarithms with a fixed pseudo-random part, new
// for every row. Columns of no row when the table is missing.
inline std::vector<std::vector<double>> bench_mixed_columns(const std::string& table, std::uint32_t p,
                                                            std::size_t rows = 0) {
    std::vector<std::vector<double>> columns = bench_cells_columns(table, {1, 2, 3}, rows);
    if (columns.empty()) return std::vector<std::vector<double>>(std::max<std::uint32_t>(p, 1));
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
