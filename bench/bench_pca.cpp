// The principal component analysis module against scikit-learn's PCA in
// the same run (bench/pca_anchor.sh, which installs python3-sklearn and
// python3-pandas when they are missing), on the first 10,000, 35,000 and
// 100,000 rows of the cells' table (OSTREL_BENCH_ROWS lists others; past
// 35,000 rows the map is the cells tiled, bench_first_cells_rows) with
// p = 3, 20 and 100 variables: pop, area_km2 and density, then columns
// mixed from their logarithms with a fixed pseudo-random part
// (bench_mixed_columns), written once per case as one text table that both
// sides read.
//
// The headline is the first run in a new process (bench_process.h): this
// program started again as a child that builds a user's diagram, the map
// module reading the cells, one data module per column of the table and
// the analysis fed by them, all axes, and runs it once (the maps and the
// table read; the standardised table, the eigenpairs, every result of the
// individuals and the variables, the output rows), the cells without
// values left out as for a user's partial table; against scikit-learn's
// whole process (Python's start, numpy, pandas and scikit-learn imported,
// the table read by pandas and standardised,
// PCA(svd_solver="full").fit_transform: the coordinates of the
// individuals), in turns, process by process. Counters (min and median of
// the processes): first_run_s (from the diagram's making to the analysis's
// end, inside our new process), first_process_s and anchor_process_s
// (whole processes, wall), first_peak_mb and anchor_peak_mb, ratio (the
// anchor's median process over ours) and ratio_run (over our run);
// first_read_s (the map and the data modules), first_compute_s (the
// analysis), anchor_read_s and anchor_fit_s (inside its process); then,
// named so, ours_warm_s: the lesser of two analyses again in one more
// process of ours. individuals: the cells our analysis took (the rows);
// same = 1 when the first eigenvalues agree to 1e-9 (scikit-learn's
// variance over n - 1, brought to n).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_columns.h"
#include "bench/bench_modules.h"
#include "bench/bench_process.h"
#include "bench/bench_support.h"
#include "modules/statistics/acp/mod_acp.h"

namespace {

constexpr const char* first_run_variable = "OSTREL_BENCH_PCA_RUN";

int first_run_child(const std::string& task) {
    return bench_analysis_child<tq_mod_acp>(task, dg_module_type::principal_components, dg_data_type::numeric, 0);
}

void CellsPrincipalComponents(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const auto p = static_cast<std::uint32_t>(state.range(1));
    const bench_cells_rows rows = bench_first_cells_rows(n);
    if (!bench_ready(state, rows.error)) return;
    const bench_scratch_folder scratch;
    const std::string table = scratch.path + "/table.txt";
    if (scratch.path.empty() ||
        !bench_write_table(table, rows.ids, bench_numbered_titles("v", p), bench_mixed_columns(rows.columns, p))) {
        state.SkipWithError("the table could not be written");
        return;
    }
    const bench_table_task task{rows.data, table, n, p};
    const std::vector<std::string> anchor{"/bin/bash", std::string(OSTREL_BENCH_SOURCE) + "/pca_anchor.sh", table,
                                          std::to_string(n), std::to_string(p)};
    bench_analysis_vs_anchor(state, first_run_variable, task, anchor, "fit_s");
}

}  // namespace

BENCHMARK(CellsPrincipalComponents)
    ->Apply([](benchmark::internal::Benchmark* b) {
        for (const std::int64_t n : bench_row_counts())
            for (const std::int64_t p : {3, 20, 100}) b->Args({n, p});
    })
    ->ArgNames({"rows", "p"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

int main(int argc, char** argv) { return bench_main(argc, argv, first_run_variable, first_run_child); }
