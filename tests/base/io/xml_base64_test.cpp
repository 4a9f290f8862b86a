/*
 * Checks the base64 decoder against a fixture of encoded blobs, hand-written texts and injected
 * allocation failures. Decoding works in steps that stay visible in the kel_crypt object: the text
 * goes into input, each alphabet character adds six entries to bits, and the bits are packed into
 * a malloc'ed buffer that the caller frees. The tests reuse one object for many texts, so every
 * decode has to start from fresh input and bits. The reported length rounds the bit count up to
 * whole bytes.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "base/io/base64.h"
#include "base/system/alloc.h"
#include "base/text/string.h"
#include "tests/support/fixtures.h"

namespace {

struct decoded {
    bool ok = false;
    std::string bytes;  // length() bytes, without the terminating NUL
    // Tells whether a zero byte follows the counted ones, at out[length].
    bool terminated = false;
};

// Copies the result and frees the buffer, so callers deal only with values. After a failure the
// buffer is not touched and the other fields keep their defaults.
decoded decode(kel_crypt& crypt, const kel_string* text) {
    decoded d;
    unsigned char* out = nullptr;
    std::int32_t length = -1;
    d.ok = crypt.decode_base64(text, &out, &length);
    if (d.ok) {
        d.bytes.assign(reinterpret_cast<const char*>(out), static_cast<std::size_t>(length));
        d.terminated = out[length] == 0;
        std::free(out);
    }
    return d;
}

decoded decode(kel_crypt& crypt, const char* text) {
    auto s = kel_make<kel_string>(text, kel_charset_unicode);
    return decode(crypt, s.get());
}

std::string hex_bytes(const std::string& hex) {
    std::string out;
    // Two digits make one byte, "666f" giving "fo"; a lone digit at the end is ignored.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

}  // namespace

// Random blobs encoded by Python's base64 module (some wrapped at 76
// characters) decode to the same bytes. The output length is the bit count
// over 8 rounded up, so padding leaves one trailing zero byte.
TEST(Base64, DecodesPythonEncodedBlobs) {
    std::ifstream in(ostrel_test::fixture_file("base64/base64_cases.txt"));
    ASSERT_TRUE(in);
    auto crypt = kel_make<kel_crypt>();
    std::string hex, text;
    int cases = 0;
    // Fields are split at white space, so the fixture writes an empty field as "-" and a line
    // break inside the text as '|'.
    while (in >> hex >> text) {
        ++cases;
        const std::string expected = hex == "-" ? std::string() : hex_bytes(hex);
        if (text == "-") text.clear();
        std::size_t alphabet = 0;
        for (char& c : text) {
            if (c == '|') c = '\n';
            if (std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/') ++alphabet;
        }
        SCOPED_TRACE(text);
        const decoded d = decode(*crypt, text.c_str());
        ASSERT_TRUE(d.ok);
        EXPECT_TRUE(d.terminated);
        // "Zg==" has two alphabet characters, 12 bits, and (12 + 7) / 8 = 2 bytes: 'f' and a zero
        // from the four bits left over.
        ASSERT_EQ(d.bytes.size(), (alphabet * 6 + 7) / 8);
        EXPECT_EQ(d.bytes.substr(0, expected.size()), expected);
        for (std::size_t i = expected.size(); i < d.bytes.size(); ++i) EXPECT_EQ(d.bytes[i], '\0');
        EXPECT_EQ(crypt->bits->count(), alphabet * 6);
    }
    // Keeps a truncated or misread fixture from passing with fewer cases.
    EXPECT_EQ(cases, 29);
}

TEST(Base64, TextForms) {
    struct row {
        const char* text;
        const char* expected;  // as a C string
        std::size_t length;
    };
    const row rows[] = {
        {"", "", 0},
        {"Zg==", "f", 2},
        {"Zm8=", "fo", 3},
        {"Zm9v", "foo", 3},
        {"Zm9vYg==", "foob", 5},
        {"Zm9vYmE=", "fooba", 6},
        {"Zm9vYmFy", "foobar", 6},
        // Anything outside the alphabet is skipped, wherever it stands.
        {" Zm9v\r\nYm*Fy=== ", "foobar", 6},
        {"====", "", 0},
        {"T2s+Pz8/", "Ok>???", 6},
    };
    auto crypt = kel_make<kel_crypt>();
    for (const row& r : rows) {
        SCOPED_TRACE(r.text);
        const decoded d = decode(*crypt, r.text);
        ASSERT_TRUE(d.ok);
        EXPECT_TRUE(d.terminated);
        EXPECT_EQ(d.bytes.size(), r.length);
        EXPECT_STREQ(d.bytes.c_str(), r.expected);
    }
    // The low byte of each unit counts: U+0141 reads as 'A' (0x41).
    auto text = kel_make<kel_string>("\xC5\x81\xC5\x81\xC5\x81\xC5\x81", kel_charset_unicode);
    // Four times 'A' is 24 zero bits, hence three zero bytes.
    const decoded d = decode(*crypt, text.get());
    EXPECT_EQ(d.bytes, std::string(3, '\0'));
    // The input keeps the text's bytes, the bits one entry per bit.
    decode(*crypt, "Zg==");
    // All four characters are kept as input, but '=' adds no bits, so two times six remain.
    EXPECT_EQ(crypt->input->count(), 4u);
    ASSERT_EQ(crypt->bits->count(), 12u);
    EXPECT_EQ(crypt->bits->get_byte(2), 1u);  // 'Z' = 25 = 011001
}

TEST(Base64, ReadBits) {
    kel_crypt crypt;
    const std::uint8_t pattern[] = {1, 0, 1, 1, 0, 0, 1, 0, 1};
    // Entries are numbered from 1.
    for (std::uint32_t i = 0; i < 9; ++i) ASSERT_TRUE(crypt.bits->set_byte(i + 1, pattern[i]));
    // read_bits takes the position by reference and moves it on by the number of bits asked for,
    // even beyond the last entry.
    std::uint32_t position = 1;
    EXPECT_EQ(crypt.read_bits(position, 0), 0u);
    EXPECT_EQ(position, 1u);
    EXPECT_EQ(crypt.read_bits(position, 3), 0b101u);
    EXPECT_EQ(position, 4u);
    // Past the end the bits read as 0.
    EXPECT_EQ(crypt.read_bits(position, 8), 0b10010100u);
    EXPECT_EQ(position, 12u);
    position = 1;
    EXPECT_EQ(crypt.read_bits(position, 32), 0b10110010100000000000000000000000u);
    EXPECT_EQ(position, 33u);
    // More than 32 bits do not fit the result and give 0.
    EXPECT_EQ(crypt.read_bits(position, 33), 0u);
}

TEST(Base64, FailedAllocationsHandNothingOut) {
    auto crypt = kel_make<kel_crypt>();
    auto text = kel_make<kel_string>("Zm9vYmFyIGJheg==", kel_charset_unicode);
    bool succeeded = false;
    // Fails a later allocation each round until a decode gets through.
    for (unsigned long n = 1; n < 60 && !succeeded; ++n) {
        unsigned char* out = nullptr;
        std::int32_t length = -1;
        bool ok;
        {
            kel_alloc::fail_scope f(n);
            ok = crypt->decode_base64(text.get(), &out, &length);
        }
        if (!ok) {
            EXPECT_EQ(out, nullptr);
            // A failed decode leaves both outputs as the caller set them.
            EXPECT_EQ(length, -1);
            continue;
        }
        succeeded = true;
        EXPECT_STREQ(reinterpret_cast<const char*>(out), "foobar baz");
        std::free(out);
    }
    EXPECT_TRUE(succeeded);
}
