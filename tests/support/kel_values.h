// The library's path and text objects made from the test's own strings,
// and the test's own strings read back from them. A maker answers null when
// the object cannot be made or refuses the text; a test that needs the
// object checks it (or lets the call that uses it fail).
#pragma once

#include <string>

#include "base/io/path.h"
#include "base/system/object.h"
#include "base/text/charset_tables.h"
#include "base/text/string.h"

namespace ostrel_test {

// A path from its file-system spelling.
inline kel_owned<kel_path> native_path(const std::string& text) {
    kel_owned<kel_path> p = kel_make<kel_path>();
    if (p && !p->set_native_text(text.c_str())) p.reset();
    return p;
}

// A text from UTF-8.
inline kel_owned<kel_string> utf8_text(const std::string& utf8) {
    kel_owned<kel_string> s = kel_make<kel_string>();
    if (s && !s->set_utf8(utf8.c_str())) s.reset();
    return s;
}

// A text from single bytes of a charset of the library's tables (code page
// 1252 unless told).
inline kel_owned<kel_string> charset_text(const std::string& bytes, std::int16_t charset = kel_charset_win) {
    kel_owned<kel_string> s = kel_make<kel_string>();
    if (s && !s->set_text(bytes.c_str(), charset)) s.reset();
    return s;
}

// The UTF-8 of a text, as the library reads it out; "<null>" for none.
inline std::string utf8_of(const kel_string* s) {
    if (!s) return "<null>";
    kel_string copy;
    if (!copy.assign(s)) return "<no copy>";
    return copy.get_utf8();
}

}  // namespace ostrel_test
