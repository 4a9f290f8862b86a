#include <benchmark/benchmark.h>

#include <random>
#include <unordered_map>
#include <vector>

#include "base/containers/graph.h"
#include "base/containers/list_view.h"
#include "bench/bench_support.h"

namespace {

// 1,000 nodes (unless a width is given) in `layers` layers of equal width. With `fan` = 0 every node
// of a layer is linked to every node of the next; otherwise each node gets
// `fan` random parents in the layer above.
struct layered_graph {
    layered_graph(int layers, int fan, int width_ = 0) : width(width_ ? width_ : 1000 / layers) {
        for (int i = 0; i < layers * width; ++i) nodes.push_back(kel_make<kel_graph>());
        std::mt19937 random(1000);
        std::uniform_int_distribution<int> pick(0, width - 1);
        for (int l = 1; l < layers; ++l)
            for (int b = 0; b < width; ++b) {
                if (fan == 0) {
                    for (int a = 0; a < width; ++a) bench_require(at(l - 1, a)->link_child(at(l, b)), "the graph");
                } else {
                    for (int k = 0; k < fan; ++k)
                        bench_require(at(l - 1, pick(random))->link_child(at(l, b)), "the graph");
                }
            }
    }
    kel_graph* at(int layer, int k) { return nodes[layer * width + k].get(); }

    int width;
    std::vector<kel_owned<kel_graph>> nodes;
};

// Clears every mark, then marks from every root with depth 1, as the
// module group does before a computation.
void LevelLayered(benchmark::State& state) {
    layered_graph g(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    std::size_t links = 0;
    for (auto& n : g.nodes) links += n->child_count();
    for (auto _ : state) {
        for (auto& n : g.nodes) n->clear_level();
        std::uint32_t marked = 0;
        for (auto& n : g.nodes)
            if (n->has_no_parents()) marked += n->assign_levels(1);
        benchmark::DoNotOptimize(marked);
    }
    state.counters["links"] = static_cast<double>(links);
    state.counters["bottom_level"] = g.nodes.back()->get_level();
}
BENCHMARK(LevelLayered)
    ->ArgNames({"layers", "fan"})
    ->Args({100, 0})
    ->Args({20, 0})
    ->Args({100, 3})
    ->Args({1000, 0})
    ->Unit(benchmark::kMicrosecond);

// The cycle check made before every new input: a target that is not below
// the node, so the whole graph below it is searched.
void ReachesLayered(benchmark::State& state) {
    layered_graph g(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    kel_owned<kel_graph> outside = kel_make<kel_graph>();
    for (auto _ : state) benchmark::DoNotOptimize(g.at(0, 0)->reaches(outside.get()));
}
BENCHMARK(ReachesLayered)
    ->ArgNames({"layers", "fan"})
    ->Args({100, 0})
    ->Args({20, 0})
    ->Args({100, 3})
    ->Unit(benchmark::kMicrosecond);

// For comparison: the marking walk without visit marks, which follows
// every path (2^(layers-1) of them on a ladder two nodes wide). Marks are
// kept beside the graph.
std::uint32_t level_path_by_path(kel_graph* node, std::uint16_t depth,
                                 std::unordered_map<kel_graph*, std::uint16_t>& level) {
    std::uint16_t& mark = level[node];
    const bool unmarked = mark == 0;
    if (mark < depth) mark = depth;
    std::uint32_t marked = 0;
    for (kel_graph* child : kel_list_view<kel_graph>(node->children()))
        marked += level_path_by_path(child, depth + 1, level);
    return unmarked ? 1 + marked : 0;
}

void LevelLadder(benchmark::State& state) {
    const bool path_by_path = state.range(1) != 0;
    layered_graph g(static_cast<int>(state.range(0)), 0, 2);
    std::unordered_map<kel_graph*, std::uint16_t> level;
    for (auto _ : state) {
        std::uint32_t marked = 0;
        if (path_by_path) {
            level.clear();
            marked += level_path_by_path(g.at(0, 0), 1, level);
            marked += level_path_by_path(g.at(0, 1), 1, level);
        } else {
            for (auto& n : g.nodes) n->clear_level();
            marked += g.at(0, 0)->assign_levels(1);
            marked += g.at(0, 1)->assign_levels(1);
        }
        benchmark::DoNotOptimize(marked);
    }
}
BENCHMARK(LevelLadder)
    ->ArgNames({"layers", "path_by_path"})
    ->Args({10, 1})
    ->Args({15, 1})
    ->Args({20, 1})
    ->Args({10, 0})
    ->Args({20, 0})
    ->Args({30, 0})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
