// The principal component analysis module against scikit-learn's PCA in
// the same run (bench/pca_anchor.sh, which installs python3-sklearn when it
// is missing), on the cells of the shared table at 10,000, 35,000 and
// 100,000 rows (OSTREL_BENCH_ROWS lists others; past 35,000 the cells come
// again) with p = 3, 20 and 100 variables: pop, area_km2 and density, then
// columns mixed from their logarithms with a fixed pseudo-random part
// (bench_mixed_columns). Both read the same table from one binary file.
//
// The headline is the first run in a new process (bench_process.h): this
// program started again as a child that reads the table, builds one input
// module per column and runs the analysis once, all axes (the standardised
// table, the eigenpairs, every result of the individuals and the
// variables, the output rows); against the anchor's whole process
// (Python's start, numpy and scikit-learn imported, the table read and
// standardised, PCA(svd_solver="full").fit_transform: the coordinates of
// the individuals), in turns, process by process. Counters (min and
// median of the processes): first_run_s (the analysis inside our new
// process), first_process_s and anchor_process_s (whole processes, wall),
// ratio (the anchor's median process over ours) and ratio_run (over our
// run); first_read_s (reading and the input modules), anchor_fit_s (the
// fit alone inside its process); then, named so, warm_s: the best of three
// analyses again in this process. same = 1 when the first eigenvalues agree
// to 1e-9 (scikit-learn's variance over n - 1, brought to n).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_columns.h"
#include "bench/bench_modules.h"
#include "bench/bench_process.h"
#include "bench/bench_support.h"
#include "modules/statistics/acp/mod_acp.h"

namespace {

constexpr const char* first_run_variable = "OSTREL_BENCH_PCA_RUN";

constexpr dg_module_type analysis_type = dg_module_type::principal_components;

int first_run_child(const std::string& task) {
    return bench_analysis_first_run<tq_mod_acp, bench_column_module, double>(task, analysis_type, 0);
}

void CellsPrincipalComponents(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const auto p = static_cast<std::uint32_t>(state.range(1));
    const std::string table = bench_shared_data() + "/cells35k/cells35k_data.txt";
    const std::vector<std::vector<double>> columns = bench_mixed_columns(table, p, n);
    if (columns[0].size() != n) {
        state.SkipWithError("no cells table in the shared data");
        return;
    }
    const bench_scratch_folder scratch;
    const std::string file = scratch.path + "/table.bin";
    if (scratch.path.empty() || !bench_write_rows(file, columns)) {
        state.SkipWithError("the table could not be written");
        return;
    }
    const std::string task = file + " " + std::to_string(n) + " " + std::to_string(p);
    const std::vector<std::string> anchor{"/bin/bash", std::string(OSTREL_BENCH_SOURCE) + "/pca_anchor.sh", file,
                                          std::to_string(n), std::to_string(p)};
    bench_first_runs runs;
    for (auto _ : state) {
        runs = bench_first_runs_vs_anchor(first_run_variable, task, anchor, "fit_s");
        if (!bench_report_first_runs(state, runs, "run_s", {"read_s"}, {"fit_s"})) return;
    }
    bench_analysis_same_and_warm<tq_mod_acp, bench_column_module>(state, runs, analysis_type, columns);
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
