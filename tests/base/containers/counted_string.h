// A text that counts its destructions, so that a container's test sees how
// many of the texts handed to it the container deleted. A test sets
// `strings_deleted` to 0 before it counts.
#pragma once

#include "base/system/alloc.h"
#include "base/text/charset_tables.h"
#include "base/text/string.h"

namespace containers_test {

inline int strings_deleted = 0;

struct counted_string : kel_string {
    ~counted_string() override { ++strings_deleted; }
};

// A new counted text of code page 1252 characters, owned by the caller
// until a container takes it.
inline counted_string* counted(const char* text) {
    auto* s = kel_create<counted_string>();
    s->set_text(text, kel_charset_win);
    return s;
}

}  // namespace containers_test
