/*
 * Checks that interning gives one shared string per key, also across threads and when allocation
 * fails, and that ids and names of charsets and platforms map as expected. The pool is a global
 * that the interning tests share. The lifetime test takes it down and has to leave a new one
 * behind for tests that run later.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/containers/hash_table.h"
#include "base/system/alloc.h"
#include "base/text/intern.h"

TEST(Intern, SameKeySameString) {
    kel_string* a = kel_intern_string("name");
    ASSERT_NE(a, nullptr);
    // Compares pointers, not texts: equal keys must give the very same object, and "Name" differs
    // because case counts.
    EXPECT_EQ(kel_intern_string("name"), a);
    kel_string* b = kel_intern_string("Name");
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->charset_id(), kel_charset_win);
    EXPECT_FALSE(a->text8_stale());
    EXPECT_STREQ(a->get_text(3), "name");
    // Bytes above 127 are kept as they are, in charset 3.
    kel_string* c = kel_intern_string("caf\xE9");
    EXPECT_STREQ(c->get_text(3), "caf\xE9");
    // Code units are numbered from 1, so the fourth of "caf\xE9" is the last.
    EXPECT_EQ(c->get_code_unit(4), 0xE9u);
    // An empty key is a valid key; only a null one gives null.
    EXPECT_NE(kel_intern_string(""), nullptr);
    EXPECT_EQ(kel_intern_string(nullptr), nullptr);
}

TEST(Intern, FailedCreationGivesNull) {
    // The key must be new to the pool, so that a string has to be created and the forced failure
    // is met.
    kel_alloc::fail_scope f(1);
    EXPECT_EQ(kel_intern_string("never interned before"), nullptr);
}

// Threads interning the same new keys all get the same strings.
TEST(Intern, ThreadsShareStrings) {
    constexpr int threads = 8, keys = 200;
    std::vector<std::vector<kel_string*>> got(threads, std::vector<kel_string*>(keys));
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([t, &got] {
            for (int k = 0; k < keys; ++k) {
                // 7 and 200 have no common factor, so each thread visits all 200 keys once, from
                // its own start: thread 1 takes 1, 8, 15 and so on.
                const int key = (k * 7 + t) % keys;
                // Each thread writes only its own row, and the rows are read after the joins, so
                // got needs no lock.
                got[t][key] = kel_intern_string(("thread key " + std::to_string(key)).c_str());
            }
        });
    for (std::thread& th : pool) th.join();
    std::set<kel_string*> distinct;
    for (int k = 0; k < keys; ++k) {
        ASSERT_NE(got[0][k], nullptr);
        for (int t = 1; t < threads; ++t) ASSERT_EQ(got[t][k], got[0][k]);
        distinct.insert(got[0][k]);
    }
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(keys));
}

TEST(Intern, PoolLifetime) {
    // The environment made the pool; take it down and make it again.
    ASSERT_TRUE(kel_intern_string("to be freed"));
    kel_destroy_string_pool();
    EXPECT_EQ(kel_string_pool_global, nullptr);
    kel_destroy_string_pool();  // nothing to do
    {
        kel_alloc::fail_scope f(1);
        EXPECT_FALSE(kel_create_string_pool());
        // A failed creation leaves the global null. The block ends the forced failure before the
        // next attempt.
        EXPECT_EQ(kel_string_pool_global, nullptr);
    }
    ASSERT_TRUE(kel_create_string_pool());
    EXPECT_TRUE(kel_string_pool_global->has_mutex());
    EXPECT_NE(kel_intern_string("again"), nullptr);
}

TEST(Names, CharsetNames) {
    const char* const names[] = {"none", "unicode", "mac", "win", "latin1", "next", "adobe", "dos", "none"};
    for (std::int16_t id = 0; id <= 8; ++id) {
        EXPECT_STREQ(kel_charset_name(id), names[id]);
        // Id 8 is past the last charset and is named "none", which maps back to 0.
        EXPECT_EQ(kel_charset_id_of(names[id]), id == 8 ? 0 : id);
    }
    EXPECT_STREQ(kel_charset_name(-1), "none");
    // Names match by exact case; unknown names and null give 0.
    EXPECT_EQ(kel_charset_id_of("LATIN1"), 0);
    EXPECT_EQ(kel_charset_id_of("Win"), 0);
    EXPECT_EQ(kel_charset_id_of("utf-8"), 0);
    EXPECT_EQ(kel_charset_id_of(nullptr), 0);
}

TEST(Names, PlatformsAndSeparators) {
    // Ids 7 and 8 have an empty long name but the short name "none", whereas id 0 is empty in
    // both.
    const char* const long_names[] = {"", "MacOs 9", "MacOs X", "Ms Windows", "Linux", "Solaris", "NeXT", "", ""};
    const char* const short_names[] = {"", "mac", "macx", "win", "linux", "sol", "next", "none", "none"};
    for (std::uint16_t id = 0; id <= 8; ++id) {
        EXPECT_STREQ(kel_platform_long_name(id), long_names[id]);
        EXPECT_STREQ(kel_platform_short_name(id), short_names[id]);
    }
    EXPECT_EQ(kel_path_separator_of(1), ':');
    EXPECT_EQ(kel_path_separator_of(2), '\\');
    // Besides 1 and 2, the styles tried, 9 among them, give '/'.
    for (std::uint16_t style : {0, 3, 9}) EXPECT_EQ(kel_path_separator_of(style), '/');
}
