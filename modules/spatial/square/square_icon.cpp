// The picture of the square gridding module's diagram icon.

#include "modules/spatial/square/mod_square.h"

namespace {

// XPM picture: the first string gives width 24, height 24, five colours and one character per
// pixel. Five colour strings and 24 pixel strings of 24 characters must follow, so a new size or
// palette has to change the header as well.
const char* const square_icon[] = {
    "24 24 5 1",
    ". c None",
    "# c #303030",
    "a c #9FBFEF",
    "b c #3F6FBF",
    "c c #1F3F8F",
    "........................",
    "........................",
    "..####################..",
    "..#aaaaa#bbbbb#ccccc##..",
    "..#aaaaa#bbbbb#ccccc##..",
    "..#aaaaa#bbbbb#ccccc##..",
    "..#aaaaa#bbbbb#ccccc##..",
    "..#aaaaa#bbbbb#ccccc##..",
    "..####################..",
    "..#bbbbb#ccccc#aaaaa##..",
    "..#bbbbb#ccccc#aaaaa##..",
    "..#bbbbb#ccccc#aaaaa##..",
    "..#bbbbb#ccccc#aaaaa##..",
    "..#bbbbb#ccccc#aaaaa##..",
    "..####################..",
    "..#ccccc#aaaaa#bbbbb##..",
    "..#ccccc#aaaaa#bbbbb##..",
    "..#ccccc#aaaaa#bbbbb##..",
    "..#ccccc#aaaaa#bbbbb##..",
    "..#ccccc#aaaaa#bbbbb##..",
    "..####################..",
    "..####################..",
    "........................",
    "........................",
};

}  // namespace

// The array is static: callers must not free it.
const char* const* tq_mod_square::icon_picture() { return square_icon; }
