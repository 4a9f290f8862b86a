// The map overlays on the 35,000 cells (shared data cells35k) against sf in
// the same run (bench/overlay_anchor.sh, which installs R's sf when it is
// missing): the cells' box cut into 10 x 10 or 50 x 60 squares; per
// iteration one compute of
//
// - Inclusion: the cells wholly inside a square (container: the squares);
// - Intersection: the cells meeting a square (operator: the squares);
// - Aggregation: the number of cell centres (the centres of the cells'
//   boxes) in each square.
//
// Each reports sf's time for the same predicate (anchor_s:
// st_covered_by, st_intersects, st_join with st_covered_by), the ratio
// sf / ours, and same = 1 when both kept as many cells (or centres).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/text/string.h"
#include "bench/bench_modules.h"
#include "bench/bench_support.h"
#include "geometry/objects/vpoint.h"
#include "geometry/objects/vpoly.h"
#include "mapfiles/import/map_import.h"
#include "modules/spatial/overlay/mod_agreg.h"
#include "modules/spatial/overlay/mod_inclus.h"
#include "modules/spatial/overlay/mod_inters.h"

namespace {

// Times three overlay modules against sf on the same cells and squares, and checks that both sides
// keep the same number. maps() loads the cells once, derives their centres and holds a grid of
// squares for each size asked for. run_overlay wraps two of these lists in given_map modules,
// links them to the overlay module and times its run(). The lists stay the property of
// overlay_maps and are shared between benchmarks, so a given_map must let go of its list before
// its results are cleared. anchor() runs the script once per grid size.
struct anchor_times {
    double covered = 0, intersects = 0, join = 0;
    long covered_kept = -1, intersects_kept = -1, joined = -1;
    bool ok = false;
    std::string why;  // why it did not run
};

std::string cells_file() { return bench_shared_data() + "/cells35k/cells35k.shp"; }

// emplace first stores an empty record; when the size is already there, its record is returned as
// it stands, even if the script failed, so a failure is not retried. The three overlays of one
// size thus share one run of the script. References into a std::map stay valid as more sizes are
// added.
const anchor_times& anchor(int columns, int rows) {
    static std::map<std::pair<int, int>, anchor_times> done;
    auto [it, added] = done.emplace(std::pair{columns, rows}, anchor_times{});
    if (!added) return it->second;
    const std::string command = std::string("'") + OSTREL_BENCH_SOURCE + "/overlay_anchor.sh' '" + cells_file() + "' " +
                                std::to_string(columns) + " " + std::to_string(rows);
    anchor_times& a = it->second;
    // Six numbers are expected, a time and a count for each predicate in turn: covered,
    // intersects, join.
    const std::vector<double> r = bench_command_numbers(command, 6, &a.why);
    a.ok = !r.empty();
    if (a.ok) {
        a.covered = r[0], a.covered_kept = long(r[1]), a.intersects = r[2], a.intersects_kept = long(r[3]);
        a.join = r[4], a.joined = long(r[5]);
    }
    return a;
}

// A map module whose map is made once and given on every compute:
// borrowed by the module, owned by the benchmark.
class given_map : public tq_mod_gen {
public:
    given_map(dg_mod_group* group, kel_vect_list* map, bool numeric) : tq_mod_gen(group), map_(map), numeric_(numeric) {
        set_codes(numeric ? dg_family::data : dg_family::map, dg_module_type::none);
        map_owned = true;
        values_owned = unavailable_owned = true;
    }
    void declare_ports() override {
        tq_mod_gen::declare_ports();
        set_output_type(numeric_ ? dg_data_type::numeric : dg_data_type::map);
    }
    bool compute() override {
        // Clearing has to come first, because clear_results() also resets output_map, which the
        // next line sets.
        clear_results();
        output_map = map_;
        build_entities_from_map();
        if (!numeric_) return true;
        const std::uint32_t n = map_->count();
        output_values = new_array<double>(n);
        output_unavailable = new_array<std::uint8_t>(n);
        // The aggregation counts the centres, so the same value for each of them will do.
        for (std::uint32_t i = 0; i < n; ++i) output_values[i] = 1.0;
        value_count = unavailable_count = n;
        return true;
    }
    void clear_results() override {
        // The pointer is dropped before the base version runs, so that version finds no map to
        // release. map_ still holds the list for the next compute().
        output_map = nullptr;  // the benchmark's
        tq_mod_gen::clear_results();
    }

private:
    kel_vect_list* map_;
    bool numeric_;
};

struct overlay_maps {
    kel_owned_vect_list cells, centres;
    std::map<std::pair<int, int>, kel_owned_vect_list> squares;

    overlay_maps() {
        (void)bench_modules();
        kel_owned<kel_path> path = bench_native_path(cells_file());
        bench_require(path != nullptr, "cells path");
        kel_map_import import;
        kel_error sink;
        kel_map_file_result read = import.read_map_file({.path = path.get(), .id_column = 1, .name_column = 1}, &sink);
        bench_require(read.ok(), "cells35k (set OSTREL_SHARED_DATA)");
        // release() hands the list over from the import's result to cells, which frees it at
        // program exit.
        cells.reset(read.list.release());
        // grid() divides these bounds into squares, so they must be up to date before its first
        // call.
        cells->update_bounds();
        centres.reset(kel_create<kel_vect_list>());
        for (const kel_vect_object* o : kel_list_view<const kel_vect_object>(cells.get())) {
            auto* p = kel_create<kel_vpoint>();
            bench_require(p != nullptr, "centre");
            // The middle of the cell's box, not its centroid: a box from (0, 0) to (10, 4) gives
            // (5, 2). For a concave cell the point may fall outside the cell.
            p->move_to(kel_vector((o->bounds.min.x + o->bounds.max.x) / 2, (o->bounds.min.y + o->bounds.max.y) / 2));
            if (const kel_string* id = o->entity_key()) p->set_id(id);
            bench_require(centres->append_or_discard(p), "centre");
        }
        centres->update_bounds();
    }
    kel_vect_list* grid(int columns, int rows) {
        // operator[] adds an empty owner for a new size, so a null g means that the squares are
        // still to be made. Later calls return the same list, which stays owned here.
        kel_owned_vect_list& g = squares[{columns, rows}];
        if (g) return g.get();
        g.reset(kel_create<kel_vect_list>());
        const kel_bounds& b = cells->bounds;
        const double w = b.width() / columns, h = b.height() / rows;
        for (int i = 0; i < columns; ++i)
            for (int j = 0; j < rows; ++j) {
                // Corners are computed from the indices rather than by adding up steps, so
                // rounding errors do not accumulate. With a box of 1000 x 500 cut into 10 x 10, w
                // is 100 and h is 50, and square i = 3, j = 2 starts 300 and 100 from the box's
                // lower corner.
                const double x = b.min.x + i * w, y = b.min.y + j * h;
                // Five points for four corners: the ring ends on the point it started from.
                const double xy[] = {x, y, x + w, y, x + w, y + h, x, y + h, x, y};
                auto* p = kel_create<kel_vpoly>();
                bench_require(p && p->add_points_xy(xy, 5), "square");
                p->close();
                kel_string id(("s" + std::to_string(i) + "_" + std::to_string(j)).c_str());
                p->set_id(&id);
                bench_require(g->append_or_discard(p), "square");
            }
        g->update_bounds();
        return g.get();
    }
};

// The first call reads the shapefile; run_overlay makes it before its loop, so the reading is not
// timed.
overlay_maps& maps() {
    static overlay_maps m;
    return m;
}

enum class overlay { inclusion, intersection, aggregation };

void run_overlay(benchmark::State& state, overlay which) {
    const int columns = int(state.range(0)), rows = int(state.range(1));
    overlay_maps& m = maps();
    kel_vect_list* squares = m.grid(columns, rows);
    kel_owned<dg_mod_group> group = kel_make<dg_mod_group>();
    tq_mod_gen* first = nullptr;
    tq_mod_gen* second = nullptr;
    tq_mod_gen* module = nullptr;
    // Takes a module fresh from new and returns it once checked; valid is tested first, so
    // on_constructed() is not called on an invalid module.
    auto made = [&](tq_mod_gen* g) {
        bench_require(g && g->valid && g->on_constructed(), "module");
        return g;
    };
    // The squares change places: inclusion takes them first, as the container, and intersection
    // second, as the operator. Aggregation takes the squares first and then the centres, made
    // numeric so that they carry values to count.
    switch (which) {
        case overlay::inclusion:
            first = made(new given_map(group.get(), squares, false));
            second = made(new given_map(group.get(), m.cells.get(), false));
            module = made(new tq_mod_inclus(group.get()));
            break;
        case overlay::intersection:
            first = made(new given_map(group.get(), m.cells.get(), false));
            second = made(new given_map(group.get(), squares, false));
            module = made(new tq_mod_inters(group.get()));
            break;
        case overlay::aggregation:
            first = made(new given_map(group.get(), squares, false));
            second = made(new given_map(group.get(), m.centres.get(), true));
            module = made(new tq_mod_agreg(group.get()));
            static_cast<tq_mod_agreg*>(module)->set_agreg_type(tq_agreg_type::count);
            break;
    }
    // && works from left to right, so first becomes the module's parent before second; the roles
    // chosen above depend on that order.
    bench_require(first->link_child(module) && second->link_child(module), "links");
    long kept = 0;
    double ours = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        module->run();
        // The clock is read before the check and the counting, so ours adds up the run() calls
        // alone.
        ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        bench_require(module->is_done(), "overlay compute");
        state.PauseTiming();
        kept = 0;
        if (which == overlay::aggregation) {
            const double* v = module->get_output_values();
            for (std::uint32_t i = 0; i < module->value_count; ++i)
                if (module->get_output_unavailable()[i] == 0) kept += long(v[i]);
        } else {
            kept = long(module->get_output_entities()->count());
        }
        // The results are dropped outside the timing, so the next pass starts without them.
        module->clear_results();
        state.ResumeTiming();
    }
    // Called after the loop, since it may have to run the whole script; for a size already asked
    // for it answers from its cache.
    const anchor_times& a = anchor(columns, rows);
    const double anchor_s = which == overlay::inclusion      ? a.covered
                            : which == overlay::intersection ? a.intersects
                                                             : a.join;
    const long anchor_kept = which == overlay::inclusion      ? a.covered_kept
                             : which == overlay::intersection ? a.intersects_kept
                                                              : a.joined;
    state.counters["kept"] = double(kept);
    if (!a.ok) return bench_yardstick_missing(state, "overlay_anchor.sh", a.why);
    state.counters["anchor_s"] = anchor_s;
    // ours is a total, so it is first divided by the passes: 0.4 s over 2 iterations is 0.2 s
    // each, and an sf time of 1 s gives a ratio of 5. The test avoids dividing by zero.
    if (ours > 0) state.counters["ratio"] = anchor_s / (ours / double(state.iterations()));
    state.counters["same"] = kept == anchor_kept ? 1 : 0;
}

void BM_Inclusion(benchmark::State& state) { run_overlay(state, overlay::inclusion); }
void BM_Intersection(benchmark::State& state) { run_overlay(state, overlay::intersection); }
void BM_Aggregation(benchmark::State& state) { run_overlay(state, overlay::aggregation); }

}  // namespace

// Each pair is columns, then rows: 100 squares in the first case and 3,000 in the second.
BENCHMARK(BM_Inclusion)->Args({10, 10})->Args({50, 60})->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Intersection)->Args({10, 10})->Args({50, 60})->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Aggregation)->Args({10, 10})->Args({50, 60})->Unit(benchmark::kMillisecond)->Iterations(2);
