/*
 * Packs a dragged row's text and its list's address into bytes, and decides on a drop whether
 * received bytes have that shape and name the same list.
 */
#include "widgets/lists/listdrop_payload.h"

#include <cstring>

std::vector<std::uint8_t> kel_listdrop_payload(std::string_view text, const void* source_list) {
    const std::size_t length = text.find('\0') == std::string_view::npos ? text.size() : text.find('\0');
    std::vector<std::uint8_t> bytes(length + 1 + sizeof source_list, 0);
    std::memcpy(bytes.data(), text.data(), length);
    std::memcpy(bytes.data() + length + 1, &source_list, sizeof source_list);
    return bytes;
}

bool kel_listdrop_payload_is_from(std::span<const std::uint8_t> bytes, const void* list) {
    constexpr std::size_t address_size = sizeof(const void*);
    if (bytes.empty()) return false;
    const void* nul = std::memchr(bytes.data(), 0, bytes.size());
    if (!nul) return false;
    const auto length = static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - bytes.data());
    // With the text "ab" and 8-byte pointers the NUL is at 2 and the size must be 11; this also
    // keeps the copy below inside the buffer.
    if (bytes.size() != length + 1 + address_size) return false;
    const void* address = nullptr;
    std::memcpy(&address, bytes.data() + length + 1, address_size);
    return address == list;
}
