// The pictures of the pole modules' diagram icons.

#include "modules/spatial/poles/mod_polar.h"
#include "modules/spatial/poles/mod_select.h"

namespace {

const char* const select_icon[] = {
    "24 24 4 1",
    ". c None",
    "# c #303030",
    "a c #DFDFDF",
    "r c #CF2F2F",
    "........................",
    "..####################..",
    "..#aaaaaaaaaaaaaaaaaa#..",
    "..#aaaaaaaaaaaaaaaaaa#..",
    "..#aarraaaaaaaaaaaaaa#..",
    "..#arrrraaaaaaaaaaaaa#..",
    "..#arrrraaaaaaaarraaa#..",
    "..#aarraaaaaaaarrrraa#..",
    "..#aaaaaaaaaaaarrrraa#..",
    "..#aaaaaaaaaaaaarraaa#..",
    "..#aaaaaaaaaaaaaaaaaa#..",
    "..#aaaaaaaaaaaaaaaaaa#..",
    "..#aaaaaaaarraaaaaaaa#..",
    "..#aaaaaaarrrraaaaaaa#..",
    "..#aaaaaaarrrraaaaaaa#..",
    "..#aaaaaaaarraaaaaaaa#..",
    "..#aaaaaaaaaaaaaaaaaa#..",
    "..#aaaaaaaaaaaaaaaaaa#..",
    "..#aaaaaaaaaaaaaaaaaa#..",
    "..#aaaaaaaaaaaaaaaaaa#..",
    "..#aaaaaaaaaaaaaaaaaa#..",
    "..####################..",
    "........................",
    "........................",
};

const char* const polar_icon[] = {
    "24 24 5 1",
    ". c None",
    "# c #303030",
    "a c #9FBFEF",
    "b c #EFBF6F",
    "r c #CF2F2F",
    "........................",
    "..####################..",
    "..#aaaaaaaaa#bbbbbbbb#..",
    "..#aaaaaaaaa#bbbbbbbb#..",
    "..#aaaaaaaaa#bbbbbbbb#..",
    "..#aaarraaaa#bbbbbbbb#..",
    "..#aarrrraaa#bbbrrbbb#..",
    "..#aarrrraaa#bbrrrrbb#..",
    "..#aaarraaaa#bbrrrrbb#..",
    "..#aaaaaaaaa#bbbrrbbb#..",
    "..#aaaaaaaaa#bbbbbbbb#..",
    "..#aaaaaaaaa#bbbbbbbb#..",
    "..#aaaaaaaaaa#bbbbbbb#..",
    "..#aaaaaaaaaa#bbbbbbb#..",
    "..#aaaaaaaaaaa#bbbbbb#..",
    "..#aaaaaaaaaaa#bbbbbb#..",
    "..#aaaaaaaaaaaa#bbbbb#..",
    "..#aaaaaaaaaaaa#bbbbb#..",
    "..#aaaaaaaaaaaa#bbbbb#..",
    "..#aaaaaaaaaaaa#bbbbb#..",
    "..#aaaaaaaaaaaa#bbbbb#..",
    "..####################..",
    "........................",
    "........................",
};

}  // namespace

const char* const* tq_mod_select::icon_picture() { return select_icon; }
const char* const* tq_mod_polar::icon_picture() { return polar_icon; }
