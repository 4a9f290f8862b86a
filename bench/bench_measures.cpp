// The distance modules on the 35,000 cells of the shared synthetic
// tessellation (cells35k, planar), each at three sizes so that growth
// shows, against a peer tool in the same run (bench/measures_anchor.sh,
// which installs its tools when they are missing):
//
// - Flying distance between centroids, the first 500, 2,000 and 5,000
//   cells: the matrix of every pair (scipy's cdist over the cells'
//   centroids, read through GDAL's Python binding);
// - Flying distance between outlines, the first 500, 1,000 and 2,000
//   cells (R's sf: st_distance of the same cells);
// - Min distance: every cell to 100, 1,000 and 10,000 operator cells, the
//   cells every (35,000 / N)-th from the first (shapely: an STRtree of the
//   operators, each cell's nearest and the distance to it);
// - Length and Surface of the first 5,000, 15,000 and 35,000 cells (sf:
//   st_length of their outlines, st_area).
//
// The headline is the first run in a new process (bench_process.h), from
// the map file to the distances computed (read: the map module and the
// cells taken from it; compute: the distance module), against the anchor's
// whole process, in turns, ours first, in the same run; ratio = the
// anchor's median process over ours. Beside it, named so: the anchor's own
// timing of its work (anchor_work_s, reading and start-up left out; for
// the centroids also anchor_cdist_s, cdist alone), our
// compute inside the first run (first_compute_s), the memory the matrix
// holds (first_matrix_mib: resident set after the compute less before, and
// first_matrix_bytes_per_pair over the n x n ordered pairs), both processes'
// peak memory, and the warm compute in this process (warm_compute_s, the
// least of three). Without the shared data the benchmarks skip.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

#include "bench/bench_modules.h"
#include "bench/bench_process.h"
#include "bench/bench_support.h"
#include "modules/spatial/measures/mod_flydist.h"

namespace {

constexpr const char* first_run_variable = "OSTREL_BENCH_MEASURES_RUN";
constexpr std::uint32_t cell_count = 35000;

enum class measure { centroids, outlines, nearest, length, surface };

struct measure_case {
    measure what;
    std::uint32_t size;  // cells of the matrix, or operators
};

const measure_case centroid_cases[] = {
    {measure::centroids, 500}, {measure::centroids, 2000}, {measure::centroids, 5000}};
const measure_case outline_cases[] = {{measure::outlines, 500}, {measure::outlines, 1000}, {measure::outlines, 2000}};
const measure_case nearest_cases[] = {{measure::nearest, 100}, {measure::nearest, 1000}, {measure::nearest, 10000}};
const measure_case length_cases[] = {{measure::length, 5000}, {measure::length, 15000}, {measure::length, 35000}};
const measure_case surface_cases[] = {{measure::surface, 5000}, {measure::surface, 15000}, {measure::surface, 35000}};

const char* mode_of(measure what) {
    switch (what) {
        case measure::centroids:
            return "centroids";
        case measure::outlines:
            return "outlines";
        case measure::nearest:
            return "nearest";
        case measure::length:
            return "length";
        case measure::surface:
            return "surface";
    }
    return "";
}

bool is_matrix(measure what) { return what == measure::centroids || what == measure::outlines; }

dg_module_type module_of(measure what) {
    switch (what) {
        case measure::nearest:
            return dg_module_type::minimum_distance;
        case measure::length:
            return dg_module_type::length;
        case measure::surface:
            return dg_module_type::surface;
        default:
            return dg_module_type::flying_distance;
    }
}

// Every `step`-th object of the parent's map from the first, at most
// `limit` of them, copied into a map of its own: the cells a measure takes.
class cell_choice : public tq_mod_gen {
public:
    cell_choice(dg_mod_group* group, std::uint32_t step, std::uint32_t limit)
        : tq_mod_gen(group), step_(step), limit_(limit) {
        set_codes(dg_family::map, dg_module_type::none);
        map_owned = true;
    }
    void declare_ports() override {
        tq_mod_gen::declare_ports();
        set_output_type(dg_data_type::map);
        set_port_counts(dg_data_type::map, 1, 0);
        set_input_totals(1, 1);
    }
    bool compute() override {
        clear_results();
        tq_mod_gen* parent = parent_modules().first();
        const tq_map_view cells = parent ? parent->results().map() : tq_map_view();
        if (!cells.filled()) return false;
        output_map = kel_create<kel_vect_list>();
        if (!output_map) return false;
        std::uint32_t k = 0;
        for (const kel_vect_object* o : cells) {
            if (output_map->count() == limit_) break;
            if (k++ % step_ != 0) continue;
            kel_vect_object* copy = o->clone();
            if (!copy || !output_map->append_or_discard(copy)) return false;
        }
        output_map->update_bounds();
        build_entities_from_map();
        return output_entities != nullptr;
    }

private:
    std::uint32_t step_, limit_;
};

// The operators of the minimum distance: every (35,000 / n)-th cell, n of
// them, as the anchor takes them.
std::uint32_t operator_step(std::uint32_t n) { return cell_count / n; }

struct measure_diagram : bench_cells_diagram {
    cell_choice* chosen = nullptr;
    double matrix_mib = 0;

    explicit measure_diagram(const measure_case& c) : bench_cells_diagram(module_of(c.what)) {
        if (!error.empty()) return;
        chosen = new cell_choice(group.get(), c.what == measure::nearest ? operator_step(c.size) : 1, c.size);
        bench_require(chosen->valid && chosen->on_constructed() && map->link_child(chosen), "the chosen cells");
        if (c.what == measure::nearest) {
            // The target first, the operators second.
            bench_require(map->link_child(chart), "map -> min distance");
        } else if (is_matrix(c.what)) {
            chart_as<tq_mod_flydist>()->take_centroid = c.what == measure::centroids;
        }
        add_parent(chosen);
    }
    // The cells of the matrix, or the cells given a value.
    double counted() const {
        if (const auto* fly = chart_as<tq_mod_flydist>()) {
            const double n = double(chosen->results().entities().size());
            return fly->is_done() ? n * n : 0;
        }
        const tq_values_view values = chart_as<tq_mod_gen>()->results().values();
        std::uint32_t n = 0;
        for (std::uint32_t i = 0; i < values.size(); ++i) n += values.is_available(i);
        return double(n);
    }
    bool compute() {
        const double before = bench_resident_mib();
        const bool done = run_chart();
        matrix_mib = bench_resident_mib() - before;
        return done;
    }
};

measure_case case_of_task(const std::string& task) {
    std::istringstream in(task);
    std::string mode;
    std::uint32_t size = 0;
    in >> mode >> size;
    for (const measure what :
         {measure::centroids, measure::outlines, measure::nearest, measure::length, measure::surface})
        if (mode == mode_of(what)) return {what, size};
    return {measure::nearest, 0};
}

// The child's task: "MODE SIZE".
int first_run_child(const std::string& task) {
    const measure_case c = case_of_task(task);
    (void)bench_modules();
    const auto t0 = std::chrono::steady_clock::now();
    measure_diagram d(c);
    bench_stage_times times;
    if (!d.error.empty() || !times.step("read", [&] { return d.run_parents(); }) ||
        !times.step("compute", [&] { return d.compute(); })) {
        std::fprintf(stderr, "the first run failed: %s\n", d.error.empty() ? "a module" : d.error.c_str());
        return 1;
    }
    bench_print_figure("run_s", bench_seconds_since(t0));
    times.print();
    bench_print_figure("cells", d.counted());
    if (is_matrix(c.what)) {
        bench_print_figure("matrix_mib", d.matrix_mib);
        bench_print_figure("matrix_bytes_per_pair", d.matrix_mib * 1048576.0 / std::max(1.0, d.counted()));
    }
    return 0;
}

void run_case(benchmark::State& state, const measure_case& c) {
    const std::string label = std::string(mode_of(c.what)) + " " + std::to_string(c.size);
    state.SetLabel(label);
    const std::string shapefile = bench_shared_data() + "/cells35k/cells35k.shp";
    if (!std::filesystem::exists(shapefile)) {
        state.SkipWithError("no cells35k in the shared data (set OSTREL_SHARED_DATA)");
        return;
    }
    const std::string task = std::string(mode_of(c.what)) + " " + std::to_string(c.size);
    const std::vector<std::string> anchor{"/bin/bash", std::string(OSTREL_BENCH_SOURCE) + "/measures_anchor.sh",
                                          mode_of(c.what), shapefile, std::to_string(c.size)};
    std::vector<std::string> ours_figures{"read_s", "compute_s", "cells"};
    if (is_matrix(c.what)) {
        ours_figures.push_back("matrix_mib");
        ours_figures.push_back("matrix_bytes_per_pair");
    }
    for (auto _ : state) {
        const bench_first_runs runs = bench_first_runs_vs_anchor(first_run_variable, task, anchor, "work_s");
        std::vector<std::string> anchor_figures{"work_s", "cells"};
        if (c.what == measure::centroids) anchor_figures.push_back("cdist_s");
        if (!bench_report_first_runs(state, runs, "run_s", ours_figures, anchor_figures, label)) return;
        bench_report_spread(state, "first_compute", "s", runs.ours.figure("compute_s"));
    }
    // Warm: the measure again in this process, its parents run.
    measure_diagram d(c);
    if (!bench_ready(state, d.error)) return;
    if (!d.run_parents()) {
        state.SkipWithError("the cells could not be read");
        return;
    }
    const double warm = bench_best_of(3, [&] { return d.compute(); });
    if (warm < 0) {
        state.SkipWithError("the measure failed");
        return;
    }
    state.counters["warm_compute_s"] = warm;
    state.counters["warm_cells"] = d.counted();
}

void BM_flying_centroids_first_run_vs_cdist(benchmark::State& state) {
    run_case(state, centroid_cases[static_cast<std::size_t>(state.range(0))]);
}
void BM_flying_outlines_first_run_vs_sf(benchmark::State& state) {
    run_case(state, outline_cases[static_cast<std::size_t>(state.range(0))]);
}
void BM_min_distance_first_run_vs_shapely(benchmark::State& state) {
    run_case(state, nearest_cases[static_cast<std::size_t>(state.range(0))]);
}
void BM_length_first_run_vs_sf(benchmark::State& state) {
    run_case(state, length_cases[static_cast<std::size_t>(state.range(0))]);
}
void BM_surface_first_run_vs_sf(benchmark::State& state) {
    run_case(state, surface_cases[static_cast<std::size_t>(state.range(0))]);
}

BENCHMARK(BM_flying_centroids_first_run_vs_cdist)
    ->DenseRange(0, std::size(centroid_cases) - 1)
    ->ArgName("size_case")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_flying_outlines_first_run_vs_sf)
    ->DenseRange(0, std::size(outline_cases) - 1)
    ->ArgName("size_case")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_min_distance_first_run_vs_shapely)
    ->DenseRange(0, std::size(nearest_cases) - 1)
    ->ArgName("size_case")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_length_first_run_vs_sf)
    ->DenseRange(0, std::size(length_cases) - 1)
    ->ArgName("size_case")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_surface_first_run_vs_sf)
    ->DenseRange(0, std::size(surface_cases) - 1)
    ->ArgName("size_case")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) { return bench_main(argc, argv, first_run_variable, first_run_child); }
