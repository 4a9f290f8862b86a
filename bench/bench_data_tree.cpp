// Writing, reading and cloning a data tree of 100,001 nodes: a root, 1,000
// module-like records of 99 values each (integers, doubles, strings,
// booleans and a few colours).
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cstdio>
#include <string>

#include "base/containers/list_view.h"
#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "base/io/path.h"
#include "base/text/charset_tables.h"
#include "base/text/error.h"
#include "base/text/intern.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "bench_support.h"

namespace {

// Objects at namespace scope in one source file are built in the order they are declared and
// destroyed in reverse, so these tables exist before the services below start and outlive their
// clean-up.
bench_library_tables tables_for_benchmarks;

// Starts during static initialisation, ahead of the benchmark bodies. The static tree in tree() is
// built later and therefore destroyed earlier, so it is gone before the colour pool is cleaned up.
struct data_tree_services {
    data_tree_services() {
        bench_require(kel_color_pool_init(), "colour pool");
        bench_require(kel_data_tree_init_types(), "data tree types");
    }
    ~data_tree_services() { kel_color_pool_cleanup(); }
} services_for_benchmarks;

// Hands a raw pointer to the caller, who must own it; tree() does so with kel_owned.
kel_data_tree* big_tree() {
    kel_data_tree* root = kel_create<kel_data_tree>();
    root->set_name("diagram");
    root->set_list_type(kel_dt_untyped_list);
    // The two escaped bytes are the UTF-8 form of an accented e. The second escape ends at the g
    // because that is not a hexadecimal digit; a letter from a to f there would be read as part of
    // it.
    kel_owned<kel_string> text = kel_make<kel_string>("Population par r\xC3\xA9gion", kel_charset_win);
    kel_gfill_color color;
    color.set_color(kel_color_pool_get_rgb(200, 30, 40));
    for (int m = 0; m < 1000; ++m) {
        kel_data_tree* module = kel_create<kel_data_tree>();
        module->set_name(("module_" + std::to_string(m)).c_str());
        module->set_list_type(kel_dt_untyped_list);
        bench_require(root->add_child(module) != nullptr, "the tree");
        for (int v = 0; v < 99; ++v) {
            const std::string name = "value_" + std::to_string(v);
            bool ok;
            // With v from 0 to 98, cases 0 to 3 come up 20 times each and the default 19 times: 20
            // integers, 39 doubles, 20 strings and 20 booleans in each module.
            switch (v % 5) {
                case 0:
                    // v stays below 100, so no two modules share an integer: module 3 with v = 10
                    // stores 310.
                    ok = module->set_child_integer(name.c_str(), m * 100 + v);
                    break;
                case 1:
                    ok = module->set_child_double(name.c_str(), (m + 1) * 0.000123456 * v);
                    break;
                case 2:
                    ok = module->set_child_string(name.c_str(), text.get());
                    break;
                case 3:
                    // v runs 3, 8, 13 and so on here, so its low bit alternates between true and
                    // false.
                    ok = module->set_child_boolean(name.c_str(), v & 1);
                    break;
                default:
                    ok = module->set_child_double(name.c_str(), 1.0 / (v + 3));
                    break;
            }
            bench_require(ok, "the tree");
        }
    }
    return root;
}

// Counts the node itself plus its children's subtrees, so a leaf gives 1, a module with 99 leaves
// 100, and the root 1 + 1000 * 100 = 100,001.
std::uint32_t node_count(const kel_data_tree* t) {
    std::uint32_t n = 1;
    for (kel_list_node* c = t->first_node(); c; c = t->next_node(c)) n += node_count(kel_data_tree::of_node(c));
    return n;
}

// Built on the first call and shared by all the benchmarks after that, so a benchmark must leave
// it unchanged.
kel_data_tree* tree() {
    static kel_owned<kel_data_tree> t(big_tree());
    return t.get();
}

void free_lines(kel_list* lines) { kel_discard_items<kel_string>(lines); }

void BM_WriteLines(benchmark::State& state) {
    kel_owned<kel_list> lines = kel_make<kel_list>(false);
    kel_owned<kel_error> error = kel_make<kel_error>();
    for (auto _ : state) {
        if (!tree()->write_lines(lines.get(), error.get())) state.SkipWithError("write failed");
        benchmark::DoNotOptimize(lines->count());
        // Releasing the lines is part of each timed pass.
        free_lines(lines.get());
    }
    // Set after the loop, so the walk over the tree is not timed.
    state.counters["nodes"] = node_count(tree());
}

// The process number keeps simultaneous runs apart, while both file benchmarks of one run get the
// same name.
std::string file_name() { return "/tmp/ostrel_bench_data_tree_" + std::to_string(getpid()) + ".tq"; }

void BM_WriteFile(benchmark::State& state) {
    kel_path path;
    if (!path.set_native_text(file_name().c_str())) state.SkipWithError("no path");
    kel_owned<kel_error> error = kel_make<kel_error>();
    for (auto _ : state) {
        if (!tree()->write_file(&path, error.get(), kel_charset_win)) state.SkipWithError("write failed");
    }
}

void BM_ReadFile(benchmark::State& state) {
    kel_path path;
    if (!path.set_native_text(file_name().c_str())) state.SkipWithError("no path");
    kel_owned<kel_error> error = kel_make<kel_error>();
    // Written before the loop, so the reading needs no earlier BM_WriteFile (a filter may leave it
    // out) and the writing stays out of the time.
    if (!tree()->write_file(&path, error.get(), kel_charset_win)) state.SkipWithError("write failed");
    for (auto _ : state) {
        kel_data_tree* t = kel_data_tree_read_file(&path, error.get());
        if (!t)
            state.SkipWithError("read failed");
        else
            kel_object::discard(t);
    }
    std::remove(file_name().c_str());
}

void BM_Clone(benchmark::State& state) {
    for (auto _ : state) {
        kel_data_tree* copy = tree()->clone();
        if (!copy)
            state.SkipWithError("clone failed");
        else
            kel_object::discard(copy);
    }
}

void BM_Equals(benchmark::State& state) {
    // A fresh clone offers no difference at which the comparison could stop early; it is made
    // once, outside the timing.
    kel_owned<kel_data_tree> copy(tree()->clone());
    for (auto _ : state) benchmark::DoNotOptimize(tree()->equals(copy.get()));
}

BENCHMARK(BM_WriteLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Clone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Equals)->Unit(benchmark::kMillisecond);

}  // namespace
