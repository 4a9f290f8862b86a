// Hash tables that keep small fixed-size values inside the table: the
// container gives every key a block of item_size bytes taken from its own
// block pool; the counter is a container of signed 32-bit counts.
// Also here: one step of a 32-bit linear-feedback shift register and the
// calendar time that seeds it.
#pragma once

#include <cstdint>

#include "base/containers/hash_table.h"

// A ring of blocks, each one allocation: this header, a stack of free item
// addresses, then the items. The pool is known by its first block (the
// head); `current` and `last_count` are meaningful in the head only.
// Blocks are freed only by kel_block_pool_destroy, so the pool only grows.
struct kel_block_pool {
    kel_block_pool* head;
    std::uint32_t item_size;
    std::uint32_t item_count;
    kel_block_pool* current;   // the block to allocate from
    std::uint32_t last_count;  // items of the most recently added block
    std::uint32_t free_count;
    void** free_stack;
    unsigned char* first_item;
    unsigned char* last_item;
    kel_block_pool* next;
    kel_block_pool* previous;

    // One item; the most recently freed comes out first, and a fresh block
    // hands out its highest item first. When every block is full, a block
    // of last_count * 1.3 items is added at the end of the ring. Null when
    // memory is short.
    [[nodiscard]] void* alloc();
    // Gives an item back. An address no block holds is ignored, and so is
    // a push onto a block whose stack is already full.
    void free(void* item);
};

// A pool of one block of `count` items. Null when item_size is 0, count is
// below 3, item_size * count does not fit in 32 bits, the whole block would
// not fit in memory's address range, or memory is short.
[[nodiscard]] kel_block_pool* kel_block_pool_create(std::uint32_t item_size, std::uint32_t count);
void kel_block_pool_destroy(kel_block_pool* pool);
// Every item of every block free again, as if each had been given back
// (the blocks kept; allocation starts again at the head, highest item
// first); without visiting the items handed out.
void kel_block_pool_reset(kel_block_pool* pool);

class kel_hash_container : public kel_hash_table {
public:
    // item_size is raised to 1 and expected_count to 3 at least; the table
    // is sized for the expected count up front.
    kel_hash_container(std::uint32_t item_size, std::uint32_t expected_count);
    ~kel_hash_container() override;

    // The value argument is ignored: an existing key keeps its entry and
    // block; a new key gets a fresh, not zeroed, block. Null when no block
    // or entry can be had.
    [[nodiscard]] kel_hash_entry* insert(const void* key, std::uint32_t length, void* value) override;
    // Many keys at once, as insert called for each in turn would enter
    // them (find_or_insert_all: each chain walked once, the new entries
    // made bucket after bucket): entries[i] is key i's entry, a new key's
    // with its fresh block (the blocks handed out in the keys' order).
    // With values (item_size bytes a key, in the keys' order) each key's
    // block takes its value, a key given again its later one. False when
    // memory runs out; the table then holds only whole entries, each with
    // its block.
    [[nodiscard]] virtual bool insert_all(const kel_hash_keys& keys, std::vector<kel_hash_entry*>& entries,
                                          const void* values = nullptr);
    // Gives the entry's block back, then removes the entry.
    bool remove(const void* key, std::uint32_t length) override;
    // Every block back to the pool at once (kel_block_pool_reset), then
    // every entry removed.
    bool remove_all() override;

    std::uint32_t item_size() const { return item_size_; }

private:
    std::uint32_t item_size_;
    kel_block_pool* pool_ = nullptr;
};

class kel_hash_counter : public kel_hash_container {
public:
    explicit kel_hash_counter(std::uint32_t expected_count);

    // Closed: these answer null (false) whatever the arguments.
    [[nodiscard]] kel_hash_entry* insert(const void* key, std::uint32_t length, void* value) override;
    [[nodiscard]] bool insert_all(const kel_hash_keys& keys, std::vector<kel_hash_entry*>& entries,
                                  const void* values = nullptr) override;
    void* get(const void* key, std::uint32_t length) const override;
    kel_hash_entry* insert_object_key(const kel_object* key, void* value) override;
    void* get_object_key(const kel_object* key) const override;

    // The new count; the key is entered with 0 first when absent. 0 when
    // the entry cannot be made. Entries whose count falls to 0 stay.
    virtual std::int32_t add(const void* key, std::uint32_t length, std::int32_t delta);
    virtual std::int32_t set_count(const void* key, std::uint32_t length, std::int32_t value);
    // 0 when the key is absent.
    virtual std::int32_t get_count(const void* key, std::uint32_t length) const;
    // The same with a key object's key bytes; 0 for a null key object.
    virtual std::int32_t add_object_key(const kel_object* key, std::int32_t delta);
    virtual std::int32_t set_count_object_key(const kel_object* key, std::int32_t value);
    virtual std::int32_t get_count_object_key(const kel_object* key) const;
    // The count of an entry met while iterating; 0 for null.
    virtual std::int32_t count_of_entry(const kel_hash_entry* entry) const;

private:
    std::int32_t* counter_for(const void* key, std::uint32_t length);
};

// x shifted right by one, with bit 31 the exclusive-or of bits 0, 1, 2, 4,
// 6 and 31 of x. 0 stays 0.
std::uint32_t kel_lfsr_next(std::uint32_t x);
// Seconds since 1970.
std::int64_t kel_time_now();
