// The texts the layer windows show for a layer, without windows: the row
// of the layer panel ("2 : Rivers (html)"), the row of the delete dialog
// ("2 : Rivers (has 5 objects)"), the catalogue key of the objects' type,
// the stroke thickness in the short number form and the stroke colour as
// six hexadecimal digits, read back as the layers manager reads its
// colour cells.
//
// Texts are UTF-8. The caller holds the view's layer lock while it reads a
// layer. Nothing here fails: a layer without name, state or list reads as
// unnamed, not html and empty.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

class kel_color;
class kel_vect_list;
class kel_vlayer;

// "k", then " : name" for a named layer, then " (html)" when its html flag
// is set.
std::string kel_layer_row_text(std::uint32_t position, const kel_vlayer& layer);

// The panel's row followed by the catalogue's " (has ", the object count
// and " objects)".
std::string kel_layer_kill_row_text(std::uint32_t position, const kel_vlayer& layer);

// The catalogue key naming the type of the objects: "uid_layerd_misc" for
// an empty list or objects of several types; otherwise the key of the last
// type the first object passes among arc, arrow, image, polygon or line,
// point, rectangle, text (so arrows, which are lines too, read as
// "uid_layerd_poly").
const char* kel_layer_type_key(const kel_vect_list* objects);

// The layer's stroke thickness in the short number form ("0.5", "2"), "0"
// without one.
std::string kel_layer_thickness_text(const kel_vlayer& layer);

// A thickness typed by the user; nothing when the text holds no number (the
// caller then keeps the thickness it had).
std::optional<double> kel_parse_thickness(const std::string& text);

// "RRGGBB" in upper case; "000000" for no colour.
std::string kel_colour_hex(const kel_color* colour);

struct kel_rgb_bytes {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

// Exactly six characters read as three pairs of hexadecimal digits (either
// case; a character that is not a digit counts as 0); nothing for another
// length.
std::optional<kel_rgb_bytes> kel_parse_colour_hex(const std::string& text);
