// Helpers shared by the catalogue table tests: key lookup in a table and
// the printf directive reader.
#pragma once

#include <cctype>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue_tables.h"

namespace catalogue_test {

// Key -> text of a table (the table is checked for repeated keys elsewhere).
inline std::map<std::string, std::string> as_map(const kel_catalogue_table& t) {
    std::map<std::string, std::string> m;
    for (std::size_t i = 0; i < t.count; ++i) m.emplace(t.entries[i].key, t.entries[i].text);
    return m;
}

struct directives {
    std::vector<std::string> valid;  // in text order, "%%" included
    int stray = 0;                   // '%' signs that begin no valid directive
};

// Reads the printf directives of a text: flags, width, precision, length
// modifier and conversion, as printf would take them.
inline directives read_directives(std::string_view s) {
    directives d;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') continue;
        std::size_t j = i + 1;
        if (j < s.size() && s[j] == '%') {
            d.valid.emplace_back("%%");
            i = j;
            continue;
        }
        while (j < s.size() && std::string_view("-+ #0").find(s[j]) != std::string_view::npos) ++j;
        while (j < s.size() && (std::isdigit(static_cast<unsigned char>(s[j])) || s[j] == '*')) ++j;
        if (j < s.size() && s[j] == '.') {
            ++j;
            while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
        }
        while (j < s.size() && std::string_view("hlLzjt").find(s[j]) != std::string_view::npos) ++j;
        if (j < s.size() && std::string_view("diouxXeEfFgGcsp").find(s[j]) != std::string_view::npos) {
            d.valid.emplace_back(s.substr(i, j - i + 1));
            i = j;
        } else {
            ++d.stray;
        }
    }
    return d;
}

}  // namespace catalogue_test
