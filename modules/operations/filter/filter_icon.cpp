// The filter module's picture on its diagram icon: a funnel letting a few
// dots through.

#include "modules/operations/filter/mod_filter.h"

namespace {

// This is an XPM picture: the first string gives width 24, height 24, 4 colours and 1 character
// per pixel, then come the colour lines and 24 rows of 24 characters. A new colour or row must
// also be counted in the first string.
const char* const filter_icon[] = {
    "24 24 4 1",
    ". c None",
    "# c #303030",
    "a c #C8D8FF",
    "c c #1F3FBF",
    "........................",
    "..c....c.....c.....c....",
    "....c.....c.....c.......",
    "..c....c.....c.....c....",
    "........................",
    ".######################.",
    "..#aaaaaaaaaaaaaaaaaa#..",
    "...#aaaaaaaaaaaaaaaa#...",
    "....#aaaaaaaaaaaaaa#....",
    ".....#aaaaaaaaaaaa#.....",
    "......#aaaaaaaaaa#......",
    ".......#aaaaaaaa#.......",
    "........#aaaaaa#........",
    ".........#aaaa#.........",
    ".........#aaaa#.........",
    ".........#aaaa#.........",
    ".........#aaaa#.........",
    ".........######.........",
    "........................",
    "...........c............",
    "........................",
    "...........c............",
    "........................",
    "........................",
};

}  // namespace

// The array is static, so the caller must not free it.
const char* const* tq_mod_filter::icon_picture() { return filter_icon; }
