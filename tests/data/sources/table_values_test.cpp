#include "data/sources/table_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/data/sources/table_test_support.h"

namespace {

// The reader of real fields answers what the library's parser answers,
// bit for bit, on the grammar's edges and on random number texts, except
// that it also reads a fraction without integer digits (".5" as "0.5").
TEST(table_values, RealFieldsReadAsTheLibraryReadsThem) {
    std::vector<std::string> texts = {
        "0",
        "-0",
        "+1",
        "  3,5",
        "3.9",
        ".5",
        "-.5",
        "+,25",
        " .097",
        ".",
        "-.",
        ".e3",
        ".5e308",
        "5.",
        "1e3",
        "1E-3",
        "-2.5e+12",
        "1e",
        "1e+",
        "x3",
        "----",
        "",
        " ",
        "12abc",
        "1.5e308",
        "9e308",
        "1e-320",
        "1e-400",
        "10e307",
        "100e307",
        "1.7976931348623157e308",
        "0.000123456789",
        "123456789012345678901234567890",
        std::string(200, '9'),
        "1." + std::string(120, '3'),
        "1e" + std::string(150, '0') + "5",
        "4.9e-324",
        "2.4703282292062328e-324",
        "-1234567.890123",
    };
    std::mt19937_64 random(38);
    std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
    std::uniform_int_distribution<int> exponent(-320, 310);
    std::uniform_int_distribution<int> digits(1, 20);
    for (int i = 0; i < 3000; ++i) {
        char text[64];
        std::snprintf(text, sizeof text, "%.*g", digits(random), std::ldexp(mantissa(random), exponent(random)));
        texts.push_back(text);
        // The same with a comma.
        std::string comma = text;
        for (char& c : comma)
            if (c == '.') c = ',';
        texts.push_back(comma);
    }
    for (const std::string& text : texts) {
        kel_owned<kel_string> field = make_string(text);
        double fast = -7, general = -7;
        const bool fast_ok = kel_parse_table_real(field.get(), fast);
        // The library's parser wants an integer digit before a separator.
        std::string with_zero = text;
        const std::size_t start = with_zero.find_first_not_of(' ');
        const std::size_t at =
            start != std::string::npos && (with_zero[start] == '-' || with_zero[start] == '+') ? start + 1 : start;
        if (at < with_zero.size() && (with_zero[at] == '.' || with_zero[at] == ',')) with_zero.insert(at, "0");
        const bool general_ok = make_string(with_zero)->parse_double(general);
        ASSERT_EQ(fast_ok, general_ok) << text;
        if (fast_ok) {
            EXPECT_EQ(std::memcmp(&fast, &general, sizeof fast), 0) << text << " " << fast << " " << general;
        }
    }
}

}  // namespace

// A key written again and again into one string is, each time, the key a
// fresh string gets: longer and shorter ids, an empty column id, ids of
// other charsets (the key takes the row id's), text beyond ASCII.
TEST(table_values, MatrixKeyReusedIsTheFreshKey) {
    struct pair_case {
        const char* row;
        std::int16_t row_charset;
        const char* column;
        std::int16_t column_charset;
    };
    const pair_case cases[] = {
        {"C00001", kel_charset_win, "C00002", kel_charset_win},
        {"a rather longer identifier", kel_charset_win, "x", kel_charset_win},
        {"B", kel_charset_win, "", kel_charset_win},
        {"Z\xc3\xbcrich", kel_charset_unicode, "Gen\xc3\xa8ve", kel_charset_win},
        {"Gen\xc3\xa8ve", kel_charset_mac, "Z\xc3\xbcrich", kel_charset_unicode},
        {"q>r", kel_charset_win, "s", kel_charset_latin1},
    };
    kel_string reused;
    for (const pair_case& c : cases) {
        const kel_string row(c.row, c.row_charset), column(c.column, c.column_charset);
        kel_owned<kel_string> fresh(kel_make_matrix_key(&row, &column));
        ASSERT_TRUE(fresh);
        ASSERT_TRUE(kel_set_matrix_key(reused, &row, &column)) << c.row;
        ASSERT_EQ(reused.key_size(), fresh->key_size()) << c.row;
        EXPECT_EQ(std::memcmp(reused.key_bytes(), fresh->key_bytes(), fresh->key_size()), 0) << c.row;
    }
    const kel_string id("A");
    EXPECT_FALSE(kel_set_matrix_key(reused, nullptr, &id));
    EXPECT_FALSE(kel_set_matrix_key(reused, &id, nullptr));
}
