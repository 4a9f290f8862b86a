// The sort of the values to class: each value as a 64-bit key that orders
// as the doubles compare (-0 and 0 alike), with the map position it came
// from; items of equal keys keep the order they were added in, as
// std::stable_sort keeps it.
//
// A most-significant-digit radix sort that works in the caches: the items
// are counted by the top bits of their key's offset from the smallest key
// (up to 256 runs), scattered once into their runs, then each run, most
// often small enough for the caches near the processor, is sorted on its
// own (scatters by the next bits, insertion below 16 items) and handed
// over while it is still in the cache. A large map's items thus cross the
// memory about twice, whatever the bits in which their keys differ.
//
// begin() allocates (std::bad_alloc leaves nothing added); the rest never
// fails. The run limits: 16 items (insertion), 256 runs at the top, 2,048
// below.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <utility>
#include <vector>

// The key of a value (not NaN): keys compare as the values do, -0 as 0.
inline std::uint64_t tq_order_key(double v) {
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(v == 0 ? 0.0 : v);
    return bits >> 63 ? ~bits : bits | (std::uint64_t(1) << 63);
}

// The value of a key (-0 comes back as 0).
inline double tq_value_of_key(std::uint64_t key) {
    return std::bit_cast<double>(key >> 63 ? key & ~(std::uint64_t(1) << 63) : ~key);
}

// The allocator of vectors written in full right after they grow: resize()
// leaves the new items as they come instead of writing zeros over them.
template <class T>
struct tq_uninitialized_allocator : std::allocator<T> {
    tq_uninitialized_allocator() noexcept = default;
    template <class U>
    tq_uninitialized_allocator(const tq_uninitialized_allocator<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};
template <class T>
using tq_uninitialized_vector = std::vector<T, tq_uninitialized_allocator<T>>;

class tq_value_sort {
public:
    // A digit takes up to this many bits.
    static constexpr int widest_digit = 11;

    // The bits of a key's offset from the smallest key from `shift` up.
    struct digit {
        std::uint64_t lowest = 0;
        int shift = 0;
        std::size_t runs = 1;
        // The digit of `width` bits, at most, over keys from lowest to
        // highest.
        static digit over(std::uint64_t lowest, std::uint64_t highest, int width);
        std::size_t of(std::uint64_t key) const { return std::size_t((key - lowest) >> shift); }
    };
    // The end of every run (after a count: run r's count at r + 1).
    using run_ends = std::array<std::uint32_t, (std::size_t(1) << widest_digit) + 1>;

    // Room for up to `room` items; the items of an earlier sort are
    // dropped. Throws std::bad_alloc.
    void begin(std::size_t room);
    // An item, while there is room.
    void add(std::uint64_t key, std::uint32_t position) {
        assert(size_ < keys_.size());
        keys_[size_] = key;
        positions_[size_] = position;
        ++size_;
        lowest_ = std::min(lowest_, key);
        highest_ = std::max(highest_, key);
    }
    std::size_t size() const { return size_; }

    // Sorts the items added into sorted_keys and sorted_positions (as long
    // as size()); each range [begin, end) of them, once final, is handed to
    // `sorted` (when given), in order, while it is still in the caches. The
    // items are then dropped.
    void sort(std::span<std::uint64_t> sorted_keys, std::span<std::uint32_t> sorted_positions,
              const std::function<void(std::size_t begin, std::size_t end)>& sorted = {});

private:
    tq_uninitialized_vector<std::uint64_t> keys_;
    tq_uninitialized_vector<std::uint32_t> positions_;
    std::size_t size_ = 0;
    std::uint64_t lowest_ = ~std::uint64_t(0);
    std::uint64_t highest_ = 0;
};
