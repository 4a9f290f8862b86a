// The principal component analysis module against FactoMineR's PCA in the
// same run (bench/r_pca_anchor.sh, which installs R and FactoMineR when
// they are missing), on the 35,000 cells of the shared table with p = 3,
// 20 and 100 variables: pop, area_km2 and density, then columns mixed from
// their logarithms with a fixed pseudo-random part (the same table is
// handed to R). One iteration is one run of the module, all axes: the
// inputs gathered, the standardised table, the eigenpairs, every result of
// the individuals and the variables, the output rows.
//
// Reports R's time per analysis (anchor_s), ours (ours_s), the ratio
// R / ours and same = 1 when both first eigenvalues agree to 1e-9.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/tree/data_tree.h"
#include "bench/bench_columns.h"
#include "bench/bench_modules.h"
#include "bench/bench_support.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoint.h"
#include "modules/statistics/acp/mod_acp.h"

namespace {

// R's seconds per analysis and first eigenvalue on the columns; empty
// when it could not run.
std::vector<double> r_anchor(const std::vector<std::vector<double>>& columns) {
    const std::string folder = bench_temp_folder();
    if (folder.empty()) return {};
    const std::string file = folder + "/table.bin";
    {
        std::ofstream out(file, std::ios::binary);
        for (std::size_t i = 0; i < columns[0].size(); ++i)
            for (const std::vector<double>& column : columns)
                out.write(reinterpret_cast<const char*>(&column[i]), sizeof(double));
    }
    const std::vector<double> r = bench_anchor_numbers(
        "r_pca_anchor.sh",
        bench_shell_quoted(file) + " " + std::to_string(columns[0].size()) + " " + std::to_string(columns.size()), 2);
    std::filesystem::remove_all(folder);
    return r;
}

void CellsPrincipalComponents(benchmark::State& state) {
    const auto p = static_cast<std::uint32_t>(state.range(0));
    const std::string table = bench_shared_data() + "/cells35k/cells35k_data.txt";
    const std::vector<std::vector<double>> columns = bench_mixed_columns(table, p);
    if (columns[0].size() != 35000) {
        state.SkipWithError("no cells table in the shared data");
        return;
    }
    (void)bench_modules();
    kel_owned<dg_mod_group> group = kel_make<dg_mod_group>();
    auto* acp = dynamic_cast<tq_mod_acp*>(bench_modules().builder.create_module(
        dg_family::processing, dg_module_type::principal_components, group.get(), nullptr));
    bench_require(acp != nullptr, "analysis module");
    bench_column_module* first = nullptr;
    for (const std::vector<double>& column : columns) {
        auto* parent = new bench_column_module(group.get(), column, first);
        bench_require(parent->valid && parent->on_constructed() && parent->link_child(acp), "inputs");
        if (!first) first = parent;
        parent->run();
    }
    kel_owned<kel_data_tree> tree(acp->save_parameters());
    bench_require(tree && tree->set_child_boolean("all_axis", 1) && acp->load_parameters(tree.get()), "all axes");

    double best = 1e30;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        acp->run();
        if (!acp->is_done()) {
            state.SkipWithError("the analysis failed");
            return;
        }
        best = std::min(best, bench_seconds_since(start));
    }
    const std::vector<double> r = r_anchor(columns);
    if (r.empty()) return;
    bench_report_anchor(state, r[0], "ours_s", best);
    const double ours = acp->eigenvalues()[0];
    state.counters["same"] = std::fabs(ours - r[1]) <= 1e-9 * std::fabs(r[1]);
}

}  // namespace

BENCHMARK(CellsPrincipalComponents)->Arg(3)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(3);
