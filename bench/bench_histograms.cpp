// Histograms over the 35,000 cells of the shared synthetic tessellation:
// map module -> three data modules (pop, area_km2, density) -> Histograms
// (three bars per cell, automatic size, both legends) -> Displaying, the
// page exported as a 1000 x 1000 PNG: 105,000 bars.
//
// The headline is what a user waits for: the first run in a new process
// (bench_process.h), from the files to the PNG written, each stage timed
// (read: the map and the three columns; compute: the bars and their
// legend; compose: the page; png), against matplotlib drawing the same
// 105,000 rectangles through one PatchCollection into a PNG of the same
// size (bench/hist_anchor.sh: ogr2ogr's centroids, then Python), each a
// whole process, in turns, in the same run. ratio = the anchor's median
// process over ours. Beside it, named so, the warm figures: compute,
// compose and PNG again in this process on a diagram whose parents ran,
// the least of the iterations. Without the shared data the benchmarks skip.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>

#include "bench/bench_modules.h"
#include "bench/bench_process.h"
#include "bench/bench_support.h"
#include "modules/charts/hist/mod_hist.h"

namespace {

constexpr std::uint32_t page_pixels = 1000;
constexpr const char* first_run_variable = "OSTREL_BENCH_HISTOGRAMS_RUN";

struct hist_diagram : bench_cells_diagram {
    hist_diagram() : bench_cells_diagram(dg_module_type::histograms, page_pixels) {
        if (error.empty()) add_cell_columns({1, 2, 3});
    }
    double bars() const {
        const auto* hist = chart_as<tq_mod_hist>();
        return double(hist->map_drawing()->count()) * double(hist->inputs().size());
    }
};

// The child's task: the folder to write the PNG into.
int first_run_child(const std::string& folder) {
    return bench_cells_first_run<hist_diagram>([] { return std::make_unique<hist_diagram>(); },
                                               {{"png", folder + "/histograms.png"}}, "bars",
                                               [](const hist_diagram& d) { return d.bars(); });
}

void BM_histograms_first_run_vs_matplotlib(benchmark::State& state) {
    bench_scratch_folder scratch;
    const std::string out = bench_output_folder(scratch);
    const std::string cells = bench_shared_data() + "/cells35k/";
    for (auto _ : state) {
        const bench_first_runs runs = bench_first_runs_vs_anchor(
            first_run_variable, out,
            {"/bin/bash", std::string(OSTREL_BENCH_SOURCE) + "/hist_anchor.sh", cells + "cells35k.shp",
             cells + "cells35k_data.txt", out, std::to_string(page_pixels)},
            "bars");
        if (!bench_report_first_runs(state, runs, "run_s", {"read_s", "compute_s", "compose_s", "png_s", "bars"},
                                     {"centroids_s", "draw_s", "bars"}))
            return;
    }
}
BENCHMARK(BM_histograms_first_run_vs_matplotlib)->Unit(benchmark::kMillisecond)->Iterations(1);

// Warm: the bars and their legend, the page and the PNG again in this
// process, the least of the iterations.
void BM_histograms_warm(benchmark::State& state) {
    hist_diagram d;
    if (!bench_ready(state, d.error)) return;
    bench_scratch_folder scratch;
    const std::string out = bench_output_folder(scratch);
    if (!d.run_parents()) {
        state.SkipWithError("the map or the table could not be read");
        return;
    }
    bench_least_stages least;
    for (auto _ : state) {
        bench_stage_times times;
        if (!d.run_steps(times, {{"png", out + "/histograms_warm.png"}}, false)) {
            state.SkipWithError("the histograms, the page or the PNG failed");
            return;
        }
        least.keep(times);
    }
    least.report(state);
    state.counters["bars"] = d.bars();
}
BENCHMARK(BM_histograms_warm)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) { return bench_main(argc, argv, first_run_variable, first_run_child); }
