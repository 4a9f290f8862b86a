// The hierarchical classification module against scipy's linkage and
// fastcluster in the same run (bench/hac_anchor.sh, which installs them
// through apt when they are missing), on the first N cells of the shared
// table (pop, area_km2, density), centred and reduced: Ward's criterion at
// N = 1,000, 5,000 and 35,000, the average distance at 1,000, 3,000, 5,000
// and 35,000 (the long case: the 4.9 GB of leaf distances), the gravity
// centres at 1,000 and 5,000.
//
// The headline is the first classification in a new process: this program
// started again as a child that builds a user's diagram, the map module
// reading cells35k.shp, three data modules reading pop, area and density
// from a table holding the first N rows of the cells' table (written once
// per N by the parent, outside the timed processes), and the
// classification fed by them (the cells without values left out, as for a
// user's partial table), then runs it once (the whole tree, its
// coordinates, the cut into 6 classes), against each yardstick's whole
// process (starting Python, reading the same N rows, the classification),
// in turns (ours, scipy, fastcluster, then again), each with its peak
// memory (GNU time around it). Counters, min and median of the processes
// (OSTREL_BENCH_PROCESSES, at least 3):
// - ours_process_s, scipy_process_s, fastcluster_process_s: the whole
//   processes (wall); ratio_scipy and ratio_fastcluster: their median over
//   ours;
// - ours_run_s: inside our process, from the diagram's making to the
//   classification's end; ours_read_s, the map and the data modules;
//   ours_compute_s, the classification (from the module's start to its
//   end);
// - ours_peak_mb, scipy_peak_mb, fastcluster_peak_mb: peak resident
//   memory, medians;
// - warm figures, beside them and named so: ours_warm_s, the lesser of a
//   second and a third classification in one more process of ours (run
//   before the others), and scipy_work_s, fastcluster_work_s, the
//   classification timed inside Python (medians);
// - individuals: the cells our classification took (N when it saw the
//   same rows as the yardsticks);
// - same_scipy, same_fastcluster: 1 when the sums of the merge levels, and
//   of each level times the leaves its node joins, agree within 1e-9 (the
//   levels alone: Ward's always add up to the total inertia; neither sum
//   depends on the order of the individuals).
// scipy's linkage keeps the N (N - 1) / 2 distances and a copy of them
// (9.8 GB at 35,000): it is not run where they would pass 2 GB, which the
// benchmark says (yardstick_missing, bench_yardstick_missing).
//
// StopAtThirtyFiveThousand: the same diagram over the whole table, its
// map and data modules run, then the classification run on a thread over
// the 35,000 cells by Ward's criterion, a stop requested after one second, and by
// the average distance (the long case: 4.9 GB of leaf distances, over a
// minute on a busy machine), a stop requested after ten: progress_at_stop is the progress the
// module showed then, stop_s the time from the request to the end of the
// run, stopped = 1 when the run ended without a tree.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/system/memory.h"
#include "base/tree/data_tree.h"
#include "bench/bench_columns.h"
#include "bench/bench_modules.h"
#include "bench/bench_process.h"
#include "bench/bench_support.h"
#include "modules/statistics/cah/mod_cah.h"

namespace {

constexpr const char* task_variable = "OSTREL_BENCH_HAC";
// scipy is not asked for more distances than these bytes.
constexpr double scipy_table_limit = 2e9;

// The first n values of pop, area_km2 and density in the shared table;
// empty when it has fewer rows.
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

// The title line and the first n rows of the shared table copied into
// `file`; false when the table has fewer rows or the file cannot be
// written.
[[nodiscard]] bool write_first_rows(std::uint32_t n, const std::string& file) {
    std::ifstream in(bench_shared_data() + "/cells35k/cells35k_data.txt");
    std::ofstream out(file);
    std::string line;
    for (std::uint32_t i = 0; i <= n; ++i) {
        if (!std::getline(in, line)) return false;
        out << line << '\n';
    }
    return bool(out.flush());
}

// A user's diagram: the map module reading the cells, three data modules
// reading pop, area and density from the table (the task's), the
// classification by the criterion (the task's option) fed by them, its
// parameters set as a document loads them.
struct hac_diagram : bench_table_diagram {
    explicit hac_diagram(const bench_table_task& task)
        : bench_table_diagram(dg_module_type::clustering, task, dg_data_type::numeric) {
        if (!error.empty()) return;
        set_chart_parameters(
            [&](kel_data_tree& tree) { return tree.set_child_integer("cah_type", std::int32_t(task.option)); });
    }
    const tq_mod_cah& cah() const { return *chart_as<tq_mod_cah>(); }
};

// The sum of the merge levels, and that of each level times the leaves
// its node joins.
double level_sum(const tq_mod_cah& cah, bool shape) {
    const kel_cah_tree& tree = cah.tree();
    double sum = 0;
    for (std::uint32_t p = tree.individuals() + 1; p <= tree.size(); ++p)
        sum += tree.at(p).level * (shape ? tree.at(p).element_count() : 1);
    return sum;
}

// The child: builds the diagram over the task's table and runs it once
// (the headline), printing its figures; a warm task then runs the
// classification twice more and prints the least of their times (warm_s).
int classify_once(const std::string& task) {
    return bench_table_child<hac_diagram>(
        task, [](const bench_table_task& t) { return std::make_unique<hac_diagram>(t); }, {},
        [](const hac_diagram& d) {
            bench_print_figure("individuals", d.cah().tree().individuals());
            // At full precision: the comparison is within 1e-9.
            std::printf("levels %.17g\nshape %.17g\n", level_sum(d.cah(), false), level_sum(d.cah(), true));
        });
}

const char* method_of(std::int32_t criterion) {
    return criterion == 705 ? "ward" : criterion == 704 ? "centroid" : "average";
}

void CellsClassified(benchmark::State& state) {
    const auto n = static_cast<std::uint32_t>(state.range(0));
    const auto criterion = static_cast<std::int32_t>(state.range(1));
    const std::vector<std::vector<double>> columns = hac_table(n);
    if (columns.empty()) {
        state.SkipWithError("no cells table in the shared data");
        return;
    }
    // Our children read the first N rows as text through the data
    // modules; the yardsticks the same rows as float64.
    bench_scratch_folder scratch;
    const std::string table = scratch.path + "/cells_data.txt";
    const std::string file = scratch.path + "/table.bin";
    {
        std::ofstream out(file, std::ios::binary);
        for (std::uint32_t i = 0; i < n; ++i)
            for (const std::vector<double>& column : columns)
                out.write(reinterpret_cast<const char*>(&column[i]), sizeof(double));
    }
    if (!write_first_rows(n, table)) {
        state.SkipWithError("the first rows could not be written");
        return;
    }
    bench_table_task task{bench_shared_data(), table, n, columns.size(), criterion, true};
    const std::string warm_task = task.text();
    task.warm = false;
    const double scipy_bytes = double(n) * (n - 1) / 2 * sizeof(double) * 2;
    bench_process_series ours;
    bench_process_series scipy;
    bench_process_series fastcluster;
    if (scipy_bytes > scipy_table_limit)
        scipy.error = "its distances and their copy would take " + std::to_string(int(scipy_bytes / 1e9 + 0.5)) +
                      " GB, more than the " + std::to_string(int(scipy_table_limit / 1e9)) +
                      " GB this benchmark gives it";
    // fastcluster's linkage over the distances (the average) keeps them
    // once; it runs when the memory the system has for it holds them
    // half as much again.
    const double fastcluster_bytes = criterion == 703 ? scipy_bytes / 2 : 0;
    if (fastcluster_bytes * 1.5 > double(kel_alloc::available_memory()))
        fastcluster.error = "its distances would take " + std::to_string(int(fastcluster_bytes / 1e9 + 0.5)) +
                            " GB, more than two thirds of the memory available";
    // A run of a yardstick that has not failed; its failure ends its runs.
    const auto anchor = [&](bench_process_series& series, const char* tool) {
        if (!series.error.empty()) return;
        series.runs.push_back(
            bench_run_process({std::string(OSTREL_BENCH_SOURCE) + "/hac_anchor.sh", tool, file, std::to_string(n),
                               std::to_string(columns.size()), method_of(criterion)}));
        if (series.runs.back().ok) return;
        series.error = bench_run_failure(series.runs.back());
        series.runs.pop_back();
    };
    bench_process_run warm;
    for (auto _ : state) {
        warm = bench_run_self(task_variable, warm_task);
        for (int i = 0; i < bench_process_count(); ++i) {
            ours.runs.push_back(bench_run_self(task_variable, task.text()));
            if (!ours.runs.back().ok) {
                state.SkipWithError(
                    ("the classification failed (" + bench_run_failure(ours.runs.back()) + ")").c_str());
                return;
            }
            anchor(scipy, "scipy");
            anchor(fastcluster, "fastcluster");
        }
    }
    bench_report_spread(state, "ours_process", "s", ours.of(&bench_process_run::wall_s));
    bench_report_spread(state, "ours_run", "s", ours.figure("run_s"));
    bench_report_spread(state, "ours_read", "s", ours.figure("read_s"));
    bench_report_spread(state, "ours_compute", "s", ours.figure("compute_s"));
    state.counters["individuals"] = bench_median_of(ours.figure("individuals"));
    const std::map<std::string, double> warm_figures = bench_figures_of(warm.output);
    if (warm_figures.count("warm_s")) state.counters["ours_warm_s"] = warm_figures.at("warm_s");
    state.counters["ours_peak_mb"] = bench_median_of(ours.of(&bench_process_run::peak_mb));
    const double ours_median = bench_median_of(ours.of(&bench_process_run::wall_s));
    for (const auto& [name, series] :
         {std::pair<std::string, const bench_process_series*>{"scipy", &scipy},
          std::pair<std::string, const bench_process_series*>{"fastcluster", &fastcluster}}) {
        if (!series->error.empty()) {
            bench_yardstick_missing(state, "hac_anchor.sh " + name, series->error);
            continue;
        }
        const std::vector<double> process = series->of(&bench_process_run::wall_s);
        bench_report_spread(state, name + "_process", "s", process);
        state.counters[name + "_work_s"] = bench_median_of(series->figure("work_s"));
        state.counters[name + "_peak_mb"] = bench_median_of(series->of(&bench_process_run::peak_mb));
        if (ours_median > 0) state.counters["ratio_" + name] = bench_median_of(process) / ours_median;
        state.counters["same_" + name] = bench_figures_agree(ours, *series, {"levels", "shape"}, 1e-9);
    }
}

void StopAtThirtyFiveThousand(benchmark::State& state) {
    const auto criterion = static_cast<std::int32_t>(state.range(0));
    const auto wait = std::chrono::seconds(state.range(1));
    hac_diagram d(bench_table_task{bench_shared_data(), bench_shared_data() + "/cells35k/cells35k_data.txt", 35000, 3,
                                   criterion});
    if (!bench_ready(state, d.error)) return;
    if (!d.run_parents()) {
        state.SkipWithError("the map or the table could not be read");
        return;
    }
    tq_mod_cah* cah = d.chart_as<tq_mod_cah>();
    double stop_s = 0;
    double progress = 0;
    bool stopped = false;
    for (auto _ : state) {
        std::thread run([cah] { cah->run(); });
        std::this_thread::sleep_for(wait);
        progress = cah->get_progress();
        const auto asked = std::chrono::steady_clock::now();
        cah->request_stop(false);
        run.join();
        stop_s = bench_seconds_since(asked);
        stopped = !cah->has_tree();
    }
    state.counters["stop_s"] = stop_s;
    state.counters["progress_at_stop"] = progress;
    state.counters["stopped"] = stopped;
}
}  // namespace

BENCHMARK(CellsClassified)
    ->Args({1000, 705})
    ->Args({5000, 705})
    ->Args({35000, 705})
    ->Args({1000, 703})
    ->Args({3000, 703})
    ->Args({5000, 703})
    ->Args({35000, 703})
    ->Args({1000, 704})
    ->Args({5000, 704})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(StopAtThirtyFiveThousand)->Args({705, 1})->Args({703, 10})->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) { return bench_main(argc, argv, task_variable, classify_once); }
