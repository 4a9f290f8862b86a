// The sector grouping on the first 3,000 cells of the shared synthetic
// tessellation (cells35k), as a diagram runs it: SectorGrouping times one
// compute of the module with the balancing method (802) and 10 or 50 poles
// spread over the cells (zones, cleaned copies, pairs, graph, grouping,
// classes and report), without time limit; the counters give the error
// rate and whether a step limit cut the grouping.
//
// SectorAdjacency times the pairs of the first 1,000 and 3,000 cells
// (find_zone_pairs, vertices within the cells' scale, as the module finds
// them) against R's
// spdep::poly2nb with rook contiguity on the same cells in the same run
// (bench/poly2nb_anchor.sh on a copy of the first cells made by ogr2ogr):
// both times, the ratio and how many cells have another neighbour list.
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

#include "bench/bench_modules.h"
#include "bench/bench_support.h"
#include "engine/group/mod_group.h"
#include "engine/module/app_module.h"
#include "geometry/algorithms/zone_graph.h"
#include "geometry/algorithms/zone_pairs.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoint.h"
#include "geometry/objects/vpoly.h"
#include "modules/spatial/sectors/mod_weight.h"
#include "tests/geometry/objects/shp_rings.h"

namespace {

// Used both as the size of the grouping and as the least number of records rings() accepts. The
// sizes given to SectorAdjacency must not pass it, since records are indexed without another
// check.
constexpr std::size_t sector_cells = 3000;

std::string cells_shapefile() { return bench_shared_data() + "/cells35k/cells35k.shp"; }

// The rings of the first records, each with its record number.
struct cell_rings {
    // The index is the cell number used throughout: it becomes the id "C0", "C1" and so on, the
    // zone number of the pairs and the row of the neighbour lists. A cell may have several rings.
    std::vector<std::vector<shp_test::ring>> records;
    // Empty when the records can be used. Both benchmarks test it before they touch the records.
    std::string error;
};

// The shapefile is read once, at the first call, and kept for the whole run. A failure is kept as
// text instead of ending the process, so each benchmark can skip itself with the reason.
const cell_rings& rings() {
    static const std::unique_ptr<cell_rings> data([] {
        auto* r = new cell_rings;
        if (!std::filesystem::exists(cells_shapefile())) {
            r->error = "no cells35k in the shared data";
            return r;
        }
        r->records = shp_test::read_polygon_records(cells_shapefile());
        if (r->records.size() < sector_cells) r->error = "too few cells";
        return r;
    }());
    return *data;
}

// The first n cells as numeric data: a value of 1 to 10 per cell.
class cell_data : public tq_mod_gen {
public:
    cell_data(dg_mod_group* group, std::size_t n) : tq_mod_gen(group), n_(n) {
        set_codes(dg_family::data, dg_module_type::none);
        // These flags match what compute() allocates: the map, the values and the mask. cell_poles
        // makes a map alone and sets just that one.
        map_owned = values_owned = unavailable_owned = true;
    }
    void declare_ports() override {
        tq_mod_gen::declare_ports();
        set_output_type(dg_data_type::numeric);
    }
    bool compute() override {
        clear_results();
        output_map = kel_create<kel_vect_list>();
        if (!output_map) return false;
        for (std::size_t f = 0; f < n_; ++f)
            for (const shp_test::ring& r : rings().records[f]) {
                // Each ring becomes a polygon of its own. The rings of one cell share the same id,
                // which is the one thing set here that ties them together.
                kel_vpoly* p = kel_create<kel_vpoly>();
                if (!p || !p->add_points_xy_arrays(r.x.data(), r.y.data(), std::uint32_t(r.x.size()))) return false;
                p->close();
                const kel_string id(("C" + std::to_string(f)).c_str());
                p->set_id(&id);
                if (!output_map->append_or_discard(p)) return false;
            }
        output_map->update_bounds();
        build_entities_from_map();
        const std::uint32_t count = output_map->count();
        output_values = new_array<double>(count);
        output_unavailable = new_array<std::uint8_t>(count);
        if (!output_values || !output_unavailable) return false;
        // As 7 and 10 have no common factor, the values run 1, 8, 5, 2, 9, 6, 3, 10, 7, 4 and then
        // repeat, so neighbours in the list differ and each run gets the same data.
        for (std::uint32_t i = 0; i < count; ++i) output_values[i] = 1 + double((i * 7) % 10);
        value_count = unavailable_count = count;
        return true;
    }

private:
    std::size_t n_;
};

// k poles spread evenly over the first n cells.
class cell_poles : public tq_mod_gen {
public:
    cell_poles(dg_mod_group* group, std::size_t n, std::size_t k) : tq_mod_gen(group), n_(n), k_(k) {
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
        for (std::size_t j = 0; j < k_; ++j) {
            auto* p = kel_create<kel_vpoint>();
            if (!p) return false;
            // Integer division spreads the poles: with 3,000 cells and 10 poles they fall on C0,
            // C300 up to C2700, with 50 on every 60th cell. The names must follow the pattern of
            // cell_data, because a pole is given no coordinates here and its id alone says which
            // cell it stands for.
            const kel_string id(("C" + std::to_string(j * n_ / k_)).c_str());
            p->set_id(&id);
            if (!output_map->append_or_discard(p)) return false;
        }
        build_entities_from_map();
        return true;
    }

private:
    std::size_t n_, k_;
};

// A small diagram is wired by hand, with the data and the poles both feeding the weight module.
// The modules are constructed, then linked, then the two inputs are run, and the loop repeats the
// weight module alone.
void SectorGrouping(benchmark::State& state) {
    if (!rings().error.empty()) {
        state.SkipWithError(rings().error.c_str());
        return;
    }
    (void)bench_modules();
    kel_owned<dg_mod_group> group = kel_make<dg_mod_group>();
    bench_require(group != nullptr, "group");
    auto* data = new cell_data(group.get(), sector_cells);
    auto* poles = new cell_poles(group.get(), sector_cells, std::size_t(state.range(0)));
    auto* weight = new tq_mod_weight(group.get());
    bench_require(data->valid && data->on_constructed() && poles->valid && poles->on_constructed() && weight->valid &&
                      weight->on_constructed(),
                  "modules");
    bench_require(
        poles->can_feed(weight) && poles->link_child(weight) && data->can_feed(weight) && data->link_child(weight),
        "links");
    weight->method = tq_weight_method::balancing;
    // With a time limit, a slower machine could stop earlier and so be timed on less work.
    weight->unlimited_time = true;
    // The inputs are computed before the loop, so building polygons from the rings is not part of
    // the measured time.
    data->run();
    poles->run();
    for (auto _ : state) {
        weight->run();
        if (!weight->is_done()) {
            state.SkipWithError("the grouping failed");
            break;
        }
    }
    const kel_data_tree* rate = kel_dt_typed_child(&weight->group_tree(), "error_rate", kel_dt_double);
    // A rate of -1 means that the group tree holds no such value of type double.
    state.counters["error_rate"] = rate ? rate->get_double() : -1;
    state.counters["time_stop"] = weight->time_stop;
    state.counters["zones"] = double(sector_cells);
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Quotes a path for the shell. The text must not itself contain a single quote, which would end
// the quoting early.
std::string quoted(const std::string& s) { return "'" + s + "'"; }

// Our search is timed by hand before the benchmark loop, and the loop itself runs R. The time the
// benchmark reports is therefore R's, and ours appears in the counter ours_ms.
void SectorAdjacency(benchmark::State& state) {
    if (!rings().error.empty()) {
        state.SkipWithError(rings().error.c_str());
        return;
    }
    const auto n = std::size_t(state.range(0));
    // owners keeps the polygons alive while the search uses the plain pointers in polygons. Moving
    // an owner into the vector leaves the polygon where it is.
    std::vector<kel_owned<kel_vpoly>> owners;
    std::vector<const kel_vpoly*> polygons;
    std::vector<std::int32_t> zones;
    for (std::size_t f = 0; f < n; ++f)
        for (const shp_test::ring& r : rings().records[f]) {
            kel_owned<kel_vpoly> p = kel_make<kel_vpoly>();
            bench_require(p && p->add_points_xy_arrays(r.x.data(), r.y.data(), std::uint32_t(r.x.size())), "cell");
            polygons.push_back(p.get());
            // Every ring of a cell carries the cell's number, so a cell of several rings counts as
            // one zone.
            zones.push_back(std::int32_t(f));
            owners.push_back(std::move(p));
        }
    // Ours, best of three.
    kel_bounds box = polygons.front()->bounds;
    for (const kel_vpoly* p : polygons) box.extend_to_bounds(p->bounds);
    // Larger than any real measurement, so the first pass always replaces it.
    double ours_s = 1e30;
    kel_zone_pairs pairs;
    for (int i = 0; i < 3; ++i) {
        const auto start = std::chrono::steady_clock::now();
        bench_require(find_zone_pairs(polygons, zones, box.width() + box.height(), false, pairs), "pairs");
        ours_s = std::min(ours_s, seconds_since(start));
    }
    std::vector<std::vector<int>> ours(n);
    // Rook contiguity does not count cells that meet at a single point, so pairs of weight 1 are
    // left out. A kept pair is entered in both cells' lists, because each row from R is compared
    // with one cell's full list.
    for (std::size_t k = 0; k < pairs.size(); ++k)
        if (pairs.weight[k] > 1) {
            ours[std::size_t(pairs.zone_a[k])].push_back(pairs.zone_b[k]);
            ours[std::size_t(pairs.zone_b[k])].push_back(pairs.zone_a[k]);
        }
    // The lists are compared element by element below, so order matters. The rows read from R are
    // not sorted here and must arrive in ascending order.
    for (auto& list : ours) std::sort(list.begin(), list.end());

    state.counters["ours_ms"] = ours_s * 1e3;
    // poly2nb on a copy of the same first cells.
    std::string folder = (std::filesystem::temp_directory_path() / "ostrel-bench-XXXXXX").string();
    // From here on the folder exists, and each way out of the function has to remove it.
    if (!mkdtemp(folder.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string subset = folder + "/cells.shp";
    const std::string lists = folder + "/poly2nb.txt";
    // ogr2ogr takes the destination before the source. The limit keeps the first n features, so
    // row f of the copy is meant to be cell f of ours.
    const std::string copy = "ogr2ogr -limit " + std::to_string(n) + " " + quoted(subset) + " " +
                             quoted(cells_shapefile()) + " >/dev/null 2>&1";
    if (const int status = std::system(copy.c_str()); status != 0) {
        std::filesystem::remove_all(folder);
        return bench_yardstick_missing(state, "poly2nb_anchor.sh",
                                       "ogr2ogr could not copy the cells for it: " + bench_wait_failure(status));
    }
    double r_s = 0;
    for (auto _ : state) {
        const std::string command = quoted(std::string(OSTREL_BENCH_SOURCE) + "/poly2nb_anchor.sh") + " " +
                                    quoted(subset) + " " + quoted(lists);
        std::string why;
        // The script must print two numbers. The first is used, as seconds; an empty result means
        // failure, with the reason in why.
        const std::vector<double> r = bench_command_numbers(command, 2, &why);
        if (r.empty()) {
            std::filesystem::remove_all(folder);
            return bench_yardstick_missing(state, "poly2nb_anchor.sh", why);
        }
        r_s = r[0];
        // Hands the benchmark the time the script reports, in place of the wall time around the
        // command.
        state.SetIterationTime(r_s);
    }
    std::ifstream in(lists);
    std::string row;
    std::size_t differ = 0, z = 0;
    while (std::getline(in, row) && z < n) {
        // Keeps what follows the colon. In a row without one, find gives npos, and adding 1 wraps
        // to 0, so the whole row is read.
        std::istringstream s(row.substr(row.find(':') + 1));
        std::vector<int> theirs;
        int k;
        while (s >> k) theirs.push_back(k);
        // The comparison adds 0 or 1, and z moves on to the next cell. Both sides must number
        // cells from 0: a row "0: 1 5" matches when ours[0] holds 1 and 5.
        differ += theirs != ours[z++];
    }
    state.counters["poly2nb_ms"] = r_s * 1e3;
    state.counters["speedup"] = ours_s > 0 ? r_s / ours_s : 0;
    // Cells for which R gave no row count as different: with n = 1000, 998 rows read and 3 of them
    // unlike, the result is 3 + 2 = 5.
    state.counters["lists_differ"] = double(differ + (n - z));
    std::filesystem::remove_all(folder);
}

}  // namespace

BENCHMARK(SectorGrouping)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(3);
// UseManualTime goes with the SetIterationTime call in the loop. One iteration means that R runs
// once per size.
BENCHMARK(SectorAdjacency)->Arg(1000)->Arg(3000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
