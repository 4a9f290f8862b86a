// Trade areas over the cells of the shared synthetic tessellation (a square
// of 1,000 km, planar): the first 3,000 cells (a copy made by ogr2ogr with
// the first rows of the table, a strip of 113 x 1,000 km) and all 35,000.
// Map module -> Poles selection (100 poles: the cells C00001, then every
// N / 100-th, as points at their anchors) -> the poles' population
// (column pop of the table, joined to the poles' map) as weights; map ->
// the cells' population as the value to share; both -> Trade area,
// exponent 2, measured from the zones' anchor points, with a radius of
// 1.5 times the poles' mean spacing (50 km on the strip, 150 km on the
// square), a handful of poles reaching each cell. Output "continuous": the
// poles' totals; "grouped": the areas reached by the same poles, merged,
// with their summed shares.
//
// The anchor is R's sf (bench/trade_anchor.sh): the same shares from the
// vertex means of the cells (the zones' and the poles' points), st_distance,
// and for the grouped output aggregate() with st_union over the sets of
// poles.
//
// The headline is the first run in a new process (bench_process.h), from
// the files to the trade areas computed (read: the map, the poles, their
// weights and the values; compute: the trade area), against the anchor's
// whole process, in turns, in the same run; ratio = the anchor's median
// process over ours. Beside it, named so, anchor_work_s, the anchor's own
// timing of its work (reading and start-up left out), and the warm compute
// in this process, the least of three. The figures "reached" (zones some
// pole reaches) and, grouped, "groups" (sets of poles) and "polygons" (their
// merged areas, one polygon per connected region) are printed by both
// sides. Without the shared data the benchmarks skip.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unordered_set>

#include "bench/bench_modules.h"
#include "bench/bench_process.h"
#include "bench/bench_support.h"
#include "modules/spatial/poles/mod_select.h"
#include "modules/spatial/tradearea/mod_tradearea.h"

namespace {

constexpr const char* first_run_variable = "OSTREL_BENCH_TRADE_RUN";
constexpr int pole_count = 100;

struct trade_case {
    int cells;
    double radius;
    bool grouped;
};
const trade_case cases[] = {
    {3000, 50000, false},
    {3000, 50000, true},
    {35000, 150000, false},
    {35000, 150000, true},
};

// The identifiers of the poles among n cells: every (n / 100)-th cell
// from the first, as the anchor takes them.
std::unordered_set<std::string> pole_ids(int cells) {
    std::unordered_set<std::string> ids;
    char id[16];
    for (int j = 0; j < pole_count; ++j) {
        std::snprintf(id, sizeof id, "C%05d", 1 + j * (cells / pole_count));
        ids.insert(id);
    }
    return ids;
}

// The folder holding cells35k.shp and cells35k_data.txt with the first
// `cells` cells: the shared one for all of them, else a copy made once per
// process (empty when it cannot be made).
std::string cells_folder(int cells) {
    const std::string shared = bench_shared_data() + "/cells35k";
    if (cells >= 35000) return shared;
    static bench_scratch_folder scratch;
    if (scratch.path.empty()) return {};
    const std::string folder = scratch.path + "/cells" + std::to_string(cells);
    if (std::filesystem::exists(folder + "/cells35k_data.txt")) return folder;
    std::filesystem::create_directories(folder);
    const std::string copy = "ogr2ogr -limit " + std::to_string(cells) + " " +
                             bench_shell_quoted(folder + "/cells35k.shp") + " " +
                             bench_shell_quoted(shared + "/cells35k.shp");
    if (std::system(copy.c_str()) != 0) return {};
    std::ifstream in(shared + "/cells35k_data.txt");
    std::ofstream out(folder + "/cells35k_data.txt");
    std::string line;
    for (int i = 0; i <= cells && std::getline(in, line); ++i) out << line << '\n';
    return out ? folder : std::string();
}

struct trade_diagram : bench_cells_diagram {
    explicit trade_diagram(const std::string& cells, const trade_case& c)
        : bench_cells_diagram(dg_module_type::trade_areas) {
        if (!error.empty()) return;
        folder = cells + "/";
        map->set_path(bench_native_path(folder + "cells35k.shp").get(), true, nullptr);
        tq_mod_builder& builder = bench_modules().builder;
        auto* select = dynamic_cast<tq_mod_select*>(
            builder.create_module(dg_family::processing, dg_module_type::pole_selection, group.get(), nullptr));
        bench_require(select && map->link_child(select), "map -> poles selection");
        select->set_poles(pole_ids(c.cells));
        select->set_output_centroid(true);
        auto* weights = dynamic_cast<tq_mod_dat*>(
            builder.create_module(dg_family::data, dg_module_type::none, group.get(), nullptr));
        bench_require(weights && select->link_child(weights), "poles selection -> weights");
        weights->set_output_type(dg_data_type::numeric);
        weights->set_file_path(bench_native_path(folder + "cells35k_data.txt").get(), true, nullptr);
        weights->link_to_file(true);
        weights->has_header = true;
        weights->column_nb = 1;  // pop
        // The poles first, then the land.
        bench_require(weights->link_child(chart), "weights -> trade area");
        data.push_back(select);
        data.push_back(weights);
        add_cell_columns({1});
        tq_mod_tradearea* trade = chart_as<tq_mod_tradearea>();
        bench_require(trade != nullptr, "trade area");
        trade->radius = c.radius;
        bench_require(trade->set_output_type(c.grouped ? 3 : 0), "output");
    }
    double reached() const {
        const tq_mod_tradearea* trade = chart_as<tq_mod_tradearea>();
        std::uint32_t n = 0;
        for (std::uint32_t z = 0; z < trade->zone_count(); ++z)
            for (std::uint32_t p = 0; p < trade->pole_count(); ++p)
                if (trade->reaches(z, p)) {
                    ++n;
                    break;
                }
        return double(n);
    }
    // The grouped output's entities (one per set of poles) and polygons
    // (one per connected region).
    double groups() const {
        const kel_list* entities = chart_as<tq_mod_tradearea>()->get_output_entities();
        return entities ? double(entities->count()) : 0;
    }
    double polygons() const {
        const kel_vect_list* map = chart_as<tq_mod_tradearea>()->get_output_map();
        return map ? double(map->count()) : 0;
    }
};

// The task: "CASE<tab>FOLDER".
int first_run_child(const std::string& task) {
    const std::size_t tab = task.find('\t');
    const std::size_t index = std::size_t(std::atoi(task.c_str()));
    if (tab == std::string::npos || index >= std::size(cases)) {
        std::fprintf(stderr, "a case and a folder expected\n");
        return 2;
    }
    const trade_case& c = cases[index];
    const std::string folder = task.substr(tab + 1);
    return bench_cells_first_run<trade_diagram>([&] { return std::make_unique<trade_diagram>(folder, c); }, {},
                                                "reached",
                                                [&](const trade_diagram& d) {
                                                    if (c.grouped) {
                                                        bench_print_figure("groups", d.groups());
                                                        bench_print_figure("polygons", d.polygons());
                                                    }
                                                    return d.reached();
                                                });
}

void BM_trade_first_run_vs_sf(benchmark::State& state) {
    const auto index = static_cast<std::size_t>(state.range(0));
    const trade_case& c = cases[index];
    const std::string label = std::to_string(c.cells) + " cells, " + (c.grouped ? "grouped" : "continuous");
    state.SetLabel(label);
    if (!std::filesystem::exists(bench_shared_data() + "/cells35k/cells35k.shp")) {
        state.SkipWithError("no cells35k in the shared data (set OSTREL_SHARED_DATA)");
        return;
    }
    const std::string folder = cells_folder(c.cells);
    if (folder.empty()) {
        state.SkipWithError("ogr2ogr could not copy the cells");
        return;
    }
    char radius[32];
    std::snprintf(radius, sizeof radius, "%.17g", c.radius);
    const std::vector<std::string> anchor{"/bin/bash", std::string(OSTREL_BENCH_SOURCE) + "/trade_anchor.sh", folder,
                                          radius, c.grouped ? "grouped" : "continuous"};
    const std::string task = std::to_string(index) + "\t" + folder;
    for (auto _ : state) {
        const bench_first_runs runs = bench_first_runs_vs_anchor(first_run_variable, task, anchor, "work_s");
        std::vector<std::string> ours = {"read_s", "compute_s", "reached"};
        std::vector<std::string> theirs = {"work_s", "reached"};
        if (c.grouped) {
            for (const char* figure : {"groups", "polygons"}) {
                ours.push_back(figure);
                theirs.push_back(figure);
            }
        }
        if (!bench_report_first_runs(state, runs, "run_s", ours, theirs, label)) return;
    }
    // Warm: the trade area again in this process, its parents run.
    trade_diagram d(folder, c);
    if (!d.run_parents()) {
        state.SkipWithError("the map, the poles, their weights or the values could not be read");
        return;
    }
    const double warm = bench_best_of(3, [&] { return d.run_chart(); });
    if (warm < 0) {
        state.SkipWithError("the trade area failed");
        return;
    }
    state.counters["warm_compute_s"] = warm;
    state.counters["warm_reached"] = d.reached();
}
BENCHMARK(BM_trade_first_run_vs_sf)
    ->DenseRange(0, std::size(cases) - 1)
    ->ArgName("case")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) { return bench_main(argc, argv, first_run_variable, first_run_child); }
