// The machine's memory, for work that sizes a table before it allocates it.
#pragma once

#include <cstdint>

namespace kel_alloc {

// The machine's physical memory in bytes; 0 when it cannot be told. A
// table larger than this is refused before it is allocated: the system
// would rather end the process than fail the allocation.
[[nodiscard]] std::uint64_t physical_memory();

}  // namespace kel_alloc
