// Numbers as SVG attributes write them: an optional sign, digits with at
// most one decimal point (at least one digit), and an exponent only when
// "e" or "E" is followed by an optional sign and a digit. So "10-20" is two
// numbers, "1e-5" one, ".5.5" two (0.5 and 0.5) and "1em" the number 1
// followed by text. Separators are blanks (space, tab, CR, LF) and commas.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace kel_svg_numbers {

inline bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Skips blanks and at most one comma between blanks.
void skip_separators(std::string_view text, std::size_t& at);

// Reads the number starting exactly at `at` (no separators skipped); on
// success `at` is past it. False, `at` unchanged, when no number starts
// there or it is not finite.
[[nodiscard]] bool read_number(std::string_view text, std::size_t& at, double& value);

// Reads an arc flag ("0" or "1"), which needs no separator after it.
[[nodiscard]] bool read_flag(std::string_view text, std::size_t& at, double& value);

// The leading number of an attribute value (blanks around it, a unit or
// other text after it ignored), or 0 when there is none.
double leading_number(std::string_view text);

// Every number of a list separated by blanks or commas, up to the first
// text that is not a number.
std::vector<double> number_list(std::string_view text);

}  // namespace kel_svg_numbers
