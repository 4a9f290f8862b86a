// Vector arrows over the 35,000 cells of the shared synthetic
// tessellation: map module -> a data module reading a numeric matrix from
// a pair file, as a user's diagram reads it -> Vectors (an arrow per
// pair, automatic size, its legend) -> Displaying, the page exported as a
// 1000 x 1000 PNG. Three matrices, made once by bench/cells_matrices.sh
// into the benchmark cache folder: "touch", every ordered pair of touching
// cells (208,618 pairs), and "dense1000" and "dense2000", every ordered
// pair of two different cells among the first 1,000 and 2,000 (999,000 and
// 3,998,000 pairs); v = pop x pop / the distance between the centroids.
//
// The headline is the first run in a new process (bench_process.h), from
// the files to the PNG written, each stage timed (read: the map and the
// pair file; compute: the pair walk, the arrows and the legend; compose;
// png), against matplotlib's quiver drawing the same arrows into a PNG of
// the same size (bench/vectors_anchor.sh: ogr2ogr's centroids, then
// Python), each a whole process, in turns, in the same run; ratio = the
// anchor's median process over ours. Beside it, named so, the warm figures
// in this process on a diagram whose parents ran: compute, compose and PNG
// again, the least of the iterations, and the stop: the compute started on
// a thread of its own and asked to stop once the pair walk (the first half
// of its progress) passes a quarter; cancel_s is the time from the request
// to the compute's return (nothing kept), the most of the iterations.
// Without the shared data the benchmarks skip.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "bench/bench_modules.h"
#include "bench/bench_process.h"
#include "bench/bench_support.h"
#include "modules/labels/vector/mod_vect.h"

namespace {

constexpr std::uint32_t page_pixels = 1000;
constexpr const char* first_run_variable = "OSTREL_BENCH_VECTORS_RUN";
const char* const matrix_files[] = {"cells35k_touch.txt", "cells1000_dense.txt", "cells2000_dense.txt"};
const char* const matrix_labels[] = {"touch", "dense1000", "dense2000"};

struct vector_diagram : bench_matrix_diagram {
    explicit vector_diagram(const std::string& matrix)
        : bench_matrix_diagram(dg_module_type::vectors, matrix, page_pixels) {}
};

// The child's task: "MATRIX<tab>FOLDER" (the matrix file, the folder to
// write the PNG into).
int first_run_child(const std::string& task) { return bench_matrix_first_run<vector_diagram>(task, "vectors.png"); }

void BM_vectors_first_run_vs_quiver(benchmark::State& state) {
    const auto m = static_cast<std::size_t>(state.range(0));
    const std::string matrix = bench_matrix_file(state, matrix_files[m], matrix_labels[m]);
    if (matrix.empty()) return;
    bench_scratch_folder scratch;
    const std::string out = bench_output_folder(scratch);
    for (auto _ : state) {
        const bench_first_runs runs = bench_first_runs_vs_anchor(
            first_run_variable, matrix + "\t" + out,
            {"/bin/bash", std::string(OSTREL_BENCH_SOURCE) + "/vectors_anchor.sh",
             bench_shared_data() + "/cells35k/cells35k.shp", matrix, out, std::to_string(page_pixels)},
            "arrows");
        if (!bench_report_first_runs(state, runs, "run_s", {"read_s", "compute_s", "compose_s", "png_s", "arrows"},
                                     {"centroids_s", "arrows_s", "draw_s", "arrows"}, matrix_labels[m]))
            return;
    }
}
BENCHMARK(BM_vectors_first_run_vs_quiver)
    ->DenseRange(0, 2)
    ->ArgName("matrix")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Warm: compute, compose and PNG again in this process, then the stop,
// in the pair walk (a quarter into the compute).
void BM_vectors_warm_and_stop(benchmark::State& state) {
    const auto m = static_cast<std::size_t>(state.range(0));
    bench_matrix_warm_and_stop<vector_diagram>(state, bench_matrix_file(state, matrix_files[m], matrix_labels[m]),
                                               "vectors_warm.png", 25.0, 50.0);
}
BENCHMARK(BM_vectors_warm_and_stop)->DenseRange(0, 1)->ArgName("matrix")->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) { return bench_main(argc, argv, first_run_variable, first_run_child); }
