// The hierarchical classification module against fastcluster's hclust in
// the same run (bench/r_hac_anchor.sh, which installs R and fastcluster
// when they are missing), on the first N = 1,000, 3,000 and 5,000 cells of
// the shared table (pop, area_km2, density), centred and reduced, by Ward's
// criterion and by the average distance.
//
// Ours is the first classification in a new process: this program started
// again as a child that builds the inputs and runs the module once (the
// whole tree, its coordinates, the cut into 6 classes); the yardstick is
// R's whole process (starting R, reading the table, the distances, the
// classification). Both with their peak memory (GNU time around them).
// Counters: ours_s and anchor_s (whole processes, wall), ratio (anchor over
// ours), ours_compute_s and anchor_hclust_s (the classification alone
// inside each process: warm figures beside them), ours_peak_mb and
// anchor_peak_mb, same = 1 when the sums of the merge levels agree to 1e-9.
//
// StopAtTenThousand: the module run on a thread over the first 10,000
// cells, a stop requested after one second: stop_s is the time from the
// request to the end of the run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/tree/data_tree.h"
#include "bench/bench_columns.h"
#include "bench/bench_modules.h"
#include "bench/bench_process.h"
#include "bench/bench_support.h"
#include "modules/statistics/cah/mod_cah.h"

namespace {

constexpr const char* task_variable = "OSTREL_BENCH_HAC";

std::vector<std::vector<double>> hac_table(std::uint32_t n) {
    const std::string table = bench_shared_data() + "/cells35k/cells35k_data.txt";
    std::vector<std::vector<double>> columns;
    for (int c = 1; c <= 3; ++c) {
        std::vector<double> column = bench_table_column(table, c);
        if (column.size() < n) return {};
        column.resize(n);
        columns.push_back(std::move(column));
    }
    return columns;
}

// The module over the columns, with the criterion; null when it cannot be
// made (the group keeps everything).
tq_mod_cah* make_module(dg_mod_group* group, const std::vector<std::vector<double>>& columns, std::int32_t criterion) {
    auto* cah = dynamic_cast<tq_mod_cah*>(
        bench_modules().builder.create_module(dg_family::processing, dg_module_type::clustering, group, nullptr));
    if (!cah) return nullptr;
    bench_column_module* first = nullptr;
    for (const std::vector<double>& column : columns) {
        auto* parent = new bench_column_module(group, column, first);
        if (!parent->valid || !parent->on_constructed() || !parent->link_child(cah)) return nullptr;
        if (!first) first = parent;
        parent->run();
    }
    kel_owned<kel_data_tree> tree(cah->save_parameters());
    if (!tree || !tree->set_child_integer("cah_type", criterion) || !cah->load_parameters(tree.get())) return nullptr;
    return cah;
}

double level_sum(const tq_mod_cah& cah) {
    const kel_cah_tree& tree = cah.tree();
    double sum = 0;
    for (std::uint32_t p = tree.individuals() + 1; p <= tree.size(); ++p) sum += tree.at(p).level;
    return sum;
}

// The child: "N CRITERION": one classification, its figures printed.
int classify_once(const std::string& task) {
    std::istringstream in(task);
    std::uint32_t n = 0;
    std::int32_t criterion = 0;
    in >> n >> criterion;
    const std::vector<std::vector<double>> columns = hac_table(n);
    if (columns.empty()) return 2;
    kel_owned<dg_mod_group> group = kel_make<dg_mod_group>();
    tq_mod_cah* cah = make_module(group.get(), columns, criterion);
    if (!cah) return 3;
    const auto start = std::chrono::steady_clock::now();
    cah->run();
    if (!cah->is_done() || cah->has_failed()) return 4;
    bench_print_figure("compute_s", bench_seconds_since(start));
    bench_print_figure("levels", level_sum(*cah));
    return 0;
}

void CellsClassified(benchmark::State& state) {
    const auto n = static_cast<std::uint32_t>(state.range(0));
    const auto criterion = static_cast<std::int32_t>(state.range(1));
    const std::vector<std::vector<double>> columns = hac_table(n);
    if (columns.empty()) {
        state.SkipWithError("no cells table in the shared data");
        return;
    }
    const std::string folder = bench_temp_folder();
    const std::string file = folder + "/table.bin";
    {
        std::ofstream out(file, std::ios::binary);
        for (std::uint32_t i = 0; i < n; ++i)
            for (const std::vector<double>& column : columns)
                out.write(reinterpret_cast<const char*>(&column[i]), sizeof(double));
    }
    const std::string task = std::to_string(n) + " " + std::to_string(criterion);
    const char* method = criterion == 705 ? "ward.D2" : "average";
    bench_process_run ours;
    bench_process_run anchor;
    for (auto _ : state) {
        ours = bench_run_self(task_variable, task);
        anchor = bench_run_process({std::string(OSTREL_BENCH_SOURCE) + "/r_hac_anchor.sh", file, std::to_string(n),
                                    std::to_string(columns.size()), method});
    }
    std::filesystem::remove_all(folder);
    if (!ours.ok) {
        state.SkipWithError("the classification failed");
        return;
    }
    const std::map<std::string, double> figures = bench_figures_of(ours.output);
    state.counters["ours_compute_s"] = figures.count("compute_s") ? figures.at("compute_s") : 0;
    state.counters["ours_peak_mb"] = ours.peak_mb;
    if (!anchor.ok) {
        state.counters["ours_s"] = ours.wall_s;
        return;
    }
    bench_report_anchor(state, anchor.wall_s, "ours_s", ours.wall_s);
    state.counters["anchor_peak_mb"] = anchor.peak_mb;
    double hclust_s = 0;
    double theirs = 0;
    std::istringstream r(anchor.output);
    r >> hclust_s >> theirs;
    state.counters["anchor_hclust_s"] = hclust_s;
    const double levels = figures.count("levels") ? figures.at("levels") : 0;
    state.counters["same"] = std::fabs(levels - theirs) <= 1e-9 * std::fabs(theirs);
}

void StopAtTenThousand(benchmark::State& state) {
    const std::vector<std::vector<double>> columns = hac_table(10000);
    if (columns.empty()) {
        state.SkipWithError("no cells table in the shared data");
        return;
    }
    kel_owned<dg_mod_group> group = kel_make<dg_mod_group>();
    tq_mod_cah* cah = make_module(group.get(), columns, 705);
    bench_require(cah != nullptr, "classification module");
    double stop_s = 0;
    bool stopped = false;
    for (auto _ : state) {
        std::thread run([cah] { cah->run(); });
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const auto asked = std::chrono::steady_clock::now();
        cah->request_stop(false);
        run.join();
        stop_s = bench_seconds_since(asked);
        stopped = !cah->has_tree();
    }
    state.counters["stop_s"] = stop_s;
    state.counters["stopped"] = stopped;
}

}  // namespace

BENCHMARK(CellsClassified)->ArgsProduct({{1000, 3000, 5000}, {705, 703}})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(StopAtTenThousand)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) { return bench_main(argc, argv, task_variable, classify_once); }
