// The module engine's own cost: level runs over diagrams of trivial modules
// (each adds up its parents' single values through the lazy getters), as
// chains and as layers of ten modules, each linked to every module of the
// layer above, with 50, 200 and 1,000 modules.
//
// The anchor is the same computation written out by hand: the modules'
// sums in a precomputed topological order over plain vectors, with the same
// allocation of one owned value per module. "ratio" is the engine's time
// per command over the anchor's, measured in the same run.
//
// NEWPARAM on one module re-runs only what depends on it: the "run"
// counter is the number of computes per command, "below" the number of
// modules that depend on the changed one (itself included).
#include <benchmark/benchmark.h>
#include <cstdlib>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "base/containers/table.h"
#include "bench/bench_support.h"
#include "engine/group/diagram_thread.h"
#include "engine/group/mod_group.h"
#include "engine/module/app_module.h"

namespace {

bench_library_tables tables;

class trivial_module : public tq_mod_gen {
public:
    explicit trivial_module(dg_mod_group* group) : tq_mod_gen(group) {
        set_codes(dg_family::processing, dg_module_type::calculator);
        values_owned = true;
    }
    void declare_ports() override {
        tq_mod_gen::declare_ports();
        set_output_type(dg_data_type::numeric);
        set_port_counts(dg_data_type::numeric, 0, dg_unlimited);
        set_input_totals(0, 100);
    }
    bool compute() override {
        clear_results();
        ++computes;
        double sum = 1.0;
        for (first_parent(); !parent_cursor_at_end(); next_parent()) {
            const double* v = parent_module_at_cursor()->get_output_values();
            if (!v) return false;
            sum += v[0];
        }
        output_values = new_array<double>(1);
        if (!output_values) return false;
        output_values[0] = sum;
        value_count = 1;
        return true;
    }
    double value() const { return output_values ? output_values[0] : 0.0; }
    static inline long computes = 0;
};

enum shape { chain = 0, layers = 1 };
constexpr int layer_width = 10;

// The diagram in a group, with the same diagram as parent lists for the
// anchor. Modules are in topological order, which is also group order.
struct diagram {
    diagram(shape s, int n) {
        group = kel_make<dg_mod_group>();
        parents.resize(n);
        for (int i = 0; i < n; ++i) {
            auto* m = new trivial_module(group.get());
            m->on_constructed();
            modules.push_back(m);
        }
        for (int i = 0; i < n; ++i) {
            if (s == chain) {
                if (i > 0) parents[i].push_back(i - 1);
            } else {
                const int layer = i / layer_width;
                if (layer > 0)
                    for (int p = (layer - 1) * layer_width; p < layer * layer_width; ++p) parents[i].push_back(p);
            }
            for (int p : parents[i])
                if (!modules[p]->link_child(modules[i])) std::abort();
        }
    }
    // The modules that depend on module k, k included.
    std::vector<bool> below(int k) const {
        std::vector<bool> mask(modules.size(), false);
        mask[k] = true;
        for (std::size_t i = k + 1; i < modules.size(); ++i)
            for (int p : parents[i])
                if (mask[p]) {
                    mask[i] = true;
                    break;
                }
        return mask;
    }

    kel_owned<dg_mod_group> group;
    std::vector<trivial_module*> modules;
    std::vector<std::vector<int>> parents;
};

// The anchor: the same sums in topological order, one owned value each;
// with a mask, only the masked modules are recomputed (the others once
// before the timing).
double anchor_seconds(const diagram& d, int repeats, const std::vector<bool>* only = nullptr) {
    const std::size_t n = d.parents.size();
    std::vector<double*> values(n, nullptr);
    for (std::size_t i = 0; i < n; ++i) {
        double sum = 1.0;
        for (int p : d.parents[i]) sum += values[p][0];
        values[i] = new double[1];
        values[i][0] = sum;
    }
    const auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < repeats; ++r) {
        for (std::size_t i = 0; i < n; ++i) {
            if (only && !(*only)[i]) continue;
            delete[] values[i];
            double sum = 1.0;
            for (int p : d.parents[i]) sum += values[p][0];
            values[i] = new double[1];
            values[i][0] = sum;
        }
        benchmark::DoNotOptimize(values.back()[0]);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (double* v : values) delete[] v;
    return seconds / repeats;
}

void report(benchmark::State& state, double engine_seconds, double anchor, int modules) {
    state.counters["us_per_command"] = engine_seconds * 1e6;
    state.counters["ns_per_module"] = engine_seconds * 1e9 / modules;
    state.counters["anchor_us"] = anchor * 1e6;
    state.counters["ratio"] = engine_seconds / anchor;
}

// "ALLFROMROOT" straight on the group: every module, level by level.
void BM_AllFromRoot(benchmark::State& state) {
    const auto s = static_cast<shape>(state.range(0));
    const int n = static_cast<int>(state.range(1));
    diagram d(s, n);
    double seconds = 0.0;
    long runs = 0;
    for (auto _ : state) {
        const long before = trivial_module::computes;
        const auto start = std::chrono::steady_clock::now();
        d.group->run_all();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        runs += trivial_module::computes - before;
    }
    const double per_command = seconds / static_cast<double>(state.iterations());
    report(state, per_command, anchor_seconds(d, 50), n);
    state.counters["run"] = static_cast<double>(runs) / static_cast<double>(state.iterations());
    state.counters["last_value"] = d.modules.back()->value();
}
BENCHMARK(BM_AllFromRoot)
    ->ArgNames({"layers", "modules"})
    ->ArgsProduct({{chain, layers}, {50, 200, 1000}})
    ->Unit(benchmark::kMicrosecond);

// "NEWPARAM" on the middle module: it and what depends on it run again,
// nothing above it.
void BM_NewParamMiddle(benchmark::State& state) {
    const auto s = static_cast<shape>(state.range(0));
    const int n = static_cast<int>(state.range(1));
    diagram d(s, n);
    d.group->run_all();
    const int k = n / 2;
    trivial_module* changed = d.modules[k];
    double seconds = 0.0;
    long runs = 0;
    for (auto _ : state) {
        const long before = trivial_module::computes;
        const auto start = std::chrono::steady_clock::now();
        d.group->run_after_parameter_change(changed);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        runs += trivial_module::computes - before;
    }
    const std::vector<bool> mask = d.below(k);
    const int below = static_cast<int>(std::count(mask.begin(), mask.end(), true));
    report(state, seconds / static_cast<double>(state.iterations()), anchor_seconds(d, 50, &mask), below);
    state.counters["run"] = static_cast<double>(runs) / static_cast<double>(state.iterations());
    state.counters["below"] = below;
    state.counters["modules"] = n;
}
BENCHMARK(BM_NewParamMiddle)
    ->ArgNames({"layers", "modules"})
    ->ArgsProduct({{chain, layers}, {50, 200, 1000}})
    ->Unit(benchmark::kMicrosecond);

// The same command posted to the worker thread and waited for, as the
// diagram does (polling without sleeping): the cost of the hand-over.
void BM_AllFromRootThroughWorker(benchmark::State& state) {
    const auto s = static_cast<shape>(state.range(0));
    const int n = static_cast<int>(state.range(1));
    kel_owned<dg_thread> thread = kel_make<dg_thread>();
    std::vector<trivial_module*> modules;
    for (int i = 0; i < n; ++i) {
        auto* m = new trivial_module(thread->group());
        m->on_constructed();
        modules.push_back(m);
        if (s == chain && i > 0 && !modules[i - 1]->link_child(m)) std::abort();
        if (s == layers && i >= layer_width) {
            const int layer = i / layer_width;
            for (int p = (layer - 1) * layer_width; p < layer * layer_width; ++p)
                if (!modules[p]->link_child(m)) std::abort();
        }
    }
    if (!(thread->launch())) std::abort();
    for (auto _ : state) {
        const std::int32_t id = thread->post_command_text("ALLFROMROOT", kel_charset_win, nullptr, 2, false);
        while (thread->is_pending(id)) std::this_thread::yield();
    }
    thread->request_stop(false);
    thread->wait_for_end();
    state.counters["modules"] = n;
}
BENCHMARK(BM_AllFromRootThroughWorker)
    ->ArgNames({"layers", "modules"})
    ->ArgsProduct({{chain, layers}, {50, 1000}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
