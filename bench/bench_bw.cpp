// The box-and-whiskers module against R's boxplot.stats in the same run
// (bench/r_bw_anchor.sh, which installs R when it is missing): the three
// columns (pop, area_km2, density) of the cells of the shared table at
// 10,000, 35,000 and 100,000 rows (OSTREL_BENCH_ROWS lists others; past
// 35,000 the cells come again) and a numeric matrix of 1,000 x 1,000
// cells (a fixed pseudo-random log-normal spread, so that it has
// exceptions). One iteration is one run
// of the module: four records, each a sorted copy, the moments, the
// quartiles, the whiskers and the exceptions, the columns' exceptions
// labelled with their cells' identifiers.
//
// Reports the first run of the module in this new process (ours_s) against
// the whole R process that reads the same numbers and runs boxplot.stats on
// the four series (anchor_s, with R's start and the reading), their ratio;
// beside them, named so, the best of the later runs (warm_s) and R's own
// timing of boxplot.stats (r_stats_s); same = 1 when the four medians
// agree to 1e-12 (R's hinges are not the module's quartiles; the medians
// are the same).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/containers/hash_container.h"
#include "bench/bench_columns.h"
#include "bench/bench_modules.h"
#include "bench/bench_support.h"
#include "data/sources/table_values.h"
#include "modules/statistics/bw/mod_bw.h"

namespace {

constexpr std::uint32_t matrix_side = 1000;

// The matrix cells, in key order "c<i>>c<j>".
std::vector<double> spread_cells() {
    std::vector<double> cells(std::size_t(matrix_side) * matrix_side);
    std::uint64_t state = 88172645463325252ull;
    const auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return (double(state >> 11) + 0.5) / double(1ull << 53);
    };
    for (double& v : cells) {
        // Box-Muller: a normal number, then its exponential.
        const double u = next(), w = next();
        v = std::exp(std::sqrt(-2 * std::log(u)) * std::cos(6.283185307179586 * w));
    }
    return cells;
}

// A numeric matrix over a map of its own 1,000 points.
class bench_square_matrix : public bench_column_module {
public:
    bench_square_matrix(dg_mod_group* group, const std::vector<double>& cells)
        : bench_column_module(group, {}, nullptr), cells_(cells) {
        matrix_owned = true;
    }
    void declare_ports() override {
        tq_mod_gen::declare_ports();
        set_output_type(dg_data_type::numeric_matrix);
    }
    bool compute() override {
        clear_results();
        if (!make_or_share_map(matrix_side)) return false;
        output_matrix = kel_create<kel_hash_container>(std::uint32_t(sizeof(double)), std::uint32_t(cells_.size()));
        if (!output_matrix) return false;
        std::vector<kel_owned<kel_string>> ids;
        for (std::uint32_t i = 0; i < matrix_side; ++i)
            ids.push_back(kel_make<kel_string>(("c" + std::to_string(i)).c_str()));
        for (std::uint32_t i = 0; i < matrix_side; ++i)
            for (std::uint32_t j = 0; j < matrix_side; ++j) {
                kel_owned<kel_string> key(kel_make_matrix_key(ids[i].get(), ids[j].get()));
                kel_hash_entry* e = key ? output_matrix->insert_object_key(key.get(), nullptr) : nullptr;
                if (!e) return false;
                std::memcpy(e->value, &cells_[std::size_t(i) * matrix_side + j], sizeof(double));
            }
        return true;
    }

private:
    const std::vector<double>& cells_;
};

// The whole R process's seconds, then R's boxplot.stats seconds and the
// four medians; empty when it could not run.
std::vector<double> r_anchor(const std::vector<std::vector<double>>& series) {
    const std::string folder = bench_temp_folder();
    if (folder.empty()) return {};
    const std::string file = folder + "/series.bin";
    {
        std::ofstream out(file, std::ios::binary);
        for (const std::vector<double>& s : series)
            out.write(reinterpret_cast<const char*>(s.data()), std::streamsize(s.size() * sizeof(double)));
    }
    const auto start = std::chrono::steady_clock::now();
    std::vector<double> r = bench_anchor_numbers(
        "r_bw_anchor.sh",
        bench_shell_quoted(file) + " " + std::to_string(series[0].size()) + " " + std::to_string(series[3].size()), 5);
    const double whole = bench_seconds_since(start);
    std::filesystem::remove_all(folder);
    if (r.empty()) return {};
    r.insert(r.begin(), whole);
    return r;
}

void CellsBoxPlots(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const std::string table = bench_shared_data() + "/cells35k/cells35k_data.txt";
    std::vector<std::vector<double>> series = bench_mixed_columns(table, 3, n);
    if (series[0].size() != n) {
        state.SkipWithError("no cells table in the shared data");
        return;
    }
    series.push_back(spread_cells());
    (void)bench_modules();
    kel_owned<dg_mod_group> group = kel_make<dg_mod_group>();
    auto* bw = dynamic_cast<tq_mod_bw*>(bench_modules().builder.create_module(
        dg_family::processing, dg_module_type::box_whiskers, group.get(), nullptr));
    bench_require(bw != nullptr, "box-and-whiskers module");
    bench_column_module* first = nullptr;
    for (int c = 0; c < 3; ++c) {
        auto* parent = new bench_column_module(group.get(), series[c], first);
        bench_require(parent->valid && parent->on_constructed() && parent->link_child(bw), "columns");
        if (!first) first = parent;
        parent->run();
    }
    auto* matrix = new bench_square_matrix(group.get(), series[3]);
    bench_require(matrix->valid && matrix->on_constructed() && matrix->link_child(bw), "matrix");
    matrix->run();
    bench_require(matrix->is_done() && !matrix->has_failed(), "matrix cells");

    double first_run = 0;
    double warm = 1e30;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        bw->run();
        if (!bw->is_done() || bw->has_failed()) {
            state.SkipWithError("the module failed");
            return;
        }
        const double seconds = bench_seconds_since(start);
        if (first_run == 0) {
            first_run = seconds;
        } else {
            warm = std::min(warm, seconds);
        }
    }
    std::size_t exceptions = 0;
    for (const kel_owned<kel_bw_info>& record : bw->records()) exceptions += record->exception_count();
    state.counters["exceptions"] = double(exceptions);
    const std::vector<double> r = r_anchor(series);
    if (r.empty()) return;
    bench_report_anchor(state, r[0], "ours_s", first_run);
    if (warm < 1e30) state.counters["warm_s"] = warm;
    state.counters["r_stats_s"] = r[1];
    bool same = bw->records().size() == 4;
    for (std::size_t k = 0; same && k < 4; ++k) {
        const double want = r[2 + k], got = bw->records()[k]->median();
        same = std::fabs(got - want) <= 1e-12 * std::max(1.0, std::fabs(want));
    }
    state.counters["same"] = same;
}

}  // namespace

BENCHMARK(CellsBoxPlots)
    ->Apply([](benchmark::internal::Benchmark* b) {
        for (const std::int64_t n : bench_row_counts()) b->Arg(n);
    })
    ->ArgName("rows")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
