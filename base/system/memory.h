// The machine's memory, for work that sizes a table before it allocates it.
#pragma once

#include <cstdint>
#include <string_view>

namespace kel_alloc {

// The machine's physical memory in bytes; 0 when it cannot be told. A
// table larger than this is refused before it is allocated: the system
// would rather end the process than fail the allocation.
[[nodiscard]] std::uint64_t physical_memory();

// The memory the system can give now without swapping out what runs
// (MemAvailable in /proc/meminfo: free memory and the caches it can drop,
// less what other programs hold), in bytes; the physical memory when the
// system does not say, 0 when neither can be told. What a work larger than
// this asks for would be taken from the other programs, or end the process.
[[nodiscard]] std::uint64_t available_memory();
// MemAvailable in bytes from the text of /proc/meminfo; 0 when the text
// does not hold it.
[[nodiscard]] std::uint64_t available_memory_in(std::string_view meminfo);

// While it lives, available_memory() answers `bytes` (a test's small
// machine, without allocating what a large one holds). Not nested across
// threads: one object at a time.
class scoped_available_memory {
public:
    explicit scoped_available_memory(std::uint64_t bytes);
    ~scoped_available_memory();
    scoped_available_memory(const scoped_available_memory&) = delete;
    scoped_available_memory& operator=(const scoped_available_memory&) = delete;

private:
    std::uint64_t previous_;
};

}  // namespace kel_alloc
