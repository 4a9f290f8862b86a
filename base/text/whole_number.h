// Whole-text reading of the counts users type into panels: the text,
// blanks around it aside, must be decimal digits only ("6", " 12 "), so
// that "2.5", "-3", "90abc" or "" are no count.
#pragma once

#include <cstdint>
#include <string_view>

// The count the text holds; false (value unchanged) when the text is no
// whole unsigned decimal number or does not fit 32 bits.
[[nodiscard]] bool kel_parse_whole_ulong(std::string_view text, std::uint32_t& value);
