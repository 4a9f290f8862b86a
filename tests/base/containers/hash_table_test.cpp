#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "base/containers/hash_container.h"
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

// Four bytes a step past the sixth, as the byte-by-byte definition gives:
// keys of every length up to 70, of random bytes, of high bytes, and of
// the code units of identifiers (three bytes of four zero).
TEST(HashBytes, FourStepsAtATimeAsOneByOne) {
    const auto one_by_one = [](const std::vector<unsigned char>& b) {
        std::uint32_t h = 0;
        for (std::uint32_t i = 0; i < b.size(); ++i) {
            h = 5u * h + b[i];
            if (i >= 2) h += i * b[i - 1];
            if (i >= 6) h += i * b[i - 2];
        }
        return h;
    };
    std::mt19937 random(169);
    for (std::size_t length = 0; length <= 70; ++length) {
        std::vector<unsigned char> bytes(length), high(length, 0xFF), units(length, 0);
        for (std::size_t i = 0; i < length; ++i) {
            bytes[i] = static_cast<unsigned char>(random());
            if (i % 4 == 0) units[i] = static_cast<unsigned char>('A' + random() % 26);
        }
        for (const auto& key : {bytes, high, units})
            EXPECT_EQ(kel_hash_bytes(key.data(), static_cast<std::uint32_t>(key.size())), one_by_one(key)) << length;
    }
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

// Many keys entered at once leave the table as entering them one after
// the other leaves it: the same bucket count (growth included), the same
// entries in the same chains in the same order; each key answered with its
// entry, made by the call or not. Cases: an empty table and one holding
// keys, keys repeated among themselves and keys already there, a table
// that grows on the way (also when only the repeated keys would pass the
// bound), and keys that share buckets.
TEST(HashTable, ManyKeysAtOnceAsOneAfterTheOther) {
    const auto key_of = [](int i) { return "k" + std::to_string(i % 1000) + (i % 3 ? "" : "x"); };
    struct batch_case {
        const char* name;
        int before;  // keys entered one by one first
        int count;   // then in one call, key_of(first + i)
        int first;
    } const cases[] = {
        {"empty table", 0, 700, 0},
        {"grows twice", 0, 3500, 0},
        {"keys already there", 500, 700, 250},
        {"repeated keys", 0, 2600, 0},
        {"repeats at the growth bound", 769, 20, 0},
        {"none", 10, 0, 0},
    };
    for (const batch_case& c : cases) {
        SCOPED_TRACE(c.name);
        kel_hash_table one, all;
        for (int i = 0; i < c.before; ++i) {
            const std::string k = key_of(i);
            ASSERT_TRUE(one.insert(k.data(), std::uint32_t(k.size()), &v1));
            ASSERT_TRUE(all.insert(k.data(), std::uint32_t(k.size()), &v1));
        }
        kel_hash_keys keys;
        std::vector<kel_hash_entry*> expected;
        std::vector<std::uint8_t> expected_added;
        for (int i = 0; i < c.count; ++i) {
            const std::string k = key_of(c.first + i);
            keys.add(k.data(), std::uint32_t(k.size()));
            bool added = false;
            expected.push_back(one.find_or_insert(k.data(), std::uint32_t(k.size()), &v2, added));
            expected_added.push_back(added);
        }
        std::vector<kel_hash_entry*> entries;
        std::vector<std::uint8_t> added;
        ASSERT_TRUE(all.find_or_insert_all(keys, &v2, entries, added));
        EXPECT_EQ(all.bucket_count(), one.bucket_count());
        EXPECT_EQ(all.entry_count(), one.entry_count());
        EXPECT_EQ(added, expected_added);
        const auto walk = [](const kel_hash_table& t) {
            std::vector<std::pair<std::uint32_t, std::string>> out;
            for (kel_hash_entry* e = t.first_entry(); e; e = t.next_entry(e))
                out.emplace_back(e->bucket, std::string(reinterpret_cast<char*>(e->key), e->key_length) +
                                                (e->value == &v1 ? "=1" : "=2"));
            return out;
        };
        EXPECT_EQ(walk(all), walk(one));
        ASSERT_EQ(entries.size(), std::size_t(c.count));
        for (int i = 0; i < c.count; ++i) {
            ASSERT_TRUE(entries[i]);
            EXPECT_EQ(std::string(reinterpret_cast<char*>(entries[i]->key), entries[i]->key_length),
                      key_of(c.first + i));
            EXPECT_EQ(entries[i], all.find_entry(entries[i]->key, entries[i]->key_length));
        }
    }
}

// A container gives each new key its block, in the keys' order; when
// memory runs out anywhere, the call says so and the table holds only
// whole entries, each with its block (the keys before it or none).
TEST(HashTable, ManyKeysAtOnceUnderFailedAllocations) {
    kel_hash_keys keys;
    for (int i = 0; i < 40; ++i) {
        const std::string k = "key" + std::to_string(i % 30);
        keys.add(k.data(), std::uint32_t(k.size()));
    }
    int refused = 0;
    for (unsigned long n = 1; n < 80; ++n) {
        kel_hash_container table(8, 4);
        std::vector<kel_hash_entry*> entries;
        bool entered = false;
        {
            kel_alloc::fail_scope failing(n, false);
            entered = table.insert_all(keys, entries);
        }
        for (kel_hash_entry* e = table.first_entry(); e; e = table.next_entry(e)) EXPECT_TRUE(e->value) << n;
        if (!entered) {
            ++refused;
            continue;
        }
        EXPECT_EQ(table.entry_count(), 30u) << n;
        for (int i = 0; i < 40; ++i) EXPECT_EQ(entries[i], entries[i % 30]) << n;
    }
    EXPECT_GT(refused, 0);
    kel_hash_counter counter(4);
    std::vector<kel_hash_entry*> entries;
    EXPECT_FALSE(counter.insert_all(keys, entries));  // closed, as its insert is
    EXPECT_EQ(counter.entry_count(), 0u);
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
