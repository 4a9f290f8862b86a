// Eigen-decomposition of symmetric matrices of order 10, 50, 200 and 500 by
// power iteration with deflation, as principal component analysis asks for
// it (tolerance 1e-16, start vector 0, 1, ..., n - 1, no symmetry check),
// and up to order 200 with the looser tolerance of correspondence analysis
// (1e-7). The yardstick is R's eigen (LAPACK) on the same matrices in the
// same run.
//
// The matrices are correlation matrices of synthetic tables of 4n rows
// drawn from four common factors plus noise: a few dominant axes and a bulk
// of close eigenvalues, as in the tables of a thematic atlas.
//
// The R runs go through bench/r_eigen_anchor.sh, which installs R when it
// is missing.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "data/math/matrix.h"

namespace {

constexpr std::uint32_t factor_count = 4;

kel_owned<kel_matrix> make_correlation(std::uint32_t n) {
    const std::uint32_t rows = 4 * n;
    std::mt19937_64 random(n);
    std::normal_distribution<double> normal;
    std::vector<double> loadings(std::size_t(factor_count) * n);
    for (double& l : loadings) l = normal(random);
    kel_owned<kel_matrix> table = kel_make<kel_matrix>(rows, n);
    std::vector<double> factors(factor_count);
    for (std::uint32_t r = 0; r < rows; ++r) {
        for (double& f : factors) f = normal(random);
        for (std::uint32_t c = 0; c < n; ++c) {
            double v = 2 * normal(random);
            for (std::uint32_t k = 0; k < factor_count; ++k) v += factors[k] * loadings[std::size_t(k) * n + c];
            table->set(r, c, v);
        }
    }
    kel_owned<kel_matrix> correlation;
    if (!table->correlation_matrix(correlation)) std::abort();
    return correlation;
}

const kel_matrix& matrix_of_order(std::uint32_t n) {
    static std::map<std::uint32_t, kel_owned<kel_matrix>> cache;
    auto& m = cache[n];
    if (!m) m = make_correlation(n);
    return *m;
}

void run_power_iteration(benchmark::State& state, double tolerance) {
    const auto n = static_cast<std::uint32_t>(state.range(0));
    const kel_matrix& a = matrix_of_order(n);
    bool not_converged = false;
    double largest = 0;
    for (auto _ : state) {
        std::vector<double> start(n);
        std::iota(start.begin(), start.end(), 0.0);
        const kel_eigen_decomposition result = a.eigen_power_iteration(tolerance, start, false);
        if (!result.ok) {
            state.SkipWithError("eigen_power_iteration failed");
            return;
        }
        not_converged = result.not_converged;
        largest = result.eigenvalues.empty() ? 0 : result.eigenvalues[0];
        benchmark::DoNotOptimize(result.eigenvectors.data());
    }
    state.counters["not_converged"] = not_converged;
    state.counters["largest"] = largest;
}

void PowerIterationPca(benchmark::State& state) { run_power_iteration(state, 1e-16); }
void PowerIterationCa(benchmark::State& state) { run_power_iteration(state, 1e-7); }

// R's eigen on the matrix, timed inside R by the anchor script.
void REigen(benchmark::State& state) {
    const auto n = static_cast<std::uint32_t>(state.range(0));
    const kel_matrix& a = matrix_of_order(n);
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("ostrel-bench-matrix-" + std::to_string(n) + ".bin");
    {
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(a.values().data()), std::streamsize(a.values().size_bytes()));
    }
    const std::string command =
        std::string("'") + OSTREL_BENCH_SOURCE + "/r_eigen_anchor.sh' '" + file.string() + "' " + std::to_string(n);
    for (auto _ : state) {
        std::string why;
        const std::vector<double> r = bench_command_numbers(command, 2, &why);
        if (r.empty()) {
            bench_yardstick_missing(state, "r_eigen_anchor.sh", why);
            break;
        }
        state.SetIterationTime(r[0]);
        state.counters["largest"] = r[1];
    }
    std::filesystem::remove(file);
}

}  // namespace

BENCHMARK(PowerIterationPca)->Arg(10)->Arg(50)->Arg(200)->Arg(500)->Iterations(1)->Unit(benchmark::kMillisecond);
// Order 500 with the looser tolerance takes minutes like the other and adds
// little: left out.
BENCHMARK(PowerIterationCa)->Arg(10)->Arg(50)->Arg(200)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(REigen)->Arg(10)->Arg(50)->Arg(200)->Arg(500)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
