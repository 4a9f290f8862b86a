/*
 * Takes one accented text from UTF-8 to charset 3 and back, after checking that a new string reads
 * empty.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/alloc.h"
#include "base/string.h"

TEST(String, Smoke) {
    kel_string s;
    EXPECT_STREQ(s.get_text(3), "");
    ASSERT_TRUE(s.set_utf8("caf\xC3\xA9 \xE2\x82\xAC"));
    EXPECT_EQ(s.length(), 6u);
    s.convert_to_charset(3);
    EXPECT_STREQ(s.get_text(3), "caf\xE9 \x80");
    EXPECT_STREQ(s.get_utf8(), "caf\xC3\xA9 \xE2\x82\xAC");
}
