// The regression module against R's lm in the same run
// (bench/r_regress_anchor.sh, which installs R when it is missing): pop on
// area_km2 over the cells of the shared table at 10,000, 35,000 and 100,000
// rows (OSTREL_BENCH_ROWS lists others; past 35,000 the cells come again),
// handed to R as the same pairs. One iteration is one run of the module
// (inputs read, the record filled with the series, mask and the cells'
// identifiers, the fit, every residual) and the scatter chart built from
// its record as vector objects (one point per row), as the panel draws it.
// R's time covers lm, resid, cor and the variances.
//
// Reports R's time per fit (anchor_s), ours (ours_s), the ratio R / ours
// and same = 1 when both slopes agree to 1e-9.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_columns.h"
#include "bench/bench_modules.h"
#include "bench/bench_process.h"
#include "bench/bench_support.h"
#include "data/charts/reg_chart.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoint.h"
#include "modules/operations/regress/mod_regress.h"

namespace {

void PopOnAreaCells(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const std::string table = bench_shared_data() + "/cells35k/cells35k_data.txt";
    const std::vector<std::vector<double>> cells = bench_cells_columns(table, {1, 2}, n);
    if (cells.size() != 2 || cells[0].size() != n) {
        state.SkipWithError("no cells table in the shared data");
        return;
    }
    const std::vector<double>& pop = cells[0];
    const std::vector<double>& area = cells[1];
    (void)bench_modules();
    kel_owned<dg_mod_group> group = kel_make<dg_mod_group>();
    auto* x = new bench_column_module(group.get(), area, nullptr);
    auto* y = new bench_column_module(group.get(), pop, x);
    auto* regress = dynamic_cast<tq_mod_regress*>(
        bench_modules().builder.create_module(dg_family::processing, dg_module_type::regression, group.get(), nullptr));
    bench_require(regress != nullptr, "regression module");
    bench_require(x->valid && x->on_constructed() && y->valid && y->on_constructed(), "inputs");
    bench_require(x->link_child(regress) && y->link_child(regress), "links");
    x->run();
    y->run();

    double best = 1e30;
    std::size_t points = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        regress->run();
        if (!regress->is_done()) {
            state.SkipWithError("the regression failed");
            return;
        }
        kel_owned<kel_vect_list> chart = kel_make<kel_vect_list>();
        bench_require(chart && kel_build_reg_chart(regress->record(), *chart), "chart");
        points = chart->count();
        chart->delete_all();
        best = std::min(best, bench_seconds_since(start));
    }
    state.counters["objects"] = double(points);
    // R's seconds per fit, then its slope, on the same pairs.
    const bench_scratch_folder scratch;
    const std::string file = scratch.path + "/pairs.bin";
    {
        std::ofstream out(file, std::ios::binary);
        for (std::size_t i = 0; i < n; ++i) {
            out.write(reinterpret_cast<const char*>(&area[i]), sizeof(double));
            out.write(reinterpret_cast<const char*>(&pop[i]), sizeof(double));
        }
    }
    const std::vector<double> r =
        bench_anchor_numbers("r_regress_anchor.sh", bench_shell_quoted(file) + " " + std::to_string(n), 2);
    if (r.empty()) return;
    bench_report_anchor(state, r[0], "ours_s", best);
    const double slope = regress->results_numbers().coeff_a;
    state.counters["same"] = std::fabs(slope - r[1]) <= 1e-9 * std::fabs(r[1]);
}

}  // namespace

BENCHMARK(PopOnAreaCells)
    ->Apply([](benchmark::internal::Benchmark* b) {
        for (const std::int64_t n : bench_row_counts()) b->Arg(n);
    })
    ->ArgName("rows")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
