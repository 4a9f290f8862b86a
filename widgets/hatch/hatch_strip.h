// The rules of the hatch editor that need no window: a line description
// turned into the cells of the pattern bar and back, the bar's handle, the
// angle of the dials, the predefined patterns and the grid's cell texts.
//
// Model. A line description is the cyclic pattern of one family of hatch
// lines, in map units: gap, line, gap, line ... (odd positions gaps, even
// positions line thicknesses); its sum is the period. The pattern bar shows
// one period as a strip of cells (1 = line, 0 = gap), magnified by its
// scale (cells per map unit) so that the period spans 2 to 50 cells; the
// first gap is split between both ends of the strip, the larger half first.
// Reading cells back joins the runs at the two ends, so a description read
// from cells always starts with a gap, ends with a line and has an even
// number of values.
//
// Failures. A description that cannot be shown (empty, a value below 0 or
// not finite, a period of 0 or less, which would divide by zero) gives no
// cells: the functions say so through their result and change nothing.
//
// Pure functions, any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class kel_list;
class kel_string;

// A period spans at least this many cells and at most kel_hatch_max_cells;
// one that would span more is shown in kel_hatch_fit_cells.
inline constexpr double kel_hatch_min_cells = 2.0;
inline constexpr double kel_hatch_max_cells = 50.0;
inline constexpr double kel_hatch_fit_cells = 49.0;
// Pixels per cell on the bar.
inline constexpr std::int32_t kel_hatch_cell_pixels = 4;
// A handle drag never leaves fewer cells.
inline constexpr std::size_t kel_hatch_min_cell_count = 4;

// One line description shown as cells.
struct kel_hatch_cells {
    std::vector<std::uint8_t> cells;  // 1 line, 0 gap
    double scale = 0.0;               // cells per map unit, after the fit
    double period = 0.0;              // map units
};

// The lengths of a description list (32-bit floats in the nodes' words).
std::vector<float> kel_hatch_lengths(const kel_list* list);
// Empties the list and appends the lengths; false when memory runs out.
[[nodiscard]] bool kel_hatch_set_lengths(kel_list& list, std::span<const float> lengths);

// The sum of the lengths, or 0 when one of them is below 0 or not finite
// (such a description is not shown).
double kel_hatch_period(std::span<const float> description);

// Description to cells at the scale: the scale is kept unless the period
// would span more than 50 cells (scale = 49 / period) or fewer than 2
// (scale = 2 / period); each value gives floor(value x scale + 0.5) cells;
// the first value's F cells lose F / 2 at the front, which are added at
// the end. False, `out` untouched, when the description cannot be shown.
[[nodiscard]] bool kel_hatch_cells_from_description(std::span<const float> description, double scale,
                                                    kel_hatch_cells& out);

// Cells to description at the scale (map units = run length / scale): the
// runs from left to right; a single run of gaps gets a one-cell line after
// it, a single run of lines a one-cell gap before it; then the ends are
// joined (gap...gap: one gap, their sum, in front; line...gap: the last
// run moved to the front; line...line: one line, their sum, at the end).
// Empty for fewer than two cells or a scale that is not above 0.
std::vector<float> kel_hatch_description_from_cells(std::span<const std::uint8_t> cells, double scale);

// The cell column (1-based) of a bar pixel x when the cells start at
// `left`: 1 + (x - left) / 4, truncated toward zero, so that up to three
// pixels left of the cells still count as column 1.
std::int32_t kel_hatch_cell_column(std::int32_t x, std::int32_t left);
// The cell count after the handle was released over `column`: count - 2 x
// column, never fewer than 4.
std::size_t kel_hatch_count_after_handle(std::size_t count, std::int32_t column);

// A dial angle brought into range: below -180 it becomes -(trunc(-a) mod
// 180), above 180 trunc(a) mod 180; -180 to 180 are kept with their
// fraction (200 gives 20, -200 gives -20, 180 stays 180).
double kel_hatch_normal_angle(double degrees);
// The direction, in degrees from -180 to 180, of the point (x, y) of a dial
// width x height pixels, seen from its centre ((w - 20) / 2 + 10, (h - 20)
// / 2 + 10): counter-clockwise from the right, the top at +90.
double kel_hatch_angle_of_point(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);

// ---- predefined patterns
inline constexpr std::uint32_t kel_hatch_predefined_count = 8;
// Rows of the chooser, in pixels.
inline constexpr std::int32_t kel_hatch_predefined_row_height = 20;
// Entry k (1 to 8) in bar cells: gap, line, gap, line ...; empty outside.
std::span<const std::uint8_t> kel_hatch_predefined_cells(std::uint32_t entry);
// Entry k in map units at the bar's scale (each cell count / scale); empty
// outside 1..8 or for a scale of 0.
std::vector<float> kel_hatch_predefined_description(std::uint32_t entry, double scale);
// The entry (1 to 8) a click at y picks: row y / 20; a row of 8 or more and
// any negative y pick the last entry.
std::uint32_t kel_hatch_predefined_entry_at(std::int32_t y);

// ---- grid cells
// What a typed grid cell gives: a number; not a number (counted as 0); or a
// negative number, which is refused (the cell keeps its former text).
enum class kel_hatch_cell_text : std::uint8_t { number, not_a_number, negative };
kel_hatch_cell_text kel_hatch_read_cell(const kel_string& text, float& value);
