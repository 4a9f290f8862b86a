// The byte form of a row dragged in a kel_listdrop (drag-and-drop format
// "kel_listdrop_data"):
//
//   bytes 0 .. L-1   the row's text, L 8-bit characters (charset 3)
//   byte  L          0
//   then             the source list's address, a native pointer in the
//                    machine's byte order (sizeof(void*) bytes)
//
// The payload never leaves the process: a drop is taken only by the list
// whose address it carries. Dropped bytes come from outside the list (any
// program can offer data under the format's name), so a payload is taken
// only when its size is exactly L + 1 + the pointer size, L being the
// length of the text before its first NUL, and its address equals the
// list's. The address is compared, never followed. No toolkit here, so
// this is checked headless and fuzzed.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

// The payload of a row of `source_list`; a text holding a NUL is cut
// before it.
std::vector<std::uint8_t> kel_listdrop_payload(std::string_view text, const void* source_list);
// True when the bytes are a well-formed payload whose address is `list`.
[[nodiscard]] bool kel_listdrop_payload_is_from(std::span<const std::uint8_t> bytes, const void* list);
