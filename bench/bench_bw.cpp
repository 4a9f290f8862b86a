// The box-and-whiskers module against R's boxplot.stats in the same run
// (bench/r_bw_anchor.sh, which installs R when it is missing): the three
// columns pop, area_km2 and density of the first 10,000, 35,000 and
// 100,000 rows of the cells' table (OSTREL_BENCH_ROWS lists others; past
// 35,000 rows the map is the cells tiled, bench_first_cells_rows) and a
// numeric matrix over the map's first 1,000 cells, every pair of them
// (1,000,000 values, a fixed pseudo-random log-normal spread, so that it
// has exceptions), written once per size as a text table and a pair file
// ("origin>destination" keys, as a user's matrix is read) that both sides
// read.
//
// The headline is the first run in a new process (bench_process.h): this
// program started again as a child that builds a user's diagram, the map
// module reading the cells, three data modules reading the table's
// columns, one reading the pair file as a numeric matrix, and the module
// fed by the four, and runs it once (the map, the table and the matrix
// read; four records, each a sorted copy, the moments, the quartiles, the
// whiskers and the exceptions, the columns' exceptions labelled with their
// cells' identifiers), the cells without values left out as for a user's
// partial table; against R's whole process (its start, the table and the
// pairs read by read.delim, boxplot.stats on the four series), in turns,
// process by process. Counters (min and median of the processes):
// first_run_s (from the diagram's making to the module's end, inside our
// new process), first_process_s and anchor_process_s (whole processes,
// wall), first_peak_mb and anchor_peak_mb, ratio (the anchor's median
// process over ours) and ratio_run (over our run); first_read_s (the map
// and the data modules), first_compute_s (the module), anchor_read_s and
// anchor_stats_s (inside R); then, named so, ours_warm_s: the lesser of two
// computes again in one more process of ours. exceptions: our four
// records' exceptions; same = 1 when the four medians agree to 1e-12 (R's
// hinges are not the module's quartiles; the medians are the same).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_columns.h"
#include "bench/bench_modules.h"
#include "bench/bench_process.h"
#include "bench/bench_support.h"
#include "modules/statistics/bw/mod_bw.h"

namespace {

constexpr const char* first_run_variable = "OSTREL_BENCH_BW_RUN";
constexpr std::size_t matrix_side = 1000;

// The pair file beside the task's table.
std::string pairs_of(const std::string& table) { return table.substr(0, table.find_last_of('/')) + "/pairs.txt"; }

// The matrix over the first 1,000 of `ids` written as a pair file: a title
// line, then "origin>destination" and the value, origin after origin; a
// log-normal spread drawn from a fixed seed. False when it cannot be
// written.
[[nodiscard]] bool write_spread_pairs(const std::string& file, const std::vector<std::string>& ids) {
    std::FILE* out = std::fopen(file.c_str(), "w");
    if (!out || ids.size() < matrix_side) {
        if (out) std::fclose(out);
        return false;
    }
    std::uint64_t state = 88172645463325252ull;
    const auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return (double(state >> 11) + 0.5) / double(1ull << 53);
    };
    std::fputs("pair\tv\n", out);
    for (std::size_t i = 0; i < matrix_side; ++i)
        for (std::size_t j = 0; j < matrix_side; ++j) {
            // Box-Muller: a normal number, then its exponential.
            const double u = next(), w = next();
            const double v = std::exp(std::sqrt(-2 * std::log(u)) * std::cos(6.283185307179586 * w));
            std::fprintf(out, "%s>%s\t%.10g\n", ids[i].c_str(), ids[j].c_str(), v);
        }
    return std::fclose(out) == 0;
}

int first_run_child(const std::string& task) {
    return bench_table_child<bench_table_diagram>(
        task,
        [](const bench_table_task& t) {
            auto d = std::make_unique<bench_table_diagram>(dg_module_type::box_whiskers, t, dg_data_type::numeric);
            if (d->error.empty()) (void)d->add_data(pairs_of(t.table), 1, dg_data_type::numeric_matrix);
            return d;
        },
        {},
        [](const bench_table_diagram& d) {
            const auto& bw = *d.chart_as<tq_mod_bw>();
            double exceptions = 0;
            for (const kel_owned<kel_bw_info>& record : bw.records()) exceptions += record->exception_count();
            bench_print_figure("exceptions", exceptions);
            for (std::size_t k = 0; k < bw.records().size(); ++k)
                std::printf("median%zu %.17g\n", k + 1, bw.records()[k]->median());
        });
}

void CellsBoxPlots(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const bench_cells_rows rows = bench_first_cells_rows(n);
    if (!bench_ready(state, rows.error)) return;
    const bench_scratch_folder scratch;
    const std::string table = scratch.path + "/table.txt";
    if (scratch.path.empty() || !bench_write_table(table, rows.ids, {"pop", "area_km2", "density"}, rows.columns) ||
        !write_spread_pairs(pairs_of(table), rows.ids)) {
        state.SkipWithError("the table or the pairs could not be written");
        return;
    }
    const bench_table_task task{rows.data, table, n, 3};
    const std::vector<std::string> anchor{std::string(OSTREL_BENCH_SOURCE) + "/r_bw_anchor.sh", table, pairs_of(table),
                                          std::to_string(n), std::to_string(matrix_side * matrix_side)};
    bench_first_runs runs;
    for (auto _ : state)
        if (!bench_table_vs_anchor(state, first_run_variable, task, anchor, "median4", {"read_s", "compute_s"},
                                   {"read_s", "stats_s"}, runs))
            return;
    state.counters["exceptions"] = bench_median_of(runs.ours.figure("exceptions"));
    state.counters["same"] =
        bench_figures_agree(runs.ours, runs.anchor, {"median1", "median2", "median3", "median4"}, 1e-12);
}

}  // namespace

BENCHMARK(CellsBoxPlots)
    ->Apply([](benchmark::internal::Benchmark* b) {
        for (const std::int64_t n : bench_row_counts()) b->Arg(n);
    })
    ->ArgName("rows")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

int main(int argc, char** argv) { return bench_main(argc, argv, first_run_variable, first_run_child); }
