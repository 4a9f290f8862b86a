// The zone graph of the 35,000 cells of the shared synthetic tessellation:
// the pairs of cells sharing vertices and the graph built from them (link
// threshold 1: borders, not single points), and the colouring asked with
// four colours. R's spdep::poly2nb builds the same neighbour lists (rook
// contiguity) in the same run (bench/poly2nb_anchor.sh): the Poly2nb
// benchmark reports both sides' times, the speed-up, how many cells have a
// different neighbour list in the two graphs, the number of colours and
// whether the colouring search ran into its step limit (the zones are then
// coloured without search).
//
// The colouring module on the same cells, as a diagram runs it (the map
// module's output read as it is, with borders only): ColouringModule times
// one compute (zones, cleaned copies, pairs, graph, colouring, classes and
// statistics), and the Poly2nb benchmark reports poly2nb's time over the
// module's (speedup_module). ColouringChain runs the module on the
// diagram's worker over a chain of 10,000 squares, each bordering the next:
// the search goes as deep as the chain, on no call stack.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/containers/table.h"
#include "bench/bench_modules.h"
#include "bench/bench_support.h"
#include "engine/group/diagram_thread.h"
#include "geometry/algorithms/zone_graph.h"
#include "geometry/algorithms/zone_pairs.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoly.h"
#include "modules/operations/color/mod_color.h"
#include "tests/engine/group/worker_support.h"
#include "tests/geometry/objects/shp_rings.h"

namespace {

struct cells_map {
    std::string shapefile;
    std::string error;
    std::vector<kel_owned<kel_vpoly>> owners;
    std::vector<const kel_vpoly*> polygons;
    std::vector<std::int32_t> zones;
    int zone_count = 0;
    double scale = 0;
};

cells_map* load_cells() {
    auto* m = new cells_map;
    m->shapefile = std::string(OSTREL_SHARED_DATA) + "/cells35k/cells35k.shp";
    if (!std::filesystem::exists(m->shapefile)) {
        m->error = "no cells35k in the shared data";
        return m;
    }
    const auto records = shp_test::read_polygon_records(m->shapefile);
    kel_bounds box;
    for (std::size_t f = 0; f < records.size(); ++f)
        for (const shp_test::ring& r : records[f]) {
            kel_owned<kel_vpoly> p = kel_make<kel_vpoly>();
            if (!p || !p->add_points_xy_arrays(r.x.data(), r.y.data(), static_cast<std::uint32_t>(r.x.size()))) {
                m->error = "a cell could not be built";
                return m;
            }
            if (m->polygons.empty()) box = p->bounds;
            box.extend_to_bounds(p->bounds);
            m->polygons.push_back(p.get());
            m->zones.push_back(static_cast<std::int32_t>(f));
            m->owners.push_back(std::move(p));
        }
    m->zone_count = static_cast<int>(records.size());
    m->scale = box.width() + box.height();
    if (m->zone_count == 0) m->error = "the cells could not be read";
    return m;
}

const cells_map& cells() {
    static const std::unique_ptr<cells_map> data(load_cells());
    return *data;
}

bool ready(benchmark::State& state) {
    if (!cells().error.empty()) {
        state.SkipWithError(cells().error.c_str());
        return false;
    }
    return true;
}

std::unique_ptr<CProj2Proj3> build(const cells_map& m) {
    auto g = std::make_unique<CProj2Proj3>();
    if (!build_zone_graph(*g, m.polygons, m.zones, m.zone_count, m.scale, false)) return nullptr;
    return g;
}

void BuildGraph(benchmark::State& state) {
    if (!ready(state)) return;
    for (auto _ : state) {
        std::unique_ptr<CProj2Proj3> g = build(cells());
        if (!g) {
            state.SkipWithError("the graph could not be built");
            break;
        }
        benchmark::DoNotOptimize(g->zone(0));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * cells().zone_count));
}

void ColourFromFour(benchmark::State& state) {
    if (!ready(state)) return;
    std::unique_ptr<CProj2Proj3> g = build(cells());
    if (!g) {
        state.SkipWithError("the graph could not be built");
        return;
    }
    int used = 0;
    for (auto _ : state) benchmark::DoNotOptimize(used = g->find_colouring(4));
    state.counters["colours"] = used;
    state.counters["search_cut"] = g->colouring_was_cut();
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * cells().zone_count));
}

// The cells read by the map module, and a colouring module linked to it
// (borders only), in a group of their own.
struct colouring_diagram {
    kel_owned<dg_mod_group> group = kel_make<dg_mod_group>();
    tq_mod_color* color = nullptr;
    std::string error;

    colouring_diagram() {
        bench_require(group != nullptr, "group");
        tq_mod_builder& builder = bench_modules().builder;
        auto* map = dynamic_cast<tq_mod_map*>(
            builder.create_module(dg_family::map, dg_module_type::none, group.get(), nullptr));
        color = dynamic_cast<tq_mod_color*>(
            builder.create_module(dg_family::processing, dg_module_type::colouring, group.get(), nullptr));
        bench_require(map && color, "modules");
        map->id_column = 1;
        map->set_path(bench_native_path(cells().shapefile).get(), true, nullptr);
        bench_require(map->can_feed(color) && map->link_child(color), "link");
        color->set_one_point(false);
        map->run();
        if (!map->is_done()) error = "the map module could not read the cells";
    }
    // One compute from four colours; false when it failed.
    bool colour() {
        color->set_colour_number(4);
        color->run();
        return color->is_done() && !color->has_failed();
    }
};

void ColouringModule(benchmark::State& state) {
    if (!ready(state)) return;
    colouring_diagram d;
    if (!d.error.empty()) {
        state.SkipWithError(d.error.c_str());
        return;
    }
    for (auto _ : state)
        if (!d.colour()) {
            state.SkipWithError("the colouring failed");
            break;
        }
    state.counters["colours"] = d.color->colour_number();
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * cells().zone_count));
}

// A map of n squares in a row, each sharing its right side with the next.
class square_chain : public tq_mod_gen {
public:
    square_chain(dg_mod_group* group, int n) : tq_mod_gen(group), n_(n) {
        set_codes(dg_family::map, dg_module_type::none);
        map_owned = true;
    }
    void declare_ports() override {
        tq_mod_gen::declare_ports();
        set_output_type(dg_data_type::map);
    }
    bool compute() override {
        clear_results();
        output_map = kel_create<kel_vect_list>();
        if (!output_map) return false;
        for (int i = 0; i < n_; ++i) {
            kel_vpoly* p = kel_create<kel_vpoly>();
            const double x = i;
            const double xy[] = {x, 0, x + 1, 0, x + 1, 1, x, 1, x, 0};
            if (!p || !p->add_points_xy(xy, 5)) return false;
            kel_string id(std::to_string(i).c_str());
            p->set_id(&id);
            output_map->append_object(p);
        }
        build_entities_from_map();
        return true;
    }

private:
    int n_;
};

void ColouringChain(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    (void)bench_modules();
    engine_test::owned_worker w;
    bench_require(w.thread && w.thread->launch(), "worker");
    dg_mod_group* g = w.thread->group();
    auto* chain = new square_chain(g, n);
    auto* color = new tq_mod_color(g);
    bench_require(chain->valid && chain->on_constructed() && color->valid && color->on_constructed(), "modules");
    color->set_one_point(false);
    bench_require(chain->can_feed(color) && chain->link_child(color), "link");
    bench_require(engine_test::run_to_end(*w.thread, "ALLFROMROOT") && color->is_done(), "first run");
    for (auto _ : state) {
        color->set_colour_number(2);
        kel_table* arguments = kel_create<kel_table>(false);
        bench_require(arguments && arguments->append(color), "arguments");
        const std::int32_t id = w.thread->post_command_text("NEWPARAM", kel_charset_win, arguments, 2, false);
        while (id && w.thread->is_pending(id)) kel_sleep_ms(1);
        if (!id || !color->is_done()) {
            state.SkipWithError("the colouring failed on the worker");
            break;
        }
    }
    state.counters["colours"] = color->colour_number();
    state.counters["zones"] = n;
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string shell_quoted(const std::string& s) { return "'" + s + "'"; }

// poly2nb on the same file, and this library once more the same way (best
// of three for the build and the colouring), for the ratio.
void Poly2nb(benchmark::State& state) {
    if (!ready(state)) return;
    const cells_map& m = cells();
    double build_s = 1e30, colour_s = 1e30;
    std::unique_ptr<CProj2Proj3> g;
    int used = 0;
    for (int i = 0; i < 3; ++i) {
        auto start = std::chrono::steady_clock::now();
        g = build(m);
        build_s = std::min(build_s, seconds_since(start));
        if (!g) {
            state.SkipWithError("the graph could not be built");
            return;
        }
        start = std::chrono::steady_clock::now();
        used = g->find_colouring(4);
        colour_s = std::min(colour_s, seconds_since(start));
    }
    std::int64_t bad_colours = 0, links = 0;
    for (int z = 0; z < g->zone_count(); ++z)
        for (const std::int32_t k : g->zone(z)->neighbours.items()) {
            ++links;
            bad_colours += g->zone(z)->colour == g->zone(k)->colour || g->zone(z)->colour < 0;
        }

    // The colouring module on the same cells, best of three.
    colouring_diagram module;
    double module_s = 1e30;
    for (int i = 0; module.error.empty() && i < 3; ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (!module.colour()) {
            state.SkipWithError("the colouring module failed");
            return;
        }
        module_s = std::min(module_s, seconds_since(start));
    }

    std::string folder = (std::filesystem::temp_directory_path() / "ostrel-bench-XXXXXX").string();
    if (!mkdtemp(folder.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string lists = folder + "/poly2nb.txt";
    for (auto _ : state) {
        const std::string command = shell_quoted(std::string(OSTREL_BENCH_SOURCE) + "/poly2nb_anchor.sh") + " " +
                                    shell_quoted(m.shapefile) + " " + shell_quoted(lists);
        std::string why;
        const std::vector<double> r = bench_command_numbers(command, 2, &why);
        state.counters["ours_build_ms"] = build_s * 1e3;
        state.counters["ours_colour_ms"] = colour_s * 1e3;
        if (r.empty()) {
            bench_yardstick_missing(state, "poly2nb_anchor.sh", why);
            break;
        }
        const double r_s = r[0];
        const double r_links = r[1];
        state.SetIterationTime(r_s);

        // Cells whose neighbour lists differ between the two graphs.
        std::ifstream in(lists);
        std::string text;
        std::int64_t differing = 0;
        int z = 0;
        while (std::getline(in, text) && z < g->zone_count()) {
            std::istringstream s(text.substr(text.find(':') + 1));
            std::vector<int> theirs;
            for (int n; s >> n;) theirs.push_back(n);
            const auto items = g->zone(z)->neighbours.items();
            std::vector<int> ours(items.begin(), items.end());
            std::sort(ours.begin(), ours.end());
            differing += ours != theirs;
            ++z;
        }
        differing += g->zone_count() - z;

        state.counters["poly2nb_ms"] = r_s * 1e3;
        state.counters["speedup_build"] = r_s / build_s;
        state.counters["speedup_build_and_colour"] = r_s / (build_s + colour_s);
        if (module.error.empty()) {
            state.counters["module_ms"] = module_s * 1e3;
            state.counters["speedup_module"] = r_s / module_s;
            state.counters["module_colours"] = module.color->colour_number();
        }
        state.counters["cells"] = g->zone_count();
        state.counters["links_ours"] = static_cast<double>(links);
        state.counters["links_poly2nb"] = r_links;
        state.counters["cells_differing"] = static_cast<double>(differing);
        state.counters["colours"] = used;
        state.counters["search_cut"] = g->colouring_was_cut();
        state.counters["neighbours_sharing_colour"] = static_cast<double>(bad_colours);
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

BENCHMARK(BuildGraph)->Unit(benchmark::kMillisecond);
BENCHMARK(ColourFromFour)->Unit(benchmark::kMillisecond);
BENCHMARK(ColouringModule)->Unit(benchmark::kMillisecond);
BENCHMARK(ColouringChain)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(Poly2nb)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
