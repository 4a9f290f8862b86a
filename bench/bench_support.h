// Process-wide services the benchmarks need: the charset tables and the
// interned-string pool, up for the whole run.
#pragma once

#include "base/text/charset_tables.h"
#include "base/text/intern.h"

struct bench_library_tables {
    bench_library_tables() {
        kel_create_charset_tables();
        kel_create_string_pool();
    }
    ~bench_library_tables() {
        kel_destroy_string_pool();
        kel_destroy_charset_tables();
    }
};
