// Process-wide services the benchmarks need: the charset tables and the
// interned-string pool, up for the whole run.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "base/text/charset_tables.h"
#include "base/text/intern.h"

// Ends the run when a set-up step that every benchmark of the program
// depends on fails, rather than measuring work that is not done.
inline void bench_require(bool ok, const char* step) {
    if (ok) return;
    std::fprintf(stderr, "benchmark set-up failed: %s\n", step);
    std::exit(1);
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

// The shortest of a few runs of the work, in seconds; -1 when a run fails.
inline double bench_best_of(int runs, const std::function<bool()>& work) {
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (!work()) return -1;
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}
