// The correspondence analysis module against R's ca::ca in the same run
// (bench/r_ca_anchor.sh, which installs R and ca when they are missing),
// on the first 10,000, 35,000 and 100,000 rows of the cells' table
// (OSTREL_BENCH_ROWS lists others; past 35,000 rows the map is the cells
// tiled, bench_first_cells_rows): q = 3 or 10 columns
// (bench_mixed_columns) each cut into 5 classes of equal counts, M = 15
// and 50 modalities, written once per case as one text table of class
// numbers that both sides read.
//
// The headline is the first run in a new process (bench_process.h): this
// program started again as a child that builds a user's diagram, the map
// module reading the cells, one data module per column of the table read
// as qualitative data, and the analysis fed by them, all axes, and runs it
// once (the map and the table read; the disjunctive table, the eigenpairs
// of SᵀS, every result of the individuals and the modalities, the output
// rows), the cells without classes left out as for a user's partial
// table; against R's whole process (its start, ca loaded, the table read
// by read.delim, the indicator table built, ca::ca with every dimension),
// in turns, process by process. Counters (min and median of the
// processes): first_run_s (from the diagram's making to the analysis's
// end, inside our new process), first_process_s and anchor_process_s
// (whole processes, wall), first_peak_mb and anchor_peak_mb, ratio (the
// anchor's median process over ours) and ratio_run (over our run);
// first_read_s (the map and the data modules), first_compute_s (the
// analysis), anchor_read_s and anchor_ca_s (the indicator table and
// ca::ca inside R); then, named so, ours_warm_s: the lesser of two
// analyses again in one more process of ours. individuals: the cells our
// analysis took (the rows); same = 1 when the first non-trivial
// eigenvalues agree to 1e-9.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <numeric>
#include <string>
#include <vector>

#include "bench/bench_columns.h"
#include "bench/bench_modules.h"
#include "bench/bench_process.h"
#include "bench/bench_support.h"
#include "modules/statistics/afc/mod_afc.h"

namespace {

constexpr const char* first_run_variable = "OSTREL_BENCH_CA_RUN";
constexpr std::int32_t classes_per_column = 5;

// Class 1 ... k of each value: the value of rank r (from 1, ties in order)
// among n takes ceiling(r k / n).
std::vector<std::int32_t> equal_count_classes(const std::vector<double>& column, std::int32_t k) {
    const std::size_t n = column.size();
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return column[a] < column[b]; });
    std::vector<std::int32_t> classes(n);
    for (std::size_t r = 0; r < n; ++r)
        classes[order[r]] = static_cast<std::int32_t>((std::uint64_t(r + 1) * k + n - 1) / n);
    return classes;
}

// Axis 0 is the trivial one.
int first_run_child(const std::string& task) {
    return bench_analysis_child<tq_mod_afc>(task, dg_module_type::correspondence_analysis, dg_data_type::qualitative,
                                            1);
}

void CellsCorrespondences(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const auto q = static_cast<std::uint32_t>(state.range(1));
    const bench_cells_rows rows = bench_first_cells_rows(n);
    if (!bench_ready(state, rows.error)) return;
    std::vector<std::vector<std::int32_t>> columns;
    for (const std::vector<double>& column : bench_mixed_columns(rows.columns, q))
        columns.push_back(equal_count_classes(column, classes_per_column));
    const bench_scratch_folder scratch;
    const std::string table = scratch.path + "/classes.txt";
    if (scratch.path.empty() || !bench_write_table(table, rows.ids, bench_numbered_titles("q", q), columns)) {
        state.SkipWithError("the classes could not be written");
        return;
    }
    const bench_table_task task{rows.data, table, n, q};
    const std::vector<std::string> anchor{std::string(OSTREL_BENCH_SOURCE) + "/r_ca_anchor.sh", table,
                                          std::to_string(n), std::to_string(q), std::to_string(classes_per_column)};
    bench_analysis_vs_anchor(state, first_run_variable, task, anchor, "ca_s");
}

}  // namespace

BENCHMARK(CellsCorrespondences)
    ->Apply([](benchmark::internal::Benchmark* b) {
        for (const std::int64_t n : bench_row_counts())
            for (const std::int64_t q : {3, 10}) b->Args({n, q});
    })
    ->ArgNames({"rows", "q"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

int main(int argc, char** argv) { return bench_main(argc, argv, first_run_variable, first_run_child); }
