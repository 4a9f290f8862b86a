#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "base/containers/hash_table.h"
#include "base/system/alloc.h"

namespace {

// An object that answers as a key with bytes of its own.
struct keyed : kel_object {
    std::string bytes;
    explicit keyed(std::string b) : bytes(std::move(b)) {}
    const void* key_bytes() const override { return bytes.data(); }
    std::uint32_t key_size() const override { return static_cast<std::uint32_t>(bytes.size()); }
};

int v1, v2, v3;

}  // namespace

TEST(HashBytes, KnownValues) {
    EXPECT_EQ(kel_hash_bytes("abc", 3), 3210u);
    EXPECT_EQ((kel_hash_bytes("abc", 3) & 255) + 1, 139u);
    EXPECT_EQ(kel_hash_bytes("", 0), 0u);
    // Worked out by hand: the i*b[i-2] term joins at the seventh byte.
    EXPECT_EQ(kel_hash_bytes("abcdef", 6), 414287u);
    EXPECT_EQ(kel_hash_bytes("abcdefg", 7), 2072756u);
    // Bytes are unsigned and arithmetic wraps.
    const unsigned char high[] = {0xFF, 0xFF, 0xFF};
    EXPECT_EQ(kel_hash_bytes(high, 3), (5u * (5u * 255 + 255) + 255) + 2u * 255);
    std::string long_key(100000, '\xFE');
    (void)kel_hash_bytes(long_key.data(), static_cast<std::uint32_t>(long_key.size()));
}

TEST(HashBytes, NextPowerOfTwo) {
    const std::pair<std::uint32_t, std::uint32_t> rows[] = {
        {0, 2}, {1, 2}, {2, 4}, {3, 4}, {256, 512}, {255, 256}, {0x7FFFFFFF, 0x80000000u}, {0xFFFFFFFFu, 0x80000000u}};
    for (auto [n, p] : rows) EXPECT_EQ(kel_next_power_of_two(n), p) << n;
}

TEST(HashTable, InsertReplaceRemove) {
    kel_hash_table t;
    EXPECT_EQ(t.bucket_count(), 256u);
    EXPECT_EQ(t.get("x", 1), nullptr);
    EXPECT_EQ(t.first_entry(), nullptr);

    kel_hash_entry* e1 = t.insert("abc", 3, &v1);
    kel_hash_entry* e2 = t.insert("abc", 3, &v2);
    EXPECT_EQ(e1, e2);
    EXPECT_EQ(t.entry_count(), 1u);
    EXPECT_EQ(t.get("abc", 3), &v2);
    EXPECT_EQ(e1->bucket, 139u);
    // Found, the entry keeps its value; made, it takes the one given.
    bool added = true;
    EXPECT_EQ(t.find_or_insert("abc", 3, &v3, added), e1);
    EXPECT_FALSE(added);
    EXPECT_EQ(t.get("abc", 3), &v2);
    kel_hash_entry* e3 = t.find_or_insert("abd", 3, &v3, added);
    ASSERT_TRUE(e3);
    EXPECT_TRUE(added);
    EXPECT_EQ(t.get("abd", 3), &v3);
    EXPECT_TRUE(t.remove("abd", 3));

    // Keys differing only in length, and the empty key.
    ASSERT_TRUE(t.insert("ab", 2, &v3));
    ASSERT_TRUE(t.insert("", 0, &v1));
    EXPECT_EQ(t.entry_count(), 3u);
    EXPECT_EQ(t.get("ab", 2), &v3);
    EXPECT_EQ(t.get("", 0), &v1);
    EXPECT_EQ(t.find_entry("", 0)->bucket, 1u);
    EXPECT_TRUE(t.remove("", 0));
    EXPECT_FALSE(t.remove("", 0));
    EXPECT_EQ(t.get("", 0), nullptr);

    // Null keys are refused.
    EXPECT_EQ(t.insert(nullptr, 0, &v1), nullptr);
    EXPECT_FALSE(t.remove(nullptr, 0));
    EXPECT_EQ(t.get(nullptr, 0), nullptr);
}

TEST(HashTable, KeysAreCopied) {
    kel_hash_table t;
    char key[] = "mutable";
    ASSERT_TRUE(t.insert(key, 7, &v1));
    key[0] = 'M';
    EXPECT_EQ(t.get("mutable", 7), &v1);
    EXPECT_EQ(t.get(key, 7), nullptr);
}

TEST(HashTable, GrowthByFourAndIterationVisitsEveryEntryOnce) {
    kel_hash_table t;
    std::vector<std::string> keys;
    for (int i = 0; i < 769; ++i) keys.push_back("k" + std::to_string(i));
    for (auto& k : keys) ASSERT_TRUE(t.insert(k.data(), static_cast<std::uint32_t>(k.size()), &v1));
    EXPECT_EQ(t.bucket_count(), 256u);  // 769 > 3 x 256 only triggers on the next insert
    ASSERT_TRUE(t.insert("extra", 5, &v2));
    EXPECT_EQ(t.bucket_count(), 1024u);
    // Even replacing an existing key triggers the test before the look-up.
    kel_hash_table r;
    for (int i = 0; i < 769; ++i)
        ASSERT_TRUE(r.insert(keys[i].data(), static_cast<std::uint32_t>(keys[i].size()), &v1));
    ASSERT_TRUE(r.insert(keys[0].data(), static_cast<std::uint32_t>(keys[0].size()), &v3));
    EXPECT_EQ(r.bucket_count(), 1024u);
    EXPECT_EQ(r.entry_count(), 769u);

    for (auto& k : keys) EXPECT_EQ(t.get(k.data(), static_cast<std::uint32_t>(k.size())), &v1) << k;
    std::multiset<std::string> seen;
    std::uint32_t last_bucket = 0;
    for (kel_hash_entry* e = t.first_entry(); e; e = t.next_entry(e)) {
        EXPECT_GE(e->bucket, last_bucket);  // bucket order
        EXPECT_EQ(e->bucket, (kel_hash_bytes(e->key, e->key_length) & 1023u) + 1);
        last_bucket = e->bucket;
        seen.insert(std::string(reinterpret_cast<char*>(e->key), e->key_length));
    }
    EXPECT_EQ(seen.size(), 770u);
    for (auto& k : seen) EXPECT_EQ(seen.count(k), 1u);

    // Grows again at 3 x 1024.
    for (int i = 769; i < 3100; ++i) {
        std::string k = "k" + std::to_string(i);
        ASSERT_TRUE(t.insert(k.data(), static_cast<std::uint32_t>(k.size()), &v1));
    }
    EXPECT_EQ(t.bucket_count(), 4096u);

    EXPECT_TRUE(t.remove_all());
    EXPECT_EQ(t.bucket_count(), 256u);
    EXPECT_EQ(t.entry_count(), 0u);
    EXPECT_EQ(t.first_entry(), nullptr);
    ASSERT_TRUE(t.insert("again", 5, &v1));
    EXPECT_EQ(t.get("again", 5), &v1);
}

TEST(HashTable, RehashKeepsChainOrder) {
    // Keys that share one bucket at 256 and at 1024 keep their relative order.
    kel_hash_table t;
    std::vector<std::string> same;
    for (int i = 0; same.size() < 4; ++i) {
        std::string k = "s" + std::to_string(i);
        if ((kel_hash_bytes(k.data(), static_cast<std::uint32_t>(k.size())) & 1023u) == 5) same.push_back(k);
    }
    for (auto& k : same) ASSERT_TRUE(t.insert(k.data(), static_cast<std::uint32_t>(k.size()), &v1));
    ASSERT_TRUE(t.rehash(1024));
    std::vector<std::string> chain;
    for (kel_hash_entry* e = t.find_entry(same[0].data(), static_cast<std::uint32_t>(same[0].size())); e; e = e->next)
        chain.emplace_back(reinterpret_cast<char*>(e->key), e->key_length);
    EXPECT_EQ(chain, same);
    EXPECT_TRUE(t.rehash(512));  // never shrinks
    EXPECT_EQ(t.bucket_count(), 1024u);
}

TEST(HashTable, ObjectKeysAndByteKeysMeet) {
    kel_hash_table t;
    keyed k("entity-42");
    kel_object plain;
    EXPECT_EQ(t.insert_object_key(&plain, &v1), nullptr);  // no key bytes
    EXPECT_EQ(t.insert_object_key(nullptr, &v1), nullptr);
    EXPECT_EQ(t.get_object_key(&plain), nullptr);
    EXPECT_FALSE(t.remove_object_key(nullptr));

    ASSERT_NE(t.insert_object_key(&k, &v2), nullptr);
    EXPECT_EQ(t.get("entity-42", 9), &v2);  // the object's bytes are the key
    keyed same("entity-42");
    EXPECT_EQ(t.get_object_key(&same), &v2);
    EXPECT_EQ(t.find_entry_object_key(&same), t.find_entry("entity-42", 9));
    EXPECT_TRUE(t.remove_object_key(&same));
    EXPECT_EQ(t.entry_count(), 0u);
}

TEST(HashTable, OutOfMemory) {
    kel_hash_table t;
    ASSERT_TRUE(t.insert("a", 1, &v1));
    {
        kel_alloc::fail_scope fail(1);
        EXPECT_EQ(t.insert("b", 1, &v2), nullptr);
        EXPECT_FALSE(t.rehash(4096));
    }
    EXPECT_EQ(t.entry_count(), 1u);
    EXPECT_EQ(t.bucket_count(), 256u);
    EXPECT_EQ(t.get("a", 1), &v1);

    // A failed rehash during insert still inserts into the old buckets.
    kel_hash_table g;
    std::vector<std::string> keys;
    for (int i = 0; i < 800; ++i) keys.push_back(std::to_string(i));
    for (int i = 0; i < 769; ++i)
        ASSERT_TRUE(g.insert(keys[i].data(), static_cast<std::uint32_t>(keys[i].size()), &v1));
    {
        kel_alloc::fail_scope fail(1, false);  // only the rehash's table allocation fails
        EXPECT_NE(g.insert("new", 3, &v2), nullptr);
    }
    EXPECT_EQ(g.bucket_count(), 256u);
    EXPECT_EQ(g.get("new", 3), &v2);

    kel_alloc::fail_scope fail(1);
    EXPECT_EQ(kel_make<kel_hash_table>(), nullptr);
}
