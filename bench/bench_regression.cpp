// The regression module against R's lm in the same run
// (bench/r_regress_anchor.sh, which installs R when it is missing): pop on
// area_km2 over the first 10,000, 35,000 and 100,000 rows of the cells'
// table (OSTREL_BENCH_ROWS lists others; past 35,000 rows the map is the
// cells tiled, bench_first_cells_rows), written once per size as one text
// table that both sides read.
//
// The headline is the first run in a new process (bench_process.h): this
// program started again as a child that builds a user's diagram, the map
// module reading the cells, two data modules reading area_km2 (X) and pop
// (Y) from the table and the regression fed by them, and runs it once (the
// map and the table read; the record filled with the series, mask and the
// cells' identifiers, the fit, every residual), then builds the scatter
// chart from its record as vector objects (one point per row), as the
// panel draws it; against R's whole process (its start, the table read by
// read.delim, lm, resid, cor and the variances), in turns, process by
// process. Counters (min and median of the processes): first_run_s (from
// the diagram's making to the chart, inside our new process),
// first_process_s and anchor_process_s (whole processes, wall),
// first_peak_mb and anchor_peak_mb, ratio (the anchor's median process
// over ours) and ratio_run (over our run); first_read_s (the map and the
// data modules), first_compute_s (the regression), first_chart_s (the
// scatter chart), anchor_read_s and anchor_fit_s (inside R); then, named
// so, ours_warm_s: the lesser of two regressions and charts again in one
// more process of ours. points: the chart's objects (the rows); same = 1
// when both slopes agree to 1e-9.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_columns.h"
#include "bench/bench_modules.h"
#include "bench/bench_process.h"
#include "bench/bench_support.h"
#include "data/charts/reg_chart.h"
#include "geometry/objects/vect_list.h"
#include "modules/operations/regress/mod_regress.h"

namespace {

constexpr const char* first_run_variable = "OSTREL_BENCH_REGRESSION_RUN";

// The regression's diagram and the objects of the last chart drawn.
struct regression_diagram : bench_table_diagram {
    using bench_table_diagram::bench_table_diagram;
    std::size_t points = 0;
};

int first_run_child(const std::string& task) {
    return bench_table_child<regression_diagram>(
        task,
        [](const bench_table_task& t) {
            return std::make_unique<regression_diagram>(dg_module_type::regression, t, dg_data_type::numeric);
        },
        [](regression_diagram& d, bench_stage_times& times) {
            return times.step("chart", [&] {
                kel_owned<kel_vect_list> chart = kel_make<kel_vect_list>();
                if (!chart || !kel_build_reg_chart(d.chart_as<tq_mod_regress>()->record(), *chart)) return false;
                d.points = chart->count();
                chart->delete_all();
                return true;
            });
        },
        [](const regression_diagram& d) {
            bench_print_figure("points", double(d.points));
            std::printf("slope %.17g\n", d.chart_as<tq_mod_regress>()->results_numbers().coeff_a);
        });
}

void PopOnAreaCells(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const bench_cells_rows rows = bench_first_cells_rows(n);
    if (!bench_ready(state, rows.error)) return;
    const bench_scratch_folder scratch;
    const std::string table = scratch.path + "/pairs.txt";
    if (scratch.path.empty() ||
        !bench_write_table(table, rows.ids, {"area_km2", "pop"}, std::vector{rows.columns[1], rows.columns[0]})) {
        state.SkipWithError("the table could not be written");
        return;
    }
    const bench_table_task task{rows.data, table, n, 2};
    const std::vector<std::string> anchor{std::string(OSTREL_BENCH_SOURCE) + "/r_regress_anchor.sh", table,
                                          std::to_string(n)};
    bench_first_runs runs;
    for (auto _ : state)
        if (!bench_table_vs_anchor(state, first_run_variable, task, anchor, "slope", {"read_s", "compute_s", "chart_s"},
                                   {"read_s", "fit_s"}, runs))
            return;
    state.counters["points"] = bench_median_of(runs.ours.figure("points"));
    state.counters["same"] = bench_figures_agree(runs.ours, runs.anchor, {"slope"}, 1e-9);
}

}  // namespace

BENCHMARK(PopOnAreaCells)
    ->Apply([](benchmark::internal::Benchmark* b) {
        for (const std::int64_t n : bench_row_counts()) b->Arg(n);
    })
    ->ArgName("rows")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

int main(int argc, char** argv) { return bench_main(argc, argv, first_run_variable, first_run_child); }
