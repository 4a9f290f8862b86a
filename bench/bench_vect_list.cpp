// An object list of 10^5 objects holding 10^6 vertices: building it,
// cloning it deeply and recomputing its box, with the heap it takes.
//
// The objects are a minimal polyline made for this benchmark (ten vertices
// in a vector, an identifier and a fill colour): it measures what the list
// and the object base cost, not a real polygon's point storage. The anchor
// is the same data as plain standard containers (a vector of vertex
// vectors and strings), copied and bounded the same way; the ratios say
// what the object model costs over it.
#include <benchmark/benchmark.h>
#include <cstdlib>

#include <malloc.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "base/graphics/color.h"
#include "bench_support.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vect_object.h"

namespace {

// Objects at namespace scope in one file are constructed in the order written and destroyed in
// reverse, so these tables exist before the colour pool opens and are still there when it closes.
bench_library_tables tables_for_benchmarks;
struct colour_pool {
    colour_pool() {
        // This runs before main, where there is no benchmark state to report to, so a failure ends
        // the process.
        if (!kel_color_pool_init()) std::abort();
    }
    ~colour_pool() { kel_color_pool_cleanup(); }
} colours_for_benchmarks;

constexpr int object_count = 100000;
constexpr int vertices_per_object = 10;

class bench_polyline : public kel_vect_object {
public:
    bench_polyline* clone() const override {
        bench_polyline* copy = kel_create<bench_polyline>();
        if (!copy) return nullptr;
        // assign is given the base's part; points belongs to this class alone and has to be copied
        // by itself, or the clone would have no vertices.
        copy->assign(this);
        copy->points = points;
        return copy;
    }
    void add_point(const kel_vector& p) {
        // The first point makes a box of zero size at its own place, so the box takes in nothing
        // but the line's points. A point pushed straight into the vector would leave bounds
        // behind.
        if (points.empty())
            bounds = kel_bounds(p, p);
        else
            bounds.extend_to_point(p);
        points.push_back(p);
    }
    std::vector<kel_vector> points;
};

// The objects stand on a grid 316 wide, 1000 apart, each a ring of radius 400. Object 317 is in
// column 1 of row 1, so its centre is (601000, 6001000) and its vertex 0 is (601400, 6001000). The
// ring stays open: k runs from 0 to 9 in steps of 36 degrees and no vertex repeats the first.
kel_vector vertex(int object, int k) {
    const double cx = (object % 316) * 1000.0 + 600000.0;
    const double cy = (object / 316) * 1000.0 + 6000000.0;
    const double a = 2 * 3.141592653589793 * k / vertices_per_object;
    return {cx + 400 * std::cos(a), cy + 400 * std::sin(a)};
}

std::string identifier(int i) {
    std::string id(1, 'Z');
    id += std::to_string(i);
    return id;
}

kel_vect_list* build_list() {
    kel_vect_list* list = kel_create<kel_vect_list>();
    const kel_color* fill = kel_color_pool_get_rgb(200, 180, 40);
    for (int i = 0; i < object_count; ++i) {
        auto* o = kel_create<bench_polyline>();
        // One allocation of the final size, as in build_plain, so neither side pays for a growing
        // vector.
        o->points.reserve(vertices_per_object);
        for (int k = 0; k < vertices_per_object; ++k) o->add_point(vertex(i, k));
        kel_string text(identifier(i).c_str());
        o->set_id(&text);
        o->set_fill_color(fill);
        list->append(o);
    }
    return list;
}

void dispose(kel_vect_list* list) {
    // The objects are reached through the list, so they go before it.
    list->delete_all();
    kel_object::discard(list);
}

// The anchor: the same data in plain containers.
struct plain_map {
    std::vector<std::vector<kel_vector>> rings;
    // ids[i] names rings[i]. The fill colour has no counterpart here, so the cost of setting it
    // falls on the object list's side alone.
    std::vector<std::string> ids;
};

plain_map build_plain() {
    plain_map m;
    m.rings.reserve(object_count);
    m.ids.reserve(object_count);
    for (int i = 0; i < object_count; ++i) {
        std::vector<kel_vector> ring;
        ring.reserve(vertices_per_object);
        for (int k = 0; k < vertices_per_object; ++k) ring.push_back(vertex(i, k));
        m.rings.push_back(std::move(ring));
        m.ids.push_back(identifier(i));
    }
    return m;
}

kel_bounds plain_bounds(const plain_map& m) {
    // Starts from a real vertex, so the map must have a first ring with a point in it.
    kel_bounds b(m.rings[0][0], m.rings[0][0]);
    for (const auto& ring : m.rings)
        for (const kel_vector& p : ring) b.extend_to_point(p);
    return b;
}

// glibc's count of the bytes in use in its arenas; blocks it maps singly are counted in another
// field.
std::size_t heap_in_use() { return mallinfo2().uordblks; }

void BM_BuildList(benchmark::State& state) {
    for (auto _ : state) {
        const std::size_t before = heap_in_use();
        kel_vect_list* list = build_list();
        // The growth over one build, shared among the objects: 30,000,000 bytes more would show as
        // 300. Each iteration overwrites the counter, so the last one is reported.
        state.counters["bytes_per_object"] = double(heap_in_use() - before) / object_count;
        state.PauseTiming();
        dispose(list);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * object_count);
}
BENCHMARK(BM_BuildList)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_CloneList(benchmark::State& state) {
    kel_vect_list* list = build_list();
    for (auto _ : state) {
        kel_vect_list* copy = list->clone();
        benchmark::DoNotOptimize(copy);
        state.PauseTiming();
        dispose(copy);
        state.ResumeTiming();
    }
    dispose(list);
    state.SetItemsProcessed(state.iterations() * object_count);
}
BENCHMARK(BM_CloneList)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_UpdateBounds(benchmark::State& state) {
    kel_vect_list* list = build_list();
    for (auto _ : state) {
        list->update_bounds();
        benchmark::DoNotOptimize(list->bounds);
    }
    dispose(list);
    state.SetItemsProcessed(state.iterations() * object_count);
}
BENCHMARK(BM_UpdateBounds)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_AnchorPlainContainers(benchmark::State& state) {
    for (auto _ : state) {
        plain_map m = build_plain();
        // Build, copy, box and the freeing of both maps all fall into this one time;
        // BM_RatiosToAnchor has the stages apart.
        plain_map copy = m;
        benchmark::DoNotOptimize(plain_bounds(copy));
    }
    state.SetItemsProcessed(state.iterations() * object_count);
}
BENCHMARK(BM_AnchorPlainContainers)->Iterations(3)->Unit(benchmark::kMillisecond);

// Both sides timed in one run; the counters are ours over the anchor's.
void BM_RatiosToAnchor(benchmark::State& state) {
    using clock = std::chrono::steady_clock;
    auto ms = [](clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    double build = 0, clone = 0, bounds = 0, a_build = 0, a_clone = 0, a_bounds = 0;
    for (auto _ : state) {
        auto t0 = clock::now();
        kel_vect_list* list = build_list();
        auto t1 = clock::now();
        kel_vect_list* copy = list->clone();
        auto t2 = clock::now();
        copy->update_bounds();
        auto t3 = clock::now();
        benchmark::DoNotOptimize(copy->bounds);
        // Both lists are freed after t3, and the plain maps at the end of the iteration, after u3,
        // so no stage's sum holds any freeing.
        dispose(copy);
        dispose(list);

        auto u0 = clock::now();
        plain_map m = build_plain();
        auto u1 = clock::now();
        plain_map mc = m;
        auto u2 = clock::now();
        kel_bounds b = plain_bounds(mc);
        auto u3 = clock::now();
        benchmark::DoNotOptimize(b);

        build += ms(t1 - t0);
        clone += ms(t2 - t1);
        bounds += ms(t3 - t2);
        a_build += ms(u1 - u0);
        a_clone += ms(u2 - u1);
        a_bounds += ms(u3 - u2);
    }
    state.counters["build_ms"] = build / state.iterations();
    state.counters["clone_ms"] = clone / state.iterations();
    state.counters["bounds_ms"] = bounds / state.iterations();
    // Ratios of the sums over the iterations: 60 ms against 20 ms gives 3, so above 1 the object
    // list is the slower side.
    state.counters["build_ratio"] = build / a_build;
    state.counters["clone_ratio"] = clone / a_clone;
    state.counters["bounds_ratio"] = bounds / a_bounds;
}
BENCHMARK(BM_RatiosToAnchor)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
