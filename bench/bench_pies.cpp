// Pie slices over the 35,000 cells of the shared synthetic tessellation:
// map module -> three data modules (pop, area_km2, density) -> Pie slices
// (proportional pies, legend built) -> Displaying, and the page exported as
// a 1000 x 1000 PNG. The parents run once; each iteration computes the pies
// and their legend again, composes the page and writes the PNG, each step
// timed.
//
// In the same run matplotlib draws the same 35,000 pies of three Wedges
// into a PNG of the same size (bench/pies_anchor.py); the ratio is its best
// time over our best whole time. Without the shared data the benchmark
// skips.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>

#include "bench/bench_modules.h"
#include "bench/bench_process.h"
#include "bench/bench_support.h"
#include "modules/charts/pie/mod_pie.h"

namespace {

constexpr std::uint32_t page_pixels = 1000;

struct pie_road : bench_cells_diagram {
    tq_mod_pie* pie = nullptr;

    pie_road() : bench_cells_diagram(dg_module_type::pies, page_pixels) {
        if (!error.empty()) return;
        add_cell_columns({1, 2, 3});
        pie = chart_as<tq_mod_pie>();
        pie->proportionnal = true;
        group->run_all();
        if (!page->is_done()) error = "the diagram failed";
    }
};

// The anchor's seconds; -1 when it failed, `why` then saying why.
double matplotlib_seconds(const std::string& folder, double& wedges, std::string& why) {
    const bench_scratch_folder out;
    bool ok = false;
    auto figures = bench_command_figures(
        "/usr/bin/python3 " +
            bench_anchor_command("pies_anchor.py", {folder + "cells35k.shp", folder + "cells35k_data.txt", out.path,
                                                    std::to_string(page_pixels), "3"}),
        ok, &why, "seconds");
    if (out.path.empty()) why = "no temporary folder";
    if (out.path.empty() || !ok) return -1;
    wedges = figures["wedges"];
    return figures["seconds"];
}

void BM_pies_vs_matplotlib(benchmark::State& state) {
    pie_road road;
    if (!bench_ready(state, road.error)) return;
    const std::string out = bench_temp_folder();
    double compute = 1e30, compose = 1e30, png = 1e30, whole = 1e30;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        road.pie->run();
        const double t_compute = bench_seconds_since(t0);
        const auto t1 = std::chrono::steady_clock::now();
        road.page->run();
        const double t_compose = bench_seconds_since(t1);
        const auto t2 = std::chrono::steady_clock::now();
        const bool written = road.export_png(out + "/pies.png");
        const double t_png = bench_seconds_since(t2);
        if (!road.pie->is_done() || !road.page->is_done() || !written) {
            state.SkipWithError("the pies, the page or the PNG failed");
            return;
        }
        compute = std::min(compute, t_compute);
        compose = std::min(compose, t_compose);
        png = std::min(png, t_png);
        whole = std::min(whole, t_compute + t_compose + t_png);
    }
    state.counters["pies"] = road.pie->map_drawing()->count();
    state.counters["compute_legend_s"] = compute;
    state.counters["compose_s"] = compose;
    state.counters["png_s"] = png;
    double wedges = 0;
    std::string why;
    const double theirs = matplotlib_seconds(road.folder, wedges, why);
    std::error_code ignored;
    std::filesystem::remove_all(out, ignored);
    if (theirs <= 0) {
        state.counters["ours_s"] = whole;
        return bench_yardstick_missing(state, "pies_anchor.py", why);
    }
    state.counters["wedges"] = wedges;
    bench_report_anchor(state, theirs, "ours_s", whole);
}
BENCHMARK(BM_pies_vs_matplotlib)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
