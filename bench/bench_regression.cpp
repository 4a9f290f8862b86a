// The regression module against R's lm in the same run
// (bench/r_regress_anchor.sh, which installs R when it is missing): pop on
// area_km2 over the 35,000 cells of the shared table. One iteration is one
// run of the module (inputs read, the record filled with the series, mask
// and the cells' identifiers, the fit, every residual) and the scatter
// chart built from its record as vector objects (35,000 points), as the
// panel draws it. R's time covers lm, resid, cor and the variances.
//
// Reports R's time per fit (anchor_s), ours (ours_s), the ratio R / ours
// and same = 1 when both slopes agree to 1e-9.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_modules.h"
#include "bench/bench_support.h"
#include "data/charts/reg_chart.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoint.h"
#include "modules/operations/regress/mod_regress.h"

namespace {

// One column of the cells as numeric data: the first input makes the map
// of points ("c<i>"), the second passes that map on.
class cells_column : public tq_mod_gen {
public:
    cells_column(dg_mod_group* group, std::vector<double> column, cells_column* map_from)
        : tq_mod_gen(group), values_(std::move(column)), map_from_(map_from) {
        set_codes(dg_family::data, dg_module_type::none);
        values_owned = unavailable_owned = true;
        map_owned = map_from == nullptr;
    }
    void declare_ports() override {
        tq_mod_gen::declare_ports();
        set_output_type(dg_data_type::numeric);
    }
    bool compute() override {
        clear_results();
        const auto n = static_cast<std::uint32_t>(values_.size());
        if (map_from_) {
            output_map = map_from_->get_output_map();
            output_entities = map_from_->get_output_entities();
        } else {
            output_map = kel_create<kel_vect_list>();
            if (!output_map) return false;
            for (std::uint32_t i = 0; i < n; ++i) {
                kel_vpoint* point = kel_create<kel_vpoint>();
                if (!point) return false;
                kel_string id(("c" + std::to_string(i)).c_str());
                point->set_id(&id);
                output_map->append_object(point);
            }
            build_entities_from_map();
        }
        output_values = new_array<double>(n);
        output_unavailable = new_array<std::uint8_t>(n);
        if (!output_map || !output_values || !output_unavailable) return false;
        std::memcpy(output_values, values_.data(), n * sizeof(double));
        value_count = unavailable_count = n;
        return true;
    }

private:
    std::vector<double> values_;
    cells_column* map_from_;
};

struct anchor_run {
    double seconds = 0;
    double slope = 0;
    bool ok = false;
};

anchor_run r_anchor(const std::string& table) {
    anchor_run run;
    const std::string command =
        std::string("'") + OSTREL_BENCH_SOURCE + "/r_regress_anchor.sh' " + bench_shell_quoted(table);
    if (std::FILE* pipe = popen(command.c_str(), "r")) {
        run.ok = std::fscanf(pipe, "%lf %lf", &run.seconds, &run.slope) == 2;
        run.ok = pclose(pipe) == 0 && run.ok;
    }
    return run;
}

void PopOnAreaCells(benchmark::State& state) {
    const std::string table = bench_shared_data() + "/cells35k/cells35k_data.txt";
    std::vector<double> pop = bench_table_column(table, 1);
    std::vector<double> area = bench_table_column(table, 2);
    if (pop.size() != 35000 || area.size() != 35000) {
        state.SkipWithError("no cells table in the shared data");
        return;
    }
    (void)bench_modules();
    kel_owned<dg_mod_group> group = kel_make<dg_mod_group>();
    auto* x = new cells_column(group.get(), area, nullptr);
    auto* y = new cells_column(group.get(), pop, x);
    auto* regress = dynamic_cast<tq_mod_regress*>(
        bench_modules().builder.create_module(dg_family::processing, dg_module_type::regression, group.get(), nullptr));
    bench_require(regress != nullptr, "regression module");
    bench_require(x->valid && x->on_constructed() && y->valid && y->on_constructed(), "inputs");
    bench_require(x->link_child(regress) && y->link_child(regress), "links");
    x->run();
    y->run();

    double best = 1e30;
    std::size_t points = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        regress->run();
        if (!regress->is_done()) {
            state.SkipWithError("the regression failed");
            return;
        }
        kel_owned<kel_vect_list> chart = kel_make<kel_vect_list>();
        bench_require(chart && kel_build_reg_chart(regress->record(), *chart), "chart");
        points = chart->count();
        chart->delete_all();
        best = std::min(best, bench_seconds_since(start));
    }
    state.counters["objects"] = double(points);
    const anchor_run r = r_anchor(table);
    if (!r.ok) return;
    bench_report_anchor(state, r.seconds, "ours_s", best);
    const double slope = regress->results_numbers().coeff_a;
    state.counters["same"] = std::fabs(slope - r.slope) <= 1e-9 * std::fabs(r.slope);
}

}  // namespace

BENCHMARK(PopOnAreaCells)->Unit(benchmark::kMillisecond)->Iterations(10);
