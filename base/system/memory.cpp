/*
 * Tells how much memory the machine has and how much it can give now. available_memory asks the
 * test figure first, then /proc/meminfo, then the physical size, moving on whenever a source
 * yields 0. Zero therefore means unknown here, and a reported figure of 0 counts as unknown too.
 */
#include "base/system/memory.h"

#include <unistd.h>

#include <atomic>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

namespace kel_alloc {

namespace {

// The figure a test set (0: none), read by whichever thread asks.
std::atomic<std::uint64_t> given_available{0};

}  // namespace

std::uint64_t physical_memory() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page = sysconf(_SC_PAGESIZE);
    // sysconf answers -1 on failure, which the unsigned casts would turn into a huge size.
    if (pages <= 0 || page <= 0) return 0;
    return std::uint64_t(pages) * std::uint64_t(page);
}

std::uint64_t available_memory_in(std::string_view meminfo) {
    constexpr std::string_view key = "MemAvailable:";
    std::size_t at = 0;
    while ((at = meminfo.find(key, at)) != std::string_view::npos) {
        // The key begins its line.
        if (at == 0 || meminfo[at - 1] == '\n') break;
        at += key.size();
    }
    if (at == std::string_view::npos) return 0;
    // from_chars skips no blanks, so the padding is stepped over first: "MemAvailable:   2048 kB"
    // gives 2048 * 1024 = 2097152.
    std::size_t digits = at + key.size();
    while (digits < meminfo.size() && meminfo[digits] == ' ') ++digits;
    std::uint64_t kilobytes = 0;
    const char* end = meminfo.data() + meminfo.size();
    // The limit keeps the multiplication below from wrapping round to a small figure.
    if (std::from_chars(meminfo.data() + digits, end, kilobytes).ec != std::errc() || kilobytes > UINT64_MAX / 1024)
        return 0;
    // Every figure of the file is in kibibytes ("kB").
    return kilobytes * 1024;
}

std::uint64_t available_memory() {
    if (const std::uint64_t given = given_available.load()) return given;
    std::ifstream in("/proc/meminfo");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::uint64_t available = available_memory_in(text);
    return available != 0 ? available : physical_memory();
}

// Keeping the replaced figure lets an inner object hand back the outer one's when it ends.
scoped_available_memory::scoped_available_memory(std::uint64_t bytes) : previous_(given_available.exchange(bytes)) {}

scoped_available_memory::~scoped_available_memory() { given_available.store(previous_); }

}  // namespace kel_alloc
