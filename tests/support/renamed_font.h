// A font file whose name table says something else: every occurrence of a
// name, in single bytes and in UTF-16BE, replaced by another of the same
// length (the table's offsets stay right; checksums are not looked at by
// FreeType or fontconfig). Tests make fonts of families and faces the
// system lacks from the fonts it has.
#pragma once

#include <string>

inline std::string rename_font(std::string bytes, const std::string& from, const std::string& to) {
    auto replace_all = [&](const std::string& a, const std::string& b) {
        for (std::size_t at = bytes.find(a); at != std::string::npos; at = bytes.find(a, at + 1))
            bytes.replace(at, a.size(), b);
    };
    auto wide = [](const std::string& s) {
        std::string w;
        for (char c : s) w += std::string(1, '\0') + c;
        return w;
    };
    replace_all(from, to);
    replace_all(wide(from), wide(to));
    return bytes;
}
