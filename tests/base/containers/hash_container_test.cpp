#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/containers/hash_container.h"
#include "base/system/alloc.h"
#include "base/text/string.h"

namespace {

struct pool_deleter {
    void operator()(kel_block_pool* p) const { kel_block_pool_destroy(p); }
};
using pool_ptr = std::unique_ptr<kel_block_pool, pool_deleter>;

std::uintptr_t address(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

}  // namespace

TEST(BlockPool, CreationLimits) {
    struct row {
        std::uint32_t item_size, count;
        bool ok;
    };
    const row rows[] = {
        {0, 10, false},
        {4, 2, false},
        {4, 0, false},
        {65536, 65536, false},    // exactly 2^32: overflows
        {65537, 65537, false},    // wraps to 131073, above both factors
        {0x80000001u, 3, false},  // wraps to 0x80000003
        {3, 0x55555556u, false},  // wraps to 2
        {1, 3, true},
        {4, 3, true},
        {100, 1000, true},
    };
    for (const row& r : rows) {
        pool_ptr pool(kel_block_pool_create(r.item_size, r.count));
        EXPECT_EQ(pool != nullptr, r.ok) << r.item_size << " x " << r.count;
    }
    {
        kel_alloc::fail_scope fail(1);
        EXPECT_EQ(kel_block_pool_create(4, 10), nullptr);
    }
}

TEST(BlockPool, HandsOutHighestFirstAndGrowsInRing) {
    pool_ptr pool(kel_block_pool_create(4, 3));
    ASSERT_TRUE(pool);
    void* a = pool->alloc();
    void* b = pool->alloc();
    void* c = pool->alloc();
    EXPECT_GT(address(a), address(b));
    EXPECT_GT(address(b), address(c));
    EXPECT_EQ(address(a) - address(b), 4u);
    EXPECT_EQ(pool->free_count, 0u);
    void* d = pool->alloc();  // a new block of 3 items
    ASSERT_NE(d, nullptr);
    EXPECT_NE(pool->next, pool.get());
    EXPECT_EQ(pool->previous->item_count, 3u);
    EXPECT_EQ(pool->last_count, 3u);
    EXPECT_EQ(pool->current, pool->previous);
    EXPECT_TRUE(address(d) < address(pool->first_item) || address(d) > address(pool->last_item));
    // Given back, the first item comes out again; the head becomes current.
    pool->free(c);
    EXPECT_EQ(pool->current, pool.get());
    EXPECT_EQ(pool->alloc(), c);
    // Addresses the pool does not hold are ignored, and so is a push onto
    // a full stack.
    int outside = 0;
    pool->free(&outside);
    pool->free(nullptr);
    EXPECT_EQ(pool->free_count, 0u);
    pool->free(a);
    pool->free(b);
    pool->free(c);
    pool->free(c);
    EXPECT_EQ(pool->free_count, 3u);
}

TEST(BlockPool, ResetFreesEveryItemOfEveryBlock) {
    pool_ptr pool(kel_block_pool_create(8, 4));
    ASSERT_TRUE(pool);
    std::set<void*> handed;
    for (int i = 0; i < 13; ++i) handed.insert(pool->alloc());  // blocks of 4, 5 and 6 items
    ASSERT_EQ(handed.size(), 13u);
    ASSERT_EQ(pool->previous->item_count, 6u);
    pool->free(pool->previous->first_item);  // one item already back, in the last block
    ASSERT_EQ(pool->current, pool->previous);
    kel_block_pool_reset(pool.get());
    kel_block_pool_reset(nullptr);
    EXPECT_EQ(pool->current, pool.get());
    // Every item once more, the head's highest first, before any new block.
    std::set<void*> again;
    void* first = pool->alloc();
    EXPECT_EQ(address(first), address(pool->last_item));
    again.insert(first);
    for (int i = 1; i < 15; ++i) again.insert(pool->alloc());
    EXPECT_EQ(again.size(), 15u);
    for (void* item : handed) EXPECT_EQ(again.count(item), 1u);
    EXPECT_EQ(pool->last_count, 6u);
    EXPECT_EQ(pool->alloc() != nullptr, true);
    EXPECT_EQ(pool->last_count, 7u);  // only now a fourth block
}

TEST(BlockPool, BlocksGrowByThirtyPercent) {
    pool_ptr pool(kel_block_pool_create(8, 10));
    std::set<void*> seen;
    for (int i = 0; i < 10 + 13 + 16 + 20 + 26; ++i) {
        void* item = pool->alloc();
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(seen.insert(item).second);  // all distinct
    }
    std::vector<std::uint32_t> sizes;
    const kel_block_pool* b = pool.get();
    do {
        EXPECT_EQ(b->head, pool.get());
        EXPECT_EQ(b->next->previous, b);
        EXPECT_EQ(b->free_count, 0u);
        sizes.push_back(b->item_count);
        b = b->next;
    } while (b != pool.get());
    EXPECT_EQ(sizes, (std::vector<std::uint32_t>{10, 13, 16, 20, 26}));
    EXPECT_EQ(pool->last_count, 26u);
    // With every block full and no memory, alloc gives null and the ring
    // is unchanged.
    {
        kel_alloc::fail_scope fail(1);
        EXPECT_EQ(pool->alloc(), nullptr);
    }
    EXPECT_EQ(pool->previous->item_count, 26u);
    // Items given back to an older block are found through the ring.
    void* some = *seen.begin();
    pool->free(some);
    EXPECT_EQ(pool->alloc(), some);
}

TEST(HashCounter, CountsByKey) {
    kel_hash_counter counter(10);
    ASSERT_TRUE(counter.valid);
    EXPECT_EQ(counter.get_count("k", 1), 0);
    EXPECT_EQ(counter.add("k", 1, 2), 2);
    EXPECT_EQ(counter.add("k", 1, -5), -3);
    EXPECT_EQ(counter.get_count("k", 1), -3);
    EXPECT_EQ(counter.set_count("k", 1, 0), 0);
    EXPECT_EQ(counter.entry_count(), 1u);  // a zero count keeps its entry
    EXPECT_NE(counter.find_entry("k", 1), nullptr);
    EXPECT_EQ(counter.set_count("new", 3, 17), 17);
    EXPECT_TRUE(counter.remove("k", 1));
    EXPECT_EQ(counter.get_count("k", 1), 0);
    EXPECT_FALSE(counter.remove("k", 1));
    EXPECT_EQ(counter.add("k", 1, INT32_MAX), INT32_MAX);
    EXPECT_EQ(counter.add("k", 1, 1), INT32_MIN);  // wraps as 32 bits do

    // Closed slots answer null whatever their arguments.
    kel_string key;
    key.set_text("new", kel_charset_win);
    int v = 0;
    kel_hash_table& table = counter;
    EXPECT_EQ(table.insert("z", 1, &v), nullptr);
    EXPECT_EQ(table.get("new", 3), nullptr);
    EXPECT_EQ(table.insert_object_key(&key, &v), nullptr);
    EXPECT_EQ(table.get_object_key(&key), nullptr);
    EXPECT_EQ(counter.find_entry("z", 1), nullptr);

    // Object keys go through the key bytes of the object.
    EXPECT_EQ(counter.add_object_key(&key, 4), 4);
    EXPECT_EQ(counter.get_count_object_key(&key), 4);
    EXPECT_EQ(counter.set_count_object_key(&key, 9), 9);
    EXPECT_EQ(counter.get_count(key.key_bytes(), key.key_size()), 9);
    EXPECT_EQ(counter.add_object_key(nullptr, 4), 0);
    EXPECT_EQ(counter.set_count_object_key(nullptr, 4), 0);
    EXPECT_EQ(counter.get_count_object_key(nullptr), 0);
    EXPECT_NE(table.find_entry_object_key(&key), nullptr);
    EXPECT_TRUE(table.remove_object_key(&key));
    EXPECT_EQ(counter.get_count_object_key(&key), 0);
    EXPECT_EQ(counter.count_of_entry(nullptr), 0);
}

TEST(HashCounter, CountsWordsAndIterates) {
    // Word frequencies checked against a std::map.
    kel_hash_counter counter(3);
    std::map<std::string, int> expected;
    std::uint32_t x = 12345;
    for (int i = 0; i < 5000; ++i) {
        x = kel_lfsr_next(x);
        const std::string word = "w" + std::to_string(x % 700);
        ++expected[word];
        counter.add(word.data(), static_cast<std::uint32_t>(word.size()), 1);
    }
    EXPECT_EQ(counter.entry_count(), expected.size());
    std::int64_t total = 0;
    for (kel_hash_entry* e = counter.first_entry(); e; e = counter.next_entry(e)) {
        const std::string word(reinterpret_cast<const char*>(e->key), e->key_length);
        EXPECT_EQ(counter.count_of_entry(e), expected[word]) << word;
        total += counter.count_of_entry(e);
    }
    EXPECT_EQ(total, 5000);
    EXPECT_TRUE(counter.remove_all());
    EXPECT_EQ(counter.entry_count(), 0u);
    EXPECT_EQ(counter.get_count("w1", 2), 0);
    EXPECT_EQ(counter.add("w1", 2, 1), 1);
}

TEST(HashCounter, NoMemoryChangesNothing) {
    kel_hash_counter counter(3);
    counter.add("a", 1, 1);
    counter.add("b", 1, 1);
    counter.add("c", 1, 1);  // the first block is full
    {
        kel_alloc::fail_scope fail(1);
        EXPECT_EQ(counter.add("d", 1, 5), 0);
        EXPECT_EQ(counter.set_count("d", 1, 5), 0);
    }
    EXPECT_EQ(counter.entry_count(), 3u);
    EXPECT_EQ(counter.find_entry("d", 1), nullptr);
    EXPECT_EQ(counter.add("a", 1, 1), 2);
    // A block is available but the entry cannot be made: the block goes
    // back and is handed out next.
    counter.remove("c", 1);
    {
        kel_alloc::fail_scope fail(1);
        EXPECT_EQ(counter.add("e", 1, 1), 0);
    }
    EXPECT_EQ(counter.entry_count(), 2u);
    EXPECT_EQ(counter.add("e", 1, 1), 1);
}

TEST(HashContainer, BlocksPerKey) {
    kel_hash_container container(24, 1000);
    ASSERT_TRUE(container.valid);
    EXPECT_EQ(container.item_size(), 24u);
    EXPECT_EQ(container.bucket_count(), 1024u);
    EXPECT_EQ(kel_hash_container(0, 0).item_size(), 1u);
    EXPECT_EQ(kel_hash_container(4, 10).bucket_count(), 256u);

    int ignored = 0;
    kel_hash_entry* e = container.insert("alpha", 5, &ignored);
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->value, &ignored);
    std::memset(e->value, 0xAB, 24);
    void* block = e->value;
    // The same key: the same entry and block, untouched.
    EXPECT_EQ(container.insert("alpha", 5, nullptr), e);
    EXPECT_EQ(e->value, block);
    EXPECT_EQ(static_cast<unsigned char*>(block)[23], 0xAB);
    EXPECT_EQ(container.get("alpha", 5), block);
    EXPECT_EQ(container.insert(nullptr, 0, nullptr), nullptr);

    // A removed key's block is the next one handed out.
    kel_hash_entry* f = container.insert("beta", 4, nullptr);
    ASSERT_NE(f, nullptr);
    void* beta_block = f->value;
    EXPECT_TRUE(container.remove("beta", 4));
    EXPECT_FALSE(container.remove("beta", 4));
    EXPECT_EQ(container.insert("gamma", 5, nullptr)->value, beta_block);

    // remove_all gives every block back: refilling reuses them.
    std::set<void*> before;
    for (int i = 0; i < 50; ++i) {
        const std::string k = "key" + std::to_string(i);
        before.insert(container.insert(k.data(), static_cast<std::uint32_t>(k.size()), nullptr)->value);
    }
    before.insert(block);
    before.insert(beta_block);
    EXPECT_TRUE(container.remove_all());
    EXPECT_EQ(container.entry_count(), 0u);
    EXPECT_EQ(container.bucket_count(), 256u);
    for (int i = 0; i < 52; ++i) {
        const std::string k = "other" + std::to_string(i);
        EXPECT_TRUE(before.count(container.insert(k.data(), static_cast<std::uint32_t>(k.size()), nullptr)->value));
    }
}

TEST(HashContainer, OwnDisposal) {
    // clear (from discard) runs remove_all; the destructor frees the pool.
    auto* c = kel_create<kel_hash_container>(8u, 3u);
    ASSERT_NE(c, nullptr);
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(c->insert(&i, sizeof i, nullptr));
    kel_object::discard(c);
    auto counter = kel_make<kel_hash_counter>(5u);
    ASSERT_TRUE(counter);
    counter->add("x", 1, 1);
}

TEST(Lfsr, StepsAndSeed) {
    EXPECT_EQ(kel_lfsr_next(0), 0u);
    EXPECT_EQ(kel_lfsr_next(1), 0x80000000u);
    EXPECT_EQ(kel_lfsr_next(0x80000000u), 0xC0000000u);
    // Bits 0, 2, 4 and 6 set: an even count of taps, feedback 0.
    EXPECT_EQ(kel_lfsr_next(0x55u), 0x2Au);
    // Bits 1 and 3: one tap (bit 1), feedback 1.
    EXPECT_EQ(kel_lfsr_next(0x0Au), 0x80000005u);
    // Checked against a bit-by-bit register.
    std::uint32_t x = 0xDEADBEEFu;
    for (int i = 0; i < 1000; ++i) {
        std::uint32_t taps = 0;
        for (int bit : {0, 1, 2, 4, 6, 31}) taps ^= (x >> bit) & 1u;
        const std::uint32_t next = kel_lfsr_next(x);
        ASSERT_EQ(next, (x >> 1) + taps * 0x80000000u);
        x = next;
    }
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    EXPECT_LE(std::abs(kel_time_now() - now), 2);
}
