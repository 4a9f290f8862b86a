// Polarisation of the 35,000 cells of the shared synthetic tessellation (a
// square of 1,000 km, planar) by 10, 100 and 1,000 poles: map module ->
// Poles selection (the cells C00001, then every 35,000 / N-th, as points
// at their centroids) -> the poles' population (column pop of the cells'
// table, joined to the poles' map) -> Polarization with the map, numeric
// output: per cell the strongest attraction pop / d² from its centroid
// (exponent 2), d the distance to the pole. The anchor is R's sf
// (bench/polar_anchor.sh): the centroids, st_distance between the cells'
// centroids and the poles, the attractions, max.col for the winners.
//
// The headline is the first run in a new process (bench_process.h), from
// the files to the attractions computed (read: the map, the poles and
// their weights; compute: the polarisation), against the anchor's whole
// process, in turns, in the same run; ratio = the anchor's median process
// over ours. Beside it, named so, anchor_work_s, the anchor's own timing
// of its work (reading and start-up left out), and the warm compute in
// this process, the least of three. Without the shared data the
// benchmarks skip.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <unordered_set>

#include "bench/bench_modules.h"
#include "bench/bench_process.h"
#include "bench/bench_support.h"
#include "modules/spatial/poles/mod_polar.h"
#include "modules/spatial/poles/mod_select.h"

namespace {

constexpr const char* first_run_variable = "OSTREL_BENCH_POLAR_RUN";
constexpr int cell_count = 35000;
const int pole_counts[] = {10, 100, 1000};

// The identifiers of the n poles: every (35,000 / n)-th cell from the
// first, as the anchor takes them.
std::unordered_set<std::string> pole_ids(int n) {
    std::unordered_set<std::string> ids;
    char id[16];
    for (int j = 0; j < n; ++j) {
        std::snprintf(id, sizeof id, "C%05d", 1 + j * (cell_count / n));
        ids.insert(id);
    }
    return ids;
}

struct polar_diagram : bench_cells_diagram {
    tq_mod_select* select = nullptr;

    explicit polar_diagram(int poles) : bench_cells_diagram(dg_module_type::polarisation) {
        if (!error.empty()) return;
        tq_mod_builder& builder = bench_modules().builder;
        select = dynamic_cast<tq_mod_select*>(
            builder.create_module(dg_family::processing, dg_module_type::pole_selection, group.get(), nullptr));
        bench_require(select && map->link_child(select), "map -> poles selection");
        select->set_poles(pole_ids(poles));
        select->set_output_centroid(true);
        auto* weights = dynamic_cast<tq_mod_dat*>(
            builder.create_module(dg_family::data, dg_module_type::none, group.get(), nullptr));
        bench_require(weights && select->link_child(weights), "poles selection -> weights");
        weights->set_output_type(dg_data_type::numeric);
        weights->set_file_path(bench_native_path(folder + "cells35k_data.txt").get(), true, nullptr);
        weights->link_to_file(true);
        weights->has_header = true;
        weights->column_nb = 1;  // pop
        // The entities first, then their poles' weights.
        bench_require(map->link_child(chart) && weights->link_child(chart), "map, weights -> polarisation");
        data.push_back(select);
        data.push_back(weights);
    }
    // The cells given an attraction.
    double objects() const {
        const tq_values_view values = chart_as<tq_mod_polar>()->results().values();
        std::uint32_t n = 0;
        for (std::uint32_t i = 0; i < values.size(); ++i) n += values.is_available(i);
        return double(n);
    }
    double poles() const { return double(select->results().map().size()); }
};

// The child's task: the number of poles.
int first_run_child(const std::string& task) {
    const int poles = std::atoi(task.c_str());
    return bench_cells_first_run<polar_diagram>([&] { return std::make_unique<polar_diagram>(poles); }, {}, "objects",
                                                [](const polar_diagram& d) { return d.objects(); });
}

void BM_polar_first_run_vs_sf(benchmark::State& state) {
    const int poles = pole_counts[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(std::to_string(poles) + " poles");
    const std::string shapefile = bench_shared_data() + "/cells35k/cells35k.shp";
    if (!std::filesystem::exists(shapefile)) {
        state.SkipWithError("no cells35k in the shared data (set OSTREL_SHARED_DATA)");
        return;
    }
    const std::vector<std::string> anchor{"/bin/bash", std::string(OSTREL_BENCH_SOURCE) + "/polar_anchor.sh", shapefile,
                                          bench_shared_data() + "/cells35k/cells35k_data.txt", std::to_string(poles)};
    for (auto _ : state) {
        const bench_first_runs runs =
            bench_first_runs_vs_anchor(first_run_variable, std::to_string(poles), anchor, "work_s");
        if (!bench_report_first_runs(state, runs, "run_s", {"read_s", "compute_s", "objects"}, {"work_s", "objects"},
                                     std::to_string(poles) + " poles"))
            return;
    }
    // Warm: the polarisation again in this process, its parents run.
    polar_diagram d(poles);
    if (!d.run_parents()) {
        state.SkipWithError("the map, the poles or their weights could not be read");
        return;
    }
    const double warm = bench_best_of(3, [&] { return d.run_chart(); });
    if (warm < 0) {
        state.SkipWithError("the polarisation failed");
        return;
    }
    state.counters["warm_compute_s"] = warm;
    state.counters["warm_objects"] = d.objects();
    state.counters["poles"] = d.poles();
}
BENCHMARK(BM_polar_first_run_vs_sf)
    ->DenseRange(0, std::size(pole_counts) - 1)
    ->ArgName("poles_case")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) { return bench_main(argc, argv, first_run_variable, first_run_child); }
