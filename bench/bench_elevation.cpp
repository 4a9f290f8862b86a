// 3D elevation scenes drawn to a 1000 x 1000 PNG: peak scenes of 300 x 300
// and 1000 x 1000 grid cells (Gaussian hills, a numeric parent standing for
// a square gridding) and a prism scene of the 35,000 cells of the shared
// tessellation (map -> data "pop" -> Elevation). Each iteration computes
// the scene (heights, camera, projection, depth sort), composes the page
// and writes the PNG; "first_s" is the first iteration of the process,
// "warm_s" the best of the others.
//
// In the same run matplotlib's Poly3DCollection projects, sorts and draws
// the same polygons into a PNG of the same size (bench/elevation_anchor.py,
// its whole process timed: "anchor_s"); the ratio is anchor_s over our
// first_s. Without the shared data the prism benchmark skips.
//
// BM_elevation_panel_ok_prisms: the OK of the parameter window on the
// cells' prism scene, without the window: the panel's model loads the
// module's tree, takes teta 45 (then back to 20, so that each iteration
// turns the scene), checks and applies it, the module loads it and
// recomputes, the page is composed again. "first_s" is the first OK of the
// process, "warm_s" the best of the others; no anchor (no other program
// has this panel).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "bench/bench_modules.h"
#include "bench/bench_support.h"
#include "geometry/objects/vpoly.h"
#include "geometry/objects/vrect.h"
#include "geometry/viewmodel/view_model.h"
#include "mapfiles/export/page_export.h"
#include "modules/labels/elevation/elevation_panel_model.h"
#include "modules/labels/elevation/mod_3d.h"

namespace {

constexpr std::uint32_t page_pixels = 1000;

// The hills of elevation_anchor.py's gaussian_grid, cell (i, j) at index
// j n + i.
double grid_value(std::uint32_t n, std::uint32_t i, std::uint32_t j) {
    static constexpr double hills[4][4] = {
        {0.2, 0.3, 50, 0.05}, {0.7, 0.6, 80, 0.08}, {0.45, 0.8, 35, 0.04}, {0.85, 0.15, 65, 0.06}};
    double v = 0;
    for (const auto& h : hills) {
        const double dx = i + 0.5 - h[0] * n, dy = j + 0.5 - h[1] * n, s = h[3] * n;
        v += h[2] * std::exp(-(dx * dx + dy * dy) / (2 * s * s));
    }
    return v;
}

// Numeric data on a grid of unit cells, as a square gridding gives it.
class grid_source : public tq_mod_gen {
public:
    grid_source(dg_mod_group* group, std::uint32_t n) : tq_mod_gen(group), n_(n) {
        set_codes(dg_family::processing, dg_module_type::square_grid);
        map_owned = values_owned = unavailable_owned = true;
    }
    void declare_ports() override {
        tq_mod_gen::declare_ports();
        set_output_type(dg_data_type::numeric);
    }
    bool compute() override {
        clear_results();
        output_map = kel_create<kel_vect_list>();
        const std::uint32_t count = n_ * n_;
        value_count = unavailable_count = count;
        output_values = new_array<double>(count);
        output_unavailable = new_array<std::uint8_t>(count);
        if (!output_map || !output_values || !output_unavailable) return false;
        for (std::uint32_t j = 0; j < n_; ++j) {
            for (std::uint32_t i = 0; i < n_; ++i) {
                auto* cell = kel_create<kel_vrect>();
                if (!cell) return false;
                cell->bounds.set_3d(i, j, 0, i + 1.0, j + 1.0, 0);
                output_map->append_object(cell);
                const std::uint32_t k = j * n_ + i;
                output_values[k] = grid_value(n_, i, j);
                if (minimum_index < 0 || output_values[k] < output_values[minimum_index - 1]) minimum_index = k + 1;
                if (maximum_index < 0 || output_values[k] > output_values[maximum_index - 1]) maximum_index = k + 1;
            }
        }
        build_entities_from_map();
        return true;
    }

private:
    std::uint32_t n_;
};

struct scene_road {
    kel_owned<dg_mod_group> group;
    kel_view_model view;
    tq_mod_3d* scene = nullptr;
    tq_mod_export* page = nullptr;
    tq_mod_dat* data = nullptr;
    tq_mod_map* map = nullptr;
    std::string error;

    // grid > 0: a peak scene of grid x grid cells; 0: the cells' prisms.
    explicit scene_road(std::uint32_t grid) {
        tq_mod_builder& builder = bench_modules().builder;
        group = kel_make<dg_mod_group>();
        group->set_builder(&builder);
        scene = dynamic_cast<tq_mod_3d*>(
            builder.create_module(dg_family::representation, dg_module_type::elevation, group.get(), nullptr));
        page = dynamic_cast<tq_mod_export*>(
            builder.create_module(dg_family::page, dg_module_type::none, group.get(), nullptr));
        bench_require(scene && page, "modules");
        if (grid > 0) {
            auto* source = new grid_source(group.get(), grid);
            bench_require(source->valid && source->on_constructed() && source->link_child(scene), "grid -> scene");
            scene->has_label = true;
        } else {
            const std::string folder = bench_shared_data() + "/cells35k/";
            if (!std::filesystem::exists(folder + "cells35k.shp")) {
                error = "no cells35k in the shared data (set OSTREL_SHARED_DATA)";
                return;
            }
            map = dynamic_cast<tq_mod_map*>(
                builder.create_module(dg_family::map, dg_module_type::none, group.get(), nullptr));
            data = dynamic_cast<tq_mod_dat*>(
                builder.create_module(dg_family::data, dg_module_type::none, group.get(), nullptr));
            bench_require(map && data && map->link_child(data) && data->link_child(scene), "map -> data -> scene");
            map->set_path(bench_native_path(folder + "cells35k.shp").get(), true, nullptr);
            data->set_output_type(dg_data_type::numeric);
            data->set_file_path(bench_native_path(folder + "cells35k_data.txt").get(), true, nullptr);
            data->link_to_file(true);
            data->has_header = true;
            data->column_nb = 1;
        }
        bench_require(scene->link_child(page), "scene -> Displaying");
        view.set_device_area(kel_bounds({0, 0, 0}, {double(page_pixels), double(page_pixels), 0}));
        page->set_view(&view);
    }
    ~scene_road() {
        if (page) page->set_view(nullptr);
        group.reset();
    }
    bool export_png(const std::string& file) {
        kel_bounds whole;
        view.get_full_extent(whole);
        view.set_page_bounds(whole);
        kel_owned<kel_path> png = bench_native_path(file);
        kel_layers_lock lock(view);
        return export_view_as_png(view, page_pixels, page_pixels, *png, view.get_layers());
    }
    // The closed polygons with a value, "value x y x y ..." per line.
    bool write_rings(const std::string& file) {
        std::ofstream out(file);
        const tq_values_view values = data->results().values();
        std::uint32_t position = 0;
        out.precision(17);
        for (const kel_vect_object* o : *map->get_output_map()) {
            const tq_map_position p(++position);
            if (!o->is_poly() || !o->is_closed() || !values.contains(p) || !values.is_available(p)) continue;
            const auto* poly = static_cast<const kel_vpoly*>(o);
            out << values[p];
            for (std::uint32_t k = 0; k < poly->count(); ++k) {
                const kel_vector v = poly->get_point(k);
                out << ' ' << v.x << ' ' << v.y;
            }
            out << '\n';
        }
        return static_cast<bool>(out);
    }
};

// The anchor's whole process, in seconds; -1 when it failed, `why` then
// saying why.
double matplotlib_seconds(const std::string& kind, const std::string& source, double& polygons, std::string& why) {
    const std::string out = bench_temp_folder();
    std::string text;
    const auto t0 = std::chrono::steady_clock::now();
    if (out.empty()) why = "no temporary folder";
    const bool ran = !out.empty() && bench_run_anchor("elevation_anchor.py",
                                                      kind + " " + bench_shell_quoted(source) + " " +
                                                          bench_shell_quoted(out) + " " + std::to_string(page_pixels),
                                                      &text, &why);
    const double whole = bench_seconds_since(t0);
    std::istringstream in(text);
    for (std::string word; in >> word;)
        if (word == "polygons") in >> polygons;
    std::error_code ignored;
    std::filesystem::remove_all(out, ignored);
    return ran ? whole : -1;
}

void run_scene(benchmark::State& state, std::uint32_t grid) {
    scene_road road(grid);
    if (!bench_ready(state, road.error)) return;
    const std::string out = bench_temp_folder();
    double first = -1, warm = 1e30, compute = 1e30;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        // The first run reads the map and the data; then only the scene.
        if (first < 0)
            road.group->run_all();
        else
            road.scene->run();
        const double t_compute = bench_seconds_since(t0);
        road.page->run();
        const bool written = road.export_png(out + "/elevation.png");
        const double t_whole = bench_seconds_since(t0);
        if (!road.scene->is_done() || !road.page->is_done() || !written) {
            state.SkipWithError("the scene, the page or the PNG failed");
            return;
        }
        if (first < 0)
            first = t_whole;
        else
            warm = std::min(warm, t_whole), compute = std::min(compute, t_compute);
    }
    state.counters["polygons"] = road.scene->map_drawing()->count();
    state.counters["first_s"] = first;
    if (warm < 1e30) state.counters["warm_s"] = warm;
    if (compute < 1e30) state.counters["warm_scene_s"] = compute;
    std::string source = std::to_string(grid);
    if (grid == 0) {
        source = out + "/rings.txt";
        if (!road.write_rings(source)) {
            state.SkipWithError("the rings could not be written");
            return;
        }
    }
    double polygons = 0;
    std::string why;
    const double theirs = matplotlib_seconds(grid ? "grid" : "prisms", source, polygons, why);
    std::error_code ignored;
    std::filesystem::remove_all(out, ignored);
    if (theirs <= 0) return bench_yardstick_missing(state, "elevation_anchor.py", why);
    state.counters["anchor_polygons"] = polygons;
    bench_report_anchor(state, theirs, "ours_first_s", first);
}

void BM_elevation_peaks_vs_matplotlib(benchmark::State& state) {
    run_scene(state, static_cast<std::uint32_t>(state.range(0)));
}
BENCHMARK(BM_elevation_peaks_vs_matplotlib)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_elevation_prisms_vs_matplotlib(benchmark::State& state) { run_scene(state, 0); }
BENCHMARK(BM_elevation_prisms_vs_matplotlib)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_elevation_panel_ok_prisms(benchmark::State& state) {
    scene_road road(0);
    if (!bench_ready(state, road.error)) return;
    road.group->run_all();
    if (!road.scene->is_done()) {
        state.SkipWithError("the first scene failed");
        return;
    }
    tq_3d_panel_model model(1u);
    double first = -1, warm = 1e30;
    bool turned = false;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        kel_owned<kel_data_tree> tree(road.scene->save_parameters());
        model.load(tree.get());
        turned = !turned;
        model.teta = turned ? "45" : "20";
        const bool valid = model.validate().empty();
        model.apply();
        const bool loaded = valid && road.scene->load_parameters(tree.get());
        road.scene->run();
        road.page->run();
        const double t = bench_seconds_since(t0);
        if (!loaded || !road.scene->is_done() || !road.page->is_done()) {
            state.SkipWithError("the OK did not recompute");
            return;
        }
        if (first < 0)
            first = t;
        else
            warm = std::min(warm, t);
    }
    state.counters["polygons"] = road.scene->map_drawing()->count();
    state.counters["first_s"] = first;
    if (warm < 1e30) state.counters["warm_s"] = warm;
}
BENCHMARK(BM_elevation_panel_ok_prisms)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
