// Allocation used by the library's containers. Every growth goes through
// here, so a test can make the next allocations fail and check that a
// container keeps its contents and reports false.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <limits>
#include <new>

namespace kel_alloc {

// Makes allocation number `n` (counting from 1) on this thread fail, and
// every one after it while `sticky`. n = 0 disables injected failures.
void fail_at(unsigned long n, bool sticky = false);
// True when the current allocation must fail (consumes one count).
[[nodiscard]] bool injected_failure();

// malloc with the injected failures; null on failure.
[[nodiscard]] inline void* allocate(std::size_t bytes) {
    if (injected_failure()) return nullptr;
    return std::malloc(bytes == 0 ? 1 : bytes);
}
[[nodiscard]] inline void* reallocate(void* block, std::size_t bytes) {
    if (injected_failure()) return nullptr;
    return std::realloc(block, bytes == 0 ? 1 : bytes);
}
inline void release(void* block) { std::free(block); }

// Standard allocator over allocate(): throws std::bad_alloc on failure,
// which the containers turn into a false result with their old contents.
template <class T>
struct allocator {
    using value_type = T;
    allocator() = default;
    template <class U>
    allocator(const allocator<U>&) noexcept {}
    [[nodiscard]] T* allocate(std::size_t n) {
        if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_alloc();
        void* p = kel_alloc::allocate(n * sizeof(T));
        if (!p) throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t) noexcept { kel_alloc::release(p); }
    template <class U>
    bool operator==(const allocator<U>&) const noexcept {
        return true;
    }
};

// Scoped injection for tests.
struct fail_scope {
    explicit fail_scope(unsigned long n, bool sticky = true) { fail_at(n, sticky); }
    ~fail_scope() { fail_at(0); }
};

}  // namespace kel_alloc
