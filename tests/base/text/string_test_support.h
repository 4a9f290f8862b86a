// Texts of the string tests: a text made from single bytes of a charset,
// the running test failing when the text refuses them, and the bytes read
// back in the text's own charset.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "base/system/alloc.h"
#include "base/text/charset_tables.h"
#include "base/text/string.h"

namespace string_test {

inline kel_owned<kel_string> str(const char* text, std::uint16_t charset = kel_charset_win) {
    kel_owned<kel_string> s = kel_make<kel_string>();
    EXPECT_TRUE(s && s->set_text(text, charset));
    return s;
}

inline std::string text_of(kel_string& s) { return s.get_text(s.charset_id()); }

}  // namespace string_test
