#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "base/containers/hash_table.h"
#include "base/containers/list.h"
#include "base/containers/table.h"

static void TableAppend(benchmark::State& state) {
    const auto n = static_cast<std::uint32_t>(state.range(0));
    for (auto _ : state) {
        kel_table t;
        for (std::uint32_t i = 0; i < n; ++i) t.append(reinterpret_cast<void*>(static_cast<std::uintptr_t>(i + 1)));
        benchmark::DoNotOptimize(t.items());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(TableAppend)->Arg(1000000)->Unit(benchmark::kMillisecond);

static void ListAppend(benchmark::State& state) {
    const auto n = static_cast<std::uint32_t>(state.range(0));
    for (auto _ : state) {
        kel_list l;
        for (std::uint32_t i = 0; i < n; ++i) l.append(nullptr);
        benchmark::DoNotOptimize(l.last_node());
        l.clear();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(ListAppend)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Entity identifiers "1" .. "1000000": filed, then each found once.
static void HashEntityIds(benchmark::State& state) {
    const auto n = static_cast<std::uint32_t>(state.range(0));
    std::vector<std::string> ids;
    ids.reserve(n);
    for (std::uint32_t i = 1; i <= n; ++i) ids.push_back(std::to_string(i));
    for (auto _ : state) {
        kel_hash_table t;
        for (auto& id : ids) t.insert(id.data(), static_cast<std::uint32_t>(id.size()), &id);
        std::size_t found = 0;
        for (auto& id : ids) found += t.get(id.data(), static_cast<std::uint32_t>(id.size())) == &id;
        if (found != n) state.SkipWithError("missing key");
        t.clear();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(HashEntityIds)->Arg(1000000)->Unit(benchmark::kMillisecond);
