// Loading the shared base maps through the map import, as the base-map
// module does: the 35,000 cells (5.9 MB of polygons) and the 1:50m world
// countries (1.6 MB), both shapefiles, with `ogrinfo -ro -al -q` reading the
// same files in the same run as the yardstick.
//
// Benchmarks, by map (0 cells35k, 1 world50):
//   Load          the import in this process, per iteration;
//   LoadProcess   a child of this program that loads the map once and ends
//                 (this program run with "--load-once"), wall time and peak
//                 resident memory (the child's own maximum, bench_process.h);
//   Ogrinfo       ogrinfo in a child on the same file, wall time and peak
//                 memory, with the ratios: speedup (ogrinfo's time over
//                 ours, child against child and against the in-process
//                 load) and memory (our child's peak over ogrinfo's).
// The maps are found through OSTREL_SHARED_DATA (the environment, else the
// build's default); without them nothing is registered and the program says
// so.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/graphics/color.h"
#include "base/io/path.h"
#include "base/text/error.h"
#include "base/text/string.h"
#include "bench/bench_process.h"
#include "bench/bench_support.h"
#include "geometry/objects/vect_list.h"
#include "mapfiles/import/map_import.h"

namespace {

struct shared_map {
    const char* name;
    const char* file;
    std::int32_t id_column, name_column;
};
const shared_map maps[] = {{"cells35k", "cells35k/cells35k.shp", 1, 1}, {"world50", "world50/world50.shp", 1, 2}};

std::string shared_folder() {
    if (const char* env = std::getenv("OSTREL_SHARED_DATA")) return env;
    return OSTREL_SHARED_DATA;
}

std::string map_file(int which) { return shared_folder() + "/" + maps[which].file; }

// One load through the import; the objects read, or -1 on failure.
long load_once(const std::string& file, std::int32_t id_column, std::int32_t name_column) {
    kel_owned<kel_path> path = kel_make<kel_path>();
    if (!path || !path->set_native_text(file.c_str())) return -1;
    kel_map_import import;
    kel_error sink;
    const kel_map_file_result read =
        import.read_map_file({.path = path.get(), .id_column = id_column, .name_column = name_column}, &sink);
    return read.ok() ? static_cast<long>(read.list->count()) : -1;
}

struct measured {
    double in_process = 0;  // seconds per load
    double process = 0;     // seconds per child run
    double peak_mb = 0;
};
std::map<int, measured>& ours() {
    static std::map<int, measured> m;
    return m;
}

void Load(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    const std::string file = map_file(which);
    long objects = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        objects = load_once(file, maps[which].id_column, maps[which].name_column);
        if (objects < 0) {
            state.SkipWithError("the map does not load");
            return;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ours()[which].in_process = seconds / double(state.iterations());
    state.counters["objects"] = double(objects);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * std::filesystem::file_size(file)));
    state.SetLabel(maps[which].name);
}

void LoadProcess(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string file = map_file(which);
    double total = 0, peak = 0;
    for (auto _ : state) {
        const bench_process_run r = bench_run_process(
            {self, "--load-once", file, std::to_string(maps[which].id_column), std::to_string(maps[which].name_column)},
            {}, bench_child_errors::hidden, bench_child_output::dropped);
        if (!r.ok) {
            state.SkipWithError("the child did not load the map");
            return;
        }
        total += r.wall_s;
        peak = std::max(peak, r.peak_mb);
    }
    ours()[which].process = total / double(state.iterations());
    ours()[which].peak_mb = peak;
    state.counters["peak_rss_MB"] = peak;
    state.SetLabel(maps[which].name);
}

void Ogrinfo(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    const std::string file = map_file(which);
    std::string ogrinfo = "/usr/bin/ogrinfo";
    if (!std::filesystem::exists(ogrinfo))
        return bench_yardstick_missing(state, "ogrinfo", "it is not installed (gdal-bin)", maps[which].name);
    double total = 0, peak = 0;
    for (auto _ : state) {
        const bench_process_run r = bench_run_process({ogrinfo, "-ro", "-al", "-q", file}, {},
                                                      bench_child_errors::hidden, bench_child_output::dropped);
        if (!r.ok) return bench_yardstick_missing(state, "ogrinfo", bench_run_failure(r), maps[which].name);
        total += r.wall_s;
        peak = std::max(peak, r.peak_mb);
    }
    const double seconds = total / double(state.iterations());
    state.counters["peak_rss_MB"] = peak;
    const measured& m = ours()[which];
    if (m.process > 0) state.counters["speedup_process"] = seconds / m.process;
    if (m.in_process > 0) state.counters["speedup_in_process"] = seconds / m.in_process;
    if (m.peak_mb > 0) state.counters["memory_ours_over_gdal"] = m.peak_mb / peak;
    state.SetLabel(maps[which].name);
}

}  // namespace

int main(int argc, char** argv) {
    const bench_library_tables tables;
    bench_require(kel_color_pool_init(), "colour pool");
    // The child of LoadProcess: one load, then the end.
    if (argc == 5 && std::strcmp(argv[1], "--load-once") == 0) {
        const long objects = load_once(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
        kel_color_pool_cleanup();
        return objects > 0 ? 0 : 1;
    }
    bool any = false;
    for (int which = 0; which < 2; ++which) {
        if (!std::filesystem::exists(map_file(which))) {
            std::fprintf(stderr, "bench_map_tables: %s not found, skipped (set OSTREL_SHARED_DATA)\n",
                         map_file(which).c_str());
            continue;
        }
        any = true;
        const std::string name = maps[which].name;
        benchmark::RegisterBenchmark(("Load/" + name).c_str(), Load)
            ->Arg(which)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("LoadProcess/" + name).c_str(), LoadProcess)
            ->Arg(which)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(5);
        benchmark::RegisterBenchmark(("Ogrinfo/" + name).c_str(), Ogrinfo)
            ->Arg(which)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(5);
    }
    benchmark::Initialize(&argc, argv);
    if (any) benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    kel_color_pool_cleanup();
    return 0;
}
