// The principal component analysis module's picture on its diagram icon:
// two crossing axes, a red cloud of individuals along the first one and
// two blue variable arrows.

#include "modules/statistics/acp/mod_acp.h"

namespace {

const char* const acp_icon[] = {
    "24 24 4 1",
    ". c None",
    "# c #303030",
    "r c #D02020",
    "b c #1F3FBF",
    "........................",
    "...........#............",
    "...........#.........b..",
    "...........#........b...",
    "...........#.......b....",
    "...........#......b.....",
    "...........#.....b......",
    ".......rr..#....b.......",
    ".......rr..#...b..rr....",
    "...........#..b...rr....",
    "...rr......#.b..........",
    "...rr....rr#b.....rr....",
    "########################",
    "......rr...#bbbbbbbbbbb.",
    "......rr...#......rr....",
    "...........#..rr..rr....",
    "..rr.......#..rr........",
    "..rr.......#.......rr...",
    "...........#.......rr...",
    "...........#............",
    "...........#............",
    "...........#............",
    "...........#............",
    "........................",
};

}  // namespace

const char* const* tq_mod_acp::icon_picture() { return acp_icon; }
