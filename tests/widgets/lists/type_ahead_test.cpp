// Typing over the choosers' lists: which keys type (letters and digits of
// the Windows charset, accented ones included, keypad digits as digits) and
// how a prefix grows within a second of its first key and starts again
// after it.
#include "widgets/lists/type_ahead.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "base/text/string.h"

TEST(TypeAhead, LettersAndDigitsOfTheWindowsCharsetType) {
    struct row {
        int key_code;
        std::uint32_t unicode;
        bool types;
        std::uint32_t unit;
    };
    const std::vector<row> rows = {
        {'T', 'T', true, 'T'},
        {'7', '7', true, '7'},
        {kel_key_numpad0 + 7, 0, true, '7'},  // keypad 7 without a character
        {kel_key_numpad0, '0', true, '0'},
        {kel_key_numpad9, 0, true, '9'},
        {0, 0xC9, true, 0xC9},   // É, a key without a key code
        {0, 0xE9, true, 0xE9},   // é
        {0, 0x153, true, 0x9C},  // œ: in the charset at another code
        {',', ',', false, 0},    // punctuation
        {' ', ' ', false, 0},    // blank
        {314, 0, false, 0},      // an arrow: no character
        {0, 0x20AC, false, 0},   // the euro sign is no letter
        {0, 0x3A9, false, 0},    // a letter the charset lacks
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.key_code);
        SCOPED_TRACE(r.unicode);
        std::uint32_t unit = 0;
        EXPECT_EQ(kel_type_ahead_unit(r.key_code, r.unicode, &unit), r.types);
        if (r.types) {
            EXPECT_EQ(unit, r.unit);
        }
    }
}

TEST(TypeAhead, APrefixIsWhatComesWithinASecondOfItsFirstKey) {
    kel_type_ahead typing;
    ASSERT_TRUE(typing.valid());
    ASSERT_NE(typing.add('T'), nullptr);
    EXPECT_STREQ(typing.add('I')->to_utf8().c_str(), "TI");
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    // Still within the second of the first key, though more than half of it
    // passed since the last.
    EXPECT_STREQ(typing.add('B')->to_utf8().c_str(), "TIB");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // Past the second of the first key: a new prefix, with its own second.
    EXPECT_STREQ(typing.add(0xC9)->to_utf8().c_str(), "\xc3\x89");
    EXPECT_STREQ(typing.add('7')->to_utf8().c_str(),
                 "\xc3\x89"
                 "7");
}
