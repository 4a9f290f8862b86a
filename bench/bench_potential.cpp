// The potential grid on 3,000 polygons of the shared synthetic tessellation
// (cells35k, the first 3,000 in file order, valued 1 + (i - 1) mod 100 as
// relative data) with two networks of 1,000 seeded polylines (attractive
// and repulsive), in both cell sizes (35 and 90 cells along the larger
// side): the whole grid computation (cells, cell values, distances,
// potential, smoothing, classes, class outlines), the best of three, with
// the cell values alone beside it.
//
// Anchor, in the same run (bench/potential_anchor.sh): R's sf on the same
// polygons and networks, st_interpolate_aw into a grid of the same cell
// size and st_distance from the cells' centroids to each network; ratio =
// the anchor's work over our cell values (what both compute), and
// the whole grid beside it. Without the shared data the benchmark skips.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_modules.h"
#include "bench/bench_support.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoly.h"
#include "mapfiles/import/map_import.h"
#include "modules/spatial/potential/potential_grid.h"

namespace {

constexpr std::uint32_t polygon_count = 3000;

struct map_free {
    void operator()(kel_vect_list* map) const {
        if (!map) return;
        map->delete_all();
        kel_object::discard(map);
    }
};
using owned_map = std::unique_ptr<kel_vect_list, map_free>;

// The Park-Miller generator, as the anchor draws it.
struct park_miller {
    double state;
    double next() {
        state = std::fmod(16807.0 * state, 2147483647.0);
        return state / 2147483647.0;
    }
};

// 1,000 polylines of 4 vertices in the box: a start inside its central 90 %,
// then three steps of up to 2.5 % of its sides each way, kept inside.
owned_map make_network(const kel_bounds& box, double seed) {
    owned_map map(kel_create<kel_vect_list>());
    park_miller u{seed};
    const double w = box.width(), h = box.height();
    for (int i = 0; i < 1000; ++i) {
        double x = box.min.x + w * (0.05 + 0.9 * u.next());
        double y = box.min.y + h * (0.05 + 0.9 * u.next());
        std::vector<double> xy{x, y};
        for (int k = 0; k < 3; ++k) {
            x = std::min(std::max(x + (u.next() - 0.5) * w * 0.05, box.min.x), box.max.x);
            y = std::min(std::max(y + (u.next() - 0.5) * h * 0.05, box.min.y), box.max.y);
            xy.push_back(x);
            xy.push_back(y);
        }
        auto* line = kel_create<kel_vpoly>();
        bench_require(line && line->add_points_xy(xy.data(), 4) && map->append_or_discard(line), "network line");
    }
    map->update_bounds();
    return map;
}

struct potential_inputs {
    owned_map polygons, attractive, repulsive;
    std::vector<double> values;
    std::vector<std::uint8_t> flags;
    std::vector<const kel_vect_object*> objects;
    std::string error;

    potential_inputs() {
        const std::string shapefile = bench_shared_data() + "/cells35k/cells35k.shp";
        if (!std::filesystem::exists(shapefile)) {
            error = "no cells35k in the shared data (set OSTREL_SHARED_DATA)";
            return;
        }
        (void)bench_modules();  // the libraries started
        kel_owned<kel_path> path = bench_native_path(shapefile);
        kel_map_import import;
        kel_error sink;
        polygons.reset(
            import.read_map_file({.path = path.get(), .id_column = 1, .name_column = 1}, &sink).list.release());
        bench_require(polygons != nullptr, "cells35k");
        // The first polygons only.
        while (polygons->count() > polygon_count) {
            kel_list_node* last = polygons->last_node();
            kel_object::discard(kel_vect_list::get_node_data(last));
            polygons->remove_node(last);
        }
        polygons->update_bounds();
        for (std::uint32_t i = 0; i < polygons->count(); ++i) values.push_back(1.0 + i % 100);
        flags.assign(values.size(), 0);
        attractive = make_network(polygons->bounds, 12345);
        repulsive = make_network(polygons->bounds, 54321);
        for (const kel_vect_list* map : {polygons.get(), attractive.get(), repulsive.get()})
            for (const kel_vect_object* o : *map) objects.push_back(o);
    }

    std::vector<tq_potential_input> inputs() const {
        return {{tq_agbef_type::relative, 1.0, true, polygons.get(), values, flags},
                {tq_agbef_type::attractive, 1.0, false, attractive.get(), {}, {}},
                {tq_agbef_type::repulsive, 1.0, false, repulsive.get(), {}, {}}};
    }
};

const potential_inputs& shared_inputs() {
    static const potential_inputs inputs;
    return inputs;
}

void BM_potential_grid_vs_sf(benchmark::State& state) {
    const bool quick = state.range(0) == 35;
    state.SetLabel(quick ? "quick (35 cells a side)" : "standard (90 cells a side)");
    const potential_inputs& in = shared_inputs();
    if (!bench_ready(state, in.error)) return;
    kel_bounds bounds = in.polygons->bounds;
    bounds.extend_to_bounds(in.attractive->bounds);
    bounds.extend_to_bounds(in.repulsive->bounds);
    const tq_potential_frame frame = tq_potential_frame_of(bounds, quick, tq_action_ray::medium);
    const std::vector<tq_potential_input> inputs = in.inputs();
    const tq_potential_watch watch;
    double values_s = 1e30, whole_s = 1e30, cells = 0, outlines = 0;
    for (auto _ : state) {
        for (int run = 0; run < 3; ++run) {
            tq_potential_grid grid;
            const auto start = std::chrono::steady_clock::now();
            bench_require(grid.build_grid(in.objects, *in.polygons, frame, 3, watch) == tq_potential_failure::none &&
                              grid.compute_cell_values(inputs, watch) == tq_potential_failure::none,
                          "cell values");
            values_s = std::min(values_s, bench_seconds_since(start));
            grid.combine(inputs);
            grid.smooth();
            bench_require(grid.classify_cells(watch) == tq_potential_failure::none &&
                              grid.build_class_polygons(watch) == tq_potential_failure::none,
                          "classes");
            whole_s = std::min(whole_s, bench_seconds_since(start));
            cells = grid.cells()->count();
            outlines = grid.class_polygons()->count();
        }
    }
    state.counters["cells"] = cells;
    state.counters["outlines"] = outlines;
    state.counters["grid_s"] = whole_s;
    bool ok = false;
    const auto figures = bench_command_figures(
        bench_anchor_command("potential_anchor.sh", {bench_shared_data() + "/cells35k/cells35k.shp",
                                                     std::to_string(polygon_count), std::to_string(state.range(0))}),
        ok);
    if (!ok || !figures.count("work_s")) {
        state.counters["values_s"] = values_s;
        return;
    }
    bench_report_anchor(state, figures.at("work_s"), "values_s", values_s);
    state.counters["anchor_aw_s"] = figures.count("aw_s") ? figures.at("aw_s") : 0;
    state.counters["anchor_distance_s"] = figures.count("distance_s") ? figures.at("distance_s") : 0;
}
BENCHMARK(BM_potential_grid_vs_sf)->Arg(35)->Arg(90)->ArgName("side")->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
