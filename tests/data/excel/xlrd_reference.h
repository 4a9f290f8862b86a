// The reference files of the Excel fixtures (<name>.ref beside <name>.xls,
// written by xlrd): the file's BIFF version, then per sheet its visibility,
// name and size and its cells (row, column from 0, xlrd's kind, the value
// as text), tab-separated, with \t, \n, \r and \\ escaped. A file that does
// not open gives no sheets (the test checks that it has some).
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace xlrd_reference {

struct ref_cell {
    int row, column;
    std::string kind, value;
};
struct ref_sheet {
    bool visible;
    std::string name;
    int rows, columns;
    std::vector<ref_cell> cells;
};

inline std::string unescape(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        const char c = s[++i];
        out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    }
    return out;
}

inline std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out;
    std::string piece;
    std::istringstream in(line);
    while (std::getline(in, piece, '\t')) out.push_back(piece);
    if (!line.empty() && line.back() == '\t') out.push_back("");
    return out;
}

// The sheets of the file, in workbook order; its version (80 for BIFF8,
// 50 for BIFF5) through `version`.
inline std::vector<ref_sheet> load_reference(const std::string& path, int& version) {
    std::ifstream in(path);
    std::vector<ref_sheet> sheets;
    std::string line;
    while (std::getline(in, line)) {
        const auto f = fields(line);
        if (f[0] == "version") version = std::stoi(f[1]);
        if (f[0] == "sheet") sheets.push_back({f[1] == "1", unescape(f[2]), std::stoi(f[3]), std::stoi(f[4]), {}});
        if (f[0] == "cell") sheets.back().cells.push_back({std::stoi(f[1]), std::stoi(f[2]), f[3], unescape(f[4])});
    }
    return sheets;
}

}  // namespace xlrd_reference
