// The winner module against R's max.col in the same run
// (bench/r_winner_anchor.sh, which installs R when it is missing): the
// three columns pop, area_km2 and density of the first 10,000, 35,000 and
// 100,000 rows of the cells' table (OSTREL_BENCH_ROWS lists others; past
// 35,000 rows the map is the cells tiled, bench_first_cells_rows), written
// once per size as one text table that both sides read.
//
// The headline is the first run in a new process (bench_process.h): this
// program started again as a child that builds a user's diagram, the map
// module reading the cells, three data modules reading the table's columns
// (each named by its column's title) and the winner fed by them, and runs
// it once (the map and the table read; every cell's winners, its label
// and class, the labels' texts), the cells without values left out as for
// a user's partial table; against R's whole process (its start, the table
// read by read.delim, max.col), in turns, process by process. Counters
// (min and median of the processes): first_run_s (from the diagram's
// making to the module's end, inside our new process), first_process_s and
// anchor_process_s (whole processes, wall), first_peak_mb and
// anchor_peak_mb, ratio (the anchor's median process over ours) and
// ratio_run (over our run); first_read_s (the map and the data modules),
// first_compute_s (the winner), anchor_read_s and anchor_work_s (max.col
// inside R); then, named so, ours_warm_s: the lesser of two computes again
// in one more process of ours. same = 1 when, summed over the cells, the
// number (1 ... 3) of the first column of our winners is max.col's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/text/string.h"
#include "bench/bench_columns.h"
#include "bench/bench_modules.h"
#include "bench/bench_process.h"
#include "bench/bench_support.h"
#include "modules/spatial/winner/mod_winner.h"

namespace {

constexpr const char* first_run_variable = "OSTREL_BENCH_WINNER_RUN";
// The table's titles, the data modules' names and so the winners'.
const std::vector<std::string> column_names = {"pop", "area_km2", "density"};

// The sum over the cells of the number (1 ... p) of the first column of
// each one's winners, read from the class labels (0 for a cell without
// values).
double first_winner_sum(tq_mod_winner& winner) {
    std::vector<double> first_of_class(1, 0);
    for (std::int16_t c = 1; c <= winner.get_class_count(); ++c) {
        kel_owned<kel_string> label(winner.get_class_label(c));
        const std::string text = label ? label->to_utf8() : std::string();
        double k = 0;
        for (std::size_t j = 0; j < column_names.size(); ++j)
            if (text.rfind(column_names[j], 0) == 0) k = double(j + 1);
        first_of_class.push_back(k);
    }
    double sum = 0;
    const std::int32_t* classes = winner.get_output_classes();
    for (std::uint32_t i = 0; classes && i < winner.class_count; ++i)
        sum += first_of_class[std::size_t(std::max(0, classes[i]))];
    return sum;
}

int first_run_child(const std::string& task) {
    return bench_table_child<bench_table_diagram>(
        task,
        [](const bench_table_task& t) {
            return std::make_unique<bench_table_diagram>(dg_module_type::winner, t, dg_data_type::numeric);
        },
        {},
        [](const bench_table_diagram& d) {
            bench_print_figure("sum", first_winner_sum(*d.chart_as<tq_mod_winner>()));
        });
}

void CellsWinner(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const bench_cells_rows rows = bench_first_cells_rows(n);
    if (!bench_ready(state, rows.error)) return;
    const bench_scratch_folder scratch;
    const std::string table = scratch.path + "/table.txt";
    if (scratch.path.empty() || !bench_write_table(table, rows.ids, column_names, rows.columns)) {
        state.SkipWithError("the table could not be written");
        return;
    }
    const bench_table_task task{rows.data, table, n, column_names.size()};
    const std::vector<std::string> anchor{std::string(OSTREL_BENCH_SOURCE) + "/r_winner_anchor.sh", table,
                                          std::to_string(n)};
    bench_first_runs runs;
    for (auto _ : state)
        if (!bench_table_vs_anchor(state, first_run_variable, task, anchor, "sum", {"read_s", "compute_s"},
                                   {"read_s", "work_s"}, runs))
            return;
    state.counters["same"] = bench_figures_agree(runs.ours, runs.anchor, {"sum"}, 0);
}

}  // namespace

BENCHMARK(CellsWinner)
    ->Apply([](benchmark::internal::Benchmark* b) {
        for (const std::int64_t n : bench_row_counts()) b->Arg(n);
    })
    ->ArgName("rows")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

int main(int argc, char** argv) { return bench_main(argc, argv, first_run_variable, first_run_child); }
