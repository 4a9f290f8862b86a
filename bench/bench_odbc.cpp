// Reading a table of 100,000 rows x 4 columns (id, name, real, integer)
// from a SQLite database through unixODBC and the SQLite ODBC driver: the
// ODBC client row by row (fetch, two texts, a real and an integer) and the
// data source description's full read with its id column. The yardstick,
// run on the same data source in the same run, is unixODBC's isql printing
// every row (bench/isql_anchor.sh, the whole process); the ratios are
// printed at the end.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <glob.h>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "bench/bench_support.h"
#include "data/sources/data_import.h"
#include "data/sources/sql_client.h"

namespace {

// Three ways of reading the same query are timed against one data source, built by the first call
// to source() and removed at program exit. Each benchmark calls source() before its loop, so
// building the database stays out of the timing. It then passes the seconds of each pass to
// bench_record_best under its own name and on to the manual timer. Those names are the link to
// ratio_report, whose destructor prints the ratios once the runs are over. A pass also checks its
// row count against row_count, so a short read does not pass for a fast one.
constexpr int row_count = 100000;
constexpr const char* dsn = "ostrel_bench";
// The column order is relied on below: SqlClientRead fetches columns by number, 1 to 4, and
// DataImportRead lists its column types in the same order.
constexpr const char* request = "SELECT id, name, value, count FROM t ORDER BY rowid";

struct bench_source {
    bench_library_tables tables;
    std::string folder;

    bench_source() {
        // mkdtemp replaces the XXXXXX inside the string's own buffer, so pattern holds the real
        // folder name afterwards.
        std::string pattern = (std::filesystem::temp_directory_path() / "ostrel-bench-XXXXXX").string();
        bench_require(mkdtemp(pattern.data()) != nullptr, "temporary folder");
        folder = pattern;
        make_database(folder + "/t.db");
        bench_declare_sqlite_odbc(folder, dsn, folder + "/t.db");
    }
    ~bench_source() {
        // The error_code overload reports failure without throwing; an exception leaving a
        // destructor would end the program.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    static void write(const std::string& name, const std::string& text) {
        std::FILE* out = std::fopen(name.c_str(), "wb");
        bench_require(out && std::fputs(text.c_str(), out) >= 0, "ini file");
        std::fclose(out);
    }

    // Ids E0000001..., names with an accent, reals, integers; one NULL
    // value in 50.
    static void make_database(const std::string& name) {
        sqlite3* db = nullptr;
        bench_require(sqlite3_open(name.c_str(), &db) == SQLITE_OK, "database");
        // BEGIN leaves a transaction open for the inserts below, so the 100,000 rows are committed
        // once instead of one by one.
        sqlite3_exec(db, "CREATE TABLE t (id TEXT, name TEXT, value REAL, count INTEGER); BEGIN", nullptr, nullptr,
                     nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO t VALUES (?, ?, ?, ?)", -1, &insert, nullptr);
        // A fixed start gives the same table on each run. Unsigned arithmetic wraps modulo 2^32:
        // row 1 gets 40 * 1103515245 + 12345, which wraps to 1190949185. That is not a multiple of
        // 50, so value is 949185 / 100 = 9491.85 and count is 49185.
        unsigned seed = 40;
        for (int i = 1; i <= row_count; ++i) {
            seed = seed * 1103515245u + 12345u;
            char id[16];
            std::snprintf(id, sizeof id, "E%07d", i);
            const std::string label = "Région n° " + std::to_string(i);
            // SQLITE_TRANSIENT makes SQLite take its own copy of the text; bindings survive
            // sqlite3_reset, while id and label end with each pass.
            sqlite3_bind_text(insert, 1, id, -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, label.c_str(), -1, SQLITE_TRANSIENT);
            if (seed % 50 == 0)
                sqlite3_bind_null(insert, 3);
            else
                sqlite3_bind_double(insert, 3, (seed % 1000000) / 100.0);
            sqlite3_bind_int(insert, 4, static_cast<int>(seed % 100000));
            bench_require(sqlite3_step(insert) == SQLITE_DONE, "insert");
            sqlite3_reset(insert);
        }
        // The statement must be finalized before sqlite3_close, which otherwise refuses to close
        // the connection. Other connections see the rows after the COMMIT.
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
};

bench_source& source() {
    static bench_source instance;
    return instance;
}

struct ratio_report {
    // Runs at program exit, after the benchmarks have recorded their best times, so the order in
    // which they ran does not matter.
    ~ratio_report() {
        for (const char* ours : {"SqlClientRead", "DataImportRead"}) bench_print_best_ratio("IsqlRead", ours);
    }
} report;

kel_owned<kel_string> text(const char* utf8) {
    kel_owned<kel_string> s = kel_make<kel_string>();
    bench_require(s && s->set_utf8(utf8), "text");
    return s;
}

void SqlClientRead(benchmark::State& state) {
    source();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        kel_owned<kel_sql> sql = kel_make<kel_sql>();
        sql->set_source(text(dsn).get());
        bench_require(sql->connect() && sql->execute(text(request).get()), "connect and execute");
        int rows = 0;
        double sum = 0;
        // Any result of zero or below ends the loop, so a read that stops early shows up as a
        // short count, checked after the clock has stopped.
        while (sql->fetch() > 0) {
            kel_owned<kel_string> id(sql->get_text(1));
            kel_owned<kel_string> name(sql->get_text(2));
            bool is_null = false;
            // The null flag is not looked at: the sum is there to keep the column reads from being
            // optimised away.
            sum += sql->get_double(3, &is_null) + sql->get_long(4, &is_null);
            benchmark::DoNotOptimize(id.get());
            ++rows;
        }
        sql->disconnect();
        state.SetIterationTime(bench_record_best("SqlClientRead", bench_seconds_since(start)));
        if (rows != row_count) state.SkipWithError("rows missing");
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * row_count);
}
// With manual time the report uses the seconds given to SetIterationTime, which puts these reads
// on the same footing as isql, timed outside this process.
BENCHMARK(SqlClientRead)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void DataImportRead(benchmark::State& state) {
    source();
    bench_require(kel_data_tree_init_types(), "data tree types");
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        kel_owned<kel_data_import> d = kel_make<kel_data_import>();
        d->set_type(static_cast<std::int32_t>(kel_source_type::odbc));
        kel_owned<kel_array> flags = kel_make<kel_array>();
        kel_owned<kel_array> types = kel_make<kel_array>();
        // One type per column of the request. The kel_array positions start at 1 and this array at
        // 0, hence kinds[i - 1].
        const int kinds[] = {5, 5, 2, 1};
        for (std::uint32_t i = 1; i <= 4; ++i)
            bench_require(flags->set_char(i, 1) && types->set_int(i, kinds[i - 1]), "columns");
        bench_require(d->set_database(text(dsn).get()) && d->set_select(text(request).get()) &&
                          d->set_column_selection(flags.get()) && d->set_column_types(types.get()),
                      "description");
        // The && keeps read_selected from running on a source that did not open.
        bench_require(d->open_source() && d->read_selected(nullptr, 1), "full read");
        const std::uint32_t rows = d->data_table()->column(1)->count();
        d->close_source();
        state.SetIterationTime(bench_record_best("DataImportRead", bench_seconds_since(start)));
        if (rows != row_count) state.SkipWithError("rows missing");
    }
    state.SetItemsProcessed(state.iterations() * row_count);
}
BENCHMARK(DataImportRead)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void IsqlRead(benchmark::State& state) {
    source();
    for (auto _ : state) {
        double seconds = 0;
        long rows = 0;
        std::string why;
        if (!bench_isql_anchor(dsn, request, seconds, rows, &why)) {
            bench_yardstick_missing(state, "isql_anchor.sh", why);
            break;
        }
        // Leaving before bench_record_best keeps the time of a different read from becoming the
        // yardstick.
        if (rows != row_count) {
            state.SkipWithError("isql gave other rows");
            break;
        }
        state.SetIterationTime(bench_record_best("IsqlRead", seconds));
    }
    state.SetItemsProcessed(state.iterations() * row_count);
}
BENCHMARK(IsqlRead)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace
