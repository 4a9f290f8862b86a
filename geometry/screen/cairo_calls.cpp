#include "geometry/screen/cairo_calls_table.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <string>

namespace {

kel_cairo_calls make_linked() {
    kel_cairo_calls calls;
#define KEL_CAIRO_CALL_LINKED(name) calls.name = &::name;
    KEL_CAIRO_CALLS(KEL_CAIRO_CALL_LINKED)
#undef KEL_CAIRO_CALL_LINKED
    return calls;
}

// The file the linked library was loaded from; empty when unknown.
std::string linked_library_file() {
    void* linked = ::dlopen("libcairo.so.2", RTLD_NOW | RTLD_NOLOAD);
    if (!linked) return {};
    link_map* map = nullptr;
    std::string file;
    if (::dlinfo(linked, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name) file = map->l_name;
    ::dlclose(linked);
    return file;
}

// The bytes of the file in a new anonymous file (each copy needs a file of
// its own: the loader takes a file it has loaded for the one loaded); -1
// when it cannot be made.
int anonymous_copy(const std::string& file) {
    const int in = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return -1;
    // Kernels that make anonymous files unexecutable by default do so
    // unless asked; older ones know no such flag.
    constexpr unsigned executable = 0x0010U;  // MFD_EXEC
    int out = ::memfd_create("ostrel-cairo", MFD_CLOEXEC | executable);
    if (out < 0 && errno == EINVAL) out = ::memfd_create("ostrel-cairo", MFD_CLOEXEC);
    char buffer[1 << 16];
    for (ssize_t n; out >= 0 && (n = ::read(in, buffer, sizeof buffer)) != 0;) {
        ssize_t written = 0;
        while (n > 0 && written < n) {
            const ssize_t w = ::write(out, buffer + written, static_cast<std::size_t>(n - written));
            if (w <= 0) break;
            written += w;
        }
        if (n < 0 || written != n) {
            ::close(out);
            out = -1;
        }
    }
    ::close(in);
    return out;
}

// A copy of the library with every call found; false leaves `calls` unset.
bool load_copy(kel_cairo_calls& calls) {
    const std::string file = linked_library_file();
    if (file.empty()) return false;
    const int fd = anonymous_copy(file);
    if (fd < 0) return false;
    // The descriptor stays open for the program's life: the loader knows a
    // loaded object by its name, and a later copy must not find this one
    // under a reused descriptor number.
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        ::close(fd);
        return false;
    }
    // The same library as the linked one, or none.
    using version_call = int (*)();
    const auto version = reinterpret_cast<version_call>(::dlsym(library, "cairo_version"));
    kel_cairo_calls loaded;
    bool complete = version && version() == ::cairo_version();
#define KEL_CAIRO_CALL_LOADED(name)                                             \
    loaded.name = reinterpret_cast<decltype(&::name)>(::dlsym(library, #name)); \
    complete = complete && loaded.name != nullptr;
    KEL_CAIRO_CALLS(KEL_CAIRO_CALL_LOADED)
#undef KEL_CAIRO_CALL_LOADED
    // An incomplete copy stays loaded unused (unloading a library whose
    // start-up code ran is not worth the risk).
    if (!complete) return false;
    calls = loaded;
    return true;
}

struct copy_slot {
    std::once_flag once;
    kel_cairo_calls calls;
    bool loaded = false;
};

}  // namespace

const kel_cairo_calls& kel_cairo_linked_calls() {
    static const kel_cairo_calls calls = make_linked();
    return calls;
}

const kel_cairo_calls& kel_cairo_private_calls(unsigned index) {
    if (index >= kel_cairo_most_copies) return kel_cairo_linked_calls();
    // Never destroyed: images kept to the program's end still name their
    // library's calls.
    static auto* const copies = new std::array<copy_slot, kel_cairo_most_copies>;
    copy_slot& slot = (*copies)[index];
    std::call_once(slot.once, [&slot] { slot.loaded = load_copy(slot.calls); });
    return slot.loaded ? slot.calls : kel_cairo_linked_calls();
}

bool kel_cairo_calls_linked(const kel_cairo_calls& calls) { return &calls == &kel_cairo_linked_calls(); }
