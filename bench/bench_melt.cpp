// Melting classes into zones. The 35,000 cells of the shared tessellation
// in five classes of density (equal counts) are melted class by class as
// the melt module does (its default rule: exact, at the tolerance of the
// class's width plus height); a grid of 316 x 316 unit cells (99,856) in
// seven classes of a smooth field (equal counts) is melted as the isolines
// module does, then smoothed. In the same run GEOS unions the same classes
// (shapely's unary_union) and GDAL polygonizes the same grid, 4-connected
// (gdal.Polygonize, what gdal_polygonize.py calls), both through
// bench/merge_anchor.py: the Anchors benchmark reports both sides' best
// times, our time over theirs, the pieces each gives and the difference of
// the areas inside the outer outlines. Building the lists is not timed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "engine/module/results_view.h"
#include "geometry/algorithms/smooth_borders.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoly.h"
#include "geometry/objects/vrect.h"
#include "modules/spatial/melt/melt_classes.h"
#include "modules/spatial/melt/mod_isolin.h"
#include "modules/spatial/spatial_rules.h"

namespace {

constexpr int density_classes = 5;
constexpr int grid_side = 316;
constexpr int grid_classes = 7;

const bench_library_tables tables;

// Class numbers 1..n of equal counts by the values' rank.
std::vector<std::int32_t> equal_count_classes(const std::vector<double>& values, int n) {
    std::vector<std::size_t> order(values.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return values[a] < values[b]; });
    std::vector<std::int32_t> classes(values.size());
    for (std::size_t r = 0; r < order.size(); ++r) classes[order[r]] = std::int32_t(r * n / order.size()) + 1;
    return classes;
}

struct cells_data : bench_anchor_cells {
    std::vector<std::int32_t> classes;
};

cells_data* load_cells() {
    auto* d = new cells_data;
    if (!d->prepare("merge_anchor.py", "1")) return d;
    const std::vector<double> density = bench_table_column(bench_shared_data() + "/cells35k/cells35k_data.txt", 3);
    if (density.size() != d->rings.size()) {
        d->error = "the densities do not match the cells";
        return d;
    }
    d->classes = equal_count_classes(density, density_classes);
    std::ofstream(d->folder + "/classes.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(d->classes.data()), std::streamsize(d->classes.size() * 4));
    return d;
}

const cells_data& cells() {
    static const std::unique_ptr<cells_data> data(load_cells());
    return *data;
}

// The grid's classes, row by row from the bottom, and the grid file the
// anchor reads.
struct grid_data {
    std::vector<std::int32_t> classes;
    std::string folder;
    grid_data() {
        std::mt19937 random(128);
        std::uniform_real_distribution<double> place(0, grid_side), spread(15, 60), weight(-1, 1);
        struct bump {
            double x, y, s, a;
        };
        std::vector<bump> bumps;
        for (int i = 0; i < 24; ++i) bumps.push_back({place(random), place(random), spread(random), weight(random)});
        std::vector<double> field;
        for (int r = 0; r < grid_side; ++r)
            for (int c = 0; c < grid_side; ++c) {
                double v = 0;
                for (const bump& b : bumps)
                    v += b.a * std::exp(-((c + 0.5 - b.x) * (c + 0.5 - b.x) + (r + 0.5 - b.y) * (r + 0.5 - b.y)) /
                                        (2 * b.s * b.s));
                field.push_back(v);
            }
        classes = equal_count_classes(field, grid_classes);
        folder = bench_temp_folder();
        std::vector<std::uint8_t> bytes(classes.begin(), classes.end());
        std::ofstream(folder + "/grid.bin", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    ~grid_data() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

const grid_data& grid() {
    static const grid_data data;
    return data;
}

struct outcome {
    double polygons = 0;
    double area = 0;
    bool failed = false;
};

outcome measure(const kel_vect_list& map) {
    outcome o;
    for (const kel_vect_object* p : map) {
        o.polygons += 1;
        o.area += p->compute_surface();
    }
    return o;
}

// ---- the density classes: one list of copies per class, built untimed

using list_set = std::vector<kel_owned_vect_list>;

list_set class_lists(const cells_data& d) {
    list_set lists;
    for (int c = 0; c < density_classes; ++c) lists.emplace_back(kel_create<kel_vect_list>());
    for (std::size_t k = 0; k < d.rings.size(); ++k) {
        kel_vpoly* p = kel_create<kel_vpoly>();
        (void)p->add_points_xy(d.rings[k].data(), static_cast<std::uint32_t>(d.rings[k].size() / 2));
        (void)lists[std::size_t(d.classes[k]) - 1]->append_or_discard(p);
    }
    return lists;
}

// The melt module's loop over its classes.
outcome melt_classes(list_set& lists, kel_vect_list& out) {
    tq_melt_result result;
    tq_melt_strings strings;
    tq_melt_number_classes(std::uint32_t(lists.size()), strings);
    for (std::size_t c = 0; c < lists.size(); ++c) {
        const tq_melt_rule rule{.tolerance = tq_spatial_scale(*lists[c]), .untangle_first = false, .exact = true};
        tq_melt_next_class(*lists[c], strings.id_of(std::uint32_t(c + 1)), "", rule, out, result);
    }
    outcome o = measure(out);
    for (const auto& zones : result.zones) o.failed = o.failed || zones.empty();
    return o;
}

// ---- the grid: its cells as rectangles, built untimed

struct grid_input {
    kel_owned_vect_list cells{kel_create<kel_vect_list>()};
    std::vector<std::uint8_t> flags;
    grid_input() {
        for (int r = 0; r < grid_side; ++r)
            for (int c = 0; c < grid_side; ++c) {
                auto* cell = kel_create<kel_vrect>();
                kel_bounds box;
                box.set_corners(c, r, c + 1, r + 1);
                cell->set_box(box);
                (void)cells->append_or_discard(cell);
            }
        cells->update_bounds();
        flags.assign(grid().classes.size(), 0);
    }
    tq_classes_view classes() const {
        const auto n = std::uint32_t(grid().classes.size());
        return {grid().classes.data(), n, flags.data(), n};
    }
};

const grid_input& grid_cells() {
    static const grid_input input;
    return input;
}

// The isolines' melt, and with `smooth` their smoothing.
outcome melt_grid(kel_vect_list& out, bool smooth) {
    tq_melt_result result;
    tq_melt_strings strings;
    tq_melt_number_classes(grid_classes, strings);
    const grid_input& in = grid_cells();
    tq_isolin_melt_cells(*in.cells, in.classes(), grid_classes, strings, tq_spatial_scale(*in.cells), out, result);
    if (smooth) smooth_polygon_borders(&out, tq_spatial_scale(out), false);
    return measure(out);
}

kel_owned_vect_list empty_map() { return kel_owned_vect_list(kel_create<kel_vect_list>()); }

void MeltDensityClasses(benchmark::State& state) {
    if (!cells().error.empty()) {
        state.SkipWithError(cells().error.c_str());
        return;
    }
    outcome last;
    for (auto _ : state) {
        state.PauseTiming();
        list_set lists = class_lists(cells());
        kel_owned_vect_list out = empty_map();
        state.ResumeTiming();
        last = melt_classes(lists, *out);
    }
    if (last.failed) state.SkipWithError("a class gave nothing");
    state.counters["polygons"] = last.polygons;
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * cells().rings.size()));
}

void IsolinesGrid(benchmark::State& state) {
    const bool smooth = state.range(0) != 0;
    outcome last;
    for (auto _ : state) {
        state.PauseTiming();
        kel_owned_vect_list out = empty_map();
        state.ResumeTiming();
        last = melt_grid(*out, smooth);
    }
    state.counters["zones"] = last.polygons;
    state.SetLabel(smooth ? "melted and smoothed" : "melted");
    state.SetItemsProcessed(state.iterations() * grid_side * grid_side);
}

// Best of `repeat` runs of the work on fresh inputs.
double best_seconds(int repeat, const std::function<outcome()>& work, outcome& result) {
    double best = INFINITY;
    for (int i = 0; i < repeat; ++i) {
        const auto start = std::chrono::steady_clock::now();
        result = work();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

// GEOS and GDAL on the same classes, and ours once more the same way
// (best of the same number of runs, building untimed).
void Anchors(benchmark::State& state) {
    constexpr int repeat = 3;
    if (!cells().error.empty()) return bench_yardstick_missing(state, "merge_anchor.py", cells().error);
    outcome melt, isolines;
    double melt_s = INFINITY, isolines_s = INFINITY;
    for (int i = 0; i < repeat; ++i) {
        list_set lists = class_lists(cells());
        kel_owned_vect_list out = empty_map();
        melt_s = std::min(melt_s, best_seconds(
                                      1, [&] { return melt_classes(lists, *out); }, melt));
        kel_owned_vect_list zones = empty_map();
        isolines_s = std::min(isolines_s, best_seconds(
                                              1, [&] { return melt_grid(*zones, false); }, isolines));
    }
    for (auto _ : state) {
        state.counters["melt_ours_ms"] = melt_s * 1e3;
        state.counters["grid_ours_ms"] = isolines_s * 1e3;
        std::string union_out, polygonize_out, why;
        const std::string repeats = std::to_string(repeat);
        if (!bench_run_anchor("merge_anchor.py", "classes " + bench_shell_quoted(cells().folder) + " " + repeats,
                              &union_out, &why))
            return bench_yardstick_missing(state, "merge_anchor.py classes (GEOS)", why);
        if (!bench_run_anchor("merge_anchor.py",
                              "polygonize " + bench_shell_quoted(grid().folder) + " " + repeats + " " +
                                  std::to_string(grid_side) + " " + std::to_string(grid_side),
                              &polygonize_out, &why))
            return bench_yardstick_missing(state, "merge_anchor.py polygonize (GDAL)", why);
        double geos_s = 0, geos_polygons = 0, geos_area = 0, gdal_s = 0, gdal_polygons = 0, gdal_area = 0;
        if (std::sscanf(union_out.c_str(), "classes %lf %lf %lf", &geos_s, &geos_polygons, &geos_area) != 3 ||
            std::sscanf(polygonize_out.c_str(), "polygonize %lf %lf %lf", &gdal_s, &gdal_polygons, &gdal_area) != 3) {
            state.SkipWithError("unexpected anchor output");
            break;
        }
        state.counters["melt_geos_ms"] = geos_s * 1e3;
        state.counters["melt_ratio"] = melt_s / geos_s;
        state.counters["melt_polygons"] = melt.polygons;
        state.counters["melt_polygons_geos"] = geos_polygons;
        state.counters["melt_area_rel_diff"] = std::fabs(melt.area - geos_area) / geos_area;
        state.counters["grid_gdal_ms"] = gdal_s * 1e3;
        state.counters["grid_ratio"] = isolines_s / gdal_s;
        state.counters["grid_polygons"] = isolines.polygons;
        state.counters["grid_polygons_gdal"] = gdal_polygons;
        state.counters["grid_area_rel_diff"] = std::fabs(isolines.area - gdal_area) / gdal_area;
        state.SetIterationTime(geos_s + gdal_s);
    }
}

BENCHMARK(MeltDensityClasses)->Unit(benchmark::kMillisecond);
BENCHMARK(IsolinesGrid)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Anchors)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
