/*
 * Turns Base64 text into bytes by way of a string of single bits. decode_base64 copies the low
 * byte of each character into input and counts the alphabet characters, decode_base64_bits expands
 * those into bits, and read_bits packs the bits eight at a time into the result. Both arrays
 * belong to the object and are cleared when a decode starts, so one object serves one decode at a
 * time.
 */
#include "base/io/base64.h"

#include <cstdlib>
#include <cstring>
#include <limits>

#include "base/system/alloc.h"
#include "base/text/string.h"

namespace {

// Position of the byte in the alphabet "A-Z a-z 0-9 + /", -1 for every
// other byte.
int alphabet_position(std::uint8_t c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

kel_crypt::kel_crypt() {
    if (!valid) return;
    input = kel_create<kel_array>();
    bits = kel_create<kel_array>();
    if (!input || !bits) valid = false;
}

kel_crypt::~kel_crypt() {
    if (input) kel_object::discard(input);
    if (bits) kel_object::discard(bits);
}

// A failed growth ends the loop early and still answers true; decode_base64 notices it by
// comparing the number of bits with the expected one. As an example, 'B' has position 1 and adds
// the entries 0 0 0 0 0 1.
bool kel_crypt::decode_base64_bits() {
    bits->clear();
    const std::uint32_t n = input->count();
    for (std::uint32_t i = 1; i <= n; ++i) {
        const int p = alphabet_position(input->get_byte(i));
        if (p < 0) continue;
        for (int b = 5; b >= 0; --b)
            if (!bits->set_byte(bits->count() + 1, static_cast<std::uint8_t>((p >> b) & 1))) return true;
    }
    return true;
}

std::uint32_t kel_crypt::read_bits(std::uint32_t& position, std::uint32_t count) const {
    if (count > 32) return 0;
    std::uint32_t value = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        // get_byte gives 0 for position 0 and past the end.
        const std::uint64_t at = static_cast<std::uint64_t>(position) + i;
        // The sum is 64-bit so that a position near the top of the 32-bit range cannot wrap round
        // to the start and read real bits.
        const std::uint32_t bit = at <= bits->count() ? bits->get_byte(static_cast<std::uint32_t>(at)) : 0;
        value = (value << 1) | bit;
    }
    position += count;
    return value;
}

bool kel_crypt::decode_base64(const kel_string* text, unsigned char** out, std::int32_t* length) {
    if (!out || !length) return false;
    input->clear();
    bits->clear();
    const std::uint32_t n = text ? text->length() : 0;
    std::uint64_t alphabet_count = 0;
    for (std::uint32_t i = 1; i <= n; ++i) {
        const auto c = static_cast<std::uint8_t>(text->get_code_unit(i) & 0xFF);
        if (!input->set_byte(i, c)) {
            input->clear();
            return false;
        }
        if (alphabet_position(c) >= 0) ++alphabet_count;
    }
    const std::uint64_t bit_count = alphabet_count * 6;
    // Rounding up keeps leftover bits: 4 alphabet characters give 24 bits and 3 bytes, while 3
    // characters give 18 bits and also 3 bytes.
    const std::uint64_t byte_count = (bit_count + 7) / 8;
    // Bit positions are 32-bit; the length is a signed 32-bit number.
    if (bit_count > std::numeric_limits<std::uint32_t>::max() - 64 ||
        byte_count > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()) - 1)
        return false;

    decode_base64_bits();
    if (bits->count() != bit_count) {  // growth failed
        bits->clear();
        return false;
    }
    auto* buffer = static_cast<unsigned char*>(kel_alloc::allocate(static_cast<std::size_t>(byte_count) + 1));
    if (!buffer) return false;
    std::memset(buffer, 0, static_cast<std::size_t>(byte_count) + 1);
    std::uint32_t position = 1;
    for (std::uint64_t i = 0; i < byte_count; ++i) buffer[i] = static_cast<unsigned char>(read_bits(position, 8));
    *out = buffer;
    *length = static_cast<std::int32_t>(byte_count);
    return true;
}
