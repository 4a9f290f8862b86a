#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/containers/hash_table.h"
#include "base/system/alloc.h"
#include "base/text/string.h"
#include "tests/support/fixtures.h"

namespace {

std::vector<std::uint32_t> units_of(const kel_string& s) {
    return std::vector<std::uint32_t>(s.code_units(), s.code_units() + s.length());
}

std::vector<std::uint32_t> units(std::initializer_list<std::uint32_t> list) { return list; }

// A string holding 8-bit text.
struct txt : kel_string {
    explicit txt(const char* bytes, std::int16_t charset = kel_charset_win) { EXPECT_TRUE(set_text(bytes, charset)); }
};

}  // namespace

TEST(String, NewAndCleared) {
    kel_string s;
    EXPECT_EQ(s.charset_id(), 3);
    EXPECT_EQ(s.length(), 0u);
    EXPECT_FALSE(s.has_storage());
    EXPECT_STREQ(s.get_text(3), "");
    EXPECT_STREQ(s.get_utf8(), "");
    EXPECT_EQ(s.raw_data(), nullptr);
    EXPECT_EQ(s.raw_size(), 8u);
    EXPECT_EQ(s.type_id(), 101);
    s.clear();
    ASSERT_NE(s.raw_data(), nullptr);
    const auto* raw = static_cast<const std::uint32_t*>(s.raw_data());
    EXPECT_EQ(raw[0], 0u);
    EXPECT_EQ(raw[1], 3u);
    EXPECT_EQ(s.capacity(), 12u);
    s.trim();  // empty with storage: stays empty
    EXPECT_EQ(s.length(), 0u);
}

TEST(String, GrowthRule) {
    kel_string s;
    ASSERT_TRUE(s.set_text("0123456789", 3));
    EXPECT_EQ(s.capacity(), 25u);  // 10 + 10/3 + 12
    kel_string t;
    t.clear();
    ASSERT_TRUE(t.set_text("0123456789", 3));
    EXPECT_EQ(t.capacity(), 12u);  // 10 + 2 fits in 12
    ASSERT_TRUE(t.set_length(100));
    EXPECT_EQ(t.capacity(), 145u);
    ASSERT_TRUE(t.set_length(3));
    EXPECT_EQ(t.capacity(), 145u);  // never shrinks
    // Room without the margin, for a text that will not grow: exactly the
    // units, the terminator and the charset word; the text unchanged, room
    // enough kept as it is, and the growth rule for what comes after.
    kel_string exact;
    ASSERT_TRUE(exact.reserve_exact(13));
    EXPECT_EQ(exact.capacity(), 15u);
    EXPECT_EQ(exact.length(), 0u);
    ASSERT_TRUE(exact.set_text("0123456789abc", 3));
    EXPECT_EQ(exact.capacity(), 15u);
    EXPECT_TRUE(exact.equals_text("0123456789abc", 3));
    ASSERT_TRUE(exact.reserve_exact(4));
    EXPECT_EQ(exact.capacity(), 15u);
    ASSERT_TRUE(exact.append_text("d", 3));
    EXPECT_EQ(exact.capacity(), 14u + 14u / 3 + 12u);
}

// A growth that fails leaves the text as it was.
TEST(String, FailedGrowthKeepsText) {
    kel_string s;
    ASSERT_TRUE(s.set_text("abc", 3));
    const std::string long_text(100, 'x');
    kel_string other;
    ASSERT_TRUE(other.set_text(long_text.c_str(), 3));
    kel_alloc::fail_scope f(1);
    EXPECT_FALSE(s.set_text(long_text.c_str(), 3));
    EXPECT_FALSE(s.set_length(1000));
    EXPECT_FALSE(s.append(&other));
    EXPECT_FALSE(s.append_text(long_text.c_str(), 3));
    EXPECT_FALSE(s.set_utf8(long_text.c_str()));
    EXPECT_FALSE(s.assign(&other));
    EXPECT_EQ(s.length(), 3u);
    EXPECT_EQ(s.charset_id(), 3);
    EXPECT_TRUE(s.equals_text("abc", 3));
    EXPECT_STREQ(s.get_text(3), "abc");  // the cached copy
    // A new string that cannot get storage stays without it.
    kel_string fresh;
    EXPECT_FALSE(fresh.set_text("a", 3));
    EXPECT_FALSE(fresh.has_storage());
    EXPECT_STREQ(fresh.get_text(4), "");
}

TEST(String, TextCacheAndConversion) {
    txt s("abc\xE9");
    const char* first = s.get_text(3);
    EXPECT_STREQ(first, "abc\xE9");
    EXPECT_FALSE(s.text8_stale());
    EXPECT_EQ(s.get_text(3), first);         // no rebuild
    EXPECT_STREQ(s.get_text(2), "abc\x8E");  // mac e acute
    EXPECT_EQ(s.text8_charset_id(), 2);
    EXPECT_STREQ(s.get_text(6), "abc ");  // adobe has no e acute

    txt euro("\x80");
    EXPECT_STREQ(euro.get_text(3), "\x80");
    euro.convert_to_charset(4);
    EXPECT_EQ(units_of(euro), units({32}));
    EXPECT_STREQ(euro.get_text(3), " ");  // the cached copy of the lost euro is not served
    txt euro1("\x80");
    euro1.convert_to_charset(1);
    EXPECT_EQ(units_of(euro1), units({0x20AC}));
    EXPECT_EQ(euro1.charset_id(), 1);
    EXPECT_STREQ(euro1.get_text(3), "\x80");

    // Units above 255 have no 8-bit form.
    kel_string wide;
    ASSERT_TRUE(wide.set_utf8("a\xE4\xB8\xAD\xF0\x9F\x98\x80z"));
    EXPECT_EQ(units_of(wide), units({'a', 0x4E2D, 0x1F600, 'z'}));
    EXPECT_STREQ(wide.get_text(1), "a  z");
    EXPECT_STREQ(wide.get_text(3), "a  z");

    // An id without a table leaves the units as they are.
    txt odd("\xE9");
    odd.convert_to_charset(9);
    EXPECT_EQ(odd.charset_id(), 9);
    EXPECT_EQ(units_of(odd), units({0xE9}));
    EXPECT_STREQ(odd.get_text(3), "\xE9");
}

// Text conversion keeps 0..127; unit conversion converts every code. They
// differ only for adobe, whose 39 and 96 are curly quotes.
TEST(String, TextAndUnitConversion) {
    txt adobe("", kel_charset_adobe);
    ASSERT_TRUE(adobe.append_text("'", kel_charset_win));
    EXPECT_EQ(units_of(adobe), units({169}));  // adobe quotesingle
    txt win_quote("'");
    ASSERT_TRUE(adobe.append(&win_quote));
    EXPECT_EQ(units_of(adobe), units({169, 39}));
    EXPECT_EQ(adobe.get_char(2, kel_charset_win), '\x92');  // U+2019
    EXPECT_STREQ(adobe.get_text(3), "'\x92");
    EXPECT_STREQ(adobe.get_utf8(), "'\xE2\x80\x99");

    txt s("a\x80", kel_charset_win);
    s.convert_to_charset(kel_charset_adobe);
    EXPECT_EQ(units_of(s), units({'a', 32}));
    txt quotes("'`", kel_charset_adobe);
    quotes.convert_to_charset(kel_charset_win);
    EXPECT_EQ(units_of(quotes), units({39, 96}));  // left alone
}

TEST(String, Utf8Basics) {
    kel_string s;
    ASSERT_TRUE(s.set_utf8("\xC3\xA9"));
    EXPECT_EQ(units_of(s), units({0xE9}));
    EXPECT_EQ(s.charset_id(), 1);
    for (const char* bad : {"\xC0\xAF", "\xED\xA0\x80", "\xC3", "a\xF4\x90\x80\x80", "\x80", "\xF5\x80\x80\x80"}) {
        txt t("keep", kel_charset_mac);
        EXPECT_FALSE(t.set_utf8(bad)) << bad;
        EXPECT_EQ(t.length(), 0u);
        EXPECT_EQ(t.charset_id(), kel_charset_mac);
        EXPECT_STREQ(t.get_text(3), "");
    }
    ASSERT_TRUE(s.set_utf8(nullptr));
    EXPECT_EQ(s.length(), 0u);
    EXPECT_EQ(s.charset_id(), 1);
    ASSERT_TRUE(s.set_utf8(""));

    ASSERT_TRUE(s.set_code_unit(0x1F600, 1));
    EXPECT_STREQ(s.get_utf8(), "\xF0\x9F\x98\x80");
    EXPECT_EQ(s.utf8_length(), 4u);
    ASSERT_TRUE(s.set_code_unit(0x110000, 1));
    EXPECT_STREQ(s.get_utf8(), "");
    EXPECT_EQ(s.utf8_length(), 0u);

    // The one-call form.
    auto made = kel_make<kel_string>("na\xC3\xAFve", kel_charset_win);
    ASSERT_TRUE(made);
    EXPECT_STREQ(made->get_text(3), "na\xEFve");
    EXPECT_EQ(made->charset_id(), 3);
    EXPECT_FALSE(kel_make<kel_string>("\xFF"));
}

// A lone surrogate is written as U+FFFD, so the reader accepts whatever the
// writer gives.
TEST(String, Utf8SurrogateWrittenAsReplacement) {
    kel_string s;
    const std::uint32_t lone[] = {'a', 0xD800, 0xDFFF, 'b'};
    ASSERT_TRUE(s.set_length(4));
    s.put_code_units(lone, 1, 4);
    s.set_charset_id(1);
    const std::string out = s.get_utf8();
    EXPECT_EQ(out,
              "a\xEF\xBF\xBD\xEF\xBF\xBD"
              "b");
    kel_string back;
    ASSERT_TRUE(back.set_utf8(out.c_str()));
    EXPECT_EQ(units_of(back), units({'a', 0xFFFD, 0xFFFD, 'b'}));
}

// Strict acceptance, compared with Python's strict decoder on random bytes
// (tests/fixtures/charsets/utf8_cases.txt).
TEST(String, Utf8ReaderMatchesStrictDecoder) {
    std::ifstream in(ostrel_test::fixture_file("charsets/utf8_cases.txt"));
    ASSERT_TRUE(in);
    std::string line;
    int cases = 0, accepted = 0;
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::string hex, verdict;
        f >> hex >> verdict;
        std::string bytes;
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
            bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
        std::vector<std::uint32_t> expect;
        std::string cp;
        while (f >> cp) expect.push_back(static_cast<std::uint32_t>(std::stoul(cp, nullptr, 16)));
        kel_string s;
        const bool ok = s.set_utf8(bytes.c_str());
        ++cases;
        ASSERT_EQ(ok, verdict == "ok") << hex;
        if (ok) {
            ++accepted;
            ASSERT_EQ(units_of(s), expect) << hex;
            ASSERT_EQ(std::string(s.get_utf8()), bytes) << hex;  // and back
        }
    }
    EXPECT_EQ(cases, 6000);
    EXPECT_GT(accepted, 1000);
    EXPECT_LT(accepted, 5000);
}

// Every code a charset defines goes to UTF-8 and back unchanged, read back
// by unit conversion (the one-call form and get_text). Text conversion
// (convert_to_charset) keeps units below 128, so it brings adobe's
// quotesingle (0xA9, U+0027) and grave (0xC1, U+0060) back as 39 and 96,
// adobe's curly quotes.
TEST(String, RoundTripThroughUtf8) {
    for (std::int16_t id = 1; id <= 7; ++id) {
        const kel_charset_convtable* t = kel_charset_tables_global->get_table(id);
        for (int i = 0; i + 1 < t->entry_count; ++i) {
            const auto own = static_cast<std::uint32_t>(t->own_code[i]);
            if (own == 0) continue;  // the terminator
            kel_string s;
            ASSERT_TRUE(s.set_code_unit(own, id));
            ASSERT_TRUE(s.append_code_unit('x', 3));
            const std::string utf8 = s.get_utf8();
            kel_string back(utf8.c_str(), id);
            ASSERT_TRUE(back.valid) << id << " " << own;
            ASSERT_EQ(back.charset_id(), id);
            ASSERT_EQ(units_of(back), units({own, 'x'})) << id << " " << own;
            if (id != 1) {
                kel_string again;
                ASSERT_TRUE(again.set_utf8(utf8.c_str()));
                ASSERT_EQ(static_cast<unsigned char>(again.get_text(id)[0]), own) << id << " " << own;
                again.convert_to_charset(id);
                const bool quote = id == kel_charset_adobe && (own == 0xA9 || own == 0xC1);
                ASSERT_EQ(again.get_code_unit(1), quote ? own == 0xA9 ? 39u : 96u : own) << id << " " << own;
            }
        }
    }
}

// to_utf8 reads the text get_utf8 gives up to its first NUL, without
// touching the string: every code of every charset, embedded 0 units (the
// units after one are not converted), lone surrogates, a code beyond
// U+10FFFF anywhere (no text at all), the empty string. append_utf8_to
// adds the same text after what its string holds, or nothing.
TEST(String, ToUtf8IsTheTextOfGetUtf8) {
    std::vector<kel_string*> cases;
    const auto add = [&](std::initializer_list<std::uint32_t> list, std::int16_t charset) {
        auto* s = new kel_string;
        const std::vector<std::uint32_t> u(list);
        if (!u.empty()) {
            EXPECT_TRUE(s->set_length(static_cast<std::uint32_t>(u.size())));
            s->put_code_units(u.data(), 1, static_cast<std::uint32_t>(u.size()));
        }
        s->set_charset_id(charset);
        cases.push_back(s);
    };
    for (std::int16_t id = 1; id <= 7; ++id) {
        const kel_charset_convtable* t = kel_charset_tables_global->get_table(id);
        for (int i = 0; i + 1 < t->entry_count; ++i) add({static_cast<std::uint32_t>(t->own_code[i]), 'x', 0xE9}, id);
        add({'a', 0, 0xE9, 'b'}, id);
        add({'a', 0xD800, 'b', 0xDFFF}, id);
        add({'a', 0x110000}, id);
        add({'a', 0, 0x110000}, id);
        add({}, id);
    }
    for (kel_string* s : cases) {
        const std::string fast = s->to_utf8();
        std::string appended = "before";
        s->append_utf8_to(appended);
        EXPECT_EQ(appended, "before" + fast);
        const std::uint32_t length_before = s->utf8_length();
        EXPECT_EQ(fast, std::string(s->get_utf8())) << s->charset_id() << " " << s->length();
        EXPECT_EQ(length_before, 0u);
        delete s;
    }
}

TEST(String, AppendRules) {
    txt s("ab");
    EXPECT_FALSE(s.append(nullptr));
    kel_string empty;
    EXPECT_FALSE(s.append(&empty));
    EXPECT_FALSE(s.append_text("", 3));
    EXPECT_FALSE(s.append_code_unit(0, 3));
    ASSERT_TRUE(s.append(&s));  // doubled
    EXPECT_TRUE(s.equals_text("abab", 3));
    ASSERT_TRUE(s.append_char(0, 3));
    EXPECT_EQ(s.length(), 5u);
    ASSERT_TRUE(s.append_char('z', 3));
    EXPECT_STREQ(s.get_text(3), "abab");  // ends at the 0 unit
    EXPECT_EQ(s.length(), 6u);
    txt latin("\xE9", kel_charset_latin1);
    txt mac("", kel_charset_mac);
    ASSERT_TRUE(mac.append(&latin));
    ASSERT_TRUE(mac.append_code_unit(0x20AC, 1));
    ASSERT_TRUE(mac.append_char('\x80', 3));
    EXPECT_EQ(units_of(mac), units({0x8E, 0xDB, 0xDB}));
    // Growing by appending, one unit at a time.
    kel_string big;
    for (int i = 0; i < 10000; ++i) ASSERT_TRUE(big.append_char(static_cast<char>('a' + i % 26), 3));
    EXPECT_EQ(big.length(), 10000u);
    EXPECT_EQ(big.get_code_unit(27), static_cast<std::uint32_t>('a'));
}

TEST(String, RangesAndTrim) {
    struct row {
        std::uint32_t first, last;
        bool ok;
        const char* result;
    };
    const row rows[] = {{2, 0, true, "bcd"},  {3, 2, true, ""},  {0, 2, false, "abcd"}, {2, 5, false, "abcd"},
                        {1, 4, true, "abcd"}, {4, 4, true, "d"}, {5, 0, false, "abcd"}};
    for (const row& r : rows) {
        txt s("abcd");
        EXPECT_EQ(s.keep_range(r.first, r.last), r.ok) << r.first << "," << r.last;
        EXPECT_STREQ(s.get_text(3), r.result) << r.first << "," << r.last;
        kel_string sub;
        txt source("abcd", kel_charset_mac);
        ASSERT_TRUE(sub.assign_substring(&source, r.first, r.last));
        EXPECT_STREQ(sub.get_text(2), r.ok ? r.result : "");
        EXPECT_EQ(sub.charset_id(), kel_charset_mac);
    }
    txt t("  a b  ");
    t.trim();
    EXPECT_STREQ(t.get_text(3), "a b");
    txt tab("\ta ");
    tab.trim();
    EXPECT_STREQ(tab.get_text(3), "\ta");
    txt blanks("   ");
    blanks.trim();
    EXPECT_EQ(blanks.length(), 0u);
    kel_string none;
    none.trim();
    EXPECT_FALSE(none.has_storage());
}

TEST(String, EditInPlace) {
    txt s("abca");
    EXPECT_FALSE(s.set_code_unit_at(0, 3, 1));
    EXPECT_FALSE(s.set_code_unit_at('x', 3, 0));
    EXPECT_FALSE(s.set_code_unit_at('x', 3, 5));
    EXPECT_FALSE(s.set_char_at(0, 3, 1));
    ASSERT_TRUE(s.set_char_at('\x80', 3, 2));
    EXPECT_EQ(s.get_code_unit(2), 0x80u);
    ASSERT_TRUE(s.set_code_unit_at(0x20AC, 1, 3));
    EXPECT_EQ(s.get_code_unit(3), 0x80u);
    s.replace_char('a', 'z', 3);
    EXPECT_EQ(units_of(s), units({'z', 0x80, 0x80, 'z'}));
    s.replace_code_unit(0x20AC, 'e', 1);
    EXPECT_STREQ(s.get_text(3), "zeez");
    s.replace_code_unit(0, 'e', 1);
    EXPECT_STREQ(s.get_text(3), "zeez");
    EXPECT_EQ(s.get_code_unit(0), 0u);
    EXPECT_EQ(s.get_code_unit(5), 0u);
    EXPECT_EQ(s.get_char(9, 3), 0);
}

TEST(String, CaseMaps) {
    txt s("jean-pierre DU pont");
    s.capitalize_words();
    EXPECT_STREQ(s.get_text(3), "Jean-pierre Du Pont");
    txt o("o'NEIL (sr)");
    o.capitalize_words();
    EXPECT_STREQ(o.get_text(3), "O'neil (sr)");
    txt accents(
        "\xC9t\xE9 \xFF\x9A"
        "a");
    accents.to_upper();
    EXPECT_STREQ(accents.get_text(3),
                 "\xC9T\xC9 \x9F\x8A"
                 "A");
    accents.to_lower();
    EXPECT_STREQ(accents.get_text(3),
                 "\xE9t\xE9 \xFF\x9A"
                 "a");
    accents.strip_accents();
    EXPECT_STREQ(accents.get_text(3),
                 "ete ys"
                 "a");
    // In latin1 there is no capital y with diaeresis.
    txt latin("\xFF", kel_charset_latin1);
    latin.to_upper();
    EXPECT_EQ(latin.get_code_unit(1), 0xFFu);
    // Unicode strings keep partners no other charset has.
    kel_string greek;
    ASSERT_TRUE(greek.set_utf8("\xCE\x93"));  // capital gamma
    greek.to_lower();
    EXPECT_EQ(greek.get_code_unit(1), 0x3B3u);
    EXPECT_STREQ(greek.get_text(3), " ");
    // Walks stop at an embedded 0; no table: nothing changes.
    txt stop("ab");
    ASSERT_TRUE(stop.append_char(0, 3));
    ASSERT_TRUE(stop.append_char('c', 3));
    stop.to_upper();
    EXPECT_EQ(units_of(stop), units({'A', 'B', 0, 'c'}));
    txt odd("ab", 9);
    odd.to_upper();
    EXPECT_EQ(units_of(odd), units({'a', 'b'}));
}

TEST(String, Classes) {
    EXPECT_TRUE(txt("0123\xB9").is_all_digits());  // superscript one
    EXPECT_FALSE(txt("12a").is_all_digits());
    EXPECT_FALSE(txt("").is_all_digits());
    EXPECT_FALSE(txt("12", 9).is_all_digits());
    EXPECT_TRUE(txt(" \t\xA0").is_blank());
    EXPECT_TRUE(txt("").is_blank());
    EXPECT_TRUE(txt("x", 9).is_blank());
    EXPECT_FALSE(txt(" x").is_blank());
}

TEST(String, Comparison) {
    struct row {
        const char* a;
        std::int16_t ca;
        const char* b;
        std::int16_t cb;
        int order;
    };
    const row rows[] = {
        {"ab", 3, "abc", 3, -1},   {"b", 3, "abc", 3, 1},     {"", 3, "", 3, 0},   {"", 3, "a", 3, -1},
        {"a", 3, "", 3, 1},        {"\xE9", 3, "\xE9", 4, 0}, {"a", 3, "A", 3, 1}, {"\x8E", 2, "\xE9", 3, 0},
        {"\x80", 3, "\x80", 4, 1},  // euro against a C1 control: latin1 has no euro, so it reads as the blank
    };
    for (const row& r : rows) {
        txt a(r.a, r.ca);
        txt b(r.b, r.cb);
        EXPECT_EQ(a.compare(&b), r.order) << r.a << " " << r.b;
        EXPECT_EQ(a.equals(&b), r.order == 0) << r.a << " " << r.b;
        EXPECT_EQ(a.equals_text(r.b, r.cb), r.order == 0) << r.a << " " << r.b;
    }
    txt abc("abc"), abd("abd"), other("abcdef");
    EXPECT_TRUE(abc.range_equals(&other, 1, 3));
    EXPECT_FALSE(abd.range_equals(&other, 1, 3));
    EXPECT_TRUE(abc.range_equals(&other, 1, 0));
    EXPECT_TRUE(abc.range_equals_text("bc", 3, 2, 0));
    EXPECT_FALSE(abc.range_equals_text("bc", 3, 2, 1));
    EXPECT_FALSE(abc.range_equals_text("bc", 3, 0, 2));
    EXPECT_FALSE(abc.range_equals_text("b", 3, 2, 3));  // more than the other holds
    EXPECT_FALSE(abc.range_equals_text(nullptr, 3, 1, 1));
    EXPECT_FALSE(abc.equals_text(nullptr, 3));
    EXPECT_FALSE(abc.equals(nullptr));
    kel_string e1, e2;
    EXPECT_TRUE(e1.range_equals(&e2, 1, 1));
    EXPECT_TRUE(e1.equals(&e2));
}

// The raw image keys hash tables: the same text in two charsets gives two
// keys, and set_raw restores a string from its image.
TEST(String, RawImage) {
    txt win("key"), latin("key", kel_charset_latin1), same("key");
    ASSERT_EQ(win.raw_size(), 20u);
    const auto* raw = static_cast<const std::uint32_t*>(win.raw_data());
    EXPECT_EQ(raw[3], 0u);
    EXPECT_EQ(raw[4], 3u);
    kel_hash_table h;
    int v1, v2;
    ASSERT_TRUE(h.insert_object_key(&win, &v1));
    ASSERT_TRUE(h.insert_object_key(&latin, &v2));
    EXPECT_EQ(h.entry_count(), 2u);
    EXPECT_EQ(h.get_object_key(&same), &v1);
    EXPECT_EQ(h.get_object_key(&latin), &v2);

    kel_string back;
    ASSERT_TRUE(back.set_raw(latin.raw_data(), latin.raw_size()));
    EXPECT_EQ(back.charset_id(), kel_charset_latin1);
    EXPECT_EQ(units_of(back), units({'k', 'e', 'y'}));
    const std::uint32_t image[] = {0x20AC, 0xFFFF, 1};
    ASSERT_TRUE(back.set_raw(image, 12));
    EXPECT_EQ(units_of(back), units({0x20AC}));
    EXPECT_EQ(back.charset_id(), 1);
    EXPECT_FALSE(back.set_raw(image, 4));
    EXPECT_EQ(back.length(), 0u);
    EXPECT_FALSE(back.set_raw(image, 6));
    EXPECT_FALSE(back.set_raw(nullptr, 8));
}

namespace {

// A stream over a temporary file.
struct temp_stream : kel_serial {
    temp_stream() { file = std::tmpfile(); }
    ~temp_stream() override {
        if (file) std::fclose(file);
    }
    std::vector<unsigned char> bytes() {
        std::fflush(file);
        std::vector<unsigned char> out;
        std::rewind(file);
        int c;
        while ((c = std::fgetc(file)) != EOF) out.push_back(static_cast<unsigned char>(c));
        std::rewind(file);
        return out;
    }
};

}  // namespace

TEST(String, SerialRecord) {
    temp_stream stream;
    ASSERT_NE(stream.file, nullptr);
    stream.stream_charset_id = kel_charset_win;
    txt s("a\xE9", kel_charset_mac);  // mac 0xE9 is E grave
    ASSERT_TRUE(s.write(&stream));
    const std::vector<unsigned char> expect = {101, 0, 1, 0, 2, 0, 0, 0, 3, 0, 'a', 0, 0, 0, 0xC8, 0, 0, 0};
    EXPECT_EQ(stream.bytes(), expect);
    kel_string back;
    ASSERT_TRUE(back.read(&stream));
    EXPECT_EQ(back.charset_id(), kel_charset_win);
    EXPECT_EQ(units_of(back), units({'a', 0xC8}));

    // Swapped items, a charset without a table, a too long record.
    temp_stream swapped;
    swapped.swap_bytes = true;
    swapped.stream_charset_id = kel_charset_mac;
    ASSERT_TRUE(s.write(&swapped));
    EXPECT_EQ(swapped.bytes(),
              (std::vector<unsigned char>{0, 101, 0, 1, 0, 0, 0, 2, 0, 2, 0, 0, 0, 'a', 0, 0, 0, 0xE9}));
    temp_stream odd;
    odd.stream_charset_id = 9;
    EXPECT_FALSE(s.write(&odd));
    temp_stream big;
    const std::uint16_t head[2] = {101, 1};
    const std::uint32_t n = 1000001;
    const std::int16_t charset = 3;
    ASSERT_TRUE(kel_serial::write_items(head, 2, 2, &big));
    ASSERT_TRUE(kel_serial::write_items(&n, 4, 1, &big));
    ASSERT_TRUE(kel_serial::write_items(&charset, 2, 1, &big));
    std::rewind(big.file);
    {
        kel_alloc::fail_scope f(1);  // a read that allocated would fail differently
        kel_string r;
        EXPECT_FALSE(r.read(&big));
        EXPECT_FALSE(r.has_storage());
    }
    // A short record.
    temp_stream shortened;
    ASSERT_TRUE(kel_serial::write_items(head, 2, 2, &shortened));
    std::rewind(shortened.file);
    kel_string r;
    EXPECT_FALSE(r.read(&shortened));
    // The base record is the type id alone.
    temp_stream base;
    kel_serial plain;
    ASSERT_TRUE(plain.write(&base));
    EXPECT_EQ(base.bytes(), (std::vector<unsigned char>{0, 0}));
    EXPECT_TRUE(plain.read(&base));
}
