// What the benchmarks that measure whole processes share, above all the
// road benchmarks, which time what a user waits for: a road run as the
// first one in a new process, and the yardsticks run as whole processes
// beside it.
//
// The benchmark program starts itself again (/proc/self/exe) with a
// variable in its environment naming one task (bench_main); the child does
// the task once, prints its figures on its standard output as "NAME VALUE"
// words and ends without tearing anything down. The parent reads those
// figures, and from wait4 the child's wall time, processor time and page
// faults. Its peak resident memory comes from GNU time (/usr/bin/time
// -f %M) run around it: the ru_maxrss that wait4 gives for a child of this
// program holds this program's own high-water mark, which the child's
// memory carries through fork (or vfork) until its exec, so a parent that
// ran a large road would lend every later child its peak; GNU time, a
// small process, forks the measured one itself. Every run is a process of
// its own, so each repetition meets what a user's first road meets: the
// program's libraries mapped in, an empty heap, pages the system must
// give. The yardsticks (other programs) are measured the same way.
//
// Failures: a process that cannot start, is killed or ends with a status
// other than 0 gives a run whose `ok` is false; its figures are whatever it
// printed before.
#pragma once

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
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

#include "bench/bench_support.h"

extern char** environ;  // NOLINT: the process's environment, copied into every child's

// One whole process: whether it ended well, what it printed and what it
// cost as the system counts it.
struct bench_process_run {
    bool ok = false;     // started and ended with status 0
    std::string output;  // its standard output
    double wall_s = 0;   // from its start to its end, as the parent waited
    double user_s = 0;   // processor time, its own and its waited-for children's
    double system_s = 0;
    double faults = 0;   // page faults, minor and major
    double peak_mb = 0;  // its largest resident set, in MiB (see above)
    int status = -1;     // its exit status, 128 + the signal that killed it, -1 when it did not start
};

// Why a run is not ok, in words: it could not start, its exit status, or
// the signal that killed it.
inline std::string bench_run_failure(const bench_process_run& run) {
    if (run.status < 0) return "it could not start";
    if (run.status > 128) return "killed by signal " + std::to_string(run.status - 128);
    return "it ended with status " + std::to_string(run.status);
}

// Where a child's standard output goes: read into the run's `output`, or
// dropped (/dev/null, for a program whose output is not wanted and whose
// writing should not wait on a reader).
enum class bench_child_output : std::uint8_t { read, dropped };
// Where a child's standard error goes.
enum class bench_child_errors : std::uint8_t { shown, hidden };

// Runs the program `arguments[0]` (looked up on PATH when it has no slash)
// with the arguments, in this process's environment with `extra_env`
// ("NAME=VALUE") added or replacing, its standard output and error as
// asked.
inline bench_process_run bench_run_process(const std::vector<std::string>& arguments,
                                           const std::vector<std::string>& extra_env = {},
                                           bench_child_errors errors = bench_child_errors::shown,
                                           bench_child_output output = bench_child_output::read) {
    bench_process_run run;
    if (arguments.empty()) return run;
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        const bool replaced = std::any_of(extra_env.begin(), extra_env.end(), [&](const std::string& extra) {
            return extra.compare(0, name.size() + 1, name + "=") == 0;
        });
        if (!replaced) env.push_back(entry);
    }
    env.insert(env.end(), extra_env.begin(), extra_env.end());
    // The peak through GNU time when it is there (else wait4's ru_maxrss).
    std::string peak_file;
    std::vector<std::string> command;
    if (access("/usr/bin/time", X_OK) == 0) {
        peak_file = (std::filesystem::temp_directory_path() / "ostrel-bench-peak-XXXXXX").string();
        const int made = mkstemp(peak_file.data());
        if (made >= 0)
            close(made);
        else
            peak_file.clear();
    }
    if (!peak_file.empty()) command = {"/usr/bin/time", "-f", "%M", "-o", peak_file};
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv, envp;
    for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    int pipe_ends[2];
    if (pipe2(pipe_ends, O_CLOEXEC) != 0) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output == bench_child_output::read)
        posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (errors == bench_child_errors::hidden)
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_ends[1]);
    if (spawned != 0) {
        close(pipe_ends[0]);
        if (!peak_file.empty()) std::remove(peak_file.c_str());
        return run;
    }
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(pipe_ends[0], buffer, sizeof buffer);
        if (got > 0)
            run.output.append(buffer, static_cast<std::size_t>(got));
        else if (got == 0 || errno != EINTR)
            break;
    }
    close(pipe_ends[0]);
    int status = 0;
    rusage use{};
    pid_t waited = 0;
    do waited = wait4(pid, &status, 0, &use);
    while (waited < 0 && errno == EINTR);
    run.wall_s = bench_seconds_since(start);
    double peak_kb = double(use.ru_maxrss);
    if (!peak_file.empty()) {
        // The last line is the peak in KiB ("Command exited with non-zero
        // status N" may come before it).
        std::ifstream written(peak_file);
        for (std::string line; std::getline(written, line);)
            if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) peak_kb = std::stod(line);
        written.close();
        std::remove(peak_file.c_str());
    }
    if (waited != pid) return run;
    run.user_s = double(use.ru_utime.tv_sec) + double(use.ru_utime.tv_usec) * 1e-6;
    run.system_s = double(use.ru_stime.tv_sec) + double(use.ru_stime.tv_usec) * 1e-6;
    run.faults = double(use.ru_minflt + use.ru_majflt);
    run.peak_mb = peak_kb / 1024.0;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

// The page faults this process took so far (pages the system had to give
// or map in) and its processor time spent in the system.
struct bench_self_usage {
    double faults = 0;
    double system_s = 0;
};
inline bench_self_usage bench_self_usage_now() {
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    return {double(use.ru_minflt + use.ru_majflt), double(use.ru_stime.tv_sec) + double(use.ru_stime.tv_usec) * 1e-6};
}

// One line of a child's figures.
inline void bench_print_figure(const std::string& name, double value) { std::printf("%s %.9g\n", name.c_str(), value); }

// The name of the variable that makes this program a child doing one task,
// and the program's main: the task when the variable is in the
// environment (the status is the task's, and the process ends at once,
// leaving its teardown to the system), else the benchmarks.
inline int bench_main(int argc, char** argv, const char* task_variable,
                      const std::function<int(const std::string& task)>& task) {
    if (const char* given = std::getenv(task_variable)) {
        const int status = task(given);
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(status);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// This program run again as a child doing `task` (bench_main).
inline bench_process_run bench_run_self(const char* task_variable, const std::string& task) {
    std::error_code failed;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe", failed).string();
    if (failed) return {};
    return bench_run_process({self}, {std::string(task_variable) + "=" + task});
}

// How many processes each road and each yardstick gets: 3, or
// OSTREL_BENCH_PROCESSES when it asks for more.
inline int bench_process_count() {
    const char* env = std::getenv("OSTREL_BENCH_PROCESSES");
    const long n = env ? std::strtol(env, nullptr, 10) : 0;
    return n > 3 ? static_cast<int>(n) : 3;
}

inline double bench_min_of(const std::vector<double>& values) {
    return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

// The middle value (the mean of the two middle ones for an even count).
inline double bench_median_of(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The runs of one task or one yardstick, one process each.
struct bench_process_series {
    std::vector<bench_process_run> runs;
    std::string error;  // why a run failed; empty when every one ended well

    // The figure `name` of every run that printed it.
    [[nodiscard]] std::vector<double> figure(const std::string& name) const {
        std::vector<double> values;
        for (const bench_process_run& r : runs) {
            const auto figures = bench_figures_of(r.output);
            const auto found = figures.find(name);
            if (found != figures.end()) values.push_back(found->second);
        }
        return values;
    }
    [[nodiscard]] std::vector<double> of(double bench_process_run::*field) const {
        std::vector<double> values;
        for (const bench_process_run& r : runs) values.push_back(r.*field);
        return values;
    }
};

// True when every run of both series printed each figure of `names` and
// each of ours lies within `tolerance` of each of theirs, relative to
// theirs (a tolerance of 0: the same number).
inline bool bench_figures_agree(const bench_process_series& ours, const bench_process_series& theirs,
                                const std::vector<std::string>& names, double tolerance) {
    for (const std::string& name : names) {
        const std::vector<double> mine = ours.figure(name);
        const std::vector<double> other = theirs.figure(name);
        if (mine.size() != ours.runs.size() || other.size() != theirs.runs.size() || mine.empty() || other.empty())
            return false;
        for (const double a : mine)
            for (const double b : other)
                if (a != b && !(std::fabs(a - b) <= tolerance * std::fabs(b))) return false;
    }
    return true;
}

// `count` runs of `run`, stopping at the first that fails (its error
// `failure`, with the end of what it printed).
inline bench_process_series bench_repeat_process(int count, const std::function<bench_process_run()>& run,
                                                 const std::string& failure) {
    bench_process_series series;
    for (int i = 0; i < count; ++i) {
        series.runs.push_back(run());
        if (!series.runs.back().ok) {
            series.error = failure;
            break;
        }
    }
    return series;
}

// The counters NAME_min_UNIT and NAME_median_UNIT of the values.
inline void bench_report_spread(benchmark::State& state, const std::string& name, const char* unit,
                                const std::vector<double>& values) {
    state.counters[name + "_min_" + unit] = bench_min_of(values);
    state.counters[name + "_median_" + unit] = bench_median_of(values);
}

// A folder of its own under the system's temporary folder, removed with
// the object (at the program's end for a static one); `path` is empty when
// it could not be made.
struct bench_scratch_folder {
    std::string path = bench_temp_folder();
    bench_scratch_folder() = default;
    bench_scratch_folder(const bench_scratch_folder&) = delete;
    bench_scratch_folder& operator=(const bench_scratch_folder&) = delete;
    ~bench_scratch_folder() {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
};

// The folder a benchmark writes its pictures into: $OSTREL_BENCH_KEEP when
// it names one (to look at them afterwards), else `scratch`.
inline std::string bench_output_folder(const bench_scratch_folder& scratch) {
    const char* keep = std::getenv("OSTREL_BENCH_KEEP");
    return keep && *keep && std::filesystem::is_directory(keep) ? std::string(keep) : scratch.path;
}

// The last line a command printed (its answer), or empty when it failed.
inline std::string bench_answer_of(const std::vector<std::string>& command) {
    const bench_process_run run = bench_run_process(command);
    if (!run.ok) return {};
    std::string answer = run.output;
    while (!answer.empty() && (answer.back() == '\n' || answer.back() == ' ')) answer.pop_back();
    return answer.substr(answer.find_last_of('\n') == std::string::npos ? 0 : answer.find_last_of('\n') + 1);
}

// The folder of the 35,000 cells tiled k x k times (bench/tiled_cells.sh,
// made once into the benchmark cache folder from the shared data),
// holding cells35k/cells35k.shp and cells35k/cells35k_data.txt; empty,
// with the error, when it could not be made.
inline std::string bench_tiled_cells(int k, std::string& error) {
    std::string folder = bench_answer_of(
        {"/bin/bash", std::string(OSTREL_BENCH_SOURCE) + "/tiled_cells.sh", bench_shared_data(), std::to_string(k)});
    if (!folder.empty() && std::filesystem::exists(folder + "/cells35k/cells35k.shp")) return folder;
    error = "the cells tiled " + std::to_string(k) + " x " + std::to_string(k) +
            " could not be made (bench/tiled_cells.sh)";
    return {};
}

// ---- a first run in a new process against an anchor's whole process

// `count` new processes of this program each doing `task` once (bench_main)
// and `count` runs of the anchor's command, each a whole process, in
// turns (ours, then theirs), so that both meet the same machine. The
// anchor (named `anchor_name`, its script's name) fails when a run ends
// badly or prints no `anchor_check` figure (when one is named); an anchor
// run by a function of its own fails with `anchor_failure`, when given,
// else with what the run says (bench_run_failure), when a run it answers
// is not ok. A failed anchor runs no more; ours go on. An anchor whose
// every process takes minutes may be run fewer times: once two of its
// runs each took longer than `anchor_long_s` (when above 0), it runs no
// more and ours go on alone.
struct bench_first_runs {
    bench_process_series ours;
    bench_process_series anchor;
    std::string anchor_name;
};
inline bench_first_runs bench_first_runs_vs_anchor(const char* task_variable, const std::string& task,
                                                   const std::string& anchor_name,
                                                   const std::function<bench_process_run()>& anchor_run,
                                                   const std::string& anchor_failure = {}, double anchor_long_s = 0) {
    bench_first_runs runs;
    runs.anchor_name = anchor_name;
    for (int i = 0; i < bench_process_count(); ++i) {
        runs.ours.runs.push_back(bench_run_self(task_variable, task));
        if (!runs.ours.runs.back().ok) {
            runs.ours.error =
                "our first run failed in a new process (" + bench_run_failure(runs.ours.runs.back()) + ")";
            break;
        }
        const std::vector<double> anchor_s = runs.anchor.of(&bench_process_run::wall_s);
        if (!runs.anchor.error.empty() ||
            (anchor_long_s > 0 && anchor_s.size() >= 2 &&
             std::count_if(anchor_s.begin(), anchor_s.end(), [&](double s) { return s > anchor_long_s; }) >= 2))
            continue;
        runs.anchor.runs.push_back(anchor_run());
        if (!runs.anchor.runs.back().ok) {
            runs.anchor.error = anchor_failure.empty() ? bench_run_failure(runs.anchor.runs.back()) : anchor_failure;
            runs.anchor.runs.pop_back();
        }
    }
    return runs;
}
// The name a yardstick's command goes by: the file name of the first
// script it names (a word ending in ".sh", ".py" or ".js", also inside a
// shell line), else its program's.
inline std::string bench_command_name(const std::vector<std::string>& command) {
    for (const std::string& a : command) {
        std::string word;
        for (std::size_t i = 0; i <= a.size(); ++i) {
            const char c = i < a.size() ? a[i] : ' ';
            if (c != ' ' && c != '/' && c != '\'' && c != '"') {
                word += c;
                continue;
            }
            for (const char* ending : {".sh", ".py", ".js"})
                if (word.size() > 3 && word.compare(word.size() - 3, 3, ending) == 0) return word;
            word.clear();
        }
    }
    return command.empty() ? std::string() : std::filesystem::path(command.front()).filename().string();
}
inline bench_first_runs bench_first_runs_vs_anchor(const char* task_variable, const std::string& task,
                                                   const std::vector<std::string>& anchor_command,
                                                   const char* anchor_check = nullptr, double anchor_long_s = 0) {
    std::string failure;
    bench_first_runs runs = bench_first_runs_vs_anchor(
        task_variable, task, bench_command_name(anchor_command),
        [&] {
            bench_process_run theirs = bench_run_process(anchor_command);
            if (!theirs.ok) {
                failure = bench_run_failure(theirs);
            } else if (anchor_check && bench_figures_of(theirs.output).count(anchor_check) == 0) {
                theirs.ok = false;
                failure = std::string("it printed no ") + anchor_check;
            }
            return theirs;
        },
        {}, anchor_long_s);
    if (!runs.anchor.error.empty()) runs.anchor.error = failure;
    return runs;
}

// The counters of such runs: our run inside its process (first_run_*: the
// figure `run_figure` the child printed, from building the diagram to the
// file written), our whole processes (first_process_*, start-up included)
// and their peak memory, the anchor's whole processes (anchor_process_*)
// and theirs, each as min and median; ratio = the anchor's median process
// over our median process, and ratio_run the same over our median run.
// Then the median of each of our `stage_figures` (first_<name>) and of
// each of the anchor's `anchor_figures` (anchor_<name>). False when either
// side failed: our failure skips the benchmark with its error; an anchor
// that failed leaves our figures reported and is said
// (bench_yardstick_missing, after `label`, the benchmark's own).
inline bool bench_report_first_runs(benchmark::State& state, const bench_first_runs& runs, const char* run_figure,
                                    const std::vector<std::string>& stage_figures = {},
                                    const std::vector<std::string>& anchor_figures = {},
                                    const std::string& label = {}) {
    if (!runs.ours.error.empty()) {
        state.SkipWithError(runs.ours.error.c_str());
        return false;
    }
    const std::vector<double> run = runs.ours.figure(run_figure);
    const std::vector<double> process = runs.ours.of(&bench_process_run::wall_s);
    bench_report_spread(state, "first_run", "s", run);
    bench_report_spread(state, "first_process", "s", process);
    bench_report_spread(state, "first_peak", "mb", runs.ours.of(&bench_process_run::peak_mb));
    state.counters["processes"] = double(process.size());
    for (const std::string& name : stage_figures)
        state.counters["first_" + name] = bench_median_of(runs.ours.figure(name));
    if (!runs.anchor.error.empty()) {
        bench_yardstick_missing(state, runs.anchor_name, runs.anchor.error, label);
        return false;
    }
    const std::vector<double> anchor = runs.anchor.of(&bench_process_run::wall_s);
    bench_report_spread(state, "anchor_process", "s", anchor);
    bench_report_spread(state, "anchor_peak", "mb", runs.anchor.of(&bench_process_run::peak_mb));
    state.counters["anchor_processes"] = double(anchor.size());
    if (bench_median_of(process) > 0) state.counters["ratio"] = bench_median_of(anchor) / bench_median_of(process);
    if (bench_median_of(run) > 0) state.counters["ratio_run"] = bench_median_of(anchor) / bench_median_of(run);
    for (const std::string& name : anchor_figures)
        state.counters["anchor_" + name] = bench_median_of(runs.anchor.figure(name));
    return true;
}

// ---- the QGIS yardstick of the main road

// QGIS's runs of the main road on a folder holding cells35k/cells35k.shp
// and cells35k/cells35k_data.txt (the shared yardstick qgis_main_road.py,
// headless PyQGIS: the map read, the table joined, a graduated renderer
// with `classes` classes by `method`, "jenks" or "quantile", a print
// layout with map, legend, title and scale bar, written as PDF to `pdf`),
// each a whole process, its temporary files in the PDF's folder. Each run
// prints init_s (its start-up), classes_s, layout_pdf_s and work_s
// (everything after its start-up). One run, a whole process: not ok (with
// `error` saying why) when the yardstick is missing or did not end well.
inline bench_process_run bench_qgis_main_road_once(const std::string& data, const std::string& pdf, int classes,
                                                   const char* method, std::string* error = nullptr) {
    std::string missing;
    const std::string script = bench_anchor_script("qgis_main_road.py", missing);
    if (script.empty()) {
        if (error) *error = missing;
        return {};
    }
    // Its temporary files (Qt's) go beside the PDF, removed with it.
    const std::string temporary = std::filesystem::path(pdf).parent_path().string();
    bench_process_run r =
        bench_run_process({"/usr/bin/python3", script, data, pdf, std::to_string(classes), method},
                          {"QT_QPA_PLATFORM=offscreen", "TMPDIR=" + temporary}, bench_child_errors::hidden);
    const bool ended_well = r.ok;
    r.ok = r.ok && r.output.find("rc 0") != std::string::npos;
    if (!r.ok && error)
        *error = (ended_well ? std::string("it did not say \"rc 0\"") : bench_run_failure(r)) +
                 " (Debian python3-qgis and qgis-providers needed)";
    return r;
}
// bench_process_count() such runs, one after the other.
inline bench_process_series bench_qgis_main_road(const std::string& data, const std::string& pdf, int classes,
                                                 const char* method) {
    std::string error;
    bench_process_series series = bench_repeat_process(
        bench_process_count(), [&] { return bench_qgis_main_road_once(data, pdf, classes, method, &error); },
        "the QGIS yardstick failed");
    if (!series.error.empty() && !error.empty()) series.error = error;
    return series;
}

// QGIS's figures beside ours: its whole process (qgis_process_*), its work
// (qgis_work_*), its start-up, its peak memory (qgis_peak_*); the speed-up
// of our whole process (the median, `ours_process_s`, start-up included)
// over its whole process, median against median (speedup_vs_qgis_process),
// and, named so, that of our road inside our process (`ours_road_s`) over
// its work (speedup_vs_qgis_work).
inline void bench_report_qgis(benchmark::State& state, const bench_process_series& qgis, double ours_process_s,
                              double ours_road_s) {
    const std::vector<double> work = qgis.figure("work_s");
    const std::vector<double> process = qgis.of(&bench_process_run::wall_s);
    bench_report_spread(state, "qgis_work", "s", work);
    bench_report_spread(state, "qgis_process", "s", process);
    state.counters["qgis_init_median_s"] = bench_median_of(qgis.figure("init_s"));
    bench_report_spread(state, "qgis_peak", "mb", qgis.of(&bench_process_run::peak_mb));
    if (ours_process_s > 0) state.counters["speedup_vs_qgis_process"] = bench_median_of(process) / ours_process_s;
    if (ours_road_s > 0) state.counters["speedup_vs_qgis_work"] = bench_median_of(work) / ours_road_s;
}
