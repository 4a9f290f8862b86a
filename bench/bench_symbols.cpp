// Proportional symbols: the symbol module sizes, fills and sorts one
// circle per entity of a map already read, over the 35,000 cells of the
// shared synthetic tessellation (map module -> data module (pop) ->
// symbols) and over 100,000 points made in memory (a value each, some
// negative), with the output sorted by area and without. Each iteration
// computes the symbols again (the parents keep their results).
//
// In the same run GDAL does the nearest thing its command-line tools do
// (bench/symbols_anchor.sh): ogr2ogr's SQLite dialect draws ordered
// ST_Buffer(ST_Centroid) circles of the same sizes into a memory layer, from
// the cells' shapefile and from a shapefile of the points (made from a CSV
// before the timing); its copy of the same data
// without the circles is reported beside it, so that the cost of reading
// can be told from that of the circles. The comparison reports both sides'
// best and the ratio (GDAL's time over ours). Without the shared data the
// cells benchmarks skip.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "base/text/string.h"
#include "bench/bench_modules.h"
#include "engine/module/app_module.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoint.h"
#include "modules/symbols/mod_symb.h"

namespace {

constexpr std::uint32_t point_count = 100000;
// The points spread over a 1000 km square, as the cells.
constexpr double square = 1000000.0;

// A value per point: a spread of sizes, one in seven negative.
double point_value(std::uint32_t i) {
    const double v = 1.0 + double((i * 2654435761u) % 100000u);
    return i % 7 == 3 ? -v : v;
}
double point_x(std::uint32_t i) { return double((i * 7919u) % 1000u) * (square / 1000.0) + double(i % 97); }
double point_y(std::uint32_t i) { return double((i / 1000u) % 1000u) * (square / 1000.0) + double(i % 89); }

// 100,000 points with their ids and values, as numeric data of its own map.
class point_data : public tq_mod_gen {
public:
    explicit point_data(dg_mod_group* group) : tq_mod_gen(group) {
        set_codes(dg_family::data, dg_module_type::none);
        map_owned = values_owned = unavailable_owned = true;
    }
    void declare_ports() override {
        tq_mod_gen::declare_ports();
        set_output_type(dg_data_type::numeric);
    }
    bool compute() override {
        clear_results();
        output_map = kel_create<kel_vect_list>();
        output_values = new_array<double>(point_count);
        output_unavailable = new_array<std::uint8_t>(point_count);
        if (!output_map || !output_values || !output_unavailable) return false;
        value_count = unavailable_count = point_count;
        for (std::uint32_t i = 0; i < point_count; ++i) {
            kel_vpoint* p = kel_create<kel_vpoint>();
            if (!p) return false;
            p->position = kel_vector{point_x(i), point_y(i), 0};
            p->bounds.set_2d(p->position.x, p->position.y, p->position.x, p->position.y);
            const std::string id = "P" + std::to_string(i);
            kel_string text(id.c_str());
            p->set_id(&text);
            output_map->append_object(p);
            output_values[i] = point_value(i);
            if (minimum_index < 0 || output_values[i] < output_values[minimum_index - 1])
                minimum_index = std::int32_t(i + 1);
            if (maximum_index < 0 || output_values[i] > output_values[maximum_index - 1])
                maximum_index = std::int32_t(i + 1);
        }
        build_entities_from_map();
        return true;
    }
};

// A diagram ending in the symbols, its parents run once.
struct symbol_road {
    kel_owned<dg_mod_group> group;
    tq_mod_symb* symb = nullptr;
    std::string error;

    explicit symbol_road(bool cells) {
        tq_mod_builder& builder = bench_modules().builder;
        group = kel_make<dg_mod_group>();
        group->set_builder(&builder);
        symb = dynamic_cast<tq_mod_symb*>(
            builder.create_module(dg_family::representation, dg_module_type::symbols, group.get(), nullptr));
        bench_require(symb != nullptr, "symbols module");
        symb->prj_show_caption = false;
        tq_mod_gen* values = nullptr;
        if (cells) {
            const std::string folder = bench_shared_data() + "/cells35k/";
            if (!std::filesystem::exists(folder + "cells35k.shp")) {
                error = "no cells35k in the shared data (set OSTREL_SHARED_DATA)";
                return;
            }
            auto* map = dynamic_cast<tq_mod_map*>(
                builder.create_module(dg_family::map, dg_module_type::none, group.get(), nullptr));
            auto* dat = dynamic_cast<tq_mod_dat*>(
                builder.create_module(dg_family::data, dg_module_type::none, group.get(), nullptr));
            bench_require(map && dat && map->can_feed(dat) && map->link_child(dat), "map -> data");
            map->set_path(bench_native_path(folder + "cells35k.shp").get(), true, nullptr);
            dat->set_output_type(dg_data_type::numeric);
            dat->set_file_path(bench_native_path(folder + "cells35k_data.txt").get(), true, nullptr);
            dat->link_to_file(true);
            dat->has_header = true;
            dat->column_nb = 1;  // pop
            values = dat;
        } else {
            values = new point_data(group.get());
            bench_require(values->valid && values->on_constructed(), "points");
        }
        bench_require(values->can_feed(symb) && values->link_child(symb), "data -> symbols");
        values->run();
        if (!values->is_done()) error = "the data failed";
    }
    ~symbol_road() { group.reset(); }
};

struct gdal_figures {
    double seconds = -1, copy = -1, features = 0;
    std::string why = "it did not run";  // why it did not run
};

gdal_figures run_anchor(const std::string& arguments) {
    gdal_figures g;
    bool ok = false;
    auto figures = bench_command_figures(
        bench_shell_quoted(std::string(OSTREL_BENCH_SOURCE) + "/symbols_anchor.sh") + " " + arguments, ok, &g.why,
        "seconds");
    if (!ok) return g;
    g.seconds = figures["seconds"];
    g.copy = figures["copy_seconds"];
    g.features = figures["features"];
    return g;
}

// The anchors' figures, run once per program: best of three.
const gdal_figures& gdal_cells() {
    static const gdal_figures figures = [] {
        const std::string shp = bench_shared_data() + "/cells35k/cells35k.shp";
        if (!std::filesystem::exists(shp)) return gdal_figures();
        // The size the module gives: the larger side of the map / 20.
        return run_anchor("'" + shp + "' cells35k pop " + std::to_string(square / 20) + " 3");
    }();
    return figures;
}

const gdal_figures& gdal_points() {
    static const gdal_figures figures = [] {
        const std::string folder = bench_temp_folder();
        if (folder.empty()) return gdal_figures();
        const std::string csv = folder + "/points.csv";
        {
            std::ofstream out(csv);
            out << "id,x,y,v\n";
            out.precision(17);
            for (std::uint32_t i = 0; i < point_count; ++i)
                out << 'P' << i << ',' << point_x(i) << ',' << point_y(i) << ',' << point_value(i) << '\n';
        }
        // The points as a shapefile, as the cells come (not timed).
        const std::string shp = folder + "/points.shp";
        const std::string convert = "ogr2ogr -f 'ESRI Shapefile' '" + shp + "' '" + csv +
                                    "' -oo X_POSSIBLE_NAMES=x -oo Y_POSSIBLE_NAMES=y -oo AUTODETECT_TYPE=YES";
        gdal_figures g;
        if (const int status = std::system(convert.c_str()); status == 0)
            g = run_anchor("'" + shp + "' points v " + std::to_string(square / 20) + " 3");
        else
            g.why = "ogr2ogr could not make its points: " + bench_wait_failure(status);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        return g;
    }();
    return figures;
}

// Arguments: 0 the cells, 1 the points; sorting off (0) or on (1).
void BM_symbols_vs_gdal(benchmark::State& state) {
    const bool cells = state.range(0) == 0;
    symbol_road road(cells);
    if (!road.error.empty()) {
        state.SkipWithError(road.error.c_str());
        return;
    }
    road.symb->size_sorting = state.range(1) != 0;
    double ours = 1e30;
    std::uint32_t drawn = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        road.symb->run();
        ours = std::min(ours, bench_seconds_since(t0));
        if (!road.symb->is_done()) {
            state.SkipWithError("the symbols failed");
            return;
        }
        drawn = road.symb->map_drawing()->count();
    }
    state.counters["ours_s"] = ours;
    state.counters["symbols"] = drawn;
    const gdal_figures& theirs = cells ? gdal_cells() : gdal_points();
    if (theirs.seconds <= 0) return bench_yardstick_missing(state, "symbols_anchor.sh", theirs.why);
    state.counters["gdal_s"] = theirs.seconds;
    state.counters["gdal_copy_s"] = theirs.copy;
    state.counters["gdal_features"] = theirs.features;
    state.counters["ratio"] = theirs.seconds / ours;
    state.counters["ratio_without_read"] = (theirs.seconds - theirs.copy) / ours;
}
BENCHMARK(BM_symbols_vs_gdal)
    ->ArgNames({"points", "sorted"})
    ->Args({0, 1})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace
