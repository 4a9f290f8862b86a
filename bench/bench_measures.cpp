// The measure and distance modules on the 35,000 cells of the shared
// synthetic tessellation (cells35k, planar), against R's sf in the same run
// (bench/measures_anchor.sh, which installs sf when it is missing):
//
// - Length, Surface: every cell's perimeter and area (sf: st_length of the
//   outlines, st_area);
// - Flying distance: the matrix of the first 500 and 2,000 cells, between
//   outlines (sf: st_distance of the same cells), and of 2,000 cells
//   between centroids, with the memory the matrix holds (resident set
//   after the compute less before, MiB);
// - Min distance: every cell to 1,000 operator cells (every 35th from the
//   first), between outlines (sf: st_distance to the same cells and the
//   smallest per cell).
//
// Each reports sf's time (anchor_s) and the ratio sf / ours. Without the
// shared data the benchmarks skip.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>

#include "bench/bench_modules.h"
#include "bench/bench_support.h"
#include "mapfiles/import/map_import.h"
#include "modules/spatial/measures/mod_flydist.h"
#include "modules/spatial/measures/mod_length.h"
#include "modules/spatial/measures/mod_mindist.h"

namespace {

std::string cells_file() { return bench_shared_data() + "/cells35k/cells35k.shp"; }

const std::map<std::string, double>& anchor() {
    static const std::map<std::string, double> figures = [] {
        bool ok = false;
        std::map<std::string, double> f =
            bench_command_figures(bench_anchor_command("measures_anchor.sh", {cells_file()}), ok);
        if (!ok) f.clear();
        return f;
    }();
    return figures;
}

// A map module whose map is made once and given on every compute:
// borrowed by the module, owned by the benchmark.
class given_map : public tq_mod_gen {
public:
    given_map(dg_mod_group* group, kel_vect_list* map) : tq_mod_gen(group), map_(map) {
        set_codes(dg_family::map, dg_module_type::none);
        map_owned = true;
    }
    void declare_ports() override {
        tq_mod_gen::declare_ports();
        set_output_type(dg_data_type::map);
    }
    bool compute() override {
        clear_results();
        output_map = map_;
        build_entities_from_map();
        return true;
    }
    void clear_results() override {
        output_map = nullptr;  // the benchmark's
        tq_mod_gen::clear_results();
    }

private:
    kel_vect_list* map_;
};

struct measure_maps {
    kel_owned_vect_list cells;
    std::map<std::uint32_t, kel_owned_vect_list> firsts;
    kel_owned_vect_list operators;
    std::string error;

    measure_maps() {
        (void)bench_modules();
        if (!std::filesystem::exists(cells_file())) {
            error = "no cells35k in the shared data (set OSTREL_SHARED_DATA)";
            return;
        }
        kel_owned<kel_path> path = bench_native_path(cells_file());
        kel_map_import import;
        kel_error sink;
        kel_map_file_result read = import.read_map_file({.path = path.get(), .id_column = 1, .name_column = 1}, &sink);
        bench_require(read.ok(), "cells35k");
        cells.reset(read.list.release());
        cells->update_bounds();
        operators.reset(kel_create<kel_vect_list>());
        std::uint32_t k = 0;
        for (const kel_vect_object* o : kel_list_view<const kel_vect_object>(cells.get())) {
            if (k++ % 35 == 0 && operators->count() < 1000)
                bench_require(operators->append_or_discard(o->clone()), "copy");
        }
        operators->update_bounds();
    }
    kel_vect_list* first(std::uint32_t n) {
        kel_owned_vect_list& l = firsts[n];
        if (l) return l.get();
        l.reset(kel_create<kel_vect_list>());
        for (const kel_vect_object* o : kel_list_view<const kel_vect_object>(cells.get())) {
            if (l->count() == n) break;
            bench_require(l->append_or_discard(o->clone()), "copy");
        }
        l->update_bounds();
        return l.get();
    }
};

measure_maps& maps() {
    static measure_maps m;
    return m;
}

tq_mod_gen* made(tq_mod_gen* g) {
    bench_require(g && g->valid && g->on_constructed(), "module");
    return g;
}

// Runs the module (its parents run) once per iteration; the seconds of
// the last run.
double time_runs(benchmark::State& state, tq_mod_gen* module, double* held_mib = nullptr) {
    double seconds = 0;
    for (auto _ : state) {
        const double before = bench_resident_mib();
        const auto start = std::chrono::steady_clock::now();
        module->run();
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        bench_require(module->is_done(), "compute");
        state.PauseTiming();
        if (held_mib) *held_mib = bench_resident_mib() - before;
        module->clear_results();
        state.ResumeTiming();
    }
    return seconds;
}

void report(benchmark::State& state, const char* figure, double ours) {
    const auto& a = anchor();
    if (a.count(figure) && ours > 0) {
        state.counters["anchor_s"] = a.at(figure);
        state.counters["ratio"] = a.at(figure) / ours;
    }
}

template <class M>
void run_measure(benchmark::State& state, const char* figure) {
    measure_maps& m = maps();
    if (!bench_ready(state, m.error)) return;
    kel_owned<dg_mod_group> group = kel_make<dg_mod_group>();
    tq_mod_gen* map = made(new given_map(group.get(), m.cells.get()));
    tq_mod_gen* module = made(new M(group.get()));
    bench_require(map->link_child(module), "link");
    map->run();
    report(state, figure, time_runs(state, module));
}

void BM_Length(benchmark::State& state) { run_measure<tq_mod_length>(state, "length_s"); }
void BM_Surface(benchmark::State& state) { run_measure<tq_mod_surface>(state, "area_s"); }

void BM_FlyingDistance(benchmark::State& state) {
    measure_maps& m = maps();
    if (!bench_ready(state, m.error)) return;
    const auto n = std::uint32_t(state.range(0));
    kel_owned<dg_mod_group> group = kel_make<dg_mod_group>();
    tq_mod_gen* map = made(new given_map(group.get(), m.first(n)));
    auto* fly = static_cast<tq_mod_flydist*>(made(new tq_mod_flydist(group.get())));
    fly->take_centroid = state.range(1) != 0;
    state.SetLabel(fly->take_centroid ? "centroids" : "outlines");
    bench_require(map->link_child(fly), "link");
    map->run();
    double held = 0;
    const double ours = time_runs(state, fly, &held);
    state.counters["matrix_mib"] = held;
    // sf measures between outlines only.
    if (!fly->take_centroid) report(state, n == 500 ? "fly500_s" : "fly2000_s", ours);
}

void BM_MinDistance(benchmark::State& state) {
    measure_maps& m = maps();
    if (!bench_ready(state, m.error)) return;
    kel_owned<dg_mod_group> group = kel_make<dg_mod_group>();
    tq_mod_gen* target = made(new given_map(group.get(), m.cells.get()));
    tq_mod_gen* operators = made(new given_map(group.get(), m.operators.get()));
    tq_mod_gen* mindist = made(new tq_mod_mindist(group.get()));
    bench_require(target->link_child(mindist) && operators->link_child(mindist), "links");
    target->run();
    operators->run();
    report(state, "mindist_s", time_runs(state, mindist));
}

}  // namespace

// One iteration each: the objects keep their measures once taken.
BENCHMARK(BM_Length)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Surface)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FlyingDistance)
    ->Args({500, 0})
    ->Args({2000, 0})
    ->Args({2000, 1})
    ->ArgNames({"cells", "centroids"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_MinDistance)->Unit(benchmark::kMillisecond)->Iterations(1);
