#include "modules/input/dat/dat_keys.h"

#include <algorithm>
#include <bit>
#include <new>

#include "base/containers/hash_bytes.h"

namespace {

// How many keys ahead the batch forms read the table.
constexpr std::size_t read_ahead = 8;

}  // namespace

void tq_dat_keys::clear() {
    text_.clear();
    entries_.clear();
    slots_.clear();
    indexed_ = 0;
    replaced_ = 0;
}

void tq_dat_keys::reserve(std::size_t keys) {
    entries_.reserve(keys);
    text_.reserve(keys * 12);
    make_room(keys);
}

void tq_dat_keys::reserve_appended(std::size_t keys, std::size_t bytes) {
    entries_.reserve(entries_.size() + keys);
    text_.reserve(text_.size() + bytes);
}

std::size_t tq_dat_keys::size() const {
    index_appended();
    return entries_.size() - replaced_;
}

std::size_t tq_dat_keys::slot_of(std::string_view key, std::uint64_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    const std::uint64_t tag = hash & 0xFFFFFFFF00000000ull;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const std::uint64_t s = slots_[i];
        if (s == 0) return i;
        if ((s & 0xFFFFFFFF00000000ull) != tag) continue;
        const entry& e = entries_[(s & 0xFFFFFFFFu) - 1];
        if (e.hash == hash && key_of(e) == key) return i;
    }
}

void tq_dat_keys::enter(std::size_t e, bool first_wins) const { enter(e, entries_[e].hash, first_wins); }

void tq_dat_keys::enter(std::size_t e, std::uint64_t hash, bool first_wins) const {
    // The entry itself is read only when a slot's tag matches its hash.
    const std::size_t mask = slots_.size() - 1;
    const std::uint64_t tag = hash & 0xFFFFFFFF00000000ull;
    std::size_t at = hash & mask;
    for (;; at = (at + 1) & mask) {
        const std::uint64_t s = slots_[at];
        if (s == 0) break;
        if ((s & 0xFFFFFFFF00000000ull) != tag) continue;
        const entry& other = entries_[(s & 0xFFFFFFFFu) - 1];
        if (other.hash == hash && key_of(other) == key_of(entries_[e])) break;
    }
    if (slots_[at] == 0) {
        slots_[at] = slot_value(hash, e);
        return;
    }
    // An equal key entered before: one of the two is replaced.
    entry& before = entries_[(slots_[at] & 0xFFFFFFFFu) - 1];
    ++replaced_;
    if (first_wins) {
        entries_[e].replaced = true;
    } else {
        before.replaced = true;
        slots_[at] = slot_value(entries_[e].hash, e);
    }
}

void tq_dat_keys::make_room(std::size_t more) const {
    const std::size_t wanted = entries_.size() + more;
    std::size_t slots = slots_.empty() ? 16 : slots_.size();
    while (slots < 2 * wanted) slots *= 2;
    if (slots != slots_.size()) {
        slots_.assign(slots, 0);
        // The live entries again; the appended ones after them, in order.
        for (std::size_t e = 0; e < indexed_; ++e)
            if (!entries_[e].replaced)
                slots_[slot_of(key_of(entries_[e]), entries_[e].hash)] = slot_value(entries_[e].hash, e);
    }
    index_appended();
}

void tq_dat_keys::index_appended() const {
    if (indexed_ == entries_.size()) return;
    if (2 * entries_.size() > slots_.size()) {
        make_room(0);
        return;
    }
    for (; indexed_ < entries_.size(); ++indexed_) enter(indexed_, false);
}

void tq_dat_keys::add_entry(std::string_view key, std::uint64_t hash, std::uint32_t number) {
    if (text_.size() + key.size() > 0xFFFFFFFFu) throw std::bad_alloc();
    entries_.push_back(
        {hash, static_cast<std::uint32_t>(text_.size()), static_cast<std::uint32_t>(key.size()), number, false});
    try {
        text_.append(key);
    } catch (const std::bad_alloc&) {
        entries_.pop_back();
        throw;
    }
}

void tq_dat_keys::put(std::string_view key, std::uint32_t number, bool first_wins) {
    make_room(1);
    const std::uint64_t hash = kel_hash_bytes(key);
    const std::size_t at = slot_of(key, hash);
    if (slots_[at] != 0) {
        if (!first_wins) entries_[(slots_[at] & 0xFFFFFFFFu) - 1].number = number;
        return;
    }
    add_entry(key, hash, number);
    slots_[at] = slot_value(hash, entries_.size() - 1);
    indexed_ = entries_.size();
}

void tq_dat_keys::put_each(std::span<const std::string_view> keys, std::uint32_t first, bool first_wins) {
    make_room(keys.size());
    // Every key an entry of its own, in order (the entries stay in the
    // order of the keys, which the batch search follows), then entered in
    // the order of their places in the table, a band of places after the
    // other: a large table is then written as it lies in memory rather
    // than at a random place for every key. Equal keys have one place and
    // are entered in their order, so that the first or the last stays.
    const std::size_t before = entries_.size();
    const std::size_t text_before = text_.size();
    const std::size_t mask = slots_.size() - 1;
    const int slot_bits = std::countr_zero(slots_.size());
    constexpr int band_bits = 12;
    const int shift = slot_bits > band_bits ? slot_bits - band_bits : 0;
    struct banded {
        std::uint64_t hash;
        std::size_t entry;
    };
    std::vector<banded> in_bands;
    try {
        std::vector<std::uint32_t> band_start((mask >> shift) + 2, 0);
        entries_.reserve(before + keys.size());
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const std::uint64_t hash = kel_hash_bytes(keys[i]);
            add_entry(keys[i], hash, static_cast<std::uint32_t>(first + i));
            ++band_start[((hash & mask) >> shift) + 1];
        }
        for (std::size_t b = 1; b < band_start.size(); ++b) band_start[b] += band_start[b - 1];
        in_bands.resize(keys.size());
        for (std::size_t e = before; e < entries_.size(); ++e)
            in_bands[band_start[(entries_[e].hash & mask) >> shift]++] = {entries_[e].hash, e};
    } catch (const std::bad_alloc&) {
        // Nothing of this batch stays.
        entries_.resize(before);
        text_.resize(text_before);
        throw;
    }
    for (const banded& b : in_bands) enter(b.entry, b.hash, first_wins);
    indexed_ = entries_.size();
}

void tq_dat_keys::append(std::string_view key, std::uint32_t number) { add_entry(key, kel_hash_bytes(key), number); }

std::uint32_t tq_dat_keys::find(std::string_view key) const {
    index_appended();
    if (slots_.empty()) return 0;
    const std::uint64_t s = slots_[slot_of(key, kel_hash_bytes(key))];
    return s == 0 ? 0 : entries_[(s & 0xFFFFFFFFu) - 1].number;
}

void tq_dat_keys::find_each(std::span<const std::string_view> keys, std::vector<std::uint32_t>& numbers) const {
    numbers.assign(keys.size(), 0);
    index_appended();
    if (slots_.empty()) return;
    std::vector<std::uint64_t> hashes(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) hashes[i] = kel_hash_bytes(keys[i]);
    const std::size_t mask = slots_.size() - 1;
    // Keys are often asked in the order they were entered (a table in the
    // map's order): the entry after the last one found is tried first, in
    // memory the last one brought in, and the table, read at a random place
    // for every key, only when that entry is another key. Among the entries
    // not replaced each key is once, so the entry found is the table's.
    std::size_t next = 0;
    bool guessed = false;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (next < entries_.size()) {
            const entry& e = entries_[next];
            if (!e.replaced && e.hash == hashes[i] && key_of(e) == keys[i]) {
                numbers[i] = e.number;
                ++next;
                guessed = true;
                continue;
            }
        }
        if (!guessed && i + read_ahead < keys.size()) __builtin_prefetch(&slots_[hashes[i + read_ahead] & mask]);
        guessed = false;
        const std::uint64_t s = slots_[slot_of(keys[i], hashes[i])];
        if (s != 0) {
            numbers[i] = entries_[(s & 0xFFFFFFFFu) - 1].number;
            next = s & 0xFFFFFFFFu;  // the entry after the one found
        }
    }
}

std::vector<std::pair<std::string_view, std::uint32_t>> tq_dat_keys::sorted() const {
    index_appended();
    std::vector<std::pair<std::string_view, std::uint32_t>> out;
    out.reserve(entries_.size() - replaced_);
    for (const entry& e : entries_)
        if (!e.replaced) out.emplace_back(key_of(e), e.number);
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return out;
}
