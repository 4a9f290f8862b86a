// The base library's way to the message catalogue, which lives in a
// library built on this one. The catalogue registers itself as the
// provider; without one, every key answers with itself.
#pragma once

#include <string>

class kel_string;

// Answers the text of a key (null key: the empty key), or null when the
// provider has none to give.
using kel_message_provider = const kel_string* (*)(const char* key);

// Registers the provider (null unregisters). Safe from any thread.
void kel_set_message_provider(kel_message_provider provider);
kel_message_provider kel_get_message_provider();

// The text of a key: the provider's, or else the key itself (kept in a
// small locked cache for the life of the process). The string is owned
// by the provider or the cache and must not be changed. Null only when
// memory runs out.
[[nodiscard]] const kel_string* kel_message_text(const char* key);
// The same text as UTF-8; empty only when memory runs out.
std::string kel_message_utf8(const char* key);
