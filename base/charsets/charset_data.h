// The data of the seven built-in charsets: which code point each own code
// stands for, and the character rules (classes, case partners, base
// letters) that give every entry its flags and maps.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kel_charset_data {

// Marks an own code that its charset does not define.
constexpr std::int32_t none = -2;

// Entries of the tables of ids 1 to 7, the end marker included.
constexpr std::uint16_t entry_counts[7] = {380, 257, 252, 257, 256, 182, 257};

// Code point of each own code 0..255 of the charsets of ids 2 to 7 (row
// id - 2); `none` where the charset has no character.
extern const std::int32_t byte_codes[6][256];

// The code points of the "unicode" charset as ascending ranges; together
// they are exactly the code points that one of the other six defines.
struct code_range {
    std::uint32_t first;
    std::uint32_t last;
};
extern const code_range unicode_ranges[];
extern const std::size_t unicode_range_count;

enum : std::uint8_t {
    flag_letter = 1,
    flag_digit = 2,
    flag_blank = 4,
    flag_punctuation = 8,
};

// Character rules, for the code points of the "unicode" charset. A code
// point has at most one flag. The case maps give the simple upper- and
// lower-case partner (the code point itself when there is none), even when
// the partner is outside the charsets; the base letter is the first code
// point of the canonical decomposition, or the code point itself.
std::uint8_t flags_of(std::uint32_t code_point);
std::uint32_t upper_of(std::uint32_t code_point);
std::uint32_t lower_of(std::uint32_t code_point);
std::uint32_t base_of(std::uint32_t code_point);

}  // namespace kel_charset_data
