// The identifiers of a map's objects in one place: for each node of the
// list, in list order, the identifier's units packed one after the other
// with their charset and their hash, so that a walk over every identifier
// of a large map reads one buffer in order rather than three blocks
// scattered in memory per object (the object, its identifier record and
// the record's text). A kel_vect_list makes its table as it links its
// entities (link_entities reads every identifier anyway) and keeps it;
// identifiers() makes it again when it no longer describes the list.
//
// A table describes its list while no node of the list was linked,
// unlinked or moved (kel_list::changes) and no object it read took
// another identifier or lost its own (kel_identifier_generation, which
// every object read into a table moves on at such a change).
//
// A position holds one of three: no identifier (no object, no identifier
// record, or a record without text), an empty identifier (a text of no
// unit: the object is identified but ties itself to nothing), or a key:
// its units, a 0 unit and the charset word, laid out as kel_string's raw
// image, with kel_hash_bytes of the units' bytes. Each user compares what
// it always compared: entity linking the raw image (units and charset),
// the classing the units alone, the join the UTF-8 form.
//
// Failures: build throws std::bad_alloc, leaving the table empty.
// Threads: none of its own; the list's rule holds.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class kel_vect_object;

class kel_identifier_table {
public:
    // What the table was made from: the list's change count and the
    // identifier generation read before the identifiers.
    struct stamp {
        std::uint64_t changes = 0;
        std::uint64_t generation = 0;
        bool operator==(const stamp&) const = default;
    };

    // Reads the identifier of every object (null for a node without one),
    // position by position, and marks each object as read
    // (note_identifier_tabled). Throws std::bad_alloc.
    void build(std::span<kel_vect_object* const> objects, stamp made_at);
    void clear();

    const stamp& made_at() const { return made_at_; }
    std::size_t size() const { return entries_.size(); }
    // The object at the 0-based position has an identifier text (maybe
    // empty).
    bool identified(std::size_t at) const { return entries_[at].offset != no_text; }
    // The identifier has at least one unit.
    bool has_key(std::size_t at) const { return entries_[at].length > 0; }
    // The units of a key (null when the position has none) and their count.
    const std::uint32_t* units(std::size_t at) const {
        return has_key(at) ? words_.data() + entries_[at].offset : nullptr;
    }
    std::uint32_t length(std::size_t at) const { return entries_[at].length; }
    std::int16_t charset(std::size_t at) const {
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(words_[entries_[at].offset + length(at) + 1]));
    }
    // The raw image of a key (units, 0 unit, charset word) as
    // kel_string::key_bytes gives it; a view without data when the
    // position has no key.
    std::string_view raw(std::size_t at) const {
        if (!has_key(at)) return {};
        return {reinterpret_cast<const char*>(words_.data() + entries_[at].offset),
                (std::size_t(length(at)) + 2) * sizeof(std::uint32_t)};
    }
    // No two keys have the same units: known when the entity linking that
    // made the table found no key repeated and every key has one charset
    // (then equal units are equal raw images); false when not known.
    bool keys_distinct() const { return keys_distinct_; }
    // Called by the linking that found no key repeated.
    void note_no_key_repeated() { keys_distinct_ = one_charset_; }
    // kel_hash_bytes of the units' bytes; 0 without a key.
    std::uint64_t hash(std::size_t at) const { return entries_[at].hash; }
    // Appends the key's UTF-8 form (as kel_string::append_utf8_to gives
    // it); nothing without a key. Throws std::bad_alloc.
    void append_utf8(std::size_t at, std::string& out) const;

private:
    static constexpr std::uint32_t no_text = 0xFFFFFFFFu;
    struct entry {
        std::uint64_t hash = 0;
        std::uint32_t offset = no_text;  // in words_
        std::uint32_t length = 0;        // units
    };

    std::vector<entry> entries_;
    std::vector<std::uint32_t> words_;
    stamp made_at_;
    bool one_charset_ = true;  // every key has the same charset
    bool keys_distinct_ = false;
};
