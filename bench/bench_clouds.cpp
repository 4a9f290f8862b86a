// Symbol clouds over the 35,000 cells of the shared synthetic tessellation:
// map module -> three inputs of 8, 10 and 12 symbols per cell (about 10^6
// symbols) -> Clouds (legend built) -> Displaying, and the page exported
// as a 1000 x 1000 PNG.
//
// The headline is the first run in a new process (bench_process.h), from
// the map file to the PNG written, each stage timed (read: the map and the
// inputs; compute: the seeded scatter, the symbols and the legend;
// compose; png), against R's sf placing the same counts with st_sample
// (bench/clouds_anchor.py: the cells read, then three st_sample calls),
// each a whole process, in turns, in the same run; ratio = the anchor's
// median process over ours. An anchor process takes over five minutes:
// once two did, it runs no more (anchor_processes says how many ran).
//
// Beside it, named so, the warm figures in this process on a diagram
// whose parents ran: compute, compose and PNG again, the least of three
// iterations, against the st_sample time alone of one more anchor process
// (ratio = that time over our warm compute). Without the shared data the
// benchmarks skip.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "bench/bench_modules.h"
#include "bench/bench_process.h"
#include "bench/bench_support.h"
#include "geometry/algorithms/scatter_hull.h"
#include "modules/labels/cloud/mod_cloud.h"

namespace {

constexpr std::uint32_t page_pixels = 1000;
constexpr const char* first_run_variable = "OSTREL_BENCH_CLOUDS_RUN";

// The same value for every object of its parent's map (borrowed).
class per_cell : public tq_mod_gen {
public:
    per_cell(dg_mod_group* group, double value) : tq_mod_gen(group), value_(value) {
        set_codes(dg_family::data, dg_module_type::none);
        values_owned = unavailable_owned = true;
    }
    void declare_ports() override {
        tq_mod_gen::declare_ports();
        set_output_type(dg_data_type::numeric);
        set_port_counts(dg_data_type::map, 1, 0);
        set_input_totals(1, 1);
    }
    bool compute() override {
        clear_results();
        tq_mod_gen* parent = parent_modules().first();
        output_map = parent ? parent->get_output_map() : nullptr;
        output_entities = parent ? parent->get_output_entities() : nullptr;
        if (!output_map || !output_entities) return false;
        const std::uint32_t n = output_map->count();
        output_values = new_array<double>(n);
        output_unavailable = new_array<std::uint8_t>(n);
        for (std::uint32_t i = 0; i < n; ++i) output_values[i] = value_;
        value_count = unavailable_count = n;
        return true;
    }

private:
    double value_;
};

// Map module -> the three inputs -> Clouds -> Displaying over the cells.
struct cloud_diagram : bench_cells_diagram {
    cloud_diagram() : bench_cells_diagram(dg_module_type::clouds, page_pixels) {
        if (!error.empty()) return;
        for (const double value : {8.0, 10.0, 12.0}) {
            auto* data = new per_cell(group.get(), value);  // the group's
            bench_require(data->valid && data->on_constructed() && map->link_child(data), "map -> data");
            add_parent(data);
        }
        scatter_set_seed(5);
    }
    ~cloud_diagram() { scatter_set_seed(0); }
    cloud_diagram(const cloud_diagram&) = delete;
    cloud_diagram& operator=(const cloud_diagram&) = delete;
    double symbols() const { return double(chart_as<tq_mod_cloud>()->map_drawing()->count()); }
};

// The child's task: the folder to write the PNG into.
int first_run_child(const std::string& folder) {
    return bench_cells_first_run<cloud_diagram>([] { return std::make_unique<cloud_diagram>(); },
                                                {{"png", folder + "/clouds.png"}}, "symbols",
                                                [](const cloud_diagram& d) { return d.symbols(); });
}

// An anchor process over five minutes: two of them are enough.
constexpr double anchor_long_s = 300;

void BM_clouds_first_run_vs_sf(benchmark::State& state) {
    bench_scratch_folder scratch;
    const std::string out = bench_output_folder(scratch);
    const std::string shapefile = bench_shared_data() + "/cells35k/cells35k.shp";
    if (!std::filesystem::exists(shapefile)) {
        state.SkipWithError("no cells35k in the shared data (set OSTREL_SHARED_DATA)");
        return;
    }
    for (auto _ : state) {
        const bench_first_runs runs = bench_first_runs_vs_anchor(
            first_run_variable, out,
            {"/usr/bin/python3", std::string(OSTREL_BENCH_SOURCE) + "/clouds_anchor.py", shapefile}, "points",
            anchor_long_s);
        if (!bench_report_first_runs(state, runs, "run_s", {"read_s", "compute_s", "compose_s", "png_s", "symbols"},
                                     {"seconds", "points", "process_seconds"}))
            return;
    }
}
BENCHMARK(BM_clouds_first_run_vs_sf)->Unit(benchmark::kMillisecond)->Iterations(1);

struct sf_figures {
    double seconds = -1, points = 0, process = -1;
    std::string why;  // why it did not run
};

sf_figures sf_sample(const std::string& folder) {
    sf_figures f;
    std::string text;
    if (!bench_run_anchor("clouds_anchor.py", bench_shell_quoted(folder + "cells35k.shp"), &text, &f.why)) return f;
    std::istringstream in(text);
    for (std::string word; in >> word;) {
        if (word == "seconds")
            in >> f.seconds;
        else if (word == "points")
            in >> f.points;
        else if (word == "process_seconds")
            in >> f.process;
    }
    return f;
}

void BM_clouds_vs_sf(benchmark::State& state) {
    cloud_diagram d;
    if (!bench_ready(state, d.error)) return;
    bench_scratch_folder scratch;
    const std::string out = bench_output_folder(scratch);
    if (!d.run_parents()) {
        state.SkipWithError("the map or the inputs could not be made");
        return;
    }
    bench_least_stages least;
    for (auto _ : state) {
        bench_stage_times times;
        if (!d.run_steps(times, {{"png", out + "/clouds_warm.png"}}, false)) {
            state.SkipWithError("the clouds, the page or the PNG failed");
            return;
        }
        least.keep(times);
    }
    least.report(state);
    state.counters["symbols"] = d.symbols();
    const sf_figures sf = sf_sample(d.folder);
    if (sf.seconds <= 0)
        return bench_yardstick_missing(state, "clouds_anchor.py", sf.why.empty() ? "it printed no seconds" : sf.why);
    state.counters["sf_points"] = sf.points;
    state.counters["sf_process_s"] = sf.process;
    bench_report_anchor(state, sf.seconds, "compute_legend_s", least.least.at("compute"));
}
BENCHMARK(BM_clouds_vs_sf)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) { return bench_main(argc, argv, first_run_variable, first_run_child); }
