// Jenks natural breaks in 7 classes on N = 5,000, 10,000 and 35,000 values
// (sort included), against R classInt's exact "fisher" style on the same
// values in the same run. The values are the first N rows of the columns
// pop, area_km2 and density of the 35,000 cells table when the shared data
// are there, else a skewed synthetic series.
//
// Each Jenks run reports, beside its time, the time classInt took
// (classint_ms), the ratio classInt / ours, and same_breaks = 1 when both
// found the same partition: the first value of every class, as R reports
// it, rounded to single precision, is our threshold.
//
// The R runs go through bench/r_classint_anchor.sh, which installs R and
// classInt when they are missing. JenksVectorWidth compares the vector
// widths of the table fill, JenksKeptTables the classifications that
// follow a first one over the same values.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "modules/operations/quant/quant_methods.h"

namespace {

constexpr std::uint16_t class_count = 7;
const char* const column_names[] = {"pop", "area_km2", "density"};

const std::vector<double>& values_of(int column, std::size_t count) {
    static std::map<std::pair<int, std::size_t>, std::vector<double>> cache;
    auto& v = cache[{column, count}];
    if (v.empty()) {
        std::vector<double> all =
            bench_table_column(std::string(OSTREL_SHARED_DATA) + "/cells35k/cells35k_data.txt", column + 1);
        if (all.size() < count) {
            std::mt19937_64 random(std::uint64_t(column) * 7919 + count);
            std::lognormal_distribution<double> skewed(5.0 + column, 1.2);
            all.resize(count);
            for (double& x : all) x = skewed(random);
        }
        v.assign(all.begin(), all.begin() + std::ptrdiff_t(count));
    }
    return v;
}

struct classint_run {
    double seconds = 0;
    std::vector<double> minima;
    bool ok = false;
    std::string why;  // why it did not run
};

// classInt on the values, once per column and count.
const classint_run& classint(int column, std::size_t count) {
    static std::map<std::pair<int, std::size_t>, classint_run> cache;
    auto found = cache.find({column, count});
    if (found != cache.end()) return found->second;
    classint_run& run = cache[{column, count}];
    const std::vector<double>& v = values_of(column, count);
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() /
        ("ostrel-bench-classify-" + std::to_string(column) + "-" + std::to_string(count) + ".bin");
    {
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(v.data()), std::streamsize(v.size() * sizeof(double)));
    }
    const std::string command = std::string("'") + OSTREL_BENCH_SOURCE + "/r_classint_anchor.sh' '" + file.string() +
                                "' " + std::to_string(count) + " " + std::to_string(class_count);
    const std::vector<double> numbers = bench_command_numbers(command, 1 + class_count, &run.why);
    run.ok = !numbers.empty();
    if (run.ok) {
        run.seconds = numbers[0];
        run.minima.assign(numbers.begin() + 1, numbers.end());
    }
    std::filesystem::remove(file);
    return run;
}

void Jenks(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    const auto column = static_cast<int>(state.range(1));
    const std::vector<double>& v = values_of(column, count);
    tq_quant_lists lists;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        std::vector<double> sorted = v;
        std::sort(sorted.begin(), sorted.end());
        tq_quant_progress progress;
        if (!tq_quantize_jenks(sorted, class_count, lists, progress)) {
            state.SkipWithError("tq_quantize_jenks failed");
            return;
        }
        benchmark::DoNotOptimize(lists.automatic.data());
    }
    const double ours = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                        double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.SetLabel(column_names[column]);
    const classint_run& r = classint(column, count);
    if (!r.ok) return bench_yardstick_missing(state, "r_classint_anchor.sh", r.why, column_names[column]);
    bool same = true;
    for (std::size_t k = 0; k < class_count; ++k) same = same && lists.automatic[k] == r.minima[k];
    state.counters["classint_ms"] = r.seconds * 1e3;
    state.counters["ratio"] = r.seconds / ours;
    state.counters["same_breaks"] = same;
}

// classInt alone, timed inside R by the anchor script.
void RClassIntFisher(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    const auto column = static_cast<int>(state.range(1));
    for (auto _ : state) {
        const classint_run& r = classint(column, count);
        if (!r.ok) return bench_yardstick_missing(state, "r_classint_anchor.sh", r.why, column_names[column]);
        state.SetIterationTime(r.seconds);
    }
    state.SetLabel(column_names[column]);
}

// The 35,000 densities at each vector width the processor runs (the
// argument; a width it does not run is skipped), the widest in the same
// run for the ratio.
void JenksVectorWidth(benchmark::State& state) {
    const auto width = static_cast<std::size_t>(state.range(0));
    std::vector<double> sorted = values_of(2, 35000);
    std::sort(sorted.begin(), sorted.end());
    const auto seconds_at = [&](std::size_t w) {
        tq_jenks_vector_width(w);
        tq_quant_lists lists;
        tq_quant_progress progress;
        const auto t0 = std::chrono::steady_clock::now();
        const bool done = tq_quantize_jenks(sorted, class_count, lists, progress);
        return done ? std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() : -1.0;
    };
    if (tq_jenks_vector_width(width) != width) {
        tq_jenks_vector_width(0);
        state.SkipWithError("width not run by this processor");
        return;
    }
    double ours = 1e30;
    for (auto _ : state) ours = std::min(ours, seconds_at(width));
    const double widest = seconds_at(0);
    tq_jenks_vector_width(0);
    state.counters["seconds"] = ours;
    state.counters["widest_seconds"] = widest;
    state.counters["ratio_to_widest"] = ours / widest;
}

// Kept tables on the 35,000 densities: the first run in 7 classes, then 8
// (one row), 6 (read from the columns) and 10 (two columns more), each
// against the first run of the same pass.
void JenksKeptTables(benchmark::State& state) {
    std::vector<double> sorted = values_of(2, 35000);
    std::sort(sorted.begin(), sorted.end());
    double best[4] = {1e30, 1e30, 1e30, 1e30};
    const std::uint16_t counts[4] = {7, 8, 6, 10};
    for (auto _ : state) {
        tq_jenks_tables tables;
        for (int k = 0; k < 4; ++k) {
            tq_quant_lists lists;
            tq_quant_progress progress;
            const auto t0 = std::chrono::steady_clock::now();
            if (!tq_quantize_jenks(sorted, counts[k], lists, progress, tables)) {
                state.SkipWithError("tq_quantize_jenks failed");
                return;
            }
            best[k] = std::min(best[k], std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        }
    }
    state.counters["first_7_s"] = best[0];
    state.counters["then_8_share"] = best[1] / best[0];
    state.counters["then_6_share"] = best[2] / best[0];
    state.counters["then_10_share"] = best[3] / best[0];
}

void sizes(benchmark::internal::Benchmark* b) {
    for (std::int64_t n : {5000, 10000, 35000})
        for (std::int64_t column = 0; column < 3; ++column) b->Args({n, column});
}

}  // namespace

BENCHMARK(Jenks)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(JenksVectorWidth)->Arg(8)->Arg(4)->Arg(2)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(JenksKeptTables)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(RClassIntFisher)->Apply(sizes)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
