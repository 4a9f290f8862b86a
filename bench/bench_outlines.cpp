// The outlines of the 35,000 cells of the shared synthetic tessellation: a
// diagram reads the map (cells35k.shp, through the map import), redraws
// every cell with a dashed red outline (the outlines module), composes the
// page (map, frame, the outlines' legend, title) in a headless view and
// exports it to PDF. Every iteration builds a new diagram and a new view.
//
// In the same run GDAL does the nearest thing its command-line tools do
// (bench/outlines_anchor.sh): ogr2ogr copies the cells into a memory layer
// and gdal_rasterize draws their boundaries into a raster of the page's
// size. The comparison reports both sides' best of three and the speed-up
// (GDAL's time over ours); the stages benchmark times each step of ours on
// its own. Without the shared data every benchmark skips; they are found
// through OSTREL_SHARED_DATA (the environment variable, else the folder
// beside the source tree).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "base/graphics/graphic_attributes.h"
#include "base/text/string.h"
#include "bench/bench_modules.h"
#include "bench/bench_support.h"
#include "geometry/objects/vect_list.h"
#include "geometry/viewmodel/view_model.h"
#include "mapfiles/export/page_export.h"
#include "modules/area/dress/mod_dress.h"

namespace {

constexpr std::uint32_t page_pixels = 1000;

// What every diagram of the run shares: the shapefile and a scratch folder.
struct outline_files {
    std::string error;
    std::string folder;
    std::string shapefile;

    outline_files() {
        (void)bench_modules();
        shapefile = bench_shared_data() + "/cells35k/cells35k.shp";
        if (!std::filesystem::exists(shapefile)) {
            error = "no cells35k in the shared data (set OSTREL_SHARED_DATA)";
            return;
        }
        folder = bench_temp_folder();
        if (folder.empty()) error = "no temporary folder";
    }
    ~outline_files() {
        std::error_code ignored;
        if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
    }
};

outline_files& files() {
    static const std::unique_ptr<outline_files> f(new outline_files);
    return *f;
}

// One diagram (map -> outlines -> Displaying) and the view of its page,
// made but not run.
struct outline_road {
    kel_view_model view;  // the result pane's view; outlives the modules
    kel_owned<dg_mod_group> group;
    tq_mod_map* map = nullptr;
    tq_mod_dress* dress = nullptr;
    tq_mod_export* page = nullptr;

    outline_road() {
        outline_files& f = files();
        tq_mod_builder& builder = bench_modules().builder;
        group = kel_make<dg_mod_group>();
        group->set_builder(&builder);
        map = dynamic_cast<tq_mod_map*>(
            builder.create_module(dg_family::map, dg_module_type::none, group.get(), nullptr));
        dress = dynamic_cast<tq_mod_dress*>(
            builder.create_module(dg_family::representation, dg_module_type::outlines, group.get(), nullptr));
        page = dynamic_cast<tq_mod_export*>(
            builder.create_module(dg_family::page, dg_module_type::none, group.get(), nullptr));
        bench_require(map && dress && page, "modules");
        bench_require(map->can_feed(dress) && map->link_child(dress), "link map -> outlines");
        bench_require(dress->can_feed(page) && dress->link_child(page), "link outlines -> page");
        map->set_path(bench_native_path(f.shapefile).get(), true, nullptr);
        // Red dashes of 2 and 1 km, 200 m wide (the cells are in metres).
        dress->stroke()->color = kel_color_red;
        dress->stroke()->add_length(2000.0f);
        dress->stroke()->add_length(1000.0f);
        dress->size = 200;
        dress->show_caption = true;
        kel_string text("Cells");
        (void)dress->user_text()->assign(&text);
        kel_string title("Outlines of the cells");
        (void)page->title_text.assign(&title);
        page->map_back_square = true;
        view.set_device_area(kel_bounds({0, 0, 0}, {double(page_pixels), double(page_pixels), 0}));
        page->set_view(&view);
    }
    ~outline_road() { group.reset(); }

    bool export_pdf() {
        kel_bounds whole;
        view.get_full_extent(whole);
        view.set_page_bounds(whole);
        kel_owned<kel_path> pdf = bench_native_path(files().folder + "/cells35k_outlines.pdf");
        kel_layers_lock lock(view);
        return export_view_as_pdf(view, page_pixels, page_pixels, *pdf, view.get_layers());
    }
    // Map, outlines, page, PDF: everything from the file.
    bool first_run() {
        group->run_all();
        return page->is_done() && dress->map_drawing()->count() > 0 && export_pdf();
    }
};

// The anchor's figures, run once per program: best of three.
struct gdal_figures {
    double seconds = -1, copy = -1, draw = -1, cells = 0;
    std::string why;  // why it did not run
};

const gdal_figures& gdal() {
    static const gdal_figures figures = [] {
        gdal_figures g;
        outline_files& f = files();
        bool ok = false;
        auto figures = bench_command_figures(
            bench_anchor_command("outlines_anchor.sh", {f.shapefile, f.folder, std::to_string(page_pixels), "3"}), ok,
            &g.why, "seconds");
        if (!ok) return g;
        g.seconds = figures["seconds"];
        g.copy = figures["copy_seconds"];
        g.draw = figures["draw_seconds"];
        g.cells = figures["cells"];
        return g;
    }();
    return figures;
}

// Each step on its own, best of the iterations: reading the map, the
// outlines, the page, the PDF.
void BM_outlines_stages(benchmark::State& state) {
    if (!files().error.empty()) {
        state.SkipWithError(files().error.c_str());
        return;
    }
    double best[4] = {1e30, 1e30, 1e30, 1e30};
    const auto timed = [&](int stage, auto&& step) {
        const auto t0 = std::chrono::steady_clock::now();
        const bool done = step();
        best[stage] = std::min(best[stage], bench_seconds_since(t0));
        return done;
    };
    std::uint32_t drawn = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto road = std::make_unique<outline_road>();
        state.ResumeTiming();
        dg_mod_gen* stages[] = {road->map, road->dress, road->page};
        for (int i = 0; i < 3; ++i) {
            if (!timed(i, [&] {
                    stages[i]->run();
                    return stages[i]->is_done();
                })) {
                state.SkipWithError("a stage failed");
                return;
            }
        }
        if (!timed(3, [&] { return road->export_pdf(); })) {
            state.SkipWithError("the PDF export failed");
            return;
        }
        drawn = road->dress->map_drawing()->count();
        state.PauseTiming();
        road.reset();
        state.ResumeTiming();
    }
    const char* names[] = {"read_map_s", "outlines_s", "compose_s", "pdf_s"};
    for (int i = 0; i < 4; ++i) state.counters[names[i]] = best[i];
    state.counters["cells_drawn"] = drawn;
}
BENCHMARK(BM_outlines_stages)->Unit(benchmark::kMillisecond)->Iterations(3);

// The whole road against GDAL copying and drawing the same cells.
void BM_outlines_vs_gdal(benchmark::State& state) {
    if (!files().error.empty()) {
        state.SkipWithError(files().error.c_str());
        return;
    }
    double ours = 1e30;
    for (auto _ : state) {
        state.PauseTiming();
        auto road = std::make_unique<outline_road>();
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        if (!road->first_run()) {
            state.SkipWithError("the diagram failed");
            return;
        }
        ours = std::min(ours, bench_seconds_since(t0));
        state.PauseTiming();
        road.reset();
        state.ResumeTiming();
    }
    state.counters["ours_s"] = ours;
    const gdal_figures& theirs = gdal();
    if (theirs.seconds <= 0) return bench_yardstick_missing(state, "outlines_anchor.sh", theirs.why);
    state.counters["gdal_s"] = theirs.seconds;
    state.counters["gdal_copy_s"] = theirs.copy;
    state.counters["gdal_draw_s"] = theirs.draw;
    state.counters["gdal_cells"] = theirs.cells;
    state.counters["speedup"] = theirs.seconds / ours;
}
BENCHMARK(BM_outlines_vs_gdal)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
