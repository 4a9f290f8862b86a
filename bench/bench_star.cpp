// The STAR partner link: the STAR data module reading 35,000 rows through
// unixODBC and the SQLite ODBC driver and joining them to the 35,000
// cells of the shared cells35k map (the first row of a key wins, the rows
// indexed once), and an "open_diag" request from the partner's bytes to
// the reply (XML read, request checked, the document step, the reply).
// The yardstick, run on the same data source in the same run, is
// unixODBC's isql printing the same select (bench/isql_anchor.sh, the
// whole process); the ratio is printed at the end. Without the shared
// data (OSTREL_SHARED_DATA, else ../shared/data beside the source tree)
// the benchmarks say so and skip.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <glob.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/partner/star_link.h"
#include "app/partner/star_requests.h"
#include "base/graphics/color.h"
#include "base/io/path.h"
#include "base/system/ipc.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "bench/bench_support.h"
#include "catalogue/catalogue_tables.h"
#include "catalogue/local.h"
#include "engine/group/mod_group.h"
#include "geometry/objects/vect_list.h"
#include "modules/input/star/mod_datstar.h"
#include "modules/input/star/mod_mapstar.h"

namespace {

// Times the partner link in three benchmarks. The first two read one data source, a temporary
// SQLite table that is built once and declared to ODBC: StarDataJoin runs the data module on it,
// and IsqlStarSelect has isql print the same select. Both note their shortest time under their own
// name, and the ratio is printed from those notes as the program ends. OpenDiagToReply needs no
// table: it starts client and server in this process and times a request until its reply has come
// back and been checked.
constexpr const char* dsn = "ostrel_bench_star";
constexpr const char* select_text = "select id,pop from star_cells";
const std::string cells = bench_shared_data() + "/cells35k/cells35k.shp";
const std::string cells_data = bench_shared_data() + "/cells35k/cells35k_data.txt";

// The destructor of this static object runs at exit, after the benchmarks have noted their times.
// If either of the two was skipped, its name is not in the table and no ratio is printed.
struct ratio_report {
    ~ratio_report() { bench_print_best_ratio("IsqlStarSelect", "StarDataJoin"); }
} report;

// The data source: the cells' table, rows in reverse order, then 1,000
// rows repeating keys with other values (the first row must win).
struct star_source {
    // Declared first so that it is destroyed last: the catalogue goes while the charset tables and
    // the string pool are still up.
    bench_library_tables tables;
    kel_owned<kel_local> catalogue;
    std::string folder;
    // Empty when the data source is ready. Otherwise the two benchmarks that read the table skip
    // with this text.
    std::string error;
    std::size_t rows = 0;

    star_source() {
        bench_require(kel_data_tree_init_types(), "data tree types");
        bench_require(kel_color_pool_init(), "colours");
        catalogue = kel_make<kel_local>(kel_catalogue_english);
        // Tested after the types, colours and catalogue are up, because OpenDiagToReply needs this
        // object for those services and runs without the cells.
        if (!std::filesystem::exists(cells) || !std::filesystem::exists(cells_data)) {
            error = "no cells35k in the shared data";
            return;
        }
        folder = bench_temp_folder();
        std::vector<std::pair<std::string, double>> data;
        std::ifstream in(cells_data);
        std::string line;
        // The first line holds the column names and is dropped.
        std::getline(in, line);
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string id, pop;
            std::getline(fields, id, '\t');
            std::getline(fields, pop, '\t');
            data.emplace_back(id, std::atof(pop.c_str()));
        }
        sqlite3* db = nullptr;
        bench_require(sqlite3_open((folder + "/s.db").c_str(), &db) == SQLITE_OK, "database");
        // One transaction holds all the inserts; without it SQLite would commit each row by
        // itself, which is far slower.
        sqlite3_exec(db, "CREATE TABLE star_cells (id TEXT, pop REAL); BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO star_cells VALUES (?, ?)", -1, &insert, nullptr);
        // Binds, steps and resets the one prepared statement, which must be reset before it can be
        // bound again. Repeated rows count too: 35,000 data lines give rows = 36,000.
        auto add = [&](const std::string& id, double v) {
            sqlite3_bind_text(insert, 1, id.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(insert, 2, v);
            bench_require(sqlite3_step(insert) == SQLITE_DONE, "insert");
            sqlite3_reset(insert);
            ++rows;
        };
        for (auto i = data.rbegin(); i != data.rend(); ++i) add(i->first, i->second);
        // The repeats go in after the real rows, so the first row of each key keeps its real
        // value. The -1 marks them: a negative value in the join's output means that a later row
        // was taken.
        for (std::size_t i = 0; i < 1000 && i < data.size(); ++i) add(data[i].first, -1);
        sqlite3_finalize(insert);
        // Needed before the close, which would roll an open transaction back.
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        // Sets environment variables, which the isql process started later inherits, so that
        // module and yardstick read the same source.
        bench_declare_sqlite_odbc(folder, dsn, folder + "/s.db");
    }
    ~star_source() {
        // The folder is empty when the constructor returned early. The error code keeps a failed
        // removal from throwing out of the destructor.
        std::error_code ignored;
        if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
    }
};

// Built at the first call and shared from then on. The benchmarks call it before their loops, so
// building the table is never part of a measured time.
star_source& source() {
    static star_source instance;
    return instance;
}

// The table and column names must match those the star_source constructor creates. The folder goes
// into the attribute as it stands, so it must hold no character that is special in XML.
std::string request_xml(const std::string& folder) {
    return "<open_diag version=\"1\" folder_path=\"" + folder + "\" diag_name=\"study.tq\"><odbc_source name=\"" + dsn +
           "\"/><category table_name=\"star_cells\" label=\"Cells\"><keyfield name=\"id\"/>"
           "<field name=\"pop\" label=\"Population\"/></category>"
           "<layer module_name=\"Cells\"><category_ref table_name=\"star_cells\"/><map path=\"cells.shp\"/>"
           "</layer></open_diag>";
}

kel_owned<kel_data_tree> request_tree(const std::string& xml) {
    kel_owned<kel_error> errors = kel_make<kel_error>();
    return kel_owned<kel_data_tree>(
        kel_data_tree_read_xml_memory(xml.data(), static_cast<std::uint32_t>(xml.size()), errors.get()));
}

template <class M>
M* make(dg_mod_group* group) {
    M* m = new M(group);
    // The flag is tested first, so on_constructed() is not called on a module that is not valid.
    bench_require(m->valid && m->on_constructed(), "module");
    return m;
}

// Runs the map module once before the loop, so that the time is that of the data module alone: the
// select through ODBC and the join to cells already read. The values are checked after the loop,
// outside the time.
void StarDataJoin(benchmark::State& state) {
    star_source& s = source();
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    bench_require(kel_data_tree_init_types(), "data tree types");
    kel_owned<dg_mod_group> group = kel_make<dg_mod_group>();
    group->set_extra_data(request_tree(request_xml("/p")));
    tq_mod_mapstar* map = make<tq_mod_mapstar>(group.get());
    tq_mod_datstar* data = make<tq_mod_datstar>(group.get());
    kel_owned<kel_path> path = kel_make<kel_path>();
    bench_require(path->set_native_text(cells.c_str()), "path");
    map->set_map_path(path.get(), true, nullptr);
    bench_require(map->can_feed(data) && map->link_child(data), "link");
    map->run();
    bench_require(map->is_done() && map->get_output_map()->count() == 35000, "the cells");
    // This is the label the request gives the field, not its column name, which is pop.
    data->data_name = "Population";
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        data->run();
        // bench_record_best hands the time back, so the same figure goes to the benchmark and to
        // the ratio.
        state.SetIterationTime(bench_record_best("StarDataJoin", bench_seconds_since(start)));
        if (!data->is_done()) {
            state.SkipWithError("the STAR data module failed");
            break;
        }
    }
    // The first row of every key: no value of -1 (the repeated rows).
    std::size_t available = 0;
    for (std::uint32_t i = 0; i < data->value_count; ++i)
        if (!data->get_output_unavailable()[i]) {
            ++available;
            if (data->get_output_values()[i] < 0) state.SkipWithError("a repeated row won");
        }
    // Every cell must have found its row; fewer values would mean that keys were missed in the
    // join.
    if (available != 35000) state.SkipWithError("cells without their row");
    state.counters["rows"] = static_cast<double>(s.rows);
    // Items are joined cells, not rows read: with the repeats, a run reads 1,000 rows more than it
    // has cells.
    state.SetItemsProcessed(state.iterations() * 35000);
}
BENCHMARK(StarDataJoin)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void IsqlStarSelect(benchmark::State& state) {
    star_source& s = source();
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    for (auto _ : state) {
        // The seconds are the script's own measurement, not taken around the call here.
        double seconds = 0;
        long rows = 0;
        std::string why;
        if (!bench_isql_anchor(dsn, select_text, seconds, rows, &why)) {
            bench_yardstick_missing(state, "isql_anchor.sh", why);
            break;
        }
        // The repeats are printed as well, so the count must equal every row inserted. Otherwise
        // the two sides would have read different data and the ratio would mean nothing; the time
        // is noted only after this test.
        if (static_cast<std::size_t>(rows) != s.rows) {
            state.SkipWithError("isql gave other rows");
            break;
        }
        state.SetIterationTime(bench_record_best("IsqlStarSelect", seconds));
    }
}
BENCHMARK(IsqlStarSelect)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// The partner's client: sends the command with its data, kind 1.
class star_client : public kel_ipc {
public:
    star_client() { kind_ = 1; }
    ~star_client() override { clear(); }
    std::uint32_t get_dde_format() override { return 1; }
    const char* get_channel_name() override { return "NOTUSED"; }
};

// Replaces the document step with a fixed page given at once, so that the benchmark measures the
// link and the handling of the request rather than the opening of a diagram.
struct instant_documents : tq_star_documents {
    bool is_document_open(const kel_path*) override { return false; }
    bool open_document(kel_path*, std::string* report) override {
        *report = "<html><body></body></html>";
        return true;
    }
};
struct serving : kel_struct_ipc_observer {
    void handle_request(const kel_string* name, kel_ipc* link) override {
        // The cast holds because this observer is set on a kel_star_ipc and on no other link.
        tq_serve_star_request(name->to_utf8(), *static_cast<kel_star_ipc*>(link), documents);
    }
    instant_documents documents;
};

void OpenDiagToReply(benchmark::State& state) {
    // Called for the services its constructor starts; its error is not looked at, as the table is
    // not used here.
    source();
    const std::string folder = bench_temp_folder();
    // The file that folder_path and diag_name in the request point to.
    std::ofstream(folder + "/study.tq") << "0 diagram untyped_list \"\"\n";
    ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    bench_require(kel_ipc_init(), "the transport");
    {
        // The observer is declared before the link so that it outlives it. The enclosing block
        // ends link and partner before kel_ipc_shutdown.
        serving observer;
        kel_owned<kel_star_ipc> link = kel_make<kel_star_ipc>();
        link->set_observer(&observer);
        link->set_server_names(tq_star_service, tq_star_topic);
        bench_require(link->start(), "the STAR link");
        kel_owned<star_client> partner = kel_make<star_client>();
        partner->set_client_names(tq_star_service, tq_star_topic);
        const std::string xml = request_xml(folder);
        kel_string command("open_diag");
        for (auto _ : state) {
            std::uint32_t length = 0;
            void* reply = nullptr;
            const bool ok =
                partner->send_request(&command, xml.data(), static_cast<std::uint32_t>(xml.size()), &length, &reply);
            const bool right =
                ok && reply && std::strcmp(static_cast<const char*>(reply), "<html><body></body></html>") == 0;
            // The reply is the caller's to free, whether or not it is the right one; free accepts
            // the null left by a request without reply.
            std::free(reply);
            if (!right) {
                state.SkipWithError("no report came back");
                break;
            }
        }
    }
    kel_ipc_shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}
BENCHMARK(OpenDiagToReply)->Unit(benchmark::kMicrosecond);

}  // namespace
