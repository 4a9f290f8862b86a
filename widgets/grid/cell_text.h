// The texts that attribute grids keep in their cells, shared by the cell
// renderers (which draw them) and the cell editors (which write them):
//
//   colour  six hexadecimal digits, red, green, blue, written lower case
//           ("ff8000"). Read: a text of another length is black; each
//           pair gives one byte, digits 0-9, a-f and A-F, any other
//           character counting as 0 ("zz8000" is 0, 128, 0).
//   symbol  the full path of the picture file in the Windows form
//           (backslash separators), empty for no symbol. The text is kept
//           as the toolkit's text (UTF-8 here), so no character of a file
//           name is lost. Every full path of this system is rooted, so a
//           Windows-form text without a drive reads as rooted at "/":
//           "home\ann\symbols\a.png" (as kel_path writes the Windows form
//           of /home/ann/symbols/a.png) and "\home\ann\symbols\a.png" both
//           name /home/ann/symbols/a.png. File calls get the native path.
//   font    a descriptor of the font catalogue: "family:" and the family,
//           "-face:" and the face, possibly followed by more "-" parts
//           ("family:Arial-face:medium-size:12").
//
// No toolkit here: everything is checked headless.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/system/object.h"

class kel_path;

struct kel_cell_rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    bool operator==(const kel_cell_rgb&) const = default;
};

// ---- colour
kel_cell_rgb kel_cell_color_of_text(std::string_view text);
// "%02x%02x%02x".
std::string kel_cell_text_of_color(kel_cell_rgb colour);

// ---- font
// What a font cell shows: the family (the text after the first "family:",
// the whole text when there is none), one blank, the face (the same after
// "face:"); each is cut before its first "-" unless that "-" starts it.
// "family:Arial-face:medium-size:12" shows "Arial medium"; "Arial" shows
// "Arial Arial".
std::string kel_font_cell_label(std::string_view text);
// The font catalogue's query for a cell: "family:" and the family, "-face:"
// and the face, each found as for the label, so that the size part and
// anything after it are left out ("family:Times-face:bold-size:14" asks
// "family:Times-face:bold"; "Arial" asks "family:Arial-face:Arial", which
// the catalogue answers with the family's first plain face).
std::string kel_font_cell_query(std::string_view text);
// The cell's text without its size: cut before "-size:" when it has one.
std::string kel_font_cell_without_size(std::string_view text);

// ---- symbol
// The cell text of a path (UTF-8, Windows form); empty for null.
std::string kel_symbol_cell_text(kel_path* path);
// The path a cell text names, rooted as said above, in the native style;
// null for an empty text or when it cannot be made.
[[nodiscard]] kel_owned<kel_path> kel_symbol_cell_path(std::string_view text);

// The picture formats a symbol may be, by the ending of the file name
// (case ignored, each ending tested on its own in this order): ".png",
// ".gif", ".jpeg" or ".jpg"; none for any other name.
enum class kel_picture_kind : std::uint8_t { none, png, gif, jpeg };
kel_picture_kind kel_picture_kind_of(const kel_path* path);

// ---- picture sizes
struct kel_cell_size {
    int width = 0;
    int height = 0;
    bool operator==(const kel_cell_size&) const = default;
};
// The size a picture of width w and height h is drawn at in a cell of
// fixed size: the fixed width across when h < w, the fixed height down
// otherwise, the other side in proportion, truncated. A side of 0 (also
// for a picture without pixels) means nothing is drawn.
kel_cell_size kel_symbol_drawn_size(kel_cell_size fixed, kel_cell_size picture);
// The size of a picture shown in a square of `side` pixels, proportions
// kept: a side computed as 0 becomes 1. (0, 0) for a picture without
// pixels.
kel_cell_size kel_preview_size(kel_cell_size picture, int side);
