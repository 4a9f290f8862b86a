/*
 * Implements a chained hash table over byte-string keys, along with the packed key list that its
 * bulk insert reads. A key's hash ANDed with mask_ picks a slot of buckets_, and that slot heads a
 * singly linked chain. New entries go to the tail of their chain, and inserting quadruples the
 * buckets once chains average more than three entries. Growth relinks entries without moving them,
 * so entry pointers last until removal, but it rewrites the bucket number kept in each entry, from
 * which next_entry resumes. The operations here do not take the mutex themselves, so callers
 * sharing a table must lock around them.
 */
#include "base/containers/hash_table.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "base/system/alloc.h"

std::uint32_t kel_hash_bytes(const void* bytes, std::uint32_t length) {
    // h = 5 h + b[i], plus i b[i - 1] from the third byte on and i b[i - 2]
    // from the seventh; past the sixth byte four steps are taken at once
    // (5^4 h plus each byte's share times its power of 5), so that the
    // chain of multiplications is a quarter as long. The arithmetic wraps.
    const auto* b = static_cast<const std::uint8_t*>(bytes);
    // For the bytes 97, 98, 99, h runs 97, then 5 * 97 + 98 = 583, then 5 * 583 + 99 + 2 * 98 =
    // 3210. With 256 buckets, 3210 & 255 = 138, which is bucket 139.
    std::uint32_t h = 0;
    std::uint32_t i = 0;
    for (; i < length && i < 6; ++i) h = 5u * h + b[i] + (i >= 2 ? i * b[i - 1] : 0u);
    // Reads two bytes back, so it may only be used from index 2 on; the loops below start at 6.
    const auto share = [b](std::uint32_t at) { return b[at] + at * (std::uint32_t(b[at - 1]) + b[at - 2]); };
    for (; i + 4 <= length; i += 4)
        h = 625u * h + 125u * share(i) + 25u * share(i + 1) + 5u * share(i + 2) + share(i + 3);
    // Takes the up to three bytes left by the four-step loop, by the plain recurrence, so the
    // result does not depend on how the bytes were grouped.
    for (; i < length; ++i) h = 5u * h + share(i);
    return h;
}

std::uint32_t kel_next_power_of_two(std::uint32_t n) {
    // 255 gives 256, while 256 gives 512. The upper bound in the loop stops p at 2^31; one more
    // shift would wrap it to 0, which is never above n, and the loop would not end.
    std::uint32_t p = 2;
    while (p <= n && p < 0x80000000u) p <<= 1;
    return p;
}

// The bucket count must be a power of two, since mask_ = buckets - 1 then has all its low bits set
// (256 gives 255) and can reach every bucket. Failure is reported through valid, not by an
// exception, so callers have to test it.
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
    // Entries go first, because they can be reached only through the chain heads in buckets_.
    free_entries();
    kel_object::discard(buckets_);
}

void kel_hash_table::clear() { remove_all(); }

// Returns a reference to the slot itself, so assigning to the result changes the chain's head.
// Buckets count from 1, so bucket 0 must not be passed.
kel_hash_entry*& kel_hash_table::head(std::uint32_t bucket) const {
    return reinterpret_cast<kel_hash_entry*&>(buckets_->items()[bucket - 1]);
}

kel_hash_entry* kel_hash_table::insert(const void* key, std::uint32_t length, void* value) {
    bool added = false;
    kel_hash_entry* entry = find_or_insert(key, length, value, added);
    // A new entry already holds value; only one found in place needs it. The pointer it held
    // before is dropped without being freed.
    if (entry && !added) entry->value = value;
    return entry;
}

kel_hash_entry* kel_hash_table::find_or_insert(const void* key, std::uint32_t length, void* value, bool& added) {
    added = false;
    if (!key || !buckets_) return nullptr;
    // A growth that fails leaves longer chains, not a wrong table.
    if (entry_count_ > 3u * bucket_count_ && bucket_count_ < 0x40000000u) (void)rehash(4u * bucket_count_);
    const std::uint32_t bucket = (kel_hash_bytes(key, length) & mask_) + 1;
    // After a miss, last is the chain's tail, so the append needs no second walk.
    kel_hash_entry* last = nullptr;
    for (kel_hash_entry* e = head(bucket); e; e = e->next) {
        if (e->key_length == length && std::memcmp(e->key, key, length) == 0) return e;
        last = e;
    }
    kel_hash_entry* entry = append_entry(bucket, last, key, length, value);
    added = entry != nullptr;
    return entry;
}

// The caller must have made sure the key is absent and that last really is the tail of this
// bucket's chain; neither is checked here.
kel_hash_entry* kel_hash_table::append_entry(std::uint32_t bucket, kel_hash_entry* last, const void* key,
                                             std::uint32_t length, void* value) {
    // One block: the entry followed by its key copy.
    void* block = kel_alloc::allocate(sizeof(kel_hash_entry) + length);
    if (!block) return nullptr;
    auto* entry = new (block) kel_hash_entry;
    // The key bytes start right behind the entry, so a single release frees both and key must
    // never be released on its own.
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
    return entry;
}

// starts_ holds one offset more than there are keys, the last being the end of bytes_. Adding keys
// of 2, 0 and 1 bytes gives 0, 2, 2, 3, so an empty key is simply two equal offsets.
void kel_hash_keys::add(const void* bytes, std::uint32_t length) {
    const auto* b = static_cast<const std::uint8_t*>(bytes);
    const std::size_t before = bytes_.size();
    bytes_.insert(bytes_.end(), b, b + length);
    try {
        starts_.push_back(bytes_.size());
    } catch (const std::bad_alloc&) {
        // Without this, the bytes of the failed key would become part of the next key added.
        bytes_.resize(before);
        throw;
    }
}

void kel_hash_keys::reserve(std::size_t keys, std::size_t bytes) {
    starts_.reserve(keys + 1);
    bytes_.reserve(bytes);
}

void kel_hash_keys::clear() {
    bytes_.clear();
    // The leading 0 has to stay, since size() subtracts one and the first key starts at that
    // offset.
    starts_.assign(1, 0);
}

namespace {

// A key of find_or_insert_all where its bucket places it: its index, its
// hash, the index of the first key equal to it (its own when none comes
// before it) and whether the table held it already.
struct placed_key {
    std::uint32_t index = 0;
    std::uint32_t hash = 0;
    std::uint32_t first = 0;
    bool known = false;
};

// The keys in the order of their buckets (hash AND mask), each bucket's in
// key order: counted into place when the buckets are not many more than
// the keys, else sorted.
void order_by_bucket(const std::vector<std::uint32_t>& hashes, std::uint32_t mask, std::vector<placed_key>& order) {
    const std::size_t n = hashes.size();
    order.resize(n);
    const auto placed = [&](std::uint32_t i) { return placed_key{i, hashes[i], i, false}; };
    if (std::size_t(mask) < 4 * n + 1024) {
        // Counting sort. With mask 3 and hashes 5, 2, 1 the buckets are 1, 2, 1, and the running
        // sums make bucket 1 start at 0 and bucket 2 at 2. The keys then land in the order 0, 2,
        // 1; going through them by index keeps each bucket in key order.
        std::vector<std::uint32_t> next(std::size_t(mask) + 2, 0);
        for (const std::uint32_t h : hashes) ++next[(h & mask) + 1];
        for (std::size_t b = 1; b < next.size(); ++b) next[b] += next[b - 1];
        for (std::uint32_t i = 0; i < n; ++i) order[next[hashes[i] & mask]++] = placed(i);
        return;
    }
    std::vector<std::uint64_t> keyed(n);
    // The bucket in the high half decides the order and the index in the low half breaks ties, so
    // key order survives a sort that is not stable. The cast below keeps just the index.
    for (std::uint32_t i = 0; i < n; ++i) keyed[i] = std::uint64_t(hashes[i] & mask) << 32 | i;
    std::sort(keyed.begin(), keyed.end());
    for (std::size_t k = 0; k < n; ++k) order[k] = placed(static_cast<std::uint32_t>(keyed[k]));
}

}  // namespace

// Works in phases: find which keys are new without touching the table, grow once to the final
// size, then append the new entries by bucket. One growth step gives the same chains as several,
// because with power-of-two sizes all entries of a new bucket come from one old bucket and keep
// their order.
bool kel_hash_table::find_or_insert_all(const kel_hash_keys& keys, void* value, std::vector<kel_hash_entry*>& entries,
                                        std::vector<std::uint8_t>& added) {
    if (!buckets_) return false;
    const std::size_t n = keys.size();
    // Key indices are held in 32 bits below.
    if (n >= 0xFFFFFFFFu) return false;
    const auto same = [&](std::uint32_t i, const std::uint8_t* key, std::uint32_t length) {
        return keys.length(i) == length && std::memcmp(keys.bytes(i), key, length) == 0;
    };
    // The growth each insert checks for before its look-up.
    const auto grown = [](std::uint32_t buckets, std::uint64_t count) {
        return count > 3u * std::uint64_t(buckets) && buckets < 0x40000000u ? 4u * buckets : buckets;
    };
    added.clear();
    try {
        entries.assign(n, nullptr);
        added.assign(n, 0);
        std::vector<std::uint32_t> hashes(n);
        for (std::size_t i = 0; i < n; ++i) hashes[i] = kel_hash_bytes(keys.bytes(i), keys.length(i));
        // Which keys are new, and which earlier key or entry each other
        // one is: equal keys have equal hashes, so they meet in the
        // buckets of the largest table the calls could grow to.
        std::uint32_t most = bucket_count_;
        // Treats every key as new, which gives an upper bound on the size; the real growth is
        // worked out once the duplicates are known.
        for (std::size_t i = 0; i < n; ++i) most = grown(most, entry_count_ + i);
        std::vector<placed_key> order;
        order_by_bucket(hashes, most - 1, order);
        const auto bucket_of = [](const placed_key& k, std::uint32_t mask) { return k.hash & mask; };
        // Each run is the stretch of keys sharing a bucket under the widest mask. Equal keys
        // cannot fall into different runs, so comparing within a run is enough.
        for (std::size_t run = 0; run < n;) {
            std::size_t end = run + 1;
            while (end < n && bucket_of(order[end], most - 1) == bucket_of(order[run], most - 1)) ++end;
            for (std::size_t at = run; at < end; ++at) {
                placed_key& k = order[at];
                for (std::size_t before = run; before < at; ++before) {
                    const placed_key& earlier = order[before];
                    // Only the first of several equal keys is compared against, so first leads
                    // straight to it and never to another duplicate.
                    if (earlier.first == earlier.index && earlier.hash == k.hash &&
                        same(earlier.index, keys.bytes(k.index), keys.length(k.index))) {
                        k.first = earlier.index;
                        break;
                    }
                }
                if (k.first != k.index || entry_count_ == 0) continue;
                // Nothing has been rehashed yet, so the chains are still those of mask_. The entry
                // pointer noted here stays good through the growth below, which only relinks.
                for (kel_hash_entry* e = head((k.hash & mask_) + 1); e; e = e->next)
                    if (same(k.index, e->key, e->key_length)) {
                        entries[k.index] = e;
                        k.known = true;
                        break;
                    }
            }
            run = end;
        }
        // The growth the calls would make; then the new keys appended to
        // their chains, bucket after bucket.
        std::vector<std::uint8_t> fresh(n, 0);
        // Indexed by key rather than by bucket, because the growth below has to be replayed in the
        // order the keys were given.
        for (const placed_key& k : order) fresh[k.index] = k.first == k.index && !k.known;
        std::uint32_t buckets = bucket_count_;
        std::uint64_t count = entry_count_;
        for (std::size_t i = 0; i < n; ++i) {
            // With 256 buckets, 768 entries and three new keys, the first key sees 768 and changes
            // nothing, and the second sees 769 and moves to 1024.
            buckets = grown(buckets, count);
            count += fresh[i];
        }
        // A failed rehash leaves the table as it was, so single inserts can still start from it.
        if (buckets != bucket_count_ && !rehash(buckets)) {
            // The calls themselves, which go on with the buckets they have.
            for (std::size_t i = 0; i < n; ++i) {
                bool made = false;
                entries[i] = find_or_insert(keys.bytes(i), keys.length(i), value, made);
                if (!entries[i]) return false;
                added[i] = made;
            }
            return true;
        }
        if (mask_ != most - 1) {
            // The keys again in the order of the buckets they have.
            std::vector<placed_key> known(n);
            // order_by_bucket fills order with blank first and known marks, so they are saved by
            // key index and put back after the new sort.
            for (const placed_key& k : order) known[k.index] = k;
            order_by_bucket(hashes, mask_, order);
            for (placed_key& k : order) k = known[k.index];
        }
        kel_hash_entry* last = nullptr;
        for (std::size_t at = 0; at < n; ++at) {
            const placed_key& k = order[at];
            const std::uint32_t bucket = (k.hash & mask_) + 1;
            // On entering a bucket the tail is found once, even if this key needs no entry, since
            // later keys of the same bucket append after it.
            if (at == 0 || bucket != (order[at - 1].hash & mask_) + 1) {
                last = head(bucket);
                while (last && last->next) last = last->next;
            }
            if (k.first != k.index || k.known) continue;
            kel_hash_entry* entry = append_entry(bucket, last, keys.bytes(k.index), keys.length(k.index), value);
            if (!entry) return false;
            last = entry;
            entries[k.index] = entry;
            added[k.index] = 1;
        }
        // Duplicates take the entry of their first key, which exists by now whether found or made.
        // Their added mark stays 0.
        for (const placed_key& k : order)
            if (k.first != k.index) entries[k.index] = entries[k.first];
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool kel_hash_table::remove(const void* key, std::uint32_t length) {
    if (!key || !buckets_) return false;
    const std::uint32_t bucket = (kel_hash_bytes(key, length) & mask_) + 1;
    kel_hash_entry* previous = nullptr;
    for (kel_hash_entry* e = head(bucket); e; previous = e, e = e->next) {
        if (e->key_length == length && std::memcmp(e->key, key, length) == 0) {
            // The entry is unlinked before it is released, since its next pointer is still needed.
            // Removal never shrinks the bucket array.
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

// Null means either that the key is absent or that a null value was stored; find_entry tells the
// two apart.
void* kel_hash_table::get(const void* key, std::uint32_t length) const {
    kel_hash_entry* e = find_entry(key, length);
    return e ? e->value : nullptr;
}

// The table copies the object's key bytes and keeps no pointer to the object.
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
    // Lets walks pass b + prefetch_distance without checking for the end of the table.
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
            // Must be read before the entry is released.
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
    // The entries must be gone before the array shrinks, or chains in the dropped buckets would be
    // lost.
    free_entries();
    if (!buckets_) return false;
    bucket_count_ = default_buckets;
    mask_ = default_buckets - 1;
    return buckets_->resize(default_buckets);
}

bool kel_hash_table::rehash(std::uint32_t n) {
    // A request for fewer buckets succeeds without doing anything, so this never shrinks the
    // table.
    if (!buckets_ || bucket_count_ >= n) return true;
    kel_table* fresh = kel_create<kel_table>(false);
    if (!fresh || !fresh->resize(n)) {
        kel_object::discard(fresh);
        return false;
    }
    void** fresh_items = fresh->items();
    // Tail pointers keep the old relative order inside each new chain.
    std::vector<kel_hash_entry*> tails;
    // All allocation is done before the first entry is relinked; from the loop on nothing can
    // fail, which is what leaves the table unchanged on failure.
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
            // Entries do not store their hash, so it is computed again. A hash of 600 moves from
            // bucket 89 of 256 (600 & 255 = 88) to bucket 601 of 1024.
            const std::uint32_t nb = (kel_hash_bytes(e->key, e->key_length) & (n - 1)) + 1;
            e->bucket = nb;
            // The old successor may belong to another chain now, so the link is cut and set again
            // only if a later entry follows here.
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

// Continues from entry->bucket, so entry must still be in the table. To remove while walking,
// fetch the next entry first. An insert during a walk may rehash and change the order, so entries
// can be skipped or met twice.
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
