// The qualities page and the palette events the class representations'
// panels share, without
// windows: the class rows (a read-only label "Class Nb k" and a quality
// name), the count the user types and the import of the module's quality
// names, kept in step with the panel's two palette strips and with the
// "fill_list" of its working tree, a new class taking a random colour.
//
// Model. tq_quality_rows works on the panel model's own members, given by
// reference (the grid's two columns, the count, the two strips, the seed
// of the random colours) and on the working tree given at each call.
//
// Count (set_count): the rows, both strips and the fill list follow the
// count at once, 0 to 16,384; a removed class loses its fill, a new one
// gets a random colour in both strips and a new fill node. Calling it
// twice with one count changes nothing the second time.
//
// Import (import): each name not yet in the quality column fills the first
// row of the trailing run of empty qualities, else a row is appended; when
// rows were appended the count, the strips and the fill list follow as
// for the count. Names already present are not repeated.
//
// Palettes: the palette choices and the invert button change the colour
// strip, and the qualities strip then shows the very fills the colour
// strip holds (what apply writes).
//
// Failures: a tree without a fill list gets one; memory running out leaves
// the fill list shorter. Threads: the caller's (the GUI thread).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class kel_data_tree;
class tq_strip;
class tq_strip_model;

// What an event changed, for the window to copy.
struct tq_rows_changed {
    bool grid = false;
    bool strips = false;
};

class tq_quality_rows {
public:
    static constexpr std::int32_t max_count = 16384;

    tq_quality_rows(std::vector<std::string>& class_labels, std::vector<std::string>& qualities, std::int32_t& count,
                    tq_strip_model& colours, tq_strip_model& quality_strip, std::uint32_t& seed)
        : class_labels_(class_labels),
          qualities_(qualities),
          count_(count),
          colours_(colours),
          quality_strip_(quality_strip),
          seed_(seed) {}

    // The rows to c (labels of new rows, empty qualities).
    void resize(std::uint32_t c);
    // A random colour to entry j of both strips and a new fill node of it
    // appended to the tree's fill list.
    void add_random_class(kel_data_tree* tree, std::uint16_t j);
    // The count as typed (clamped to 0 .. 16,384); idempotent.
    tq_rows_changed set_count(kel_data_tree* tree, std::int32_t typed);
    tq_rows_changed import(kel_data_tree* tree, const std::vector<std::string>& names);

private:
    std::vector<std::string>& class_labels_;
    std::vector<std::string>& qualities_;
    std::int32_t& count_;
    tq_strip_model& colours_;
    tq_strip_model& quality_strip_;
    std::uint32_t& seed_;
};

// The "fill_list" of a working tree; null when it has none (or no list).
kel_data_tree* tq_fill_list_node(kel_data_tree* tree);
// Each fill of the tree's "fill_list" takes the strip's entry at its
// position (an entry without colour leaves its fill); the count of fills
// never changes.
void tq_apply_strip_fills(kel_data_tree* tree, const tq_strip_model& strip);

// The palette families of the four choices, by their generator slot.
enum class tq_palette_family : std::uint8_t { ramp, hatch_line, hatch_point, multicolour };

// The palette the four choices show: one entry of one family's choice, the
// other three empty; all four empty when index is -1.
struct tq_shown_palette {
    tq_palette_family family = tq_palette_family::ramp;
    std::int32_t index = -1;
};

// The qualities strip shows the colour strip's fills (as many as both
// have), keeping the colour strip's automatic mode.
void tq_copy_strip_fills(const tq_strip_model& colours, tq_strip_model& quality_strip);
// The colour strip reversed; the qualities strip shows it.
void tq_invert_palette(tq_strip_model& colours, tq_strip_model& quality_strip);
// The strip regenerated with palette `index` of the family (the
// multicolour greys drawn from the seed, which advances). True when the
// automatic palette is then on (every family but multicolour).
bool tq_make_palette(tq_palette_family family, std::int32_t index, tq_strip& strip, std::uint32_t& seed);
// The colour strip regenerated with palette `index` of the family (the
// multicolour greys drawn from the seed, which advances); the qualities
// strip shows it. True when the automatic palette is then on (every
// family but multicolour).
bool tq_choose_palette(tq_palette_family family, std::int32_t index, tq_strip_model& colours,
                       tq_strip_model& quality_strip, std::uint32_t& seed);

// The width of the qualities column of a grid: what the grid's width
// leaves after the class column and five scroll bar widths, at least one
// pixel (overlay scroll bars measure 0 or less; a narrow grid leaves
// nothing).
int tq_quality_column_width(int grid_width, int class_column, int scroll_bar);
