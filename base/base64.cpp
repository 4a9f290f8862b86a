#include "base/base64.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "base/string.h"

namespace {

// Position of the byte in the alphabet
// "A-Z a-z 0-9 + /", -1 for every other byte.
int alphabet_position(std::uint8_t c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

bool kel_crypt::decode_base64_bits() {
    bits.clear();
    std::size_t n = 0;
    for (std::uint8_t c : input)
        if (alphabet_position(c) >= 0) n += 6;
    try {
        bits.reserve(n);
    } catch (const std::bad_alloc&) {
        // Growth below may still fail; the caller sees a short bit string.
    }
    try {
        for (std::uint8_t c : input) {
            const int p = alphabet_position(c);
            if (p < 0) continue;
            for (int b = 5; b >= 0; --b) bits.push_back(static_cast<std::uint8_t>((p >> b) & 1));
        }
    } catch (const std::bad_alloc&) {
    }
    return true;
}

std::uint32_t kel_crypt::read_bits(std::uint32_t& position, std::uint32_t count) const {
    if (count > 32) return 0;
    std::uint32_t value = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t at = static_cast<std::size_t>(position) + i;  // 1-based
        const std::uint32_t bit = at >= 1 && at <= bits.size() ? bits[at - 1] : 0;
        value = (value << 1) | bit;
    }
    position += count;
    return value;
}

bool kel_crypt::decode_base64(const kel_string* text, unsigned char** out, std::int32_t* length) {
    if (!out || !length) return false;
    input.clear();
    bits.clear();
    const std::uint32_t n = text ? text->length() : 0;
    std::size_t alphabet_count = 0;
    try {
        input.reserve(n);
        for (std::uint32_t i = 1; i <= n; ++i) {
            const auto c = static_cast<std::uint8_t>(text->get_code_unit(i) & 0xFF);
            input.push_back(c);
            if (alphabet_position(c) >= 0) ++alphabet_count;
        }
    } catch (const std::bad_alloc&) {
        input.clear();
        return false;
    }
    const std::size_t bit_count = alphabet_count * 6;
    const std::size_t byte_count = (bit_count + 7) / 8;
    // Bit positions are 32-bit; the length is a signed 32-bit number.
    if (bit_count > std::numeric_limits<std::uint32_t>::max() - 64 ||
        byte_count > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()) - 1)
        return false;

    decode_base64_bits();
    if (bits.size() != bit_count) {  // growth failed
        bits.clear();
        return false;
    }
    auto* buffer = static_cast<unsigned char*>(kel_alloc::allocate(byte_count + 1));
    if (!buffer) return false;
    std::memset(buffer, 0, byte_count + 1);
    std::uint32_t position = 1;
    for (std::size_t i = 0; i < byte_count; ++i) buffer[i] = static_cast<unsigned char>(read_bits(position, 8));
    *out = buffer;
    *length = static_cast<std::int32_t>(byte_count);
    return true;
}
