#include "base/charsets/dbf_code_page.h"

#include <iconv.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/text/charset_tables.h"
#include "base/text/real_text.h"
#include "base/text/string.h"

namespace {

const iconv_t no_converter = reinterpret_cast<iconv_t>(-1);

// The language driver ids of dBase and their code pages, as published for
// the dBase and shapefile formats.
struct driver_entry {
    std::uint8_t driver;
    int code_page;
};
constexpr driver_entry drivers[] = {
    {0x01, 437},  {0x02, 850},  {0x03, 1252}, {0x04, 10000}, {0x08, 865}, {0x09, 437},  {0x0A, 850},  {0x0B, 437},
    {0x0D, 437},  {0x0E, 850},  {0x0F, 437},  {0x10, 850},   {0x11, 437}, {0x12, 850},  {0x13, 932},  {0x14, 850},
    {0x15, 437},  {0x16, 850},  {0x17, 865},  {0x18, 437},   {0x19, 437}, {0x1A, 850},  {0x1B, 437},  {0x1C, 863},
    {0x1D, 850},  {0x1F, 852},  {0x22, 852},  {0x23, 852},   {0x24, 860}, {0x25, 850},  {0x26, 866},  {0x37, 850},
    {0x40, 852},  {0x4D, 936},  {0x4E, 949},  {0x4F, 950},   {0x50, 874}, {0x57, 1252}, {0x58, 1252}, {0x59, 1252},
    {0x64, 852},  {0x65, 866},  {0x66, 865},  {0x67, 861},   {0x6A, 737}, {0x6B, 857},  {0x6C, 863},  {0x78, 950},
    {0x79, 949},  {0x7A, 936},  {0x7B, 932},  {0x7C, 874},   {0x86, 737}, {0x87, 852},  {0x88, 857},  {0xC8, 1250},
    {0xC9, 1251}, {0xCA, 1254}, {0xCB, 1253}, {0xCC, 1257},
};

// The built-in charset of a code page; 0 when there is none.
std::int16_t builtin_charset(int code_page) {
    switch (code_page) {
        case 1252:
            return kel_charset_win;
        case 437:
            return kel_charset_dos;
        case 10000:
            return kel_charset_mac;
        case 28591:
            return kel_charset_latin1;
        default:
            return 0;
    }
}

std::string iconv_name(int code_page) {
    char name[32];
    if (code_page > 28590 && code_page <= 28606)
        std::snprintf(name, sizeof name, "ISO-8859-%d", code_page - 28590);
    else
        std::snprintf(name, sizeof name, "CP%d", code_page);
    return name;
}

bool all_ascii(const unsigned char* bytes, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i)
        if (bytes[i] >= 0x80) return false;
    return true;
}

}  // namespace

int kel_dbf_code_page_of_driver(std::uint8_t driver) {
    for (const driver_entry& entry : drivers)
        if (entry.driver == driver) return entry.code_page;
    return 0;
}

int kel_dbf_code_page_of_cpg(const char* text, std::size_t length) {
    if (!text) return 0;
    // Upper case, without blanks, dashes and underscores: "ISO 8859-1",
    // "iso_8859_1" and "ISO88591" all become "ISO88591".
    std::string s;
    for (std::size_t i = 0; i < length && text[i]; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == ' ' || c == '-' || c == '_' || c == '\t' || c == '\r' || c == '\n') continue;
        s.push_back(static_cast<char>(std::toupper(c)));
    }
    if (s == "UTF8" || s == "65001") return kel_code_page_utf8;
    for (const char* prefix : {"ANSI", "OEM", "WINDOWS", "CP", "ISO"})
        if (s.rfind(prefix, 0) == 0) {
            s.erase(0, std::strlen(prefix));
            break;
        }
    if (s.empty() || s.size() > 6) return 0;
    for (char c : s)
        if (c < '0' || c > '9') return 0;
    const int number = std::atoi(s.c_str());
    // "88591" .. "885916" are the ISO-8859 parts.
    if (s.rfind("8859", 0) == 0 && s.size() > 4) {
        const int part = std::atoi(s.c_str() + 4);
        return part >= 1 && part <= 16 ? 28590 + part : 0;
    }
    return number > 0 ? number : 0;
}

kel_dbf_codec::kel_dbf_codec(int code_page) { set_code_page(code_page); }

kel_dbf_codec::~kel_dbf_codec() { close_converters(); }

void kel_dbf_codec::close_converters() {
    if (to_utf8_) iconv_close(static_cast<iconv_t>(to_utf8_));
    if (from_utf8_) iconv_close(static_cast<iconv_t>(from_utf8_));
    to_utf8_ = from_utf8_ = nullptr;
}

void kel_dbf_codec::set_code_page(int code_page) {
    close_converters();
    code_page_ = code_page;
    charset_ = builtin_charset(code_page);
    if (charset_ != 0 || code_page == kel_code_page_utf8) return;
    const std::string name = iconv_name(code_page);
    iconv_t to = code_page > 0 ? iconv_open("UTF-8", name.c_str()) : no_converter;
    iconv_t from = code_page > 0 ? iconv_open((name + "//TRANSLIT").c_str(), "UTF-8") : no_converter;
    if (to == no_converter || from == no_converter) {
        if (to != no_converter) iconv_close(to);
        if (from != no_converter) iconv_close(from);
        code_page_ = kel_code_page_default;
        charset_ = builtin_charset(code_page_);
        return;
    }
    to_utf8_ = to;
    from_utf8_ = from;
}

bool kel_dbf_codec::convert(void* converter, const char* in, std::size_t length, std::string& out) {
    iconv_t cd = static_cast<iconv_t>(converter);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    out.clear();
    char buffer[1024];
    char* from = const_cast<char*>(in);
    std::size_t left = length;
    while (left > 0) {
        char* to = buffer;
        std::size_t room = sizeof buffer;
        const std::size_t r = iconv(cd, &from, &left, &to, &room);
        out.append(buffer, static_cast<std::size_t>(to - buffer));
        if (r == static_cast<std::size_t>(-1)) {
            if (errno == E2BIG) continue;
            if (errno == EILSEQ || errno == EINVAL) {
                // A character without a form on the other side.
                out.push_back('?');
                ++from;
                --left;
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
                continue;
            }
            return false;
        }
    }
    return true;
}

bool kel_dbf_codec::decode(const unsigned char* bytes, std::size_t length, std::int16_t charset, kel_string* target) {
    if (!target) return false;
    if (length > 0x7FFFFFF0u) return false;
    std::int16_t as = charset_;
    if (as == 0 && all_ascii(bytes, length)) as = charset;
    if (as == 0) {
        const bool converted = code_page_ == kel_code_page_utf8
                                   ? (scratch_.assign(reinterpret_cast<const char*>(bytes), length), true)
                                   : convert(to_utf8_, reinterpret_cast<const char*>(bytes), length, scratch_);
        if (converted && std::memchr(scratch_.data(), 0, scratch_.size()) == nullptr &&
            target->set_utf8(scratch_.c_str())) {
            target->convert_to_charset(charset);
            return true;
        }
        // Not valid in the code page: read as the default code page.
        as = kel_charset_win;
    }
    // Bytes are units of the charset; the text conversion brings them into
    // the wanted one.
    if (!target->set_length(static_cast<std::uint32_t>(length))) return false;
    std::uint32_t* units = target->writable_code_units();
    for (std::size_t i = 0; i < length; ++i) units[i] = bytes[i];
    target->set_charset_id(as);
    target->convert_to_charset(charset);
    return true;
}

bool kel_dbf_codec::encode(kel_string* text, std::string& out) {
    out.clear();
    if (!text) return false;
    if (text->length() == 0) return true;
    if (charset_ != 0) {
        out = text->get_text(charset_);
        return true;
    }
    const char* utf8 = text->get_utf8();
    if (text->utf8_length() == 0 && text->length() > 0) return false;
    if (code_page_ == kel_code_page_utf8) {
        out = utf8;
        return true;
    }
    return convert(from_utf8_, utf8, std::strlen(utf8), out);
}

std::string kel_dbf_number_text(std::string_view field) {
    while (!field.empty() && (field.front() == ' ' || field.front() == 0)) field.remove_prefix(1);
    while (!field.empty() && (field.back() == ' ' || field.back() == 0)) field.remove_suffix(1);
    std::string text(field);
    if (text.find_first_of(".eE") == std::string::npos) return text;
    // One sign at most ("+-1" is no number); from_chars takes "-" itself.
    std::string_view digits = field;
    if (!digits.empty() && digits.front() == '+') {
        digits.remove_prefix(1);
        if (digits.empty() || digits.front() == '-' || digits.front() == '+') return text;
    }
    double value = 0;
    const std::from_chars_result r = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (r.ec != std::errc() || r.ptr != digits.data() + digits.size() || !std::isfinite(value)) return text;
    if (value == 0) value = 0;  // no "-0"
    char out[400];
    return kel_real_text(value, out, sizeof out, true) > 0 ? std::string(out) : text;
}
