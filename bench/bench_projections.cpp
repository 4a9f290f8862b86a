// Built-in projections: 10^6 points forward and back for five common
// projections, with pyproj's Transformer on the same points as the
// yardstick (bench/pyproj_anchor.py, run in the same process run). The
// Pyproj benchmarks report both sides' best times, the speed-up over
// pyproj and the largest difference between the two forward results.
// Also the start-up cost of the projection catalogue (goal: under 5 ms).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "catalogue/local.h"
#include "geometry/projections/latlong_proj.h"
#include "geometry/projections/proj_formulas.h"
#include "geometry/projections/proj_params.h"

namespace {

// Times a set of map projections on fixed random points and compares them with pyproj. A
// benchmark's argument picks a row of `cases`, which gives the formula, its parameters and one of
// two cached point sets. The formulas overwrite the points they are given, so timed runs work on a
// copy. The pyproj comparison passes coordinates through binary files in a temporary folder and
// reads its timings from the command's output. The last benchmark builds and releases the
// projection catalogue instead.
constexpr std::size_t point_count = 1000000;
constexpr double earth_radius = 6371000.0;

struct projection_case {
    const char* code;
    const char* proj;  // the same operation for PROJ
    bool france;       // points over France rather than the world
};

// The row index is the benchmark argument, so reordering rows changes which case a numbered
// benchmark runs; the label still shows the code.
const projection_case cases[] = {
    {"merc", "+proj=merc +R=6371000", false},
    {"cea", "+proj=cea +R=6371000", false},
    {"moll", "+proj=moll +R=6371000", false},
    {"eck4", "+proj=eck4 +R=6371000", false},
    {"lamb93", "+proj=lcc +lat_0=46.5 +lon_0=3 +lat_1=49 +lat_2=44 +x_0=700000 +y_0=6600000 +ellps=GRS80", true},
};

// The fixed seeds give the same points on every run of one build, so timings stay comparable.
// World latitudes stop at 85 degrees because Mercator's y grows without limit towards the poles;
// at 85 it is about 19.95 million metres on this sphere.
std::vector<kel_vector> make_points(bool france) {
    std::mt19937_64 rng(france ? 93 : 42);
    std::uniform_real_distribution<double> lon(france ? -5.5 : -180.0, france ? 10.0 : 180.0);
    std::uniform_real_distribution<double> lat(france ? 41.0 : -85.0, france ? 51.5 : 85.0);
    std::vector<kel_vector> points;
    points.reserve(point_count);
    for (std::size_t i = 0; i < point_count; ++i) points.emplace_back(lon(rng), lat(rng));
    return points;
}

// The first call builds both sets, whichever is asked for, and later calls return the cached ones.
// Call it before a timing loop, or that loop pays for two million random points.
const std::vector<kel_vector>& points_for(bool france) {
    static const std::vector<kel_vector> world = make_points(false);
    static const std::vector<kel_vector> french = make_points(true);
    return france ? french : world;
}

// A code that the setup refuses ends the whole program, not just one benchmark.
kel_proj_params params_for(const char* code) {
    kel_proj_params params;
    if (!kel_proj_params_setup(params, code, {}, earth_radius)) std::abort();
    return params;
}

void Forward(benchmark::State& state) {
    const projection_case& c = cases[state.range(0)];
    const kel_proj_formula* f = kel_proj_find_formula(c.code);
    kel_proj_params params = params_for(c.code);
    const std::vector<kel_vector>& input = points_for(c.france);
    std::vector<kel_vector> work;
    for (auto _ : state) {
        // The copy is renewed off the clock because the previous pass left projected metres in
        // `work`; without it the second pass would project metres as if they were degrees. After
        // the first pass the assignment reuses the vector's storage.
        state.PauseTiming();
        work = input;
        state.ResumeTiming();
        kel_proj_apply(f->forward, params, work);
        benchmark::DoNotOptimize(work.data());
    }
    if (params.error_code != 0) state.SkipWithError("points refused");
    state.SetLabel(c.code);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * point_count));
}

void Inverse(benchmark::State& state) {
    const projection_case& c = cases[state.range(0)];
    const kel_proj_formula* f = kel_proj_find_formula(c.code);
    kel_proj_params params = params_for(c.code);
    std::vector<kel_vector> projected = points_for(c.france);
    // One untimed forward pass turns the degrees into the projected coordinates that the inverse
    // needs as input.
    kel_proj_apply(f->forward, params, projected);
    std::vector<kel_vector> work;
    for (auto _ : state) {
        state.PauseTiming();
        work = projected;
        state.ResumeTiming();
        kel_proj_apply(f->inverse, params, work);
        benchmark::DoNotOptimize(work.data());
    }
    if (params.error_code != 0) state.SkipWithError("points refused");
    state.SetLabel(c.code);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * point_count));
}

// Best of `repeat` runs of the operation over a fresh copy of `input`.
double best_seconds(kel_proj_operation op, kel_proj_params& params, const std::vector<kel_vector>& input, int repeat,
                    std::vector<kel_vector>& result) {
    // Starting from infinity lets the first run set the best time. `result` ends up with the last
    // run's output, whichever run was fastest.
    double best = INFINITY;
    for (int i = 0; i < repeat; ++i) {
        result = input;
        const auto start = std::chrono::steady_clock::now();
        kel_proj_apply(op, params, result);
        const auto end = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double>(end - start).count());
    }
    return best;
}

// Writes one coordinate of each point as bare native doubles with no header, 8,000,000 bytes for a
// million points. The temporary stream closes at the end of its statement, so the file is complete
// before another process opens it.
void write_doubles(const std::string& path, const std::vector<kel_vector>& points, bool y) {
    std::vector<double> values(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) values[i] = y ? points[i].y : points[i].x;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(values.data()), static_cast<std::streamsize>(values.size() * 8));
}

std::vector<double> read_doubles(const std::string& path) {
    std::vector<double> values(point_count);
    std::ifstream(path, std::ios::binary)
        .read(reinterpret_cast<char*>(values.data()), static_cast<std::streamsize>(values.size() * 8));
    return values;
}

// pyproj on the same points, and this library once more in the same way
// (best of five), so that the ratio compares like with like.
void Pyproj(benchmark::State& state) {
    constexpr int repeat = 5;
    const projection_case& c = cases[state.range(0)];
    const kel_proj_formula* f = kel_proj_find_formula(c.code);
    kel_proj_params params = params_for(c.code);
    const std::vector<kel_vector>& input = points_for(c.france);

    // `mkdtemp` replaces the six X's in the string itself, so `folder` then holds the real path
    // used below.
    std::string folder = (std::filesystem::temp_directory_path() / "ostrel-bench-XXXXXX").string();
    if (!mkdtemp(folder.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    write_doubles(folder + "/lon.bin", input, false);
    write_doubles(folder + "/lat.bin", input, true);
    // The PROJ text is quoted because its spaces would otherwise split it into several arguments.
    const std::string command = std::string("/usr/bin/python3 '") + OSTREL_BENCH_SOURCE + "/pyproj_anchor.py' '" +
                                folder + "' " + std::to_string(repeat) + " " + c.code + " '" + c.proj + "'";

    for (auto _ : state) {
        double pyproj_forward = 0;
        double pyproj_inverse = 0;
        std::string why;
        const std::vector<double> pyproj = bench_command_numbers(command, 2, &why);
        if (pyproj.empty()) {
            bench_yardstick_missing(state, "pyproj_anchor.py", why);
            // Leaving the loop rather than the function lets the folder still be removed below.
            break;
        }
        pyproj_forward = pyproj[0];
        pyproj_inverse = pyproj[1];
        // The benchmark's own time is pyproj's, forward plus inverse; this library's times appear
        // only in the counters.
        state.SetIterationTime(pyproj_forward + pyproj_inverse);

        std::vector<kel_vector> forward;
        std::vector<kel_vector> back;
        const double ours_forward = best_seconds(f->forward, params, input, repeat, forward);
        // Must follow the forward timing, which fills `forward` with this call's input.
        const double ours_inverse = best_seconds(f->inverse, params, forward, repeat, back);

        const std::vector<double> x = read_doubles(folder + "/x.bin");
        const std::vector<double> y = read_doubles(folder + "/y.bin");
        double difference = 0;
        for (std::size_t i = 0; i < point_count; ++i)
            difference = std::max({difference, std::fabs(forward[i].x - x[i]), std::fabs(forward[i].y - y[i])});

        state.counters["pyproj_fwd_ms"] = pyproj_forward * 1e3;
        state.counters["pyproj_inv_ms"] = pyproj_inverse * 1e3;
        state.counters["ours_fwd_ms"] = ours_forward * 1e3;
        state.counters["ours_inv_ms"] = ours_inverse * 1e3;
        // Above 1 means this library is faster: 0.2 s against 0.05 s gives 4.
        state.counters["speedup_fwd"] = pyproj_forward / ours_forward;
        state.counters["speedup_inv"] = pyproj_inverse / ours_inverse;
        state.counters["max_diff_m"] = difference;
    }
    // With an error code, a failed removal does not throw.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    state.SetLabel(c.code);
}

// Building the catalogue of 39 projections from the message catalogue,
// then releasing it, as start-up and shutdown do.
void BuildCatalogue(benchmark::State& state) {
    // Static, so the tables are built once even when the benchmark function is called again with
    // another iteration count.
    static bench_library_tables tables;
    kel_owned<kel_local> catalogue = kel_make<kel_local>();
    if (!catalogue) {
        state.SkipWithError("no message catalogue");
        return;
    }
    for (auto _ : state) {
        // The release is inside the timed loop, so the reported time covers both halves and the
        // next pass builds anew. The lookup has to come before it.
        kel_latlong_proj_build_catalogue();
        benchmark::DoNotOptimize(kel_latlong_proj_find("merc"));
        kel_latlong_proj_free_registry();
    }
}
BENCHMARK(BuildCatalogue)->Unit(benchmark::kMicrosecond);

// `DenseRange` includes its upper end, so five rows need arguments 0 to 4.
constexpr int case_count = static_cast<int>(sizeof cases / sizeof cases[0]);

BENCHMARK(Forward)->DenseRange(0, case_count - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(Inverse)->DenseRange(0, case_count - 1)->Unit(benchmark::kMillisecond);
// One iteration is enough because the repeats happen inside it.
BENCHMARK(Pyproj)->DenseRange(0, case_count - 1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
