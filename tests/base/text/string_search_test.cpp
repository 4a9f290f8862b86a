/*
 * Exercises kel_string's searches, replacement, substrings and splitting, mostly through tables of
 * inputs and expected results. Positions count from 1 and 0 means no match, while the raw unit
 * searches return pointers, null for no match. An 8-bit operand travels with the charset id it is
 * written in and is converted to the searched string's charset before comparing. Splits hand over
 * a list and its pieces, which the caller must dispose of; most tests do so through one helper
 * that also turns the list into comparable texts. Allocation failures are forced at successive
 * points to check that a failed edit leaves no partial result.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/containers/list_view.h"
#include "base/system/alloc.h"
#include "base/text/string.h"
#include "tests/base/text/string_test_support.h"

namespace {

using string_test::str;
using string_test::text_of;

// The texts of a list of strings; "<null>" for no list. The list and its
// strings are disposed of.
std::vector<std::string> take(kel_list* list) {
    // A missing list gives one marker text, so a refused split can't pass for a split that yielded
    // an empty list.
    std::vector<std::string> out;
    if (!list) return {"<null>"};
    for (kel_string* s : kel_list_view<kel_string>(list)) {
        out.push_back(text_of(*s));
        // Each text is copied out before its string goes, and the list goes last because the loop
        // is still walking its nodes.
        kel_object::discard(s);
    }
    kel_object::discard(list);
    return out;
}

using texts = std::vector<std::string>;

TEST(StringSearch, FindAndRfindPositions) {
    kel_owned<kel_string> s = str("abcabc");
    kel_owned<kel_string> bc = str("bc");
    kel_owned<kel_string> abc = str("abc");
    kel_owned<kel_string> empty = str("");
    // Each row runs both directions from the same start. With "bc" in "abcabc", start 3 gives 5
    // forwards and 2 backwards. A backward match may run past its start: "abc" from 4 gives 4,
    // though it ends at 6. Starts 0 and 9 lie outside the six units and find nothing either way.
    struct row {
        const kel_string* other;
        std::uint32_t start, first, last;
    } rows[] = {
        {bc.get(), 1, 2, 0},  {bc.get(), 3, 5, 2},  {bc.get(), 6, 0, 5},    {bc.get(), 0, 0, 0},
        {bc.get(), 9, 0, 0},  {bc.get(), 4, 5, 2},  {abc.get(), 6, 0, 4},   {abc.get(), 5, 0, 0},
        {abc.get(), 4, 4, 4}, {abc.get(), 1, 1, 1}, {empty.get(), 1, 0, 0}, {nullptr, 1, 0, 0},
    };
    for (const row& r : rows) {
        EXPECT_EQ(s->find(r.other, r.start), r.first) << r.start;
        EXPECT_EQ(s->rfind(r.other, r.start), r.last) << r.start;
    }
    // The arguments are the text, its charset id and the start, so the 3 here is a charset and the
    // 1 a position.
    EXPECT_EQ(s->find_text("ca", 3, 1), 3u);
    EXPECT_EQ(s->rfind_text("ab", 3, 6), 4u);
    EXPECT_EQ(s->find_text("", 3, 1), 0u);
    EXPECT_EQ(s->find_text(nullptr, 3, 1), 0u);

    EXPECT_EQ(s->find_char('c', 3, 4), 6u);
    EXPECT_EQ(s->rfind_char('a', 3, 3), 1u);
    EXPECT_EQ(s->find_char('\0', 3, 1), 0u);
    // Position 7 is one past the last unit. It is not pulled back to 6, so even the backward
    // search misses the 'c' there.
    EXPECT_EQ(s->find_char('a', 3, 7), 0u);
    EXPECT_EQ(s->rfind_char('c', 3, 7), 0u);
    EXPECT_EQ(s->find_code_unit('b', 3, 3), 5u);
    EXPECT_EQ(s->find_code_unit(0, 3, 1), 0u);
}

// The bad-character searches against a plain scan, on texts over small
// alphabets that include units above 255 sharing their low byte with
// others (0x141 and 0x41): every start, first and last occurrence.
TEST(StringSearch, UnitSearchesMatchAPlainScan) {
    // The fixed seed, with plain remainders instead of library distributions, gives the same texts
    // on every run, so a reported round can be replayed.
    std::mt19937 random(7);
    // 0x10041 agrees with 0x41 in its low sixteen bits as well, so a comparison that narrowed the
    // units would report false matches. Rounds use only the first 2 to 6 letters; few letters make
    // partial matches frequent.
    const std::uint32_t alphabet[] = {0x41, 0x42, 0x141, 0x43, 0x10041, 0x1F600};
    for (int round = 0; round < 400; ++round) {
        const std::uint32_t n = 1 + random() % 40;
        const std::uint32_t m = 1 + random() % 5;
        const std::uint32_t letters = 2 + random() % 5;
        std::vector<std::uint32_t> text(n + 1, 0), pattern(m + 1, 0);
        for (std::uint32_t i = 0; i < n; ++i) text[i] = alphabet[random() % letters];
        for (std::uint32_t i = 0; i < m; ++i) pattern[i] = alphabet[random() % letters];
        // Random texts seldom contain the longer patterns, so about half the rounds where the
        // pattern fits get a certain match. The test m <= n also keeps n - m + 1 from wrapping.
        if (m <= n && random() % 2) {  // plant an occurrence
            const std::uint32_t at = random() % (n - m + 1);
            for (std::uint32_t i = 0; i < m; ++i) text[at + i] = pattern[i];
        }
        for (std::uint32_t start = 0; start < n; ++start) {
            const std::uint32_t len = n - start;
            std::int64_t first = -1, last = -1;
            // The lengths are unsigned, so m <= len must come first: with len 2 and m 5, len - m
            // would wrap to a huge bound and the scan would read past the text.
            for (std::uint32_t s = 0; m <= len && s <= len - m; ++s) {
                bool equal = true;
                for (std::uint32_t k = 0; k < m && equal; ++k) equal = text[start + s + k] == pattern[k];
                if (equal) {
                    // The first match is kept and the last is overwritten by each later one, so a
                    // single scan gives the answer for both directions.
                    if (first < 0) first = s;
                    last = s;
                }
            }
            const std::uint32_t* t = text.data() + start;
            const std::uint32_t* found = kel_find_units(t, len, pattern.data(), m, 65533);
            const std::uint32_t* rfound = kel_rfind_units(t, len, pattern.data(), m, 65533);
            // Both sides are offsets from t, counted from 0, with -1 for no match.
            ASSERT_EQ(found ? found - t : -1, first) << "round " << round << " start " << start;
            ASSERT_EQ(rfound ? rfound - t : -1, last) << "round " << round << " start " << start;
        }
    }
}

TEST(StringSearch, ReplaceAll) {
    // Replacement is one pass over the original text, and what it inserts is not searched again:
    // "abab" with "ab" by "ba" gives "baba", although that contains "ab" once more. Matches don't
    // overlap, so "aaaa" holds two of "aa". An empty pattern changes nothing.
    struct row {
        const char *text, *pattern, *replacement, *expected;
    } rows[] = {
        {"aXa", "a", "aa", "aaXaa"},
        {"aaaa", "aa", "a", "aa"},
        {"abc", "x", "", "abc"},
        {"abc", "", "y", "abc"},
        {
            "",
            "a",
            "b",
            "",
        },
        {"one two one", "one", "1", "1 two 1"},
        {"abab", "ab", "ba", "baba"},
    };
    for (const row& r : rows) {
        kel_owned<kel_string> s = str(r.text);
        kel_owned<kel_string> p = str(r.pattern);
        kel_owned<kel_string> q = str(r.replacement);
        s->replace_all(p.get(), q.get());
        EXPECT_EQ(text_of(*s), r.expected) << r.text;
    }
    kel_owned<kel_string> s = str("a-b-c");
    // One charset id serves both the pattern and the replacement.
    s->replace_all_text("-", "--", 3);
    EXPECT_EQ(text_of(*s), "a--b--c");
    s->replace_all(nullptr, nullptr);
    EXPECT_EQ(text_of(*s), "a--b--c");
}

TEST(StringSearch, ReplaceAllKeepsTheTextWhenMemoryRunsOut) {
    kel_owned<kel_string> s = str("x-y-z");
    kel_owned<kel_string> p = str("-");
    kel_owned<kel_string> q = str("++++");
    // Each round moves the forced failure one allocation later. A failed round must leave "x-y-z"
    // whole, which also makes it a valid input for the next.
    for (unsigned long n = 1; n < 12; ++n) {
        {
            kel_alloc::fail_scope fail(n);
            s->replace_all(p.get(), q.get());
        }
        // Read after the scope has closed, so that copying the text is not itself made to fail.
        const std::string now = text_of(*s);
        ASSERT_TRUE(now == "x-y-z" || now == "x++++y++++z") << n << ": " << now;
        if (now != "x-y-z") break;
    }
}

TEST(StringSearch, Substrings) {
    kel_owned<kel_string> s = str("abcd", 4);
    // A last position of 0 means through to the end, hence "bcd". A reversed range or a first
    // position of 0 still gives a string, an empty one, not null.
    kel_owned<kel_string> a(s->new_substring(2, 0));
    kel_owned<kel_string> b(s->new_substring(3, 2));
    kel_owned<kel_string> c(s->new_substring(0, 2));
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(text_of(*a), "bcd");
    EXPECT_EQ(a->charset_id(), 4);
    EXPECT_EQ(b->length(), 0u);
    EXPECT_EQ(c->length(), 0u);
}

TEST(StringSearch, SplitKeepsOrDropsEmptyFields) {
    // Each character of the separators splits by itself: ",;" cuts "a;b,c" at both marks. When
    // empty fields are kept, n separators give n + 1 pieces, so ",a," gives three and an empty
    // text one.
    struct row {
        const char *text, *separators;
        bool keep_empty;
        texts expected;
    } rows[] = {
        {"a,,b", ",", false, {"a", "b"}},
        {"a,,b", ",", true, {"a", "", "b"}},
        {",a,", ",", true, {"", "a", ""}},
        {",a,", ",", false, {"a"}},
        {"", ",", false, {}},
        {"", ",", true, {""}},
        {"a;b,c", ",;", false, {"a", "b", "c"}},
        {"  a  b ", " ", false, {"a", "b"}},
        {"abc", ",", true, {"abc"}},
    };
    for (const row& r : rows) {
        kel_owned<kel_string> s = str(r.text);
        kel_owned<kel_string> seps = str(r.separators);
        EXPECT_EQ(take(s->split(seps.get(), r.keep_empty)), r.expected) << r.text;
        EXPECT_EQ(take(s->split_by_text(r.separators, 3, r.keep_empty)), r.expected) << r.text;
    }
    kel_owned<kel_string> s = str("1|2||3");
    // The extra parentheses keep the macro from taking the commas inside the braces as argument
    // separators.
    EXPECT_EQ(take(s->split_by_char('|', 3, true)), (texts{"1", "2", "", "3"}));
    EXPECT_EQ(take(s->split_by_code_unit('|', 3, false)), (texts{"1", "2", "3"}));
    // Empty pieces carry the string's charset.
    kel_owned<kel_string> u = str(",", 1);
    kel_list* pieces = u->split_by_char(',', 3, true);
    ASSERT_TRUE(pieces && pieces->count() == 2);
    EXPECT_EQ(static_cast<kel_string*>(pieces->first_node()->data)->charset_id(), 1);
    take(pieces);
}

TEST(StringSearch, SplitRefusals) {
    // The literal is cut in two because a hex escape takes in every hex digit that follows, and
    // 'b' is one.
    kel_owned<kel_string> s =
        str("a\xE9"
            "b");
    // This char is refused although the string was built with the same byte.
    EXPECT_EQ(take(s->split_by_char('\xE9', 3, false)), texts{"<null>"});
    EXPECT_EQ(take(s->split_by_char('\0', 3, false)), texts{"<null>"});
    EXPECT_EQ(take(s->split_by_code_unit(0, 3, false)), texts{"<null>"});
    EXPECT_EQ(take(s->split_by_text(nullptr, 3, false)), texts{"<null>"});
    EXPECT_EQ(take(s->split(nullptr, false)), texts{"<null>"});
    kel_string never;  // no storage: no list at all
    EXPECT_EQ(take(never.split_by_char(',', 3, true)), texts{"<null>"});
}

// Pieces go after the list's own items; a split that fails part-way
// takes back only what it added.
TEST(StringSearch, SplitIntoListAppendsAndRollsBack) {
    kel_owned<kel_string> seps = str(",");
    kel_owned<kel_list> list = kel_make<kel_list>(false);
    // An item that is not a string, on the stack: the cleanup loops start at the second node so as
    // never to discard it.
    int own = 0;
    ASSERT_TRUE(list->append(&own));
    kel_owned<kel_string> s = str("a,b,c,d");
    // Four pieces join the one item already there, hence a count of 5.
    ASSERT_TRUE(s->split_into_list(seps.get(), false, list.get()));
    ASSERT_EQ(list->count(), 5u);
    EXPECT_EQ(list->first_node()->data, &own);
    for (kel_list_node* n = list->next_node(list->first_node()); n; n = list->next_node(n))
        kel_object::discard(static_cast<kel_string*>(n->data));
    // The pieces were discarded first, since the nodes hold the only pointers to them.
    list->remove_all();
    ASSERT_TRUE(list->append(&own));

    int failures = 0;
    for (unsigned long n = 1; n < 40; ++n) {
        // Declared outside the scope so that the result outlives it and the checks run with
        // allocation working again.
        bool ok;
        {
            kel_alloc::fail_scope fail(n);
            ok = s->split_into_list(seps.get(), true, list.get());
        }
        if (ok) {
            EXPECT_EQ(list->count(), 5u);
            break;
        }
        ++failures;
        // Being back at one item also gives the next round the same starting list.
        ASSERT_EQ(list->count(), 1u) << "allocation " << n;
        EXPECT_EQ(list->first_node()->data, &own);
    }
    // The loop stops at the first success, so this requires the splits with n from 1 to 4 to have
    // failed.
    EXPECT_GT(failures, 3);
    for (kel_list_node* n = list->next_node(list->first_node()); n; n = list->next_node(n))
        kel_object::discard(static_cast<kel_string*>(n->data));
    list->remove_all();
    EXPECT_FALSE(s->split_into_list(nullptr, false, list.get()));
    EXPECT_FALSE(s->split_into_list(seps.get(), false, nullptr));
}

}  // namespace

namespace {

// Operands are read in this string's charset: strings and texts by text
// conversion, single units and characters by unit conversion.
TEST(StringSearch, OperandsAreReadInThisCharset) {
    kel_owned<kel_string> latin = str("caf\xE9", 4);
    kel_owned<kel_string> e_win = str("\xE9", 3);
    EXPECT_EQ(latin->find(e_win.get(), 1), 4u);
    EXPECT_EQ(latin->rfind(e_win.get(), 4), 4u);
    EXPECT_EQ(latin->find_char('\xE9', 3, 1), 4u);

    kel_owned<kel_string> mac = str("caf\x8E", 2);  // é in Mac OS Roman
    EXPECT_EQ(mac->find_text("\xE9", 3, 1), 4u);
    EXPECT_EQ(mac->find_char('\xE9', 3, 1), 4u);

    // The adobe apostrophe: text conversion keeps 39, unit conversion
    // gives the adobe quotesingle (169).
    kel_owned<kel_string> adobe = kel_make<kel_string>();
    const std::uint32_t units[] = {'a', 39, 'b'};
    ASSERT_TRUE(adobe->set_length(3));
    // Units are written as numbers, with no charset argument, so the test itself decides whether
    // the string holds 39 or 169.
    adobe->put_code_units(units, 1, 3);
    adobe->set_charset_id(6);
    EXPECT_EQ(adobe->find_text("'", 3, 1), 2u);
    EXPECT_EQ(adobe->find_char('\'', 3, 1), 0u);
    const std::uint32_t quote[] = {'a', 169, 'b'};
    adobe->put_code_units(quote, 1, 3);
    EXPECT_EQ(adobe->find_char('\'', 3, 1), 2u);

    // Replacement and separators are brought into this charset.
    kel_owned<kel_string> s =
        str("a\xE9"
            "b",
            4);
    s->replace_all_text("\xE9", "\x8E", 2);  // é by é (mac)
    EXPECT_EQ(s->get_code_unit(2), 0xE9u);
    kel_owned<kel_string> seps = str("\x8E", 2);
    // The split works only if 0x8E of charset 2 becomes 0xE9 of charset 4, the unit the string
    // holds. The caller's separators are changed by this, which matters if they are used again.
    kel_list* parts = s->split(seps.get(), false);
    EXPECT_EQ(seps->charset_id(), 4);  // converted in place
    EXPECT_EQ(take(parts), (texts{"a", "b"}));
}

}  // namespace
