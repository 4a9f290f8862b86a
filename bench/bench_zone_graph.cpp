// The zone graph of the 35,000 cells of the shared synthetic tessellation:
// the pairs of cells sharing vertices and the graph built from them (link
// threshold 1: borders, not single points), and the colouring asked with
// four colours. R's spdep::poly2nb builds the same neighbour lists (rook
// contiguity) in the same run (bench/poly2nb_anchor.sh): the Poly2nb
// benchmark reports both sides' times, the speed-up, how many cells have a
// different neighbour list in the two graphs, the number of colours and
// whether the colouring search ran into its step limit (the zones are then
// coloured without search).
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

#include "geometry/algorithms/zone_graph.h"
#include "geometry/algorithms/zone_pairs.h"
#include "geometry/objects/vpoly.h"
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

    std::string folder = (std::filesystem::temp_directory_path() / "ostrel-bench-XXXXXX").string();
    if (!mkdtemp(folder.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string lists = folder + "/poly2nb.txt";
    for (auto _ : state) {
        const std::string command = shell_quoted(std::string(OSTREL_BENCH_SOURCE) + "/poly2nb_anchor.sh") + " " +
                                    shell_quoted(m.shapefile) + " " + shell_quoted(lists);
        std::FILE* pipe = popen(command.c_str(), "r");
        char line[256] = {};
        double r_s = 0;
        long long r_links = 0;
        const bool read =
            pipe && std::fgets(line, sizeof line, pipe) && std::sscanf(line, "%lf %lld", &r_s, &r_links) == 2;
        if (pipe) pclose(pipe);
        if (!read) {
            state.SkipWithError("poly2nb failed");
            break;
        }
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
        state.counters["ours_build_ms"] = build_s * 1e3;
        state.counters["ours_colour_ms"] = colour_s * 1e3;
        state.counters["speedup_build"] = r_s / build_s;
        state.counters["speedup_build_and_colour"] = r_s / (build_s + colour_s);
        state.counters["cells"] = g->zone_count();
        state.counters["links_ours"] = static_cast<double>(links);
        state.counters["links_poly2nb"] = static_cast<double>(r_links);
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
BENCHMARK(Poly2nb)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
