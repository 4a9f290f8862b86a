// The text value of the whole system: 32-bit code units tagged with the
// charset that says what they mean. Text comes in and goes out as 8-bit
// text in a named charset, as single units or characters, and as UTF-8;
// whenever two charsets meet, codes go through the common code (the
// Unicode code point) of the built-in charset tables.
//
// Two rules decide which units are converted between charsets:
// - text conversion (a whole string brought into another charset:
//   convert_to_charset, append, the comparisons) converts only units above
//   127;
// - unit conversion (a unit, character or 8-bit text given with its
//   charset, and what get_text, get_char and get_utf8 read out) converts
//   every code.
// Neither converts when the two ids are equal or either has no table.
//
// Positions are 1-based. A range (first, last) of a text of length n is
// valid when 1 <= first <= n and last <= n; last 0 means "to the end", and
// last < first covers nothing.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "base/text/arg.h"
#include "base/text/charset_tables.h"
#include "base/text/serial.h"

class kel_list;

// First (last) occurrence of the 0-terminated pattern of m units in the n
// units of text; null when there is none. Bad-character skipping, with the
// skip table folded onto the low byte of a unit, so that any unit (also
// above max_code, the largest code of the text's charset) is found.
const std::uint32_t* kel_find_units(const std::uint32_t* text, std::uint32_t n, const std::uint32_t* pattern,
                                    std::uint32_t m, std::uint32_t max_code);
const std::uint32_t* kel_rfind_units(const std::uint32_t* text, std::uint32_t n, const std::uint32_t* pattern,
                                     std::uint32_t m, std::uint32_t max_code);

class kel_string : public kel_serial {
public:
    static constexpr std::uint16_t serial_type_id = 101;
    static constexpr std::uint32_t max_serial_length = 1000000;

    // An empty text in charset 3 ("win"), without storage.
    kel_string();
    // The text of a UTF-8 string in the given charset: every code point
    // becomes its code in the charset (unit conversion; the blank when the
    // charset lacks it). Invalid UTF-8 or a failed allocation leaves the
    // string invalid, so kel_create / kel_make give null.
    explicit kel_string(const char* utf8, std::int16_t charset = kel_charset_unicode);
    ~kel_string() override;

    // kel_object: a string keys hash tables by its raw image. Its clear
    // hook empties the text.
    const void* key_bytes() const override { return raw_data(); }
    std::uint32_t key_size() const override { return raw_size(); }
    // Emptying fails only for a string without storage, which is empty
    // already.
    void clear() override { (void)set_length(0); }

    // --- storage
    // Sets the length to n (growth: n + n/3 + 12 units when n + 2 units do
    // not fit) and writes the terminating 0 at index n. Units from the old
    // length up to n are undefined until written. False when the storage
    // cannot grow; the text is then unchanged.
    [[nodiscard]] bool set_length(std::uint32_t n);
    [[nodiscard]] bool resize(std::uint32_t n) { return set_length(n); }
    // Room for n units without the growth margin: when n + 2 units do not
    // fit, the storage takes exactly that many (for a text that will not
    // grow and is kept by the thousand). The text is unchanged; false when
    // the storage cannot grow.
    [[nodiscard]] bool reserve_exact(std::uint32_t n);
    // Copies count units in from the 1-based position on. No bounds check
    // and no growth: the caller guarantees the room.
    void put_code_units(const std::uint32_t* source, std::uint32_t position, std::uint32_t count);
    // Relabels the units without converting them.
    void set_charset_id(std::int16_t charset_id);
    // Text conversion into another charset, then relabels.
    void convert_to_charset(std::int16_t charset_id);

    // --- replacing the whole text
    // The bytes of the text as units (no conversion), in the given charset.
    bool set_text(const char* text, std::int16_t charset_id);
    bool set_code_unit(std::uint32_t unit, std::int16_t charset_id);
    bool set_char(char c, std::int16_t charset_id);
    bool assign(const kel_string* other);
    // The other's units of the range; a range that breaks the range rule
    // gives an empty text.
    bool assign_substring(const kel_string* other, std::uint32_t first, std::uint32_t last);
    // Decodes UTF-8 (null is the empty text) into charset 1. Ill-formed
    // input empties the text and gives false.
    [[nodiscard]] bool set_utf8(const char* utf8);
    // Inverse of the raw image.
    [[nodiscard]] bool set_raw(const void* block, std::uint32_t size);

    // --- appending (the string keeps its charset)
    bool append(const kel_string* other);                                // false for null or empty
    bool append_text(const char* text, std::int16_t charset_id);         // false for ""
    bool append_char(char c, std::int16_t charset_id);                   // 0 is accepted
    bool append_code_unit(std::uint32_t unit, std::int16_t charset_id);  // false for 0

    // --- editing in place
    bool keep_range(std::uint32_t first, std::uint32_t last);
    // Removes blanks (code 32 only) at both ends.
    void trim();
    bool set_code_unit_at(std::uint32_t unit, std::int16_t charset_id, std::uint32_t position);
    bool set_char_at(char c, std::int16_t charset_id, std::uint32_t position);
    void replace_code_unit(std::uint32_t a, std::uint32_t b, std::int16_t charset_id);
    void replace_char(char a, char b, std::int16_t charset_id);
    void to_upper();
    void to_lower();
    void strip_accents();
    // A letter becomes upper case right after a blank (code 32) or at the
    // start, lower case anywhere else.
    void capitalize_words();

    // --- reading
    // NUL-terminated 8-bit text in the charset, owned by the string and
    // valid until the next get_text or set_text. Never null.
    const char* get_text(std::int16_t charset_id = kel_charset_win);
    // NUL-terminated UTF-8, owned by the string, valid until the next call;
    // "" for an empty text or a text without a UTF-8 form.
    const char* get_utf8();
    // The same text as a C string reads it (up to its first NUL), without
    // touching the string; "" also when memory runs out.
    std::string to_utf8() const;
    // Appends what to_utf8 gives to out, without a string of its own;
    // out stays as it was when the text has no UTF-8 form. Throws
    // std::bad_alloc (out then as it was).
    void append_utf8_to(std::string& out) const;
    std::uint32_t get_code_unit(std::uint32_t position) const;
    char get_char(std::uint32_t position, std::int16_t charset_id) const;
    bool is_all_digits() const;
    bool is_blank() const;
    // The raw image: the units, a 0 word and the charset word, in machine
    // order. Null while the string has no storage.
    const void* raw_data() const;
    std::uint32_t raw_size() const { return 4u * length_ + 8u; }

    // --- comparison (the other is read in this charset, text conversion)
    bool equals(const kel_string* other) const;
    bool equals_text(const char* text, std::int16_t charset_id) const;
    bool range_equals(const kel_string* other, std::uint32_t first, std::uint32_t last) const;
    bool range_equals_text(const char* text, std::int16_t charset_id, std::uint32_t first, std::uint32_t last) const;
    // 0 equal, 1 this sorts after the other, -1 before; by unit value.
    std::int8_t compare(const kel_string* other) const;

    // --- serialisation
    std::uint16_t type_id() const override { return serial_type_id; }
    [[nodiscard]] bool write(kel_serial* stream) override;
    [[nodiscard]] bool read(kel_serial* stream) override;

    // ---- Number text (string_number.cpp) ----
    // The set forms replace the text with ASCII in charset 3; the append
    // forms keep this string's charset. A point is the decimal separator
    // whatever the locale.
    bool set_long(std::int32_t value);
    bool set_ulong(std::uint32_t value);
    bool set_double(double value);  // short form
    bool set_double_fixed(double value, std::uint8_t digits, std::uint8_t decimals);
    bool set_double_grouped(double value);  // display form
    bool set_double_grouped_fixed(double value, std::uint8_t digits, std::uint8_t decimals);
    bool append_long(std::int32_t value);
    bool append_ulong(std::uint32_t value);
    bool append_double(double value);
    bool append_double_fixed(double value, std::uint8_t digits, std::uint8_t decimals);
    bool append_double_grouped(double value);
    // Parsers accept a point or a comma; `value` is written only on true.
    [[nodiscard]] bool parse_long(std::int32_t& value) const;
    [[nodiscard]] bool parse_ulong(std::uint32_t& value) const;
    [[nodiscard]] bool parse_double(double& value) const;
    // ---- end of number text ----

    // ---- Search, replace and split (string_search.cpp) ----
    // Positions are 1-based; a search answers the position of the first
    // unit of the occurrence, 0 when there is none.
    std::uint32_t find(const kel_string* other, std::uint32_t start) const;
    std::uint32_t find_text(const char* text, std::int16_t id, std::uint32_t start) const;
    std::uint32_t find_code_unit(std::uint32_t unit, std::int16_t id, std::uint32_t start) const;
    std::uint32_t find_char(char c, std::int16_t id, std::uint32_t start) const;
    std::uint32_t rfind(const kel_string* other, std::uint32_t start) const;
    std::uint32_t rfind_text(const char* text, std::int16_t id, std::uint32_t start) const;
    std::uint32_t rfind_char(char c, std::int16_t id, std::uint32_t start) const;
    void replace_all(const kel_string* pattern, const kel_string* replacement);
    void replace_all_text(const char* pattern, const char* replacement, std::int16_t id);
    // A new string owned by the caller; null only when it cannot be made.
    [[nodiscard]] kel_string* new_substring(std::uint32_t first, std::uint32_t last) const;
    // Appends the pieces after the list's own items. On failure the list
    // is left exactly as it was before the call.
    [[nodiscard]] bool split_into_list(const kel_string* separators, bool keep_empty, kel_list* list) const;
    // New lists of new strings, owned by the caller with their items.
    // split converts the separators into this charset in place.
    [[nodiscard]] kel_list* split(kel_string* separators, bool keep_empty) const;
    [[nodiscard]] kel_list* split_by_text(const char* text, std::int16_t id, bool keep_empty) const;
    [[nodiscard]] kel_list* split_by_code_unit(std::uint32_t unit, std::int16_t id, bool keep_empty) const;
    [[nodiscard]] kel_list* split_by_char(char c, std::int16_t id, bool keep_empty) const;
    // ---- end of search, replace and split ----

    // --- state
    std::int16_t charset_id() const { return charset_id_; }
    std::uint32_t length() const { return length_; }
    std::uint32_t capacity() const { return capacity_; }
    std::uint32_t utf8_length() const { return copies_ ? copies_->utf8_length : 0; }
    bool text8_stale() const { return text8_stale_; }
    std::int16_t text8_charset_id() const { return copies_ ? copies_->text8_charset_id : kel_charset_win; }
    bool has_storage() const { return units_ != nullptr; }
    // The units (length() of them, then the 0); null without storage.
    const std::uint32_t* code_units() const { return units_; }
    // The units for a writer that fills them in place after set_length;
    // the cached 8-bit copy is marked stale. Null without storage.
    std::uint32_t* writable_code_units() {
        text8_stale_ = true;
        return units_;
    }

protected:
    // Makes room for n units of text (n + 2 with the terminator and the
    // charset word of the raw image) by the growth rule, leaving the text
    // as it is. False when out of memory.
    [[nodiscard]] bool reserve(std::uint32_t n);
    // Unit conversion of v given in charset g into this string's charset.
    std::uint32_t unit_from(std::uint32_t v, std::int16_t g) const;
    // Compares this string's units from index `from` with `count` units
    // of the other, read in this charset by text conversion.
    bool same_units(std::uint32_t from, const kel_string* other, std::uint32_t count) const;
    template <class Map>
    void map_units(Map map);

    // The 8-bit and UTF-8 copies that get_text and get_utf8 answer, made
    // with their block by the first request: a string that is never read
    // so pays one pointer for them.
    struct read_copies {
        char* text8 = nullptr;
        char* utf8 = nullptr;
        std::uint32_t text8_capacity = 0;
        std::uint32_t utf8_length = 0;
        std::size_t utf8_capacity = 0;
        std::int16_t text8_charset_id = kel_charset_win;
    };
    // The block of the copies, made when missing; false when out of memory.
    [[nodiscard]] bool make_read_copies();

    // The small fields first, in the room the stream base leaves at its end.
    bool text8_stale_ = true;
    std::int16_t charset_id_ = kel_charset_win;
    std::uint32_t length_ = 0;
    std::uint32_t* units_ = nullptr;
    std::uint32_t capacity_ = 0;
    read_copies* copies_ = nullptr;
};

// Appends to out what kel_string::append_utf8_to appends for a string of
// these units in that charset (the units of a text kept outside a string).
// Throws std::bad_alloc (out then as it was).
void kel_append_units_utf8(const std::uint32_t* units, std::uint32_t length, std::int16_t charset, std::string& out);

// The library's own formatter: %s (a string), %d, %u, %f (short form), %F
// (display form) and %%; nothing else is a directive. Arguments travel
// with their types; a missing argument gives no text.
bool format(kel_string* target, const kel_string* pattern, std::initializer_list<kel_arg> args);
template <class... A>
bool format(kel_string* target, const kel_string* pattern, const A&... args) {
    return format(target, pattern, {kel_arg(args)...});
}
