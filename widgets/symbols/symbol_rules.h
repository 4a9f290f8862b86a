// What the symbol chooser decides without a window: the order of the
// library's entries, where a typed prefix lands and where each picture
// sits in the grid.
//
// Order: by file name (the last path component), upper-cased through the
// charset tables and compared by code units, so case is ignored and
// accented letters come by their code values ("A.png", "b.png", "c.gif";
// "é.png" after "z.png"). Names equal once upper-cased keep no particular
// order.
//
// Grid: ten columns; picture n (1-based, in order) sits in column
// (n - 1) mod 10 of row 2 x ((n - 1) div 10), its file name one row below.
//
// Headless.
#pragma once

#include <cstdint>

class kel_string;
class kel_table;

inline constexpr std::uint32_t kel_symbol_columns = 10;

// Sorts a table of kel_path entries in name order. False when out of
// memory (the table is left as it was).
[[nodiscard]] bool kel_symbol_library_sort(kel_table* pictures);

// The 1-based position of the first entry, in table order, whose file name
// upper-cased is not less than the prefix upper-cased; 0 when none is.
std::uint32_t kel_symbol_library_find(const kel_table* pictures, const kel_string* prefix);

// Grid rows for a count of pictures: a picture row and a name row for each
// group of ten.
std::uint32_t kel_symbol_grid_rows(std::uint32_t count);
// The picture a cell stands for (a name cell for the picture above it);
// 0 when the cell lies beyond the last picture.
std::uint32_t kel_symbol_picture_at(int row, int column, std::uint32_t count);
// The cell of picture n's picture (0-based row and column).
int kel_symbol_picture_row(std::uint32_t n);
int kel_symbol_picture_column(std::uint32_t n);

// The position to select after picture k of `count` was deleted: k, or
// k - 1 when k was the last and not the only one.
std::uint32_t kel_symbol_position_after_delete(std::uint32_t k, std::uint32_t count);
