// Interned strings and the name tables of charsets, platforms and path
// styles.
//
// The pool gives every distinct key text one shared kel_string (charset 3,
// the key's bytes) for the life of the library, so names are compared by
// address. The pool lives between kel_create_string_pool and
// kel_destroy_string_pool; any thread may intern (the pool has its own
// mutex). Interned strings must not be changed or disposed of; reading
// their text in charset 3 writes nothing.
#pragma once

#include <cstdint>

#include "base/text/string.h"

class kel_hash_table;

// The process-wide pool; null outside create .. destroy.
extern kel_hash_table* kel_string_pool_global;

[[nodiscard]] bool kel_create_string_pool();
void kel_destroy_string_pool();
// The pool's string for the key (its bytes, case and all, without
// conversion), created on first use. Null for a null key or when out of
// memory.
[[nodiscard]] kel_string* kel_intern_string(const char* key);

// "unicode", "mac", "win", "latin1", "next", "adobe", "dos"; "none" for
// any other id.
const char* kel_charset_name(std::int16_t charset_id);
// The id 1..7 of a charset name (case-sensitive); 0 when none matches.
std::int16_t kel_charset_id_of(const char* name);

// Platform ids: 0 none, 1 classic Mac OS, 2 Mac OS X, 3 Windows, 4 Linux,
// 5 Solaris, 6 NeXT.
const char* kel_platform_long_name(std::uint16_t platform_id);
const char* kel_platform_short_name(std::uint16_t platform_id);

// Separator of a path style: ':' for 1 (classic Mac), '\\' for 2
// (Windows), '/' for every other style.
char kel_path_separator_of(std::uint16_t path_style);
