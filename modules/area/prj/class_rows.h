// What the class tables of the representation panels share (the qualities
// page of the area fills, the class table of the qualitative symbols): the
// rows the module's qualities go to when they are imported, and the
// working tree's per-class lists brought to a class count.
//
// Import. The qualities column is read bottom-up: a name already in the
// column (or placed earlier in the same import) stays out; the others
// first fill the trailing run of empty cells from its top, then go to
// new rows after the last one, never beyond `max_rows` rows. Empty cells
// above a filled one are left alone.
//
// Lists. A list node of the working tree is trimmed from its end while it
// is longer than the count, whatever another list holds; a random class
// fill (prj/palette_generators.h) is appended to "fill_list", the list
// made when the tree has none.
//
// Failures: when memory runs out, a list keeps the entries appended so
// far and the new fill is null. No threads of its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/system/object.h"

class kel_data_tree;
class kel_gfill;

struct tq_quality_place {
    std::size_t name;  // index into the imported names
    std::size_t row;   // 0-based row of the column
    bool appended;     // a new row (row == the row count before it)
};

// Where each imported name goes, in the order of the names.
std::vector<tq_quality_place> tq_place_qualities(const std::vector<std::string>& column,
                                                 const std::vector<std::string>& names, std::size_t max_rows);

// Deletes the last entries of the list while it has more than n; nothing
// for null.
void tq_trim_list(kel_data_tree* list, std::uint32_t n);

// The tree's "fill_list" node when it is a list; null otherwise.
kel_data_tree* tq_fill_list_of(kel_data_tree* tree);

// A random class fill drawn from the seed (which advances), a copy of it
// appended to the tree's fill list when there is a tree. The fill; null
// when memory runs out.
[[nodiscard]] kel_owned<kel_gfill> tq_append_random_fill(kel_data_tree* tree, std::uint32_t& seed);
