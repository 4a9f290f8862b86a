// Process-wide services the benchmarks need: the charset tables and the
// interned-string pool, up for the whole run.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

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
