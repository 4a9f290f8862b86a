// Start-up: from starting the program to its first frame on the screen,
// with a fresh home (the first start, which builds the font catalogue) and
// with the home of an earlier start (the later starts); beside it, in the
// same run, the start-up of QGIS's application core (PyQGIS,
// QgsApplication([], False).initQgis() with the offscreen platform), the
// start a user of desktop mapping knows. Needs a display (run under
// xvfb-run) and xdotool; the yardstick needs python3-qgis (installed by
// scripts/bench.sh, run by the system's python3) and is skipped without it.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"

namespace {

const std::string program = std::string(OSTREL_SOURCE_DIR) + "/build/release/app/ostrel";

std::string scratch_home() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ostrel-bench-XXXXXX").string();
    return mkdtemp(pattern.data()) ? pattern : std::string();
}

// Seconds from the start of the program until a frame of it is visible;
// negative when none came within a minute. The program is ended then.
double seconds_to_first_frame(const std::string& home) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const std::string runtime = home + "/run";
        std::filesystem::create_directories(runtime);
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        unsetenv("XDG_DOCUMENTS_DIR");
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // xdotool's own --sync waits half a second between looks, which would
    // round every start up to the next half second: look every 10 ms.
    bool found = false;
    double seconds = 0;
    while (!found && seconds < 60) {
        found = std::system("xdotool search --onlyvisible --name '^Ostrel' >/dev/null 2>&1") == 0;
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!found) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    return found ? seconds : -1;
}

bool can_run(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no display: run under xvfb-run");
        return false;
    }
    if (!std::filesystem::exists(program)) {
        state.SkipWithError("build/release/app/ostrel is missing");
        return false;
    }
    return true;
}

// QGIS's own start-up as the yardstick script measures it; negative when
// PyQGIS is missing, `why` then saying what happened.
double qgis_startup_seconds(std::string& why) {
    const char* command =
        "QT_QPA_PLATFORM=offscreen /usr/bin/python3 -c \"import time; t=time.time(); "
        "from qgis.core import QgsApplication; a=QgsApplication([], False); a.setPrefixPath('/usr', True); "
        "a.initQgis(); print(time.time()-t); a.exitQgis()\" 2>/dev/null";
    const std::vector<double> seconds = bench_command_numbers(command, 1, &why);
    return seconds.empty() ? -1 : seconds[0];
}

void report_against_qgis(benchmark::State& state, double best) {
    state.counters["first_frame_s"] = best;
    std::string why;
    const double qgis = qgis_startup_seconds(why);
    if (qgis <= 0) return bench_yardstick_missing(state, "PyQGIS start-up", why + " (python3-qgis needed)");
    state.counters["qgis_init_s"] = qgis;
    state.counters["ratio_to_qgis"] = best / qgis;
}

void BM_startup_first(benchmark::State& state) {
    if (!can_run(state)) return;
    double best = 1e9;
    for (auto _ : state) {
        const std::string home = scratch_home();
        const double seconds = seconds_to_first_frame(home);
        std::filesystem::remove_all(home);
        if (seconds < 0) {
            state.SkipWithError("no frame within a minute");
            return;
        }
        best = std::min(best, seconds);
    }
    report_against_qgis(state, best);
}
BENCHMARK(BM_startup_first)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_startup_later(benchmark::State& state) {
    if (!can_run(state)) return;
    const std::string home = scratch_home();
    if (seconds_to_first_frame(home) < 0) {
        state.SkipWithError("no frame within a minute");
        return;
    }
    double best = 1e9;
    for (auto _ : state) {
        const double seconds = seconds_to_first_frame(home);
        if (seconds < 0) {
            state.SkipWithError("no frame within a minute");
            break;
        }
        best = std::min(best, seconds);
    }
    std::filesystem::remove_all(home);
    report_against_qgis(state, best);
}
BENCHMARK(BM_startup_later)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
