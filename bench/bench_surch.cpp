// The sea urchins over the 35,000 cells of the shared synthetic
// tessellation: a link table of a million random pairs of cells (fixed
// seed) read whole and drawn as lines between the cells' centroids, from a
// tab-separated text file and through ODBC (a SQLite database under the
// SQLite ODBC driver). The map is read once; each iteration is one compute
// of the sea urchins module: open, read, close the table, the identifier
// table, the lines.
//
// In the same run GDAL does the same from the command line
// (bench/surch_anchor.sh): ogr2ogr reads the text table into a GeoPackage
// holding the cells' centroids and writes the lines of its join with them.
// The comparison reports both sides' best and the ratio (GDAL's time over
// ours). Without the shared data every benchmark skips (OSTREL_SHARED_DATA,
// else the folder beside the source tree).
#include <benchmark/benchmark.h>
#include <glob.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/containers/typed_array.h"
#include "base/text/string.h"
#include "bench/bench_modules.h"
#include "bench/bench_support.h"
#include "data/sources/data_import.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vect_object.h"
#include "modules/labels/surch/mod_surch.h"

namespace {

constexpr std::uint32_t link_rows = 1000000;
constexpr const char* dsn = "ostrel_bench_links";

// What every benchmark of the run shares: the cells read once, the link
// table as a text file and as a SQLite database declared as an ODBC source.
struct urchin_files {
    kel_owned<dg_mod_group> group;
    tq_mod_map* map = nullptr;
    std::string error;
    std::string folder;
    std::string shapefile;

    urchin_files() {
        tq_mod_builder& builder = bench_modules().builder;
        shapefile = bench_shared_data() + "/cells35k/cells35k.shp";
        if (!std::filesystem::exists(shapefile)) {
            error = "no cells35k in the shared data (set OSTREL_SHARED_DATA)";
            return;
        }
        folder = bench_temp_folder();
        if (folder.empty()) {
            error = "no temporary folder";
            return;
        }
        group = kel_make<dg_mod_group>();
        group->set_builder(&builder);
        map = dynamic_cast<tq_mod_map*>(
            builder.create_module(dg_family::map, dg_module_type::none, group.get(), nullptr));
        bench_require(map != nullptr, "map module");
        map->set_path(bench_native_path(shapefile).get(), true, nullptr);
        map->id_column = 1;  // id
        map->name_column = 1;
        map->run();
        bench_require(map->is_done(), "reading the cells");
        std::vector<std::string> ids;
        for (kel_vect_object* o : *map->get_output_map())
            if (o->get_id() && o->get_id()->text) ids.push_back(o->get_id()->text->to_utf8());
        bench_require(ids.size() > 1000, "cell identifiers");
        write_links(ids);
        declare_source();
    }
    ~urchin_files() {
        group.reset();
        std::error_code ignored;
        if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
    }

    std::string links_text() const { return folder + "/links.tsv"; }

    void write_links(const std::vector<std::string>& ids) {
        std::mt19937 random(20261214);
        std::uniform_int_distribution<std::size_t> pick(0, ids.size() - 1);
        std::ofstream text(links_text(), std::ios::binary);
        sqlite3* db = nullptr;
        bench_require(sqlite3_open((folder + "/links.db").c_str(), &db) == SQLITE_OK, "SQLite database");
        bench_require(
            sqlite3_exec(db, "CREATE TABLE links (o TEXT, d TEXT); BEGIN;", nullptr, nullptr, nullptr) == SQLITE_OK,
            "SQLite table");
        sqlite3_stmt* insert = nullptr;
        bench_require(sqlite3_prepare_v2(db, "INSERT INTO links VALUES (?, ?)", -1, &insert, nullptr) == SQLITE_OK,
                      "SQLite insert");
        for (std::uint32_t i = 0; i < link_rows; ++i) {
            const std::string& o = ids[pick(random)];
            const std::string& d = ids[pick(random)];
            text << o << '\t' << d << '\n';
            sqlite3_bind_text(insert, 1, o.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, d.c_str(), -1, SQLITE_TRANSIENT);
            bench_require(sqlite3_step(insert) == SQLITE_DONE, "SQLite row");
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        bench_require(sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr) == SQLITE_OK, "SQLite commit");
        sqlite3_close(db);
        bench_require(static_cast<bool>(text.flush()), "link table");
    }

    void declare_source() { bench_declare_sqlite_odbc(folder, dsn, folder + "/links.db"); }
};

urchin_files& files() {
    static const std::unique_ptr<urchin_files> f(new urchin_files);
    return *f;
}

// A sea urchins module under the cells, its table in a text file or
// through ODBC.
struct urchins {
    tq_mod_surch* module = nullptr;

    explicit urchins(bool odbc) {
        urchin_files& f = files();
        module = dynamic_cast<tq_mod_surch*>(bench_modules().builder.create_module(
            dg_family::representation, dg_module_type::sea_urchins, f.group.get(), nullptr));
        bench_require(module && f.map->link_child(module), "sea urchins module");
        kel_data_import& d = *module->link_source();
        kel_owned<kel_array> flags = kel_make<kel_array>();
        kel_owned<kel_array> types = kel_make<kel_array>();
        for (std::uint32_t c = 1; c <= 2; ++c)
            bench_require(flags->set_char(c, 1) && types->set_int(c, static_cast<std::int32_t>(kel_column_type::text)),
                          "columns");
        if (odbc) {
            d.set_type(static_cast<std::int32_t>(kel_source_type::odbc));
            kel_string source(dsn), request("SELECT o, d FROM links ORDER BY rowid");
            bench_require(d.set_database(&source) && d.set_select(&request), "ODBC settings");
        } else {
            d.set_type(static_cast<std::int32_t>(kel_source_type::text));
            bench_require(d.set_path(bench_native_path(f.links_text()).get()), "text path");
        }
        bench_require(d.set_column_selection(flags.get()) && d.set_column_types(types.get()), "columns");
    }
    ~urchins() {
        files().map->unlink_child(module);
        kel_object::discard(module);
    }
    bool compute() {
        module->clear_results();
        module->run();
        return module->is_done();
    }
};

// The anchor's figures, run once per program: best of three.
struct gdal_figures {
    double seconds = -1, read = -1, join = -1, lines = 0;
    std::string why;  // why it did not run
};

const gdal_figures& gdal() {
    static const gdal_figures figures = [] {
        gdal_figures g;
        urchin_files& f = files();
        bool ok = false;
        auto figures =
            bench_command_figures(bench_anchor_command("surch_anchor.sh", {f.shapefile, f.links_text(), f.folder, "3"}),
                                  ok, &g.why, "seconds");
        if (!ok) return g;
        g.seconds = figures["seconds"];
        g.read = figures["read_seconds"];
        g.join = figures["join_seconds"];
        g.lines = figures["lines"];
        return g;
    }();
    return figures;
}

void run_urchins(benchmark::State& state, bool odbc, const char* name) {
    if (!files().error.empty()) {
        state.SkipWithError(files().error.c_str());
        return;
    }
    urchins u(odbc);
    std::uint32_t drawn = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        if (!u.compute()) {
            state.SkipWithError("the sea urchins failed");
            return;
        }
        bench_record_best(name, bench_seconds_since(t0));
        drawn = u.module->map_drawing()->count();
    }
    state.counters["lines"] = drawn;
    state.counters["rows"] = link_rows;
}

void BM_surch_text(benchmark::State& state) { run_urchins(state, false, "surch_text"); }
BENCHMARK(BM_surch_text)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_surch_odbc(benchmark::State& state) { run_urchins(state, true, "surch_odbc"); }
BENCHMARK(BM_surch_odbc)->Unit(benchmark::kMillisecond)->Iterations(3);

// GDAL reading the text table and joining it to the centroids, once per
// program (best of three inside the script).
void BM_surch_gdal_anchor(benchmark::State& state) {
    if (!files().error.empty()) {
        state.SkipWithError(files().error.c_str());
        return;
    }
    for (auto _ : state) {
        const gdal_figures& g = gdal();
        if (g.seconds < 0) return bench_yardstick_missing(state, "surch_anchor.sh", g.why);
        state.SetIterationTime(g.seconds);
        bench_record_best("gdal", g.seconds);
        state.counters["read_s"] = g.read;
        state.counters["join_s"] = g.join;
        state.counters["lines"] = g.lines;
    }
}
BENCHMARK(BM_surch_gdal_anchor)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

struct ratios {
    ~ratios() {
        bench_print_best_ratio("gdal", "surch_text");
        bench_print_best_ratio("gdal", "surch_odbc");
    }
} print_ratios;

}  // namespace
