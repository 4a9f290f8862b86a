// The winner module's picture on its diagram icon: three columns on a base
// line, the tallest one red and marked by a small star above it.

#include "modules/spatial/winner/mod_winner.h"

namespace {

const char* const winner_icon[] = {
    "24 24 4 1",
    ". c None",
    "# c #303030",
    "r c #D02020",
    "b c #1F3FBF",
    "........................",
    "...........#............",
    "..........###...........",
    ".........#####..........",
    "...........#............",
    "..........rrrr..........",
    "..........rrrr..........",
    "..........rrrr..........",
    "..........rrrr..........",
    "..........rrrr..........",
    "..........rrrr...bbbb...",
    "..........rrrr...bbbb...",
    "...bbbb...rrrr...bbbb...",
    "...bbbb...rrrr...bbbb...",
    "...bbbb...rrrr...bbbb...",
    "...bbbb...rrrr...bbbb...",
    "...bbbb...rrrr...bbbb...",
    "...bbbb...rrrr...bbbb...",
    "...bbbb...rrrr...bbbb...",
    "...bbbb...rrrr...bbbb...",
    "...bbbb...rrrr...bbbb...",
    ".######################.",
    "........................",
    "........................",
};

}  // namespace

const char* const* tq_mod_winner::icon_picture() { return winner_icon; }
