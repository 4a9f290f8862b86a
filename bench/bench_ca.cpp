// The correspondence analysis module against R's ca::ca in the same run
// (bench/r_ca_anchor.sh, which installs R and ca when they are missing), on
// the cells of the shared table at 10,000, 35,000 and 100,000 rows
// (OSTREL_BENCH_ROWS lists others; past 35,000 the cells come again): q = 3
// or 10 columns (bench_mixed_columns) each cut into 5 classes of equal
// counts, M = 15 and 50 modalities. Both read the same classes from one
// binary file.
//
// The headline is the first run in a new process (bench_process.h): this
// program started again as a child that reads the classes, builds one
// qualitative input per column and runs the analysis once, all axes (the
// disjunctive table, the eigenpairs of SᵀS, every result of the
// individuals and the modalities, the output rows); against R's whole
// process (its start, ca loaded, the classes read, the indicator table
// built, ca::ca with every dimension), in turns, process by process.
// Counters (min and median of the processes): first_run_s (the analysis
// inside our new process), first_process_s and anchor_process_s (whole
// processes, wall), ratio (the anchor's median process over ours) and
// ratio_run (over our run); first_read_s (reading and the inputs),
// anchor_ca_s (the indicator table and ca::ca inside R); then, named so,
// warm_s: the best of three analyses again in this process. same = 1 when
// the first non-trivial eigenvalues agree to 1e-9.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

#include "bench/bench_columns.h"
#include "bench/bench_modules.h"
#include "bench/bench_process.h"
#include "bench/bench_support.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoint.h"
#include "modules/statistics/afc/mod_afc.h"

namespace {

constexpr const char* first_run_variable = "OSTREL_BENCH_CA_RUN";
constexpr std::int32_t classes_per_column = 5;

// Class 1 ... k of each value: the value of rank r (from 1, ties in order)
// among n takes ceiling(r k / n).
std::vector<std::int32_t> equal_count_classes(const std::vector<double>& column, std::int32_t k) {
    const std::size_t n = column.size();
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return column[a] < column[b]; });
    std::vector<std::int32_t> classes(n);
    for (std::size_t r = 0; r < n; ++r)
        classes[order[r]] = static_cast<std::int32_t>((std::uint64_t(r + 1) * k + n - 1) / n);
    return classes;
}

// A classification as qualitative data: the first such module makes a map
// of points without position; the others take its map and entities.
class bench_class_module : public bench_column_module {
public:
    bench_class_module(dg_mod_group* group, std::vector<std::int32_t> classes, bench_class_module* map_from)
        : bench_column_module(group, {}, map_from), classes_(std::move(classes)) {
        classes_owned = texts_owned = true;
    }
    void declare_ports() override {
        tq_mod_gen::declare_ports();
        set_output_type(dg_data_type::qualitative);
    }
    bool compute() override {
        clear_results();
        const auto n = static_cast<std::uint32_t>(classes_.size());
        if (!make_or_share_map(n)) return false;
        output_classes = new_array<std::int32_t>(n);
        output_unavailable = new_array<std::uint8_t>(n);
        output_texts = new_array<kel_string*>(classes_per_column);
        if (!output_classes || !output_unavailable || !output_texts) return false;
        std::copy(classes_.begin(), classes_.end(), output_classes);
        for (std::int32_t c = 0; c < classes_per_column; ++c)
            output_texts[c] = kel_create<kel_string>(std::to_string(c + 1).c_str());
        class_count = unavailable_count = n;
        text_count = classes_per_column;
        return true;
    }

private:
    std::vector<std::int32_t> classes_;
};

constexpr dg_module_type analysis_type = dg_module_type::correspondence_analysis;

// Axis 0 is the trivial one.
int first_run_child(const std::string& task) {
    return bench_analysis_first_run<tq_mod_afc, bench_class_module, std::int32_t>(task, analysis_type, 1);
}

void CellsCorrespondences(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const auto q = static_cast<std::uint32_t>(state.range(1));
    const std::string table = bench_shared_data() + "/cells35k/cells35k_data.txt";
    const std::vector<std::vector<double>> numbers = bench_mixed_columns(table, q, n);
    if (numbers[0].size() != n) {
        state.SkipWithError("no cells table in the shared data");
        return;
    }
    std::vector<std::vector<std::int32_t>> columns;
    for (const std::vector<double>& column : numbers)
        columns.push_back(equal_count_classes(column, classes_per_column));
    const bench_scratch_folder scratch;
    const std::string file = scratch.path + "/classes.bin";
    if (scratch.path.empty() || !bench_write_rows(file, columns)) {
        state.SkipWithError("the classes could not be written");
        return;
    }
    const std::string task = file + " " + std::to_string(n) + " " + std::to_string(q);
    const std::vector<std::string> anchor{std::string(OSTREL_BENCH_SOURCE) + "/r_ca_anchor.sh", file, std::to_string(n),
                                          std::to_string(q), std::to_string(classes_per_column)};
    bench_first_runs runs;
    for (auto _ : state) {
        runs = bench_first_runs_vs_anchor(first_run_variable, task, anchor, "ca_s");
        if (!bench_report_first_runs(state, runs, "run_s", {"read_s"}, {"ca_s"})) return;
    }
    bench_analysis_same_and_warm<tq_mod_afc, bench_class_module>(state, runs, analysis_type, columns);
}

}  // namespace

BENCHMARK(CellsCorrespondences)
    ->Apply([](benchmark::internal::Benchmark* b) {
        for (const std::int64_t n : bench_row_counts())
            for (const std::int64_t q : {3, 10}) b->Args({n, q});
    })
    ->ArgNames({"rows", "q"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

int main(int argc, char** argv) { return bench_main(argc, argv, first_run_variable, first_run_child); }
