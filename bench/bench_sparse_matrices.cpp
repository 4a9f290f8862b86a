// A sparse matrix at the size of the maps: the touching pairs of the 35,000
// cells of the shared synthetic tessellation (208,618 ordered pairs,
// bench/cells_matrices.sh) through the modules that lay or compute a
// matrix over the map's pairs, each the first run in a new process:
//
// - own table: a data module that read the pairs from the pair file and
//   whose source was then unlinked (the panel's "no source"): its compute
//   lays the table it holds onto the cells; and the same table loaded as
//   a document gives it ("data_list", one entry per pair) before it is
//   laid;
// - free operations: "(A-A_avg)/A_max*100+(A>A_med)" on the pairs read by
//   a data module from the pair file;
// - formula filter: "A+A_inv>2*A_avg" on the same, the reversed pairs
//   looked up.
//
// Each child reads the map (cells35k.shp) and its matrix ("read": the map
// module, then the data module's file read, or the load of the own
// table's document tree), then runs the module ("compute"); it prints
// run_s, both steps' seconds and the entries of the module's matrix. The yardstick is R doing
// the same on the same pairs (bench/r_pairs_anchor.sh: the cells'
// identifiers and the pair file read, the pairs' ends matched to the
// cells, then the same selection or formula), each a whole process, in
// turns with ours; both give the same number of entries. Without the
// shared data the benchmarks skip.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "base/containers/hash_container.h"
#include "bench/bench_modules.h"
#include "bench/bench_process.h"
#include "bench/bench_support.h"
#include "modules/operations/calc/mod_calc.h"
#include "modules/operations/filter/mod_filter.h"

namespace {

constexpr const char* first_run_variable = "OSTREL_BENCH_SPARSE_RUN";
const char* const kinds[] = {"own", "own_loaded", "calc", "filter"};

// The pair file as the "data_list" of a data module without source: one
// entry per line ("id" the pair key, "val" its number). Null when the file
// cannot be read.
kel_data_tree* own_table_of(const std::string& file) {
    std::ifstream in(file);
    std::string line;
    if (!in || !std::getline(in, line)) return nullptr;
    kel_owned<kel_data_tree> list = kel_make<kel_data_tree>();
    if (!list || !list->set_list_type(kel_dt_untyped_list)) return nullptr;
    while (std::getline(in, line)) {
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        kel_owned<kel_data_tree> entry = kel_make<kel_data_tree>();
        kel_data_tree* val = nullptr;
        if (!entry || !entry->set_list_type(kel_dt_untyped_list) ||
            !entry->set_child_text("id", line.substr(0, tab).c_str(), kel_charset_unicode) ||
            !(val = entry->child_for("val")) || !val->set_double(std::strtod(line.c_str() + tab + 1, nullptr)) ||
            !list->add_child(entry.get()))
            return nullptr;
        (void)entry.release();
    }
    list->set_name("data_list");
    return list.release();
}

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
        // The own table read from a document has no source.
        if (kind == "own_loaded") dat->link_to_file(false);
    }

    static bool ran(dg_mod_gen* m) {
        m->run();
        if (m->is_done()) return true;
        kel_owned<kel_string> report(m->make_text_report(nullptr));
        std::fprintf(stderr, "%s\n", report ? report->to_utf8().c_str() : "a module failed");
        return false;
    }
};

// The child's task: "KIND<tab>MATRIX".
int first_run_child(const std::string& task) {
    const std::size_t tab = task.find('\t');
    if (tab == std::string::npos) return 2;
    const std::string kind = task.substr(0, tab), matrix = task.substr(tab + 1);
    (void)bench_modules();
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
        // The own table as a document's load gives it.
        kel_owned<kel_data_tree> list(own_table_of(matrix));
        return list && d.dat->table_from_tree(list.get());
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
    for (auto _ : state) {
        const bench_first_runs runs =
            bench_first_runs_vs_anchor(first_run_variable, std::string(kind) + "\t" + matrix,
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
