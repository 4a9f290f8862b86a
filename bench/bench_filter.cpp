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
#include "bench/bench_support.h"
#include "geometry/objects/vpoint.h"
#include "modules/operations/filter/mod_filter.h"

namespace {

struct anchor_run {
    double seconds = 0;
    long kept = -1;
    bool ok = false;
};

anchor_run r_anchor(const std::string& arguments) {
    anchor_run run;
    const std::string command = std::string("'") + OSTREL_BENCH_SOURCE + "/r_filter_anchor.sh' " + arguments;
    if (std::FILE* pipe = popen(command.c_str(), "r")) {
        run.ok = std::fscanf(pipe, "%lf %ld", &run.seconds, &run.kept) == 2;
        run.ok = pclose(pipe) == 0 && run.ok;
    }
    return run;
}

// A map of n points with identifiers "c<i>".
kel_vect_list* points_map(std::size_t n) {
    kel_vect_list* map = kel_create<kel_vect_list>();
    if (!map) return nullptr;
    for (std::size_t i = 0; i < n; ++i) {
        kel_vpoint* point = kel_create<kel_vpoint>();
        if (!point) return map;
        kel_string id(("c" + std::to_string(i)).c_str());
        point->set_id(&id);
        point->bounds.set_2d(double(i), 0, double(i), 0);
        map->append_object(point);
    }
    return map;
}

// Numeric data (or, with `pairs`, a numeric matrix keyed "c<r>>c<c>") on
// a map of its own, or on its parent's map.
class bench_numbers : public tq_mod_gen {
public:
    bench_numbers(dg_mod_group* group, bool matrix) : tq_mod_gen(group), matrix_(matrix) {
        set_codes(dg_family::data, dg_module_type::none);
        values_owned = unavailable_owned = matrix_owned = true;
    }
    void declare_ports() override {
        tq_mod_gen::declare_ports();
        set_output_type(matrix_ ? dg_data_type::numeric_matrix : dg_data_type::numeric);
        set_port_counts(dg_data_type::numeric, 0, 1);
        set_input_totals(0, 1);
    }
    bool compute() override {
        clear_results();
        first_parent();
        tq_mod_gen* parent = parent_module_at_cursor();
        map_owned = parent == nullptr;
        if (parent) {
            pass_on_map(parent->results());
        } else {
            output_map = points_map(objects);
            if (!output_map) return false;
            build_entities_from_map();
        }
        if (matrix_) {
            output_matrix =
                kel_create<kel_hash_container>(std::uint32_t(sizeof(double)), std::uint32_t(objects * objects));
            if (!output_matrix) return false;
            kel_string key;
            for (std::size_t r = 0; r < objects; ++r)
                for (std::size_t c = 0; c < objects; ++c) {
                    const double v = values[r * objects + c];
                    if (std::isnan(v)) continue;
                    if (!key.set_utf8(("c" + std::to_string(r) + ">c" + std::to_string(c)).c_str())) return false;
                    kel_hash_entry* entry = output_matrix->insert_object_key(&key, nullptr);
                    if (!entry) return false;
                    std::memcpy(entry->value, &v, sizeof v);
                }
            return true;
        }
        const auto n = static_cast<std::uint32_t>(objects);
        output_values = new_array<double>(n);
        output_unavailable = new_array<std::uint8_t>(n);
        if (!output_values || !output_unavailable) return false;
        std::memcpy(output_values, values.data(), n * sizeof(double));
        value_count = unavailable_count = n;
        return true;
    }

    std::size_t objects = 0;
    std::vector<double> values;  // per object, or m x m by rows (NaN: absent)

private:
    bool matrix_;
};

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
    // One compute; the parents' results stay.
    bool compute() {
        filter->kel_error::clear();
        return filter->compute();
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
            state.SkipWithError("filter failed");
            return;
        }
        best = std::min(best, bench_seconds_since(start));
    }
    const long kept = kept_entities(d.filter);
    const anchor_run r = r_anchor("cells " + bench_shell_quoted(table));
    state.counters["kept"] = double(kept);
    if (!r.ok) return;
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
    d.filter->set_join(tq_filter_join::any);
    d.filter->set_condition(0, {1, tq_filter_operator::starts_with, "s", ""});
    d.filter->set_condition(1, {1, tq_filter_operator::ends_with, "ia", ""});
    double best = 1e30;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!d.compute()) {
            state.SkipWithError("filter failed");
            return;
        }
        best = std::min(best, bench_seconds_since(start));
    }
    const long kept = kept_entities(d.filter);
    std::string dbf = shapefile;
    dbf.replace(dbf.size() - 3, 3, "dbf");
    const anchor_run r = r_anchor("names " + bench_shell_quoted(dbf));
    state.counters["kept"] = double(kept);
    if (!r.ok) return;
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
            state.SkipWithError("filter failed");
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
    if (!r.ok) return;
    bench_report_anchor(state, r.seconds, "ours_s", best);
    state.counters["same"] = r.kept == kept;
}

}  // namespace

BENCHMARK(FormulaCells)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(NamesWorld)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(MatrixInverse)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(3);
