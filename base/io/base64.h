// Base64 decoding (the standard alphabet, not the URL one). The decoder
// keeps the characters of the text and the decoded bit string, one entry
// per bit, so one object can decode many texts one after the other.
#pragma once

#include <cstdint>

#include "base/containers/typed_array.h"
#include "base/system/object.h"

class kel_string;

class kel_crypt : public virtual kel_object {
public:
    // Valid when both arrays were created.
    kel_crypt();
    ~kel_crypt() override;

    // Decodes the text. Characters outside the alphabet (the padding '=',
    // line breaks, blanks, anything else) are skipped without complaint;
    // leftover bits fill the last byte from the top, the rest of it stays 0.
    // On success *out receives a zero-filled buffer one byte longer than
    // *length, NUL-terminated, which the caller frees with std::free. False
    // (and nothing handed out) when memory runs out or the result would not
    // fit a signed 32-bit length.
    [[nodiscard]] bool decode_base64(const kel_string* text, unsigned char** out, std::int32_t* length);
    // Turns the input characters into bits, six per alphabet character,
    // most significant first. Always true.
    bool decode_base64_bits();
    // The next count bits (0 to 32) from the 1-based position as an
    // unsigned number, first bit most significant; bits past the end read
    // as 0. Advances the position. 0 for a count above 32.
    std::uint32_t read_bits(std::uint32_t& position, std::uint32_t count) const;

    // Byte arrays (1-based): the characters of the text being decoded, and
    // the decoded bits, one entry (0 or 1) per bit.
    kel_array* input = nullptr;
    kel_array* bits = nullptr;
};
