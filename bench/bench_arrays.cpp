/*
 * Times sorting, array and hash-counting code on in-memory data with Google Benchmark. The sort
 * benchmarks build a column from a seeded generator, attach a do-nothing view to a separate key
 * holder, then ask that key to order its rows by the column. The remaining ones drive a standard
 * sort, the typed array and the hash counter directly. Input is prepared outside the timed loops,
 * and the item count is iterations times n, so the reported rate is per element.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "base/containers/hash_container.h"
#include "base/containers/table.h"
#include "base/containers/typed_array.h"
#include "base/table_model/dt_displayer.h"
#include "base/table_model/dt_holder.h"
#include "base/text/charset_tables.h"
#include "base/text/string.h"

namespace {

// Brings up the charset tables once for the text benchmarks.
bool tables_ready() {
    // The static initializer runs on the first call only, so a failed start is remembered and not
    // tried again.
    static const bool ready = kel_create_charset_tables();
    return ready;
}

// One column of a million rows; every twentieth row has no value.
class column_holder : public kel_dt_holder {
public:
    // At most one of the three vectors is filled, and get_value finds the column's type by looking
    // for the one that is not empty.
    std::vector<std::optional<std::int32_t>> ints;
    std::vector<std::optional<double>> doubles;
    std::vector<kel_owned<kel_string>> texts;
    std::uint32_t rows = 0;

    std::uint32_t get_row_count() override { return rows; }
    // Rows count from 1 while the vectors count from 0, so row must lie between 1 and rows. Row 20
    // reads index 19, which make_column leaves without a value, and the result is null. A non-null
    // result points into this holder's own storage and lasts only while the vectors stay
    // unchanged.
    const void* get_value(std::uint32_t row) override {
        if (!ints.empty()) return ints[row - 1] ? &*ints[row - 1] : nullptr;
        if (!doubles.empty()) return doubles[row - 1] ? &*doubles[row - 1] : nullptr;
        return texts[row - 1].get();
    }
};

// Only sort types 1, 2 and 5 fill a vector; with another type rows would be set but get_value
// would have nothing to read. The fixed seed gives each run the same column.
std::unique_ptr<column_holder> make_column(std::int16_t sort_type, std::uint32_t n) {
    auto h = std::make_unique<column_holder>();
    h->rows = n;
    h->sort_type = sort_type;
    std::mt19937 random(42);
    for (std::uint32_t r = 1; r <= n; ++r) {
        const bool missing = r % 20 == 0;
        // Drawn for missing rows too, so row r gets the r-th number whatever the sort type.
        const std::uint32_t x = random();
        if (sort_type == 1) h->ints.push_back(missing ? std::nullopt : std::optional<std::int32_t>(x % 100000));
        if (sort_type == 2) h->doubles.push_back(missing ? std::nullopt : std::optional<double>(x / 7.0));
        if (sort_type == 5) {
            if (missing) {
                // The empty entry keeps row r at index r - 1.
                h->texts.emplace_back();
            } else {
                auto s = kel_make<kel_string>();
                // With a million rows, 950,000 texts share at most 500,000 distinct values, so the
                // sort meets many equal keys.
                s->set_text(("commune " + std::to_string(x % 500000)).c_str(), kel_charset_win);
                h->texts.push_back(std::move(s));
            }
        }
    }
    return h;
}

// A view that ignores every notification: the key holder needs one.
class null_view : public kel_dt_displayer {
public:
    void on_column_attached(kel_dt_holder*) override {}
    void on_key_attached(kel_dt_holder*) override {}
    void on_column_detached(kel_dt_holder*) override {}
    void on_key_detached(kel_dt_holder*) override {}
    void on_column_values_ready(kel_dt_holder*) override {}
    void on_key_values_ready(kel_dt_holder*) override {}
    void on_column_values_cleared(kel_dt_holder*) override {}
    void on_key_values_cleared(kel_dt_holder*) override {}
    void on_column_name_changed(kel_dt_holder*) override {}
    void on_key_name_changed(kel_dt_holder*) override {}
    void detach_all() override {}
    kel_dt_holder* get_key_holder() override { return nullptr; }
    std::uint32_t get_column_count() override { return 0; }
    kel_dt_holder* get_column_holder(std::uint32_t) override { return nullptr; }
    kel_dt_holder* select_column(void*, std::uint32_t) override { return nullptr; }
};

void SortRows(benchmark::State& state, std::int16_t sort_type) {
    if (!tables_ready()) {
        state.SkipWithError("no charset tables");
        return;
    }
    const auto n = static_cast<std::uint32_t>(state.range(0));
    auto column = make_column(sort_type, n);
    null_view view;
    // The key gets a row count and a sort type but no values; those come from column. It lives
    // across the iterations, so later passes find the items of the pass before.
    column_holder key;
    key.rows = n;
    key.sort_type = sort_type;
    key.attach_displayer(&view, true);
    for (auto _ : state) {
        if (!key.sort_rows_by(column.get())) state.SkipWithError("sort failed");
        benchmark::DoNotOptimize(key.get_sort_items()->items());
    }
    state.SetItemsProcessed(state.iterations() * n);
    key.forget_displayer();
}

// The first sort of a holder: every item and text is made anew.
void FirstSort(benchmark::State& state, std::int16_t sort_type) {
    if (!tables_ready()) {
        state.SkipWithError("no charset tables");
        return;
    }
    const auto n = static_cast<std::uint32_t>(state.range(0));
    auto column = make_column(sort_type, n);
    null_view view;
    for (auto _ : state) {
        // Building the holder is kept out of the measured time.
        state.PauseTiming();
        auto key = std::make_unique<column_holder>();
        key->rows = n;
        key->sort_type = sort_type;
        key->attach_displayer(&view, true);
        state.ResumeTiming();
        if (!key->sort_rows_by(column.get())) state.SkipWithError("sort failed");
        benchmark::DoNotOptimize(key->get_sort_items()->items());
        state.PauseTiming();
        key->forget_displayer();
        // Destroyed while the clock is stopped; left to the end of the scope, its release would be
        // timed.
        key.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

}  // namespace

// BENCHMARK registers a function taking only the state, so each wrapper fixes the sort type.
static void FirstSortDoubles(benchmark::State& state) { FirstSort(state, 2); }
static void FirstSortTexts(benchmark::State& state) { FirstSort(state, 5); }
BENCHMARK(FirstSortDoubles)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(FirstSortTexts)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Sorting again (the data sheet's column clicks): the items of the last
// sort are reset and filled from the other holder, then stably sorted.
static void SortRowsIntegers(benchmark::State& state) { SortRows(state, 1); }
static void SortRowsDoubles(benchmark::State& state) { SortRows(state, 2); }
static void SortRowsTexts(benchmark::State& state) { SortRows(state, 5); }
BENCHMARK(SortRowsIntegers)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(SortRowsDoubles)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(SortRowsTexts)->Arg(1000000)->Unit(benchmark::kMillisecond);

// For scale: a plain stable sort of the same doubles, descending.
static void StdStableSortDoubles(benchmark::State& state) {
    const auto n = static_cast<std::uint32_t>(state.range(0));
    std::mt19937 random(42);
    std::vector<double> values(n);
    // Same seed and divisor as make_column, so values[0] equals row 1 of the doubles column; here,
    // though, every twentieth value is present too.
    for (double& v : values) v = random() / 7.0;
    for (auto _ : state) {
        // Each pass needs unsorted input, so the copy is made inside the loop and its cost is part
        // of the result.
        std::vector<double> copy = values;
        std::stable_sort(copy.begin(), copy.end(), [](double a, double b) { return a > b; });
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(StdStableSortDoubles)->Arg(1000000)->Unit(benchmark::kMillisecond);

static void ArrayAppendDoubles(benchmark::State& state) {
    const auto n = static_cast<std::uint32_t>(state.range(0));
    for (auto _ : state) {
        // A new array each pass, so growth from empty is measured every time.
        kel_array a;
        for (std::uint32_t p = 1; p <= n; ++p) (void)a.set_double(p, p * 0.5);  // counted below
        benchmark::DoNotOptimize(a.double_at(n));
        if (a.count() != n) state.SkipWithError("the array could not grow");
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(ArrayAppendDoubles)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Moves the first half of a million doubles behind the second half.
static void ArrayMoveHalf(benchmark::State& state) {
    const auto n = static_cast<std::uint32_t>(state.range(0));
    kel_array a;
    for (std::uint32_t p = 1; p <= n; ++p) (void)a.set_double(p, p);  // counted below
    if (a.count() != n) state.SkipWithError("the array could not grow");
    for (auto _ : state) {
        // Positions are from 1: with n = 1,000,000, elements 1 to 500,000 go behind element
        // 1,000,000. The halves are equal, so a second pass restores the first order and the array
        // needs no rebuilding.
        if (!a.move_range(1, n / 2, n)) state.SkipWithError("the move was refused");
        benchmark::DoNotOptimize(a.double_at(1));
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(ArrayMoveHalf)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Counts a million keys drawn from 100,000 distinct ones.
static void HashCounterAdd(benchmark::State& state) {
    const auto n = static_cast<std::uint32_t>(state.range(0));
    std::vector<std::string> keys;
    std::mt19937 random(7);
    // Keys are made before the loop, so number formatting is not timed; each has one to five
    // digits and occurs about ten times.
    for (std::uint32_t i = 0; i < n; ++i) keys.push_back(std::to_string(random() % 100000));
    for (auto _ : state) {
        // Starting from an empty counter makes each pass insert the distinct keys again instead of
        // only raising existing counts.
        kel_hash_counter counter(100000);
        for (const std::string& k : keys) counter.add(k.data(), static_cast<std::uint32_t>(k.size()), 1);
        benchmark::DoNotOptimize(counter.entry_count());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(HashCounterAdd)->Arg(1000000)->Unit(benchmark::kMillisecond);
