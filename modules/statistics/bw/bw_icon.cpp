// The box-and-whiskers module's picture on its diagram icon: two box plots
// lying one above the other on a horizontal axis, each a blue box with its
// median, black whiskers and caps, the lower one with a red exception.

#include "modules/statistics/bw/mod_bw.h"

namespace {

const char* const bw_icon[] = {
    "24 24 4 1",
    ". c None",
    "# c #303030",
    "b c #3F6FD0",
    "r c #D03030",
    "........................",
    "........................",
    "........................",
    "...#...............#....",
    "...#....bbbbbbbbb..#....",
    "...#....b....#..b..#....",
    "...######....#..####....",
    "...#....b....#..b..#....",
    "...#....bbbbbbbbb..#....",
    "...#...............#....",
    "........................",
    "........................",
    ".....#...............#..",
    ".....#..bbbbbbbbbb...#..",
    ".r...#..b....#...b...#..",
    ".r...####....#...#####..",
    ".r...#..b....#...b...#..",
    ".....#..bbbbbbbbbb...#..",
    ".....#...............#..",
    "........................",
    "........................",
    "########################",
    "#.....#.....#.....#....#",
    "........................",
};

}  // namespace

const char* const* tq_mod_bw::icon_picture() { return bw_icon; }
