// The pictures of the melting modules on their diagram icons: for the
// isolines, nested smooth zones over a grid; for the melt, three polygons
// of one colour running into one.

#include "modules/spatial/melt/mod_groupsurf.h"
#include "modules/spatial/melt/mod_isolin.h"

namespace {

// An XPM picture: the first string gives width 24, height 24, 5 colours and 1 character per pixel.
// Exactly five colour strings and then 24 rows of 24 characters have to follow, so a colour or row
// added or removed means changing these numbers too. The colour None marks transparent pixels.
const char* const isolin_icon[] = {
    "24 24 5 1",
    ". c None",
    "# c #303030",
    "a c #F2D8A0",
    "b c #E0902E",
    "c c #A8401C",
    "........................",
    ".######################.",
    ".#aaaaaaaaaaaaaaaaaaaa#.",
    ".#aaaaaaaaaaaaaaaaaaaa#.",
    ".#aaaaabbbbbbbbbaaaaaa#.",
    ".#aaabbbbbbbbbbbbbaaaa#.",
    ".#aabbbbbbbbbbbbbbbaaa#.",
    ".#aabbbbbcccccbbbbbbaa#.",
    ".#abbbbcccccccccbbbbaa#.",
    ".#abbbcccccccccccbbbaa#.",
    ".#abbbccccccccccccbbaa#.",
    ".#abbbcccccccccccbbbaa#.",
    ".#abbbbccccccccbbbbbaa#.",
    ".#aabbbbbccccbbbbbbaaa#.",
    ".#aabbbbbbbbbbbbbbbaaa#.",
    ".#aaabbbbbbbbbbbbbaaaa#.",
    ".#aaaabbbbbbbbbbbaaaaa#.",
    ".#aaaaaabbbbbbbaaaaaaa#.",
    ".#aaaaaaaaaaaaaaaaaaaa#.",
    ".#aaaaaaaaaaaaaaaaaaaa#.",
    ".#aaaaaaaaaaaaaaaaaaaa#.",
    ".#aaaaaaaaaaaaaaaaaaaa#.",
    ".######################.",
    "........................",
};

// Same layout with 4 colours: the light shade l fills the separate polygons above the arrow, and
// the darker g fills the single outline below it.
const char* const groupsurf_icon[] = {
    "24 24 4 1",
    ". c None",
    "# c #303030",
    "g c #5FA04F",
    "l c #BFE0A8",
    "........................",
    "..#######...............",
    "..#lllll#...............",
    "..#lllll#######.........",
    "..#lllll#lllll#.........",
    "..#lllll#lllll#.........",
    "..#######lllll#.........",
    "......#lllll###.........",
    "......#lllll#...........",
    "......#######...........",
    "...........##...........",
    "..........####..........",
    ".........######.........",
    "...........##...........",
    "...#############........",
    "...#ggggggggggg#........",
    "...#ggggggggggg######...",
    "...#gggggggggggggggg#...",
    "...#gggggggggggggggg#...",
    "...######gggggggggg#....",
    "........#gggggggggg#....",
    "........############....",
    "........................",
    "........................",
};

}  // namespace

// The array has static storage, so the returned pointer stays valid for the whole run and the
// caller must not free it.
const char* const* tq_mod_isolin::icon_picture() { return isolin_icon; }
const char* const* tq_mod_groupsurf::icon_picture() { return groupsurf_icon; }
