// The trade area module's picture on its diagram icon: two poles, red and
// blue, each with the ring of its reach, over zones shared between them.

#include "modules/spatial/tradearea/mod_tradearea.h"

namespace {

const char* const tradearea_icon[] = {
    "24 24 5 1",
    ". c None",
    "# c #303030",
    "r c #D02020",
    "b c #1F3FBF",
    "g c #DFDFDF",
    "........................",
    "........................",
    "....#######.............",
    "...#ggggggg#............",
    "..#ggggggggg#...........",
    ".#ggggggggggg#######....",
    ".#gggggrrgggg#ggggggg#..",
    ".#ggggrrrrggg#gggggggg#.",
    ".#ggggrrrrgg#ggggggggg#.",
    ".#gggggrrggg#ggggggggg#.",
    ".#gggggggggg#gggggggggg#",
    "..#ggggggggg#gggggggggg#",
    "...#ggggggg#ggggbbggggg#",
    "....#######gggggbbbbggg#",
    "..........#ggggbbbbgggg#",
    "..........#gggggbbggggg#",
    "..........#ggggggggggg#.",
    "...........#gggggggggg#.",
    "............#gggggggg#..",
    ".............########...",
    "........................",
    "........................",
    "........................",
    "........................",
};

}  // namespace

const char* const* tq_mod_tradearea::icon_picture() { return tradearea_icon; }
