// Polygon measures and containment over the 35,000 cells of the shared
// synthetic tessellation: surface, length and anchor point of every cell,
// and the point-in-polygon test of 10^6 points, each against the cell in
// whose box it was drawn. shapely does the same work in the same run
// (bench/polygon_anchor.py): the Shapely benchmark reports both sides' best
// of five, the speed-up over shapely, how far the areas differ, and how
// many anchor points lie inside their cell by this library's test and by
// shapely's `covers`. The cells are read through the anchor script, which
// writes them in a plain binary form, until the map readers exist.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "geometry/objects/layer_objects.h"
#include "geometry/objects/vpoly.h"

namespace {

// Times four polygon passes over one shared data set and compares their results with shapely's.
// The set is loaded on the first call of cells() and only read afterwards; a load that fails
// leaves its reason in `error`, which each benchmark looks at before it measures. The all_*
// functions hold the work, so the plain benchmarks and Shapely run the same loops. Shapely times
// them first, then collects their results, writes the anchor points to the shared folder, and only
// then runs the script and reads its answers back.
constexpr std::int32_t point_count = 1000000;

// Two groups of parallel arrays: polygons[k] and scales[k] belong to cell k, in the order of
// `rings`, while cell[i], x[i] and y[i] belong to probe point i. cell[i] is an index into the
// first group, so the polygons must keep the order in which they were read.
struct cells_data : bench_anchor_cells {
    std::vector<kel_owned<kel_vpoly>> polygons;
    std::vector<double> scales;  // box width + height of each cell
    std::vector<std::int32_t> cell;
    std::vector<double> x, y;
};

// Returns an object on failure too, perhaps partly filled, so callers must look at `error` before
// they use the arrays. The caller takes ownership of the raw pointer.
cells_data* load_cells() {
    auto* d = new cells_data;
    if (!d->prepare("polygon_anchor.py", std::to_string(point_count))) return d;
    for (const std::vector<double>& pairs : d->rings) {
        kel_owned<kel_vpoly> p = kel_make<kel_vpoly>();
        // Each ring is a flat list x0, y0, x1, y1 and so on, so the vertex count is half its size:
        // 10 numbers make 5 vertices.
        if (!p || !p->add_points_xy(pairs.data(), static_cast<std::uint32_t>(pairs.size() / 2))) {
            d->error = "a cell could not be built";
            return d;
        }
        // Taken before the polygon is moved into the list on the next line. A box 3 wide and 4
        // high gives a scale of 7, which both containment tests later receive with the cell.
        d->scales.push_back(p->bounds.width() + p->bounds.height());
        d->polygons.push_back(std::move(p));
    }
    d->cell = bench_read_array<std::int32_t>(d->folder + "/cell.bin");
    d->x = bench_read_array<double>(d->folder + "/x.bin");
    d->y = bench_read_array<double>(d->folder + "/y.bin");
    // The script was asked for point_count points; another count sets the error, and no benchmark
    // then measures on the data.
    if (d->cell.size() != static_cast<std::size_t>(point_count)) d->error = "the probe points are missing";
    return d;
}

// The static is initialised once, on the first call, and that call bears the whole cost of running
// the script and building the polygons. The benchmarks therefore reach it through their error
// check, before their timed loop starts.
const cells_data& cells() {
    static const std::unique_ptr<cells_data> data(load_cells());
    return *data;
}

// ---- the work, as the benchmarks and the comparison both run it

double all_surfaces(const cells_data& d, std::vector<double>* out = nullptr) {
    double sum = 0;
    for (const auto& p : d.polygons) {
        const double s = p->compute_surface();
        sum += s;
        // `out` is null in the timed runs, so that growing a vector is not counted as geometry
        // work; the untimed pass gives a vector to keep the value of each cell.
        if (out) out->push_back(s);
    }
    return sum;
}

double all_lengths(const cells_data& d, std::vector<double>* out = nullptr) {
    double sum = 0;
    for (const auto& p : d.polygons) {
        const double l = p->compute_length();
        sum += l;
        if (out) out->push_back(l);
    }
    return sum;
}

double all_anchors(const cells_data& d, std::vector<kel_vector>* out = nullptr) {
    double sum = 0;
    for (const auto& p : d.polygons) {
        const kel_vector a = p->get_anchor_point();
        // The sum has no geometric meaning; it makes the result depend on both coordinates of each
        // anchor, so the compiler cannot drop the work.
        sum += a.x + a.y;
        if (out) out->push_back(a);
    }
    return sum;
}

// One probe object is moved from point to point, so the loop makes no new object per test. Each
// point is tested against its own cell only, with no search for the cell. The results go out as
// bytes of 0 or 1, which Shapely compares with the script's bytes.
std::int64_t all_contains(const cells_data& d, kel_vref& probe, std::vector<std::uint8_t>* out = nullptr) {
    std::int64_t inside = 0;
    for (std::size_t i = 0; i < d.cell.size(); ++i) {
        const auto c = static_cast<std::size_t>(d.cell[i]);
        probe.move_to({d.x[i], d.y[i], 0});
        const bool in = d.polygons[c]->contains_vpoint(probe, d.scales[c]);
        inside += in;
        if (out) out->push_back(in);
    }
    return inside;
}

// On false the state is already marked as skipped, and the caller must return without entering its
// loop.
bool ready(benchmark::State& state) {
    if (!cells().error.empty()) {
        state.SkipWithError(cells().error.c_str());
        return false;
    }
    return true;
}

void Surface(benchmark::State& state) {
    if (!ready(state)) return;
    for (auto _ : state) benchmark::DoNotOptimize(all_surfaces(cells()));
    // Items are cells here, so 10 iterations over 35,000 cells count as 350,000 and the rate reads
    // as cells per second.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * cells().polygons.size()));
}

void Length(benchmark::State& state) {
    if (!ready(state)) return;
    for (auto _ : state) benchmark::DoNotOptimize(all_lengths(cells()));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * cells().polygons.size()));
}

void Anchor(benchmark::State& state) {
    if (!ready(state)) return;
    for (auto _ : state) benchmark::DoNotOptimize(all_anchors(cells()));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * cells().polygons.size()));
}

void PointInPolygon(benchmark::State& state) {
    if (!ready(state)) return;
    // Made once, outside the loop, so its allocation is not timed.
    kel_owned<kel_vref> probe = kel_make<kel_vref>();
    for (auto _ : state) benchmark::DoNotOptimize(all_contains(cells(), *probe));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * point_count));
}

// Keeps the shortest run, the one least disturbed by the rest of the machine: runs of 12, 10 and
// 11 ms give 10 ms. A `repeat` of 0 would return infinity.
double best_seconds(int repeat, const std::function<void()>& work) {
    double best = INFINITY;
    for (int i = 0; i < repeat; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

// shapely on the same work, and this library once more the same way (best
// of five), so that the ratios compare like with like.
void Shapely(benchmark::State& state) {
    constexpr int repeat = 5;
    if (!cells().error.empty()) return bench_yardstick_missing(state, "polygon_anchor.py", cells().error);
    const cells_data& d = cells();
    kel_owned<kel_vref> probe = kel_make<kel_vref>();

    std::vector<double> areas, lengths;
    std::vector<kel_vector> anchors;
    std::vector<std::uint8_t> inside;
    const double ours_area = best_seconds(repeat, [&] { benchmark::DoNotOptimize(all_surfaces(d)); });
    const double ours_length = best_seconds(repeat, [&] { benchmark::DoNotOptimize(all_lengths(d)); });
    const double ours_anchor = best_seconds(repeat, [&] { benchmark::DoNotOptimize(all_anchors(d)); });
    const double ours_contains = best_seconds(repeat, [&] { benchmark::DoNotOptimize(all_contains(d, *probe)); });
    // A second, untimed pass collects the values themselves, indexed like `polygons` and the probe
    // points.
    all_surfaces(d, &areas);
    all_lengths(d, &lengths);
    all_anchors(d, &anchors);
    all_contains(d, *probe, &inside);

    // The anchors go to shapely for its own inside test.
    std::vector<double> xy;
    int anchors_inside = 0;
    for (std::size_t k = 0; k < anchors.size(); ++k) {
        xy.push_back(anchors[k].x);
        xy.push_back(anchors[k].y);
        const kel_vpoly& p = *d.polygons[k];
        anchors_inside += anchors[k].is_in_polygon_tolerant(p.points(), p.count(), d.scales[k]);
    }
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the script is started below.
    std::ofstream(d.folder + "/anchors.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(xy.data()), static_cast<std::streamsize>(xy.size() * sizeof(double)));

    for (auto _ : state) {
        std::string output, why;
        double area_s = 0, length_s = 0, anchor_s = 0, contains_s = 0;
        int covered = 0;
        if (!bench_run_anchor("polygon_anchor.py",
                              "time " + bench_shell_quoted(d.folder) + " " + std::to_string(repeat), &output, &why)) {
            bench_yardstick_missing(state, "polygon_anchor.py", why);
            break;
        }
        // Four times in seconds, then the count of covered anchors, in this order; fewer than five
        // readable values end the benchmark with an error.
        if (std::sscanf(output.c_str(), "%lf %lf %lf %lf %d", &area_s, &length_s, &anchor_s, &contains_s, &covered) !=
            5) {
            state.SkipWithError("unexpected anchor output");
            break;
        }
        // The reported time is the sum of shapely's own four timings, which leaves out the
        // script's start-up and file reading.
        state.SetIterationTime(area_s + length_s + anchor_s + contains_s);

        const std::vector<double> their_areas = bench_read_array<double>(d.folder + "/area.bin");
        const std::vector<double> their_lengths = bench_read_array<double>(d.folder + "/length.bin");
        const std::vector<std::uint8_t> their_inside = bench_read_array<std::uint8_t>(d.folder + "/contains.bin");
        double area_diff = 0, length_diff = 0;
        for (std::size_t k = 0; k < areas.size() && k < their_areas.size(); ++k) {
            // Relative to shapely's value, keeping the worst cell: 99 against 100 gives 0.01.
            area_diff = std::max(area_diff, std::fabs(areas[k] - their_areas[k]) / their_areas[k]);
            length_diff = std::max(length_diff, std::fabs(lengths[k] - their_lengths[k]) / their_lengths[k]);
        }
        std::int64_t disagreements = 0, points_inside = 0;
        for (std::size_t i = 0; i < inside.size() && i < their_inside.size(); ++i) {
            // Counts the points where the two answers differ in either direction; points_inside
            // counts this library's answers alone.
            disagreements += inside[i] != their_inside[i];
            points_inside += inside[i];
        }

        state.counters["shapely_area_ms"] = area_s * 1e3;
        state.counters["shapely_length_ms"] = length_s * 1e3;
        state.counters["shapely_anchor_ms"] = anchor_s * 1e3;
        state.counters["shapely_pip_ms"] = contains_s * 1e3;
        state.counters["ours_area_ms"] = ours_area * 1e3;
        state.counters["ours_length_ms"] = ours_length * 1e3;
        state.counters["ours_anchor_ms"] = ours_anchor * 1e3;
        state.counters["ours_pip_ms"] = ours_contains * 1e3;
        // Shapely's time over ours, so above 1 means this library is faster: 50 ms against 10 ms
        // gives 5.
        state.counters["speedup_area"] = area_s / ours_area;
        state.counters["speedup_length"] = length_s / ours_length;
        state.counters["speedup_anchor"] = anchor_s / ours_anchor;
        state.counters["speedup_pip"] = contains_s / ours_contains;
        state.counters["area_max_rel_diff"] = area_diff;
        state.counters["length_max_rel_diff"] = length_diff;
        state.counters["cells"] = static_cast<double>(d.polygons.size());
        state.counters["anchors_inside"] = anchors_inside;
        state.counters["anchors_covered_shapely"] = covered;
        state.counters["points_inside"] = static_cast<double>(points_inside);
        state.counters["pip_disagreements"] = static_cast<double>(disagreements);
    }
}

BENCHMARK(Surface)->Unit(benchmark::kMillisecond);
BENCHMARK(Length)->Unit(benchmark::kMillisecond);
BENCHMARK(Anchor)->Unit(benchmark::kMillisecond);
BENCHMARK(PointInPolygon)->Unit(benchmark::kMillisecond);
// One iteration is enough, as both sides already repeat their work inside it; the manual time is
// what SetIterationTime was given.
BENCHMARK(Shapely)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
