// Symbol clouds over the 35,000 cells of the shared synthetic tessellation:
// map module -> three inputs of 8, 10 and 12 symbols per cell (about 10^6
// symbols) -> Clouds (legend built) -> Displaying, and the page exported
// as a 1000 x 1000 PNG. The parents run once; each iteration places the
// symbols again (seeded scatter), composes the page and writes the PNG,
// each step timed.
//
// In the same run R's sf places the same counts with st_sample
// (bench/clouds_anchor.py); the ratio is its st_sample time over our best
// compute time (both warm, the inputs read before); the anchor's whole
// process time is reported beside it. Without the shared data the
// benchmark skips.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>

#include "bench/bench_modules.h"
#include "bench/bench_support.h"
#include "geometry/algorithms/scatter_hull.h"
#include "geometry/viewmodel/view_model.h"
#include "mapfiles/export/page_export.h"
#include "modules/labels/cloud/mod_cloud.h"

namespace {

constexpr std::uint32_t page_pixels = 1000;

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

struct cloud_road {
    kel_owned<dg_mod_group> group;
    kel_view_model view;
    tq_mod_cloud* cloud = nullptr;
    tq_mod_export* page = nullptr;
    std::string folder;
    std::string error;

    cloud_road() {
        tq_mod_builder& builder = bench_modules().builder;
        group = kel_make<dg_mod_group>();
        group->set_builder(&builder);
        folder = bench_shared_data() + "/cells35k/";
        if (!std::filesystem::exists(folder + "cells35k.shp")) {
            error = "no cells35k in the shared data (set OSTREL_SHARED_DATA)";
            return;
        }
        auto* map = dynamic_cast<tq_mod_map*>(
            builder.create_module(dg_family::map, dg_module_type::none, group.get(), nullptr));
        cloud = dynamic_cast<tq_mod_cloud*>(
            builder.create_module(dg_family::representation, dg_module_type::clouds, group.get(), nullptr));
        page = dynamic_cast<tq_mod_export*>(
            builder.create_module(dg_family::page, dg_module_type::none, group.get(), nullptr));
        bench_require(map && cloud && page, "modules");
        map->set_path(bench_native_path(folder + "cells35k.shp").get(), true, nullptr);
        for (const double value : {8.0, 10.0, 12.0}) {
            auto* data = new per_cell(group.get(), value);
            bench_require(data->valid && data->on_constructed() && map->link_child(data) && data->link_child(cloud),
                          "map -> data -> clouds");
        }
        bench_require(cloud->link_child(page), "clouds -> Displaying");
        view.set_device_area(kel_bounds({0, 0, 0}, {double(page_pixels), double(page_pixels), 0}));
        page->set_view(&view);
        scatter_set_seed(5);
        group->run_all();
        if (!page->is_done()) error = "the diagram failed";
    }
    ~cloud_road() {
        scatter_set_seed(0);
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
};

struct sf_figures {
    double seconds = -1, points = 0, process = -1;
};

sf_figures sf_sample(const std::string& folder) {
    sf_figures f;
    std::string text;
    if (!bench_run_anchor("clouds_anchor.py", bench_shell_quoted(folder + "cells35k.shp"), &text)) return f;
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
    cloud_road road;
    if (!bench_ready(state, road.error)) return;
    const std::string out = bench_temp_folder();
    double compute = 1e30, compose = 1e30, png = 1e30;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        road.cloud->run();
        const double t_compute = bench_seconds_since(t0);
        const auto t1 = std::chrono::steady_clock::now();
        road.page->run();
        const double t_compose = bench_seconds_since(t1);
        const auto t2 = std::chrono::steady_clock::now();
        const bool written = road.export_png(out + "/clouds.png");
        const double t_png = bench_seconds_since(t2);
        if (!road.cloud->is_done() || !road.page->is_done() || !written) {
            state.SkipWithError("the clouds, the page or the PNG failed");
            return;
        }
        compute = std::min(compute, t_compute);
        compose = std::min(compose, t_compose);
        png = std::min(png, t_png);
    }
    state.counters["symbols"] = road.cloud->map_drawing()->count();
    state.counters["compose_s"] = compose;
    state.counters["png_s"] = png;
    std::error_code ignored;
    std::filesystem::remove_all(out, ignored);
    const sf_figures sf = sf_sample(road.folder);
    if (sf.seconds <= 0) {
        state.SkipWithError("the sf anchor failed");
        return;
    }
    state.counters["sf_points"] = sf.points;
    state.counters["sf_process_s"] = sf.process;
    bench_report_anchor(state, sf.seconds, "compute_legend_s", compute);
}
BENCHMARK(BM_clouds_vs_sf)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
