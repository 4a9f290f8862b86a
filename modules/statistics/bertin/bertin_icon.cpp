// The Bertin matrix module's picture on its diagram icon: a small matrix of
// blue and red bars with one group boundary.

#include "modules/statistics/bertin/mod_bertin.h"

namespace {

const char* const bertin_icon[] = {
    "24 24 4 1",
    ". c None",
    "# c #303030",
    "r c #D02020",
    "b c #1F3FBF",
    "........................",
    "........................",
    "............#...........",
    "..r.........#...........",
    "..r..r......#...r.......",
    "..b..r..b...#...r..b....",
    "..b..b..b...#..bb..b..b.",
    "..b..b..b...#..bb..b..b.",
    "........................",
    "............#...........",
    ".......r....#...........",
    "....r..r....#.......r...",
    "..b.r..b..b.#..b....r...",
    "..b.b..b..b.#..b..b.b...",
    "..b.b..b..b.#..b..b.b...",
    "........................",
    "............#...........",
    "..r.........#......r....",
    "..r..r......#..r...r....",
    "..b..b..b...#..b...b..b.",
    "..b..b..b...#..b...b..b.",
    "..b..b..b...#..b...b..b.",
    "............#...........",
    "........................",
};

}  // namespace

const char* const* tq_mod_bertin::icon_picture() { return bertin_icon; }
