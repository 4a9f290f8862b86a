// What the benchmarks of the statistics modules share beyond the columns of
// numbers as data modules (bench_column_module, bench/bench_modules.h): the
// run of an R yardstick script that prints its figures as numbers on one
// line, the columns of the shared cells table at any number of rows, and
// the row counts a run asks for; the columns as a binary file of rows,
// and the first-run benchmark of an analysis module over one input per
// column.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "base/tree/data_tree.h"
#include "bench/bench_modules.h"
#include "bench/bench_process.h"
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

// Columns of one length written row after row, each value as T in the
// machine's order, as the yardstick scripts read them; false when the
// file cannot be written.
template <class T>
bool bench_write_rows(const std::string& file, const std::vector<std::vector<T>>& columns) {
    std::ofstream out(file, std::ios::binary);
    for (std::size_t i = 0; i < columns[0].size(); ++i)
        for (const std::vector<T>& column : columns) out.write(reinterpret_cast<const char*>(&column[i]), sizeof(T));
    return bool(out);
}

// The p columns of n rows of such a file; empty when it holds another
// count of values.
template <class T>
std::vector<std::vector<T>> bench_read_rows(const std::string& file, std::size_t n, std::size_t p) {
    const std::vector<T> values = bench_read_array<T>(file);
    if (values.size() != n * p) return {};
    std::vector<std::vector<T>> columns(p, std::vector<T>(n));
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t c = 0; c < p; ++c) columns[c][i] = values[i * p + c];
    return columns;
}

// The statistics module of the type over one Input per column (made as
// Input(group, column, first input): the first makes the map the others
// share), its parameters changed by `set` on their saved tree; null when
// it cannot be made (the group keeps everything).
template <class Module, class Input, class T, class Set>
Module* bench_module_over(dg_mod_group* group, dg_module_type type, const std::vector<std::vector<T>>& columns,
                          Set set) {
    auto* module =
        dynamic_cast<Module*>(bench_modules().builder.create_module(dg_family::processing, type, group, nullptr));
    if (!module) return nullptr;
    Input* first = nullptr;
    for (const std::vector<T>& column : columns) {
        auto* parent = new Input(group, column, first);
        if (!parent->valid || !parent->on_constructed() || !parent->link_child(module)) return nullptr;
        if (!first) first = parent;
        parent->run();
    }
    kel_owned<kel_data_tree> tree(module->save_parameters());
    if (!tree || !set(*tree) || !module->load_parameters(tree.get())) return nullptr;
    return module;
}

// The analysis module of the type over one Input per column, all axes.
template <class Analysis, class Input, class T>
Analysis* bench_analysis_over(dg_mod_group* group, dg_module_type type, const std::vector<std::vector<T>>& columns) {
    return bench_module_over<Analysis, Input>(
        group, type, columns, [](kel_data_tree& tree) { return tree.set_child_boolean("all_axis", 1); });
}

// The child of an analysis's first-run benchmark, task "FILE N P": the
// columns read (bench_read_rows), the inputs built and the analysis run
// once. Prints run_s (the analysis), read_s (reading and the inputs) and
// the eigenvalue of the axis with every digit as "lambda1", for the
// comparison with the anchor's. 2: no table, 3: no module, 4: the run
// failed.
template <class Analysis, class Input, class T>
int bench_analysis_first_run(const std::string& task, dg_module_type type, std::size_t axis) {
    std::istringstream in(task);
    std::string file;
    std::size_t n = 0, p = 0;
    in >> file >> n >> p;
    const auto start = std::chrono::steady_clock::now();
    const std::vector<std::vector<T>> columns = bench_read_rows<T>(file, n, p);
    if (columns.empty()) return 2;
    kel_owned<dg_mod_group> group = kel_make<dg_mod_group>();
    Analysis* analysis = bench_analysis_over<Analysis, Input>(group.get(), type, columns);
    if (!analysis) return 3;
    const double read_s = bench_seconds_since(start);
    const auto run = std::chrono::steady_clock::now();
    analysis->run();
    if (!analysis->is_done() || analysis->has_failed()) return 4;
    bench_print_figure("run_s", bench_seconds_since(run));
    bench_print_figure("read_s", read_s);
    std::printf("lambda1 %.17g\n", analysis->eigenvalues()[axis]);
    return 0;
}

// After the first runs: same = 1 when the processes' first "lambda1"
// agree to 1e-9; then, named so, warm_s: the best of three analyses again
// in this process.
template <class Analysis, class Input, class T>
void bench_analysis_same_and_warm(benchmark::State& state, const bench_first_runs& runs, dg_module_type type,
                                  const std::vector<std::vector<T>>& columns) {
    const std::vector<double> ours = runs.ours.figure("lambda1");
    const std::vector<double> theirs = runs.anchor.figure("lambda1");
    state.counters["same"] =
        !ours.empty() && !theirs.empty() && std::fabs(ours[0] - theirs[0]) <= 1e-9 * std::fabs(theirs[0]);
    kel_owned<dg_mod_group> group = kel_make<dg_mod_group>();
    Analysis* analysis = bench_analysis_over<Analysis, Input>(group.get(), type, columns);
    bench_require(analysis != nullptr, "analysis module");
    state.counters["warm_s"] = bench_best_of(3, [&] {
        analysis->run();
        return analysis->is_done() && !analysis->has_failed();
    });
}
