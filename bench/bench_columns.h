// What the benchmarks of the statistics modules share: the row counts a
// run asks for; the first N rows of the cells' table as a user has them
// (the shared 35,000 cells up to 35,000 rows; past that a map of the cells
// tiled, whose rows are the cells' again under new identifiers,
// bench/tiled_cells.sh) and columns mixed from them; such columns written
// as one text table that our data modules and the yardsticks both read;
// and a user's diagram over that table run as the first run of a new
// process (the map module reading the cells, one data module per column,
// the statistics module fed by them) against the yardstick's whole
// process.
//
// Failures: a table that cannot be read or written says why in `error`
// (or by false); the caller then measures nothing.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "base/tree/data_tree.h"
#include "bench/bench_modules.h"
#include "bench/bench_process.h"
#include "bench/bench_support.h"

// The row counts the statistics benchmarks run at, so that growth shows:
// OSTREL_BENCH_ROWS (comma-separated, e.g. "35000" or "5000,200000"),
// else 10,000, 35,000 and 100,000.
inline std::vector<std::int64_t> bench_row_counts() {
    std::vector<std::int64_t> counts;
    if (const char* env = std::getenv("OSTREL_BENCH_ROWS")) {
        std::stringstream list(env);
        for (std::string item; std::getline(list, item, ',');)
            if (const long long n = std::atoll(item.c_str()); n > 0) counts.push_back(n);
    }
    if (counts.empty()) counts = {10000, 35000, 100000};
    return counts;
}

// The first n rows of the cells' table of the smallest map that has as
// many cells: the shared 35,000 cells up to 35,000 rows, else the cells
// tiled k x k (bench_tiled_cells), k the least with 35,000 k² >= n.
struct bench_cells_rows {
    std::string data;                          // the folder holding cells35k/
    std::vector<std::string> ids;              // the rows' identifiers
    std::vector<std::vector<double>> columns;  // pop, area_km2, density
    std::string error;                         // why there are none
};
inline bench_cells_rows bench_first_cells_rows(std::size_t n) {
    bench_cells_rows rows;
    int k = 1;
    while (std::size_t(35000) * std::size_t(k) * std::size_t(k) < n) ++k;
    rows.data = k == 1 ? bench_shared_data() : bench_tiled_cells(k, rows.error);
    if (!rows.error.empty()) return rows;
    std::ifstream in(rows.data + "/cells35k/cells35k_data.txt");
    std::string line;
    if (!std::getline(in, line)) {
        rows.error = "no cells table in " + rows.data;
        return rows;
    }
    rows.columns.assign(3, {});
    while (rows.ids.size() < n && std::getline(in, line)) {
        std::istringstream fields(line);
        std::string id, field;
        std::getline(fields, id, '\t');
        for (std::vector<double>& column : rows.columns) {
            if (!std::getline(fields, field, '\t') || field.empty() || field == "----") {
                rows.error = "a row of the cells' table without its three values: " + id;
                return rows;
            }
            column.push_back(std::strtod(field.c_str(), nullptr));
        }
        rows.ids.push_back(id);
    }
    if (rows.ids.size() < n) rows.error = "the cells' table has fewer than " + std::to_string(n) + " rows";
    return rows;
}

// p columns from the cells' pop, area_km2 and density: those three, then
// columns mixed from their logarithms with a fixed pseudo-random part, new
// for every row (the same for the same rows, run after run).
inline std::vector<std::vector<double>> bench_mixed_columns(const std::vector<std::vector<double>>& cells,
                                                            std::uint32_t p) {
    std::vector<std::vector<double>> columns(cells.begin(), cells.begin() + std::min<std::size_t>(p, cells.size()));
    const std::size_t n = cells[0].size();
    std::uint64_t state = 88172645463325252ull;
    const auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return double(state >> 11) / double(1ull << 53);
    };
    while (columns.size() < p) {
        const double a = next(), b = next(), c = next();
        std::vector<double> mixed(n);
        for (std::size_t i = 0; i < n; ++i)
            mixed[i] = a * std::log1p(cells[0][i]) + b * std::log1p(cells[1][i]) + c * std::log1p(cells[2][i]) + next();
        columns.push_back(std::move(mixed));
    }
    return columns;
}

// Titles "prefix1" ... "prefixP".
inline std::vector<std::string> bench_numbered_titles(const char* prefix, std::size_t p) {
    std::vector<std::string> titles;
    for (std::size_t c = 1; c <= p; ++c) titles.push_back(prefix + std::to_string(c));
    return titles;
}

// A table as our data modules and the yardsticks read it, tab-separated:
// a title line ("id" and the columns' titles), then a line per row, its
// identifier and its value in each column (numbers with ten significant
// digits, whole numbers as they are). False when it cannot be written.
template <class T>
[[nodiscard]] bool bench_write_table(const std::string& file, const std::vector<std::string>& ids,
                                     const std::vector<std::string>& titles,
                                     const std::vector<std::vector<T>>& columns) {
    std::FILE* out = std::fopen(file.c_str(), "w");
    if (!out) return false;
    std::fputs("id", out);
    for (const std::string& title : titles) std::fprintf(out, "\t%s", title.c_str());
    std::fputc('\n', out);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        std::fputs(ids[i].c_str(), out);
        for (const std::vector<T>& column : columns) {
            if constexpr (std::is_floating_point_v<T>)
                std::fprintf(out, "\t%.10g", double(column[i]));
            else
                std::fprintf(out, "\t%lld", static_cast<long long>(column[i]));
        }
        std::fputc('\n', out);
    }
    return std::fclose(out) == 0;
}

// The task of a child running a diagram over such a table, as
// tab-separated words: the folder of the map (holding cells35k/), the
// table, its row and column counts, a figure of the benchmark's own (a
// parameter of its module), and "warm" when the compute then runs again.
struct bench_table_task {
    std::string data;
    std::string table;
    std::size_t rows = 0;
    std::size_t columns = 0;
    std::int64_t option = 0;
    bool warm = false;

    [[nodiscard]] std::string text() const {
        return data + "\t" + table + "\t" + std::to_string(rows) + "\t" + std::to_string(columns) + "\t" +
               std::to_string(option) + (warm ? "\twarm" : "");
    }
    static bench_table_task of(const std::string& text) {
        std::vector<std::string> words;
        std::istringstream in(text);
        for (std::string word; std::getline(in, word, '\t');) words.push_back(word);
        bench_table_task task;
        words.resize(std::max<std::size_t>(words.size(), 6));
        task.data = words[0];
        task.table = words[1];
        task.rows = std::strtoull(words[2].c_str(), nullptr, 10);
        task.columns = std::strtoull(words[3].c_str(), nullptr, 10);
        task.option = std::strtoll(words[4].c_str(), nullptr, 10);
        task.warm = words[5] == "warm";
        return task;
    }
};

// A user's diagram over the task's table: the map module reading the
// cells of the task's folder, one data module per column of the table
// (1 ... columns, read as `type`), the statistics module of type `module`
// fed by them in column order. `error` says why it cannot be (no map).
struct bench_table_diagram : bench_cells_diagram {
    bench_table_diagram(dg_module_type module, const bench_table_task& task, dg_data_type type)
        : bench_cells_diagram(module, task.data) {
        if (!error.empty()) return;
        for (std::size_t c = 1; c <= task.columns; ++c) (void)add_data(task.table, std::int16_t(c), type);
    }
};

// The child of such a benchmark, doing the task `text`: `make` builds the
// diagram (its making counted); its steps run ("read": the map and the
// data modules; "compute": the module), then `more`, the benchmark's
// further steps (a chart drawn from the results; none when empty). Prints
// run_s (from the making to the last step's end), each step's NAME_s and
// what `print` prints (the figures set beside the yardstick's). A warm
// task then runs the compute and `more` twice again and prints the lesser
// time as warm_s. The status: 0; 2 when the diagram cannot be made; 4
// when a step fails (its messages on the standard error).
template <class Diagram>
int bench_table_child(const std::string& text,
                      const std::function<std::unique_ptr<Diagram>(const bench_table_task&)>& make,
                      const std::function<bool(Diagram&, bench_stage_times&)>& more,
                      const std::function<void(const Diagram&)>& print) {
    const bench_table_task task = bench_table_task::of(text);
    (void)bench_modules();
    auto start = std::chrono::steady_clock::now();
    std::unique_ptr<Diagram> d = make(task);
    if (!d->error.empty()) {
        std::fprintf(stderr, "%s\n", d->error.c_str());
        return 2;
    }
    bench_stage_times times;
    const auto compute = [&](bench_stage_times& steps) {
        return d->run_steps(steps, {}, &steps == &times) && !d->chart->has_failed() && (!more || more(*d, steps));
    };
    if (!compute(times)) return 4;
    bench_print_figure("run_s", bench_seconds_since(start));
    times.print();
    print(*d);
    if (!task.warm) return 0;
    double least = 0;
    for (int i = 0; i < 2; ++i) {
        bench_stage_times again;
        start = std::chrono::steady_clock::now();
        if (!compute(again)) return 5;
        const double s = bench_seconds_since(start);
        least = i == 0 ? s : std::min(least, s);
    }
    bench_print_figure("warm_s", least);
    return 0;
}

// Our first runs of the task, each in a new process, against the
// yardstick's whole process (`anchor`, whose runs must print
// `anchor_check`), in turns (bench_first_runs_vs_anchor), after one more
// process of ours doing the task warm. Reported as bench_report_first_runs
// does, with the medians of our `stages` (first_<name>) and of the
// yardstick's `anchor_figures` (anchor_<name>), and ours_warm_s, the warm
// process's. False when ours failed (the benchmark skipped) or when the
// yardstick did not run (said, our figures reported).
inline bool bench_table_vs_anchor(benchmark::State& state, const char* variable, bench_table_task task,
                                  const std::vector<std::string>& anchor, const char* anchor_check,
                                  const std::vector<std::string>& stages,
                                  const std::vector<std::string>& anchor_figures, bench_first_runs& runs) {
    task.warm = true;
    const bench_process_run warm = bench_run_self(variable, task.text());
    task.warm = false;
    runs = bench_first_runs_vs_anchor(variable, task.text(), anchor, anchor_check);
    const std::map<std::string, double> warm_figures = bench_figures_of(warm.output);
    if (warm.ok && warm_figures.count("warm_s")) state.counters["ours_warm_s"] = warm_figures.at("warm_s");
    return bench_report_first_runs(state, runs, "run_s", stages, anchor_figures);
}

// The child of a factor analysis's benchmark: the diagram over the task's
// table (its columns read as `inputs`), the analysis of `type` on all
// axes; prints "individuals" (the cells the analysis took) and "lambda1",
// the eigenvalue of `axis` with every digit, for the comparison with the
// yardstick's.
template <class Analysis>
int bench_analysis_child(const std::string& task, dg_module_type type, dg_data_type inputs, std::size_t axis) {
    return bench_table_child<bench_table_diagram>(
        task,
        [&](const bench_table_task& t) {
            auto d = std::make_unique<bench_table_diagram>(type, t, inputs);
            if (d->error.empty())
                d->set_chart_parameters([](kel_data_tree& tree) { return tree.set_child_boolean("all_axis", 1); });
            return d;
        },
        {},
        [&](const bench_table_diagram& d) {
            const Analysis& analysis = *d.chart_as<Analysis>();
            bench_print_figure("individuals", analysis.entity_count());
            std::printf("lambda1 %.17g\n", analysis.eigenvalues()[axis]);
        });
}

// A factor analysis's first runs against its yardstick's
// (bench_table_vs_anchor; the yardstick prints lambda1, read_s and its
// work as `anchor_work`), then "individuals" and same = 1 when the first
// eigenvalues agree to 1e-9.
inline void bench_analysis_vs_anchor(benchmark::State& state, const char* variable, const bench_table_task& task,
                                     const std::vector<std::string>& anchor, const char* anchor_work) {
    bench_first_runs runs;
    for (auto _ : state)
        if (!bench_table_vs_anchor(state, variable, task, anchor, "lambda1", {"read_s", "compute_s"},
                                   {"read_s", anchor_work}, runs))
            return;
    state.counters["individuals"] = bench_median_of(runs.ours.figure("individuals"));
    state.counters["same"] = bench_figures_agree(runs.ours, runs.anchor, {"lambda1"}, 1e-9);
}
