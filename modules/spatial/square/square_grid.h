// The lattice of square cells the gridding module lays over a map, the
// two roundings its cells and values go through, and the cell itself. No
// window: the gridding and the potential analysis compute with it, the
// gridding's panel estimates a grid's size before a run.
//
// Lattice. Every cell centre is origin + (i x size, j x size) for integers
// i, j. The standard grid starts at the centre of the lattice cell that
// holds the map's minimum corner (k = floor((min - origin + size / 2) /
// size) on each axis) and has ceil((max - (first - size / 2)) / size)
// columns and rows, so it covers the whole map. Counts are doubles: a tiny
// size gives huge counts, never an overflow; the caller tests them against
// its limits before it allocates anything.
//
// Roundings. Coordinates are rounded to six decimals as printing with "%f"
// and reading back does, but numerically (the process locale never
// applies); values to nine significant digits.
#pragma once

#include <cstdint>

#include "base/graphics/vector.h"

class kel_vrect;

// Most cells a grid may keep.
inline constexpr double tq_square_cell_limit = 100000.0;

struct tq_square_layout {
    kel_vector first;    // centre of the lowest, leftmost cell (z 0)
    double columns = 0;  // whole numbers
    double rows = 0;
};

// The standard grid over the bounds; zero counts when the size is not a
// positive finite number.
tq_square_layout tq_square_lattice(const kel_bounds& bounds, const kel_vector& origin, double size);
// The cells of the padded work array of a standard grid with that blur
// level: (columns + blur + 1) x (rows + blur + 1).
double tq_square_padded_cells(const tq_square_layout& layout, int blur_level);

// The value rounded to six decimals, as "%f" prints it (from the exact
// binary value); non-finite values are returned as they are.
double tq_round_six_decimals(double value);
// The value rounded to nine significant digits: e = floor(log10 |v|) - 8,
// floor(v / 10^e + 0.5) x 10^e. Zero and non-finite values are returned as
// they are.
double tq_round_nine_digits(double value);

// A new cell (caller owns) centred there, half a side wide on each side,
// its box rounded to six decimals, its identifier the decimal text of the
// number. Throws std::bad_alloc when memory runs out.
[[nodiscard]] kel_vrect* tq_square_make_cell(const kel_vector& centre, double half, std::uint64_t id);
