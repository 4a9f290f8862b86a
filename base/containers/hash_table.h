// Hash table from byte-string keys to untyped pointers. The table copies
// the keys it stores; values are never owned.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/containers/table.h"
#include "base/system/lockable.h"
#include "base/system/object.h"

struct kel_hash_entry {
    std::uint32_t bucket = 0;     // 1-based bucket holding the entry
    std::uint8_t* key = nullptr;  // private copy of the key bytes
    std::uint32_t key_length = 0;
    void* value = nullptr;
    kel_hash_entry* next = nullptr;  // next entry of the same chain
};

std::uint32_t kel_hash_bytes(const void* bytes, std::uint32_t length);

// Keys laid one after the other, for kel_hash_table::find_or_insert_all.
// add throws std::bad_alloc (the keys then as they were).
class kel_hash_keys {
public:
    void add(const void* bytes, std::uint32_t length);
    void add_object_key(const kel_object* key) { add(key->key_bytes(), key->key_size()); }
    void reserve(std::size_t keys, std::size_t bytes);
    void clear();

    std::size_t size() const { return starts_.size() - 1; }
    const std::uint8_t* bytes(std::size_t i) const { return bytes_.data() + starts_[i]; }
    std::uint32_t length(std::size_t i) const { return static_cast<std::uint32_t>(starts_[i + 1] - starts_[i]); }

private:
    std::vector<std::uint8_t> bytes_;
    std::vector<std::size_t> starts_{0};
};
// Smallest power of two strictly greater than n, at least 2, at most 2^31.
std::uint32_t kel_next_power_of_two(std::uint32_t n);

class kel_hash_table : public virtual kel_object, public kel_lockable {
public:
    static constexpr std::uint32_t default_buckets = 256;

    explicit kel_hash_table(bool use_mutex = false, std::uint32_t buckets = default_buckets);
    ~kel_hash_table() override;

    void clear() override;

    [[nodiscard]] virtual kel_hash_entry* insert(const void* key, std::uint32_t length, void* value);
    // The entry of the key, found in one walk of its chain: the one there,
    // untouched (`added` false), or a new one holding `value` (`added`
    // true); null when memory runs out.
    [[nodiscard]] kel_hash_entry* find_or_insert(const void* key, std::uint32_t length, void* value, bool& added);
    // Many keys at once, as find_or_insert called for each in turn (in the
    // order given) would: the table is left as those calls would leave it
    // (the same entries in the same chains, in the same order, the same
    // growth); entries[i] is key i's entry (the one already there, or a
    // new one holding `value`), added[i] whether this call made it. The
    // keys are placed bucket after bucket and their entries made in that
    // order, so that each chain is walked once and a later walk over the
    // table meets the entries in the order they lie in memory. False when
    // memory runs out: the table then holds the new entries that added
    // marks (each whole), and entries is not to be read.
    [[nodiscard]] bool find_or_insert_all(const kel_hash_keys& keys, void* value, std::vector<kel_hash_entry*>& entries,
                                          std::vector<std::uint8_t>& added);
    virtual bool remove(const void* key, std::uint32_t length);
    virtual void* get(const void* key, std::uint32_t length) const;
    virtual kel_hash_entry* find_entry(const void* key, std::uint32_t length) const;
    [[nodiscard]] virtual kel_hash_entry* insert_object_key(const kel_object* key, void* value);
    virtual bool remove_object_key(const kel_object* key);
    virtual void* get_object_key(const kel_object* key) const;
    virtual kel_hash_entry* find_entry_object_key(const kel_object* key) const;
    // Frees every entry and brings the buckets back to 256.
    virtual bool remove_all();

    // Grows to n buckets (a power of two); false and unchanged on failure.
    [[nodiscard]] bool rehash(std::uint32_t n);
    kel_hash_entry* first_entry() const;
    kel_hash_entry* next_entry(const kel_hash_entry* entry) const;

    std::uint32_t bucket_count() const { return bucket_count_; }
    std::uint32_t entry_count() const { return entry_count_; }

private:
    kel_hash_entry*& head(std::uint32_t bucket) const;
    // A new entry of the key (copied behind it) in the bucket, after last
    // (at the head when null), counted; null when memory runs out.
    kel_hash_entry* append_entry(std::uint32_t bucket, kel_hash_entry* last, const void* key, std::uint32_t length,
                                 void* value);
    void free_entries();
    // A walk over the buckets asks memory ahead for the first 128 bytes of
    // the entry (its key follows it) heading the bucket this many further
    // on, so that a large table's entries, scattered in memory, arrive
    // before they are visited.
    static constexpr std::uint32_t prefetch_distance = 16;
    void prefetch_bucket(std::uint32_t bucket) const;

    kel_table* buckets_ = nullptr;
    std::uint32_t bucket_count_;
    std::uint32_t mask_;
    std::uint32_t entry_count_ = 0;
};
