#include "modules/operations/quant/quant_value_sort.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// Runs of up to this many items are sorted by insertion.
constexpr std::size_t insertion_items = 16;

// Stable: an item moves only past greater keys.
void insertion_sort(std::uint64_t* keys, std::uint32_t* positions, std::size_t n) {
    for (std::size_t i = 1; i < n; ++i) {
        const std::uint64_t key = keys[i];
        if (keys[i - 1] <= key) continue;
        const std::uint32_t position = positions[i];
        std::size_t j = i;
        do {
            keys[j] = keys[j - 1];
            positions[j] = positions[j - 1];
            --j;
        } while (j > 0 && keys[j - 1] > key);
        keys[j] = key;
        positions[j] = position;
    }
}

using digit = tq_value_sort::digit;
using run_ends = tq_value_sort::run_ends;

// The digit over the items' keys, `width` bits at most; no runs when all
// keys are equal.
digit digit_of(const std::uint64_t* keys, std::size_t n, int width) {
    std::uint64_t lowest = keys[0];
    std::uint64_t highest = keys[0];
    for (std::size_t i = 1; i < n; ++i) {
        lowest = std::min(lowest, keys[i]);
        highest = std::max(highest, keys[i]);
    }
    if (lowest == highest) return {lowest, 0, 0};
    return digit::over(lowest, highest, width);
}

// Scatters the counted items by their digit into `to`, in order within
// each run; ends[r] is then the end of run r.
void scatter_counted(const std::uint64_t* keys, const std::uint32_t* positions, std::size_t n, const digit& d,
                     std::uint64_t* to_keys, std::uint32_t* to_positions, run_ends& ends) {
    for (std::size_t r = 1; r <= d.runs; ++r) ends[r] += ends[r - 1];
    const digit by = d;  // held in registers: the stores below may alias d
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t to = ends[by.of(keys[i])]++;
        to_keys[to] = keys[i];
        to_positions[to] = positions[i];
    }
}

void scatter(const std::uint64_t* keys, const std::uint32_t* positions, std::size_t n, const digit& d,
             std::uint64_t* to_keys, std::uint32_t* to_positions, run_ends& ends) {
    std::fill_n(ends.begin(), d.runs + 1, 0u);
    const digit by = d;
    for (std::size_t i = 0; i < n; ++i) ++ends[by.of(keys[i]) + 1];
    scatter_counted(keys, positions, n, d, to_keys, to_positions, ends);
}

// Sorts by insertion while copying into `to`: each item moves only past
// greater keys.
void insertion_sort_into(const std::uint64_t* keys, const std::uint32_t* positions, std::size_t n,
                         std::uint64_t* to_keys, std::uint32_t* to_positions) {
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t key = keys[i];
        std::size_t j = i;
        for (; j > 0 && to_keys[j - 1] > key; --j) {
            to_keys[j] = to_keys[j - 1];
            to_positions[j] = to_positions[j - 1];
        }
        to_keys[j] = key;
        to_positions[j] = positions[i];
    }
}

// About four items a run: fewer runs to count and walk, short insertions.
int in_cache_width(std::size_t n) { return std::min(tq_value_sort::widest_digit, int(std::bit_width(n)) - 2); }

// Which room ends with the sorted items: their own, or the other.
enum class sorted_into : bool { own, other };

// Sorts the items in their room through the other room of as many items,
// leaving them sorted in the room `into` names. The runs of a scatter into
// the other room are sorted back into the own room and the other way, so
// that no pass only copies.
void sort_rooms(std::uint64_t* keys, std::uint32_t* positions, std::size_t n, std::uint64_t* other_keys,
                std::uint32_t* other_positions, sorted_into into) {
    const bool to_other = into == sorted_into::other;
    if (n <= insertion_items) {
        if (to_other)
            insertion_sort_into(keys, positions, n, other_keys, other_positions);
        else
            insertion_sort(keys, positions, n);
        return;
    }
    const digit d = digit_of(keys, n, in_cache_width(n));
    if (d.runs == 0) {
        if (to_other) {
            std::copy_n(keys, n, other_keys);
            std::copy_n(positions, n, other_positions);
        }
        return;
    }
    run_ends ends;
    scatter(keys, positions, n, d, other_keys, other_positions, ends);
    // Each run now lies in the other room: it ends where `into` says, seen
    // from that room.
    const sorted_into run_into = to_other ? sorted_into::own : sorted_into::other;
    std::size_t begin = 0;
    for (std::size_t r = 0; r < d.runs; ++r) {
        const std::size_t end = ends[r];
        const std::size_t m = end - begin;
        if (m <= insertion_items && to_other)
            insertion_sort(other_keys + begin, other_positions + begin, m);
        else if (m <= insertion_items)
            insertion_sort_into(other_keys + begin, other_positions + begin, m, keys + begin, positions + begin);
        else
            sort_rooms(other_keys + begin, other_positions + begin, m, keys + begin, positions + begin, run_into);
        begin = end;
    }
}

}  // namespace

tq_value_sort::digit tq_value_sort::digit::over(std::uint64_t lowest, std::uint64_t highest, int width) {
    const std::uint64_t span = highest - lowest;
    const int shift = std::max(0, int(std::bit_width(span)) - width);
    return {lowest, shift, std::size_t(span >> shift) + 1};
}

void tq_value_sort::begin(std::size_t room) {
    size_ = 0;
    lowest_ = ~std::uint64_t(0);
    highest_ = 0;
    keys_.resize(room);
    positions_.resize(room);
}

void tq_value_sort::sort(std::span<std::uint64_t> sorted_keys, std::span<std::uint32_t> sorted_positions,
                         const std::function<void(std::size_t begin, std::size_t end)>& sorted) {
    const std::size_t n = size_;
    size_ = 0;
    if (n == 0) return;
    // Up to 256 runs: the ends of as many runs in two arrays, where the
    // scatter writes, stay in the first-level cache. Small sets take fewer.
    constexpr int widest_top_digit = 8;
    const int width = std::clamp(int(std::bit_width(n)) - 2, 1, widest_top_digit);
    const digit top = digit::over(lowest_, highest_, width);
    run_ends ends;
    scatter(keys_.data(), positions_.data(), n, top, sorted_keys.data(), sorted_positions.data(), ends);
    // The items' own room is free: each run is sorted with its start as
    // scratch, which stays in the cache from run to run.
    std::size_t begin = 0;
    for (std::size_t r = 0; r < top.runs; ++r) {
        const std::size_t end = ends[r];
        if (end == begin) continue;
        sort_rooms(sorted_keys.data() + begin, sorted_positions.data() + begin, end - begin, keys_.data(),
                   positions_.data(), sorted_into::own);
        if (sorted) sorted(begin, end);
        begin = end;
    }
}
