// The filter module against R's subset in the same run
// (bench/r_filter_anchor.sh, which installs R when it is missing):
//
// - FormulaCells: a three-input formula with statistics,
//   "A>A_med & C<C_quart_sup | B>B_avg*2", over the 35,000 cells (A = pop,
//   B = area_km2, C = density of the shared cells table), one compute of
//   the filter per iteration (statistics, evaluations, output map);
// - NamesWorld: the countries of the 1:50m world map (read once by the map
//   module) whose name starts with "s" or ends with "ia", one text-filter
//   compute per iteration (indexing, conditions, output map);
// - MatrixInverse: "A_inv>A" on a numeric matrix of m x m pairs (m = 500
//   and 2,000; about 70 % of the pairs present), one compute per
//   iteration (dense tables, statistics, evaluations, output matrix).
//
// Each reports R's time per selection (anchor_s), the ratio R / ours and
// same = 1 when both kept as many entities (or pairs).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "base/containers/hash_container.h"
#include "bench/bench_modules.h"
#include "bench/bench_numbers.h"
#include "bench/bench_support.h"
#include "modules/operations/filter/mod_filter.h"

namespace {

struct anchor_run {
    double seconds = 0;
    long kept = -1;
    bool ok = false;
    std::string why;  // why it did not run
};

anchor_run r_anchor(const std::string& arguments) {
    anchor_run run;
    const std::vector<double> numbers = bench_command_numbers(
        bench_shell_quoted(std::string(OSTREL_BENCH_SOURCE) + "/r_filter_anchor.sh") + " " + arguments, 2, &run.why);
    run.ok = !numbers.empty();
    if (run.ok) run.seconds = numbers[0], run.kept = long(numbers[1]);
    return run;
}

struct filter_diagram {
    kel_owned<dg_mod_group> group = kel_make<dg_mod_group>();
    tq_mod_filter* filter = nullptr;

    filter_diagram() {
        (void)bench_modules();
        filter = dynamic_cast<tq_mod_filter*>(
            bench_modules().builder.create_module(dg_family::processing, dg_module_type::filter, group.get(), nullptr));
        bench_require(filter != nullptr, "filter module");
    }
    template <class M, class... A>
    M* add(A&&... args) {
        M* m = new M(group.get(), std::forward<A>(args)...);
        bench_require(m->valid && m->on_constructed(), "module");
        return m;
    }
    // The filter's messages, one line.
    std::string failure() const {
        kel_owned<kel_string> report(filter->make_text_report(nullptr));
        return report ? report->to_utf8() : std::string("filter failed");
    }
    // One run of the filter (its inputs checked, the compute, its
    // state); the parents' results stay.
    bool compute() {
        filter->run();
        return filter->is_done();
    }
};

long kept_entities(tq_mod_filter* f) {
    std::set<std::string> ids;
    for (const kel_vect_object* o : *f->get_output_map())
        if (o->get_id()) ids.insert(o->get_id()->text->to_utf8());
    return long(ids.size());
}

void FormulaCells(benchmark::State& state) {
    const std::string table = bench_shared_data() + "/cells35k/cells35k_data.txt";
    std::vector<std::vector<double>> columns;
    for (int c = 1; c <= 3; ++c) columns.push_back(bench_table_column(table, c));
    if (columns[0].size() != 35000 || columns[1].size() != 35000 || columns[2].size() != 35000) {
        state.SkipWithError("no cells table in the shared data");
        return;
    }
    filter_diagram d;
    bench_numbers* first = nullptr;
    for (int c = 0; c < 3; ++c) {
        auto* input = d.add<bench_numbers>(false);
        input->objects = 35000;
        input->values = columns[std::size_t(c)];
        if (first) bench_require(first->can_feed(input) && first->link_child(input), "link data");
        bench_require(input->can_feed(d.filter) && input->link_child(d.filter), "link filter");
        if (!first) first = input;
    }
    d.filter->set_formula("A>A_med & C<C_quart_sup | B>B_avg*2");
    double best = 1e30;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!d.compute()) {
            state.SkipWithError(d.failure().c_str());
            return;
        }
        best = std::min(best, bench_seconds_since(start));
    }
    const long kept = kept_entities(d.filter);
    const anchor_run r = r_anchor("cells " + bench_shell_quoted(table));
    state.counters["kept"] = double(kept);
    if (!r.ok) return bench_yardstick_missing(state, "r_filter_anchor.sh", r.why);
    bench_report_anchor(state, r.seconds, "ours_s", best);
    state.counters["same"] = r.kept == kept;
}

void NamesWorld(benchmark::State& state) {
    const std::string shapefile = bench_shared_data() + "/world50/world50.shp";
    if (!std::filesystem::exists(shapefile)) {
        state.SkipWithError("no world50 in the shared data");
        return;
    }
    filter_diagram d;
    auto* map = dynamic_cast<tq_mod_map*>(
        bench_modules().builder.create_module(dg_family::map, dg_module_type::none, d.group.get(), nullptr));
    bench_require(map != nullptr, "map module");
    map->id_column = 1;
    map->name_column = 2;
    map->set_path(bench_native_path(shapefile).get(), true, nullptr);
    bench_require(map->can_feed(d.filter) && map->link_child(d.filter), "link filter");
    map->run();
    if (!map->is_done()) {
        kel_owned<kel_string> report(map->make_text_report(nullptr));
        state.SkipWithError(report ? report->to_utf8().c_str() : "map failed");
        return;
    }
    d.filter->set_join(tq_filter_join::any);
    d.filter->set_condition(0, {1, tq_filter_operator::starts_with, "s", ""});
    d.filter->set_condition(1, {1, tq_filter_operator::ends_with, "ia", ""});
    double best = 1e30;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!d.compute()) {
            state.SkipWithError(d.failure().c_str());
            return;
        }
        best = std::min(best, bench_seconds_since(start));
    }
    const long kept = kept_entities(d.filter);
    std::string dbf = shapefile;
    dbf.replace(dbf.size() - 3, 3, "dbf");
    const anchor_run r = r_anchor("names " + bench_shell_quoted(dbf));
    state.counters["kept"] = double(kept);
    if (!r.ok) return bench_yardstick_missing(state, "r_filter_anchor.sh", r.why);
    bench_report_anchor(state, r.seconds, "ours_s", best);
    state.counters["same"] = r.kept == kept;
}

void MatrixInverse(benchmark::State& state) {
    const auto m = static_cast<std::size_t>(state.range(0));
    std::vector<double> values(m * m);
    std::mt19937_64 random(m);
    std::uniform_real_distribution<double> value(0, 1000);
    std::uniform_real_distribution<double> draw(0, 1);
    for (double& v : values)
        v = draw(random) < 0.3 ? std::numeric_limits<double>::quiet_NaN() : std::round(value(random));
    filter_diagram d;
    auto* input = d.add<bench_numbers>(true);
    input->objects = m;
    input->values = values;
    bench_require(input->can_feed(d.filter) && input->link_child(d.filter), "link filter");
    d.filter->set_formula("A_inv>A");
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
    const long kept = long(d.filter->get_output_matrix()->entry_count());
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("ostrel-bench-filter-" + std::to_string(m) + ".bin");
    {
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(values.data()), std::streamsize(values.size() * sizeof(double)));
    }
    const anchor_run r = r_anchor("matrix " + bench_shell_quoted(file.string()) + " " + std::to_string(m));
    std::filesystem::remove(file);
    state.counters["kept"] = double(kept);
    if (!r.ok) return bench_yardstick_missing(state, "r_filter_anchor.sh", r.why);
    bench_report_anchor(state, r.seconds, "ours_s", best);
    state.counters["same"] = r.kept == kept;
}

}  // namespace

BENCHMARK(FormulaCells)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(NamesWorld)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(MatrixInverse)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(3);
