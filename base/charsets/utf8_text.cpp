#include "base/charsets/utf8_text.h"

#include <new>
#include <vector>

#include "base/text/charset_tables.h"
#include "base/text/string.h"

namespace {

// Decodes well-formed UTF-8 (no overlong forms, no surrogates, nothing
// above U+10FFFF); false at the first bad sequence.
bool decode_utf8(const unsigned char* p, std::size_t n, std::vector<std::uint32_t>& units) {
    std::size_t i = 0;
    while (i < n) {
        const unsigned c = p[i];
        std::uint32_t code;
        std::size_t extra;
        std::uint32_t least;
        if (c < 0x80) {
            units.push_back(c);
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            code = c & 0x1F, extra = 1, least = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            code = c & 0x0F, extra = 2, least = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            code = c & 0x07, extra = 3, least = 0x10000;
        } else {
            return false;
        }
        if (n - i <= extra) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return false;
            code = (code << 6) | (p[i + k] & 0x3F);
        }
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) return false;
        units.push_back(code);
        i += extra + 1;
    }
    return true;
}

}  // namespace

bool kel_string_from_utf8_bytes(const char* bytes, std::size_t length, kel_string* target) {
    if (!target) return false;
    if (!bytes) length = 0;
    std::vector<std::uint32_t> units;
    bool utf8 = true;
    try {
        units.reserve(length);
        utf8 = decode_utf8(reinterpret_cast<const unsigned char*>(bytes), length, units);
        if (!utf8) {
            units.clear();
            for (std::size_t i = 0; i < length; ++i) units.push_back(static_cast<unsigned char>(bytes[i]));
        }
    } catch (const std::bad_alloc&) {
        target->set_text("", kel_charset_win);
        return false;
    }
    if (!target->set_length(static_cast<std::uint32_t>(units.size()))) {
        target->set_text("", kel_charset_win);
        return false;
    }
    if (!units.empty()) target->put_code_units(units.data(), 1, static_cast<std::uint32_t>(units.size()));
    if (!utf8) {
        target->set_charset_id(kel_charset_win);
        return true;
    }
    target->set_charset_id(kel_charset_unicode);
    kel_prefer_system_charset(target);
    return true;
}

void kel_prefer_system_charset(kel_string* text) {
    if (!text || text->charset_id() == kel_charset_win) return;
    const kel_charset_tables* tables = kel_charset_tables_global;
    const std::int16_t from = text->charset_id();
    if (!tables || !tables->has_table(from) || !tables->has_table(kel_charset_win)) return;
    const std::uint32_t* units = text->code_units();
    for (std::uint32_t i = 0; i < text->length(); ++i) {
        const std::uint32_t u = units[i];
        if (u <= 127) continue;
        // A character that comes back as the blank has no place in 1252.
        if (tables->convert(u, from, kel_charset_win) == 32) return;
    }
    text->convert_to_charset(kel_charset_win);
}

std::string kel_utf8_of(const kel_string* text) { return text ? text->to_utf8() : std::string(); }
