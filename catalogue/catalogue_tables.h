// The three compiled-in message tables (English, French, Portuguese).
// Each is a fixed list of (key, text) pairs: keys are ASCII, texts UTF-8
// limited to what Windows code page 1252 can hold, printf-style where the
// caller formats them. The empty key "" carries the empty text in every
// table; no key occurs twice in a table. The message catalogue fills itself
// from one of them at start-up.
#pragma once

#include <cstddef>

struct kel_catalogue_entry {
    const char* key;
    const char* text;
};

struct kel_catalogue_table {
    const kel_catalogue_entry* entries;
    std::size_t count;
};

extern const kel_catalogue_table kel_catalogue_english, kel_catalogue_french, kel_catalogue_portuguese;
