// Sanitizer settings built into every test program and the partner programs
// the tests start, so a test binary run by hand behaves as it does under
// CTest, and, in the ThreadSanitizer build, into the program itself, so that
// a road's log holds the program's own reports and nothing of the GUI
// libraries' (cmake/OstrelTargets.cmake: OSTREL_SANITIZER_DEFAULTS).
extern "C" {

// Containers must be able to see an allocation fail instead of the process
// dying, so that their out-of-memory paths can be tested.
const char* __asan_default_options() { return "allocator_may_return_null=1:detect_leaks=1"; }

const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }

// The same for the thread build: an allocation too large to serve answers
// null, as under AddressSanitizer, instead of ending the process. A report
// ends the process, as every sanitizer report does in the test build: the
// shard's runner names the case that raised it, and a road's program that
// races is gone rather than going on (TSAN_OPTIONS=halt_on_error=0 lists
// every report of a run instead).
const char* __tsan_default_options() { return "allocator_may_return_null=1:halt_on_error=1:second_deadlock_stack=1"; }

// Leaks inside system GUI and font libraries that are not ours to fix.
const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n"
           "leak:libglib-2.0.so\n"
           "leak:libgobject-2.0.so\n"
           "leak:libgio-2.0.so\n"
           "leak:libgtk-3.so\n"
           "leak:libgdk-3.so\n"
           "leak:libfontconfig.so\n"
           "leak:libpango\n"
           "leak:libcairo\n"
           "leak:libX11.so\n"
           "leak:libatk\n";
}

// The GUI libraries are not built with ThreadSanitizer: their own threads
// (D-Bus, settings portals, the accessibility bridge, the settings module
// GIO loads for the file chooser, the printing back ends) and their own
// locks work in ways it cannot see. What they do among themselves is not
// ours to report; races in our code are still reported, whoever calls it.
const char* __tsan_default_suppressions() {
    return "called_from_lib:libglib-2.0.so.0\n"
           "called_from_lib:libgio-2.0.so.0\n"
           "called_from_lib:libgobject-2.0.so.0\n"
           "called_from_lib:libgtk-3.so.0\n"
           "called_from_lib:libgdk-3.so.0\n"
           "called_from_lib:libgdk_pixbuf-2.0.so.0\n"
           "called_from_lib:libdbus-1.so.3\n"
           "called_from_lib:libatk-bridge-2.0.so.0\n"
           "called_from_lib:libatspi.so.0\n"
           "called_from_lib:libfontconfig.so.1\n"
           "called_from_lib:libpango-1.0.so.0\n"
           "called_from_lib:libpangocairo-1.0.so.0\n"
           "called_from_lib:libpangoft2-1.0.so.0\n"
           "called_from_lib:libcairo.so.2\n"
           "called_from_lib:libharfbuzz.so.0\n"
           "called_from_lib:libX11.so.6\n"
           "called_from_lib:libdconfsettings.so\n"
           "called_from_lib:libprintbackend-cups.so\n"
           "called_from_lib:libprintbackend-file.so\n"
           "called_from_lib:libcups.so.2\n"
           "race:libglib-2.0.so.0\n"
           "race:libgio-2.0.so.0\n"
           "race:libgobject-2.0.so.0\n"
           "race:libgtk-3.so.0\n"
           "race:libgdk-3.so.0\n"
           "race:libgdk_pixbuf-2.0.so.0\n"
           "race:libdbus-1.so.3\n"
           "race:libatk-bridge-2.0.so.0\n"
           "race:libatspi.so.0\n"
           "race:libfontconfig.so.1\n"
           "race:libpango-1.0.so.0\n"
           "race:libpangocairo-1.0.so.0\n"
           "race:libpangoft2-1.0.so.0\n"
           "race:libcairo.so.2\n"
           "race:libharfbuzz.so.0\n"
           "race:libX11.so.6\n"
           "race:libdconfsettings.so\n"
           "race:libprintbackend-cups.so\n"
           "race:libprintbackend-file.so\n"
           "race:libcups.so.2\n"
           "mutex:libglib-2.0.so.0\n"
           "mutex:libgio-2.0.so.0\n"
           "mutex:libgobject-2.0.so.0\n"
           "mutex:libgtk-3.so.0\n"
           "mutex:libgdk-3.so.0\n"
           "mutex:libgdk_pixbuf-2.0.so.0\n"
           "mutex:libdbus-1.so.3\n"
           "mutex:libatk-bridge-2.0.so.0\n"
           "mutex:libatspi.so.0\n"
           "mutex:libfontconfig.so.1\n"
           "mutex:libpango-1.0.so.0\n"
           "mutex:libpangocairo-1.0.so.0\n"
           "mutex:libpangoft2-1.0.so.0\n"
           "mutex:libcairo.so.2\n"
           "mutex:libharfbuzz.so.0\n"
           "mutex:libX11.so.6\n"
           "mutex:libdconfsettings.so\n"
           "mutex:libprintbackend-cups.so\n"
           "mutex:libprintbackend-file.so\n"
           "mutex:libcups.so.2\n"
           "mutex:libXext.so.6\n"
           "mutex:libwx_gtk3u_core-3.2.so.0\n"
           // GDAL takes its own mutexes in an order of its own while it
           // registers its drivers (once per process, under our call_once).
           "deadlock:libgdal.so.32\n";
}
}
