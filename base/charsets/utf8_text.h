// Texts that come from libraries speaking UTF-8 (ODBC drivers, the OGR
// feature reader) and texts handed to them.
//
// A text read in becomes a string in code page 1252 (charset 3, the
// system's own) when every one of its characters has a place there, and
// stays in Unicode (charset 1) otherwise, so that no character is lost.
// Bytes that are not valid UTF-8 are taken as code page 1252 as they
// stand.
#pragma once

#include <cstddef>
#include <string>

class kel_string;

// Replaces the target's text by the bytes. False only when memory runs
// out (the target is then empty).
[[nodiscard]] bool kel_string_from_utf8_bytes(const char* bytes, std::size_t length, kel_string* target);

// Brings a string into charset 3 when that loses nothing; leaves it as it
// is otherwise.
void kel_prefer_system_charset(kel_string* text);

// The string as UTF-8 for a library call; empty for null.
std::string kel_utf8_of(const kel_string* text);
