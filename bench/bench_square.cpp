// Square gridding over the 35,000 cells of the shared synthetic
// tessellation (a square of 1,000 km, planar): map module -> a column of
// the cells' table -> Squarying, the grid aligned on the map's square
// (origin at half a cell), six cases:
//  - density/10k, density/100k: the density (relative data, area-weighted
//    means) into 100 x 100 and 316 x 316 cells, against R's sf
//    st_interpolate_aw(extensive = FALSE) on the same cells;
//  - pop/10k, pop/100k: the population (absolute data, shares of the
//    quantities) likewise, against st_interpolate_aw(extensive = TRUE);
//  - interpolated/gstat, interpolated/gdal_grid: the population at the
//    cells' centroids interpolated (6 neighbours, power 3, no margin) into
//    the 100 x 100 cells, against R's gstat idw (idp 3, nmax 6) and
//    GDAL's gdal_grid (invdistnn) on the same centres.
// The anchors are bench/square_anchor.sh.
//
// The headline is the first run in a new process (bench_process.h), from
// the files to the grid made (read: the map and the column; compute: the
// grid), against the anchor's whole process, in turns, in the same run;
// ratio = the anchor's median process over ours. Beside it, named so,
// anchor_work_s, the anchor's own timing of its work (reading and start-up
// left out), and the warm compute in this process, the least of three.
// An anchor process over five minutes runs twice only. Without the shared
// data the benchmarks skip.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_modules.h"
#include "bench/bench_process.h"
#include "bench/bench_support.h"
#include "modules/spatial/square/mod_square.h"

namespace {

constexpr const char* first_run_variable = "OSTREL_BENCH_SQUARE_RUN";
constexpr double extent = 1e6;  // the shared cells' square
constexpr double anchor_long_s = 300;

struct square_case {
    const char* label;
    std::int16_t column;  // of cells35k_data.txt: pop 1, density 3
    bool absolute;
    bool interpolated;
    int side;  // cells per side
    // The anchor's mode and its arguments after the side.
    const char* anchor;
    std::vector<std::string> anchor_tail;
};

const square_case cases[] = {
    {"density/10k", 3, false, false, 100, "aw", {"density", "FALSE"}},
    {"density/100k", 3, false, false, 316, "aw", {"density", "FALSE"}},
    {"pop/10k", 1, true, false, 100, "aw", {"pop", "TRUE"}},
    {"pop/100k", 1, true, false, 316, "aw", {"pop", "TRUE"}},
    {"interpolated/gstat", 1, true, true, 100, "idw", {}},
    {"interpolated/gdal_grid", 1, true, true, 100, "gdal_grid", {}},
};

struct square_diagram : bench_cells_diagram {
    explicit square_diagram(const square_case& c) : bench_cells_diagram(dg_module_type::square_grid) {
        if (!error.empty()) return;
        add_cell_columns({c.column});
        tq_square_settings s;
        s.is_auto_size = s.is_auto_origin = false;
        s.size = extent / c.side;
        s.origin = kel_vector(s.size / 2, s.size / 2, 0);
        s.data_abs = c.absolute;
        s.with_interpol = c.interpolated;
        s.margin_percent = 0;
        chart_as<tq_mod_square>()->set_settings(s);
    }
    double cells() const {
        const kel_vect_list* grid = chart_as<tq_mod_square>()->get_output_map();
        return grid ? double(grid->count()) : 0;
    }
};

// The child's task: the case's number.
int first_run_child(const std::string& task) {
    const square_case& c = cases[std::strtoul(task.c_str(), nullptr, 10) % std::size(cases)];
    return bench_cells_first_run<square_diagram>([&] { return std::make_unique<square_diagram>(c); }, {}, "cells",
                                                 [](const square_diagram& d) { return d.cells(); });
}

void BM_square_first_run_vs_anchor(benchmark::State& state) {
    const auto k = static_cast<std::size_t>(state.range(0));
    const square_case& c = cases[k];
    state.SetLabel(c.label);
    const std::string shapefile = bench_shared_data() + "/cells35k/cells35k.shp";
    if (!std::filesystem::exists(shapefile)) {
        state.SkipWithError("no cells35k in the shared data (set OSTREL_SHARED_DATA)");
        return;
    }
    bench_scratch_folder scratch;
    std::vector<std::string> anchor{"/bin/bash",
                                    std::string(OSTREL_BENCH_SOURCE) + "/square_anchor.sh",
                                    c.anchor,
                                    shapefile,
                                    std::to_string(int(extent)),
                                    std::to_string(c.side)};
    anchor.insert(anchor.end(), c.anchor_tail.begin(), c.anchor_tail.end());
    if (std::string(c.anchor) == "gdal_grid") anchor.push_back(scratch.path);
    for (auto _ : state) {
        const bench_first_runs runs =
            bench_first_runs_vs_anchor(first_run_variable, std::to_string(k), anchor, "work_s", anchor_long_s);
        if (!bench_report_first_runs(state, runs, "run_s", {"read_s", "compute_s", "cells"}, {"work_s", "cells"},
                                     c.label))
            return;
    }
    // Warm: the grid again in this process, its parents run.
    square_diagram d(c);
    if (!d.run_parents()) {
        state.SkipWithError("the map or the column could not be read");
        return;
    }
    const double warm = bench_best_of(3, [&] { return d.run_chart(); });
    if (warm < 0) {
        state.SkipWithError("the grid failed");
        return;
    }
    state.counters["warm_compute_s"] = warm;
    state.counters["warm_cells"] = d.cells();
}
BENCHMARK(BM_square_first_run_vs_anchor)
    ->DenseRange(0, std::size(cases) - 1)
    ->ArgName("case")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) { return bench_main(argc, argv, first_run_variable, first_run_child); }
