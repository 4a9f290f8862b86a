/*
 * Times filling a table, a list and a hash table with a million entries, and for the hash table
 * finding each key again. Every iteration starts from a new, empty container, so growing and
 * releasing it are part of the time. The results of single insertions are dropped because a count
 * after the filling, or after the look-ups, marks the benchmark as failed when entries are
 * lacking.
 */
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
        // Counting from i + 1 gives the pointers 1 to n, none of them null; nothing here follows
        // them.
        for (std::uint32_t i = 0; i < n; ++i)
            (void)t.append(reinterpret_cast<void*>(static_cast<std::uintptr_t>(i + 1)));  // counted below
        benchmark::DoNotOptimize(t.items());
        if (t.count() != n) state.SkipWithError("the table could not grow");
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(TableAppend)->Arg(1000000)->Unit(benchmark::kMillisecond);

static void ListAppend(benchmark::State& state) {
    const auto n = static_cast<std::uint32_t>(state.range(0));
    for (auto _ : state) {
        kel_list l;
        for (std::uint32_t i = 0; i < n; ++i) (void)l.append(nullptr);  // counted below
        benchmark::DoNotOptimize(l.last_node());
        if (l.count() != n) state.SkipWithError("the list could not grow");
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
        // A key that could not be filed is missed by the look-ups below.
        for (auto& id : ids) (void)t.insert(id.data(), static_cast<std::uint32_t>(id.size()), &id);
        std::size_t found = 0;
        // Comparing addresses accepts only the very string that was filed, so an entry answered
        // for another key counts as missing. The vector must not change after the filling.
        for (auto& id : ids) found += t.get(id.data(), static_cast<std::uint32_t>(id.size())) == &id;
        if (found != n) state.SkipWithError("missing key");
        t.clear();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(HashEntityIds)->Arg(1000000)->Unit(benchmark::kMillisecond);
