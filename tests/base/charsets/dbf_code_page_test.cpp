#include "base/charsets/dbf_code_page.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>
#include <vector>

#include "base/charsets/utf8_text.h"
#include "base/text/charset_tables.h"
#include "base/text/string.h"

namespace {

std::string utf8_of(kel_string* s) { return s ? std::string(s->get_utf8()) : std::string("<null>"); }

kel_owned<kel_string> make_string(const std::string& utf8, std::int16_t charset) {
    return kel_owned<kel_string>(kel_create<kel_string>(utf8.c_str(), charset));
}

TEST(dbf_code_page, NamesOfCpgFilesAndDriverBytes) {
    const std::vector<std::pair<std::string, int>> names = {
        {"UTF-8", kel_code_page_utf8},
        {"utf8\r\n", kel_code_page_utf8},
        {"65001", kel_code_page_utf8},
        {"1252", 1252},
        {"ANSI 1251", 1251},
        {"CP1250", 1250},
        {"OEM 437", 437},
        {"ISO-8859-1", 28591},
        {"88591", 28591},
        {"8859-15", 28605},
        {"windows-1253", 1253},
        {"latin", 0},
        {"", 0},
        {"1234567", 0},
    };
    for (const auto& [text, code_page] : names)
        EXPECT_EQ(kel_dbf_code_page_of_cpg(text.data(), text.size()), code_page) << text;
    EXPECT_EQ(kel_dbf_code_page_of_driver(0x57), 1252);
    EXPECT_EQ(kel_dbf_code_page_of_driver(0x01), 437);
    EXPECT_EQ(kel_dbf_code_page_of_driver(0xC9), 1251);
    EXPECT_EQ(kel_dbf_code_page_of_driver(0x00), 0);
}

TEST(dbf_code_page, TextsGoBothWaysThroughEveryKindOfCodePage) {
    // A built-in charset, UTF-8 and a code page through iconv.
    const std::vector<std::pair<int, std::string>> cases = {
        {1252, "Côte d'Ivoire"}, {437, "Ärger"}, {kel_code_page_utf8, "Москва – Québec"}, {1251, "Київ"}};
    for (const auto& [code_page, text] : cases) {
        kel_dbf_codec codec(code_page);
        EXPECT_EQ(codec.code_page(), code_page);
        kel_owned<kel_string> source = make_string(text, kel_charset_unicode);
        std::string bytes;
        ASSERT_TRUE(codec.encode(source.get(), bytes));
        kel_owned<kel_string> back = kel_make<kel_string>();
        ASSERT_TRUE(codec.decode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                                 kel_charset_unicode, back.get()));
        EXPECT_EQ(utf8_of(back.get()), text) << code_page;
    }
    // A code page the system cannot convert falls back to 1252; bytes that
    // are no UTF-8 are read as 1252.
    kel_dbf_codec unknown(4242);
    EXPECT_EQ(unknown.code_page(), kel_code_page_default);
    kel_dbf_codec utf8(kel_code_page_utf8);
    kel_owned<kel_string> text = kel_make<kel_string>();
    const unsigned char bad[] = {'M', 0xFC, 'n'};
    ASSERT_TRUE(utf8.decode(bad, sizeof bad, kel_charset_unicode, text.get()));
    EXPECT_EQ(utf8_of(text.get()), "Mün");
}

// UTF-8 from libraries: a text that fits code page 1252 lands there, one
// that does not stays in Unicode, and bytes that are no UTF-8 are taken as
// code page 1252 as they stand.
// Number fields as dBase writers pad them: the value in its shortest form
// that reads back as the same double; whole numbers, non-numbers and
// empty fields as they stand.
TEST(dbf_code_page, NumberFieldsReadInTheirShortestForm) {
    const std::pair<const char*, const char*> cases[] = {
        {"       0.114000000000000", "0.114"},
        {"37129.000000000000000", "37129"},
        {"0.999000000000000", "0.999"},
        {"  1825.000000000000000", "1825"},
        {"-0.000", "0"},
        {"   -12.500", "-12.5"},
        {"+3.25", "3.25"},
        {"0.100000000000000", "0.1"},
        {"0.30000000000000004", "0.30000000000000004"},  // not 0.3: it reads back as another double
        {"1.5E+03", "1500"},
        {"2.5e-7", "0.00000025"},
        {".5", "0.5"},
        {"12.", "12"},
        {"123456789012345678", "123456789012345678"},  // a whole number keeps every digit
        {"007", "007"},
        {"  1091", "1091"},
        {"", ""},
        {"      ", ""},
        {"----", "----"},
        {"********", "********"},
        {"1.2.3", "1.2.3"},
        {"+-1.5", "+-1.5"},
        {"1.5 2", "1.5 2"},
        {"nan.0", "nan.0"},
    };
    for (const auto& [field, shown] : cases) EXPECT_EQ(kel_dbf_number_text(field), shown) << '"' << field << '"';
    EXPECT_TRUE(kel_dbf_is_number_type('N') && kel_dbf_is_number_type('F'));
    EXPECT_FALSE(kel_dbf_is_number_type('C') || kel_dbf_is_number_type('D') || kel_dbf_is_number_type('L'));
}

// A user's locale that writes decimal commas changes nothing.
TEST(dbf_code_page, NumberFieldsKeepTheirPointUnderADecimalCommaLocale) {
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    const char* comma = nullptr;
    for (const char* name : {"fr_FR.UTF-8", "fr_FR.utf8", "de_DE.UTF-8", "de_DE.utf8"})
        if ((comma = std::setlocale(LC_NUMERIC, name))) break;
    if (!comma) GTEST_SKIP() << "no locale with a decimal comma installed";
    const std::string shown = kel_dbf_number_text("   0.114000000000000");
    const std::string large = kel_dbf_number_text("1234567.250");
    std::setlocale(LC_NUMERIC, before.c_str());
    EXPECT_EQ(shown, "0.114");
    EXPECT_EQ(large, "1234567.25");
}

TEST(utf8_text, TextsLandInTheSystemCharsetWhenNothingIsLost) {
    struct expected {
        std::string bytes;
        std::int16_t charset;
        std::string text;
    };
    const std::vector<expected> cases = {
        {"Curaçao", kel_charset_win, "Curaçao"},
        {"Київ", kel_charset_unicode, "Київ"},
        {"", kel_charset_win, ""},
        {"S\xe3o Tom\xe9", kel_charset_win, "São Tomé"},
    };
    for (const expected& c : cases) {
        kel_owned<kel_string> text = kel_make<kel_string>();
        ASSERT_TRUE(kel_string_from_utf8_bytes(c.bytes.data(), c.bytes.size(), text.get()));
        EXPECT_EQ(text->charset_id(), c.charset) << c.text;
        EXPECT_EQ(utf8_of(text.get()), c.text);
        EXPECT_EQ(kel_utf8_of(text.get()), c.text);
    }
}

}  // namespace
