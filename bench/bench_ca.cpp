// The correspondence analysis module against R in the same run
// (bench/r_ca_anchor.sh, which installs R, ca and FactoMineR when they are
// missing), on the 35,000 cells of the shared table: q = 3 or 10 columns
// (bench_mixed_columns) each cut into 5 classes of equal counts, M = 15
// and 50 modalities. One iteration is one run of the module, all axes: the
// disjunctive table, the eigenpairs of SᵀS, every result of the
// individuals and the modalities, the output rows.
//
// Reports the first run of the module in this new process (ours_s) against
// the whole R process that builds the indicator table and runs ca::ca then
// MCA (anchor_s, with R's start and the reading of the table), their ratio;
// beside them, named so, the best of the later runs (warm_s) and R's own
// timings of ca::ca (r_ca_s) and MCA (r_mca_s); same = 1 when both first
// non-trivial eigenvalues agree to 1e-9.
//
// With q = 3 the power iteration does not settle on the cluster of
// eigenvalues near 1/3 within its 4,999 steps a pair, and the Jacobi
// method decomposes SᵀS again. A failed run reports the failure instead
// of figures.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

#include "base/tree/data_tree.h"
#include "bench/bench_columns.h"
#include "bench/bench_modules.h"
#include "bench/bench_support.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoint.h"
#include "modules/statistics/afc/mod_afc.h"

namespace {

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

// The whole R process's seconds, then R's ca and MCA seconds and first
// eigenvalue; empty when it could not run.
std::vector<double> r_anchor(const std::vector<std::vector<std::int32_t>>& columns) {
    const std::string folder = bench_temp_folder();
    if (folder.empty()) return {};
    const std::string file = folder + "/classes.bin";
    {
        std::ofstream out(file, std::ios::binary);
        for (std::size_t i = 0; i < columns[0].size(); ++i)
            for (const std::vector<std::int32_t>& column : columns)
                out.write(reinterpret_cast<const char*>(&column[i]), sizeof(std::int32_t));
    }
    const auto start = std::chrono::steady_clock::now();
    std::vector<double> r =
        bench_anchor_numbers("r_ca_anchor.sh",
                             bench_shell_quoted(file) + " " + std::to_string(columns[0].size()) + " " +
                                 std::to_string(columns.size()) + " " + std::to_string(classes_per_column),
                             3);
    const double whole = bench_seconds_since(start);
    std::filesystem::remove_all(folder);
    if (r.empty()) return {};
    r.insert(r.begin(), whole);
    return r;
}

void CellsCorrespondences(benchmark::State& state) {
    const auto q = static_cast<std::uint32_t>(state.range(0));
    const std::string table = bench_shared_data() + "/cells35k/cells35k_data.txt";
    const std::vector<std::vector<double>> numbers = bench_mixed_columns(table, q);
    if (numbers[0].size() != 35000) {
        state.SkipWithError("no cells table in the shared data");
        return;
    }
    std::vector<std::vector<std::int32_t>> columns;
    for (const std::vector<double>& column : numbers)
        columns.push_back(equal_count_classes(column, classes_per_column));
    (void)bench_modules();
    kel_owned<dg_mod_group> group = kel_make<dg_mod_group>();
    auto* afc = dynamic_cast<tq_mod_afc*>(bench_modules().builder.create_module(
        dg_family::processing, dg_module_type::correspondence_analysis, group.get(), nullptr));
    bench_require(afc != nullptr, "analysis module");
    bench_class_module* first = nullptr;
    for (const std::vector<std::int32_t>& column : columns) {
        auto* parent = new bench_class_module(group.get(), column, first);
        bench_require(parent->valid && parent->on_constructed() && parent->link_child(afc), "inputs");
        if (!first) first = parent;
        parent->run();
    }
    kel_owned<kel_data_tree> tree(afc->save_parameters());
    bench_require(tree && tree->set_child_boolean("all_axis", 1) && afc->load_parameters(tree.get()), "all axes");

    double first_run = 0;
    double warm = 1e30;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        afc->run();
        if (!afc->is_done() || afc->has_failed()) {
            state.SkipWithError("the analysis failed: no complete eigen decomposition");
            return;
        }
        const double seconds = bench_seconds_since(start);
        if (first_run == 0) {
            first_run = seconds;
        } else {
            warm = std::min(warm, seconds);
        }
    }
    const std::vector<double> r = r_anchor(columns);
    if (r.empty()) return;
    bench_report_anchor(state, r[0], "ours_s", first_run);
    if (warm < 1e30) state.counters["warm_s"] = warm;
    state.counters["r_ca_s"] = r[1];
    state.counters["r_mca_s"] = r[2];
    state.counters["same"] = std::fabs(afc->eigenvalues()[1] - r[3]) <= 1e-9 * std::fabs(r[3]);
}

}  // namespace

BENCHMARK(CellsCorrespondences)->Arg(3)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(3);
