// The geometry of the built-in symbol shapes and the rules of image
// symbols, as plain values: what tq_mod_prj's symbol services turn into
// group objects.
//
// A shape is one or two members in the shape's own design coordinates
// (map units, y upwards). The design size is not a unit size for every
// shape: callers centre each symbol on its anchor and scale it, keeping its
// proportions, so only the proportions and the relative placement of the
// members count. Members carry no colour.
//
// Codes 0 to 17 are the built-in shapes; any other code gives the circle
// (code 0). Polygons are closed by repeating their first point; ellipses
// are full ellipses (start angle 0, end angle 360); ellipses and rectangles
// are given by their centre, width and height.
//
// Nothing here fails but by running out of memory (std::bad_alloc).
#pragma once

#include <cstdint>
#include <vector>

#include "base/graphics/vector.h"

class kel_path;

enum class tq_symbol_code : std::int16_t {
    circle = 0,
    x_ellipse = 1,
    y_ellipse = 2,
    square = 3,
    x_rect = 4,
    y_rect = 5,
    tri_up = 6,
    tri_down = 7,
    star_5 = 8,
    star_6 = 9,
    man = 10,
    woman = 11,
    house = 12,
    cross = 13,
    long_cross = 14,
    diag_cross = 15,
    clock = 16,
    flash = 17,
};
constexpr std::int16_t tq_builtin_symbol_count = 18;

enum class tq_symbol_member_kind { ellipse, rectangle, polygon };

struct tq_symbol_member {
    tq_symbol_member_kind kind = tq_symbol_member_kind::polygon;
    kel_vector centre;               // ellipse and rectangle
    double width = 0.0;              // ellipse and rectangle
    double height = 0.0;             // ellipse and rectangle
    std::vector<kel_vector> points;  // polygon, closed
};

// The members of the shape of that code, in the order they go into the
// symbol's group (the figures' head before the body, the clock's hands
// before its dial).
std::vector<tq_symbol_member> tq_builtin_symbol_members(std::int16_t code);

// The picture readers an image symbol can use, chosen by the file name's
// ending (case ignored): ".jpeg" then ".jpg", ".png", ".gif"; none for
// any other name or a null path.
enum class tq_image_symbol_format { none, jpeg, png, gif };
tq_image_symbol_format tq_image_symbol_format_of(const kel_path* file);

// An image symbol's blank picture, used when no reader fits or the reading
// fails: true colour, 10 x 10 pixels.
constexpr std::uint32_t tq_image_symbol_blank_side = 10;

// The size an image symbol is given from its picture's pixels: 10 wide and
// 10 x height / width high (10 high when the picture has no width).
kel_vector tq_image_symbol_size(std::uint32_t picture_width, std::uint32_t picture_height);
