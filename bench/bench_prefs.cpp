// Preferences written in one batch (commits suspended, one commit at the
// end) and one by one (a durable commit after each), and looked up again.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "base/storage/prefs.h"
#include "base/storage/record_store.h"
#include "bench/bench_support.h"

namespace {

// Measures the cost of storing integer preferences with one commit or many, and of reading them
// back by tag. Each write iteration starts from a new, empty database, so no run finds tags left
// by an earlier one. The lookup benchmark instead fills one database before its loop and only
// reads inside it.
const bench_library_tables tables_for_benchmarks;

// A fresh database file in a scratch folder, removed afterwards.
struct scratch_db {
    // mkdtemp replaces the X's in `pattern` in place, so the folder's name is known only after the
    // call.
    scratch_db() {
        std::string pattern = (std::filesystem::temp_directory_path() / "bench_prefs_XXXXXX").string();
        if (::mkdtemp(pattern.data())) folder = pattern;
        file = (folder / "prefdb").string();
    }
    ~scratch_db() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    std::filesystem::path folder;
    std::string file;
};

std::string tag(int i) { return "bench_tag_" + std::to_string(i); }

// Writes n preferences: in one batch when `batch`, else one commit each.
void write_prefs(benchmark::State& state, bool batch) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        {
            // The order of declaration matters: `prefs` goes first, then `db`, and the folder is
            // removed last, when nothing uses the database file any more.
            scratch_db scratch;
            kel_db db;
            if (!db.open_file(scratch.file.c_str(), 1)) {
                state.SkipWithError("cannot open the database");
                return;
            }
            kel_owned<kel_prefman> prefs = kel_make<kel_prefman>(&db);
            state.ResumeTiming();
            if (batch) prefs->suspend_commit();
            bool ok = true;
            // The write stands before `&& ok`, so a failure does not stop the later writes and the
            // loop still makes all n of them.
            for (int i = 0; i < n; ++i) ok = prefs->set_int(tag(i).c_str(), i) && ok;
            if (batch) ok = prefs->commit() && ok;
            // Stopped before the block ends, so closing the database and deleting the folder are
            // not timed.
            state.PauseTiming();
            if (!ok) state.SkipWithError("a write failed");
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_PrefsBatchOneCommit(benchmark::State& state) { write_prefs(state, true); }
void BM_PrefsCommitEach(benchmark::State& state) { write_prefs(state, false); }

void BM_PrefsLookup(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    scratch_db scratch;
    kel_db db;
    if (!db.open_file(scratch.file.c_str(), 1)) {
        state.SkipWithError("cannot open the database");
        return;
    }
    kel_owned<kel_prefman> prefs = kel_make<kel_prefman>(&db);
    prefs->suspend_commit();
    bool stored = true;
    for (int i = 0; i < n; ++i) stored = prefs->set_int(tag(i).c_str(), i) && stored;
    if (!stored || !prefs->commit()) state.SkipWithError("the preferences were not stored");
    int i = 0;
    long long sum = 0;
    for (auto _ : state) {
        sum += prefs->get_int(tag(i).c_str());
        // 7919 shares no factor with 10,000, so the walk 0, 7919, 5838, 3757 and on meets every
        // tag once before it repeats, and never in the order of writing.
        i = (i + 7919) % n;
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_PrefsBatchOneCommit)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PrefsCommitEach)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_PrefsLookup)->Arg(10000);
