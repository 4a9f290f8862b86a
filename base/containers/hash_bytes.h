// A 64-bit hash of a run of bytes for the program's own open tables: eight
// bytes a step, every bit of the result mixed, so that tables may take
// their slot from the low bits and a tag or a part from the high ones.
// Not for anything stored or exchanged: the values may change between
// versions.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

[[nodiscard]] inline std::uint64_t kel_hash_bytes(std::string_view bytes) {
    constexpr std::uint64_t k = 0x9E3779B97F4A7C15ull;
    std::uint64_t h = k ^ bytes.size();
    const char* p = bytes.data();
    std::size_t n = bytes.size();
    for (; n >= 8; p += 8, n -= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        h = (h ^ word) * k;
        h ^= h >> 31;
    }
    if (n > 0) {
        std::uint64_t word = 0;
        std::memcpy(&word, p, n);
        h = (h ^ word) * k;
    }
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    return h ^ (h >> 32);
}
