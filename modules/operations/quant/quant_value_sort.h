// The sort of the values to class: each value as a 64-bit key that orders
// as the doubles compare (-0 and 0 alike), with the map position it came
// from; items of equal keys keep the order they were added in, as
// std::stable_sort keeps it.
//
// A most-significant-digit radix sort that works in the caches: the items
// are counted by the top bits of their key's offset from the smallest key
// as they are added (up to 2,048 runs), scattered once into their runs,
// then each run, small enough for the first-level cache, is sorted on its
// own (smaller scatters by the next bits, insertion below 16 items) and
// handed over while it is still in the cache. A large map's items thus
// cross the memory about twice, whatever the bits in which their keys
// differ.
//
// begin() allocates (std::bad_alloc leaves nothing added); the rest never
// fails.
#pragma once

#include <array>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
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

    // Room for `count` items whose keys lie from lowest to highest; the
    // items of an earlier sort are dropped. Throws std::bad_alloc.
    void begin(std::uint64_t lowest, std::uint64_t highest, std::size_t count);
    // An item, its key within the bounds given to begin(), while there is
    // room.
    void add(std::uint64_t key, std::uint32_t position) {
        assert(size_ < keys_.size() && key >= top_.lowest && top_.of(key) < top_.runs);
        keys_[size_] = key;
        positions_[size_] = position;
        ++size_;
        ++ends_[top_.of(key) + 1];
    }
    std::size_t size() const { return size_; }

    // Sorts the items added into sorted_keys and sorted_positions (as long
    // as size()); each range [begin, end) of them, once final, is handed to
    // `sorted` (when given), in order, while it is still in the caches. The
    // items are then dropped.
    void sort(std::span<std::uint64_t> sorted_keys, std::span<std::uint32_t> sorted_positions,
              const std::function<void(std::size_t begin, std::size_t end)>& sorted = {});

private:
    std::vector<std::uint64_t> keys_;
    std::vector<std::uint32_t> positions_;
    std::size_t size_ = 0;
    digit top_;
    run_ends ends_{};
};
