// The conversion tables of the seven built-in charsets. Each table turns
// a code of its charset (own code) into the common code (the Unicode code
// point) and back, classifies its codes and maps them to their upper-case,
// lower-case and base-letter forms. The tables are process-wide: built
// once by kel_create_charset_tables, read without locks by any thread, and
// freed by kel_destroy_charset_tables.
#pragma once

#include <cstdint>

#include "base/system/object.h"

// Charset ids.
constexpr std::int16_t kel_charset_unicode = 1;
constexpr std::int16_t kel_charset_mac = 2;
constexpr std::int16_t kel_charset_win = 3;  // code page 1252, the default
constexpr std::int16_t kel_charset_latin1 = 4;
constexpr std::int16_t kel_charset_next = 5;
constexpr std::int16_t kel_charset_adobe = 6;
constexpr std::int16_t kel_charset_dos = 7;  // code page 437
constexpr std::int16_t kel_charset_count = 7;

// Fixed-size hash map from a 32-bit code to a 16-bit entry index: 2048
// chains that keep insertion order.
class kel_charset_hashtable : public virtual kel_object {
public:
    static constexpr std::uint32_t bucket_count = 2048;

    kel_charset_hashtable();
    ~kel_charset_hashtable() override;

    // Appends (code, index) at the end of the code's chain, without looking
    // for an earlier node of the same code. False when out of memory.
    [[nodiscard]] bool insert(std::uint32_t code, std::uint16_t index);
    // Index of the first node of that code, or -1.
    std::int32_t find(std::uint32_t code) const;

    static std::uint32_t bucket_of(std::uint32_t code);

private:
    struct node {
        std::uint16_t index;
        std::uint32_t code;
        node* next;
    };
    node** buckets_ = nullptr;
};

// One charset's table: parallel columns indexed by entry; the last entry
// is the end marker (codes -1, no flags, maps 0).
class kel_charset_convtable : public virtual kel_object {
public:
    kel_charset_convtable(std::int16_t charset_id, std::uint16_t entry_count);
    ~kel_charset_convtable() override;

    // Entry index of the code looked up in the column's reverse index (the
    // common codes for the common_code column, the own codes for any
    // other), or -1.
    virtual std::int32_t index_of(std::uint32_t code, const std::int32_t* column) const;
    // From a common code to an own code; 32 when not in the table.
    virtual std::uint32_t from_common(std::uint32_t common) const;
    // The operations below take an own code. A code not in the table gives
    // 32 (to_common), the code itself (the maps) or false (the tests).
    virtual std::uint32_t to_common(std::uint32_t own) const;
    virtual std::uint32_t to_upper(std::uint32_t own) const;
    virtual std::uint32_t to_lower(std::uint32_t own) const;
    virtual std::uint32_t base_letter(std::uint32_t own) const;
    virtual bool is_letter(std::uint32_t own) const;
    virtual bool is_digit(std::uint32_t own) const;
    virtual bool is_blank(std::uint32_t own) const;
    virtual bool is_punctuation(std::uint32_t own) const;

    std::int16_t charset_id;
    std::uint16_t entry_count;
    std::uint32_t max_code = 0;  // largest own code, end marker excluded
    // entry_count + 1 elements each, zero-filled at construction.
    std::int32_t* own_code = nullptr;
    std::int32_t* common_code = nullptr;
    std::uint8_t* letter_flag = nullptr;
    std::uint8_t* digit_flag = nullptr;
    std::uint8_t* blank_flag = nullptr;
    std::uint8_t* punctuation_flag = nullptr;
    std::int32_t* lower_map = nullptr;
    std::int32_t* upper_map = nullptr;
    std::int32_t* base_map = nullptr;
    kel_charset_hashtable* common_index = nullptr;
    kel_charset_hashtable* own_index = nullptr;
};

// The seven tables; the table of id n stands at position n - 1.
class kel_charset_tables : public virtual kel_object {
public:
    kel_charset_tables();
    ~kel_charset_tables() override;

    [[nodiscard]] bool fill_unicode(int position);
    [[nodiscard]] bool fill_mac(int position);
    [[nodiscard]] bool fill_win(int position);
    [[nodiscard]] bool fill_latin1(int position);
    [[nodiscard]] bool fill_next(int position);
    [[nodiscard]] bool fill_adobe(int position);
    [[nodiscard]] bool fill_dos(int position);

    // The table of a charset id 1 to 7; null for any other id.
    kel_charset_convtable* get_table(std::int16_t charset_id) const;
    // The code of an ASCII character in every charset: its byte value.
    static std::uint32_t ascii_code(char c) { return static_cast<unsigned char>(c); }

    // Direct lookups with the results of the tables' own operations, for
    // the loops of the string. Both ids must have a table (has_table).
    bool has_table(std::int16_t charset_id) const {
        return charset_id >= 1 && charset_id <= kel_charset_count && tables_[charset_id - 1];
    }
    // Code c of charset `from` in charset `to`: the common code of c in
    // `from`, then its own code in `to`; a code either lacks becomes 32.
    std::uint32_t convert(std::uint32_t c, std::int16_t from, std::int16_t to) const {
        if (c < 256) return convert8_[from - 1][to - 1][c];
        return convert_slow(c, from, to);
    }
    // The 256 conversions of own codes 0..255 from one charset to another.
    const std::uint32_t* byte_conversion(std::int16_t from, std::int16_t to) const {
        return convert8_[from - 1][to - 1];
    }
    std::uint32_t upper(std::int16_t id, std::uint32_t c) const;
    std::uint32_t lower(std::int16_t id, std::uint32_t c) const;
    std::uint32_t base(std::int16_t id, std::uint32_t c) const;
    bool letter(std::int16_t id, std::uint32_t c) const;
    bool digit(std::int16_t id, std::uint32_t c) const;
    bool blank(std::int16_t id, std::uint32_t c) const;

private:
    struct fast_lookups;
    bool fill_bytes(int position, std::int16_t id);
    bool build_fast_lookups();
    std::int32_t own_entry(int t, std::uint32_t code) const;
    std::int32_t common_entry(int t, std::uint32_t code) const;
    std::uint32_t convert_slow(std::uint32_t c, std::int16_t from, std::int16_t to) const;
    std::uint8_t flags(std::int16_t id, std::uint32_t c) const;

    kel_charset_convtable* tables_[kel_charset_count] = {};
    fast_lookups* fast_ = nullptr;
    const std::uint32_t (*convert8_)[kel_charset_count][256] = nullptr;  // in fast_
};

// The process-wide tables; null outside kel_create_charset_tables ..
// kel_destroy_charset_tables.
extern kel_charset_tables* kel_charset_tables_global;

[[nodiscard]] bool kel_create_charset_tables();
void kel_destroy_charset_tables();
