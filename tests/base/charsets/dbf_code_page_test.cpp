#include "base/charsets/dbf_code_page.h"

#include <gtest/gtest.h>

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
