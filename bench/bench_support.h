// What the benchmarks share: the process-wide services they need (the
// charset tables and the interned-string pool, up for the whole run), and
// the running of their anchor scripts (bench/*.py) with the files those
// write.
#pragma once

#include <glob.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "base/system/toolkit_environment.h"
#include "base/text/charset_tables.h"
#include "base/text/intern.h"

#if __has_include(<wx/app.h>)
#include <wx/app.h>
#include <wx/init.h>
#endif

// Ends the run when a set-up step that every benchmark of the program
// depends on fails, rather than measuring work that is not done.
inline void bench_require(bool ok, const char* step) {
    if (ok) return;
    std::fprintf(stderr, "benchmark set-up failed: %s\n", step);
    std::exit(1);
}

// The folder of the shared data sets: $OSTREL_SHARED_DATA when set (and
// not empty), else the folder beside the source tree.
inline std::string bench_shared_data() {
    const char* env = std::getenv("OSTREL_SHARED_DATA");
    return env && *env ? env : OSTREL_SHARED_DATA;
}

// The shared yardsticks' script `script` (qgis_main_road.py,
// make_tiled_cells.py, ckmeans_anchor.js), looked for in turn in
// $OSTREL_BENCH_ANCHORS; in the "anchors" link a tiled map's folder holds
// (bench/tiled_cells.sh makes it, naming the folder it took its script
// from); in "anchors" beside the shared data of the environment; and
// beside the shared data the build was configured with (the environment's
// may be a tiled map in the benchmark cache folder, with nothing beside
// it). Empty when none holds it, `why` then naming the places looked in.
inline std::string bench_anchor_script(const std::string& script, std::string& why) {
    std::vector<std::string> folders;
    if (const char* env = std::getenv("OSTREL_BENCH_ANCHORS"); env && *env) folders.emplace_back(env);
    folders.push_back(bench_shared_data() + "/anchors");
    folders.push_back(bench_shared_data() + "/../anchors");
    folders.push_back(std::string(OSTREL_SHARED_DATA) + "/../anchors");
    why = "no " + script + " in";
    for (const std::string& folder : folders) {
        const std::string path = folder + "/" + script;
        if (std::filesystem::exists(path)) return path;
        why += " " + folder + (&folder == &folders.back() ? "" : ",");
    }
    why += " (set OSTREL_BENCH_ANCHORS to the shared yardsticks' folder)";
    return {};
}

// Why a command run through popen failed, from pclose's status: it could
// not start, its exit status, or the signal that killed it.
inline std::string bench_wait_failure(int status) {
    if (status == -1) return "it could not start";
    if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127) return "its program was not found (status 127)";
    return "it ended with status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : status);
}

// A yardstick that cannot run is said, never passed over in silence:
// which and why on the standard error ("yardstick WHICH not run: WHY"),
// in the benchmark's label (after `label`, the benchmark's own, when
// given) and in the counter yardstick_missing, the number of the
// benchmark's yardsticks that did not run. Our own figures are reported
// as when it runs; the comparisons with it are left out.
template <class State>
void bench_yardstick_missing(State& state, const std::string& which, const std::string& why,
                             const std::string& label = {}) {
    const std::string said = "yardstick " + which + " not run: " + why;
    std::fprintf(stderr, "%s\n", said.c_str());
    state.SetLabel(label.empty() ? said : label + "; " + said);
    state.counters["yardstick_missing"] = state.counters["yardstick_missing"].value + 1;
}

// A new folder of its own under the system's temporary folder, for the
// files a benchmark writes; empty when it cannot be made. The caller
// removes it.
inline std::string bench_temp_folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ostrel-bench-XXXXXX").string();
    return mkdtemp(pattern.data()) ? pattern : std::string();
}

struct bench_library_tables {
    bench_library_tables() {
        bench_require(kel_create_charset_tables(), "charset tables");
        bench_require(kel_create_string_pool(), "string pool");
    }
    ~bench_library_tables() {
        kel_destroy_string_pool();
        kel_destroy_charset_tables();
    }
};

// Benchmarks that open windows: without a display the program starts again
// under a virtual one (xvfb-run, with the server arguments given, e.g.
// "-screen 0 1920x1080x24"). Returns true when a display may be there;
// false when the program could not be started again, in which case the
// benchmarks report the missing display themselves.
inline bool bench_restart_under_xvfb(const char* server_args = nullptr) {
    if (std::getenv("DISPLAY") || std::getenv("OSTREL_BENCH_NO_XVFB")) return true;
    setenv("OSTREL_BENCH_NO_XVFB", "1", 1);
    std::vector<std::string> args{"xvfb-run", "-a"};
    if (server_args) {
        args.emplace_back("-s");
        args.emplace_back(server_args);
    }
    const std::size_t program_at = args.size();
    std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
    std::string arg;
    while (std::getline(cmdline, arg, '\0')) args.push_back(arg);
    std::error_code failed;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe", failed).string();
    if (failed || args.size() <= program_at) return false;
    args[program_at] = self;
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execvp("xvfb-run", argv.data());
    return false;
}

// True when the set-up left no error; otherwise the benchmark is skipped
// with that error and measures nothing.
template <class State>
bool bench_ready(State& state, const std::string& error) {
    if (error.empty()) return true;
    state.SkipWithError(error.c_str());
    return false;
}

// The counters of an anchor: its time ("anchor_s", seconds), and, when
// ours is known (above 0), ours under `ours_name` and the ratio, anchor
// over ours.
template <class State>
void bench_report_anchor(State& state, double anchor, const char* ours_name, double ours) {
    state.counters["anchor_s"] = anchor;
    if (ours > 0) {
        state.counters[ours_name] = ours;
        state.counters["ratio"] = anchor / ours;
    }
}

// The memory the process holds (its resident set), in MiB; 0 when unknown.
inline double bench_resident_mib() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    return 0.0;
}

// Seconds from `start` until now.
inline double bench_seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The shortest iteration time of each named benchmark of the run, for the
// ratios printed as the program ends (the table is never destroyed, so a
// report in a static object's destructor still reads it).
inline std::map<std::string, double>& bench_best_times() {
    static auto* table = new std::map<std::string, double>;
    return *table;
}

// Notes one iteration's time under the name; answers the time.
inline double bench_record_best(const char* name, double seconds) {
    double& best = bench_best_times()[name];
    if (best == 0 || seconds < best) best = seconds;
    return seconds;
}

// Prints "ratio <anchor> / <ours> = r (best times)" when both ran.
inline void bench_print_best_ratio(const char* anchor, const char* ours) {
    auto& t = bench_best_times();
    if (t.count(anchor) && t.count(ours) && t[ours] > 0)
        std::printf("ratio %s / %s = %.2f (best times)\n", anchor, ours, t[anchor] / t[ours]);
}

// The shortest of a few runs of the work, in seconds; -1 when a run fails.
inline double bench_best_of(int runs, const std::function<bool()>& work) {
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (!work()) return -1;
        best = std::min(best, bench_seconds_since(start));
    }
    return best;
}

#if __has_include(<wx/app.h>)
// Starts the toolkit for the benchmark program `program`, as the program
// starts it (kel_prepare_toolkit_environment first), with a plain
// application object and no window; false when it does not start (the
// caller reports that and measures nothing).
[[nodiscard]] inline bool bench_start_toolkit(const char* program) {
    static std::string name = program;
    static char* argv[] = {name.data(), nullptr};
    int argc = 1;
    kel_prepare_toolkit_environment();
    wxApp::SetInstance(new wxApp());
    return wxEntryStart(argc, argv);
}
#endif

// ---- ODBC

// Declares the SQLite database file as the ODBC data source `dsn`, through
// the SQLite ODBC driver Debian installs: a driver list and a source list
// written in `folder`, which ODBCSYSINI and ODBCINI name from then on (the
// driver manager reads them once per process). Stops the benchmark when
// the driver is missing.
inline void bench_declare_sqlite_odbc(const std::string& folder, const char* dsn, const std::string& database) {
    glob_t found{};
    bench_require(glob("/usr/lib/*/odbc/libsqlite3odbc.so", 0, nullptr, &found) == 0 && found.gl_pathc > 0,
                  "the SQLite ODBC driver");
    const std::string driver = found.gl_pathv[0];
    globfree(&found);
    std::ofstream(folder + "/odbcinst.ini") << "[SQLite3]\nDriver=" << driver << "\n";
    std::ofstream(folder + "/odbc.ini") << "[" << dsn << "]\nDriver=SQLite3\nDatabase=" << database << "\n";
    setenv("ODBCSYSINI", folder.c_str(), 1);
    setenv("ODBCINI", (folder + "/odbc.ini").c_str(), 1);
}

// ---- anchor scripts

// The values of a file of raw T (as an anchor script writes them).
template <class T>
std::vector<T> bench_read_array(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return {};
    const auto size = static_cast<std::size_t>(in.tellg());
    std::vector<T> values(size / sizeof(T));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(values.data()), static_cast<std::streamsize>(values.size() * sizeof(T)));
    return values;
}

// The numbers of one column of a tab-separated table with a header line
// (column 0 is the identifier), as the anchor scripts read them: empty
// fields and missing values ("----") are left out; empty when the file is
// not there.
inline std::vector<double> bench_table_column(const std::string& table, int column) {
    std::ifstream in(table);
    std::vector<double> values;
    std::string line;
    if (!std::getline(in, line)) return values;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string field;
        for (int i = 0; i <= column && std::getline(fields, field, '\t'); ++i)
            if (i == column && !field.empty() && field != "----") values.push_back(std::stod(field));
    }
    return values;
}

inline std::string bench_shell_quoted(const std::string& s) { return "'" + s + "'"; }

// The figures a process printed: every word followed by a number, as
// NAME VALUE pairs (the last value of a name wins).
inline std::map<std::string, double> bench_figures_of(const std::string& output) {
    std::map<std::string, double> figures;
    std::istringstream words(output);
    std::string previous, word;
    while (words >> word) {
        char* end = nullptr;
        const double value = std::strtod(word.c_str(), &end);
        if (!previous.empty() && end != word.c_str() && *end == '\0') figures[previous] = value;
        previous = word;
    }
    return figures;
}

// Runs a shell command (an anchor script, its arguments quoted by the
// caller) and gives the figures it printed; `ok` is false when it could
// not start, ended with a status other than 0 or printed no `required`
// figure (when one is named), `why` (when given) then saying which
// (bench_wait_failure).
inline std::map<std::string, double> bench_command_figures(const std::string& command, bool& ok,
                                                           std::string* why = nullptr, const char* required = nullptr) {
    std::FILE* pipe = popen(command.c_str(), "r");
    std::string text;
    char buffer[512];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
    const int status = pipe ? pclose(pipe) : -1;
    std::map<std::string, double> figures = bench_figures_of(text);
    ok = status == 0 && (!required || figures.count(required) != 0);
    if (!ok && why) *why = status != 0 ? bench_wait_failure(status) : std::string("it printed no ") + required;
    return figures;
}

// Runs a shell command (a yardstick script, its arguments quoted by the
// caller) and reads the first `count` numbers it prints, separated by
// blanks; empty when it fails or prints fewer, `why` (when given) then
// saying which.
inline std::vector<double> bench_command_numbers(const std::string& command, std::size_t count,
                                                 std::string* why = nullptr) {
    std::vector<double> numbers;
    std::FILE* pipe = popen(command.c_str(), "r");
    double value = 0;
    while (pipe && numbers.size() < count && std::fscanf(pipe, "%lf", &value) == 1) numbers.push_back(value);
    const int status = pipe ? pclose(pipe) : -1;
    if (status == 0 && numbers.size() == count) return numbers;
    if (why)
        *why = status != 0
                   ? bench_wait_failure(status)
                   : "it printed " + std::to_string(numbers.size()) + " of its " + std::to_string(count) + " numbers";
    return {};
}

// The command running the anchor script bench/<script> with the
// arguments, each quoted.
inline std::string bench_anchor_command(const char* script, const std::vector<std::string>& arguments) {
    std::string command = bench_shell_quoted(std::string(OSTREL_BENCH_SOURCE) + "/" + script);
    for (const std::string& a : arguments) command += " " + bench_shell_quoted(a);
    return command;
}

// Runs bench/<script> with the arguments (each quoted), its standard
// output dropped; false when it fails, `why` (when given) then saying
// what happened (bench_wait_failure).
inline bool bench_anchor_ran(const char* script, const std::vector<std::string>& arguments,
                             std::string* why = nullptr) {
    const int status = std::system((bench_anchor_command(script, arguments) + " >/dev/null").c_str());
    if (status != 0 && why) *why = bench_wait_failure(status);
    return status == 0;
}

// Runs bench/<script> with the system's python3 and the arguments (quoted
// by the caller); its standard output goes to *output. True when it ends
// with status 0; otherwise `why` (when given) says what happened
// (bench_wait_failure).
inline bool bench_run_anchor(const char* script, const std::string& arguments, std::string* output = nullptr,
                             std::string* why = nullptr) {
    const std::string command =
        "/usr/bin/python3 " + bench_shell_quoted(std::string(OSTREL_BENCH_SOURCE) + "/" + script) + " " + arguments;
    std::FILE* pipe = popen(command.c_str(), "r");
    char buffer[512];
    std::string text;
    while (pipe && std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
    const int status = pipe ? pclose(pipe) : -1;
    if (output) *output = text;
    if (status != 0 && why) *why = bench_wait_failure(status);
    return status == 0;
}

// One run of bench/isql_anchor.sh: unixODBC's isql printing every row of
// the request on the data source, timed by the script, which prints the
// seconds and the row count. False when it did not run or printed neither,
// `why` (when given) saying which.
inline bool bench_isql_anchor(const char* dsn, const std::string& request, double& seconds, long& rows,
                              std::string* why = nullptr) {
    const std::string command =
        std::string("'") + OSTREL_BENCH_SOURCE + "/isql_anchor.sh' " + dsn + " '" + request + "'";
    std::FILE* pipe = popen(command.c_str(), "r");
    const bool read = pipe && std::fscanf(pipe, "%lf %ld", &seconds, &rows) == 2;
    const int status = pipe ? pclose(pipe) : -1;
    if (!read && why) *why = status == 0 ? "it printed no seconds and row count" : bench_wait_failure(status);
    return read;
}

// The 35,000 cells of the shared data as an anchor script prepares them:
// "prepare <folder> <shapefile> <extra>" writes, in a folder of this
// object's own, "rings.bin" (the ring count, then per ring its point count
// and its x, y pairs, as 32-bit integers and doubles) and the script's
// other files, read by the benchmark from `folder`.
struct bench_anchor_cells {
    std::string folder;  // removed with the object
    std::string error;   // why the cells are not there; empty when they are
    std::vector<std::vector<double>> rings;

    bench_anchor_cells() = default;
    bench_anchor_cells(const bench_anchor_cells&) = delete;
    bench_anchor_cells& operator=(const bench_anchor_cells&) = delete;
    ~bench_anchor_cells() {
        std::error_code ignored;
        if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
    }

    // Runs the script's preparation; false, with the error, when the cells
    // or the script are missing.
    bool prepare(const char* script, const std::string& extra) {
        const std::string shapefile = bench_shared_data() + "/cells35k/cells35k.shp";
        if (!std::filesystem::exists(shapefile)) return fail("no cells35k in the shared data");
        folder = bench_temp_folder();
        if (folder.empty()) return fail("no temporary folder");
        std::string why;
        if (!bench_run_anchor(
                script, "prepare " + bench_shell_quoted(folder) + " " + bench_shell_quoted(shapefile) + " " + extra,
                nullptr, &why))
            return fail(std::string(script) + " could not read the cells: " + why);
        const std::vector<char> bytes = bench_read_array<char>(folder + "/rings.bin");
        std::size_t pos = 0;
        auto next_int = [&](std::int32_t& v) {
            if (pos + 4 > bytes.size()) return false;
            std::memcpy(&v, bytes.data() + pos, 4);
            pos += 4;
            return true;
        };
        std::int32_t count = 0;
        if (!next_int(count)) return fail("the anchor script wrote no rings");
        for (std::int32_t k = 0; k < count; ++k) {
            std::int32_t n = 0;
            if (!next_int(n) || n < 0 || pos + 16 * static_cast<std::size_t>(n) > bytes.size())
                return fail("the rings file is cut short");
            std::vector<double> pairs(2 * static_cast<std::size_t>(n));
            std::memcpy(pairs.data(), bytes.data() + pos, 16 * static_cast<std::size_t>(n));
            pos += 16 * static_cast<std::size_t>(n);
            rings.push_back(std::move(pairs));
        }
        return true;
    }

private:
    bool fail(const std::string& why) {
        error = why;
        return false;
    }
};
