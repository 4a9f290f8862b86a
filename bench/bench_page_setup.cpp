// The page setup on the 35,000 cells of the shared synthetic tessellation:
// the copy of a map view's layers onto the page (every cell cloned under
// the source's lock, the page's former layers destroyed, the credit text
// placed) and the fit of the page around them (the paper's aspect, the
// view fitted to its window).
//
// In the same run GDAL copies the same cells into a memory layer
// (bench/page_setup_anchor.sh, ogr2ogr), the nearest thing its
// command-line tools do to a copy of a map; the comparison reports both
// sides' best of three and the ratio (GDAL's time over ours). Without the
// shared data every benchmark skips; it is found through
// OSTREL_SHARED_DATA (the environment variable, else the folder beside the
// source tree).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "base/graphics/color.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "bench/bench_cells.h"
#include "catalogue/local.h"
#include "geometry/objects/layer_objects.h"
#include "geometry/objects/vect_list.h"
#include "mapfiles/pagesetup/page_layout.h"
#include "view/map_view/map_view.h"

namespace {

// The cells in a map view (one styled layer), and a page over it.
struct page_bench {
    bench_library_tables tables;
    kel_owned<kel_local> catalogue;
    std::string error;
    std::string shapefile;
    std::size_t cells = 0;
    kel_map_view map;
    kel_map_view page;
    kel_page_layout layout{&page};
    kel_string credit{"Source: synthetic cells"};

    page_bench() {
        bench_require(kel_data_tree_init_types(), "data tree types");
        bench_require(kel_color_pool_init(), "colours");
        catalogue = kel_make<kel_local>(kel_catalogue_english);
        shapefile = bench_cells_shapefile(error);
        if (shapefile.empty()) return;
        auto list = kel_make<kel_vect_list>();
        if (!bench_load_cells(shapefile, bench_cell_green::fixed, *list, cells, error)) return;
        kel_vlayer* layer = map.adopt_layer(list.get(), false, true, false, true);
        bench_require(layer != nullptr, "the map's layer");
        page.set_page_mode(true);
        page.set_extent_and_device_area(kel_bounds({0, 0, 0}, {1, 1, 0}), kel_bounds({0, 0, 0}, {1200, 900, 0}));
    }
    bool copy() { return layout.copy_view_layers(map, true, &credit); }

    // GDAL's copy: best of three, in seconds; negative when it failed,
    // `why` then saying why.
    double anchor(std::string& why) const {
        bool ok = false;
        const auto figures = bench_command_figures(
            "bash " + bench_anchor_command("page_setup_anchor.sh", {shapefile, "3"}), ok, &why, "seconds");
        return ok ? figures.at("seconds") : -1;
    }
};

page_bench& bench() {
    static page_bench b;
    return b;
}

bool ready(benchmark::State& state) { return bench_ready(state, bench().error); }

void BM_CopyViewLayers(benchmark::State& state) {
    if (!ready(state)) return;
    page_bench& b = bench();
    for (auto _ : state)
        if (!b.copy()) state.SkipWithError("the copy failed");
    state.counters["cells"] = double(b.cells);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * b.cells));
}

void BM_FitPageToCells(benchmark::State& state) {
    if (!ready(state)) return;
    page_bench& b = bench();
    if (!b.copy()) state.SkipWithError("the copy failed");
    for (auto _ : state) b.layout.show_export_mode(1000, 800);
    state.counters["cells"] = double(b.cells);
}

void BM_GdalCopyAnchor(benchmark::State& state) {
    if (!ready(state)) return;
    page_bench& b = bench();
    for (auto _ : state) {
        double ours = 1e9;
        for (int i = 0; i < 3; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            if (!b.copy()) state.SkipWithError("the copy failed");
            ours = std::min(ours, bench_seconds_since(t0));
        }
        std::string why;
        const double gdal = b.anchor(why);
        if (gdal < 0) {
            state.counters["ours_ms"] = ours * 1e3;
            return bench_yardstick_missing(state, "page_setup_anchor.sh", why);
        }
        state.SetIterationTime(gdal);
        state.counters["ours_ms"] = ours * 1e3;
        state.counters["gdal_ms"] = gdal * 1e3;
        state.counters["ratio"] = gdal / ours;
    }
}

}  // namespace

BENCHMARK(BM_CopyViewLayers)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FitPageToCells)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_GdalCopyAnchor)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
