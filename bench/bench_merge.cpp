// Polygon merging: square grids of 10 x 10, 30 x 30 and 100 x 100 unit
// cells, each merged into one region, and the 35,000 cells of the shared
// synthetic tessellation merged by a grouping column into 484 regions (the
// square of a 22 x 22 partition of the map that holds the cell's centroid;
// one merge per group, as the surface grouping module calls it). GEOS does
// the same unions in the same run (shapely's unary_union,
// bench/merge_anchor.py): the Geos benchmark reports both sides' best
// times, our time over GEOS's, and whether both give the same number of
// polygons and the same area. Building the lists is not timed.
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
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "geometry/algorithms/merge_polygons.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoly.h"

namespace {

constexpr int partition_side = 22;

const bench_library_tables tables;

struct cells_data : bench_anchor_cells {
    std::vector<std::int32_t> group;
};

cells_data* load_cells() {
    auto* d = new cells_data;
    if (!d->prepare("merge_anchor.py", std::to_string(partition_side))) return d;
    d->group = bench_read_array<std::int32_t>(d->folder + "/group.bin");
    if (d->group.size() != d->rings.size()) d->error = "the grouping column is missing";
    return d;
}

const cells_data& cells() {
    static const std::unique_ptr<cells_data> data(load_cells());
    return *data;
}

// ---- the work: lists to merge, built untimed

using list_set = std::vector<kel_owned<kel_vect_list>>;

void discard_lists(list_set& lists) {
    for (auto& l : lists) l->delete_all();
    lists.clear();
}

list_set grid_lists(int n) {
    list_set lists;
    lists.push_back(kel_make<kel_vect_list>());
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const double corners[] = {double(x), double(y), x + 1.0, double(y), x + 1.0,
                                      y + 1.0,   double(x), y + 1.0, double(x), double(y)};
            kel_vpoly* p = kel_create<kel_vpoly>();
            (void)p->add_points_xy(corners, 5);
            lists[0]->append(p);
        }
    return lists;
}

list_set cell_lists(const cells_data& d) {
    std::map<std::int32_t, std::size_t> slot;
    list_set lists;
    for (std::size_t k = 0; k < d.rings.size(); ++k) {
        auto [it, fresh] = slot.emplace(d.group[k], lists.size());
        if (fresh) lists.push_back(kel_make<kel_vect_list>());
        kel_vpoly* p = kel_create<kel_vpoly>();
        (void)p->add_points_xy(d.rings[k].data(), static_cast<std::uint32_t>(d.rings[k].size() / 2));
        lists[it->second]->append(p);
    }
    return lists;
}

struct outcome {
    double polygons = 0;
    double area = 0;
    bool failed = false;
};

outcome merge_all(list_set& lists) {
    outcome o;
    for (auto& l : lists) {
        const double scale = l->bounds.width() + l->bounds.height();
        if (merge_polygons(nullptr, nullptr, false, scale, false, l.get(), nullptr) != kel_merge_done) o.failed = true;
    }
    return o;
}

outcome measure(const list_set& lists) {
    outcome o;
    for (const auto& l : lists) {
        o.polygons += l->count();
        for (kel_vect_object* p : *l) o.area += p->compute_surface();
    }
    return o;
}

// Best of `repeat` merges of freshly built lists.
double best_seconds(int repeat, const std::function<list_set()>& build, outcome& result) {
    double best = INFINITY;
    for (int i = 0; i < repeat; ++i) {
        list_set lists = build();
        const auto start = std::chrono::steady_clock::now();
        const outcome o = merge_all(lists);
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        result = measure(lists);
        result.failed = o.failed;
        discard_lists(lists);
    }
    return best;
}

void run_merges(benchmark::State& state, const std::function<list_set()>& build) {
    outcome last;
    for (auto _ : state) {
        state.PauseTiming();
        list_set lists = build();
        state.ResumeTiming();
        last = merge_all(lists);
        state.PauseTiming();
        const outcome m = measure(lists);
        last.polygons = m.polygons;
        last.area = m.area;
        discard_lists(lists);
        state.ResumeTiming();
    }
    if (last.failed) state.SkipWithError("a merge failed");
    state.counters["polygons"] = last.polygons;
    state.counters["area"] = last.area;
}

void MergeGrid(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    run_merges(state, [n] { return grid_lists(n); });
    state.SetItemsProcessed(state.iterations() * n * n);
}

void MergeCells35k(benchmark::State& state) {
    if (!cells().error.empty()) {
        state.SkipWithError(cells().error.c_str());
        return;
    }
    run_merges(state, [] { return cell_lists(cells()); });
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * cells().rings.size()));
}

// GEOS on the same unions, and ours once more the same way (best of the
// same number of runs), so that the ratios compare like with like.
void Geos(benchmark::State& state) {
    constexpr int repeat = 5;
    if (!cells().error.empty()) return bench_yardstick_missing(state, "merge_anchor.py", cells().error);
    struct case_result {
        std::string name;
        double ours_s = 0;
        outcome ours;
    };
    std::vector<case_result> cases;
    for (const int n : {10, 30, 100}) {
        case_result c{"grid" + std::to_string(n), 0, {}};
        c.ours_s = best_seconds(
            n == 100 ? 3 : repeat, [n] { return grid_lists(n); }, c.ours);
        cases.push_back(c);
    }
    case_result c35{"cells35k", 0, {}};
    c35.ours_s = best_seconds(
        3, [] { return cell_lists(cells()); }, c35.ours);
    cases.push_back(c35);

    for (auto _ : state) {
        std::string output, why;
        if (!bench_run_anchor("merge_anchor.py",
                              "time " + bench_shell_quoted(cells().folder) + " " + std::to_string(repeat), &output,
                              &why)) {
            for (const case_result& c : cases) state.counters[c.name + "_ours_ms"] = c.ours_s * 1e3;
            return bench_yardstick_missing(state, "merge_anchor.py time (GEOS)", why);
        }
        double total = 0;
        std::size_t at = 0;
        for (const case_result& c : cases) {
            char name[32];
            double seconds = 0, polygons = 0, area = 0;
            int used = 0;
            if (std::sscanf(output.c_str() + at, "%31s %lf %lf %lf%n", name, &seconds, &polygons, &area, &used) != 4 ||
                c.name != name) {
                state.SkipWithError("unexpected anchor output");
                return;
            }
            at += static_cast<std::size_t>(used);
            total += seconds;
            state.counters[c.name + "_geos_ms"] = seconds * 1e3;
            state.counters[c.name + "_ours_ms"] = c.ours_s * 1e3;
            state.counters[c.name + "_ratio"] = c.ours_s / seconds;
            state.counters[c.name + "_polygons"] = c.ours.polygons;
            state.counters[c.name + "_polygons_geos"] = polygons;
            state.counters[c.name + "_area_rel_diff"] = std::fabs(c.ours.area - area) / area;
        }
        state.SetIterationTime(total);
    }
}

BENCHMARK(MergeGrid)->Arg(10)->Arg(30)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(MergeCells35k)->Unit(benchmark::kMillisecond);
BENCHMARK(Geos)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
