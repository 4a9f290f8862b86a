// The winner module against R's max.col in the same run
// (bench/r_winner_anchor.sh, which installs R when it is missing), on the
// cells of the shared table at 10,000, 35,000 and 100,000 rows
// (OSTREL_BENCH_ROWS lists others; past 35,000 the cells come again): three
// columns (bench_mixed_columns),
// one iteration one run of the module (every cell's winners, its label and
// class, the labels' texts).
//
// Reports the first run of the module in this process (ours_s) and the
// best of the later runs (warm_s) against R's max.col on the same matrix
// (anchor_s, the mean of 20 runs inside one R process, start and reading
// left out), the ratio anchor_s / warm_s, the whole R process's seconds
// (r_process_s) and same = 1 when, for every cell, the first column of
// our winners is max.col's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/text/string.h"
#include "bench/bench_columns.h"
#include "bench/bench_modules.h"
#include "bench/bench_support.h"
#include "modules/spatial/winner/mod_winner.h"

namespace {

constexpr int r_repeats = 20;

// R's mean max.col seconds and the sum of its winners, then the whole R
// process's seconds; empty when it could not run.
std::vector<double> r_anchor(const std::vector<std::vector<double>>& columns) {
    const std::string folder = bench_temp_folder();
    if (folder.empty()) return {};
    const std::string file = folder + "/values.bin";
    {
        std::ofstream out(file, std::ios::binary);
        for (std::size_t i = 0; i < columns[0].size(); ++i)
            for (const std::vector<double>& column : columns)
                out.write(reinterpret_cast<const char*>(&column[i]), sizeof(double));
    }
    const auto start = std::chrono::steady_clock::now();
    std::vector<double> r =
        bench_anchor_numbers("r_winner_anchor.sh",
                             bench_shell_quoted(file) + " " + std::to_string(columns[0].size()) + " " +
                                 std::to_string(columns.size()) + " " + std::to_string(r_repeats),
                             2);
    const double whole = bench_seconds_since(start);
    std::filesystem::remove_all(folder);
    if (r.empty()) return {};
    r.push_back(whole);
    return r;
}

// The sum over the cells of the first column (1 ... p) of each one's
// winners, read from the class labels.
double first_winner_sum(tq_mod_winner& winner, const std::vector<std::string>& names) {
    std::vector<double> first_of_class(1, 0);
    for (std::int16_t c = 1; c <= winner.get_class_count(); ++c) {
        kel_owned<kel_string> label(winner.get_class_label(c));
        const std::string text = label ? label->to_utf8() : std::string();
        double k = 0;
        for (std::size_t j = 0; j < names.size(); ++j)
            if (text.rfind(names[j], 0) == 0) k = double(j + 1);
        first_of_class.push_back(k);
    }
    double sum = 0;
    const std::int32_t* classes = winner.get_output_classes();
    for (std::uint32_t i = 0; classes && i < winner.class_count; ++i)
        sum += first_of_class[std::size_t(std::max(0, classes[i]))];
    return sum;
}

void CellsWinner(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const std::string table = bench_shared_data() + "/cells35k/cells35k_data.txt";
    const std::vector<std::vector<double>> columns = bench_mixed_columns(table, 3, n);
    if (columns[0].size() != n) {
        state.SkipWithError("no cells table in the shared data");
        return;
    }
    (void)bench_modules();
    kel_owned<dg_mod_group> group = kel_make<dg_mod_group>();
    auto* winner = dynamic_cast<tq_mod_winner*>(
        bench_modules().builder.create_module(dg_family::processing, dg_module_type::winner, group.get(), nullptr));
    bench_require(winner != nullptr, "winner module");
    const std::vector<std::string> names = {"pop", "area", "density"};
    bench_column_module* first = nullptr;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        auto* parent = new bench_column_module(group.get(), columns[c], first);
        kel_string name(names[c].c_str());
        bench_require(
            parent->valid && parent->on_constructed() && parent->set_name(&name) && parent->link_child(winner),
            "inputs");
        if (!first) first = parent;
        parent->run();
    }

    double first_run = 0;
    double warm = 1e30;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        winner->run();
        const double seconds = bench_seconds_since(start);
        bench_require(winner->is_done() && !winner->has_failed(), "winner run");
        if (first_run == 0) {
            first_run = seconds;
        } else {
            warm = std::min(warm, seconds);
        }
    }
    const std::vector<double> r = r_anchor(columns);
    if (r.empty()) return;
    state.counters["ours_s"] = first_run;
    if (warm < 1e30) state.counters["warm_s"] = warm;
    state.counters["anchor_s"] = r[0];
    if (warm < 1e30 && warm > 0) state.counters["ratio"] = r[0] / warm;
    state.counters["r_process_s"] = r[2];
    state.counters["same"] = first_winner_sum(*winner, names) == r[1];
}

}  // namespace

BENCHMARK(CellsWinner)
    ->Apply([](benchmark::internal::Benchmark* b) {
        for (const std::int64_t n : bench_row_counts()) b->Arg(n);
    })
    ->ArgName("rows")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
