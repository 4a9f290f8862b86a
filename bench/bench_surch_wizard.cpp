// The sea urchins' link-table wizard going from its source page to the
// column page on tables of a million links: the dBase file opened and its
// first 30 records previewed, and an ODBC source (a SQLite database under
// the SQLite ODBC driver) connected and its request's first 30 rows
// previewed; each iteration is one Next (open, preview, the grid's rows).
//
// In the same run the yardsticks read 30 rows of the same sources from the
// command line, each a whole process: GDAL's ogrinfo on the dBase file
// (bench/surch_wizard_anchor.sh) and unixODBC's isql on the data source
// (bench/isql_anchor.sh). The first iteration of each benchmark is the
// cold figure ("first_s", a new process's first Next) and is compared with
// the anchor ("ratio" = anchor over first_s); the best of the others is
// the warm figure beside it ("warm_s").
#include <benchmark/benchmark.h>
#include <glob.h>
#include <shapefil.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "base/io/path.h"
#include "bench/bench_support.h"
#include "catalogue/local.h"
#include "modules/labels/surch/surch_wizard_model.h"

namespace {

constexpr int link_rows = 1000000;
constexpr const char* dsn = "ostrel_bench_wizard_links";

// The two tables, made once per program in a folder of its own: the same
// million pairs of five-digit identifiers (fixed seed).
struct link_tables {
    bench_library_tables tables;
    kel_owned<kel_local> catalogue;
    std::string folder = bench_temp_folder();

    link_tables() {
        catalogue = kel_make<kel_local>(kel_catalogue_english);
        bench_require(catalogue != nullptr && !folder.empty(), "catalogue and folder");
        std::mt19937 random(20260614);
        std::uniform_int_distribution<int> id(10000, 99999);
        DBFHandle dbf = DBFCreate((folder + "/links.dbf").c_str());
        bench_require(dbf != nullptr, "dBase file");
        bench_require(DBFAddField(dbf, "O", FTString, 10, 0) == 0 && DBFAddField(dbf, "D", FTString, 10, 0) == 1,
                      "dBase fields");
        sqlite3* db = nullptr;
        bench_require(sqlite3_open((folder + "/links.db").c_str(), &db) == SQLITE_OK, "SQLite database");
        bench_require(
            sqlite3_exec(db, "CREATE TABLE links (o TEXT, d TEXT); BEGIN;", nullptr, nullptr, nullptr) == SQLITE_OK,
            "SQLite table");
        sqlite3_stmt* insert = nullptr;
        bench_require(sqlite3_prepare_v2(db, "INSERT INTO links VALUES (?, ?)", -1, &insert, nullptr) == SQLITE_OK,
                      "SQLite insert");
        for (int r = 0; r < link_rows; ++r) {
            const std::string o = std::to_string(id(random)), d = std::to_string(id(random));
            bench_require(
                DBFWriteStringAttribute(dbf, r, 0, o.c_str()) && DBFWriteStringAttribute(dbf, r, 1, d.c_str()),
                "dBase record");
            sqlite3_bind_text(insert, 1, o.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, d.c_str(), -1, SQLITE_TRANSIENT);
            bench_require(sqlite3_step(insert) == SQLITE_DONE, "SQLite row");
            sqlite3_reset(insert);
        }
        DBFClose(dbf);
        sqlite3_finalize(insert);
        bench_require(sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr) == SQLITE_OK, "SQLite commit");
        sqlite3_close(db);
        bench_declare_sqlite_odbc(folder, dsn, folder + "/links.db");
    }
    ~link_tables() { std::filesystem::remove_all(folder); }
};

link_tables& tables() {
    static const std::unique_ptr<link_tables> t(new link_tables);
    return *t;
}

// One Next from the source page: the wizard model as the page leaves it,
// the grid's rows read; false when the page refuses.
bool next_to_columns(bool odbc) {
    tq_surch_wizard_model wizard;
    if (odbc) {
        wizard.choose_odbc();
        wizard.store_odbc_fields({dsn, "", "", "SELECT o, d FROM links"});
        if (wizard.leave_type_page() || wizard.leave_odbc_page(true)) return false;
    } else {
        kel_owned<kel_path> file = kel_make<kel_path>();
        if (!file || !file->set_native_text((tables().folder + "/links.dbf").c_str())) return false;
        wizard.choose_file(file.get(), tq_surch_pattern("filtool_ext_dbf"));
        if (wizard.leave_type_page()) return false;
    }
    if (wizard.next(tq_surch_page::type) == tq_surch_page::none) return false;
    benchmark::DoNotOptimize(wizard.grid_rows());
    return wizard.preview_rows() == tq_surch_wizard_model::preview_limit;
}

void run_next(benchmark::State& state, bool odbc) {
    tables();
    double anchor = -1;
    long rows = 0;
    std::string why;
    if (odbc) {
        if (!bench_isql_anchor(dsn, "SELECT o, d FROM links LIMIT 30", anchor, rows, &why)) anchor = -1;
    } else {
        const std::vector<double> r = bench_command_numbers(
            bench_anchor_command("surch_wizard_anchor.sh", {tables().folder + "/links.dbf"}), 2, &why);
        if (!r.empty()) anchor = r[0], rows = long(r[1]);
    }
    double first = -1, warm = 1e30;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!next_to_columns(odbc)) {
            state.SkipWithError("the source page refused the table");
            return;
        }
        const double seconds = bench_seconds_since(start);
        if (first < 0)
            first = seconds;
        else
            warm = std::min(warm, seconds);
    }
    state.counters["first_s"] = first;
    if (warm < 1e30) state.counters["warm_s"] = warm;
    if (anchor < 0)
        return bench_yardstick_missing(state, odbc ? "isql_anchor.sh" : "surch_wizard_anchor.sh",
                                       why.empty() ? "it printed no seconds" : why);
    state.counters["anchor_rows"] = static_cast<double>(rows);
    bench_report_anchor(state, anchor, "ours_first_s", first);
}

void BM_surch_wizard_next_dbase(benchmark::State& state) { run_next(state, false); }
void BM_surch_wizard_next_odbc(benchmark::State& state) { run_next(state, true); }

}  // namespace

BENCHMARK(BM_surch_wizard_next_dbase)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_surch_wizard_next_odbc)->Unit(benchmark::kMillisecond)->Iterations(5);
