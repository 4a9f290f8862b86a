// The whole main road on the 35,000 cells of the shared synthetic
// tessellation: a diagram reads the map (cells35k.shp, through the map
// import), reads and joins the table (cells35k_data.txt), classifies the
// density into 7 Jenks classes, fills the cells, composes the page (map,
// frame, legend, title, scale bar) in a headless view and exports it to
// PDF. Then the class count changes and the diagram recomputes from the
// quantization, as a parameter panel's "NEWPARAM" makes it.
//
// In the same run mapshaper (npm, installed by bench/mapshaper_anchor.sh)
// reads the same shapefile, joins the same table, classifies the density
// into 7 quantile classes and writes SVG. The comparisons report both
// sides' best of three, the speed-up (mapshaper's time over ours) and the
// share of the recompute in the first run; the road runs once with Jenks
// and once with equal counts (quantiles, as mapshaper classifies), and
// the stages benchmark times each step on its own.
//
// While the program has no shapefile reader, the map import refuses the
// shapefile: the diagram then reads a VXF copy of the same cells (made
// once, untimed) and the "from_shapefile" counter says 0. Without the
// shared data every benchmark skips.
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
#include "data/sources/dbf_file.h"
#include "data/sources/table_values.h"
#include "engine/factory/module_factory.h"
#include "engine/group/mod_group.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoly.h"
#include "geometry/viewmodel/view_model.h"
#include "mapfiles/export/page_export.h"
#include "mapfiles/export/vxf_export.h"
#include "modules/area/area_modules.h"
#include "modules/area/fill/mod_fill.h"
#include "modules/area/page/mod_export.h"
#include "modules/input/dat/mod_dat.h"
#include "modules/input/input_modules.h"
#include "modules/input/map/mod_map.h"
#include "modules/operations/operations_modules.h"
#include "modules/operations/quant/mod_quant.h"
#include "tests/geometry/objects/shp_rings.h"

namespace {

constexpr std::uint32_t page_pixels = 1000;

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

struct main_road {
    bench_library_tables tables;
    kel_owned<kel_local> catalogue;
    std::string error;
    std::string folder;
    std::string shapefile;
    std::string table;
    bool from_shapefile = false;
    tq_mod_builder builder;
    kel_view_model view;  // the result pane's view; outlives the modules
    kel_owned<dg_mod_group> group;
    tq_mod_map* map = nullptr;
    tq_mod_dat* dat = nullptr;
    tq_mod_quant* quant = nullptr;
    tq_mod_fill* fill = nullptr;
    tq_mod_export* page = nullptr;
    std::uint16_t classes = 7;

    main_road() {
        bench_require(kel_data_tree_init_types(), "data tree types");
        bench_require(kel_color_pool_init(), "colours");
        catalogue = kel_make<kel_local>(kel_catalogue_english);
        shapefile = shared_data() + "/cells35k/cells35k.shp";
        table = shared_data() + "/cells35k/cells35k_data.txt";
        if (!std::filesystem::exists(shapefile) || !std::filesystem::exists(table)) {
            error = "no cells35k in the shared data";
            return;
        }
        std::string pattern = (std::filesystem::temp_directory_path() / "ostrel-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            error = "no temporary folder";
            return;
        }
        folder = pattern;
        bench_require(tq_register_input_modules(builder) && tq_register_operations_modules(builder) &&
                          tq_register_area_modules(builder),
                      "module registration");
        group = kel_make<dg_mod_group>();
        group->set_builder(&builder);
        map = dynamic_cast<tq_mod_map*>(builder.create_module(101, 0, group.get(), nullptr));
        dat = dynamic_cast<tq_mod_dat*>(builder.create_module(102, 0, group.get(), nullptr));
        quant = dynamic_cast<tq_mod_quant*>(builder.create_module(103, 502, group.get(), nullptr));
        fill = dynamic_cast<tq_mod_fill*>(builder.create_module(104, 602, group.get(), nullptr));
        page = dynamic_cast<tq_mod_export*>(builder.create_module(105, 0, group.get(), nullptr));
        bench_require(map && dat && quant && fill && page, "modules");
        bench_require(map->can_feed(dat) && map->link_child(dat), "link map -> data");
        dat->set_output_type(dg_type_numeric);
        dat->set_file_path(native_path(table).get(), true, nullptr);
        dat->link_to_file(true);
        dat->has_header = true;
        dat->column_nb = 3;  // density
        bench_require(dat->can_feed(quant) && dat->link_child(quant), "link data -> quantization");
        quant->set_quant_type(807);
        quant->set_class_nb(classes);
        bench_require(quant->can_feed(fill) && quant->link_child(fill), "link quantization -> filling");
        bench_require(fill->can_feed(page) && fill->link_child(page), "link filling -> page");
        kel_string title("Density of the cells");
        (void)page->title_text.assign(&title);
        page->display_scale = page->map_back_square = true;
        view.set_device_area(kel_bounds({0, 0, 0}, {double(page_pixels), double(page_pixels), 0}));
        page->set_view(&view);

        // The shapefile through the map import; a VXF copy while the
        // program has no shapefile reader.
        map->set_path(native_path(shapefile).get(), true, nullptr);
        map->run();
        from_shapefile = map->is_done();
        if (!from_shapefile) {
            const std::string vxf = write_vxf_copy();
            if (vxf.empty()) return;
            map->set_path(native_path(vxf).get(), true, nullptr);
            map->run();
            if (!map->is_done()) error = "the base map failed";
        }
    }
    ~main_road() {
        group.reset();
        std::error_code ignored;
        if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
    }

    std::string write_vxf_copy() {
        kel_owned<kel_dbf_file> dbf = kel_make<kel_dbf_file>();
        const std::string dbf_name = shared_data() + "/cells35k/cells35k.dbf";
        if (!dbf->open_read_file(dbf_name.c_str()) || !dbf->read_data(1, kel_value_real, false)) {
            error = "cells35k.dbf unreadable";
            return {};
        }
        const auto records = shp_test::read_polygon_rings(shapefile);
        kel_owned<kel_vect_list> list = kel_make<kel_vect_list>();
        for (std::size_t r = 0; r < records.size(); ++r)
            for (const shp_test::ring& ring : records[r]) {
                kel_vpoly* p = kel_create<kel_vpoly>();
                if (!p->add_points_xy_arrays(ring.x.data(), ring.y.data(), static_cast<std::uint32_t>(ring.x.size()))) {
                    kel_object::discard(p);
                    continue;
                }
                p->set_id(dbf->ids->get_string(static_cast<std::uint32_t>(r + 1)));
                (void)list->append_object(p);
            }
        (void)dbf->close();
        const std::string file = folder + "/cells35k.vxf";
        const bool written = export_vect_list_as_vxf(list.get(), native_path(file).get());
        list->delete_all();
        if (!written) error = "VXF copy not written";
        return written ? file : std::string();
    }

    bool export_pdf() {
        kel_bounds whole;
        view.get_full_extent(whole);
        view.set_page_bounds(whole);
        kel_owned<kel_path> pdf = native_path(folder + "/cells35k_page.pdf");
        kel_layers_lock lock(view);
        return export_view_as_pdf(view, page_pixels, page_pixels, *pdf, view.get_layers());
    }

    // Map, table, join, Jenks, fill, page, PDF: everything from the files.
    bool first_run() {
        group->run_all();
        return page->is_done() && export_pdf();
    }
    // A new class count, recomputed from the quantization down.
    bool recompute() {
        classes = classes == 7 ? 8 : 7;
        quant->set_class_nb(classes);
        group->run_after_parameter_change(quant);
        return page->is_done();
    }
};

main_road& road() {
    static const std::unique_ptr<main_road> r(new main_road);
    return *r;
}

// Runs the anchor; its best time, or a negative number on failure.
double mapshaper_seconds(main_road& r, long& features) {
    const std::string command = "'" + std::string(OSTREL_BENCH_SOURCE) + "/mapshaper_anchor.sh' '" + r.shapefile +
                                "' '" + r.table + "' '" + r.folder + "' 3";
    std::FILE* pipe = popen(command.c_str(), "r");
    std::string text;
    char buffer[512];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
    if (!pipe || pclose(pipe) != 0) return -1;
    std::istringstream in(text);
    double seconds = -1;
    for (std::string word; in >> word;) {
        if (word == "seconds") in >> seconds;
        else if (word == "features") in >> features;
    }
    return seconds;
}

// Each stage on its own, the modules above it done: reading the map,
// reading and joining the table, the classification (807 Jenks, 802 equal
// counts), the fill, the page, the PDF.
void BM_main_road_stages(benchmark::State& state) {
    main_road& r = road();
    if (!r.error.empty()) {
        state.SkipWithError(r.error.c_str());
        return;
    }
    r.quant->set_quant_type(static_cast<std::uint16_t>(state.range(0)));
    if (!r.first_run()) {
        state.SkipWithError("the diagram failed");
        return;
    }
    double best[6] = {1e30, 1e30, 1e30, 1e30, 1e30, 1e30};
    for (auto _ : state) {
        dg_mod_gen* stages[] = {r.map, r.dat, r.quant, r.fill, r.page};
        for (int i = 0; i < 5; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            stages[i]->run();
            best[i] = std::min(best[i], seconds_since(t0));
            if (!stages[i]->is_done()) {
                state.SkipWithError("a stage failed");
                return;
            }
        }
        const auto t0 = std::chrono::steady_clock::now();
        if (!r.export_pdf()) {
            state.SkipWithError("the PDF export failed");
            return;
        }
        best[5] = std::min(best[5], seconds_since(t0));
    }
    r.quant->set_quant_type(807);
    const char* names[] = {"read_map_s", "read_join_s", "classify_s", "fill_s", "compose_s", "pdf_s"};
    for (int i = 0; i < 6; ++i) state.counters[names[i]] = best[i];
    state.counters["from_shapefile"] = r.from_shapefile ? 1 : 0;
}
BENCHMARK(BM_main_road_stages)->Arg(807)->Arg(802)->Unit(benchmark::kMillisecond)->Iterations(3);

// mapshaper's best of three, run once per program.
double anchor_seconds(main_road& r, long& features) {
    static long paths = 0;
    static const double seconds = mapshaper_seconds(r, paths);
    features = paths;
    return seconds;
}

// The first run and the recompute, best of the iterations, with the
// quantization method given; false (and the state told) on failure.
bool time_road(benchmark::State& state, main_road& r, std::uint16_t method, double& first, double& again) {
    r.quant->set_quant_type(method);
    first = again = 1e30;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        if (!r.first_run()) {
            state.SkipWithError("the diagram failed");
            return false;
        }
        first = std::min(first, seconds_since(t0));
        t0 = std::chrono::steady_clock::now();
        if (!r.recompute()) {
            state.SkipWithError("the recompute failed");
            return false;
        }
        again = std::min(again, seconds_since(t0));
    }
    r.quant->set_quant_type(807);
    state.counters["first_run_s"] = first;
    state.counters["recompute_s"] = again;
    state.counters["recompute_share"] = again / first;
    state.counters["from_shapefile"] = r.from_shapefile ? 1 : 0;
    state.counters["cells_drawn"] = r.fill->map_drawing()->count();
    long features = 0;
    const double theirs = anchor_seconds(r, features);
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
void BM_main_road_vs_mapshaper(benchmark::State& state) {
    main_road& r = road();
    if (!r.error.empty()) {
        state.SkipWithError(r.error.c_str());
        return;
    }
    double first = 0, again = 0;
    (void)time_road(state, r, 807, first, again);
}
BENCHMARK(BM_main_road_vs_mapshaper)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same road classified as mapshaper classifies, by equal counts
// (quantiles): what the road costs around the classification.
void BM_main_road_quantiles_vs_mapshaper(benchmark::State& state) {
    main_road& r = road();
    if (!r.error.empty()) {
        state.SkipWithError(r.error.c_str());
        return;
    }
    double first = 0, again = 0;
    (void)time_road(state, r, 802, first, again);
}
BENCHMARK(BM_main_road_quantiles_vs_mapshaper)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
