// The free-operations module against R's vectorised arithmetic in the same
// run (bench/r_operations_anchor.sh, which installs R when it is missing):
//
// - FormulaCells: a three-input formula with statistics and a rank,
//   "(A-A_med)/(A_quart_sup-A_quart_inf) + B/B_avg*(C<C_100)", over the
//   35,000 cells (A = pop, B = area_km2, C = density of the shared cells
//   table), one compute of the module per iteration (statistics,
//   evaluations, values and flags);
// - MatrixPairs: "(A-A_avg)/A_max*100 + (A>A_med)" on a numeric matrix of
//   m x m pairs (m = 500 and 2,000; about 70 % of the pairs present), one
//   compute per iteration (dense tables, statistics, evaluations, output
//   matrix).
//
// Each reports R's time per computation (anchor_s), the ratio R / ours and
// same = 1 when both gave as many results with the same sum (to 1e-9).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "base/containers/hash_container.h"
#include "bench/bench_modules.h"
#include "bench/bench_numbers.h"
#include "bench/bench_support.h"
#include "modules/operations/calc/mod_calc.h"

namespace {

// Times the formula module on table columns and on a random matrix, and sets each result beside
// R's for the same input. A benchmark builds an operations_diagram, links bench_numbers inputs to
// its calc module, sets the formula and times compute() alone. After the loop it counts and sums
// the results of the last compute, and same_results compares them with the figures r_operations
// got from the script. R starts after our loop has ended, so the two do not compete for the
// machine.
struct operations_anchor {
    double seconds = 0;
    long results = -1;
    double sum = 0;
    bool ok = false;
    std::string why;  // why it did not run
};

// The arguments reach the shell as given, so callers quote any path in them. An empty list of
// numbers means the script failed: ok stays false, why tells the reason and results keeps its -1.
operations_anchor r_operations(const std::string& arguments) {
    operations_anchor run;
    const std::vector<double> numbers = bench_command_numbers(
        bench_shell_quoted(std::string(OSTREL_BENCH_SOURCE) + "/r_operations_anchor.sh") + " " + arguments, 3,
        &run.why);
    run.ok = !numbers.empty();
    if (run.ok) run.seconds = numbers[0], run.results = long(numbers[1]), run.sum = numbers[2];
    return run;
}

struct operations_diagram {
    kel_owned<dg_mod_group> group = kel_make<dg_mod_group>();
    tq_mod_calc* calc = nullptr;

    operations_diagram() {
        (void)bench_modules();
        // dynamic_cast gives null both for a module that was not created and for one of another
        // type, so the single check below covers both.
        calc = dynamic_cast<tq_mod_calc*>(bench_modules().builder.create_module(
            dg_family::processing, dg_module_type::calculator, group.get(), nullptr));
        bench_require(calc != nullptr, "free-operations module");
    }
    template <class M, class... A>
    M* add(A&&... args) {
        // The group goes first, then the caller's arguments: add<bench_numbers>(false) makes a
        // numeric input, true a matrix. valid is tested first, so on_constructed() is not called
        // on an invalid module.
        M* m = new M(group.get(), std::forward<A>(args)...);
        bench_require(m->valid && m->on_constructed(), "module");
        return m;
    }
    std::string failure() const {
        kel_owned<kel_string> report(calc->make_text_report(nullptr));
        return report ? report->to_utf8() : std::string("the module failed");
    }
    bool compute() {
        calc->run();
        return calc->is_done();
    }
};

// The counts must be equal, but the sums may differ by rounding. The tolerance is relative for
// large sums and absolute below 1: for an R sum of 35,000 it is 0.000035, for 0.5 it is 1e-9.
bool same_results(long results, double sum, const operations_anchor& r) {
    return results == r.results && std::fabs(sum - r.sum) <= 1e-9 * std::max(1.0, std::fabs(r.sum));
}

void FormulaCells(benchmark::State& state) {
    const std::string table = bench_shared_data() + "/cells35k/cells35k_data.txt";
    std::vector<std::vector<double>> columns;
    for (int c = 1; c <= 3; ++c) columns.push_back(bench_table_column(table, c));
    // The exact size matters: bench_numbers::compute() copies as many doubles as objects says, so
    // a shorter column would be read past its end.
    if (columns[0].size() != 35000 || columns[1].size() != 35000 || columns[2].size() != 35000) {
        state.SkipWithError("no cells table in the shared data");
        return;
    }
    operations_diagram d;
    bench_numbers* first = nullptr;
    for (int c = 0; c < 3; ++c) {
        auto* input = d.add<bench_numbers>(false);
        input->objects = 35000;
        input->values = columns[std::size_t(c)];
        // The first input has no parent and makes the map of points; the other two become its
        // children and take over that map, so the three describe the same objects. first is set
        // after the links, which keeps the first input from being linked to itself.
        if (first) bench_require(first->can_feed(input) && first->link_child(input), "link data");
        bench_require(input->can_feed(d.calc) && input->link_child(d.calc), "link operations");
        if (!first) first = input;
    }
    d.calc->set_formula("(A-A_med)/(A_quart_sup-A_quart_inf) + B/B_avg*(C<C_100)");
    d.calc->set_thresholds({"1", "1", "100"});
    double best = 1e30;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!d.compute()) {
            state.SkipWithError(d.failure().c_str());
            return;
        }
        // The least time is kept, which discounts a slower first pass; unlike MatrixPairs, nothing
        // here computes the inputs beforehand.
        best = std::min(best, bench_seconds_since(start));
    }
    long results = 0;
    double sum = 0;
    for (std::uint32_t i = 0; i < d.calc->value_count; ++i)
        if (d.calc->get_output_unavailable()[i] == 0) {
            // Objects flagged unavailable count neither as results nor in the sum.
            ++results;
            sum += d.calc->get_output_values()[i];
        }
    const operations_anchor r = r_operations("cells " + bench_shell_quoted(table));
    // Set before the check on R, so our count is reported even when R did not run.
    state.counters["results"] = double(results);
    if (!r.ok) return bench_yardstick_missing(state, "r_operations_anchor.sh", r.why);
    bench_report_anchor(state, r.seconds, "ours_s", best);
    state.counters["same"] = same_results(results, sum, r);
}

void MatrixPairs(benchmark::State& state) {
    const auto m = static_cast<std::size_t>(state.range(0));
    std::vector<double> values(m * m);
    // Seeding with m repeats the same matrix for a given size from run to run.
    std::mt19937_64 random(m);
    std::uniform_real_distribution<double> value(0, 1000);
    std::uniform_real_distribution<double> draw(0, 1);
    // NaN marks an absent pair, which bench_numbers::compute() leaves out of the matrix. For m =
    // 500 about 175,000 of the 250,000 pairs remain.
    for (double& v : values)
        v = draw(random) < 0.3 ? std::numeric_limits<double>::quiet_NaN() : std::round(value(random));
    operations_diagram d;
    auto* input = d.add<bench_numbers>(true);
    input->objects = m;
    input->values = values;
    bench_require(input->can_feed(d.calc) && input->link_child(d.calc), "link operations");
    d.calc->set_formula("(A-A_avg)/A_max*100 + (A>A_med)");
    // The parent's matrix is made once, outside the timing.
    bench_require(input->get_output_matrix() != nullptr, "matrix");
    double best = 1e30;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!d.compute()) {
            state.SkipWithError(d.failure().c_str());
            return;
        }
        best = std::min(best, bench_seconds_since(start));
    }
    const kel_hash_container* out = d.calc->get_output_matrix();
    long results = 0;
    double sum = 0;
    // A matrix has no flag array: a pair without a result has no entry, so walking the entries
    // counts the results.
    for (kel_hash_entry* e = out->first_entry(); e; e = out->next_entry(e)) {
        double v = 0;
        std::memcpy(&v, e->value, sizeof v);
        ++results;
        sum += v;
    }
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("ostrel-bench-operations-" + std::to_string(m) + ".bin");
    {
        // The inner block closes the stream, and so flushes the file, before R opens it. It holds
        // raw doubles by rows, NaN included: 2,000,000 bytes for m = 500.
        std::ofstream stream(file, std::ios::binary);
        stream.write(reinterpret_cast<const char*>(values.data()), std::streamsize(values.size() * sizeof(double)));
    }
    const operations_anchor r = r_operations("matrix " + bench_shell_quoted(file.string()) + " " + std::to_string(m));
    // Removed before the early return below, so the file goes whether or not R succeeded.
    std::filesystem::remove(file);
    state.counters["results"] = double(results);
    if (!r.ok) return bench_yardstick_missing(state, "r_operations_anchor.sh", r.why);
    bench_report_anchor(state, r.seconds, "ours_s", best);
    state.counters["same"] = same_results(results, sum, r);
}

}  // namespace

BENCHMARK(FormulaCells)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(MatrixPairs)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(3);
