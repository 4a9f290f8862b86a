// Pie slices over the 35,000 cells of the shared synthetic tessellation:
// map module -> three data modules (pop, area_km2, density) -> Pie slices
// (proportional pies, legend built) -> Displaying, and the page exported as
// a 1000 x 1000 PNG. The parents run once; each iteration computes the pies
// and their legend again, composes the page and writes the PNG, each step
// timed.
//
// In the same run matplotlib draws the same 35,000 pies of three Wedges
// into a PNG of the same size (bench/pies_anchor.py); the ratio is its best
// time over our best whole time. Without the shared data the benchmark
// skips.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>

#include "bench/bench_modules.h"
#include "bench/bench_support.h"
#include "geometry/viewmodel/view_model.h"
#include "mapfiles/export/page_export.h"
#include "modules/charts/pie/mod_pie.h"

namespace {

constexpr std::uint32_t page_pixels = 1000;

struct pie_road {
    kel_owned<dg_mod_group> group;
    kel_view_model view;
    tq_mod_pie* pie = nullptr;
    tq_mod_export* page = nullptr;
    std::string folder;
    std::string error;

    pie_road() {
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
        pie = dynamic_cast<tq_mod_pie*>(
            builder.create_module(dg_family::representation, dg_module_type::pies, group.get(), nullptr));
        page = dynamic_cast<tq_mod_export*>(
            builder.create_module(dg_family::page, dg_module_type::none, group.get(), nullptr));
        bench_require(map && pie && page, "modules");
        map->set_path(bench_native_path(folder + "cells35k.shp").get(), true, nullptr);
        for (const std::int16_t column : {1, 2, 3}) {
            auto* dat = dynamic_cast<tq_mod_dat*>(
                builder.create_module(dg_family::data, dg_module_type::none, group.get(), nullptr));
            bench_require(dat && map->link_child(dat) && dat->link_child(pie), "map -> data -> pies");
            dat->set_output_type(dg_data_type::numeric);
            dat->set_file_path(bench_native_path(folder + "cells35k_data.txt").get(), true, nullptr);
            dat->link_to_file(true);
            dat->has_header = true;
            dat->column_nb = column;
        }
        bench_require(pie->link_child(page), "pies -> Displaying");
        pie->proportionnal = true;
        view.set_device_area(kel_bounds({0, 0, 0}, {double(page_pixels), double(page_pixels), 0}));
        page->set_view(&view);
        group->run_all();
        if (!page->is_done()) error = "the diagram failed";
    }
    ~pie_road() {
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

double matplotlib_seconds(const std::string& folder, double& wedges) {
    const std::string out = bench_temp_folder();
    std::string text;
    if (out.empty() || !bench_run_anchor("pies_anchor.py",
                                         bench_shell_quoted(folder + "cells35k.shp") + " " +
                                             bench_shell_quoted(folder + "cells35k_data.txt") + " " +
                                             bench_shell_quoted(out) + " " + std::to_string(page_pixels) + " 3",
                                         &text))
        return -1;
    std::istringstream in(text);
    double seconds = -1;
    for (std::string word; in >> word;) {
        if (word == "seconds")
            in >> seconds;
        else if (word == "wedges")
            in >> wedges;
    }
    std::error_code ignored;
    std::filesystem::remove_all(out, ignored);
    return seconds;
}

void BM_pies_vs_matplotlib(benchmark::State& state) {
    pie_road road;
    if (!bench_ready(state, road.error)) return;
    const std::string out = bench_temp_folder();
    double compute = 1e30, compose = 1e30, png = 1e30, whole = 1e30;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        road.pie->run();
        const double t_compute = bench_seconds_since(t0);
        const auto t1 = std::chrono::steady_clock::now();
        road.page->run();
        const double t_compose = bench_seconds_since(t1);
        const auto t2 = std::chrono::steady_clock::now();
        const bool written = road.export_png(out + "/pies.png");
        const double t_png = bench_seconds_since(t2);
        if (!road.pie->is_done() || !road.page->is_done() || !written) {
            state.SkipWithError("the pies, the page or the PNG failed");
            return;
        }
        compute = std::min(compute, t_compute);
        compose = std::min(compose, t_compose);
        png = std::min(png, t_png);
        whole = std::min(whole, t_compute + t_compose + t_png);
    }
    state.counters["pies"] = road.pie->map_drawing()->count();
    state.counters["compute_legend_s"] = compute;
    state.counters["compose_s"] = compose;
    state.counters["png_s"] = png;
    double wedges = 0;
    const double theirs = matplotlib_seconds(road.folder, wedges);
    std::error_code ignored;
    std::filesystem::remove_all(out, ignored);
    if (theirs <= 0) {
        state.SkipWithError("the matplotlib anchor failed");
        return;
    }
    state.counters["wedges"] = wedges;
    bench_report_anchor(state, theirs, "ours_s", whole);
}
BENCHMARK(BM_pies_vs_matplotlib)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
