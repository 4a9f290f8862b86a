// Filling one sprite of the SWF writer with 8k to 64k shapes: the time per
// shape must stay the same as the sprite grows.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "base/graphics/swf_writer.h"

namespace {

void BM_SwfSpriteAddShapes(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    std::vector<kel_swf_shape> shapes(count);
    std::vector<std::unique_ptr<kel_swf_display_item>> items(count);
    for (auto _ : state) {
        kel_swf_sprite sprite;
        for (std::size_t i = 0; i < count; ++i) items[i].reset(sprite.add(shapes[i]));
        benchmark::DoNotOptimize(items.back().get());
        for (auto& item : items) item.reset();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
    state.SetComplexityN(static_cast<std::int64_t>(count));
}
BENCHMARK(BM_SwfSpriteAddShapes)
    ->RangeMultiplier(2)
    ->Range(8 << 10, 64 << 10)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

}  // namespace
