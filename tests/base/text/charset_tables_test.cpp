/*
 * Checks the seven character set tables against a reference file, fixed counts and hand-picked
 * codes, and then checks the direct lookups against the hash lookups. A table pairs its own codes
 * with common codes, which are Unicode code points, and a conversion goes from own code to common
 * code to the other table's own code, with 32 standing in for whatever is not held. Nearly all
 * tests read the process-wide tables, which must exist before they run. The last test destroys and
 * rebuilds those tables, so it has to end with them in place.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/charsets/charset_data.h"
#include "base/containers/hash_table.h"
#include "base/system/alloc.h"
#include "base/text/charset_tables.h"
#include "tests/support/fixtures.h"

namespace {

// Reads the global pointer afresh on each call, without a null check. References obtained here end
// when the tables are destroyed.
const kel_charset_tables& tables() { return *kel_charset_tables_global; }
// Takes ids 1 to 7 only: for others get_table gives null, which would be dereferenced here.
const kel_charset_convtable& table(std::int16_t id) { return *tables().get_table(id); }

// One row of the reference file (tests/fixtures/charsets/charsets.txt,
// made from Python's codecs and unicodedata and Perl's Encode).
struct ref_row {
    // Stays false for a code the charset leaves undefined, and the other fields then keep their
    // defaults.
    bool defined = false;
    std::uint32_t common = 0;
    // Uses the same letters as flag_of, so the two can be compared directly.
    char flag = '-';
    std::uint32_t lower = 0, upper = 0, base = 0;
};
using ref_table = std::map<std::uint32_t, ref_row>;  // own code -> row

// Returns charset name -> own code -> row. A file that cannot be opened gives an empty map, which
// the size check in MatchReferences catches.
std::map<std::string, ref_table> load_reference() {
    std::map<std::string, ref_table> out;
    std::ifstream in(ostrel_test::fixture_file("charsets/charsets.txt"));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream f(line);
        std::string name, own, common, flag, lower, upper, base;
        f >> name >> own >> common;
        ref_row r;
        // An undefined code has "-" here and its row may end there. Parsing the remaining fields
        // would make std::stoul throw on an empty string.
        if (common != "-") {
            f >> flag >> lower >> upper >> base;
            r.defined = true;
            r.common = std::stoul(common, nullptr, 16);
            r.flag = flag[0];
            r.lower = std::stoul(lower, nullptr, 16);
            r.upper = std::stoul(upper, nullptr, 16);
            r.base = std::stoul(base, nullptr, 16);
        }
        out[name][std::stoul(own, nullptr, 16)] = r;
    }
    return out;
}

// Rows where our tables deliberately differ from the published decoders.
struct deviation {
    const char* charset;
    std::uint32_t own;
    // Signed and wider than a code, so that -1 cannot be confused with any 32-bit code.
    std::int64_t common;  // -1: not in our table
    const char* why;
};
const deviation deviations[] = {
    {"next", 0xFE, 0xFFFD, "the replacement character sits at 0xFE (Encode: 0xFF)"},
    {"next", 0xFF, -1, "0xFF has no character (Encode: U+FFFD)"},
    {"adobe", 0xB4, 0x2219, "the centred period is the bullet operator (Encode: U+00B7)"},
};

// Turns the four class tests into one letter, or '-' for none. A code in two classes fails the
// expectation, but the function still returns the first match.
char flag_of(const kel_charset_convtable& t, std::uint32_t own) {
    const int n = t.is_letter(own) + t.is_digit(own) + t.is_blank(own) + t.is_punctuation(own);
    EXPECT_LE(n, 1) << own;
    if (t.is_letter(own)) return 'L';
    if (t.is_digit(own)) return 'D';
    if (t.is_blank(own)) return 'B';
    if (t.is_punctuation(own)) return 'P';
    return '-';
}

// Indexed by table id minus 1, so id 3 is "win". The strings are also the charset names in the
// reference file, so order and spelling both matter.
const char* const names[] = {"unicode", "mac", "win", "latin1", "next", "adobe", "dos"};

}  // namespace

// Every own code of every 8-bit table against the published encodings,
// and every code point of the unicode table against unicodedata.
TEST(CharsetTables, MatchReferences) {
    auto reference = load_reference();
    ASSERT_EQ(reference.size(), 7u);
    ref_table& unicode = reference["unicode"];
    // One less than the 380 entries expected in CountsAndEndMarker, because the end marker has no
    // row in the file.
    ASSERT_EQ(unicode.size(), 379u);

    for (const deviation& d : deviations) {
        // The row should already exist, as operator[] would silently add one. An extra own code
        // would then break the count of 256 below.
        ref_row& r = reference[d.charset][d.own];
        if (d.common < 0) {
            r = ref_row{};
        } else {
            // For adobe 0xB4 this copies the row of U+2219 to get its flag. The copied maps hold
            // code points, while an 8-bit table needs own codes, so all three are then set to
            // 0xB4. A code point missing from the unicode rows makes at() throw.
            r = unicode.at(static_cast<std::uint32_t>(d.common));  // flags and maps of the code point
            r.common = static_cast<std::uint32_t>(d.common);
            r.lower = r.upper = r.base = d.own;  // none of these has a partner in the table
        }
    }

    // Table 1 is left out because its codes are not 0 to 255; it is checked separately below.
    for (std::int16_t id = 2; id <= 7; ++id) {
        const kel_charset_convtable& t = table(id);
        const ref_table& ref = reference[names[id - 1]];
        ASSERT_EQ(ref.size(), 256u);
        for (const auto& [own, r] : ref) {
            SCOPED_TRACE(std::string(names[id - 1]) + " own " + std::to_string(own));
            // An undefined code becomes a blank as common code, but the case and base maps give it
            // back unchanged, and it belongs to no class.
            if (!r.defined) {
                EXPECT_EQ(t.to_common(own), 32u);
                EXPECT_EQ(t.to_upper(own), own);
                EXPECT_EQ(t.to_lower(own), own);
                EXPECT_EQ(t.base_letter(own), own);
                EXPECT_EQ(flag_of(t, own), '-');
                continue;
            }
            EXPECT_EQ(t.to_common(own), r.common);
            // The way back must give the same code, which also means that no two defined codes of
            // a table share a common code.
            EXPECT_EQ(t.from_common(r.common), own);
            EXPECT_EQ(flag_of(t, own), r.flag);
            EXPECT_EQ(t.to_lower(own), r.lower);
            EXPECT_EQ(t.to_upper(own), r.upper);
            EXPECT_EQ(t.base_letter(own), r.base);
        }
    }

    // The unicode table keeps every case partner, even one it lacks.
    const kel_charset_convtable& u = table(1);
    for (const auto& [cp, r] : unicode) {
        SCOPED_TRACE("unicode " + std::to_string(cp));
        EXPECT_EQ(u.to_common(cp), cp);
        EXPECT_EQ(u.from_common(cp), cp);
        EXPECT_EQ(flag_of(u, cp), r.flag);
        EXPECT_EQ(u.to_lower(cp), r.lower);
        EXPECT_EQ(u.to_upper(cp), r.upper);
        EXPECT_EQ(u.base_letter(cp), r.base);
    }
    // Nothing else is in it.
    std::uint32_t held = 0;
    // Looks past the 16-bit range as well, up to 0x10FFF. The end marker, 0xFFFFFFFF, lies outside
    // the sweep, so 379 entries are counted and not 380.
    for (std::uint32_t cp = 0; cp < 0x11000; ++cp)
        if (u.index_of(cp, u.own_code) >= 0) {
            ++held;
            EXPECT_TRUE(unicode.count(cp)) << cp;
        }
    EXPECT_EQ(held, 379u);
}

TEST(CharsetTables, CountsAndEndMarker) {
    struct expect {
        std::uint16_t entries;
        std::uint32_t max_code;
        int letters, digits, blanks, punctuation;
    };
    // One row per id, from 1 to 7. The entry counts include the end marker: a full 8-bit table has
    // 256 + 1 = 257, and win has 252 because five of its codes are undefined.
    const expect rows[] = {
        {380, 65533, 143, 16, 68, 44}, {257, 255, 120, 10, 36, 43}, {252, 255, 125, 16, 35, 44},
        {257, 255, 117, 16, 67, 29},   {256, 254, 125, 16, 35, 42}, {182, 251, 67, 10, 33, 42},
        {257, 255, 103, 13, 35, 28},
    };
    for (std::int16_t id = 1; id <= 7; ++id) {
        SCOPED_TRACE(names[id - 1]);
        const kel_charset_convtable& t = table(id);
        const expect& e = rows[id - 1];
        EXPECT_EQ(t.charset_id, id);
        EXPECT_EQ(t.entry_count, e.entries);
        EXPECT_EQ(t.max_code, e.max_code);
        int counts[4] = {};
        // Stops one short so that the end marker is not counted.
        for (int i = 0; i + 1 < t.entry_count; ++i) {
            counts[0] += t.letter_flag[i];
            counts[1] += t.digit_flag[i];
            counts[2] += t.blank_flag[i];
            counts[3] += t.punctuation_flag[i];
            // Map results are own codes of the same table (the unicode
            // table alone keeps partners it does not hold).
            if (id != 1) {
                EXPECT_GE(t.index_of(static_cast<std::uint32_t>(t.upper_map[i]), t.own_code), 0);
                EXPECT_GE(t.index_of(static_cast<std::uint32_t>(t.lower_map[i]), t.own_code), 0);
            }
            // Base letters must be held by the unicode table too, unlike its case partners.
            EXPECT_GE(t.index_of(static_cast<std::uint32_t>(t.base_map[i]), t.own_code), 0);
        }
        EXPECT_EQ(counts[0], e.letters);
        EXPECT_EQ(counts[1], e.digits);
        EXPECT_EQ(counts[2], e.blanks);
        EXPECT_EQ(counts[3], e.punctuation);
        const int last = t.entry_count - 1;
        // The marker is stored as -1, which as an unsigned code is 0xFFFFFFFF. That is why the
        // lookups below find it.
        EXPECT_EQ(t.own_code[last], -1);
        EXPECT_EQ(t.common_code[last], -1);
        EXPECT_EQ(t.upper_map[last] | t.lower_map[last] | t.base_map[last], 0);
        // The end marker is in both reverse indexes.
        EXPECT_EQ(t.index_of(0xFFFFFFFFu, t.own_code), last);
        EXPECT_EQ(t.index_of(0xFFFFFFFFu, t.common_code), last);
        // The marker converts to itself and not to 32, because it is found like any other entry.
        EXPECT_EQ(t.to_common(0xFFFFFFFFu), 0xFFFFFFFFu);
        // The blank is 32 everywhere.
        EXPECT_EQ(t.to_common(32), 32u);
        EXPECT_EQ(t.from_common(32), 32u);
    }
    EXPECT_EQ(tables().get_table(0), nullptr);
    EXPECT_EQ(tables().get_table(8), nullptr);
    EXPECT_EQ(tables().get_table(-1), nullptr);
}

TEST(CharsetTables, Lookups) {
    EXPECT_EQ(table(3).to_common(0x81), 32u);  // undefined in code page 1252
    // Latin1 has no euro sign, so the result is the blank; win holds it at 0x80.
    EXPECT_EQ(table(4).from_common(0x20AC), 32u);
    EXPECT_EQ(table(3).from_common(0x20AC), 0x80u);
    EXPECT_EQ(table(1).to_common(0x4E2D), 32u);
    EXPECT_EQ(table(1).to_common(0x1F600), 32u);
    EXPECT_EQ(table(3).to_upper(0xE9), 0xC9u);
    // A code beyond the 8-bit range comes back whole and is not cut down to its low byte.
    EXPECT_EQ(table(3).to_upper(0x300), 0x300u);
    EXPECT_FALSE(table(3).is_letter(0x300));
    // The capital of y with diaeresis is at 0x9F in win. Latin1 lacks it, so there the small
    // letter stays as it is.
    EXPECT_EQ(table(3).to_upper(0xFF), 0x9Fu);
    EXPECT_EQ(table(4).to_upper(0xFF), 0xFFu);
    EXPECT_EQ(table(2).base_letter(0xAD), 0x3Du);  // not equal to -> equals
    EXPECT_EQ(table(1).to_lower(0x393), 0x3B3u);   // kept though not held
    EXPECT_EQ(table(1).to_upper(0xB5), 0x39Cu);
    EXPECT_EQ(table(2).to_upper(0xB5), 0xB5u);  // mac has no capital mu
    EXPECT_EQ(table(7).to_upper(0xE5), 0xE4u);  // dos sigma
    EXPECT_EQ(table(7).to_upper(0x85), 0x85u);  // dos a grave: no A grave
    EXPECT_EQ(table(1).to_upper(0x131), 0x49u);
    EXPECT_EQ(table(1).to_lower(0x49), 0x69u);
    // Sharp s has no single-character capital in the map, so it stays unchanged.
    EXPECT_EQ(table(1).to_upper(0xDF), 0xDFu);
    EXPECT_TRUE(table(1).is_digit(0xB9));
    EXPECT_TRUE(table(1).is_letter(0xAA));
    EXPECT_FALSE(table(1).is_punctuation(0xA7));
    EXPECT_TRUE(table(1).is_blank(0xA0));
    EXPECT_TRUE(table(2).is_blank(0xF0));  // Apple logo, private use
    EXPECT_EQ(table(5).to_common(0xFF), 32u);
    EXPECT_EQ(kel_charset_tables::ascii_code(' '), 32u);
    // Where char is signed, '\xE9' is negative. The result must be the byte value 233, not a
    // sign-extended number.
    EXPECT_EQ(kel_charset_tables::ascii_code('\xE9'), 233u);
}

TEST(CharsetTables, ConversionBetweenCharsets) {
    struct row {
        std::int16_t from;
        std::uint32_t code;
        std::int16_t to;
        std::uint32_t expect;
    };
    // For example, 0x9F in win is U+0178, which mac holds at 0xD9 and latin1 lacks, hence 32. The
    // adobe rows show the bullet operator at work: 0xB4 becomes U+2219 and so 0xF9 in dos, while
    // the middle dot of win, U+00B7, becomes 0xFA. The last row passes the end marker through
    // unchanged.
    const row rows[] = {
        {3, 0x9F, 4, 32},     {3, 0x9F, 2, 0xD9},   {6, 0x27, 3, 0x92},
        {3, 0x27, 6, 0xA9},   {6, 0xB4, 3, 32},     {3, 0xB7, 6, 32},
        {3, 0xB7, 7, 0xFA},   {6, 0xB4, 7, 0xF9},   {1, 0x3B3, 3, 32},
        {3, 0x80, 1, 0x20AC}, {1, 0x20AC, 2, 0xDB}, {2, 0xF0, 1, 0xF8FF},
        {5, 0xFE, 1, 0xFFFD}, {1, 0xFFFD, 3, 32},   {7, 0x01, 3, 0x01},
        {3, 0x81, 4, 32},     {1, 0x4E2D, 3, 32},   {3, 0xFFFFFFFFu, 4, 0xFFFFFFFFu},
    };
    for (const row& r : rows) {
        // The long way round, through the common code; convert must give the same answer in one
        // call.
        const std::uint32_t slow = table(r.to).from_common(table(r.from).to_common(r.code));
        EXPECT_EQ(slow, r.expect) << r.from << " " << r.code << " " << r.to;
        EXPECT_EQ(tables().convert(r.code, r.from, r.to), r.expect) << r.from << " " << r.code << " " << r.to;
    }
}

// The direct arrays the strings use give what the hash lookups give.
TEST(CharsetTables, DirectLookupsAgreeWithHashLookups) {
    std::vector<std::uint32_t> codes;
    for (std::uint32_t c = 0; c < 0x2600; ++c) codes.push_back(c);
    // These lie beyond the sweep: single high characters, both sides of the 16-bit limit and of
    // the last Unicode code point, and the end marker with its neighbour.
    for (std::uint32_t c : {0xF8FFu, 0xFB01u, 0xFB02u, 0xFFFDu, 0xFFFFu, 0x10000u, 0x1F600u, 0x10FFFFu, 0x110000u,
                            0xFFFFFFFEu, 0xFFFFFFFFu})
        codes.push_back(c);
    const kel_charset_tables& all = tables();
    for (std::int16_t a = 1; a <= 7; ++a) {
        const kel_charset_convtable& ta = table(a);
        for (std::uint32_t c : codes) {
            ASSERT_EQ(all.upper(a, c), ta.to_upper(c)) << a << " " << c;
            ASSERT_EQ(all.lower(a, c), ta.to_lower(c)) << a << " " << c;
            ASSERT_EQ(all.base(a, c), ta.base_letter(c)) << a << " " << c;
            ASSERT_EQ(all.letter(a, c), ta.is_letter(c)) << a << " " << c;
            ASSERT_EQ(all.digit(a, c), ta.is_digit(c)) << a << " " << c;
            ASSERT_EQ(all.blank(a, c), ta.is_blank(c)) << a << " " << c;
            // Does not depend on the target, so it is looked up once and used for all seven.
            const std::uint32_t common = ta.to_common(c);
            for (std::int16_t b = 1; b <= 7; ++b)
                ASSERT_EQ(all.convert(c, a, b), table(b).from_common(common)) << a << " " << c << " " << b;
        }
    }
}

TEST(CharsetHashtable, ChainsKeepOrder) {
    kel_charset_hashtable h;
    ASSERT_TRUE(h.valid);
    EXPECT_TRUE(h.insert(65, 3));
    EXPECT_TRUE(h.insert(65, 7));
    // Of two entries for the same code, the first one inserted is found.
    EXPECT_EQ(h.find(65), 3);
    EXPECT_EQ(h.find(66), -1);
    const std::uint8_t bytes[4] = {65, 0, 0, 0};
    // The bucket is the low 11 bits, 0 to 2047, of a hash over the code's four bytes, lowest byte
    // first.
    EXPECT_EQ(kel_charset_hashtable::bucket_of(65), kel_hash_bytes(bytes, 4) & 0x7FF);
    // Codes in one chain are all found.
    for (std::uint32_t c = 0; c < 5000; ++c) ASSERT_TRUE(h.insert(c * 2048 + 5, static_cast<std::uint16_t>(c)));
    // 5000 codes in 2048 buckets mean that some chain holds at least three, so find has to compare
    // the code itself and not just the bucket.
    for (std::uint32_t c = 0; c < 5000; ++c) ASSERT_EQ(h.find(c * 2048 + 5), static_cast<std::int32_t>(c));
    {
        kel_alloc::fail_scope f(1);
        EXPECT_FALSE(h.insert(1, 1));
    }
    // The failed insert left nothing behind. Code 1 was not there before, as the loop only used
    // codes of the form c * 2048 + 5.
    EXPECT_EQ(h.find(1), -1);
}

// Any allocation that fails while the tables are built: either the whole
// build fails and frees what it made, or (a dropped reverse-index node) the
// tables stay valid and the direct lookups still match the hash lookups.
TEST(CharsetTables, FailedAllocations) {
    int survived = 0;
    // Each n picks which allocation fails, from the very first to ones late in the build.
    for (unsigned long n : {1ul, 2ul, 3ul, 5ul, 8ul, 12ul, 13ul, 40ul, 60ul, 90ul, 200ul, 1000ul, 2500ul, 3700ul}) {
        SCOPED_TRACE(n);
        kel_charset_tables* t = nullptr;
        {
            // Passing false makes this a single failure, so the build can carry on after it. The
            // block ends the scope before any lookups run.
            kel_alloc::fail_scope f(n, false);
            t = kel_create<kel_charset_tables>();
        }
        if (!t) continue;
        ++survived;
        for (std::int16_t a = 1; a <= 7; ++a) {
            const kel_charset_convtable* ta = t->get_table(a);
            // A dropped node makes the hash lookup miss its code. The direct arrays must then give
            // the same fallback, not the value that was lost.
            for (std::uint32_t c = 0; c < 256; ++c) {
                ASSERT_EQ(t->upper(a, c), ta->to_upper(c));
                for (std::int16_t b = 1; b <= 7; ++b)
                    ASSERT_EQ(t->convert(c, a, b), t->get_table(b)->from_common(ta->to_common(c)));
            }
        }
        // Each surviving set belongs to this loop and is separate from the global one.
        kel_object::discard(t);
    }
    // Without this the test would also pass if every build failed and nothing was compared.
    EXPECT_GE(survived, 4);  // the later counts hit reverse-index nodes
    // Sticky failure from the first allocation on: nothing is built.
    kel_alloc::fail_scope f(1);
    EXPECT_EQ(kel_create<kel_charset_tables>(), nullptr);
}

TEST(CharsetTables, CreateAndDestroy) {
    // The environment made the process-wide tables; destroy and make them
    // again, as the library start-up and shutdown do.
    ASSERT_NE(kel_charset_tables_global, nullptr);
    // Ends every table reference taken earlier, so none may be kept across this test.
    kel_destroy_charset_tables();
    EXPECT_EQ(kel_charset_tables_global, nullptr);
    kel_destroy_charset_tables();  // nothing to do
    {
        kel_alloc::fail_scope f(1);
        // A failed creation reports false and leaves the global pointer null, not pointing at a
        // half-built set.
        EXPECT_FALSE(kel_create_charset_tables());
        EXPECT_EQ(kel_charset_tables_global, nullptr);
    }
    // Has to succeed, as tests that run later read the same global tables.
    EXPECT_TRUE(kel_create_charset_tables());
    EXPECT_NE(kel_charset_tables_global, nullptr);
}
