// The memory the system has available: read from /proc/meminfo's text,
// answered for this machine, and replaced by a test's figure while one is
// given.
#include <gtest/gtest.h>

#include <cstdint>

#include "base/system/memory.h"

TEST(Memory, AvailableIsReadFromTheSystemsTextAndATestsFigureReplacesIt) {
    struct meminfo_case {
        const char* text;
        std::uint64_t bytes;
    };
    const meminfo_case cases[] = {
        {"MemTotal:       24593316 kB\nMemFree:        13871936 kB\nMemAvailable:   19588404 kB\nBuffers: 1 kB\n",
         19588404ull * 1024},
        {"MemAvailable: 0 kB\n", 0},
        {"MemTotal:       24593316 kB\nMemFree:        13871936 kB\n", 0},  // a kernel that does not say
        {"XMemAvailable:  99 kB\n", 0},                                     // the key begins a line
        {"MemAvailable:   n/a\n", 0},
        {"MemAvailable:", 0},
    };
    for (const meminfo_case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(kel_alloc::available_memory_in(c.text), c.bytes);
    }
    const std::uint64_t machine = kel_alloc::available_memory();
    EXPECT_GT(machine, 0u);
    EXPECT_LE(machine, kel_alloc::physical_memory());
    {
        const kel_alloc::scoped_available_memory small(1 << 20);
        EXPECT_EQ(kel_alloc::available_memory(), 1u << 20);
    }
    EXPECT_NE(kel_alloc::available_memory(), 1u << 20);
}
