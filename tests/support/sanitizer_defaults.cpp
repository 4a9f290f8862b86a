// Sanitizer settings built into every test program, so a test binary run by
// hand behaves as it does under CTest.
extern "C" {

// Containers must be able to see an allocation fail instead of the process
// dying, so that their out-of-memory paths can be tested.
const char* __asan_default_options() { return "allocator_may_return_null=1:detect_leaks=1"; }

const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }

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
}
