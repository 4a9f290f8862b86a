/*
 * Gives hashed keys a small fixed-size value block from a pool owned by the table, and builds a
 * table of signed counts on top. Inserting asks the base table for the entry, then the pool for
 * its block, and takes the entry out again if no block can be had; removing returns the block
 * before the entry goes. The pool is a ring of allocations that grows when every block is full,
 * with its shared state in the first one. The counter closes the general insert and get and works
 * through counter_for instead.
 */
#include "base/containers/hash_container.h"

#include <chrono>
#include <cstring>
#include <new>

#include "base/system/alloc.h"

namespace {

// Every item of the block on its free stack, the highest on top.
void refill(kel_block_pool* block) {
    for (std::uint32_t i = 0; i < block->item_count; ++i)
        block->free_stack[i] = block->first_item + static_cast<std::size_t>(i) * block->item_size;
    block->free_count = block->item_count;
}

// One block of `count` items, linked to itself. Every size is checked
// before it is computed, so no product can wrap.
kel_block_pool* make_block(kel_block_pool* head, std::uint32_t item_size, std::uint32_t count) {
    if (item_size == 0 || count == 0) return nullptr;
    // Dividing avoids the overflow it tests for: items of 8 bytes allow a count up to 536870911.
    if (count > UINT32_MAX / item_size) return nullptr;
    // Rounded up so that the free stack behind it is aligned: a 72-byte header takes 80 bytes
    // where the alignment is 16.
    constexpr std::size_t header = (sizeof(kel_block_pool) + alignof(std::max_align_t) - 1) /
                                   alignof(std::max_align_t) * alignof(std::max_align_t);
    const std::size_t per_item = static_cast<std::size_t>(item_size) + sizeof(void*);
    if (count > (SIZE_MAX - header) / per_item) return nullptr;
    const std::size_t bytes = header + per_item * count;
    void* memory = kel_alloc::allocate(bytes);
    if (!memory) return nullptr;
    auto* block = new (memory) kel_block_pool{};
    auto* base = static_cast<unsigned char*>(memory);
    block->head = head ? head : block;
    block->item_size = item_size;
    block->item_count = count;
    block->current = block;
    block->last_count = count;
    block->free_stack = reinterpret_cast<void**>(base + header);
    // One stack slot per item comes first. With 8-byte pointers, 3 items of 4 bytes begin 24 bytes
    // after the stack's start, the last one 8 bytes further.
    block->first_item = base + header + sizeof(void*) * static_cast<std::size_t>(count);
    block->last_item = block->first_item + static_cast<std::size_t>(count - 1) * item_size;
    refill(block);
    block->next = block;
    block->previous = block;
    return block;
}

bool holds(const kel_block_pool* block, const void* item) {
    const auto p = reinterpret_cast<std::uintptr_t>(item);
    // Compared as integers, since the order of pointers into different allocations is unspecified.
    // An address inside an item passes too, so free must be given exactly what alloc returned.
    return p >= reinterpret_cast<std::uintptr_t>(block->first_item) &&
           p <= reinterpret_cast<std::uintptr_t>(block->last_item);
}

void push(kel_block_pool* block, void* item) {
    if (block->free_count >= block->item_count) return;
    block->free_stack[block->free_count++] = item;
}

}  // namespace

kel_block_pool* kel_block_pool_create(std::uint32_t item_size, std::uint32_t count) {
    if (item_size == 0 || count < 3) return nullptr;
    return make_block(nullptr, item_size, count);
}

void kel_block_pool_destroy(kel_block_pool* pool) {
    if (!pool) return;
    kel_block_pool* head = pool->head;
    kel_block_pool* block = head->next;
    while (block != head) {
        // Read before the release, which takes the link away with the block. The head goes last
        // because it marks the end of the loop.
        kel_block_pool* next = block->next;
        kel_alloc::release(block);
        block = next;
    }
    kel_alloc::release(head);
}

void kel_block_pool_reset(kel_block_pool* pool) {
    if (!pool) return;
    kel_block_pool* head = pool->head;
    kel_block_pool* block = head;
    do {
        refill(block);
        block = block->next;
    } while (block != head);
    head->current = head;
}

void* kel_block_pool::alloc() {
    kel_block_pool* h = head;
    kel_block_pool* b = h->current;
    if (b->free_count == 0) {
        kel_block_pool* found = nullptr;
        for (kel_block_pool* x = b->next; x != b; x = x->next) {
            if (x->free_count) {
                found = x;
                break;
            }
        }
        if (!found) {
            // truncate(last_count * 1.3), in integers.
            const std::uint64_t n = static_cast<std::uint64_t>(h->last_count) * 13 / 10;
            // After 10 items come blocks of 13 and 16 (16.9 cut off); a pool of 3 keeps adding 3.
            // The 64-bit product cannot wrap before this test.
            if (n > UINT32_MAX) return nullptr;
            found = make_block(h, h->item_size, static_cast<std::uint32_t>(n));
            if (!found) return nullptr;
            found->previous = h->previous;
            found->next = h;
            h->previous->next = found;
            h->previous = found;
            h->last_count = found->item_count;
        }
        h->current = found;
        b = found;
    }
    return b->free_stack[--b->free_count];
}

void kel_block_pool::free(void* item) {
    kel_block_pool* h = head;
    kel_block_pool* b = h->current;
    if (holds(b, item)) {
        push(b, item);
        return;
    }
    for (kel_block_pool* x = b->next; x != b; x = x->next) {
        if (holds(x, item)) {
            // The next alloc starts with this block, so it finds the free item without a search.
            h->current = x;
            push(x, item);
            return;
        }
    }
}

// --- container

kel_hash_container::kel_hash_container(std::uint32_t item_size, std::uint32_t expected_count)
    : kel_hash_table(false), item_size_(item_size < 1 ? 1 : item_size) {
    if (!valid) return;
    // kel_block_pool_create refuses fewer than 3 items.
    const std::uint32_t expected = expected_count < 3 ? 3 : expected_count;
    pool_ = kel_block_pool_create(item_size_, expected);
    if (!pool_) {
        valid = false;
        return;
    }
    // Sizing up front only saves later growth; a table left at its first
    // size still works.
    (void)rehash(kel_next_power_of_two(expected));
}

kel_hash_container::~kel_hash_container() {
    kel_block_pool_destroy(pool_);
    pool_ = nullptr;
}

kel_hash_entry* kel_hash_container::insert(const void* key, std::uint32_t length, void*) {
    if (!pool_ || !key) return nullptr;
    // The key's chain walked once: a new entry then gets its block.
    bool added = false;
    kel_hash_entry* entry = find_or_insert(key, length, nullptr, added);
    if (!entry || !added) return entry;
    entry->value = pool_->alloc();
    // An entry must not stay without a block. The base remove is called by name because there is
    // no block to hand back.
    if (entry->value) return entry;
    (void)kel_hash_table::remove(key, length);
    return nullptr;
}

bool kel_hash_container::insert_all(const kel_hash_keys& keys, std::vector<kel_hash_entry*>& entries,
                                    const void* values) {
    if (!pool_) return false;
    std::vector<std::uint8_t> added;
    bool whole = false;
    try {
        whole = find_or_insert_all(keys, nullptr, entries, added);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Each new entry its block, in the keys' order (one that gets none
    // leaves again, as insert would remove it), and each key its value.
    const auto* value = static_cast<const unsigned char*>(values);
    for (std::size_t i = 0; i < added.size(); ++i) {
        // Once one key fails, whole stays false and the later new entries are removed without
        // trying the pool: if b fails among new keys a, b, c, then a stays and b and c go.
        if (added[i] && !(whole && (entries[i]->value = pool_->alloc()))) {
            whole = false;
            (void)kel_hash_table::remove(keys.bytes(i), keys.length(i));
            continue;
        }
        // A repeated key may point to an entry removed above, so nothing is written after a
        // failure.
        if (whole && value) std::memcpy(entries[i]->value, value + i * item_size_, item_size_);
    }
    return whole;
}

bool kel_hash_container::remove(const void* key, std::uint32_t length) {
    kel_hash_entry* entry = find_entry(key, length);
    if (!entry) return false;
    // The block's address is known from the entry alone, so it is returned before the entry is
    // removed.
    if (pool_) pool_->free(entry->value);
    return kel_hash_table::remove(key, length);
}

bool kel_hash_container::remove_all() {
    // Until the next call the entries still point at blocks the pool counts as free.
    kel_block_pool_reset(pool_);
    return kel_hash_table::remove_all();
}

// --- counter

kel_hash_counter::kel_hash_counter(std::uint32_t expected_count) : kel_hash_container(4, expected_count) {}

// A new block reached this way would lack its starting 0; counter_for calls the container's insert
// by name to pass this refusal.
kel_hash_entry* kel_hash_counter::insert(const void*, std::uint32_t, void*) { return nullptr; }
bool kel_hash_counter::insert_all(const kel_hash_keys&, std::vector<kel_hash_entry*>&, const void*) { return false; }
void* kel_hash_counter::get(const void*, std::uint32_t) const { return nullptr; }
kel_hash_entry* kel_hash_counter::insert_object_key(const kel_object*, void*) { return nullptr; }
void* kel_hash_counter::get_object_key(const kel_object*) const { return nullptr; }

std::int32_t* kel_hash_counter::counter_for(const void* key, std::uint32_t length) {
    if (kel_hash_entry* entry = find_entry(key, length)) return static_cast<std::int32_t*>(entry->value);
    kel_hash_entry* entry = kel_hash_container::insert(key, length, nullptr);
    if (!entry) return nullptr;
    auto* count = static_cast<std::int32_t*>(entry->value);
    *count = 0;
    return count;
}

std::int32_t kel_hash_counter::add(const void* key, std::uint32_t length, std::int32_t delta) {
    // The sum is taken unsigned, as signed overflow is undefined: 2147483647 plus 1 gives
    // -2147483648.
    std::int32_t* count = counter_for(key, length);
    if (!count) return 0;
    // Wraps like the 32-bit register it stands for.
    *count = static_cast<std::int32_t>(static_cast<std::uint32_t>(*count) + static_cast<std::uint32_t>(delta));
    return *count;
}

std::int32_t kel_hash_counter::set_count(const void* key, std::uint32_t length, std::int32_t value) {
    std::int32_t* count = counter_for(key, length);
    if (!count) return 0;
    *count = value;
    return value;
}

std::int32_t kel_hash_counter::get_count(const void* key, std::uint32_t length) const {
    // Looks up without inserting, so asking about an absent key adds no entry.
    return count_of_entry(find_entry(key, length));
}

std::int32_t kel_hash_counter::add_object_key(const kel_object* key, std::int32_t delta) {
    // Object and plain keys with the same bytes share one count.
    return key ? add(key->key_bytes(), key->key_size(), delta) : 0;
}

std::int32_t kel_hash_counter::set_count_object_key(const kel_object* key, std::int32_t value) {
    return key ? set_count(key->key_bytes(), key->key_size(), value) : 0;
}

std::int32_t kel_hash_counter::get_count_object_key(const kel_object* key) const {
    return key ? get_count(key->key_bytes(), key->key_size()) : 0;
}

std::int32_t kel_hash_counter::count_of_entry(const kel_hash_entry* entry) const {
    if (!entry || !entry->value) return 0;
    std::int32_t count;
    std::memcpy(&count, entry->value, sizeof count);
    return count;
}

// --- pseudo-random sequence

std::uint32_t kel_lfsr_next(std::uint32_t x) {
    // From 1 the new top bit is 1, giving 0x80000000; from 3 bits 0 and 1 cancel out, giving 1.
    const std::uint32_t bit = (x ^ (x >> 1) ^ (x >> 2) ^ (x >> 4) ^ (x >> 6) ^ (x >> 31)) & 1u;
    return (x >> 1) | (bit << 31);
}

std::int64_t kel_time_now() {
    using namespace std::chrono;
    // Whole seconds, the fraction dropped; the system clock can be set back, so a later call may
    // return less.
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}
