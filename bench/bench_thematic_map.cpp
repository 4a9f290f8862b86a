// The whole main road on the shared synthetic tessellation of 35,000
// cells and on that map tiled 3 x 3 (315,000 cells) and 6 x 6 (1.26 M
// cells): a diagram reads the map (cells35k.shp, through the map import),
// reads and joins the table (cells35k_data.txt), classifies the density
// into 7 Jenks classes, fills the cells, composes the page (map, frame,
// legend, title, scale bar) in a headless view and exports it to PDF. Then
// the class count changes to 8 and the diagram recomputes from the
// quantization, as a parameter panel's "NEWPARAM" makes it.
//
// The argument of every benchmark is the tiling: 1 (the shared map), 3 or
// 6. The tiled maps are made once by bench/tiled_cells.sh (the shared
// yardsticks' make_tiled_cells.py) into the benchmark cache folder; 6 x 6
// runs only when the machine has memory enough (OSTREL_BENCH_TILES=1,3
// leaves it out).
//
// What is timed, and how:
//  - the first road, the headline: what a user waits for. The program runs
//    itself again (bench_process.h), one new process per repetition (3, or
//    OSTREL_BENCH_PROCESSES), each running one road stage by stage from
//    the files to the PDF and printing its figures; first_process_* are
//    the whole processes (start-up included), the figures set beside the
//    yardsticks' whole processes, peak_*_mb their peak resident memory
//    (GNU time around them), first_road_* the road inside them. The
//    stages benchmark reports each stage of those first roads (first_*:
//    median elapsed, processor time, page faults, system time);
//  - the warm road and the recompute, beside it and named as such
//    (warm_*, recompute_*): roads in this process after a warm-up road,
//    the least of the iterations; every one builds a new diagram and a
//    new view, so no table of the quantization and no earlier result is
//    reused, but the heap, the files and the libraries are warm;
//  - the yardsticks, each a whole process per repetition in the same run,
//    alternated with ours process by process, on the same files: mapshaper (npm, bench/mapshaper_anchor.sh) reads
//    the shapefile, joins the table, classifies the density into 7
//    quantile classes and writes SVG, as one command; QGIS (headless
//    PyQGIS, the shared yardstick qgis_main_road.py) reads the map, joins
//    the table, classifies with the same method and writes its print
//    layout as PDF, and prints its work (everything after its start-up).
//    Both with their peak memory; the speed-ups are their median whole
//    process over our median whole process (speedup_vs_mapshaper,
//    speedup_vs_qgis_process), and, named so, QGIS's work over our road
//    inside our process (speedup_vs_qgis_work);
//  - simple-statistics' ckmeans (npm, bench/ckmeans_anchor.sh), the exact
//    one-dimensional k-means that Jenks breaks are, beside our Jenks alone
//    on the density column, best of a few runs each.
// The road runs once with Jenks and once with equal counts (quantiles, as
// mapshaper classifies). `cells` is the object count of the map read.
// Without the shared data every benchmark skips.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "base/graphics/color.h"
#include "base/io/path.h"
#include "base/system/memory.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "bench/bench_modules.h"
#include "bench/bench_process.h"
#include "bench/bench_support.h"
#include "catalogue/local.h"
#include "engine/factory/module_factory.h"
#include "engine/group/mod_group.h"
#include "geometry/objects/vect_list.h"
#include "geometry/viewmodel/view_model.h"
#include "mapfiles/export/page_export.h"
#include "mapfiles/pagesetup/page_layout.h"
#include "modules/area/area_modules.h"
#include "modules/area/fill/mod_fill.h"
#include "modules/area/page/mod_export.h"
#include "modules/input/dat/mod_dat.h"
#include "modules/input/input_modules.h"
#include "modules/input/map/mod_map.h"
#include "modules/operations/operations_modules.h"
#include "modules/operations/quant/mod_quant.h"
#include "modules/operations/quant/quant_methods.h"

namespace {

constexpr std::uint32_t page_pixels = 1000;
constexpr std::uint16_t first_classes = 7;
constexpr std::uint16_t next_classes = 8;
// Memory the system must have free for the map tiled 6 x 6: a road over
// 315,000 cells peaks at 1.2 GB, over 1.26 M at about four times that.
constexpr double memory_for_six = 7e9;
// The variable that makes this program the child running one first road
// (first_road_child).
constexpr const char* first_road_variable = "OSTREL_BENCH_FIRST_ROAD";

double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The processor time of the whole program (all its threads), in seconds:
// what a stage costs whatever else the machine runs.
double cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The tilings this run measures: 1, 3 and 6 unless OSTREL_BENCH_TILES
// lists them (comma-separated).
bool tiling_wanted(int tiles) {
    const char* env = std::getenv("OSTREL_BENCH_TILES");
    if (!env) return true;
    std::stringstream list(env);
    for (std::string item; std::getline(list, item, ',');)
        if (item == std::to_string(tiles)) return true;
    return false;
}

// The files of one tiling and the folder the road writes into.
struct road_files {
    int tiles = 1;
    std::string error;
    std::string data;  // the folder holding cells35k/
    std::string shapefile;
    std::string table;
    std::string folder;
    std::unique_ptr<bench_scratch_folder> scratch;  // the folder, when this object made it

    explicit road_files(int tiling) : tiles(tiling) {
        (void)bench_modules();
        if (!tiling_wanted(tiles)) {
            error = "tiling left out by OSTREL_BENCH_TILES";
            return;
        }
        data = bench_shared_data();
        if (!std::filesystem::exists(data + "/cells35k/cells35k.shp")) {
            error = "no cells35k in the shared data";
            return;
        }
        if (tiles > 1) {
            if (tiles >= 6 && double(kel_alloc::available_memory()) < memory_for_six) {
                error = "not memory enough for the map tiled 6 x 6";
                return;
            }
            data = bench_tiled_cells(tiles, error);
            if (data.empty()) return;
        }
        shapefile = data + "/cells35k/cells35k.shp";
        table = data + "/cells35k/cells35k_data.txt";
        if (!std::filesystem::exists(shapefile) || !std::filesystem::exists(table)) {
            error = "no cells35k in " + data;
            return;
        }
        scratch = std::make_unique<bench_scratch_folder>();
        folder = scratch->path;
        if (folder.empty()) error = "no temporary folder";
    }
    // The files a parent names, writing into its folder (a child's road).
    road_files(std::string map_file, std::string table_file, std::string out)
        : shapefile(std::move(map_file)), table(std::move(table_file)), folder(std::move(out)) {}
};

road_files& files(int tiles) {
    static std::map<int, std::unique_ptr<road_files>> all;
    std::unique_ptr<road_files>& f = all[tiles];
    if (!f) f = std::make_unique<road_files>(tiles);
    return *f;
}

// One diagram and the view of its page, made but not run.
struct main_road : bench_road_modules {
    kel_view_model view;  // the result pane's view; the modules leave first (see below)
    const road_files& files;

    main_road(const road_files& f, std::uint16_t method)
        : bench_road_modules(f.table, 3 /* density */, tq_quant_method{method}, first_classes, "Density of the cells"),
          files(f) {
        view.set_device_area(kel_bounds({0, 0, 0}, {double(page_pixels), double(page_pixels), 0}));
        page->set_view(&view);
        map->set_path(bench_native_path(f.shapefile).get(), true, nullptr);
    }
    ~main_road() { group.reset(); }

    // The page exported as the page setup lays it around the content (a
    // margin of a twentieth, the paper's square aspect), so that the
    // legend's frame at the content's right edge is drawn whole.
    bool export_pdf() {
        kel_bounds whole;
        view.get_full_extent(whole);
        view.set_page_bounds(kel_page_around_content(whole, page_pixels, page_pixels));
        kel_owned<kel_path> pdf = bench_native_path(files.folder + "/cells35k_page.pdf");
        kel_layers_lock lock(view);
        return export_view_as_pdf(view, page_pixels, page_pixels, *pdf, view.get_layers());
    }

    // Map, table, join, classes, fill, page, PDF: everything from the files.
    bool first_run() {
        group->run_all();
        return page->is_done() && export_pdf();
    }
    // The next class count, recomputed from the quantization down.
    bool recompute() {
        quant->set_class_nb(next_classes);
        group->run_after_parameter_change(quant);
        return page->is_done();
    }
    // The objects of the map read (0 before it is read).
    [[nodiscard]] double cells() {
        const kel_vect_list* read = map->get_output_map();
        return read ? double(read->count()) : 0;
    }
};

// The files of the benchmark's tiling; false (and the state told) when
// they are not there.
const road_files* files_for(benchmark::State& state, int tiles) {
    const road_files& f = files(tiles);
    if (!f.error.empty()) {
        state.SkipWithError(f.error.c_str());
        return nullptr;
    }
    return &f;
}

// The time per object of a walk over the map that reads every object's
// bounds (the extent of the map: the same instructions for every object),
// best of five walks, in nanoseconds: what one more pass over the objects
// costs, and how much more each object costs once the map no longer fits
// in the processor's caches.
double walk_ns_per_object(const kel_vect_list& map) {
    double best = 1e30;
    for (int i = 0; i < 5; ++i) {
        kel_bounds box;
        const auto t0 = std::chrono::steady_clock::now();
        const bool some = map.members_box(box);
        best = std::min(best, seconds_since(t0));
        benchmark::DoNotOptimize(some);
        benchmark::DoNotOptimize(box);
    }
    return map.count() > 0 ? best * 1e9 / double(map.count()) : 0;
}

// The stages of a road, in the order the diagram runs them (reading the
// map, reading and joining the table, the classification, the fill, the
// page, the PDF), then those of the recompute to the next class count.
constexpr int first_stages = 6;
constexpr int all_stages = first_stages + 3;
constexpr const char* stage_names[all_stages] = {"read_map", "read_join", "classify", "fill",   "compose",
                                                 "pdf",      "classify",  "fill",     "compose"};
// The prefix of a stage's counters in a warm road: warm_ for the road,
// recompute_ for the recompute.
const char* warm_prefix(int stage) { return stage < first_stages ? "warm_" : "recompute_"; }

// What the stages of one road, or of a batch of roads, cost.
struct stage_costs {
    double elapsed[all_stages] = {};
    double cpu[all_stages] = {};
    double faults[all_stages] = {};
    double system_s[all_stages] = {};

    void divide(double n) {
        for (int i = 0; i < all_stages; ++i) {
            elapsed[i] /= n;
            cpu[i] /= n;
            faults[i] /= n;
            system_s[i] /= n;
        }
    }
};

// The least of each cost over the samples.
struct least_costs {
    stage_costs least;
    least_costs() {
        for (int i = 0; i < all_stages; ++i)
            least.elapsed[i] = least.cpu[i] = least.faults[i] = least.system_s[i] = 1e30;
    }
    void keep(const stage_costs& c) {
        for (int i = 0; i < all_stages; ++i) {
            least.elapsed[i] = std::min(least.elapsed[i], c.elapsed[i]);
            least.cpu[i] = std::min(least.cpu[i], c.cpu[i]);
            least.faults[i] = std::min(least.faults[i], c.faults[i]);
            least.system_s[i] = std::min(least.system_s[i], c.system_s[i]);
        }
    }
};

// Runs `step`, adding its costs to the sums under `stage`; answers what
// the step answered.
template <class Step>
bool timed_stage(stage_costs& sums, int stage, Step&& step) {
    const auto t0 = std::chrono::steady_clock::now();
    const double c0 = cpu_seconds();
    const bench_self_usage f0 = bench_self_usage_now();
    const bool done = step();
    const bench_self_usage f1 = bench_self_usage_now();
    sums.cpu[stage] += cpu_seconds() - c0;
    sums.elapsed[stage] += seconds_since(t0);
    sums.faults[stage] += f1.faults - f0.faults;
    sums.system_s[stage] += f1.system_s - f0.system_s;
    return done;
}

// The road's first run, stage by stage from the files to the PDF, each
// stage's costs added to the sums. An error text when a stage fails.
std::string run_first_stages(main_road& road, stage_costs& sums) {
    dg_mod_gen* stages[] = {road.map, road.dat, road.quant, road.fill, road.page};
    for (int i = 0; i < 5; ++i)
        if (!timed_stage(sums, i, [&] {
                stages[i]->run();
                return stages[i]->is_done();
            }))
            return "a stage failed";
    if (!timed_stage(sums, 5, [&] { return road.export_pdf(); })) return "the PDF export failed";
    return {};
}

// Runs the road on the files once in this process, stage by stage, then
// the recompute to the next class count, adding each stage's costs to the
// sums; the walk over the read map lowers walk_ns. An error text when a
// stage fails, empty otherwise.
std::string run_stages(const road_files& f, std::uint16_t method, stage_costs& sums, double& walk_ns) {
    auto road = std::make_unique<main_road>(f, method);
    if (std::string error = run_first_stages(*road, sums); !error.empty()) return error;
    road->quant->set_class_nb(next_classes);
    dg_mod_gen* again[] = {road->quant, road->fill, road->page};
    for (int i = 0; i < 3; ++i)
        if (!timed_stage(sums, first_stages + i, [&] {
                if (i == 0)
                    again[i]->run_after_parameter_change();
                else
                    again[i]->run();
                return again[i]->is_done();
            }))
            return "a recompute stage failed";
    if (const kel_vect_list* map = road->map->get_output_map()) walk_ns = std::min(walk_ns, walk_ns_per_object(*map));
    return {};
}

// The child's task: "METHOD<tab>SHAPEFILE<tab>TABLE<tab>FOLDER". It runs
// the first road of this new process stage by stage and prints
// first_road_s (from the first stage to the PDF written), cells (the
// object count of the map read) and, per stage, NAME_s, NAME_cpu_s,
// NAME_faults and NAME_sys_s; then the process ends, the road left to the
// system.
int first_road_child(const std::string& task) {
    std::vector<std::string> fields;
    std::stringstream parts(task);
    for (std::string field; std::getline(parts, field, '\t');) fields.push_back(field);
    if (fields.size() != 4) {
        std::fprintf(stderr, "%s: a method, a shapefile, a table and a folder expected\n", first_road_variable);
        return 2;
    }
    (void)bench_modules();
    const road_files f(fields[1], fields[2], fields[3]);
    auto* road = new main_road(f, static_cast<std::uint16_t>(std::stoi(fields[0])));
    stage_costs costs;
    const auto t0 = std::chrono::steady_clock::now();
    const std::string error = run_first_stages(*road, costs);
    const double road_s = seconds_since(t0);
    if (!error.empty()) {
        std::fprintf(stderr, "first road: %s\n", error.c_str());
        return 1;
    }
    bench_print_figure("first_road_s", road_s);
    bench_print_figure("cells", road->cells());
    for (int i = 0; i < first_stages; ++i) {
        const std::string name = stage_names[i];
        bench_print_figure(name + "_s", costs.elapsed[i]);
        bench_print_figure(name + "_cpu_s", costs.cpu[i]);
        bench_print_figure(name + "_faults", costs.faults[i]);
        bench_print_figure(name + "_sys_s", costs.system_s[i]);
    }
    return 0;
}

// The whole processes of a tiling with a method: our first roads (this
// program as the child of first_road_child) and the yardsticks' runs,
// alternated process by process (ours, mapshaper's, QGIS's, then again),
// so that each meets the same machine, the same files in the system's
// cache and what else the machine runs at that time. Run once per program
// and kept for every benchmark that reports them. Our first failure ends
// the runs; a yardstick that cannot run, or whose run fails, runs no more
// and says why in its series' error. mapshaper always classifies by
// quantiles (its method); `mapshaper_paths` counts the paths of its SVG.
struct road_processes {
    bench_process_series ours;
    bench_process_series mapshaper;
    bench_process_series qgis;
    double mapshaper_paths = 0;
};
const road_processes& road_runs(const road_files& f, std::uint16_t method) {
    static std::map<std::pair<int, std::uint16_t>, road_processes> runs;
    const auto key = std::make_pair(f.tiles, method);
    auto found = runs.find(key);
    if (found != runs.end()) return found->second;
    road_processes& r = runs[key];
    const std::string task = std::to_string(method) + "\t" + f.shapefile + "\t" + f.table + "\t" + f.folder;
    // The mapshaper anchor script makes its command: "install" installs
    // mapshaper once, "once" becomes the command itself.
    const std::string script = std::string(OSTREL_BENCH_SOURCE) + "/mapshaper_anchor.sh";
    const auto mapshaper = [&](const char* mode) {
        return bench_run_process({"/bin/bash", script, f.shapefile, f.table, f.folder, mode});
    };
    if (!mapshaper("install").ok)
        r.mapshaper.error = "the mapshaper anchor could not install mapshaper (npm and network needed once)";
    const char* qgis_method = tq_quant_method{method} == tq_quant_method::jenks ? "jenks" : "quantile";
    std::string qgis_error;
    for (int i = 0; i < bench_process_count(); ++i) {
        r.ours.runs.push_back(bench_run_self(first_road_variable, task));
        if (!r.ours.runs.back().ok) {
            r.ours.error = "the first road failed in a new process";
            break;
        }
        if (r.mapshaper.error.empty()) {
            r.mapshaper.runs.push_back(mapshaper("once"));
            if (!r.mapshaper.runs.back().ok) r.mapshaper.error = bench_run_failure(r.mapshaper.runs.back());
        }
        if (r.qgis.error.empty()) {
            r.qgis.runs.push_back(bench_qgis_main_road_once(f.data, f.folder + "/qgis_page.pdf", first_classes,
                                                            qgis_method, &qgis_error));
            if (!r.qgis.runs.back().ok)
                r.qgis.error = qgis_error.empty() ? bench_run_failure(r.qgis.runs.back()) : qgis_error;
        }
    }
    std::ifstream svg(f.folder + "/cells_mapshaper.svg");
    for (std::string line; std::getline(svg, line);)
        for (std::size_t at = line.find("<path"); at != std::string::npos; at = line.find("<path", at + 1))
            ++r.mapshaper_paths;
    return r;
}

// Each stage of the first road in a new process (first_*, the median of
// the processes: elapsed *_s, processor time *_cpu_s, page faults *_faults
// and system time *_sys_s), then each stage of warm roads in this process
// (warm_*) and of the recompute to the next class count that follows each
// (recompute_*): the least of the iterations, after a warm-up road.
//
// On a tiled map also each warm stage's growth from the 35,000 cells
// (warm_growth_*, warm_growth_cpu_*), measured in the same benchmark: every
// iteration runs the road once on the tiled map and tiles x tiles times on
// the 35,000 cells (one sample: the mean of those runs, as long as the
// tiled run and made of as many cells), the two in turns whose order
// changes every iteration, after one warm-up run of each size. So both
// sizes meet the same machine, the same files in the system's cache and
// the same allocator (a heap that held both maps), each sample takes as
// long on both, and each size gets as many samples; a short run on the
// small map alone would meet more of what else the machine does. The
// small map's least costs are warm_one_*_s and warm_one_*_cpu_s.
// walk_ns_per_object is the time per object of a walk over the read map
// (walk_ns_per_object above), and growth_walk_per_object its growth from
// the 35,000 cells.
void BM_main_road_stages(benchmark::State& state) {
    const auto method = static_cast<std::uint16_t>(state.range(0));
    const int tiles = static_cast<int>(state.range(1));
    const road_files* f = files_for(state, tiles);
    if (!f) return;
    const road_files* one = tiles > 1 ? files_for(state, 1) : nullptr;
    if (tiles > 1 && !one) return;
    const bench_process_series& first = road_runs(*f, method).ours;
    if (!bench_ready(state, first.error)) return;
    const int batch = tiles * tiles;
    least_costs tiled, small;
    double walk_ns = 1e30, walk_small_ns = 1e30;
    std::string error;
    // The warm-up: the files read once, the heap grown to both maps.
    {
        stage_costs ignored;
        double ignored_walk = 1e30;
        error = run_stages(*f, method, ignored, ignored_walk);
        if (error.empty() && one) error = run_stages(*one, method, ignored, ignored_walk);
    }
    std::int64_t round = 0;
    for (auto _ : state) {
        if (!error.empty()) break;
        const auto run_tiled = [&] {
            stage_costs costs;
            error = run_stages(*f, method, costs, walk_ns);
            if (error.empty()) tiled.keep(costs);
        };
        const auto run_small = [&] {
            stage_costs costs;
            for (int k = 0; k < batch && error.empty(); ++k) error = run_stages(*one, method, costs, walk_small_ns);
            costs.divide(batch);
            if (error.empty()) small.keep(costs);
        };
        if (!one) {
            run_tiled();
        } else if (round++ % 2 == 0) {
            run_small();
            if (error.empty()) run_tiled();
        } else {
            run_tiled();
            if (error.empty()) run_small();
        }
    }
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (int i = 0; i < first_stages; ++i)
        for (const char* measure : {"_s", "_cpu_s", "_faults", "_sys_s"}) {
            const std::string name = std::string(stage_names[i]) + measure;
            state.counters["first_" + name] = bench_median_of(first.figure(name));
        }
    state.counters["walk_ns_per_object"] = walk_ns;
    if (one) state.counters["growth_walk_per_object"] = walk_ns / walk_small_ns;
    for (int i = 0; i < all_stages; ++i) {
        const std::string name = std::string(warm_prefix(i)) + stage_names[i];
        state.counters[name + "_s"] = tiled.least.elapsed[i];
        state.counters[name + "_cpu_s"] = tiled.least.cpu[i];
        state.counters[name + "_faults"] = tiled.least.faults[i];
        state.counters[name + "_sys_s"] = tiled.least.system_s[i];
        if (one) {
            const std::string small_name = std::string(warm_prefix(i)) + "one_" + stage_names[i];
            state.counters[small_name + "_s"] = small.least.elapsed[i];
            state.counters[small_name + "_cpu_s"] = small.least.cpu[i];
            const std::string growth = std::string(warm_prefix(i)) + "growth_";
            state.counters[growth + stage_names[i]] = tiled.least.elapsed[i] / small.least.elapsed[i];
            state.counters[growth + "cpu_" + stage_names[i]] = tiled.least.cpu[i] / small.least.cpu[i];
        }
    }
    state.counters["cells"] = bench_median_of(first.figure("cells"));
}
// The iterations of the stages benchmark: 3, or OSTREL_BENCH_STAGE_ROUNDS
// (more give a steadier least time on a busy machine).
benchmark::IterationCount stage_rounds() {
    const char* env = std::getenv("OSTREL_BENCH_STAGE_ROUNDS");
    const long rounds = env ? std::strtol(env, nullptr, 10) : 0;
    return rounds > 0 ? rounds : 3;
}
BENCHMARK(BM_main_road_stages)
    ->ArgsProduct({{807, 802}, {1, 3, 6}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(stage_rounds());

// Reading the map and reading and joining the table alone, warm, on the
// 35,000 cells and on a tiled map in turn, one of each per iteration (so
// that what else the machine runs weighs on both sizes alike): the least
// processor time of each stage on each size (*_cpu_s, *_one_cpu_s) and the
// growth (growth_cpu_*), with the equal counts diagram of the stages
// benchmark.
void BM_read_stages_growth(benchmark::State& state) {
    const road_files* one = files_for(state, 1);
    const road_files* tiled = one ? files_for(state, static_cast<int>(state.range(0))) : nullptr;
    if (!tiled) return;
    double best[2][2] = {{1e30, 1e30}, {1e30, 1e30}};
    for (auto _ : state) {
        for (int size = 0; size < 2; ++size) {
            state.PauseTiming();
            auto road = std::make_unique<main_road>(size == 0 ? *one : *tiled, 802);
            state.ResumeTiming();
            dg_mod_gen* stages[] = {road->map, road->dat};
            for (int i = 0; i < 2; ++i) {
                const double c0 = cpu_seconds();
                stages[i]->run();
                best[size][i] = std::min(best[size][i], cpu_seconds() - c0);
                if (!stages[i]->is_done()) {
                    state.SkipWithError("a stage failed");
                    return;
                }
            }
            state.PauseTiming();
            road.reset();
            state.ResumeTiming();
        }
    }
    const char* names[] = {"read_map", "read_join"};
    for (int i = 0; i < 2; ++i) {
        state.counters[std::string(names[i]) + "_one_cpu_s"] = best[0][i];
        state.counters[std::string(names[i]) + "_cpu_s"] = best[1][i];
        state.counters["growth_cpu_" + std::string(names[i])] = best[1][i] / best[0][i];
    }
}
BENCHMARK(BM_read_stages_growth)->Arg(3)->Arg(6)->Unit(benchmark::kMillisecond)->Iterations(stage_rounds());

// The road with the quantization method given: the headline, our whole
// processes (first_process_*, start-up included: min and median; the
// benchmark's time is their median) beside mapshaper's and QGIS's whole
// processes, alternated with ours process by process (road_runs), with the
// speed-ups speedup_vs_mapshaper and speedup_vs_qgis_process (their median
// process over ours) and the peaks (peak_*_mb, mapshaper_peak_*_mb,
// qgis_peak_*_mb). Beside them, named so: the road inside our processes
// (first_road_*), QGIS's work after its start-up against it
// (speedup_vs_qgis_work), and the warm road and its recompute in this
// process (warm_road_s, recompute_s: the least of three after a warm-up
// road). A yardstick that cannot run leaves its figures out and says so in
// the label.
void time_road(benchmark::State& state, std::uint16_t method) {
    const road_files* f = files_for(state, static_cast<int>(state.range(0)));
    if (!f) return;
    const road_processes& processes = road_runs(*f, method);
    const bench_process_series& first = processes.ours;
    if (!bench_ready(state, first.error)) return;
    const std::vector<double> road_s = first.figure("first_road_s");
    const std::vector<double> process_s = first.of(&bench_process_run::wall_s);
    const double ours = bench_median_of(process_s);
    double warm = 1e30, again = 1e30, drawn = 0;
    for (auto _ : state) {
        for (int k = 0; k < 4; ++k) {
            auto road = std::make_unique<main_road>(*f, method);
            auto t0 = std::chrono::steady_clock::now();
            if (!road->first_run()) {
                state.SkipWithError("the diagram failed");
                return;
            }
            const double road_time = seconds_since(t0);
            t0 = std::chrono::steady_clock::now();
            if (!road->recompute()) {
                state.SkipWithError("the recompute failed");
                return;
            }
            if (k > 0) {  // the first is the warm-up
                warm = std::min(warm, road_time);
                again = std::min(again, seconds_since(t0));
            }
            drawn = road->fill->map_drawing()->count();
        }
        state.SetIterationTime(ours);
    }
    bench_report_spread(state, "first_process", "s", process_s);
    bench_report_spread(state, "first_road", "s", road_s);
    bench_report_spread(state, "peak", "mb", first.of(&bench_process_run::peak_mb));
    state.counters["first_process_faults_median"] = bench_median_of(first.of(&bench_process_run::faults));
    state.counters["first_process_sys_median_s"] = bench_median_of(first.of(&bench_process_run::system_s));
    state.counters["cells"] = bench_median_of(first.figure("cells"));
    state.counters["cells_drawn"] = drawn;
    state.counters["warm_road_s"] = warm;
    state.counters["recompute_s"] = again;
    const std::string label = std::to_string(f->tiles * f->tiles * 35000) + " cells";
    const bench_process_series& mapshaper = processes.mapshaper;
    if (mapshaper.error.empty()) {
        const std::vector<double> theirs = mapshaper.of(&bench_process_run::wall_s);
        bench_report_spread(state, "mapshaper", "s", theirs);
        bench_report_spread(state, "mapshaper_peak", "mb", mapshaper.of(&bench_process_run::peak_mb));
        state.counters["mapshaper_paths"] = processes.mapshaper_paths;
        state.counters["speedup_vs_mapshaper"] = bench_median_of(theirs) / ours;
    } else {
        bench_yardstick_missing(state, "mapshaper_anchor.sh", mapshaper.error, label);
    }
    const bench_process_series& qgis = processes.qgis;
    if (qgis.error.empty())
        bench_report_qgis(state, qgis, ours, bench_median_of(road_s));
    else
        bench_yardstick_missing(state, "qgis_main_road.py", qgis.error, label);
}

// The main road with Jenks, beside mapshaper with quantiles and QGIS with
// Jenks.
void BM_main_road_vs_mapshaper(benchmark::State& state) { time_road(state, 807); }
BENCHMARK(BM_main_road_vs_mapshaper)
    ->Arg(1)
    ->Arg(3)
    ->Arg(6)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

// The same road classified as mapshaper classifies, by equal counts
// (quantiles), beside mapshaper and QGIS with quantiles: what the road
// costs around the classification.
void BM_main_road_quantiles_vs_mapshaper(benchmark::State& state) { time_road(state, 802); }
BENCHMARK(BM_main_road_quantiles_vs_mapshaper)
    ->Arg(1)
    ->Arg(3)
    ->Arg(6)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);
// Exact Jenks alone, sort included, on the density column in 7 classes,
// beside ckmeans on the same column in the same run (best of three each),
// and same_minima = 1 when ckmeans' class minima, rounded to single
// precision, are our thresholds.
void BM_jenks_vs_ckmeans(benchmark::State& state) {
    const road_files* f = files_for(state, static_cast<int>(state.range(0)));
    if (!f) return;
    const std::vector<double> values = bench_table_column(f->table, 3);
    double ours = 1e30;
    tq_quant_lists lists;
    for (auto _ : state) {
        std::vector<double> sorted = values;
        const auto t0 = std::chrono::steady_clock::now();
        std::sort(sorted.begin(), sorted.end());
        tq_quant_progress progress;
        if (!tq_quantize_jenks(sorted, first_classes, lists, progress)) {
            state.SkipWithError("tq_quantize_jenks failed");
            return;
        }
        ours = std::min(ours, seconds_since(t0));
    }
    state.counters["values"] = static_cast<double>(values.size());
    state.counters["jenks_s"] = ours;
    std::string why;
    const std::string script = bench_anchor_script("ckmeans_anchor.js", why);
    if (script.empty()) return bench_yardstick_missing(state, "ckmeans_anchor.js", why);
    const bench_process_run run =
        bench_run_process({"/bin/bash", std::string(OSTREL_BENCH_SOURCE) + "/ckmeans_anchor.sh", script, f->table,
                           "density", std::to_string(first_classes), "3"});
    std::istringstream in(run.output);
    double theirs = -1;
    std::vector<double> minima;
    for (std::string word; run.ok && in >> word;) {
        if (word == "seconds") in >> theirs;
        if (word == "minima")
            for (double x; in >> x;) minima.push_back(x);
    }
    if (theirs <= 0 || minima.size() != first_classes)
        return bench_yardstick_missing(
            state, "ckmeans_anchor.js",
            (run.ok ? std::string("it printed no seconds and minima") : bench_run_failure(run)) +
                " (npm and network needed once)");
    bool same = true;
    for (std::size_t c = 0; c < minima.size(); ++c) same = same && lists.automatic[c] == minima[c];
    state.counters["ckmeans_s"] = theirs;
    state.counters["speedup"] = theirs / ours;
    state.counters["same_minima"] = same ? 1 : 0;
}
BENCHMARK(BM_jenks_vs_ckmeans)->Arg(1)->Arg(3)->Arg(6)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) { return bench_main(argc, argv, first_road_variable, first_road_child); }
