// Start-up and shutdown of the library's process-wide services.
//
// The application calls kel_library_init early, before it makes any string
// with a charset, shared colour, path, font or socket, and
// kel_library_cleanup at exit, both on the main thread while no other
// thread runs.
#pragma once

// Starts, in this order: the charset tables, the interned-string pool, the
// colour pool, the process-wide folders (from argv[0]), the font catalogue
// and the socket layer. When a step fails the process ends at once with
// exit code -1, without a message and without running the later steps.
[[nodiscard]] bool kel_library_init(char** argv);
// Releases what kel_library_init started, in the reverse order; a step that
// never started is not released.
void kel_library_cleanup();

namespace kel_library_testing {
// Called with the name of each step right before it runs.
using step_observer = void (*)(const char* step);
void observe_steps(step_observer observer);
// Makes the step of that name report failure (null: none).
void fail_step(const char* step);
}  // namespace kel_library_testing
