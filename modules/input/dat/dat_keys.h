// Identifiers keyed by their UTF-8 text, as the data module joins and
// indexes them: the keys packed one after the other in one buffer and found
// through an open table, so that a table of hundreds of thousands of
// identifiers is a few allocations, not one per identifier, and is filled
// and searched in time linear in the keys.
//
// tq_dat_keys maps each key to a 1-based number (a row of a table, a
// position on the map); a key put again keeps its first number or takes
// the new one, as the caller says. sorted() orders the keys by their
// bytes, as std::string compares them. Failures: put throws
// std::bad_alloc when memory runs out, the table then unchanged but for the
// key being put.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class tq_dat_keys {
public:
    void clear();
    void reserve(std::size_t keys);
    // Enters the key with its number, or gives an equal key entered before
    // the new number unless first_wins. Throws std::bad_alloc.
    void put(std::string_view key, std::uint32_t number, bool first_wins);
    // The number of the key; 0 when it is not there.
    [[nodiscard]] std::uint32_t find(std::string_view key) const;
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    // Every key with its number, in ascending byte order. Throws
    // std::bad_alloc.
    [[nodiscard]] std::vector<std::pair<std::string_view, std::uint32_t>> sorted() const;

private:
    struct entry {
        std::uint64_t hash;
        std::uint32_t offset;  // in text_
        std::uint32_t length;
        std::uint32_t number;
    };
    std::string_view key_of(const entry& e) const { return std::string_view(text_).substr(e.offset, e.length); }
    // The slot holding the key, or the empty slot where it would go.
    std::size_t slot_of(std::string_view key, std::uint64_t hash) const;
    void grow();

    std::string text_;
    std::vector<entry> entries_;
    std::vector<std::uint32_t> slots_;  // entry + 1, 0 for an empty slot
};
