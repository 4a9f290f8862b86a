// The whole main road on the 35,000 cells of the shared synthetic
// tessellation: a diagram reads the map (cells35k.shp, through the map
// import), reads and joins the table (cells35k_data.txt), classifies the
// density into 7 Jenks classes, fills the cells, composes the page (map,
// frame, legend, title, scale bar) in a headless view and exports it to
// PDF. Then the class count changes to 8 and the diagram recomputes from
// the quantization, as a parameter panel's "NEWPARAM" makes it.
//
// Every iteration builds a new diagram and a new view, so that the first
// run is a first run: no table kept by the quantization, no earlier result
// to reuse. The recompute is the one that follows it.
//
// In the same run mapshaper (npm, installed by bench/mapshaper_anchor.sh)
// reads the same shapefile, joins the same table, classifies the density
// into 7 quantile classes and writes SVG. The comparisons report both
// sides' best of three, the speed-up (mapshaper's time over ours) and the
// share of the recompute in the first run; the road runs once with Jenks
// and once with equal counts (quantiles, as mapshaper classifies), and the
// stages benchmark times each step of the first run and of the recompute on
// its own. Without the shared data every benchmark skips.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "base/graphics/color.h"
#include "base/io/path.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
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

namespace {

constexpr std::uint32_t page_pixels = 1000;
constexpr std::uint16_t first_classes = 7;
constexpr std::uint16_t next_classes = 8;

std::string shared_data() {
    if (const char* env = std::getenv("OSTREL_SHARED_DATA")) return env;
    return OSTREL_SHARED_DATA;
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

kel_owned<kel_path> native_path(const std::string& text) {
    kel_owned<kel_path> p = kel_make<kel_path>();
    if (p && !p->set_native_text(text.c_str())) p.reset();
    return p;
}

// What every diagram of the run shares: the library's tables, the
// catalogue, the module factory, the files and a scratch folder.
struct road_files {
    bench_library_tables tables;
    kel_owned<kel_local> catalogue;
    tq_mod_builder builder;
    std::string error;
    std::string folder;
    std::string shapefile;
    std::string table;

    road_files() {
        bench_require(kel_data_tree_init_types(), "data tree types");
        bench_require(kel_color_pool_init(), "colours");
        catalogue = kel_make<kel_local>(kel_catalogue_english);
        bench_require(tq_register_input_modules(builder) && tq_register_operations_modules(builder) &&
                          tq_register_area_modules(builder),
                      "module registration");
        shapefile = shared_data() + "/cells35k/cells35k.shp";
        table = shared_data() + "/cells35k/cells35k_data.txt";
        if (!std::filesystem::exists(shapefile) || !std::filesystem::exists(table)) {
            error = "no cells35k in the shared data";
            return;
        }
        folder = bench_temp_folder();
        if (folder.empty()) {
            error = "no temporary folder";
            return;
        }
    }
    ~road_files() {
        std::error_code ignored;
        if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
    }
};

road_files& files() {
    static const std::unique_ptr<road_files> f(new road_files);
    return *f;
}

// One diagram and the view of its page, made but not run.
struct main_road {
    kel_view_model view;  // the result pane's view; outlives the modules
    kel_owned<dg_mod_group> group;
    tq_mod_map* map = nullptr;
    tq_mod_dat* dat = nullptr;
    tq_mod_quant* quant = nullptr;
    tq_mod_fill* fill = nullptr;
    tq_mod_export* page = nullptr;

    explicit main_road(std::uint16_t method) {
        road_files& f = files();
        tq_mod_builder& builder = f.builder;
        group = kel_make<dg_mod_group>();
        group->set_builder(&builder);
        map = dynamic_cast<tq_mod_map*>(
            builder.create_module(dg_family::map, dg_module_type::none, group.get(), nullptr));
        dat = dynamic_cast<tq_mod_dat*>(
            builder.create_module(dg_family::data, dg_module_type::none, group.get(), nullptr));
        quant = dynamic_cast<tq_mod_quant*>(
            builder.create_module(dg_family::processing, dg_module_type::quantization, group.get(), nullptr));
        fill = dynamic_cast<tq_mod_fill*>(
            builder.create_module(dg_family::representation, dg_module_type::fill, group.get(), nullptr));
        page = dynamic_cast<tq_mod_export*>(
            builder.create_module(dg_family::page, dg_module_type::none, group.get(), nullptr));
        bench_require(map && dat && quant && fill && page, "modules");
        bench_require(map->can_feed(dat) && map->link_child(dat), "link map -> data");
        dat->set_output_type(dg_data_type::numeric);
        dat->set_file_path(native_path(f.table).get(), true, nullptr);
        dat->link_to_file(true);
        dat->has_header = true;
        dat->column_nb = 3;  // density
        bench_require(dat->can_feed(quant) && dat->link_child(quant), "link data -> quantization");
        quant->set_quant_type(tq_quant_method{method});
        quant->set_class_nb(first_classes);
        bench_require(quant->can_feed(fill) && quant->link_child(fill), "link quantization -> filling");
        bench_require(fill->can_feed(page) && fill->link_child(page), "link filling -> page");
        kel_string title("Density of the cells");
        (void)page->title_text.assign(&title);
        page->display_scale = page->map_back_square = true;
        view.set_device_area(kel_bounds({0, 0, 0}, {double(page_pixels), double(page_pixels), 0}));
        page->set_view(&view);
        map->set_path(native_path(f.shapefile).get(), true, nullptr);
    }
    ~main_road() { group.reset(); }

    bool export_pdf() {
        kel_bounds whole;
        view.get_full_extent(whole);
        view.set_page_bounds(whole);
        kel_owned<kel_path> pdf = native_path(files().folder + "/cells35k_page.pdf");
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

// Runs the anchor; its best time, or a negative number on failure.
double mapshaper_seconds(long& features) {
    road_files& f = files();
    const std::string command = "'" + std::string(OSTREL_BENCH_SOURCE) + "/mapshaper_anchor.sh' '" + f.shapefile +
                                "' '" + f.table + "' '" + f.folder + "' 3";
    std::FILE* pipe = popen(command.c_str(), "r");
    std::string text;
    char buffer[512];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
    if (!pipe || pclose(pipe) != 0) return -1;
    std::istringstream in(text);
    double seconds = -1;
    for (std::string word; in >> word;) {
        if (word == "seconds")
            in >> seconds;
        else if (word == "features")
            in >> features;
    }
    return seconds;
}

// Each stage of a first run on its own, in the order the diagram runs them
// (reading the map, reading and joining the table, the classification:
// 807 Jenks, 802 equal counts, the fill, the page, the PDF), then each
// stage of the recompute to the next class count.
void BM_main_road_stages(benchmark::State& state) {
    if (!files().error.empty()) {
        state.SkipWithError(files().error.c_str());
        return;
    }
    const auto method = static_cast<std::uint16_t>(state.range(0));
    constexpr int first_stages = 6;
    constexpr int all_stages = first_stages + 3;
    double best[all_stages];
    std::fill_n(best, all_stages, 1e30);
    const auto timed = [&](int stage, auto&& step) {
        const auto t0 = std::chrono::steady_clock::now();
        const bool done = step();
        best[stage] = std::min(best[stage], seconds_since(t0));
        return done;
    };
    for (auto _ : state) {
        state.PauseTiming();
        auto road = std::make_unique<main_road>(method);
        state.ResumeTiming();
        dg_mod_gen* stages[] = {road->map, road->dat, road->quant, road->fill, road->page};
        for (int i = 0; i < 5; ++i) {
            if (!timed(i, [&] {
                    stages[i]->run();
                    return stages[i]->is_done();
                })) {
                state.SkipWithError("a stage failed");
                return;
            }
        }
        if (!timed(5, [&] { return road->export_pdf(); })) {
            state.SkipWithError("the PDF export failed");
            return;
        }
        road->quant->set_class_nb(next_classes);
        dg_mod_gen* again[] = {road->quant, road->fill, road->page};
        for (int i = 0; i < 3; ++i) {
            if (!timed(first_stages + i, [&] {
                    if (i == 0)
                        again[i]->run_after_parameter_change();
                    else
                        again[i]->run();
                    return again[i]->is_done();
                })) {
                state.SkipWithError("a recompute stage failed");
                return;
            }
        }
        state.PauseTiming();
        road.reset();
        state.ResumeTiming();
    }
    const char* names[] = {"read_map_s", "read_join_s",      "classify_s",   "fill_s",         "compose_s",
                           "pdf_s",      "again_classify_s", "again_fill_s", "again_compose_s"};
    for (int i = 0; i < all_stages; ++i) state.counters[names[i]] = best[i];
}
BENCHMARK(BM_main_road_stages)->Arg(807)->Arg(802)->Unit(benchmark::kMillisecond)->Iterations(3);

// mapshaper's best of three, run once per program.
double anchor_seconds(long& features) {
    static long paths = 0;
    static const double seconds = mapshaper_seconds(paths);
    features = paths;
    return seconds;
}

// The first run and the recompute, best of the iterations, with the
// quantization method given; false (and the state told) on failure.
bool time_road(benchmark::State& state, std::uint16_t method) {
    if (!files().error.empty()) {
        state.SkipWithError(files().error.c_str());
        return false;
    }
    double first = 1e30, again = 1e30;
    double drawn = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto road = std::make_unique<main_road>(method);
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
    const double theirs = anchor_seconds(features);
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
BENCHMARK(BM_main_road_vs_mapshaper)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same road classified as mapshaper classifies, by equal counts
// (quantiles): what the road costs around the classification.
void BM_main_road_quantiles_vs_mapshaper(benchmark::State& state) { (void)time_road(state, 802); }
BENCHMARK(BM_main_road_quantiles_vs_mapshaper)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
