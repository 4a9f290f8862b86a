#include "base/containers/hash_table.h"

#include <cstring>
#include <new>
#include <vector>

#include "base/system/alloc.h"

std::uint32_t kel_hash_bytes(const void* bytes, std::uint32_t length) {
    const auto* b = static_cast<const std::uint8_t*>(bytes);
    std::uint32_t h = 0;
    for (std::uint32_t i = 0; i < length; ++i) {
        h = 5u * h + b[i];
        if (i >= 2) h += i * b[i - 1];
        if (i >= 6) h += i * b[i - 2];
    }
    return h;
}

std::uint32_t kel_next_power_of_two(std::uint32_t n) {
    std::uint32_t p = 2;
    while (p <= n && p < 0x80000000u) p <<= 1;
    return p;
}

kel_hash_table::kel_hash_table(bool use_mutex, std::uint32_t buckets) : bucket_count_(buckets), mask_(buckets - 1) {
    if (!init_mutex(use_mutex)) {
        valid = false;
        return;
    }
    if (!valid) return;
    buckets_ = kel_create<kel_table>(false);
    if (!buckets_ || !buckets_->resize(bucket_count_)) valid = false;
}

kel_hash_table::~kel_hash_table() {
    free_entries();
    kel_object::discard(buckets_);
}

void kel_hash_table::clear() { remove_all(); }

kel_hash_entry*& kel_hash_table::head(std::uint32_t bucket) const {
    return reinterpret_cast<kel_hash_entry*&>(buckets_->items()[bucket - 1]);
}

kel_hash_entry* kel_hash_table::insert(const void* key, std::uint32_t length, void* value) {
    bool added = false;
    kel_hash_entry* entry = find_or_insert(key, length, value, added);
    if (entry && !added) entry->value = value;
    return entry;
}

kel_hash_entry* kel_hash_table::find_or_insert(const void* key, std::uint32_t length, void* value, bool& added) {
    added = false;
    if (!key || !buckets_) return nullptr;
    // A growth that fails leaves longer chains, not a wrong table.
    if (entry_count_ > 3u * bucket_count_ && bucket_count_ < 0x40000000u) (void)rehash(4u * bucket_count_);
    const std::uint32_t bucket = (kel_hash_bytes(key, length) & mask_) + 1;
    kel_hash_entry* last = nullptr;
    for (kel_hash_entry* e = head(bucket); e; e = e->next) {
        if (e->key_length == length && std::memcmp(e->key, key, length) == 0) return e;
        last = e;
    }
    // One block: the entry followed by its key copy.
    void* block = kel_alloc::allocate(sizeof(kel_hash_entry) + length);
    if (!block) return nullptr;
    auto* entry = new (block) kel_hash_entry;
    entry->key = reinterpret_cast<std::uint8_t*>(entry + 1);
    if (length) std::memcpy(entry->key, key, length);
    entry->key_length = length;
    entry->value = value;
    entry->bucket = bucket;
    if (last)
        last->next = entry;
    else
        head(bucket) = entry;
    ++entry_count_;
    added = true;
    return entry;
}

bool kel_hash_table::remove(const void* key, std::uint32_t length) {
    if (!key || !buckets_) return false;
    const std::uint32_t bucket = (kel_hash_bytes(key, length) & mask_) + 1;
    kel_hash_entry* previous = nullptr;
    for (kel_hash_entry* e = head(bucket); e; previous = e, e = e->next) {
        if (e->key_length == length && std::memcmp(e->key, key, length) == 0) {
            if (previous)
                previous->next = e->next;
            else
                head(bucket) = e->next;
            --entry_count_;
            e->~kel_hash_entry();
            kel_alloc::release(e);
            return true;
        }
    }
    return false;
}

kel_hash_entry* kel_hash_table::find_entry(const void* key, std::uint32_t length) const {
    if (!key || !buckets_) return nullptr;
    const std::uint32_t bucket = (kel_hash_bytes(key, length) & mask_) + 1;
    for (kel_hash_entry* e = head(bucket); e; e = e->next)
        if (e->key_length == length && std::memcmp(e->key, key, length) == 0) return e;
    return nullptr;
}

void* kel_hash_table::get(const void* key, std::uint32_t length) const {
    kel_hash_entry* e = find_entry(key, length);
    return e ? e->value : nullptr;
}

kel_hash_entry* kel_hash_table::insert_object_key(const kel_object* key, void* value) {
    if (!key) return nullptr;
    return insert(key->key_bytes(), key->key_size(), value);
}

bool kel_hash_table::remove_object_key(const kel_object* key) {
    if (!key) return false;
    return remove(key->key_bytes(), key->key_size());
}

void* kel_hash_table::get_object_key(const kel_object* key) const {
    if (!key) return nullptr;
    return get(key->key_bytes(), key->key_size());
}

kel_hash_entry* kel_hash_table::find_entry_object_key(const kel_object* key) const {
    if (!key) return nullptr;
    return find_entry(key->key_bytes(), key->key_size());
}

void kel_hash_table::prefetch_bucket(std::uint32_t bucket) const {
    if (bucket > bucket_count_) return;
    if (const kel_hash_entry* e = head(bucket)) {
        __builtin_prefetch(e);
        __builtin_prefetch(reinterpret_cast<const char*>(e) + 64);
    }
}

void kel_hash_table::free_entries() {
    if (!buckets_) return;
    for (std::uint32_t b = 1; b <= buckets_->count(); ++b) {
        prefetch_bucket(b + prefetch_distance);
        kel_hash_entry* e = head(b);
        while (e) {
            kel_hash_entry* next = e->next;
            e->~kel_hash_entry();
            kel_alloc::release(e);
            e = next;
        }
        head(b) = nullptr;
    }
    entry_count_ = 0;
}

bool kel_hash_table::remove_all() {
    free_entries();
    if (!buckets_) return false;
    bucket_count_ = default_buckets;
    mask_ = default_buckets - 1;
    return buckets_->resize(default_buckets);
}

bool kel_hash_table::rehash(std::uint32_t n) {
    if (!buckets_ || bucket_count_ >= n) return true;
    kel_table* fresh = kel_create<kel_table>(false);
    if (!fresh || !fresh->resize(n)) {
        kel_object::discard(fresh);
        return false;
    }
    void** fresh_items = fresh->items();
    // Tail pointers keep the old relative order inside each new chain.
    std::vector<kel_hash_entry*> tails;
    try {
        tails.assign(n, nullptr);
    } catch (const std::bad_alloc&) {
        kel_object::discard(fresh);
        return false;
    }
    for (std::uint32_t b = 1; b <= bucket_count_; ++b) {
        kel_hash_entry* e = head(b);
        while (e) {
            kel_hash_entry* next = e->next;
            const std::uint32_t nb = (kel_hash_bytes(e->key, e->key_length) & (n - 1)) + 1;
            e->bucket = nb;
            e->next = nullptr;
            if (tails[nb - 1])
                tails[nb - 1]->next = e;
            else
                fresh_items[nb - 1] = e;
            tails[nb - 1] = e;
            e = next;
        }
    }
    kel_object::discard(buckets_);
    buckets_ = fresh;
    bucket_count_ = n;
    mask_ = n - 1;
    return true;
}

kel_hash_entry* kel_hash_table::first_entry() const {
    if (!buckets_) return nullptr;
    for (std::uint32_t b = 1; b <= bucket_count_; ++b)
        if (head(b)) return head(b);
    return nullptr;
}

kel_hash_entry* kel_hash_table::next_entry(const kel_hash_entry* entry) const {
    if (!entry) return nullptr;
    if (entry->next) return entry->next;
    for (std::uint32_t b = entry->bucket + 1; b <= bucket_count_; ++b)
        if (kel_hash_entry* e = head(b)) {
            prefetch_bucket(b + prefetch_distance);
            return e;
        }
    return nullptr;
}
