#include "modules/input/dat/dat_keys.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

namespace {

// Against std::map over many keys (the table grows many times over), keys
// of every length with bytes above 127, repeated keys putting first or last.
TEST(DatKeys, FindsAndOrdersAsAnOrderedMap) {
    std::mt19937 random(102);
    for (const bool first_wins : {false, true}) {
        tq_dat_keys keys;
        std::map<std::string, std::uint32_t> reference;
        for (std::uint32_t n = 1; n <= 20000; ++n) {
            std::string key(random() % 24, 'a');
            for (char& c : key) c = static_cast<char>(random() % 4 == 0 ? 0xC3 + random() % 8 : 'A' + random() % 3);
            keys.put(key, n, first_wins);
            if (first_wins)
                reference.emplace(key, n);
            else
                reference[key] = n;
        }
        ASSERT_EQ(keys.size(), reference.size());
        for (const auto& [key, n] : reference) EXPECT_EQ(keys.find(key), n) << key;
        EXPECT_EQ(keys.find("not a key"), 0u);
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

}  // namespace
