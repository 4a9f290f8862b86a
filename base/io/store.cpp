/*
 * Two stores write single values to a stream and read them back: one as lines of text, the other
 * as raw bytes in a chosen byte order. A write hands the value to the inherited line or block
 * writer; a read leaves its result in a last_ member for the caller to fetch. Both keep one string
 * for the last text read, and the text store also formats its numbers in a shared scratch string.
 * A failure returns false and adds an error naming the kind of value, so a failed text number
 * collects the string's error first and then its own.
 */
#include "base/io/store.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "base/text/string.h"

namespace {

// The whole text is one integer: blanks, an optional sign, digits, blanks.
// (The number parser alone stops at the digits, so "12x" would read as 12.)
bool is_integer_text(const kel_string* text) {
    const std::uint32_t* u = text->code_units();
    const std::uint32_t n = text->length();
    std::uint32_t i = 0;
    while (i < n && u[i] == 32) ++i;
    if (i < n && (u[i] == '-' || u[i] == '+')) ++i;
    // Marks where the digits must start, so a lone sign or a blank text is caught below: "-"
    // leaves i and digits both at 1.
    const std::uint32_t digits = i;
    while (i < n && u[i] >= '0' && u[i] <= '9') ++i;
    if (i == digits) return false;
    while (i < n && u[i] == 32) ++i;
    // Anything left over refuses the text: "12x" stops at i = 2 with n = 3, while " -7 " reaches
    // its end at 4.
    return i == n;
}

}  // namespace

// --------------------------------------------------------------- kel_astore

kel_astore::kel_astore() {
    last_string = kel_create<kel_string>();
    value_text = kel_create<kel_string>();
    // A constructor cannot return failure, so valid carries it. The number writers and the readers
    // use these strings unchecked and need a valid store.
    if (!last_string || !value_text) {
        valid = false;
        return;
    }
    if (!last_string->set_length(0) || !value_text->set_length(0)) valid = false;
}

kel_astore::~kel_astore() {
    // Either string may be null when construction stopped early.
    if (last_string) kel_object::discard(last_string);
    if (value_text) kel_object::discard(value_text);
}

bool kel_astore::write_string(kel_string* text) {
    // The qualified name reaches the inherited writer; a plain call would recurse into this
    // method.
    if (kel_ascii_rw::write_string(text)) return true;
    add_detail_line("error_writing");
    add_error("err_save_string", text ? text->get_text(3) : "");
    return false;
}

bool kel_astore::write_text(const char* text, std::int16_t charset_id) {
    kel_owned<kel_string> s = kel_make<kel_string>();
    if (s && text) s->set_text(text, charset_id);
    // A null text, or a string that could not be created, goes on as null.
    return write_string(s && text ? s.get() : nullptr);
}

bool kel_astore::write_long(std::int32_t value) {
    // Overwrites the scratch string shared with write_double, so its text lasts only until the
    // next number is written.
    value_text->set_long(value);
    if (write_string(value_text)) return true;
    add_error("err_save_integer", value);
    return false;
}

bool kel_astore::write_double(double value) {
    value_text->set_double(value);
    if (write_string(value_text)) return true;
    add_error("err_save_double", value);
    return false;
}

bool kel_astore::read_string() {
    if (read_line(last_string)) return true;
    if (at_end && !io_failed()) {
        add_detail_line("unexpected_eof_found");
    } else {
        add_detail_line("error_reading");
        // Set on a read error too, so that a loop running until at_end stops.
        at_end = true;
    }
    add_error("err_load_string");
    return false;
}

bool kel_astore::read_long() {
    if (!read_string()) {
        add_error("err_load_integer");
        return false;
    }
    std::int32_t value = 0;
    if (!is_integer_text(last_string) || !last_string->parse_long(value)) {
        add_detail_line("string_not_integer", last_string->get_text(3));
        add_error("err_load_integer");
        return false;
    }
    // Reached only after both checks, so a refused line leaves the previous number in place.
    last_long = value;
    return true;
}

void kel_astore::add_position_detail() { add_detail_line("line_position", line_count); }

// --------------------------------------------------------------- kel_bstore

kel_bstore::kel_bstore() {
    last_string = kel_create<kel_string>();
    value_text = kel_create<kel_string>();
    if (!last_string || !value_text) {
        valid = false;
        return;
    }
    if (!last_string->set_length(0) || !value_text->set_length(0)) valid = false;
}

kel_bstore::~kel_bstore() {
    if (last_string) kel_object::discard(last_string);
    if (value_text) kel_object::discard(value_text);
}

bool kel_bstore::put(const void* value, std::uint32_t size, bool number) {
    // Chosen anew for each block: text or a single byte written after a swapped number must not
    // inherit its swapping.
    set_swap_bytes(number && byte_order != kel_store_machine_order);
    return write_block(value, size);
}

bool kel_bstore::get(void* value, std::uint32_t size, bool number) {
    set_swap_bytes(number && byte_order != kel_store_machine_order);
    // A partial read counts as failure, such as 3 bytes of a 4-byte long.
    return read_block(value, size) == size;
}

bool kel_bstore::write_byte(std::uint8_t value) {
    if (put(&value, 1, false)) return true;
    add_error("err_save_byte", static_cast<int>(value));
    return false;
}

bool kel_bstore::write_short(std::int16_t value) {
    if (put(&value, 2, true)) return true;
    add_error("err_save_short", static_cast<int>(value));
    return false;
}

bool kel_bstore::write_long(std::int32_t value) {
    if (put(&value, 4, true)) return true;
    add_error("err_save_long", value);
    return false;
}

bool kel_bstore::write_float(float value) {
    if (put(&value, 4, true)) return true;
    add_error("err_save_float", static_cast<double>(value));
    return false;
}

bool kel_bstore::write_double(double value) {
    if (put(&value, 8, true)) return true;
    add_error("err_save_double", value);
    return false;
}

bool kel_bstore::write_char(std::uint32_t code) {
    // Only the low 8 bits are stored: code 0x141 is written as 0x41.
    std::uint8_t byte = static_cast<std::uint8_t>(code & 0xFF);
    if (put(&byte, 1, false)) return true;
    add_error("err_save_character", static_cast<int>(byte));
    return false;
}

bool kel_bstore::write_string(kel_string* text) {
    bool ok = text != nullptr;
    if (ok) {
        const char* bytes = text->get_text(charset);
        std::size_t length = std::strlen(bytes) + 1;  // with the NUL
        // A text with characters that comes out empty could not be
        // converted (memory ran out).
        if (length == 1 && text->length() > 0 && text->get_code_unit(1) != 0) ok = false;
        // Long texts go out in pieces of at most max_block bytes, stopping at the first failure.
        // The last piece carries the NUL, which read_string needs to find the end; an empty text
        // is that one byte.
        for (std::size_t at = 0; ok && at < length; at += max_block) {
            std::uint32_t n = static_cast<std::uint32_t>(std::min<std::size_t>(max_block, length - at));
            ok = put(bytes + at, n, false);
        }
    }
    if (ok) return true;
    add_error("err_save_string", text ? text->get_text(3) : "");
    return false;
}

bool kel_bstore::read_byte() {
    if (get(&last_byte, 1, false)) return true;
    add_error("err_load_byte");
    return false;
}

bool kel_bstore::read_short() {
    if (get(&last_short, 2, true)) return true;
    add_error("err_load_short");
    return false;
}

bool kel_bstore::read_long() {
    // The bytes land directly in the member, so its value is meaningful only after success.
    if (get(&last_long, 4, true)) return true;
    add_error("err_load_long");
    return false;
}

bool kel_bstore::read_float() {
    if (get(&last_float, 4, true)) return true;
    add_error("err_load_float");
    return false;
}

bool kel_bstore::read_double() {
    if (get(&last_double, 8, true)) return true;
    add_error("err_load_double");
    return false;
}

bool kel_bstore::read_char() {
    std::uint8_t byte = 0;
    if (get(&byte, 1, false)) {
        // Assigned only after a successful read, so a failure keeps the previous character.
        last_char = byte;
        return true;
    }
    add_error("err_load_byte");
    return false;
}

bool kel_bstore::read_string() {
    std::string bytes;
    bool ok = false;
    try {
        bytes.reserve(256);
        char c;
        // No length is stored, so bytes are taken singly up to the NUL; this leaves the stream
        // exactly at the next value. Input that ends before a NUL leaves ok false.
        while (get(&c, 1, false)) {
            if (c == '\0') {
                ok = true;
                break;
            }
            bytes.push_back(c);
        }
    } catch (...) {
        // Growing the buffer can throw when memory runs out; that becomes an ordinary failed read.
        ok = false;
    }
    // Converted only once complete, so a character of several bytes is never split.
    if (ok) ok = last_string->set_text(bytes.c_str(), charset);
    if (ok) return true;
    add_error("err_load_string");
    return false;
}

void kel_bstore::add_position_detail() {
    const std::int64_t position = tell();
    // Clamped before narrowing to 32 bits: a negative position is reported as 0, and 3000000000 as
    // 2147483647.
    add_detail_line("byte_position",
                    static_cast<std::int32_t>(position < 0 ? 0 : std::min<std::int64_t>(position, INT32_MAX)));
}
