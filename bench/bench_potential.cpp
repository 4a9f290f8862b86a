// The potential grid on 3,000 polygons of the shared synthetic tessellation
// (cells35k, the first 3,000 in file order, valued 1 + (i - 1) mod 100 as
// relative data) with two networks of 1,000 seeded polylines (attractive
// and repulsive), in both cell sizes (35 and 90 cells along the larger
// side): the whole grid computation (cells, cell values, distances,
// potential, smoothing, classes, class outlines), the best of three, with
// the cell values alone beside it.
//
// Anchor, in the same run (bench/potential_anchor.sh): R's sf on the same
// polygons and networks, st_interpolate_aw into a grid of the same cell
// size and st_distance from the cells' centroids to each network; ratio =
// the anchor's work over our cell values (what both compute), and
// the whole grid beside it. Without the shared data the benchmark skips.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench/bench_potential_inputs.h"
#include "bench/bench_support.h"
#include "modules/spatial/potential/potential_grid.h"

namespace {

constexpr std::uint32_t polygon_count = bench_potential_polygons;

std::vector<tq_potential_input> inputs_of(const bench_potential_inputs& in) {
    return {{tq_agbef_type::relative, 1.0, true, in.polygons.get(), in.values, in.flags},
            {tq_agbef_type::attractive, 1.0, false, in.attractive.get(), {}, {}},
            {tq_agbef_type::repulsive, 1.0, false, in.repulsive.get(), {}, {}}};
}

void BM_potential_grid_vs_sf(benchmark::State& state) {
    const bool quick = state.range(0) == 35;
    state.SetLabel(quick ? "quick (35 cells a side)" : "standard (90 cells a side)");
    const bench_potential_inputs& in = bench_shared_potential_inputs();
    if (!bench_ready(state, in.error)) return;
    const tq_potential_frame frame = tq_potential_frame_of(in.bounds(), quick, tq_action_ray::medium);
    const std::vector<tq_potential_input> inputs = inputs_of(in);
    const tq_potential_watch watch;
    double values_s = 1e30, whole_s = 1e30, cells = 0, outlines = 0;
    for (auto _ : state) {
        for (int run = 0; run < 3; ++run) {
            tq_potential_grid grid;
            const auto start = std::chrono::steady_clock::now();
            bench_require(grid.build_grid(in.objects, *in.polygons, frame, 3, watch) == tq_potential_failure::none &&
                              grid.compute_cell_values(inputs, watch) == tq_potential_failure::none,
                          "cell values");
            values_s = std::min(values_s, bench_seconds_since(start));
            grid.combine(inputs);
            grid.smooth();
            bench_require(grid.classify_cells(watch) == tq_potential_failure::none &&
                              grid.build_class_polygons(watch) == tq_potential_failure::none,
                          "classes");
            whole_s = std::min(whole_s, bench_seconds_since(start));
            cells = grid.cells()->count();
            outlines = grid.class_polygons()->count();
        }
    }
    state.counters["cells"] = cells;
    state.counters["outlines"] = outlines;
    state.counters["grid_s"] = whole_s;
    bool ok = false;
    std::string why;
    const auto figures = bench_command_figures(
        bench_anchor_command("potential_anchor.sh", {bench_shared_data() + "/cells35k/cells35k.shp",
                                                     std::to_string(polygon_count), std::to_string(state.range(0))}),
        ok, &why, "work_s");
    if (!ok) {
        state.counters["values_s"] = values_s;
        return bench_yardstick_missing(state, "potential_anchor.sh", why);
    }
    bench_report_anchor(state, figures.at("work_s"), "values_s", values_s);
    state.counters["anchor_aw_s"] = figures.count("aw_s") ? figures.at("aw_s") : 0;
    state.counters["anchor_distance_s"] = figures.count("distance_s") ? figures.at("distance_s") : 0;
}
BENCHMARK(BM_potential_grid_vs_sf)->Arg(35)->Arg(90)->ArgName("side")->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
