/*
 * Stores a text as 32-bit units in one charset and builds, edits, compares and serialises it.
 * units_ holds length_ units, a 0 terminator and one spare slot, all within capacity_; methods
 * that lengthen the text get room from reserve first and write the terminator afterwards. Where
 * two charsets meet, converter supplies the tables, or null when there is no conversion to apply.
 * Copies for reading as 8-bit text or UTF-8 live in copies_ and are made on request: edits set
 * text8_stale_ so that get_text rebuilds its copy, while get_utf8 encodes anew at each call.
 */
#include "base/text/string.h"

#include <cstring>
#include <new>
#include <string>

#include "base/system/alloc.h"

namespace {

constexpr std::uint32_t blank = 32;
// Largest length whose raw image size still fits 32 bits.
constexpr std::uint64_t max_units = 0x3FFFFFF0u;

// The tables when both ids have one and they differ; null otherwise (no
// conversion then).
inline const kel_charset_tables* converter(std::int16_t from, std::int16_t to) {
    const kel_charset_tables* t = kel_charset_tables_global;
    if (from == to || !t || !t->has_table(from) || !t->has_table(to)) return nullptr;
    return t;
}

inline const kel_charset_tables* table_of(std::int16_t id) {
    const kel_charset_tables* t = kel_charset_tables_global;
    return t && t->has_table(id) ? t : nullptr;
}

// Text conversion of one unit (units 0..127 stay).
inline std::uint32_t text_convert(const kel_charset_tables* t, std::uint32_t u, std::int16_t from, std::int16_t to) {
    return u > 127 ? t->convert(u, from, to) : u;
}

// Grows a char buffer to at least `bytes`; false (buffer unchanged) when
// out of memory.
template <class Size>
bool grow_buffer(char*& buffer, Size& capacity, std::size_t bytes) {
    // The capacity is updated only after the reallocation succeeds, so buffer and capacity still
    // agree after a failure.
    if (buffer && capacity >= bytes) return true;
    void* block = kel_alloc::reallocate(buffer, bytes);
    if (!block) return false;
    buffer = static_cast<char*>(block);
    capacity = static_cast<Size>(bytes);
    return true;
}

}  // namespace

kel_string::kel_string() = default;

kel_string::kel_string(const char* utf8, std::int16_t charset) {
    if (!valid) return;
    // A constructor has no result to return, so failure shows in valid. On success the units are
    // Unicode code points, which is why the conversion below starts from kel_charset_unicode.
    if (!set_utf8(utf8)) {
        valid = false;
        return;
    }
    // Each code point into the charset (unit conversion), so that every
    // code the charset defines comes back as itself.
    if (const kel_charset_tables* t = converter(kel_charset_unicode, charset))
        for (std::uint32_t i = 0; i < length_; ++i) units_[i] = t->convert(units_[i], kel_charset_unicode, charset);
    charset_id_ = charset;
}

kel_string::~kel_string() {
    kel_alloc::release(units_);
    if (copies_) {
        kel_alloc::release(copies_->text8);
        kel_alloc::release(copies_->utf8);
        delete copies_;
    }
}

// The record is created on the first request, so a string that is never read as 8-bit text or
// UTF-8 does not carry one.
bool kel_string::make_read_copies() {
    if (!copies_) copies_ = new (std::nothrow) read_copies;
    return copies_ != nullptr;
}

// ---------------------------------------------------------------------------
// storage

bool kel_string::reserve(std::uint32_t n) {
    // The 2 stands for the terminator and the spare slot that raw_data fills with the charset. The
    // sum is taken in 64 bits so that a huge n cannot wrap round and pass the test.
    if (units_ && static_cast<std::uint64_t>(n) + 2 <= capacity_) return true;
    if (n > max_units) return false;
    // Headroom of a third keeps repeated appends from reallocating each time: n = 30 gives 30 + 10
    // + 12 = 52 units. Even for max_units the result still fits the 32-bit capacity_.
    const std::uint64_t c = static_cast<std::uint64_t>(n) + n / 3 + 12;
    void* block = kel_alloc::reallocate(units_, c * sizeof(std::uint32_t));
    if (!block) return false;
    units_ = static_cast<std::uint32_t*>(block);
    // The first block gets its terminator at once, because trim and map_units walk to the 0
    // without looking at length_.
    if (capacity_ == 0) units_[0] = 0;
    capacity_ = static_cast<std::uint32_t>(c);
    text8_stale_ = true;
    return true;
}

// Gives the same guarantee as reserve but without headroom: n = 30 allocates 32 units. The text
// does not change, so the 8-bit copy stays as it is.
bool kel_string::reserve_exact(std::uint32_t n) {
    if (units_ && static_cast<std::uint64_t>(n) + 2 <= capacity_) return true;
    if (n > max_units) return false;
    void* block = kel_alloc::reallocate(units_, (std::size_t(n) + 2) * sizeof(std::uint32_t));
    if (!block) return false;
    units_ = static_cast<std::uint32_t*>(block);
    if (capacity_ == 0) units_[0] = 0;
    capacity_ = n + 2;
    return true;
}

// Sets the length and the terminator but does not fill new units: after growing, those between the
// old end and n hold whatever the block held, and the caller must write them. On failure the old
// text stays.
bool kel_string::set_length(std::uint32_t n) {
    if (!reserve(n)) return false;
    if (n != length_) text8_stale_ = true;
    length_ = n;
    units_[n] = 0;
    return true;
}

// Overwrites units from a 1-based position: position 3 writes from units_[2]. Neither the range
// nor the terminator is looked after here, so the caller must have set a length that covers
// position + count - 1 beforehand. The source may overlap the string's own units.
void kel_string::put_code_units(const std::uint32_t* source, std::uint32_t position, std::uint32_t count) {
    if (count) std::memmove(units_ + (position - 1), source, count * sizeof(std::uint32_t));
    text8_stale_ = true;
}

// Changes only the label: the units keep their values and are read as codes of the new charset
// from then on. convert_to_charset is the one that changes the units to keep the characters.
void kel_string::set_charset_id(std::int16_t charset_id) {
    if (charset_id != charset_id_) text8_stale_ = true;
    charset_id_ = charset_id;
}

void kel_string::convert_to_charset(std::int16_t charset_id) {
    if (charset_id == charset_id_) return;
    // Without tables for both charsets the units stay and only the id changes. Units up to 127 are
    // left alone, those up to 255 go through the ready-made byte map, and larger ones are
    // converted one by one.
    if (const kel_charset_tables* t = converter(charset_id_, charset_id); t && length_) {
        const std::uint32_t* map = t->byte_conversion(charset_id_, charset_id);
        for (std::uint32_t i = 0; i < length_; ++i) {
            const std::uint32_t u = units_[i];
            if (u > 127) units_[i] = u < 256 ? map[u] : t->convert(u, charset_id_, charset_id);
        }
    }
    charset_id_ = charset_id;
    // The cached 8-bit copy was made from the text before the conversion,
    // which may have lost codes: rebuild it on the next request.
    text8_stale_ = true;
}

// ---------------------------------------------------------------------------
// replacing the whole text

bool kel_string::set_text(const char* text, std::int16_t charset_id) {
    // Each byte becomes one unit. The bytes are also kept as the 8-bit copy, so get_text in the
    // same charset can answer without writing anything, which shared interned strings depend on.
    if (!text) return false;
    const std::size_t n = std::strlen(text);
    if (n > max_units || !reserve(static_cast<std::uint32_t>(n))) return false;
    // capacity_ is at least n + 2, so the copy has room for the text and its NUL. Failing to get
    // this buffer does not fail the call: the copy is marked stale and get_text tries again later.
    const bool copy_ok = make_read_copies() && grow_buffer(copies_->text8, copies_->text8_capacity, capacity_);
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    for (std::size_t i = 0; i < n; ++i) units_[i] = bytes[i];
    length_ = static_cast<std::uint32_t>(n);
    units_[n] = 0;
    charset_id_ = charset_id;
    if (copy_ok) {
        std::memcpy(copies_->text8, text, n + 1);
        copies_->text8_charset_id = charset_id;
        text8_stale_ = false;
    } else {
        text8_stale_ = true;
    }
    return true;
}

bool kel_string::set_code_unit(std::uint32_t unit, std::int16_t charset_id) {
    if (!set_length(1)) return false;
    units_[0] = unit;
    charset_id_ = charset_id;
    text8_stale_ = true;
    return true;
}

// The cast stops sign extension where char is signed: the byte 0xE9 must become unit 233, not
// 0xFFFFFFE9.
bool kel_string::set_char(char c, std::int16_t charset_id) {
    return set_code_unit(static_cast<unsigned char>(c), charset_id);
}

bool kel_string::assign(const kel_string* other) {
    if (!other) return false;
    if (other == this) return true;
    if (!set_length(other->length_)) return false;
    if (other->length_) std::memcpy(units_, other->units_, other->length_ * sizeof(std::uint32_t));
    charset_id_ = other->charset_id_;
    // set_length marks the copy stale only when the length changes. Replacing "cat" with "dog"
    // keeps length 3, so the flag has to be set here.
    text8_stale_ = true;
    return true;
}

// Takes units first to last, counted from 1 and both included; last = 0 means up to the end. From
// "abcdef", 3 and 5 give count 3, "cde", and 3 and 0 give count 4, "cdef". A range outside the
// text, or one that ends before it starts, gives an empty text and still returns true.
bool kel_string::assign_substring(const kel_string* other, std::uint32_t first, std::uint32_t last) {
    if (!other) return false;
    const std::uint32_t n = other->length_;
    std::uint32_t count = 0;
    if (first >= 1 && first <= n && last <= n)
        count = last == 0 ? n - first + 1 : (last >= first ? last - first + 1 : 0);
    if (other == this) {
        // The units move before the length is set, since set_length writes the terminator at
        // units_[count] and could overwrite a unit still to be moved. Source and target may
        // overlap, hence memmove.
        if (count) std::memmove(units_, units_ + (first - 1), count * sizeof(std::uint32_t));
        (void)set_length(count);  // shortening never allocates
        text8_stale_ = true;
        return true;
    }
    if (!set_length(count)) return false;
    if (count) std::memcpy(units_, other->units_ + (first - 1), count * sizeof(std::uint32_t));
    charset_id_ = other->charset_id_;
    text8_stale_ = true;
    return true;
}

// Decodes strictly: the first malformed sequence empties the text and returns false, so no
// half-decoded text is left. Null is taken as an empty text and succeeds. When room cannot be
// reserved, the old text stays.
bool kel_string::set_utf8(const char* utf8) {
    const std::size_t n = utf8 ? std::strlen(utf8) : 0;
    // A code point takes at least one byte, so one unit per byte is enough and the loop needs no
    // further room checks.
    if (n > max_units || !reserve(static_cast<std::uint32_t>(n))) return false;
    const auto* s = reinterpret_cast<const unsigned char*>(utf8);
    std::uint32_t* out = units_;
    std::size_t i = 0;
    bool ok = true;
    while (i < n) {
        // Runs of ASCII, eight bytes at a time.
        while (i + 8 <= n) {
            std::uint64_t word;
            std::memcpy(&word, s + i, 8);
            // The mask picks the top bit of all eight bytes. If one is set, the block holds a
            // non-ASCII byte and the code below takes over for one character. The test gives the
            // same answer in either byte order.
            if (word & 0x8080808080808080ull) break;
            for (int k = 0; k < 8; ++k) *out++ = s[i + k];
            i += 8;
        }
        if (i >= n) break;
        const unsigned b0 = s[i];
        if (b0 < 0x80) {
            *out++ = b0;
            ++i;
            continue;
        }
        // Well-formed sequences: the second byte's range depends on the lead.
        unsigned need;
        unsigned lo = 0x80, hi = 0xBF;
        std::uint32_t cp;
        // 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII. The
        // raised lower bounds after 0xE0 and 0xF0 shut out overlong forms in the same way.
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            need = 1;
            cp = b0 & 0x1F;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            need = 2;
            cp = b0 & 0x0F;
            if (b0 == 0xE0) lo = 0xA0;
            if (b0 == 0xED) hi = 0x9F;  // no surrogates
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            need = 3;
            cp = b0 & 0x07;
            if (b0 == 0xF0) lo = 0x90;
            if (b0 == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
        } else {
            ok = false;
            break;
        }
        // need counts the bytes after the lead, so the sequence takes need + 1. With need = 2 and
        // only two bytes left, the text ends inside the character.
        if (n - i <= need) {
            ok = false;
            break;
        }
        const unsigned b1 = s[i + 1];
        if (b1 < lo || b1 > hi) {
            ok = false;
            break;
        }
        // Each further byte adds six bits. For C3 A9 the lead leaves 3, and 3 * 64 + 0x29 gives
        // 0xE9.
        cp = (cp << 6) | (b1 & 0x3F);
        for (unsigned k = 2; k <= need; ++k) {
            const unsigned b = s[i + k];
            if ((b & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (b & 0x3F);
        }
        if (!ok) break;
        *out++ = cp;
        i += need + 1;
    }
    text8_stale_ = true;
    if (!ok) {
        length_ = 0;
        units_[0] = 0;
        return false;
    }
    length_ = static_cast<std::uint32_t>(out - units_);
    units_[length_] = 0;
    charset_id_ = kel_charset_unicode;
    return true;
}

// Takes the image that raw_data describes: n units, a terminator and a word with the charset in
// its low 16 bits. A size of 20 bytes therefore means 20 / 4 - 2 = 3 units, and 8 bytes an empty
// text. A null block or an impossible size empties the string and returns false.
bool kel_string::set_raw(const void* block, std::uint32_t size) {
    if (!block || size % 4 != 0 || size < 8) {
        (void)set_length(0);  // emptying fails only for a string empty already
        return false;
    }
    const std::uint32_t n = size / 4 - 2;
    if (!set_length(n)) return false;
    std::uint32_t charset_word;
    std::memcpy(&charset_word, static_cast<const char*>(block) + size - 4, 4);
    charset_id_ = static_cast<std::int16_t>(charset_word & 0xFFFF);
    std::memcpy(units_, block, size - 4);
    units_[n] = 0;  // whatever the block holds there
    text8_stale_ = true;
    return true;
}

// ---------------------------------------------------------------------------
// appending

std::uint32_t kel_string::unit_from(std::uint32_t v, std::int16_t g) const {
    const kel_charset_tables* t = converter(g, charset_id_);
    return t ? t->convert(v, g, charset_id_) : v;
}

// Adds the other text converted into this string's charset, which does not change. False also
// means that there was nothing to add, so it does not by itself signal a lack of memory.
bool kel_string::append(const kel_string* other) {
    if (!other || other->length_ == 0) return false;
    const std::uint32_t old = length_;
    const std::uint32_t n = other->length_;
    // The sum is checked in 64 bits before it is narrowed, so two long texts cannot wrap round to
    // a small request.
    if (static_cast<std::uint64_t>(old) + n > max_units || !reserve(old + n)) return false;
    const std::uint32_t* src = other->units_;  // after reserve: this may be other
    if (const kel_charset_tables* t = converter(other->charset_id_, charset_id_)) {
        const std::uint32_t* map = t->byte_conversion(other->charset_id_, charset_id_);
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::uint32_t u = src[i];
            units_[old + i] = u < 128 ? u : u < 256 ? map[u] : t->convert(u, other->charset_id_, charset_id_);
        }
    } else {
        std::memmove(units_ + old, src, n * sizeof(std::uint32_t));
    }
    length_ = old + n;
    units_[length_] = 0;
    text8_stale_ = true;
    return true;
}

bool kel_string::append_text(const char* text, std::int16_t charset_id) {
    if (!text || !*text) return false;
    const std::size_t n = std::strlen(text);
    const std::uint32_t old = length_;
    if (old + static_cast<std::uint64_t>(n) > max_units || !reserve(static_cast<std::uint32_t>(old + n))) return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    // The bytes are all below 256, so the byte map covers the whole text and no unit needs a
    // separate conversion.
    if (const kel_charset_tables* t = converter(charset_id, charset_id_)) {
        const std::uint32_t* map = t->byte_conversion(charset_id, charset_id_);
        for (std::size_t i = 0; i < n; ++i) units_[old + i] = map[bytes[i]];
    } else {
        for (std::size_t i = 0; i < n; ++i) units_[old + i] = bytes[i];
    }
    length_ = static_cast<std::uint32_t>(old + n);
    units_[length_] = 0;
    text8_stale_ = true;
    return true;
}

bool kel_string::append_char(char c, std::int16_t charset_id) {
    const std::uint32_t u = unit_from(static_cast<unsigned char>(c), charset_id);
    if (!reserve(length_ + 1)) return false;
    units_[length_++] = u;
    units_[length_] = 0;
    text8_stale_ = true;
    return true;
}

bool kel_string::append_code_unit(std::uint32_t unit, std::int16_t charset_id) {
    // A 0 unit is refused because get_text, map_units and compare take it for the end of the text.
    if (unit == 0) return false;
    const std::uint32_t u = unit_from(unit, charset_id);
    if (!reserve(length_ + 1)) return false;
    units_[length_++] = u;
    units_[length_] = 0;
    text8_stale_ = true;
    return true;
}

// ---------------------------------------------------------------------------
// editing in place

bool kel_string::keep_range(std::uint32_t first, std::uint32_t last) {
    const std::uint32_t n = length_;
    // Counts ranges as assign_substring does, but a range outside the text returns false and
    // leaves the text as it was. A last below first, other than 0, empties the text and returns
    // true.
    if (first < 1 || first > n || last > n) return false;
    const std::uint32_t count = last == 0 ? n - first + 1 : (last >= first ? last - first + 1 : 0);
    if (count && first > 1) std::memmove(units_, units_ + (first - 1), count * sizeof(std::uint32_t));
    (void)set_length(count);  // shortening never allocates
    text8_stale_ = true;
    return true;
}

void kel_string::trim() {
    if (!units_) return;
    std::uint32_t i = 0;
    while (units_[i] == blank) ++i;  // the terminator stops the walk
    if (units_[i] == 0) {
        (void)set_length(0);  // shortening never allocates
        return;
    }
    std::uint32_t j = length_;
    while (j > i + 1 && units_[j - 1] == blank) --j;
    keep_range(i + 1, j);
}

// The unit is given in charset_id and stored in the string's own charset. Unit 0 is refused since
// it would cut the text short for the loops that stop at 0, and positions count from 1.
bool kel_string::set_code_unit_at(std::uint32_t unit, std::int16_t charset_id, std::uint32_t position) {
    if (unit == 0 || position == 0 || position > length_) return false;
    units_[position - 1] = unit_from(unit, charset_id);
    text8_stale_ = true;
    return true;
}

bool kel_string::set_char_at(char c, std::int16_t charset_id, std::uint32_t position) {
    if (c == 0) return false;
    return set_code_unit_at(static_cast<unsigned char>(c), charset_id, position);
}

void kel_string::replace_code_unit(std::uint32_t a, std::uint32_t b, std::int16_t charset_id) {
    if (a == 0 || b == 0) return;
    // Both codes are brought into the string's charset once, so that the loop compares like with
    // like.
    const std::uint32_t from = unit_from(a, charset_id);
    const std::uint32_t to = unit_from(b, charset_id);
    for (std::uint32_t i = 0; i < length_; ++i)
        if (units_[i] == from) units_[i] = to;
    text8_stale_ = true;
}

void kel_string::replace_char(char a, char b, std::int16_t charset_id) {
    replace_code_unit(static_cast<unsigned char>(a), static_cast<unsigned char>(b), charset_id);
}

// Replaces each unit by the map's answer, from left to right up to the first 0 unit;
// capitalize_words relies on that order. When the charset has no tables the text stays unchanged.
template <class Map>
void kel_string::map_units(Map map) {
    text8_stale_ = true;
    const kel_charset_tables* t = table_of(charset_id_);
    if (!t || !units_) return;
    for (std::uint32_t* u = units_; *u; ++u) *u = map(t, *u);
}

void kel_string::to_upper() {
    map_units([this](const kel_charset_tables* t, std::uint32_t u) { return t->upper(charset_id_, u); });
}

void kel_string::to_lower() {
    map_units([this](const kel_charset_tables* t, std::uint32_t u) { return t->lower(charset_id_, u); });
}

void kel_string::strip_accents() {
    map_units([this](const kel_charset_tables* t, std::uint32_t u) { return t->base(charset_id_, u); });
}

void kel_string::capitalize_words() {
    // Starting with a blank makes the first letter of the text a capital. Only unit 32 opens a new
    // word: "hELLO wORLD" becomes "Hello World", but in "o'neil-smith" only the first letter is
    // raised, as the apostrophe and the hyphen are not blanks.
    std::uint32_t previous = blank;
    map_units([this, &previous](const kel_charset_tables* t, std::uint32_t u) {
        if (t->letter(charset_id_, u)) u = previous == blank ? t->upper(charset_id_, u) : t->lower(charset_id_, u);
        previous = u;
        return u;
    });
}

// ---------------------------------------------------------------------------
// reading

const char* kel_string::get_text(std::int16_t charset_id) {
    // The copy serves again only for the charset it was made in, so asking for two charsets in
    // turn rebuilds it each time. The pointer returned belongs to the string, and a later rebuild
    // overwrites or moves what it points to.
    if (!text8_stale_ && copies_ && charset_id == copies_->text8_charset_id)
        return copies_->text8 ? copies_->text8 : "";
    // One byte per unit is enough, and capacity_ leaves room for the NUL. A string without a block
    // still needs one byte for it.
    if (!make_read_copies() || !grow_buffer(copies_->text8, copies_->text8_capacity, capacity_ ? capacity_ : 1))
        return "";
    copies_->text8_charset_id = charset_id;
    char* const text8 = copies_->text8;
    auto* out = reinterpret_cast<unsigned char*>(text8);
    if (length_) {
        const std::uint32_t* u = units_;
        if (const kel_charset_tables* t = converter(charset_id_, charset_id)) {
            const std::uint32_t* map = t->byte_conversion(charset_id_, charset_id);
            for (; *u; ++u) {
                // The result has to fit one byte, so a character whose code in the target charset
                // is above 255 becomes a blank.
                const std::uint32_t v = *u < 256 ? map[*u] : t->convert(*u, charset_id_, charset_id);
                *out++ = static_cast<unsigned char>(v <= 255 ? v : blank);
            }
        } else {
            for (; *u; ++u) *out++ = static_cast<unsigned char>(*u <= 255 ? *u : blank);
        }
    }
    *out = 0;
    text8_stale_ = false;
    return text8;
}

namespace {

// The UTF-8 bytes of the units of a string in the charset, handed to put
// one at a time: every unit converted to its code point up to the first 0
// unit, the units after it taken as they are (a lone surrogate becomes the
// replacement character). False, part way, at a code beyond U+10FFFF,
// which has no UTF-8 form.
template <class Put>
bool encode_utf8(const std::uint32_t* units, std::uint32_t length, std::int16_t charset, Put put) {
    const kel_charset_tables* t = converter(charset, kel_charset_unicode);
    const std::uint32_t* map = t ? t->byte_conversion(charset, kel_charset_unicode) : nullptr;
    bool converting = t != nullptr;
    for (std::uint32_t i = 0; i < length; ++i) {
        std::uint32_t c = units[i];
        if (c == 0)
            converting = false;
        else if (converting)
            c = c < 256 ? map[c] : t->convert(c, charset, kel_charset_unicode);
        if (c < 0x80) {
            put(static_cast<unsigned char>(c));
        } else if (c < 0x800) {
            put(static_cast<unsigned char>(0xC0 | (c >> 6)));
            put(static_cast<unsigned char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            // A lone surrogate has no UTF-8 form: the replacement character
            // takes its place, so that what is written can be read back.
            if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
            // Sixteen bits are split 4, 6 and 6: 0x20AC gives E2, 82 and AC.
            put(static_cast<unsigned char>(0xE0 | (c >> 12)));
            put(static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F)));
            put(static_cast<unsigned char>(0x80 | (c & 0x3F)));
        } else if (c <= 0x10FFFF) {
            put(static_cast<unsigned char>(0xF0 | (c >> 18)));
            put(static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F)));
            put(static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F)));
            put(static_cast<unsigned char>(0x80 | (c & 0x3F)));
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

const char* kel_string::get_utf8() {
    // Reset before the early returns, so that utf8_length cannot describe an earlier text when
    // this call gives "".
    if (copies_) copies_->utf8_length = 0;
    if (length_ == 0) return "";
    // A unit takes at most four bytes, and capacity_ exceeds length_ by at least 2, which leaves
    // room for the NUL.
    if (!make_read_copies() ||
        !grow_buffer(copies_->utf8, copies_->utf8_capacity, 4 * static_cast<std::size_t>(capacity_)))
        return "";
    char* const utf8 = copies_->utf8;
    auto* out = reinterpret_cast<unsigned char*>(utf8);
    if (!encode_utf8(units_, length_, charset_id_, [&out](unsigned char b) { *out++ = b; })) {
        utf8[0] = 0;
        return utf8;
    }
    *out = 0;
    copies_->utf8_length = static_cast<std::uint32_t>(out - reinterpret_cast<unsigned char*>(utf8));
    return utf8;
}

// Leaves copies_ alone, so it works on a const string. Running out of memory gives an empty string
// here, whereas append_utf8_to lets the exception through.
std::string kel_string::to_utf8() const {
    std::string out;
    try {
        append_utf8_to(out);
    } catch (const std::bad_alloc&) {
        out.clear();
    }
    return out;
}

void kel_string::append_utf8_to(std::string& out) const { kel_append_units_utf8(units_, length_, charset_id_, out); }

void kel_append_units_utf8(const std::uint32_t* units, std::uint32_t length, std::int16_t charset, std::string& out) {
    // What get_utf8 gives, read as a C string: up to its first NUL.
    if (length == 0) return;
    const std::size_t before = out.size();
    try {
        bool ended = false;
        // Encoding goes on after the first NUL although nothing more is added. A code beyond
        // U+10FFFF further along thus still cancels the whole append, just as get_utf8 gives an
        // empty text for it.
        const bool encoded = encode_utf8(units, length, charset, [&](unsigned char b) {
            ended = ended || b == 0;
            if (!ended) out.push_back(static_cast<char>(b));
        });
        if (!encoded) out.resize(before);
    } catch (const std::bad_alloc&) {
        // The caller's string returns to its earlier size before the exception passes on, so no
        // partial text stays in it.
        out.resize(before);
        throw;
    }
}

std::uint32_t kel_string::get_code_unit(std::uint32_t position) const {
    if (position == 0 || position > length_) return 0;
    return units_[position - 1];
}

char kel_string::get_char(std::uint32_t position, std::int16_t charset_id) const {
    if (position == 0 || position > length_) return 0;
    std::uint32_t u = units_[position - 1];
    if (const kel_charset_tables* t = converter(charset_id_, charset_id)) u = t->convert(u, charset_id_, charset_id);
    // Only the low eight bits are returned: a code 0x20AC comes back as 0xAC, where get_text would
    // give a blank.
    return static_cast<char>(u & 0xFF);
}

bool kel_string::is_all_digits() const {
    const kel_charset_tables* t = table_of(charset_id_);
    // An empty text is not a number, so it answers false; is_blank answers true for it.
    if (!t || length_ == 0) return false;
    for (std::uint32_t i = 0; i < length_; ++i)
        if (!t->digit(charset_id_, units_[i])) return false;
    return true;
}

bool kel_string::is_blank() const {
    const kel_charset_tables* t = table_of(charset_id_);
    if (!t) return true;
    for (std::uint32_t i = 0; i < length_; ++i)
        if (!t->blank(charset_id_, units_[i])) return false;
    return true;
}

// Gives the block that set_raw reads back, (length_ + 2) * 4 bytes long. The string keeps
// ownership, and an edit may move or change the block. A string that has no block yet gives null.
const void* kel_string::raw_data() const {
    if (!units_) return nullptr;
    // The spare slot after the terminator (always within capacity), written
    // only when it changes: once written, readers on several threads only
    // read it.
    const auto charset = static_cast<std::uint16_t>(charset_id_);
    if (units_[length_ + 1] != charset) units_[length_ + 1] = charset;
    return units_;
}

// ---------------------------------------------------------------------------
// comparison

bool kel_string::same_units(std::uint32_t from, const kel_string* other, std::uint32_t count) const {
    // Compares count units of this string, from the 0-based index, with the first count of the
    // other; the callers check that both have that many. A count of 0 returns before pointers that
    // may be null are used.
    if (count == 0) return true;
    const std::uint32_t* a = units_ + from;
    const std::uint32_t* b = other->units_;
    if (const kel_charset_tables* t = converter(other->charset_id_, charset_id_)) {
        for (std::uint32_t i = 0; i < count; ++i)
            if (a[i] != text_convert(t, b[i], other->charset_id_, charset_id_)) return false;
        return true;
    }
    return std::memcmp(a, b, count * sizeof(std::uint32_t)) == 0;
}

bool kel_string::equals(const kel_string* other) const {
    if (!other) return false;
    // Conversion turns one unit into one unit, so texts of different lengths cannot be equal and
    // the units need no look.
    return other->length_ == length_ && same_units(0, other, length_);
}

bool kel_string::equals_text(const char* text, std::int16_t charset_id) const {
    if (!text) return false;
    const std::size_t n = std::strlen(text);
    if (n != length_) return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    const kel_charset_tables* t = converter(charset_id, charset_id_);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t v = t ? text_convert(t, bytes[i], charset_id, charset_id_) : bytes[i];
        if (units_[i] != v) return false;
    }
    return true;
}

bool kel_string::range_equals(const kel_string* other, std::uint32_t first, std::uint32_t last) const {
    if (!other) return false;
    // Two empty texts are equal whatever the range, and an empty text never equals one with
    // content. This comes before the range check, which no position in an empty text could pass.
    if (length_ == 0 || other->length_ == 0) return length_ == 0 && other->length_ == 0;
    if (first == 0 || first > length_ || last > length_) return false;
    const std::uint32_t n = last == 0 ? length_ - first + 1 : (last >= first ? last - first + 1 : 0);
    // The range may be shorter than the other text, of which only the first n units are compared.
    if (n == 0 || n > other->length_) return false;
    return same_units(first - 1, other, n);
}

bool kel_string::range_equals_text(const char* text, std::int16_t charset_id, std::uint32_t first,
                                   std::uint32_t last) const {
    if (!text) return false;
    kel_string other;
    if (!other.set_text(text, charset_id)) return false;
    return range_equals(&other, first, last);
}

// Orders by code value in this string's charset, not alphabetically: "Z" (90) comes before "a"
// (97). Null counts as empty, and empty comes first. When one text begins with the other, the
// shorter comes first, so "ab" against "abc" gives -1.
std::int8_t kel_string::compare(const kel_string* other) const {
    const std::uint32_t other_length = other ? other->length_ : 0;
    if (length_ == 0 && other_length == 0) return 0;
    if (length_ == 0) return -1;
    if (other_length == 0) return 1;
    const kel_charset_tables* t = converter(other->charset_id_, charset_id_);
    const std::uint32_t* a = units_;
    const std::uint32_t* b = other->units_;
    for (;; ++a, ++b) {
        const std::uint32_t x = *a;
        const std::uint32_t y = t ? text_convert(t, *b, other->charset_id_, charset_id_) : *b;
        if (x == 0 || y == 0) break;
        if (x != y) return x > y ? 1 : -1;
    }
    if (length_ == other_length) return 0;
    return length_ > other_length ? 1 : -1;
}

// ---------------------------------------------------------------------------
// serialisation

bool kel_string::write(kel_serial* stream) {
    if (!stream) return false;
    // The record is the type id, version, length and charset, 10 bytes in all, then 4 bytes per
    // unit: "abc" takes 22 bytes. The units are written in the stream's charset, and the string
    // itself is not converted.
    const std::uint16_t id = serial_type_id;
    const std::uint16_t version = 1;
    const std::uint32_t n = length_;
    const std::int16_t charset = stream->stream_charset_id;
    if (!write_items(&id, 2, 1, stream) || !write_items(&version, 2, 1, stream) || !write_items(&n, 4, 1, stream) ||
        !write_items(&charset, 2, 1, stream))
        return false;
    if (n == 0) return true;
    if (charset == charset_id_) return write_items(units_, 4, n, stream);
    const kel_charset_tables* t = converter(charset_id_, charset);
    // Without tables the units would not match the charset id already written, so the call fails.
    if (!t) return false;
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t v = text_convert(t, units_[i], charset_id_, charset);
        if (!write_items(&v, 4, 1, stream)) return false;
    }
    return true;
}

bool kel_string::read(kel_serial* stream) {
    std::uint16_t id = 0;
    std::uint16_t version = 0;
    std::uint32_t n = 0;
    std::int16_t charset = 0;
    if (!read_items(&id, 2, 1, stream) || id != serial_type_id) return false;
    if (!read_items(&version, 2, 1, stream) || version != 1) return false;
    // The length is checked before it is used, so a damaged stream cannot ask for a huge
    // allocation.
    if (!read_items(&n, 4, 1, stream) || n > max_serial_length) return false;
    if (!read_items(&charset, 2, 1, stream)) return false;
    // The string takes over the charset found in the stream and converts nothing. From here on a
    // failure leaves the string changed, so its content counts only when the call returns true.
    charset_id_ = charset;
    text8_stale_ = true;
    if (!set_length(n)) return false;
    const bool ok = read_items(units_, 4, n, stream);
    units_[n] = 0;
    return ok;
}
