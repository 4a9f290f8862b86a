#include "modules/input/dat/dat_keys.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Against std::map over many keys (the table grows many times over), keys
// of every length with bytes above 127, repeated keys putting first or last,
// one by one, in batches, or appended and indexed later (last wins), and
// found one by one or in a batch (in key order, and in the order entered).
TEST(DatKeys, FindsAndOrdersAsAnOrderedMap) {
    std::mt19937 random(102);
    enum class how { put_first, put_last, batch_first, batch_last, append };
    for (const how way : {how::put_first, how::put_last, how::batch_first, how::batch_last, how::append}) {
        const bool first_wins = way == how::put_first || way == how::batch_first;
        tq_dat_keys keys;
        std::map<std::string, std::uint32_t> reference;
        std::vector<std::string> batch;
        std::vector<std::string> entered_keys;
        // Room for some of the appended keys first, no index made: the
        // first search makes it.
        if (way == how::append) keys.reserve_appended(5000, 5000 * 12);
        for (std::uint32_t n = 1; n <= 20000; ++n) {
            std::string key(random() % 24, 'a');
            for (char& c : key) c = static_cast<char>(random() % 4 == 0 ? 0xC3 + random() % 8 : 'A' + random() % 3);
            entered_keys.push_back(key);
            if (way == how::put_first || way == how::put_last)
                keys.put(key, n, first_wins);
            else if (way == how::append)
                keys.append(key, n);
            else
                batch.push_back(key);
            if (first_wins)
                reference.emplace(key, n);
            else
                reference[key] = n;
        }
        if (!batch.empty()) {
            // Two batches, the second after the first.
            const std::vector<std::string_view> views(batch.begin(), batch.end());
            const std::size_t half = views.size() / 2;
            keys.put_each(std::span(views).first(half), 1, first_wins);
            keys.put_each(std::span(views).subspan(half), static_cast<std::uint32_t>(half + 1), first_wins);
        }
        ASSERT_EQ(keys.size(), reference.size());
        std::vector<std::string_view> wanted;
        for (const auto& [key, n] : reference) {
            EXPECT_EQ(keys.find(key), n) << key;
            wanted.push_back(key);
        }
        wanted.push_back("not a key");
        std::vector<std::uint32_t> found;
        keys.find_each(wanted, found);
        ASSERT_EQ(found.size(), wanted.size());
        EXPECT_EQ(found.back(), 0u);
        std::size_t i = 0;
        for (const auto& [key, n] : reference) EXPECT_EQ(found[i++], n) << key;
        EXPECT_EQ(keys.find("not a key"), 0u);
        // In the order entered, each repeated key asked again where it
        // repeated, a missing key among them.
        std::vector<std::string_view> entered(entered_keys.begin(), entered_keys.end());
        entered.insert(entered.begin() + std::ptrdiff_t(entered.size() / 2), "not a key");
        keys.find_each(entered, found);
        ASSERT_EQ(found.size(), entered.size());
        for (std::size_t k = 0; k < entered.size(); ++k) EXPECT_EQ(found[k], keys.find(entered[k])) << entered[k];
        const auto sorted = keys.sorted();
        auto at = reference.begin();
        for (const auto& [key, n] : sorted) {
            ASSERT_NE(at, reference.end());
            EXPECT_EQ(key, at->first);
            EXPECT_EQ(n, at->second);
            ++at;
        }
    }
    tq_dat_keys empty;
    EXPECT_EQ(empty.find(""), 0u);
    EXPECT_TRUE(empty.sorted().empty());
}

// Texts added from strings, from nothing (an object without an
// identifier) and empty: each views as its UTF-8 text, the positions
// without one view as empty and are told apart from an empty text.
TEST(DatKeys, TextsTellPositionsWithoutText) {
    kel_string latin;
    ASSERT_TRUE(latin.set_text("\xE9t\xE9", kel_charset_latin1));
    kel_string empty;
    tq_utf8_texts texts;
    texts.add(&latin);
    texts.add(static_cast<const kel_string*>(nullptr));
    texts.add(&empty);
    texts.add(std::string("x"));
    texts.add(static_cast<const kel_string*>(nullptr));
    const std::vector<std::string_view> views = texts.views();
    ASSERT_EQ(views.size(), 5u);
    EXPECT_EQ(views[0], "\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(views[1], "");
    EXPECT_EQ(views[2], "");
    EXPECT_EQ(views[3], "x");
    EXPECT_EQ(views[4], "");
    const bool expected[] = {true, false, true, true, false};
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(texts.has_text(i), expected[i]) << i;
    EXPECT_FALSE(texts.has_text(5));
    EXPECT_EQ(texts.bytes(), 6u);
    texts.clear();
    EXPECT_EQ(texts.size(), 0u);
    EXPECT_EQ(texts.bytes(), 0u);
    texts.add(&latin);
    EXPECT_TRUE(texts.has_text(0));
    EXPECT_EQ(texts.bytes(), 5u);
}

}  // namespace
