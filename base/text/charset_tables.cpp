/*
 * Builds one table per charset, pairing the charset's own codes with common codes, which are
 * Unicode code points, and answers conversions, case changes and character classes from them. A
 * conversion goes from own code to entry to common code, then to the target table's entry and its
 * own code. The constructor works in a fixed order: it fills the tables, then their hash indexes,
 * then the direct arrays of fast_lookups, each step reading the one before. The finished set is
 * shared through one global pointer, set by kel_create_charset_tables and cleared by
 * kel_destroy_charset_tables.
 */
#include "base/text/charset_tables.h"

#include <cstring>
#include <new>

#include "base/charsets/charset_data.h"
#include "base/containers/hash_table.h"
#include "base/system/alloc.h"

// Null until a set has been built completely, and null again after it is destroyed.
kel_charset_tables* kel_charset_tables_global = nullptr;

namespace {

// The unsigned reading of the -1 that write_end_marker stores as the last entry's own and common
// code.
constexpr std::uint32_t end_code = 0xFFFFFFFFu;
// The space, given by a conversion when a code has no counterpart.
constexpr std::uint32_t blank_code = 32;

template <class T>
T* zeroed_column(std::uint16_t entries) {
    // One element more than asked for, so even a table of 0 entries requests a block that is not
    // empty. The count is widened before the product, which keeps the arithmetic out of 16 bits.
    void* block = kel_alloc::allocate((static_cast<std::size_t>(entries) + 1) * sizeof(T));
    if (block) std::memset(block, 0, (static_cast<std::size_t>(entries) + 1) * sizeof(T));
    return static_cast<T*>(block);
}

}  // namespace

// ---------------------------------------------------------------------------
// kel_charset_hashtable

kel_charset_hashtable::kel_charset_hashtable() {
    void* block = kel_alloc::allocate(bucket_count * sizeof(node*));
    if (!block) {
        valid = false;
        return;
    }
    buckets_ = static_cast<node**>(block);
    for (std::uint32_t i = 0; i < bucket_count; ++i) buckets_[i] = nullptr;
}

kel_charset_hashtable::~kel_charset_hashtable() {
    if (!buckets_) return;
    for (std::uint32_t i = 0; i < bucket_count; ++i) {
        node* n = buckets_[i];
        while (n) {
            // Read before the release, since the node's memory may not be touched afterwards.
            node* next = n->next;
            kel_alloc::release(n);
            n = next;
        }
    }
    kel_alloc::release(buckets_);
}

std::uint32_t kel_charset_hashtable::bucket_of(std::uint32_t code) {
    // Split by shifts, low byte first, so the hash does not depend on the machine's byte order:
    // 0x2019 gives 19, 20, 00, 00 in hexadecimal.
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(code), static_cast<std::uint8_t>(code >> 8),
                                   static_cast<std::uint8_t>(code >> 16), static_cast<std::uint8_t>(code >> 24)};
    // The mask replaces a modulo, which works only while bucket_count is a power of two.
    return kel_hash_bytes(bytes, 4) & (bucket_count - 1);
}

bool kel_charset_hashtable::insert(std::uint32_t code, std::uint16_t index) {
    if (!buckets_) return false;
    void* block = kel_alloc::allocate(sizeof(node));
    if (!block) return false;
    node* fresh = new (block) node{index, code, nullptr};
    // The node goes to the end of its chain, so when a code is inserted twice, find meets the
    // earlier entry first. Two bytes of a charset with the same common code thus resolve to the
    // lower byte, because entries are inserted in ascending order.
    node** link = &buckets_[bucket_of(code)];
    while (*link) link = &(*link)->next;
    *link = fresh;
    return true;
}

std::int32_t kel_charset_hashtable::find(std::uint32_t code) const {
    if (!buckets_) return -1;
    // Different codes can share a bucket, so the full code is compared. Indexes are unsigned
    // 16-bit values, which leaves -1 free to mean absent.
    for (const node* n = buckets_[bucket_of(code)]; n; n = n->next)
        if (n->code == code) return n->index;
    return -1;
}

// ---------------------------------------------------------------------------
// kel_charset_convtable

kel_charset_convtable::kel_charset_convtable(std::int16_t id, std::uint16_t entries)
    : charset_id(id), entry_count(entries) {
    if (!valid) return;
    own_code = zeroed_column<std::int32_t>(entries);
    common_code = zeroed_column<std::int32_t>(entries);
    letter_flag = zeroed_column<std::uint8_t>(entries);
    digit_flag = zeroed_column<std::uint8_t>(entries);
    blank_flag = zeroed_column<std::uint8_t>(entries);
    punctuation_flag = zeroed_column<std::uint8_t>(entries);
    lower_map = zeroed_column<std::int32_t>(entries);
    upper_map = zeroed_column<std::int32_t>(entries);
    base_map = zeroed_column<std::int32_t>(entries);
    common_index = kel_create<kel_charset_hashtable>();
    own_index = kel_create<kel_charset_hashtable>();
    // One missing column or index makes the whole table invalid. new_table then discards it, and
    // the destructor gives back the parts that were made.
    if (!own_code || !common_code || !letter_flag || !digit_flag || !blank_flag || !punctuation_flag || !lower_map ||
        !upper_map || !base_map || !common_index || !own_index)
        valid = false;
}

kel_charset_convtable::~kel_charset_convtable() {
    kel_alloc::release(own_code);
    kel_alloc::release(common_code);
    kel_alloc::release(letter_flag);
    kel_alloc::release(digit_flag);
    kel_alloc::release(blank_flag);
    kel_alloc::release(punctuation_flag);
    kel_alloc::release(lower_map);
    kel_alloc::release(upper_map);
    kel_alloc::release(base_map);
    kel_object::discard(common_index);
    kel_object::discard(own_index);
    charset_id = 0;
    entry_count = 0;
}

std::int32_t kel_charset_convtable::index_of(std::uint32_t code, const std::int32_t* column) const {
    // The column pointer only selects the index: common_code searches by common code, and any
    // other column searches by own code.
    const kel_charset_hashtable* index = column == common_code ? common_index : own_index;
    return index ? index->find(code) : -1;
}

std::uint32_t kel_charset_convtable::from_common(std::uint32_t common) const {
    const std::int32_t i = index_of(common, common_code);
    // A code without an entry becomes a space here and in to_common, whereas the case and base
    // letter operations below return it unchanged. For own code 300 in an 8-bit table, to_common
    // gives 32 but to_upper gives 300.
    return i < 0 ? blank_code : static_cast<std::uint32_t>(own_code[i]);
}

std::uint32_t kel_charset_convtable::to_common(std::uint32_t own) const {
    const std::int32_t i = index_of(own, own_code);
    return i < 0 ? blank_code : static_cast<std::uint32_t>(common_code[i]);
}

std::uint32_t kel_charset_convtable::to_upper(std::uint32_t own) const {
    const std::int32_t i = index_of(own, own_code);
    return i < 0 ? own : static_cast<std::uint32_t>(upper_map[i]);
}

std::uint32_t kel_charset_convtable::to_lower(std::uint32_t own) const {
    const std::int32_t i = index_of(own, own_code);
    return i < 0 ? own : static_cast<std::uint32_t>(lower_map[i]);
}

std::uint32_t kel_charset_convtable::base_letter(std::uint32_t own) const {
    const std::int32_t i = index_of(own, own_code);
    return i < 0 ? own : static_cast<std::uint32_t>(base_map[i]);
}

bool kel_charset_convtable::is_letter(std::uint32_t own) const {
    const std::int32_t i = index_of(own, own_code);
    // A code without an entry belongs to no class, so the four tests answer false for it.
    return i >= 0 && letter_flag[i];
}

bool kel_charset_convtable::is_digit(std::uint32_t own) const {
    const std::int32_t i = index_of(own, own_code);
    return i >= 0 && digit_flag[i];
}

bool kel_charset_convtable::is_blank(std::uint32_t own) const {
    const std::int32_t i = index_of(own, own_code);
    return i >= 0 && blank_flag[i];
}

bool kel_charset_convtable::is_punctuation(std::uint32_t own) const {
    const std::int32_t i = index_of(own, own_code);
    return i >= 0 && punctuation_flag[i];
}

// ---------------------------------------------------------------------------
// kel_charset_tables

// Direct arrays built from the finished tables by asking their reverse
// indexes, so they give exactly what the tables' operations give.
struct kel_charset_tables::fast_lookups {
    // Limit on the distinct high bytes among the code points; build_fast_lookups fails if a
    // seventeenth is needed.
    static constexpr int max_pages = 16;
    // Must equal the number of code points in the unicode ranges exactly, or build_fast_lookups
    // fails.
    static constexpr int slots = 379;  // code points of the unicode charset

    // Indexed by source charset, target charset and own code, with charsets counted from 0: code
    // 65 from id 2 to id 3 is convert8[1][2][65].
    std::uint32_t convert8[kel_charset_count][kel_charset_count][256];
    std::uint32_t upper8[kel_charset_count][256];
    std::uint32_t lower8[kel_charset_count][256];
    std::uint32_t base8[kel_charset_count][256];
    std::uint8_t flags8[kel_charset_count][256];
    // Entry of own code 0..255 of each table, -1 when absent.
    std::int16_t own8[kel_charset_count][256];
    // Entries holding the end marker's code -1 as own and as common code.
    std::int32_t marker_own[kel_charset_count];
    std::int32_t marker_common[kel_charset_count];
    // Slot of a code point below 0x10000: its rank among the code points
    // of the unicode charset, or -1.
    std::uint8_t page_of[256];  // 1 + row in `pages`, 0 for none
    std::int16_t pages[max_pages][256];
    // Entry of each table whose common code is the slot's code point.
    std::int16_t common_by_slot[kel_charset_count][slots];
    // Entry of the unicode table whose own code is the slot's code point.
    std::int16_t unicode_own_by_slot[slots];

    // The high byte picks a page and the low byte a place in it. For 0x0141, page_of[0x01] holds
    // the row plus 1, and pages[row][0x41] holds the slot. Without a page the answer is -1, so row
    // -1 is not read.
    std::int32_t slot_of(std::uint32_t code) const {
        if (code >= 0x10000) return -1;
        const std::uint8_t page = page_of[code >> 8];
        return page ? pages[page - 1][code & 0xFF] : -1;
    }
};

kel_charset_tables::kel_charset_tables() {
    // Built in id order while everything before succeeded.
    if (valid) valid = fill_unicode(0);
    // After a failure the remaining fills are skipped and valid stays false, which keeps the loop
    // below from reaching a table that was not made.
    if (valid) valid = fill_mac(1);
    if (valid) valid = fill_win(2);
    if (valid) valid = fill_latin1(3);
    if (valid) valid = fill_next(4);
    if (valid) valid = fill_adobe(5);
    if (valid) valid = fill_dos(6);
    if (!valid) return;

    // Largest own codes and the two reverse indexes; a node that cannot be
    // allocated is dropped and its code behaves as one not in the table.
    for (kel_charset_convtable* t : tables_) {
        t->max_code = 0;
        for (std::uint16_t i = 0; i < t->entry_count; ++i) {
            // The end marker is left out of max_code, which it would otherwise raise to
            // 0xFFFFFFFF, but it does go into both indexes so that its entry can be found by code.
            const auto own = static_cast<std::uint32_t>(t->own_code[i]);
            if (own != end_code && own > t->max_code) t->max_code = own;
            (void)t->common_index->insert(static_cast<std::uint32_t>(t->common_code[i]), i);
            (void)t->own_index->insert(own, i);
        }
    }
    // Comes last because it queries the two indexes that the loop has just filled.
    if (!build_fast_lookups()) valid = false;
}

kel_charset_tables::~kel_charset_tables() {
    for (kel_charset_convtable*& t : tables_) {
        kel_object::discard(t);
        t = nullptr;
    }
    // fast_lookups holds nothing but plain arrays, so its block is released without running a
    // destructor. convert8_ points into this block and ends with it.
    kel_alloc::release(fast_);
}

namespace {

// Makes the table of one position; null when it cannot be built.
kel_charset_convtable* new_table(std::int16_t id) {
    // Ids count from 1. The number includes the end marker, so a table of n codes has n + 1
    // entries.
    const std::uint16_t entries = kel_charset_data::entry_counts[id - 1];
    auto* table = new (std::nothrow) kel_charset_convtable(id, entries);
    if (!table) return nullptr;
    if (!table->valid) {
        kel_object::discard(table);
        return nullptr;
    }
    return table;
}

void write_entry(kel_charset_convtable* t, std::uint16_t i, std::uint32_t own, std::uint32_t common,
                 std::uint32_t lower, std::uint32_t upper, std::uint32_t base) {
    // Classes are looked up by common code, so a character has the same classes in every charset
    // that contains it. The lower, upper and base arguments, by contrast, must already be own
    // codes of this table.
    const std::uint8_t flags = kel_charset_data::flags_of(common);
    t->own_code[i] = static_cast<std::int32_t>(own);
    t->common_code[i] = static_cast<std::int32_t>(common);
    t->letter_flag[i] = (flags & kel_charset_data::flag_letter) ? 1 : 0;
    t->digit_flag[i] = (flags & kel_charset_data::flag_digit) ? 1 : 0;
    t->blank_flag[i] = (flags & kel_charset_data::flag_blank) ? 1 : 0;
    t->punctuation_flag[i] = (flags & kel_charset_data::flag_punctuation) ? 1 : 0;
    t->lower_map[i] = static_cast<std::int32_t>(lower);
    t->upper_map[i] = static_cast<std::int32_t>(upper);
    t->base_map[i] = static_cast<std::int32_t>(base);
}

void write_end_marker(kel_charset_convtable* t, std::uint16_t i) {
    // Only the two codes are written; the marker's flags and case maps keep the zeros from
    // zeroed_column.
    t->own_code[i] = -1;
    t->common_code[i] = -1;
}

}  // namespace

bool kel_charset_tables::fill_unicode(int position) {
    kel_charset_convtable* t = new_table(kel_charset_unicode);
    // Stored before any check, so the destructor also discards a table whose filling failed.
    tables_[position] = t;
    if (!t || !t->on_constructed()) return false;
    std::uint16_t i = 0;
    for (std::size_t r = 0; r < kel_charset_data::unicode_range_count; ++r) {
        for (std::uint32_t c = kel_charset_data::unicode_ranges[r].first; c <= kel_charset_data::unicode_ranges[r].last;
             ++c) {
            // Keeps the last entry free for the marker: with entry_count 5, a fifth code arrives
            // when i is 4 and is refused.
            if (i + 1 >= t->entry_count) return false;
            // In this charset own and common code are the same, so the case and base code points
            // can be stored without translation.
            write_entry(t, i++, c, c, kel_charset_data::lower_of(c), kel_charset_data::upper_of(c),
                        kel_charset_data::base_of(c));
        }
    }
    // The entry count and the ranges come from separate data; a shortfall means they disagree and
    // the table is rejected.
    if (i + 1 != t->entry_count) return false;
    write_end_marker(t, i);
    return true;
}

bool kel_charset_tables::fill_bytes(int position, std::int16_t id) {
    kel_charset_convtable* t = new_table(id);
    tables_[position] = t;
    if (!t || !t->on_constructed()) return false;
    // Id 1 is the unicode charset, which has no byte list, so the lists start with id 2.
    const std::int32_t* codes = kel_charset_data::byte_codes[id - 2];
    // The own code of a code point in this charset, or the given fallback.
    auto own_of = [codes](std::uint32_t code_point, std::uint32_t fallback) {
        // Searches upward, so the lowest byte wins when several share a code point, the same
        // choice the hash index makes.
        for (std::uint32_t b = 0; b < 256; ++b)
            if (codes[b] == static_cast<std::int32_t>(code_point)) return b;
        return fallback;
    };
    std::uint16_t i = 0;
    for (std::uint32_t b = 0; b < 256; ++b) {
        // Unassigned bytes take no entry, so an entry's number can fall behind its byte: if 129
        // were the only gap, byte 130 would land in entry 129. Columns must therefore be reached
        // through index_of or own8, not by the byte itself.
        if (codes[b] == kel_charset_data::none) continue;
        if (i + 1 >= t->entry_count) return false;
        const auto c = static_cast<std::uint32_t>(codes[b]);
        // The maps hold own codes, so each related code point is translated back to a byte. When
        // the charset lacks it, the fallback b makes the character map to itself.
        write_entry(t, i++, b, c, own_of(kel_charset_data::lower_of(c), b), own_of(kel_charset_data::upper_of(c), b),
                    own_of(kel_charset_data::base_of(c), b));
    }
    if (i + 1 != t->entry_count) return false;
    write_end_marker(t, i);
    return true;
}

bool kel_charset_tables::fill_mac(int position) { return fill_bytes(position, kel_charset_mac); }
bool kel_charset_tables::fill_win(int position) { return fill_bytes(position, kel_charset_win); }
bool kel_charset_tables::fill_latin1(int position) { return fill_bytes(position, kel_charset_latin1); }
bool kel_charset_tables::fill_next(int position) { return fill_bytes(position, kel_charset_next); }
bool kel_charset_tables::fill_adobe(int position) { return fill_bytes(position, kel_charset_adobe); }
bool kel_charset_tables::fill_dos(int position) { return fill_bytes(position, kel_charset_dos); }

kel_charset_convtable* kel_charset_tables::get_table(std::int16_t charset_id) const {
    // Ids count from 1 and tables_ from 0, so the constructor has to pass each fill the position
    // one below its id.
    if (charset_id < 1 || charset_id > kel_charset_count) return nullptr;
    return tables_[charset_id - 1];
}

bool kel_charset_tables::build_fast_lookups() {
    void* block = kel_alloc::allocate(sizeof(fast_lookups));
    if (!block) return false;
    // Placement new leaves the arrays uninitialised. page_of and pages are written only where code
    // points exist and need the defaults set next; the other arrays are filled completely further
    // down.
    fast_ = new (block) fast_lookups;
    fast_lookups& f = *fast_;
    std::memset(f.page_of, 0, sizeof f.page_of);
    std::memset(f.pages, 0xFF, sizeof f.pages);  // every slot -1

    // Slots: the code points of the unicode charset in ascending order.
    std::uint32_t slot_code[fast_lookups::slots];
    int slot = 0;
    int pages_used = 0;
    for (std::size_t r = 0; r < kel_charset_data::unicode_range_count; ++r) {
        for (std::uint32_t c = kel_charset_data::unicode_ranges[r].first; c <= kel_charset_data::unicode_ranges[r].last;
             ++c) {
            // slot_code has no room beyond the fixed slot count, and page_of covers only the high
            // bytes of codes below 0x10000.
            if (slot >= fast_lookups::slots || c >= 0x10000) return false;
            // A reference, so that assigning a new page number below also records it in page_of.
            // If the first code point is 0x20, page_of[0] becomes 1 and pages[0][0x20] becomes 0.
            std::uint8_t& page = f.page_of[c >> 8];
            if (!page) {
                if (pages_used == fast_lookups::max_pages) return false;
                page = static_cast<std::uint8_t>(++pages_used);
            }
            f.pages[page - 1][c & 0xFF] = static_cast<std::int16_t>(slot);
            slot_code[slot++] = c;
        }
    }
    // With fewer code points, the loops below would read slot_code elements that were not set.
    if (slot != fast_lookups::slots) return false;

    // The entry numbers of all tables are collected before anything is converted, since a
    // conversion needs those of both its source and its target.
    for (int t = 0; t < kel_charset_count; ++t) {
        const kel_charset_convtable* table = tables_[t];
        for (std::uint32_t c = 0; c < 256; ++c)
            f.own8[t][c] = static_cast<std::int16_t>(table->index_of(c, table->own_code));
        f.marker_own[t] = table->index_of(end_code, table->own_code);
        f.marker_common[t] = table->index_of(end_code, table->common_code);
        for (int s = 0; s < fast_lookups::slots; ++s)
            f.common_by_slot[t][s] = static_cast<std::int16_t>(table->index_of(slot_code[s], table->common_code));
        // Every common code of every table must have a slot.
        for (std::uint16_t i = 0; i + 1 < table->entry_count; ++i)
            if (f.slot_of(static_cast<std::uint32_t>(table->common_code[i])) < 0) return false;
    }
    for (int s = 0; s < fast_lookups::slots; ++s)
        f.unicode_own_by_slot[s] = static_cast<std::int16_t>(tables_[0]->index_of(slot_code[s], tables_[0]->own_code));

    for (int t = 0; t < kel_charset_count; ++t) {
        const kel_charset_convtable* table = tables_[t];
        for (std::uint32_t c = 0; c < 256; ++c) {
            // The same fallback as in to_upper and its siblings: a code without an entry stays
            // itself and gets no flags.
            const std::int32_t e = f.own8[t][c];
            f.upper8[t][c] = e < 0 ? c : static_cast<std::uint32_t>(table->upper_map[e]);
            f.lower8[t][c] = e < 0 ? c : static_cast<std::uint32_t>(table->lower_map[e]);
            f.base8[t][c] = e < 0 ? c : static_cast<std::uint32_t>(table->base_map[e]);
            // Packs the four flag columns back into the bits that write_entry took apart.
            std::uint8_t flags = 0;
            if (e >= 0) {
                if (table->letter_flag[e]) flags |= kel_charset_data::flag_letter;
                if (table->digit_flag[e]) flags |= kel_charset_data::flag_digit;
                if (table->blank_flag[e]) flags |= kel_charset_data::flag_blank;
                if (table->punctuation_flag[e]) flags |= kel_charset_data::flag_punctuation;
            }
            f.flags8[t][c] = flags;
        }
    }
    // Must follow the loops above: convert_slow reads own8, the markers and the slot arrays of
    // both charsets through fast_.
    for (int a = 0; a < kel_charset_count; ++a)
        for (int b = 0; b < kel_charset_count; ++b)
            for (std::uint32_t c = 0; c < 256; ++c)
                f.convert8[a][b][c] =
                    convert_slow(c, static_cast<std::int16_t>(a + 1), static_cast<std::int16_t>(b + 1));
    // Published only when every array is complete.
    convert8_ = f.convert8;
    return true;
}

std::int32_t kel_charset_tables::own_entry(int t, std::uint32_t code) const {
    // t is the position in tables_, one below the charset id. Own codes up to 255 are answered
    // directly for every table, and beyond them only the end marker and the unicode table's codes
    // can have an entry.
    if (code < 256) return fast_->own8[t][code];
    if (code == end_code) return fast_->marker_own[t];
    if (t != 0) return -1;  // the 8-bit tables have no other own code
    const std::int32_t s = fast_->slot_of(code);
    return s < 0 ? -1 : fast_->unicode_own_by_slot[s];
}

std::int32_t kel_charset_tables::common_entry(int t, std::uint32_t code) const {
    // Tested first because slot_of rejects everything from 0x10000 up, the end marker included.
    if (code == end_code) return fast_->marker_common[t];
    const std::int32_t s = fast_->slot_of(code);
    return s < 0 ? -1 : fast_->common_by_slot[t][s];
}

std::uint32_t kel_charset_tables::convert_slow(std::uint32_t c, std::int16_t from, std::int16_t to) const {
    const int a = from - 1;
    const int b = to - 1;
    const std::int32_t e = own_entry(a, c);
    // A source code without an entry continues as common code 32 and is then looked up in the
    // target like any other. The end marker converts to itself, since its entry holds -1 in both
    // columns of every table.
    const std::uint32_t common = e < 0 ? blank_code : static_cast<std::uint32_t>(tables_[a]->common_code[e]);
    const std::int32_t e2 = common_entry(b, common);
    return e2 < 0 ? blank_code : static_cast<std::uint32_t>(tables_[b]->own_code[e2]);
}

std::uint32_t kel_charset_tables::upper(std::int16_t id, std::uint32_t c) const {
    // The id is not checked here or in the three methods below, so callers must pass 1 to
    // kel_charset_count. Codes from 256 up take the longer way through own_entry; in an 8-bit
    // charset 300 has no entry and comes back as 300.
    if (c < 256) return fast_->upper8[id - 1][c];
    const std::int32_t e = own_entry(id - 1, c);
    return e < 0 ? c : static_cast<std::uint32_t>(tables_[id - 1]->upper_map[e]);
}

std::uint32_t kel_charset_tables::lower(std::int16_t id, std::uint32_t c) const {
    if (c < 256) return fast_->lower8[id - 1][c];
    const std::int32_t e = own_entry(id - 1, c);
    return e < 0 ? c : static_cast<std::uint32_t>(tables_[id - 1]->lower_map[e]);
}

std::uint32_t kel_charset_tables::base(std::int16_t id, std::uint32_t c) const {
    if (c < 256) return fast_->base8[id - 1][c];
    const std::int32_t e = own_entry(id - 1, c);
    return e < 0 ? c : static_cast<std::uint32_t>(tables_[id - 1]->base_map[e]);
}

std::uint8_t kel_charset_tables::flags(std::int16_t id, std::uint32_t c) const {
    if (c < 256) return fast_->flags8[id - 1][c];
    const kel_charset_convtable* t = tables_[id - 1];
    const std::int32_t e = own_entry(id - 1, c);
    if (e < 0) return 0;
    // Gives the same bits that flags8 holds for the low codes, so letter, digit and blank need a
    // single mask for both ranges.
    return static_cast<std::uint8_t>((t->letter_flag[e] ? kel_charset_data::flag_letter : 0) |
                                     (t->digit_flag[e] ? kel_charset_data::flag_digit : 0) |
                                     (t->blank_flag[e] ? kel_charset_data::flag_blank : 0) |
                                     (t->punctuation_flag[e] ? kel_charset_data::flag_punctuation : 0));
}

bool kel_charset_tables::letter(std::int16_t id, std::uint32_t c) const {
    return flags(id, c) & kel_charset_data::flag_letter;
}
bool kel_charset_tables::digit(std::int16_t id, std::uint32_t c) const {
    return flags(id, c) & kel_charset_data::flag_digit;
}
bool kel_charset_tables::blank(std::int16_t id, std::uint32_t c) const {
    return flags(id, c) & kel_charset_data::flag_blank;
}

// ---------------------------------------------------------------------------

bool kel_create_charset_tables() {
    // A repeated call keeps the existing set and reports success, so pointers to its tables remain
    // good.
    if (kel_charset_tables_global) return true;
    auto* tables = new (std::nothrow) kel_charset_tables;
    if (!tables) return false;
    // The constructor reports failure only through valid. Discarding runs the destructor, which
    // frees whatever was built, and the global stays null.
    if (!tables->valid || !tables->on_constructed()) {
        kel_object::discard(tables);
        return false;
    }
    kel_charset_tables_global = tables;
    return true;
}

void kel_destroy_charset_tables() {
    if (!kel_charset_tables_global) return;
    kel_object::discard(kel_charset_tables_global);
    // Cleared so that a later kel_create_charset_tables builds a new set instead of reporting the
    // destroyed one as present.
    kel_charset_tables_global = nullptr;
}
