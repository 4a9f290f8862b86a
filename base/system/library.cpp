/*
 * Brings the process-wide services up in table order and takes them down in reverse, so a service
 * stops before the ones started ahead of it. Each row's started flag links the two passes:
 * start-up sets it, clean-up acts on it and clears it, so a repeated clean-up does nothing. The
 * test hooks can watch each step or make one fail.
 */
#include "base/system/library.h"

#include <cstdlib>
#include <cstring>

#include "base/graphics/color.h"
#include "base/graphics/font_catalogue.h"
#include "base/io/files.h"
#include "base/system/socket.h"
#include "base/text/charset_tables.h"
#include "base/text/intern.h"

namespace {

struct library_step {
    const char* name;
    bool (*start)(const char* program_path);
    void (*stop)();
    bool started;
};

// These wrappers give the services one signature for the table; only the paths step uses the
// program path.
bool start_charset_tables(const char*) { return kel_create_charset_tables(); }
void stop_charset_tables() { kel_destroy_charset_tables(); }
bool start_string_pool(const char*) { return kel_create_string_pool(); }
void stop_string_pool() { kel_destroy_string_pool(); }
bool start_color_pool(const char*) { return kel_color_pool_init(); }
void stop_color_pool() { kel_color_pool_cleanup(); }

bool start_paths(const char* program_path) { return kel_path_init(program_path); }
void stop_paths() { kel_path_cleanup(); }
bool start_fonts(const char*) { return kel_font_catalogue_init(); }
void stop_fonts() { kel_font_catalogue_cleanup(); }

bool start_sockets(const char*) { return kel_socket_startup(); }
void stop_sockets() { kel_socket_cleanup(); }

library_step library_steps[] = {
    {"charset tables", start_charset_tables, stop_charset_tables, false},
    {"string pool", start_string_pool, stop_string_pool, false},
    {"colour pool", start_color_pool, stop_color_pool, false},
    {"paths", start_paths, stop_paths, false},
    {"font catalogue", start_fonts, stop_fonts, false},
    {"sockets", start_sockets, stop_sockets, false},
};

// Both hooks stay set until replaced. failing_step keeps the caller's pointer, so its text must
// outlive kel_library_init.
kel_library_testing::step_observer observer = nullptr;
const char* failing_step = nullptr;

}  // namespace

bool kel_library_init(char** argv) {
    const char* program_path = argv ? argv[0] : nullptr;
    for (library_step& s : library_steps) {
        if (observer) observer(s.name);
        // A step chosen to fail is never called, because && stops before start.
        bool ok = !(failing_step && std::strcmp(failing_step, s.name) == 0) && s.start(program_path);
        if (!ok) std::exit(-1);
        // Set only after success, so clean-up never stops a service that did not start.
        s.started = true;
    }
    return true;
}

void kel_library_cleanup() {
    for (auto it = std::rbegin(library_steps); it != std::rend(library_steps); ++it) {
        if (!it->started) continue;
        it->stop();
        it->started = false;
    }
}

namespace kel_library_testing {
void observe_steps(step_observer o) { observer = o; }
void fail_step(const char* step_name) { failing_step = step_name; }
}  // namespace kel_library_testing
