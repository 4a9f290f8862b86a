// The principal component analysis module against scikit-learn's PCA in
// the same run (bench/pca_anchor.sh, which installs python3-sklearn when it
// is missing), on the cells of the shared table at 10,000, 35,000 and
// 100,000 rows (OSTREL_BENCH_ROWS lists others; past 35,000 the cells come
// again) with p = 3, 20 and 100 variables: pop, area_km2 and density, then
// columns mixed from their logarithms with a fixed pseudo-random part
// (bench_mixed_columns). Both read the same table from one binary file.
//
// The headline is the first run in a new process (bench_process.h): this
// program started again as a child that reads the table, builds one input
// module per column and runs the analysis once, all axes (the standardised
// table, the eigenpairs, every result of the individuals and the
// variables, the output rows); against the anchor's whole process
// (Python's start, numpy and scikit-learn imported, the table read and
// standardised, PCA(svd_solver="full").fit_transform: the coordinates of
// the individuals), in turns, process by process. Counters (min and
// median of the processes): first_run_s (the analysis inside our new
// process), first_process_s and anchor_process_s (whole processes, wall),
// ratio (the anchor's median process over ours) and ratio_run (over our
// run); first_read_s (reading and the input modules), anchor_fit_s (the
// fit alone inside its process); then, named so, warm_s: the best of three
// analyses again in this process. same = 1 when the first eigenvalues agree
// to 1e-9 (scikit-learn's variance over n - 1, brought to n).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/tree/data_tree.h"
#include "bench/bench_columns.h"
#include "bench/bench_modules.h"
#include "bench/bench_process.h"
#include "bench/bench_support.h"
#include "modules/statistics/acp/mod_acp.h"

namespace {

constexpr const char* first_run_variable = "OSTREL_BENCH_PCA_RUN";

// The n x p table, row after row, as doubles.
bool write_table(const std::string& file, const std::vector<std::vector<double>>& columns) {
    std::ofstream out(file, std::ios::binary);
    for (std::size_t i = 0; i < columns[0].size(); ++i)
        for (const std::vector<double>& column : columns)
            out.write(reinterpret_cast<const char*>(&column[i]), sizeof(double));
    return bool(out);
}

std::vector<std::vector<double>> read_table(const std::string& file, std::size_t n, std::size_t p) {
    const std::vector<double> values = bench_read_array<double>(file);
    if (values.size() != n * p) return {};
    std::vector<std::vector<double>> columns(p, std::vector<double>(n));
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t c = 0; c < p; ++c) columns[c][i] = values[i * p + c];
    return columns;
}

// The analysis over one input module per column, all axes; null when it
// cannot be made (the group keeps everything).
tq_mod_acp* make_analysis(dg_mod_group* group, const std::vector<std::vector<double>>& columns) {
    auto* acp = dynamic_cast<tq_mod_acp*>(bench_modules().builder.create_module(
        dg_family::processing, dg_module_type::principal_components, group, nullptr));
    if (!acp) return nullptr;
    bench_column_module* first = nullptr;
    for (const std::vector<double>& column : columns) {
        auto* parent = new bench_column_module(group, column, first);
        if (!parent->valid || !parent->on_constructed() || !parent->link_child(acp)) return nullptr;
        if (!first) first = parent;
        parent->run();
    }
    kel_owned<kel_data_tree> tree(acp->save_parameters());
    if (!tree || !tree->set_child_boolean("all_axis", 1) || !acp->load_parameters(tree.get())) return nullptr;
    return acp;
}

// The child: "FILE N P": the table read, the inputs built, one analysis.
int first_run_child(const std::string& task) {
    std::istringstream in(task);
    std::string file;
    std::size_t n = 0, p = 0;
    in >> file >> n >> p;
    const auto start = std::chrono::steady_clock::now();
    const std::vector<std::vector<double>> columns = read_table(file, n, p);
    if (columns.empty()) return 2;
    kel_owned<dg_mod_group> group = kel_make<dg_mod_group>();
    tq_mod_acp* acp = make_analysis(group.get(), columns);
    if (!acp) return 3;
    const double read_s = bench_seconds_since(start);
    const auto run = std::chrono::steady_clock::now();
    acp->run();
    if (!acp->is_done() || acp->has_failed()) return 4;
    bench_print_figure("run_s", bench_seconds_since(run));
    bench_print_figure("read_s", read_s);
    // Every digit, for the comparison with the anchor's.
    std::printf("lambda1 %.17g\n", acp->eigenvalues()[0]);
    return 0;
}

void CellsPrincipalComponents(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const auto p = static_cast<std::uint32_t>(state.range(1));
    const std::string table = bench_shared_data() + "/cells35k/cells35k_data.txt";
    const std::vector<std::vector<double>> columns = bench_mixed_columns(table, p, n);
    if (columns[0].size() != n) {
        state.SkipWithError("no cells table in the shared data");
        return;
    }
    const bench_scratch_folder scratch;
    const std::string file = scratch.path + "/table.bin";
    if (scratch.path.empty() || !write_table(file, columns)) {
        state.SkipWithError("the table could not be written");
        return;
    }
    const std::string task = file + " " + std::to_string(n) + " " + std::to_string(p);
    const std::vector<std::string> anchor{"/bin/bash", std::string(OSTREL_BENCH_SOURCE) + "/pca_anchor.sh", file,
                                          std::to_string(n), std::to_string(p)};
    bench_first_runs runs;
    for (auto _ : state) {
        runs = bench_first_runs_vs_anchor(first_run_variable, task, anchor, "fit_s");
        if (!bench_report_first_runs(state, runs, "run_s", {"read_s"}, {"fit_s"})) return;
    }
    const std::vector<double> ours = runs.ours.figure("lambda1");
    const std::vector<double> theirs = runs.anchor.figure("lambda1");
    state.counters["same"] =
        !ours.empty() && !theirs.empty() && std::fabs(ours[0] - theirs[0]) <= 1e-9 * std::fabs(theirs[0]);

    // Warm: the analysis again in this process.
    kel_owned<dg_mod_group> group = kel_make<dg_mod_group>();
    tq_mod_acp* acp = make_analysis(group.get(), columns);
    bench_require(acp != nullptr, "analysis module");
    state.counters["warm_s"] = bench_best_of(3, [&] {
        acp->run();
        return acp->is_done() && !acp->has_failed();
    });
}

}  // namespace

BENCHMARK(CellsPrincipalComponents)
    ->Apply([](benchmark::internal::Benchmark* b) {
        for (const std::int64_t n : bench_row_counts())
            for (const std::int64_t p : {3, 20, 100}) b->Args({n, p});
    })
    ->ArgNames({"rows", "p"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

int main(int argc, char** argv) { return bench_main(argc, argv, first_run_variable, first_run_child); }
