// A sparse matrix at the size of the maps: the touching pairs of the 35,000
// cells of the shared synthetic tessellation (208,618 ordered pairs,
// bench/cells_matrices.sh) through the modules that lay or compute a
// matrix over the map's pairs, each the first run in a new process:
//
// - own table: a data module that read the pairs from the pair file and
//   whose source was then unlinked (the panel's "no source"): its compute
//   lays the table it holds onto the cells; and the same module read
//   back from a file it was saved to (its parameters and its table, as a
//   document keeps them, written once before the runs), then laid;
// - free operations: "(A-A_avg)/A_max*100+(A>A_med)" on the pairs read by
//   a data module from the pair file;
// - formula filter: "A+A_inv>2*A_avg" on the same, the reversed pairs
//   looked up.
//
// Each child reads the map (cells35k.shp) and its matrix ("read": the map
// module, then the data module's file read, or the saved module's file
// read and loaded), then runs the module ("compute"); it prints
// run_s, both steps' seconds and the entries of the module's matrix. The yardstick is R doing
// the same on the same pairs (bench/r_pairs_anchor.sh: the cells'
// identifiers and the pair file read, the pairs' ends matched to the
// cells, then the same selection or formula), each a whole process, in
// turns with ours; both give the same number of entries. Without the
// shared data the benchmarks skip.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "base/containers/hash_container.h"
#include "base/text/charset_tables.h"
#include "base/text/error.h"
#include "base/tree/data_tree.h"
#include "bench/bench_modules.h"
#include "bench/bench_process.h"
#include "bench/bench_support.h"
#include "modules/operations/calc/mod_calc.h"
#include "modules/operations/filter/mod_filter.h"

namespace {

constexpr const char* first_run_variable = "OSTREL_BENCH_SPARSE_RUN";
const char* const kinds[] = {"own", "own_loaded", "calc", "filter"};

// The map module over the cells, a data module reading the pair file and
// the module of the kind below it (the data module itself for the own
// table; a free operations module, unused, stands below it then).
struct sparse_diagram : bench_cells_diagram {
    tq_mod_dat* dat = nullptr;
    tq_mod_gen* module = nullptr;

    sparse_diagram(const std::string& kind, const std::string& matrix)
        : bench_cells_diagram(kind == "filter" ? dg_module_type::filter : dg_module_type::calculator) {
        if (!error.empty()) return;
        dat = add_data(matrix, 1, dg_data_type::numeric_matrix);
        module = kind.starts_with("own") ? static_cast<tq_mod_gen*>(dat) : chart_as<tq_mod_gen>();
        if (auto* calc = chart_as<tq_mod_calc>()) calc->set_formula("(A-A_avg)/A_max*100+(A>A_med)");
        if (auto* filter = chart_as<tq_mod_filter>()) filter->set_formula("A+A_inv>2*A_avg");
    }

    static bool ran(dg_mod_gen* m) {
        m->run();
        if (m->is_done()) return true;
        kel_owned<kel_string> report(m->make_text_report(nullptr));
        std::fprintf(stderr, "%s\n", report ? report->to_utf8().c_str() : "a module failed");
        return false;
    }
};

// The child's task: "KIND<tab>MATRIX<tab>SAVED", SAVED the file of the
// data module with its own table. The kind "save" writes that file (the
// pair file read, the source unlinked, the module's parameters written as
// a document writes them); the others are the runs.
int first_run_child(const std::string& task) {
    const std::size_t tab = task.find('\t'), second = task.find('\t', tab + 1);
    if (second == std::string::npos) return 2;
    const std::string kind = task.substr(0, tab), matrix = task.substr(tab + 1, second - tab - 1);
    kel_owned<kel_path> saved = bench_native_path(task.substr(second + 1));
    kel_owned<kel_error> error = kel_make<kel_error>();
    if (!saved || !error) return 2;
    (void)bench_modules();
    if (kind == "save") {
        sparse_diagram d("own", matrix);
        if (!d.error.empty() || !sparse_diagram::ran(d.map) || !sparse_diagram::ran(d.dat)) return 1;
        d.dat->link_to_file(false);
        kel_owned<kel_data_tree> tree(d.dat->save_parameters());
        return tree && tree->write_file(saved.get(), error.get(), kel_charset_win) && !error->has_error ? 0 : 1;
    }
    const auto t0 = std::chrono::steady_clock::now();
    sparse_diagram d(kind, matrix);
    if (!d.error.empty()) {
        std::fprintf(stderr, "%s\n", d.error.c_str());
        return 1;
    }
    bench_stage_times times;
    const bool read = times.step("read", [&] {
        if (!sparse_diagram::ran(d.map)) return false;
        if (kind != "own_loaded") return sparse_diagram::ran(d.dat);
        // The module as a document's load gives it: the file read, its
        // parameters and own table loaded.
        kel_owned<kel_data_tree> tree(kel_data_tree_read_file(saved.get(), error.get()));
        return tree && !error->has_error && d.dat->load_parameters(tree.get());
    });
    // The source unlinked: the module keeps what it read as its own table.
    if (kind == "own") d.dat->link_to_file(false);
    if (!read || !times.step("compute", [&] { return sparse_diagram::ran(d.module); })) return 1;
    bench_print_figure("run_s", bench_seconds_since(t0));
    times.print();
    const kel_hash_container* out = d.module->get_output_matrix();
    bench_print_figure("entries", out ? double(out->entry_count()) : 0.0);
    return 0;
}

void BM_sparse_first_run_vs_r(benchmark::State& state) {
    const char* kind = kinds[state.range(0)];
    const std::string matrix = bench_matrix_file(state, "cells35k_touch.txt", kind);
    if (matrix.empty()) return;
    bench_scratch_folder scratch;
    const std::string saved = scratch.path + "/own_table.dat";
    if (std::string(kind) == "own_loaded" && !bench_run_self(first_run_variable, "save\t" + matrix + "\t" + saved).ok) {
        state.SkipWithError("the data module with its own table could not be saved");
        return;
    }
    for (auto _ : state) {
        const bench_first_runs runs =
            bench_first_runs_vs_anchor(first_run_variable, std::string(kind) + "\t" + matrix + "\t" + saved,
                                       {"/bin/bash", std::string(OSTREL_BENCH_SOURCE) + "/r_pairs_anchor.sh", kind,
                                        bench_shared_data() + "/cells35k/cells35k_data.txt", matrix},
                                       "entries");
        if (!bench_report_first_runs(state, runs, "run_s", {"read_s", "compute_s", "entries"},
                                     {"read_s", "compute_s", "entries"}))
            return;
        state.counters["same"] =
            bench_median_of(runs.ours.figure("entries")) == bench_median_of(runs.anchor.figure("entries")) ? 1 : 0;
    }
}
BENCHMARK(BM_sparse_first_run_vs_r)->DenseRange(0, 3)->ArgName("kind")->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) { return bench_main(argc, argv, first_run_variable, first_run_child); }
