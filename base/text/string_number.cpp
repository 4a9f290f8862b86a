// Number text of kel_string: the short, fixed and display forms of a
// double, the parsers and the library's own formatter.
#include <locale.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/containers/list_view.h"
#include "base/system/alloc.h"
#include "base/text/c_locale.h"
#include "base/text/string.h"

namespace {

// Every form is printed under the "C" locale, then any ',' is turned into
// '.', so the decimal separator is a point whatever the process locale.
// Room for the widest fixed form (width and precision up to 255 each,
// so at most 512 characters) with its group blanks.
constexpr std::size_t text_room = 1024;

// Prints under the C locale; returns the length written (0 on error).
template <class... A>
std::size_t print(char* out, const char* format_text, A... values) {
    // uselocale changes the locale of the calling thread only, so other threads keep theirs while
    // this one prints. When the "C" locale could not be made, the text is printed under the
    // current one, and the comma loop below then restores the point.
    const locale_t c = kel_c_locale();
    locale_t previous = c ? uselocale(c) : static_cast<locale_t>(0);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    const int n = std::snprintf(out, text_room, format_text, values...);
#pragma GCC diagnostic pop
    if (c) uselocale(previous);
    if (n < 0) {
        out[0] = 0;
        return 0;
    }
    // snprintf answers the length it wanted to write, not what it stored, so the result is cut
    // back to what the bound of text_room lets through.
    std::size_t len = std::size_t(n) < text_room ? std::size_t(n) : text_room - 1;
    for (std::size_t i = 0; i < len; ++i)
        if (out[i] == ',') out[i] = '.';
    return len;
}

// Removes the zeros right of the point at `dot`, and the point when no
// decimal is left.
void strip_zeros(char* text, std::size_t& len, std::size_t dot) {
    while (len > dot + 1 && text[len - 1] == '0') --len;
    // "0.500000" stops at "0.5", but "3.000000" loses all its decimals and would end in a bare
    // point, so the length goes back to the point itself and "3" is left.
    if (len == dot + 1) len = dot;
    text[len] = 0;
}

// Inserts a blank at `position`, then at every third position to the
// left, while the position lies right of the first digit.
void group(char* text, std::size_t& len, std::ptrdiff_t position, std::ptrdiff_t first_digit) {
    // For "1234567.5" the point is at 7 and callers start at 4: the blanks go in at 4 and then at
    // 1, giving "1 234 567.5". Working from right to left keeps the smaller positions valid after
    // each insertion. The index is signed because it runs below zero.
    for (; position >= 0; position -= 3) {
        // A blank at or before the first digit would split off the sign or widen the padding:
        // "-123456.5" becomes "-123 456.5", not "- 123 456.5". A full buffer leaves the blank out.
        if (position <= first_digit || len + 1 >= text_room) continue;
        // The count includes the terminating 0, so the text stays closed after the shift.
        std::memmove(text + position + 1, text + position, len - std::size_t(position) + 1);
        text[position] = ' ';
        ++len;
    }
}

// Passes over the padding blanks of the fixed forms and the sign, and so gives group its left
// limit.
std::ptrdiff_t first_digit_of(const char* text, std::size_t len) {
    for (std::size_t i = 0; i < len; ++i)
        if (text[i] >= '0' && text[i] <= '9') return std::ptrdiff_t(i);
    return std::ptrdiff_t(len);  // none: nothing is grouped
}

// "1.5e+12" becomes "1.5 x 10^12", "1.234e-06" "1.234 x 10^-6".
void rewrite_exponent(char* text, std::size_t& len, std::size_t e) {
    const bool negative = text[e + 1] == '-';
    std::size_t i = e + 1;
    if (text[i] == '-' || text[i] == '+') ++i;
    // The exponent is read as a number and printed again to drop the leading zero that "e-06"
    // carries. Its sign is kept apart and comes back through the choice of format.
    long exponent = 0;
    for (; i < len && text[i] >= '0' && text[i] <= '9'; ++i) exponent = exponent * 10 + (text[i] - '0');
    char tail[32];
    const std::size_t n = print(tail, negative ? " x 10^-%ld" : " x 10^%ld", exponent);
    // Copies the terminating 0 as well, since the new tail replaces everything from the 'e' on.
    std::memcpy(text + e, tail, n + 1);
    len = e + n;
}

// "%g" or "%f" as the C library prints them (std::to_chars with a precision
// gives those very texts, without locale and much faster: sheets print
// millions of values), then the zeros right of the point stripped.
std::size_t short_form(double x, char* out) {
    const double a = std::fabs(x);
    // Fixed notation has six decimals and would lose the digits of small values: 0.00001234 is
    // written "1.234e-05" instead of "0.000012". Zero is kept out by a > 0 and prints as "0".
    const bool general = a > 0 && (a < 0.0001 || a >= 1e10);
    const auto [end, failed] =
        std::to_chars(out, out + text_room - 1, x, general ? std::chars_format::general : std::chars_format::fixed, 6);
    // std::to_chars writes no terminating 0; the one byte held back from its range leaves room for
    // it.
    std::size_t len = failed == std::errc() ? std::size_t(end - out) : 0;
    out[len] = 0;
    const char* dot = std::strrchr(out, '.');
    // With an exponent the last zeros may belong to it: stripping "1.5e+10" would give "1.5e+1".
    if (dot && !std::strchr(out, 'e')) strip_zeros(out, len, std::size_t(dot - out));
    return len;
}

// digits is the room left of the point, decimals the count right of it; the width adds one for the
// point and pads with blanks on the left. With 3 and 2, 12.5 gives " 12.50", while 1234.5 reaches
// 10^3 and gives "1.23e+03".
std::size_t fixed_form(double x, unsigned digits, unsigned decimals, char* out) {
    const double a = std::fabs(x);
    const bool exponent = a > 0 && (a < 0.0001 || a >= std::pow(10.0, double(digits)));
    char format_text[32];
    // The first print builds the format itself, the doubled percent sign leaving a single one: 3
    // and 2 make "%6.2f".
    print(format_text, exponent ? "%%%u.%ue" : "%%%u.%uf", digits + decimals + 1, decimals);
    return print(out, format_text, x);
}

// Rounds to nine significant digits first, then prints, strips and groups. For 1234.5678901, q is
// 10^-5 and the mantissa 123456789, so x becomes 1234.56789 and the text "1 234.56789".
std::size_t display_form(double x, char* out) {
    if (x != 0 && std::isfinite(x)) {
        const double q = std::pow(10.0, std::floor(std::log10(std::fabs(x))) - 8);
        // Nine significant digits: the rounded mantissa lies within ±10^9.
        const double mantissa = std::floor(x / q + 0.5);
        // For the smallest doubles q underflows to 0 and the quotient is infinite; the test then
        // leaves x unrounded and keeps the cast within the range of int32.
        if (std::fabs(mantissa) <= 2147483647.0 && q > 0) x = double(std::int32_t(mantissa)) * q;
    }
    const double a = std::fabs(x);
    // The lower limit is ten times smaller than in short_form: 0.00005 reads "0.00005" here but
    // "5e-05" there.
    std::size_t len = print(out, a > 0 && (a < 0.00001 || a >= 1e10) ? "%g" : "%f", x);
    const std::ptrdiff_t first = first_digit_of(out, len);
    const char* e = std::strrchr(out, 'e');
    const char* dot = std::strrchr(out, '.');
    if (e) {
        rewrite_exponent(out, len, std::size_t(e - out));
    } else if (dot) {
        const std::size_t at = std::size_t(dot - out);
        strip_zeros(out, len, at);
        group(out, len, std::ptrdiff_t(at) - 3, first);
    }
    return len;
}

// Keeps the trailing zeros, unlike display_form. The blanks add to the field width: 1234567.5 with
// 8 and 2 is padded to 11 characters, and " 1 234 567.50" has 13.
std::size_t display_fixed_form(double x, unsigned digits, unsigned decimals, char* out) {
    std::size_t len = fixed_form(x, digits, decimals, out);
    const std::ptrdiff_t first = first_digit_of(out, len);
    const char* e = std::strrchr(out, 'e');
    const char* dot = std::strrchr(out, '.');
    if (e)
        rewrite_exponent(out, len, std::size_t(e - out));
    else if (dot)
        group(out, len, std::ptrdiff_t(dot - out) - 3, first);
    else
        group(out, len, std::ptrdiff_t(len) - 3, first);
    return len;
}

// The detour through a string in charset 3 lets append bring the text into the target's charset,
// so the target keeps its own.
bool append_ascii(kel_string* target, const char* text) {
    kel_owned<kel_string> piece = kel_make<kel_string>();
    return piece && piece->set_text(text, 3) && target->append(piece.get());
}

// Skips the blanks and reads the sign; false when the text cannot be
// parsed at all.
bool parse_start(const std::uint32_t* units, std::uint32_t length, std::uint32_t& i, bool& negative) {
    // A string without storage has null units, so this test must come before the first read.
    if (!units || length == 0) return false;
    i = 0;
    while (i < length && units[i] == 32) ++i;
    negative = false;
    // Blanks after the sign are not skipped, so "- 5" fails later for want of a digit.
    if (i < length && (units[i] == '-' || units[i] == '+')) negative = units[i++] == '-';
    return true;
}

inline bool is_digit(std::uint32_t u) { return u >= '0' && u <= '9'; }

// Reads digits up to the limit; false on overflow or without a digit.
bool parse_digits(const std::uint32_t* units, std::uint32_t length, std::uint32_t i, std::uint32_t limit,
                  std::uint32_t& value) {
    std::uint32_t v = 0;
    bool any = false;
    for (; i < length && is_digit(units[i]); ++i) {
        const std::uint32_t digit = units[i] - '0';
        // Tested before multiplying, so v cannot wrap. With limit 2147483647 and v at 214748364, a
        // next digit of 7 passes and 8 is refused.
        if (v > limit / 10 || (v == limit / 10 && digit > limit % 10)) return false;
        v = v * 10 + digit;
        any = true;
    }
    // What follows the digits is not looked at: "12abc" reads as 12, while "abc" or a lone sign
    // fails here.
    if (!any) return false;
    value = v;
    return true;
}

}  // namespace

// Plain %ld writes neither a decimal separator nor group marks, so no change of locale is needed
// here.
bool kel_string::set_long(std::int32_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "%ld", long(value));
    return set_text(text, 3);
}

bool kel_string::set_ulong(std::uint32_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(value));
    return set_text(text, 3);
}

// short_form takes text_room as the size of its output, so the buffer must not be smaller.
bool kel_string::set_double(double value) {
    char text[text_room];
    short_form(value, text);
    return set_text(text, 3);
}

bool kel_string::set_double_fixed(double value, std::uint8_t digits, std::uint8_t decimals) {
    char text[text_room];
    fixed_form(value, digits, decimals, text);
    return set_text(text, 3);
}

bool kel_string::set_double_grouped(double value) {
    char text[text_room];
    display_form(value, text);
    return set_text(text, 3);
}

bool kel_string::set_double_grouped_fixed(double value, std::uint8_t digits, std::uint8_t decimals) {
    char text[text_room];
    display_fixed_form(value, digits, decimals, text);
    return set_text(text, 3);
}

// The append forms print as their set counterparts do but finish in append_ascii, because set_text
// would replace the text already there.
bool kel_string::append_long(std::int32_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "%ld", long(value));
    return append_ascii(this, text);
}

bool kel_string::append_ulong(std::uint32_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(value));
    return append_ascii(this, text);
}

bool kel_string::append_double(double value) {
    char text[text_room];
    short_form(value, text);
    return append_ascii(this, text);
}

bool kel_string::append_double_fixed(double value, std::uint8_t digits, std::uint8_t decimals) {
    char text[text_room];
    fixed_form(value, digits, decimals, text);
    return append_ascii(this, text);
}

bool kel_string::append_double_grouped(double value) {
    char text[text_room];
    display_form(value, text);
    return append_ascii(this, text);
}

bool kel_string::parse_long(std::int32_t& value) const {
    std::uint32_t i;
    bool negative;
    if (!parse_start(code_units(), length(), i, negative)) return false;
    std::uint32_t v;
    // The negative range reaches one further, so "-2147483648" is accepted and "2147483648" is
    // not.
    if (!parse_digits(code_units(), length(), i, negative ? 2147483648u : 2147483647u, v)) return false;
    // Negated in 64 bits, because 2147483648 has no positive int32 form.
    value = negative ? std::int32_t(-std::int64_t(v)) : std::int32_t(v);
    return true;
}

bool kel_string::parse_ulong(std::uint32_t& value) const {
    std::uint32_t i;
    bool negative;
    if (!parse_start(code_units(), length(), i, negative)) return false;
    // Any minus sign is refused, even in "-0"; a plus sign is accepted.
    if (negative) return false;
    std::uint32_t v;
    if (!parse_digits(code_units(), length(), i, 4294967295u, v)) return false;
    value = v;
    return true;
}

bool kel_string::parse_double(double& value) const {
    const std::uint32_t* u = code_units();
    const std::uint32_t n = length();
    std::uint32_t i;
    bool negative;
    if (!parse_start(u, n, i, negative)) return false;
    // The accepted prefix is copied as plain ASCII (point as separator) and
    // converted by the C library under the "C" locale, which rounds
    // correctly.
    char* text = static_cast<char*>(kel_alloc::allocate(std::size_t(n) + 8));
    if (!text) return false;
    std::size_t k = 0;
    // A sign is written even when the text has none, so the copy can outgrow the source by this
    // character and the terminating 0; the allocation allows for both.
    text[k++] = negative ? '-' : '+';
    std::uint32_t integer_digits = 0;
    for (; i < n && is_digit(u[i]); ++i, ++integer_digits) text[k++] = char(u[i]);
    // A digit is required before the separator and, once there is a separator, after it too: ".5"
    // and "5." are both refused.
    bool ok = integer_digits > 0;
    if (ok && i < n && (u[i] == '.' || u[i] == ',')) {
        text[k++] = '.';
        ++i;
        std::uint32_t decimals = 0;
        for (; i < n && is_digit(u[i]); ++i, ++decimals) text[k++] = char(u[i]);
        ok = decimals > 0;
    }
    if (ok && i < n && (u[i] == 'e' || u[i] == 'E')) {
        text[k++] = 'e';
        ++i;
        if (i < n && (u[i] == '-' || u[i] == '+')) text[k++] = char(u[i++]);
        // c + the exponent read so far may not pass 308, whatever the
        // exponent's sign.
        const std::uint64_t c = integer_digits - 1;
        std::uint64_t exponent = 0;
        // An 'e' after the number must be followed by digits, so "5e" is refused rather than read
        // as 5. For the limit, "12345e304" has c = 4 and passes with 308, "12345e305" does not;
        // "1e-309" is refused as well.
        ok = c <= 308 && i < n && is_digit(u[i]);
        for (; ok && i < n && is_digit(u[i]); ++i) {
            exponent = exponent * 10 + (u[i] - '0');
            text[k++] = char(u[i]);
            // Ending the loop at the first excess also keeps a long run of exponent digits from
            // overflowing the sum.
            ok = c + exponent <= 308;
        }
    }
    double result = 0;
    if (ok) {
        text[k] = 0;
        const locale_t c = kel_c_locale();
        result = c ? strtod_l(text, nullptr, c) : std::strtod(text, nullptr);
        // The exponent rule lets values up to 9.99...e308 through: one
        // beyond the largest double is refused, never read as infinity.
        ok = std::isfinite(result);
    }
    // Released before the result is judged, so both outcomes free the copy.
    kel_alloc::release(text);
    if (!ok) return false;
    value = result;
    return true;
}

bool format(kel_string* target, const kel_string* pattern, std::initializer_list<kel_arg> args) {
    // The target is emptied before the pattern is checked, so a null pattern still clears it. Its
    // charset stays and decides how the rest is read.
    if (!target || !target->set_length(0)) return false;
    if (!pattern) return false;
    // The conversion works in place, so it is done on a copy and the caller's pattern keeps its
    // charset.
    kel_owned<kel_string> copy = kel_make<kel_string>();
    if (!copy || !copy->assign(pattern)) return false;
    copy->convert_to_charset(target->charset_id());
    // Empty pieces must be kept, since one between two percent signs is how "%%" shows up below.
    kel_list* pieces = copy->split_by_code_unit('%', target->charset_id(), true);
    copy.reset();
    if (!pieces) return false;

    const kel_arg* next = args.begin();
    // Arguments are used up in order, one for each directive, also when the type does not fit and
    // nothing is written.
    auto take = [&]() -> const kel_arg* { return next != args.end() ? next++ : nullptr; };
    char text[text_room];
    bool first = true;
    for (kel_list_node* node = pieces->first_node(); node; node = pieces->next_node(node)) {
        kel_string* piece = kel_list_item<kel_string>(node);
        // The first piece stands before any percent sign, so it is plain text even when it begins
        // with a directive letter: in "d%d" only the second d takes an argument.
        if (first) {
            first = false;
            target->append(piece);
            continue;
        }
        const std::uint32_t c = piece->get_code_unit(1);
        bool directive = true;
        switch (c) {
            case 's': {
                const kel_arg* a = take();
                if (a && a->type == kel_arg::kind::string && a->string)
                    target->append(a->string);
                else if (a && a->type == kel_arg::kind::text && a->text && *a->text)
                    append_ascii(target, a->text);
                break;
            }
            case 'd': {
                const kel_arg* a = take();
                if (a && a->is_number()) {
                    // Unsigned arguments are printed from their own field, so a value above the
                    // signed range does not turn negative.
                    if (a->type == kel_arg::kind::unsigned_integer)
                        std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(a->unsigned_integer));
                    else
                        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(a->as_integer()));
                    append_ascii(target, text);
                }
                break;
            }
            case 'u': {
                const kel_arg* a = take();
                if (a && a->is_number()) {
                    std::uint64_t v = a->as_unsigned();
                    // A negative integer is folded to 32 bits: -1 prints as 4294967295.
                    if (a->type == kel_arg::kind::integer && a->integer < 0) v = std::uint32_t(a->integer);
                    std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(v));
                    append_ascii(target, text);
                }
                break;
            }
            case 'f':
            case 'F': {
                const kel_arg* a = take();
                if (a && a->is_number()) {
                    if (c == 'f')
                        short_form(a->as_real(), text);
                    else
                        display_form(a->as_real(), text);
                    append_ascii(target, text);
                }
                break;
            }
            default:
                directive = false;
        }
        if (directive) {
            // The text after the letter is copied from position 2 to the end. A piece of one unit
            // has no position 2, so the range would not be valid.
            if (piece->length() > 1) {
                kel_owned<kel_string> rest(piece->new_substring(2, 0));
                if (rest) target->append(rest.get());
            }
        } else if (piece->length() > 0) {
            target->append(piece);
        } else if (node != pieces->last_node()) {
            // "a%%b" splits into "a", "" and "b"; the empty middle piece puts the percent sign
            // back and gives "a%b".
            target->append_code_unit('%', target->charset_id());
        }
    }
    // The list and its pieces belong to this function; the pieces go first, while the list can
    // still reach them.
    kel_discard_items<kel_string>(pieces);
    kel_object::discard(pieces);
    return true;
}

// Made once, at the first call, and kept for the life of the process. It is null when newlocale
// fails, and print and parse_double then work under the current locale.
locale_t kel_c_locale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return locale;
}
