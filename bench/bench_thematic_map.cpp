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
// Every iteration builds a new diagram and a new view, so that the first
// run is a first run: no table kept by the quantization, no earlier result
// to reuse. The recompute is the one that follows it.
//
// In the same run, on the same files, the yardsticks: mapshaper (npm,
// bench/mapshaper_anchor.sh) reads the shapefile, joins the table,
// classifies the density into 7 quantile classes and writes SVG, timed as
// a whole command; simple-statistics' ckmeans (npm,
// bench/ckmeans_anchor.sh), the exact one-dimensional k-means that Jenks
// breaks are, classifies the density column into 7 classes, timed alone.
// The comparisons report both sides' best of three and the speed-up (their
// time over ours); the road runs once with Jenks and once with equal
// counts (quantiles, as mapshaper classifies); the stages benchmark times
// each step of the first run and of the recompute on its own, and on the
// tiled maps how much each grew from the 35,000 cells. Without the shared
// data every benchmark skips.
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
#include <vector>

#include "base/graphics/color.h"
#include "base/io/path.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "bench/bench_modules.h"
#include "bench/bench_support.h"
#include "catalogue/local.h"
#include "engine/factory/module_factory.h"
#include "engine/group/mod_group.h"
#include "geometry/objects/vect_list.h"
#include "geometry/viewmodel/view_model.h"
#include "mapfiles/export/page_export.h"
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

// The page faults the program took so far (pages the system had to give
// or map in), and its processor time spent in the system.
struct fault_count {
    double faults = 0;
    double system_s = 0;
};
fault_count faults_so_far() {
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    return {double(use.ru_minflt + use.ru_majflt), double(use.ru_stime.tv_sec) + double(use.ru_stime.tv_usec) * 1e-6};
}

// The output of a command, or nothing when it fails.
std::string output_of(const std::string& command, bool& ok) {
    std::FILE* pipe = popen(command.c_str(), "r");
    std::string text;
    char buffer[4096];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
    ok = pipe && pclose(pipe) == 0;
    return text;
}

std::string shell_quoted(const std::string& text) { return "'" + text + "'"; }

// The memory the system can still give, from /proc/meminfo.
double available_bytes() {
    std::ifstream in("/proc/meminfo");
    std::string key;
    double kilobytes = 0;
    std::string unit;
    while (in >> key >> kilobytes >> unit)
        if (key == "MemAvailable:") return kilobytes * 1024;
    return 0;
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

// The files of one tiling and a scratch folder.
struct road_files {
    int tiles = 1;
    std::string error;
    std::string folder;
    std::string shapefile;
    std::string table;

    explicit road_files(int tiling) : tiles(tiling) {
        (void)bench_modules();
        if (!tiling_wanted(tiles)) {
            error = "tiling left out by OSTREL_BENCH_TILES";
            return;
        }
        std::string data = bench_shared_data();
        if (!std::filesystem::exists(data + "/cells35k/cells35k.shp")) {
            error = "no cells35k in the shared data";
            return;
        }
        if (tiles > 1) {
            if (tiles >= 6 && available_bytes() < memory_for_six) {
                error = "not memory enough for the map tiled 6 x 6";
                return;
            }
            bool ok = false;
            std::string made = output_of(shell_quoted(std::string(OSTREL_BENCH_SOURCE) + "/tiled_cells.sh") + " " +
                                             shell_quoted(data) + " " + std::to_string(tiles),
                                         ok);
            while (!made.empty() && (made.back() == '\n' || made.back() == ' ')) made.pop_back();
            if (!ok || made.empty()) {
                error = "the tiled map could not be made (bench/tiled_cells.sh)";
                return;
            }
            data = made;
        }
        shapefile = data + "/cells35k/cells35k.shp";
        table = data + "/cells35k/cells35k_data.txt";
        if (!std::filesystem::exists(shapefile) || !std::filesystem::exists(table)) {
            error = "no cells35k in " + data;
            return;
        }
        folder = bench_temp_folder();
        if (folder.empty()) error = "no temporary folder";
    }
    ~road_files() {
        std::error_code ignored;
        if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
    }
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

    bool export_pdf() {
        kel_bounds whole;
        view.get_full_extent(whole);
        view.set_page_bounds(whole);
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

// mapshaper's best of three on a tiling (one run on the largest), run once
// per program; a negative number on failure.
double mapshaper_seconds(const road_files& f, long& features) {
    static std::map<int, std::pair<double, long>> runs;
    auto found = runs.find(f.tiles);
    if (found == runs.end()) {
        bool ok = false;
        const std::string text = output_of(shell_quoted(std::string(OSTREL_BENCH_SOURCE) + "/mapshaper_anchor.sh") +
                                               " " + shell_quoted(f.shapefile) + " " + shell_quoted(f.table) + " " +
                                               shell_quoted(f.folder) + (f.tiles >= 6 ? " 1" : " 3"),
                                           ok);
        std::istringstream in(text);
        double seconds = -1;
        long paths = 0;
        for (std::string word; ok && in >> word;) {
            if (word == "seconds")
                in >> seconds;
            else if (word == "features")
                in >> paths;
        }
        found = runs.emplace(f.tiles, std::make_pair(ok ? seconds : -1.0, paths)).first;
    }
    features = found->second.second;
    return found->second.first;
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

// Each stage of a first run on its own, in the order the diagram runs them
// (reading the map, reading and joining the table, the classification,
// the fill, the page, the PDF), then each stage of the recompute to the
// next class count.
constexpr int first_stages = 6;
constexpr int all_stages = first_stages + 3;
constexpr const char* stage_names[all_stages] = {"read_map", "read_join",      "classify",   "fill",         "compose",
                                                 "pdf",      "again_classify", "again_fill", "again_compose"};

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

// Runs the road on the files once, stage by stage, adding each stage's
// costs to the sums; the walk over the read map lowers walk_ns. An error
// text when a stage fails, empty otherwise.
std::string run_stages(const road_files& f, std::uint16_t method, stage_costs& sums, double& walk_ns) {
    auto road = std::make_unique<main_road>(f, method);
    const auto timed = [&](int stage, auto&& step) {
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = cpu_seconds();
        const fault_count f0 = faults_so_far();
        const bool done = step();
        const fault_count f1 = faults_so_far();
        sums.cpu[stage] += cpu_seconds() - c0;
        sums.elapsed[stage] += seconds_since(t0);
        sums.faults[stage] += f1.faults - f0.faults;
        sums.system_s[stage] += f1.system_s - f0.system_s;
        return done;
    };
    dg_mod_gen* stages[] = {road->map, road->dat, road->quant, road->fill, road->page};
    for (int i = 0; i < 5; ++i)
        if (!timed(i, [&] {
                stages[i]->run();
                return stages[i]->is_done();
            }))
            return "a stage failed";
    if (!timed(5, [&] { return road->export_pdf(); })) return "the PDF export failed";
    road->quant->set_class_nb(next_classes);
    dg_mod_gen* again[] = {road->quant, road->fill, road->page};
    for (int i = 0; i < 3; ++i)
        if (!timed(first_stages + i, [&] {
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

// Each stage of a first run on its own, then each stage of the recompute
// to the next class count (run_stages), elapsed (*_s) and in processor
// time (*_cpu_s, which other work on a shared machine disturbs less), with
// the fewest page faults (*_faults) and the least system time (*_sys_s) of
// the iterations: memory the system maps in is paid for once per page.
//
// On a tiled map also each stage's growth from the 35,000 cells
// (growth_*, growth_cpu_*), measured in the same benchmark: every
// iteration runs the road once on the tiled map and tiles x tiles times on
// the 35,000 cells (one sample: the mean of those runs, as long as the
// tiled run and made of as many cells), the two in turns whose order
// changes every iteration, after one warm-up run of each size. So both
// sizes meet the same machine, the same files in the system's cache and
// the same allocator (a heap that held both maps), each sample takes as
// long on both, and each size gets as many samples; a short run on the
// small map alone would meet more of what else the machine does. The
// small map's least costs are one_*_s and one_*_cpu_s. walk_ns_per_object
// is the time per object of a walk over the read map (walk_ns_per_object
// above), and growth_walk_per_object its growth from the 35,000 cells.
void BM_main_road_stages(benchmark::State& state) {
    const auto method = static_cast<std::uint16_t>(state.range(0));
    const int tiles = static_cast<int>(state.range(1));
    const road_files* f = files_for(state, tiles);
    if (!f) return;
    const road_files* one = tiles > 1 ? files_for(state, 1) : nullptr;
    if (tiles > 1 && !one) return;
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
    state.counters["walk_ns_per_object"] = walk_ns;
    if (one) state.counters["growth_walk_per_object"] = walk_ns / walk_small_ns;
    for (int i = 0; i < all_stages; ++i) {
        const std::string name = stage_names[i];
        state.counters[name + "_s"] = tiled.least.elapsed[i];
        state.counters[name + "_cpu_s"] = tiled.least.cpu[i];
        state.counters[name + "_faults"] = tiled.least.faults[i];
        state.counters[name + "_sys_s"] = tiled.least.system_s[i];
        if (one) {
            state.counters["one_" + name + "_s"] = small.least.elapsed[i];
            state.counters["one_" + name + "_cpu_s"] = small.least.cpu[i];
            state.counters["growth_" + name] = tiled.least.elapsed[i] / small.least.elapsed[i];
            state.counters["growth_cpu_" + name] = tiled.least.cpu[i] / small.least.cpu[i];
        }
    }
    state.counters["cells"] = 35000.0 * tiles * tiles;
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

// Reading the map and reading and joining the table alone, on the 35,000
// cells and on a tiled map in turn, one of each per iteration (so that what
// else the machine runs weighs on both sizes alike): the least processor
// time of each stage on each size (*_cpu_s, *_one_cpu_s) and the growth
// (growth_cpu_*), with the equal counts diagram of the stages benchmark.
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

// The first run and the recompute, best of the iterations, with the
// quantization method given, beside mapshaper; false (and the state told)
// on failure.
bool time_road(benchmark::State& state, std::uint16_t method) {
    const road_files* f = files_for(state, static_cast<int>(state.range(0)));
    if (!f) return false;
    double first = 1e30, again = 1e30;
    double drawn = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto road = std::make_unique<main_road>(*f, method);
        state.ResumeTiming();
        auto t0 = std::chrono::steady_clock::now();
        if (!road->first_run()) {
            state.SkipWithError("the diagram failed");
            return false;
        }
        first = std::min(first, seconds_since(t0));
        t0 = std::chrono::steady_clock::now();
        if (!road->recompute()) {
            state.SkipWithError("the recompute failed");
            return false;
        }
        again = std::min(again, seconds_since(t0));
        drawn = road->fill->map_drawing()->count();
        state.PauseTiming();
        road.reset();
        state.ResumeTiming();
    }
    state.counters["first_run_s"] = first;
    state.counters["recompute_s"] = again;
    state.counters["recompute_share"] = again / first;
    state.counters["cells_drawn"] = drawn;
    long features = 0;
    const double theirs = mapshaper_seconds(*f, features);
    if (theirs <= 0) {
        state.SkipWithError("the mapshaper anchor failed (npm and network needed once)");
        return false;
    }
    state.counters["mapshaper_s"] = theirs;
    state.counters["mapshaper_paths"] = static_cast<double>(features);
    state.counters["speedup"] = theirs / first;
    return true;
}

// The main road with Jenks, beside mapshaper with quantiles.
void BM_main_road_vs_mapshaper(benchmark::State& state) { (void)time_road(state, 807); }
BENCHMARK(BM_main_road_vs_mapshaper)->Arg(1)->Arg(3)->Arg(6)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same road classified as mapshaper classifies, by equal counts
// (quantiles): what the road costs around the classification.
void BM_main_road_quantiles_vs_mapshaper(benchmark::State& state) { (void)time_road(state, 802); }
BENCHMARK(BM_main_road_quantiles_vs_mapshaper)->Arg(1)->Arg(3)->Arg(6)->Unit(benchmark::kMillisecond)->Iterations(3);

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
    bool ok = false;
    const std::string text = output_of(shell_quoted(std::string(OSTREL_BENCH_SOURCE) + "/ckmeans_anchor.sh") + " " +
                                           shell_quoted(bench_shared_data() + "/../anchors/ckmeans_anchor.js") + " " +
                                           shell_quoted(f->table) + " density " + std::to_string(first_classes) + " 3",
                                       ok);
    std::istringstream in(text);
    double theirs = -1;
    std::vector<double> minima;
    for (std::string word; ok && in >> word;) {
        if (word == "seconds") in >> theirs;
        if (word == "minima")
            for (double x; in >> x;) minima.push_back(x);
    }
    state.counters["values"] = static_cast<double>(values.size());
    state.counters["jenks_s"] = ours;
    if (theirs <= 0 || minima.size() != first_classes) {
        state.SkipWithError("the ckmeans anchor failed (npm and network needed once)");
        return;
    }
    bool same = true;
    for (std::size_t c = 0; c < minima.size(); ++c) same = same && lists.automatic[c] == minima[c];
    state.counters["ckmeans_s"] = theirs;
    state.counters["speedup"] = theirs / ours;
    state.counters["same_minima"] = same ? 1 : 0;
}
BENCHMARK(BM_jenks_vs_ckmeans)->Arg(1)->Arg(3)->Arg(6)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
