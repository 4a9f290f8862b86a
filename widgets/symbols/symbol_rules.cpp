/*
 * Orders and searches a table by upper-cased file names, and converts between 1-based table
 * positions and 0-based grid cells. Sorting and searching build their keys through the same
 * helper, so taking the first match is only meaningful on a sorted table. Position 0 stands for no
 * entry.
 */
#include "widgets/symbols/symbol_rules.h"

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

#include "base/containers/table.h"
#include "base/io/path.h"
#include "base/text/string.h"

namespace {

// The upper-cased file name; empty for a path without components.
bool upper_name(const kel_path* path, kel_string& name) {
    const std::uint32_t count = path ? path->get_component_count() : 0;
    if (count == 0) return name.set_length(0);
    if (!name.assign(path->get_component(count))) return false;
    name.to_upper();
    return true;
}

}  // namespace

bool kel_symbol_library_sort(kel_table* pictures) {
    if (!pictures) return false;
    const std::uint32_t count = pictures->count();
    std::vector<std::pair<kel_owned<kel_string>, kel_path*>> keyed;
    try {
        keyed.reserve(count);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (std::uint32_t i = 1; i <= count; ++i) {
        auto* path = static_cast<kel_path*>(pictures->get(i));
        kel_owned<kel_string> name = kel_make<kel_string>();
        if (!name || !upper_name(path, *name)) return false;
        // Cannot reallocate, and so cannot throw outside the try: the reserve made room for all
        // count pairs.
        keyed.emplace_back(std::move(name), path);
    }
    std::sort(keyed.begin(), keyed.end(),
              [](const auto& a, const auto& b) { return a.first->compare(b.first.get()) < 0; });
    // The table is first written here, after every key was built, so the early returns leave its
    // order untouched.
    for (std::uint32_t i = 0; i < count; ++i) (void)pictures->set(i + 1, keyed[i].second);
    return true;
}

std::uint32_t kel_symbol_library_find(const kel_table* pictures, const kel_string* prefix) {
    if (!pictures || !prefix) return 0;
    kel_string wanted, name;
    if (!wanted.assign(prefix)) return 0;
    wanted.to_upper();
    for (std::uint32_t i = 1; i <= pictures->count(); ++i) {
        if (!upper_name(static_cast<const kel_path*>(pictures->get(i)), name)) continue;
        if (name.compare(&wanted) >= 0) return i;
    }
    return 0;
}

std::uint32_t kel_symbol_grid_rows(std::uint32_t count) {
    // Rounds up to whole groups: 11 entries give (11 + 9) / 10 = 2 groups, hence 4 rows; 0 gives
    // 0.
    return 2 * ((count + kel_symbol_columns - 1) / kel_symbol_columns);
}

std::uint32_t kel_symbol_picture_at(int row, int column, std::uint32_t count) {
    if (row < 0 || column < 0 || column >= static_cast<int>(kel_symbol_columns)) return 0;
    // Halving the row joins a name row to its picture row: row 3, column 2 gives 1 * 10 + 2 + 1 =
    // 13.
    const std::uint32_t n = static_cast<std::uint32_t>(row / 2) * kel_symbol_columns + column + 1;
    return n <= count ? n : 0;
}

int kel_symbol_picture_row(std::uint32_t n) {
    return n == 0 ? 0 : static_cast<int>(2 * ((n - 1) / kel_symbol_columns));
}

int kel_symbol_picture_column(std::uint32_t n) { return n == 0 ? 0 : static_cast<int>((n - 1) % kel_symbol_columns); }

std::uint32_t kel_symbol_position_after_delete(std::uint32_t k, std::uint32_t count) {
    // The count is the one before the deletion; deleting the only entry returns 1, past the end of
    // the emptied table.
    return (k == count && k > 1) ? k - 1 : k;
}
