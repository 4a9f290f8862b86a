/*
 * Scans numbers out of attribute text through an index that the caller owns and the functions move
 * forward. read_number works on a copy of that index and stores it back only on success, so after
 * a failed read the caller still stands at the same character. number_list alternates read_number
 * with skip_separators until a read fails, and leading_number makes a single attempt after the
 * blanks.
 */
#include "mapfiles/readers/svg_numbers.h"

#include <charconv>
#include <cmath>

namespace kel_svg_numbers {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

void skip_separators(std::string_view text, std::size_t& at) {
    while (at < text.size() && is_blank(text[at])) ++at;
    // One comma is taken per gap: in "1,,2" the second comma stays, the next read_number fails on
    // it and number_list returns just 1.
    if (at < text.size() && text[at] == ',') {
        ++at;
        while (at < text.size() && is_blank(text[at])) ++at;
    }
}

bool read_number(std::string_view text, std::size_t& at, double& value) {
    std::size_t i = at;
    const std::size_t n = text.size();
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const std::size_t mantissa = i;
    std::size_t digits = 0;
    while (i < n && is_digit(text[i])) ++i, ++digits;
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && is_digit(text[i])) ++i, ++digits;
    }
    if (digits == 0) return false;
    // i moves past the exponent only when a digit is found: in "1em" j stops at the m, i stays
    // behind the 1, and the unit is left unread.
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < n && (text[j] == '+' || text[j] == '-')) ++j;
        if (j < n && is_digit(text[j])) {
            while (j < n && is_digit(text[j])) ++j;
            i = j;
        }
    }
    // from_chars takes no leading '+': the mantissa is passed without its
    // sign. A value out of the range of doubles is no number.
    double parsed = 0;
    const auto result = std::from_chars(text.data() + mantissa, text.data() + i, parsed);
    if (result.ec != std::errc()) return false;
    if (result.ptr != text.data() + i) return false;
    if (!std::isfinite(parsed)) return false;
    value = negative ? -parsed : parsed;
    at = i;
    return true;
}

bool read_flag(std::string_view text, std::size_t& at, double& value) {
    if (at >= text.size() || (text[at] != '0' && text[at] != '1')) return false;
    value = text[at] == '1' ? 1.0 : 0.0;
    ++at;
    return true;
}

double leading_number(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && is_blank(text[at])) ++at;
    double value = 0;
    return read_number(text, at, value) ? value : 0.0;
}

std::vector<double> number_list(std::string_view text) {
    std::vector<double> numbers;
    std::size_t at = 0;
    while (at < text.size() && is_blank(text[at])) ++at;
    double value = 0;
    while (at < text.size() && read_number(text, at, value)) {
        numbers.push_back(value);
        skip_separators(text, at);
    }
    return numbers;
}

}  // namespace kel_svg_numbers
