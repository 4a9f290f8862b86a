// Identifiers keyed by their UTF-8 text, as the data module joins and
// indexes them: the keys packed one after the other in one buffer and found
// through an open table, so that a table of hundreds of thousands of
// identifiers is a few allocations, not one per identifier, and is filled
// and searched in time linear in the keys.
//
// tq_dat_keys maps each key to a 1-based number (a row of a table, a
// position on the map); a key put again keeps its first number or takes
// the new one, as the caller says. The batch forms (put_each, find_each)
// do what the single ones do key by key, reading ahead in the table so
// that the reads of different keys overlap. append enters a key without
// indexing it: the index is made by the next find, put or sorted, a later
// key taking the place of an equal one appended before it (an identifier
// table made at every compute and read only now and then costs no more
// than the copy of its keys). sorted() orders the keys by their bytes, as
// std::string compares them.
//
// Failures: put, put_each, append and sorted throw std::bad_alloc when
// memory runs out; the table then holds the keys entered before.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/text/string.h"
#include "geometry/objects/identifier_table.h"

// UTF-8 texts one after the other in one buffer, viewed in order, with the
// serial of the map they were read from (0 for none). A position may hold
// no text (an object without an identifier): it views as empty and is told
// apart from an empty text by has_text.
class tq_utf8_texts {
public:
    // Throws std::bad_alloc.
    void add(const std::string& text) {
        text_ += text;
        end_text();
    }
    // The UTF-8 form of the string, or no text for null. Throws
    // std::bad_alloc.
    void add(const kel_string* text) {
        if (!text) {
            ends_.push_back(text_.size());
            absent_.push_back(ends_.size() - 1);
            return;
        }
        text->append_utf8_to(text_);
        end_text();
    }
    // The UTF-8 form of the key at the 0-based position of a map's
    // identifier table, or no text where the position has none (no
    // identifier, or an empty one). Throws std::bad_alloc.
    void add_key(const kel_identifier_table& table, std::size_t at) {
        if (!table.has_key(at)) {
            add(static_cast<const kel_string*>(nullptr));
            return;
        }
        table.append_utf8(at, text_);
        end_text();
    }
    // Room for `texts` more texts of `bytes` bytes in all, so that a large
    // set is not copied as it grows. Throws std::bad_alloc.
    void reserve(std::size_t texts, std::size_t bytes) {
        ends_.reserve(ends_.size() + texts);
        text_.reserve(text_.size() + bytes);
    }
    // Valid while no text is added. Throws std::bad_alloc.
    std::vector<std::string_view> views() const {
        std::vector<std::string_view> out(ends_.size());
        std::size_t start = 0;
        for (std::size_t i = 0; i < ends_.size(); ++i) {
            out[i] = std::string_view(text_).substr(start, ends_[i] - start);
            start = ends_[i];
        }
        return out;
    }
    // Whether the position (0-based) holds a text.
    bool has_text(std::size_t i) const {
        return i < ends_.size() && !std::binary_search(absent_.begin(), absent_.end(), i);
    }
    std::size_t size() const { return ends_.size(); }
    // The bytes of all the texts.
    std::size_t bytes() const { return text_.size(); }
    // Empties the set and gives its memory back.
    void clear() {
        // Assigned from new containers: "= {}" would keep their room.
        text_ = std::string();
        ends_ = std::vector<std::size_t>();
        absent_ = std::vector<std::size_t>();
        serial = 0;
    }

    std::uint64_t serial = 0;

private:
    void end_text() {
        try {
            ends_.push_back(text_.size());
        } catch (const std::bad_alloc&) {
            text_.resize(ends_.empty() ? 0 : ends_.back());
            throw;
        }
    }

    std::string text_;
    std::vector<std::size_t> ends_;
    std::vector<std::size_t> absent_;  // ascending positions without a text
};

class tq_dat_keys {
public:
    void clear();
    void reserve(std::size_t keys);
    // Room for `keys` keys of `bytes` bytes in all to append, the index
    // not made: an appended table that is never searched costs only its
    // keys. Throws std::bad_alloc.
    void reserve_appended(std::size_t keys, std::size_t bytes);
    // Enters the key with its number, or gives an equal key entered before
    // the new number unless first_wins. Throws std::bad_alloc.
    void put(std::string_view key, std::uint32_t number, bool first_wins);
    // Puts keys[i] with the number first + i, in order. Throws
    // std::bad_alloc.
    void put_each(std::span<const std::string_view> keys, std::uint32_t first, bool first_wins);
    // Enters the key as put(key, number, false) does, the index left to the
    // next search. Throws std::bad_alloc.
    void append(std::string_view key, std::uint32_t number);
    // The number of the key; 0 when it is not there.
    [[nodiscard]] std::uint32_t find(std::string_view key) const;
    // numbers[i] := find(keys[i]).
    void find_each(std::span<const std::string_view> keys, std::vector<std::uint32_t>& numbers) const;
    // The keys entered, each counted once.
    std::size_t size() const;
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
        bool replaced;  // a later equal key took its place
    };
    std::string_view key_of(const entry& e) const { return std::string_view(text_).substr(e.offset, e.length); }
    // The slot holding the key, or the empty slot where it would go. A
    // slot is the key's entry + 1 in its low half and the high half of its
    // hash in its high half, so that other keys are passed over without
    // reading their entries.
    std::size_t slot_of(std::string_view key, std::uint64_t hash) const;
    static std::uint64_t slot_value(std::uint64_t hash, std::size_t entry) {
        return (hash & 0xFFFFFFFF00000000ull) | (entry + 1);
    }
    // Room for `more` keys in the index; the entries appended and not yet
    // indexed are indexed.
    void make_room(std::size_t more) const;
    // Indexes the entries from indexed_ on.
    void index_appended() const;
    void enter(std::size_t e, bool first_wins) const;
    // The same with the entry's hash given, the entry read only when a
    // slot holds a key of the same hash tag.
    void enter(std::size_t e, std::uint64_t hash, bool first_wins) const;
    void add_entry(std::string_view key, std::uint64_t hash, std::uint32_t number);

    std::string text_;
    // The index, made again as it grows and completed on demand: mutable
    // so that a search may complete it (and mark the entries it replaces).
    mutable std::vector<entry> entries_;
    mutable std::vector<std::uint64_t> slots_;  // 0 for an empty slot
    mutable std::size_t indexed_ = 0;           // entries indexed so far
    mutable std::size_t replaced_ = 0;          // entries replaced by later ones
};
