// Point in polygon: 10^6 points against one polygon of 10^4 vertices,
// plain and tolerant tests.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "base/graphics/vector.h"

namespace {

constexpr std::uint32_t vertex_count = 10000;
constexpr std::uint32_t point_count = 1000000;

// A star-shaped polygon far from the origin, in the library's relative
// form, and random points over its box.
struct scene {
    std::vector<kel_vector> polygon;
    std::vector<kel_vector> points;
    double scale = 0;

    scene() {
        // The fixed seed repeats the same polygon and points in every run, so times and inside
        // counts stay comparable.
        std::mt19937_64 rng(42);
        std::uniform_real_distribution<double> radius(0.3, 1.0);
        const kel_vector centre(650000, 6860000);
        polygon.reserve(vertex_count);
        for (std::uint32_t i = 0; i < vertex_count; ++i) {
            const double a = 2 * std::numbers::pi * i / vertex_count;
            // Radii run from 15,000 to 50,000 while the angle only grows (i = 2500 gives a quarter
            // turn), so the edges never cross.
            const double r = 50000 * radius(rng);
            kel_vector v(centre.x + r * std::cos(a), centre.y + r * std::sin(a));
            // Vertex 0 stays absolute; each later one is stored relative to vertex 0, not to the
            // vertex before it.
            polygon.push_back(i == 0 ? v : v.minus(polygon[0]));
        }
        // Upper bound of the coordinates' magnitude, here 6,910,000, handed to the tolerant test.
        scale = centre.y + 50000;
        std::uniform_real_distribution<double> dx(-50000, 50000);
        points.reserve(point_count);
        for (std::uint32_t i = 0; i < point_count; ++i) points.emplace_back(centre.x + dx(rng), centre.y + dx(rng));
    }
};

// Built on the first call and shared by both benchmarks, which call it before their timed loops so
// that construction is not measured.
const scene& the_scene() {
    static const scene s;
    return s;
}

void PointInPolygonPlain(benchmark::State& state) {
    const scene& s = the_scene();
    std::uint32_t inside = 0;
    for (auto _ : state) {
        // Restarted on each pass, so the counter holds one pass's count whatever the number of
        // iterations.
        inside = 0;
        for (const kel_vector& p : s.points) inside += p.is_in_polygon(s.polygon.data(), vertex_count);
        benchmark::DoNotOptimize(inside);
    }
    state.counters["inside"] = inside;
    state.SetItemsProcessed(state.iterations() * point_count);
}
BENCHMARK(PointInPolygonPlain)->Iterations(1)->Unit(benchmark::kMillisecond);

void PointInPolygonTolerant(benchmark::State& state) {
    const scene& s = the_scene();
    std::uint32_t inside = 0;
    for (auto _ : state) {
        inside = 0;
        for (const kel_vector& p : s.points)
            inside += p.is_in_polygon_tolerant(s.polygon.data(), vertex_count, s.scale);
        benchmark::DoNotOptimize(inside);
    }
    // Same points and polygon as the plain test, so a different count comes from the tolerance
    // alone.
    state.counters["inside"] = inside;
    state.SetItemsProcessed(state.iterations() * point_count);
}
BENCHMARK(PointInPolygonTolerant)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
