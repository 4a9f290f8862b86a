#include "modules/input/dat/dat_keys.h"

#include <algorithm>
#include <new>

namespace {

std::uint64_t hash_of(std::string_view key) {
    std::uint64_t h = 0xCBF29CE484222325ull ^ key.size();
    for (const char c : key) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
    return h ^ (h >> 29);
}

}  // namespace

void tq_dat_keys::clear() {
    text_.clear();
    entries_.clear();
    slots_.clear();
}

void tq_dat_keys::reserve(std::size_t keys) {
    entries_.reserve(keys);
    text_.reserve(keys * 12);
    std::size_t slots = 16;
    while (slots < 2 * keys) slots *= 2;
    if (slots > slots_.size()) {
        slots_.assign(slots, 0);
        for (std::uint32_t e = 0; e < entries_.size(); ++e)
            slots_[slot_of(key_of(entries_[e]), entries_[e].hash)] = e + 1;
    }
}

std::size_t tq_dat_keys::slot_of(std::string_view key, std::uint64_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const std::uint32_t s = slots_[i];
        if (s == 0) return i;
        const entry& e = entries_[s - 1];
        if (e.hash == hash && key_of(e) == key) return i;
    }
}

void tq_dat_keys::grow() {
    std::vector<std::uint32_t> slots(slots_.empty() ? 16 : 2 * slots_.size(), 0);
    slots_.swap(slots);
    for (std::uint32_t e = 0; e < entries_.size(); ++e) slots_[slot_of(key_of(entries_[e]), entries_[e].hash)] = e + 1;
}

void tq_dat_keys::put(std::string_view key, std::uint32_t number, bool first_wins) {
    if (2 * (entries_.size() + 1) > slots_.size()) grow();
    const std::uint64_t hash = hash_of(key);
    const std::size_t at = slot_of(key, hash);
    if (slots_[at] != 0) {
        if (!first_wins) entries_[slots_[at] - 1].number = number;
        return;
    }
    if (text_.size() + key.size() > 0xFFFFFFFFu) throw std::bad_alloc();
    entries_.push_back(
        {hash, static_cast<std::uint32_t>(text_.size()), static_cast<std::uint32_t>(key.size()), number});
    try {
        text_.append(key);
    } catch (const std::bad_alloc&) {
        entries_.pop_back();
        throw;
    }
    slots_[at] = static_cast<std::uint32_t>(entries_.size());
}

std::uint32_t tq_dat_keys::find(std::string_view key) const {
    if (slots_.empty()) return 0;
    const std::uint32_t s = slots_[slot_of(key, hash_of(key))];
    return s == 0 ? 0 : entries_[s - 1].number;
}

std::vector<std::pair<std::string_view, std::uint32_t>> tq_dat_keys::sorted() const {
    std::vector<std::pair<std::string_view, std::uint32_t>> out;
    out.reserve(entries_.size());
    for (const entry& e : entries_) out.emplace_back(key_of(e), e.number);
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return out;
}
