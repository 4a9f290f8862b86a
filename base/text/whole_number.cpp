/*
 * Trims both ends, requires a digit at each remaining place and leaves the conversion to
 * kel_string::parse_ulong.
 */
#include "base/text/whole_number.h"

#include <cctype>
#include <string>

#include "base/text/string.h"

bool kel_parse_whole_ulong(std::string_view text, std::uint32_t& value) {
    std::size_t a = 0;
    std::size_t b = text.size();
    while (a < b && std::isspace(static_cast<unsigned char>(text[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(text[b - 1]))) --b;
    if (a == b) return false;
    for (std::size_t i = a; i < b; ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    // A string_view need not be zero-terminated, so a std::string copy supplies the terminator.
    const kel_string digits(std::string(text.substr(a, b - a)).c_str());
    return digits.parse_ulong(value);
}
