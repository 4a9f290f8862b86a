/*
 * Checks numbers turned into text and read back: a short form, a display form with grouped digits
 * and powers of ten, fixed widths, integers, and patterns filled by format. Small wrappers write a
 * value into a fresh string and return its text. That text is compared with worked rows, with
 * tables read from fixtures, or with what the C library prints for the same value. Parsing is also
 * tested for what it refuses, when the caller's variable must keep its old value. A locale with a
 * decimal comma must not change any of the forms tried under it.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "base/text/string.h"
#include "tests/base/text/string_test_support.h"
#include "tests/support/fixtures.h"

namespace {

using string_test::str;
using string_test::text_of;

std::string short_form(double x) {
    kel_string s;
    EXPECT_TRUE(s.set_double(x));
    // A string that had no text takes charset 3 from the number; appending, tested further down,
    // keeps the charset already there.
    EXPECT_EQ(s.charset_id(), 3);
    return text_of(s);
}

std::string display_form(double x) {
    kel_string s;
    EXPECT_TRUE(s.set_double_grouped(x));
    return text_of(s);
}

// The field is digits + decimals + 1 wide, the one being the point: 3 and 2 give "%6.2f". Both
// counts are narrowed to 8 bits, so a test must stay within 0 to 255; 256 would silently become 0.
std::string fixed_form(double x, int digits, int decimals) {
    kel_string s;
    EXPECT_TRUE(s.set_double_fixed(x, std::uint8_t(digits), std::uint8_t(decimals)));
    return text_of(s);
}

// Grouping blanks come on top of the padded field: 1234.5 with 6 and 2 is first padded to nine
// characters, and the blank after the 1 makes ten.
std::string display_fixed_form(double x, int digits, int decimals) {
    kel_string s;
    EXPECT_TRUE(s.set_double_grouped_fixed(x, std::uint8_t(digits), std::uint8_t(decimals)));
    return text_of(s);
}

std::string printed(const char* format_text, double x) {
    // The widest pattern used here has a field of 511, which with the terminator fills these 512
    // bytes exactly. A wider one would be cut.
    char text[512];
    std::snprintf(text, sizeof text, format_text, x);
    return text;
}

// Runs a block under a locale whose decimal separator is a comma; false
// when no such locale is installed.
struct comma_locale {
    comma_locale() {
        // setlocale returns null and changes nothing for a name it does not know, so trying names
        // in turn is harmless; the first one accepted is kept.
        for (const char* name : {"fr_FR.UTF-8", "fr_FR.utf8", "de_DE.UTF-8", "de_DE.utf8", "fr_FR", "de_DE"})
            if (std::setlocale(LC_NUMERIC, name)) {
                active = true;
                return;
            }
    }
    // Runs on a skipped test as well, so the tests that follow print with a point again.
    ~comma_locale() { std::setlocale(LC_NUMERIC, "C"); }
    bool active = false;
};

TEST(NumberText, ShortAndDisplayFormsOfTheWorkedExamples) {
    struct row {
        double value;
        // From 0.0001 up to below 1e10 this is six decimals with trailing zeros stripped, so
        // 0.0001234 becomes 0.000123. Outside that range it is the "%g" text, as for 1e-5.
        const char* short_text;
        // Plain notation reaches lower than in the short form: 0.00001 is written out, 0.0000099
        // is not. Large values are rounded to nine significant digits, so 1234567.891 loses its
        // last decimal and 999999999.6 becomes 1 000 000 000.
        const char* display_text;
    } rows[] = {
        {0, "0", "0"},
        {3, "3", "3"},
        {12.5, "12.5", "12.5"},
        {100, "100", "100"},
        {-0.5, "-0.5", "-0.5"},
        {0.0001, "0.0001", "0.0001"},
        {0.0001234, "0.000123", "0.000123"},
        {1e-5, "1e-05", "0.00001"},
        {0.00002, "2e-05", "0.00002"},
        {0.0000099, "9.9e-06", "9.9 x 10^-6"},
        {0.000001234, "1.234e-06", "1.234 x 10^-6"},
        {0.1, "0.1", "0.1"},
        {123456.789, "123456.789", "123 456.789"},
        {-1234.5, "-1234.5", "-1 234.5"},
        {1234567.1234567, "1234567.123457", "1 234 567.12"},
        {1234567.891, "1234567.891", "1 234 567.89"},
        {123.456789012, "123.456789", "123.456789"},
        {999999999.6, "999999999.6", "1 000 000 000"},
        {9999999999.9, "9999999999.9", "1 x 10^10"},
        {1e10, "1e+10", "1 x 10^10"},
        {2e10, "2e+10", "2 x 10^10"},
        {1.5e12, "1.5e+12", "1.5 x 10^12"},
        {1e300, "1e+300", "1 x 10^300"},
        {-1e300, "-1e+300", "-1 x 10^300"},
    };
    for (const row& r : rows) {
        EXPECT_EQ(short_form(r.value), r.short_text) << r.value;
        EXPECT_EQ(display_form(r.value), r.display_text) << r.value;
    }
    // The short form is the C library's text: "%f" stripped, or "%g".
    EXPECT_EQ(printed("%f", 9999999999.9), "9999999999.900000");
    EXPECT_EQ(printed("%g", 0.00008), short_form(0.00008));
    EXPECT_EQ(printed("%g", 1e300), short_form(1e300));
    // Negative zero keeps the sign the C library prints.
    EXPECT_EQ(short_form(-0.0), "-0");
}

// Every value of the reference table (written by gen_number_forms.py from
// its own implementation of the forms) gives the same two texts.
TEST(NumberText, FormsAgreeWithTheReferenceTable) {
    std::ifstream in(ostrel_test::fixture_file("number_text/number_forms.txt"));
    ASSERT_TRUE(in) << "missing fixture";
    std::string line;
    int rows = 0;
    while (std::getline(in, line)) {
        // Each line has three fields set apart by tabs: the value, its short form and its display
        // form.
        std::istringstream fields(line);
        std::string hex, short_text, display_text;
        std::getline(fields, hex, '\t');
        std::getline(fields, short_text, '\t');
        std::getline(fields, display_text, '\t');
        // strtod also reads hexadecimal floating text, which can carry a double without decimal
        // rounding.
        const double x = std::strtod(hex.c_str(), nullptr);
        EXPECT_EQ(short_form(x), short_text) << hex;
        EXPECT_EQ(display_form(x), display_text) << hex;
        ++rows;
    }
    // Guards against a fixture that is empty or cut short, with which the loop would pass after
    // checking little or nothing.
    EXPECT_GT(rows, 300);
}

// The short form over values of every magnitude, halfway cases near the
// sixth decimal and the edges of the "%g" ranges: the C library's "%f" or
// "%g" text, stripped, each time.
TEST(NumberText, ShortFormsAreTheCLibrarysTexts) {
    // Zero is kept out of the "%g" case by a > 0, so it prints as "0.000000" and is stripped to
    // "0".
    auto expected = [](double x) {
        const double a = std::fabs(x);
        std::string t = printed(a > 0 && (a < 0.0001 || a >= 1e10) ? "%g" : "%f", x);
        // Only a text with a point and no exponent may be stripped; otherwise "1e+10" would lose
        // its last zero. "3.000000" first becomes "3." and then "3".
        if (t.find('e') == std::string::npos && t.find('.') != std::string::npos) {
            while (t.back() == '0') t.pop_back();
            if (t.back() == '.') t.pop_back();
        }
        return t;
    };
    // A fixed start value makes every run test the same numbers. It must not be zero, because the
    // shifts and xors below would then give zero for ever.
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    auto next = [&state] {
        state ^= state << 13, state ^= state >> 7, state ^= state << 17;
        return state;
    };
    std::vector<double> values = {
        0.0001,   0.00009999999999, 1e10,   9999999999.9999995,    0.0000005, 0.0000015, 0.0000025, 2.5e-7, 1.0000005,
        123.4565, -0.0000005,       5e-324, 1.7976931348623157e308};
    for (int i = 0; i < 200000; ++i) {
        const std::uint64_t bits = next();
        // Gives 0 to 9.999999 in steps of a millionth; the exponent runs from -20 to 19 and the
        // top bit sets the sign.
        const double mantissa = double(bits % 10000000) / 1000000.0;
        const int exponent = int((bits >> 32) % 40) - 20;
        values.push_back((bits >> 63 ? -1 : 1) * mantissa * std::pow(10.0, exponent));
    }
    // The quotient moves in steps of 0.0000005, so with an even numerator the sum has a 5 as its
    // seventh decimal: 1000000 gives 0.5000005. How it rounds then depends on the double actually
    // stored.
    for (int i = 0; i < 20000; ++i) values.push_back(double(next() % 2000000) / 2000000.0 + 0.5e-6);  // halfway
    // Counts all mismatches but prints only the first five, with 17 digits, enough to identify a
    // double exactly.
    int differing = 0;
    for (double x : values)
        if (short_form(x) != expected(x) && ++differing <= 5) ADD_FAILURE() << printed("%.17g", x);
    EXPECT_EQ(differing, 0);
}

TEST(NumberText, FixedForms) {
    EXPECT_EQ(fixed_form(3.14159, 3, 2), "  3.14");
    // Five digits before the point do not fit the three allowed, so the text changes to exponent
    // form with the same two decimals.
    EXPECT_EQ(fixed_form(12345, 3, 2), "1.23e+04");
    EXPECT_EQ(fixed_form(12345, 3, 2), printed("%6.2e", 12345));
    EXPECT_EQ(fixed_form(0, 3, 2), "  0.00");
    EXPECT_EQ(fixed_form(-0.5, 2, 3), "-0.500");
    EXPECT_EQ(fixed_form(1e-5, 3, 2), "1.00e-05");
    // With no digits allowed before the point, even 1 goes to exponent form.
    EXPECT_EQ(fixed_form(1, 0, 0), "1e+00");

    EXPECT_EQ(display_fixed_form(1234.5, 6, 2), "  1 234.50");
    EXPECT_EQ(display_fixed_form(1234567, 7, 0), " 1 234 567");
    EXPECT_EQ(display_fixed_form(-1234567.5, 7, 1), "-1 234 567.5");
    EXPECT_EQ(display_fixed_form(12345, 3, 2), "1.23 x 10^4");
    // Small values change over as well: two decimals would show 0.00001234 as 0.00.
    EXPECT_EQ(display_fixed_form(0.00001234, 3, 2), "1.23 x 10^-5");
    EXPECT_EQ(display_fixed_form(123, 3, 2), "123.00");
}

// Widths and precisions up to 255 give the whole text, never an overrun.
TEST(NumberText, WidestFixedFormsAreWhole) {
    const std::string wide = fixed_form(1e250, 255, 255);
    // 255 + 255 + 1 gives the field of 511, the largest these arguments can ask for.
    EXPECT_EQ(wide, printed("%511.255f", 1e250));
    const std::string grouped = display_fixed_form(-1e250, 255, 255);
    EXPECT_GT(grouped.size(), wide.size());
    EXPECT_EQ(fixed_form(1e300, 255, 255), printed("%511.255e", 1e300));
}

TEST(NumberText, ValuesThatAreNotFiniteGiveTheCLibraryText) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Compared with the C library's text and not with a literal, since the sign and spelling of a
    // printed NaN vary between platforms.
    EXPECT_EQ(short_form(nan), printed("%f", nan));
    EXPECT_EQ(display_form(nan), printed("%f", nan));
    EXPECT_EQ(short_form(inf), "inf");
    EXPECT_EQ(short_form(-inf), "-inf");
    EXPECT_EQ(display_form(-inf), "-inf");
    EXPECT_EQ(fixed_form(nan, 3, 2), printed("%6.2f", nan));
    // Infinity is padded like a number, here to 6 + 0 + 1 = 7 characters.
    EXPECT_EQ(display_fixed_form(inf, 6, 0), printed("%7.0e", inf));
}

TEST(NumberText, PointWhateverTheLocale) {
    comma_locale comma;
    if (!comma.active) GTEST_SKIP() << "no locale with a decimal comma installed";
    // Makes sure the comma is really in force; without it the checks below would prove nothing.
    ASSERT_EQ(printed("%.1f", 1.5), "1,5");
    EXPECT_EQ(short_form(1.5), "1.5");
    EXPECT_EQ(short_form(0.00005), "5e-05");
    EXPECT_EQ(display_form(1234567.891), "1 234 567.89");
    EXPECT_EQ(fixed_form(3.14159, 3, 2), "  3.14");
    EXPECT_EQ(display_fixed_form(12345, 3, 2), "1.23 x 10^4");
    double value = 0;
    EXPECT_TRUE(str("2.5")->parse_double(value));
    EXPECT_EQ(value, 2.5);
}

TEST(NumberText, IntegersAndAppending) {
    kel_string s;
    // Written as a difference because 2147483648 does not fit an int, so the lowest value has no
    // literal of that type.
    EXPECT_TRUE(s.set_long(-2147483647 - 1));
    EXPECT_EQ(text_of(s), "-2147483648");
    EXPECT_TRUE(s.set_ulong(4294967295u));
    EXPECT_EQ(text_of(s), "4294967295");

    // Appending keeps the string's own charset.
    kel_owned<kel_string> u = str("x=", 1);
    EXPECT_TRUE(u->append_long(-7));
    EXPECT_TRUE(u->append_ulong(8));
    EXPECT_TRUE(u->append_double(0.25));
    EXPECT_TRUE(u->append_double_fixed(2, 2, 1));
    EXPECT_TRUE(u->append_double_grouped(12345.5));
    EXPECT_EQ(u->charset_id(), 1);
    // The pieces are "-7", "8", "0.25", " 2.0" and "12 345.5". The blank before 2.0 is padding, as
    // 2 digits and 1 decimal make a field of four.
    EXPECT_EQ(text_of(*u), "x=-780.25 2.012 345.5");
}

TEST(NumberText, ParseIntegers) {
    // Leading blanks are skipped but a tab is not, and reading stops at the first character that
    // is no digit, so "12ab" gives 12. A value out of range is refused, not clamped. The expected
    // value has 64 bits to hold both the signed and the unsigned limits.
    struct row {
        const char* text;
        bool ok;
        std::int64_t value;
    } longs[] = {
        {" -2147483648", true, -2147483647LL - 1},
        {"2147483647", true, 2147483647},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"+7", true, 7},
        {"\t7", false, 0},
        {"", false, 0},
        {"12ab", true, 12},
        {"-", false, 0},
        {"  ", false, 0},
        {"007", true, 7},
        {"- 1", false, 0},
    };
    for (const row& r : longs) {
        // 99 marks the variable: after a refusal it must still be there.
        std::int32_t value = 99;
        EXPECT_EQ(str(r.text)->parse_long(value), r.ok) << r.text;
        EXPECT_EQ(value, r.ok ? r.value : 99) << r.text;
    }
    // Any minus sign is refused here, even in "-0", while a plus is accepted.
    row ulongs[] = {
        {"4294967295", true, 4294967295LL},
        {"4294967296", false, 0},
        {"-1", false, 0},
        {"-0", false, 0},
        {"+12", true, 12},
        {" 429496729", true, 429496729},
    };
    for (const row& r : ulongs) {
        std::uint32_t value = 99;
        EXPECT_EQ(str(r.text)->parse_ulong(value), r.ok) << r.text;
        EXPECT_EQ(value, r.ok ? std::uint32_t(r.value) : 99u) << r.text;
    }
    // A string that never held a text has nothing to parse.
    kel_string never;
    std::int32_t value = 5;
    EXPECT_FALSE(never.parse_long(value));
    EXPECT_EQ(value, 5);
}

// Accepted inputs give what strtod gives (the reference table holds
// Python's correctly rounded values); refused inputs leave the value.
TEST(NumberText, ParseDoubleAgreesWithTheReference) {
    std::ifstream in(ostrel_test::fixture_file("number_text/parse_double.txt"));
    ASSERT_TRUE(in) << "missing fixture";
    std::string line;
    int rows = 0, refused = 0;
    while (std::getline(in, line)) {
        // The expected result follows the last tab, so whatever comes before it belongs to the
        // input.
        const std::size_t tab = line.rfind('\t');
        std::string input = line.substr(0, tab);
        const std::string expected = line.substr(tab + 1);
        // An input that begins with a tab is stored as a backslash and a t, and is turned back
        // into a real tab here.
        if (input.rfind("\\t", 0) == 0) input = "\t" + input.substr(2);
        double value = -12345;
        const bool ok = str(input.c_str())->parse_double(value);
        if (expected == "fail") {
            EXPECT_FALSE(ok) << input;
            EXPECT_EQ(value, -12345) << input;
            ++refused;
        } else {
            ASSERT_TRUE(ok) << input;
            const double want = std::strtod(expected.c_str(), nullptr);
            EXPECT_EQ(value, want) << input;
            // Needed besides the comparison above, because 0.0 and -0.0 compare equal.
            EXPECT_EQ(std::signbit(value), std::signbit(want)) << input;
            // strtod on the same text, a comma read as a point, agrees (a
            // hexadecimal text is only a 0 followed by letters here).
            std::string point = input;
            for (char& c : point)
                if (c == ',') c = '.';
            if (point.find('x') == std::string::npos) {
                EXPECT_EQ(std::strtod(point.c_str(), nullptr), value) << input;
            }
        }
        ++rows;
    }
    EXPECT_GT(rows, 400);
    // Makes sure the refusing branch was exercised too, not just the accepting one.
    EXPECT_GT(refused, 15);
    kel_string never;
    double value = 1;
    EXPECT_FALSE(never.parse_double(value));
}

TEST(NumberText, FormatDirectives) {
    kel_owned<kel_string> x = str("x");
    kel_owned<kel_string> b = str("b");
    // Takes arguments of any types and checks that format succeeds; since the target is new each
    // time, no text carries over between patterns.
    auto run = [](const char* pattern, auto... args) {
        kel_string target;
        kel_owned<kel_string> f = kel_make<kel_string>();
        f->set_text(pattern, 3);
        EXPECT_TRUE(format(&target, f.get(), args...));
        return text_of(target);
    };
    EXPECT_EQ(run("%d items", 3), "3 items");
    EXPECT_EQ(run("100%% sure"), "100% sure");
    EXPECT_EQ(run("%s=%f", x.get(), 0.5), "x=0.5");
    // A percent sign at the very end is dropped. kel_format_message, by contrast, keeps it.
    EXPECT_EQ(run("50%"), "50");
    // An unknown directive loses only its percent sign and the rest is copied; "%5d" below gives
    // "5d" because widths are not read.
    EXPECT_EQ(run("%x"), "x");
    // The second sign of "%%" still opens a directive: the first writes "%", then "%s" takes the
    // argument.
    EXPECT_EQ(run("a%%s", b.get()), "a%b");
    EXPECT_EQ(run("dog %s", x.get()), "dog x");
    EXPECT_EQ(run("%u/%d", 4294967295u, -2147483647 - 1), "4294967295/-2147483648");
    // %F writes the display form, %f the short one.
    EXPECT_EQ(run("[%F]", 1234567.891), "[1 234 567.89]");
    EXPECT_EQ(run("%5d"), "5d");
    EXPECT_EQ(run("%s.", static_cast<kel_string*>(nullptr)), ".");
    // Arguments that do not match: nothing is read past the last one.
    EXPECT_EQ(run("%d %s %f|"), "  |");
    // Numbers are converted to what the directive wants, 2.75 being cut to 2, but a number given
    // to %s writes nothing.
    EXPECT_EQ(run("%d|%f", 2.75, 3), "2|3");
    EXPECT_EQ(run("%s|", 12), "|");

    // The target keeps its charset; a null pattern empties it and fails.
    kel_owned<kel_string> target = str("old", 1);
    kel_owned<kel_string> f = str("n=%d");
    EXPECT_TRUE(format(target.get(), f.get(), 5));
    EXPECT_EQ(target->charset_id(), 1);
    EXPECT_EQ(text_of(*target), "n=5");
    EXPECT_FALSE(format(target.get(), nullptr, 5));
    EXPECT_EQ(target->length(), 0u);
}

}  // namespace
