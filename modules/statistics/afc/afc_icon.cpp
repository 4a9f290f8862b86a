// The correspondence analysis module's picture on its diagram icon:
// two crossing axes, a red cloud of individuals and blue squares of
// modalities among them.

#include "modules/statistics/afc/mod_afc.h"

namespace {

const char* const afc_icon[] = {
    "24 24 4 1",
    ". c None",
    "# c #303030",
    "r c #D02020",
    "b c #1F3FBF",
    "........................",
    "...........#............",
    "...........#.....bb.....",
    "...........#.....bb.....",
    "..bb.......#............",
    "..bb.......#..rr........",
    "...........#..rr....bb..",
    ".......rr..#........bb..",
    ".......rr..#......rr....",
    "...........#......rr....",
    "...rr......#............",
    "...rr....rr#..........bb",
    "########################",
    "......rr...#..........bb",
    "......rr...#......rr....",
    "...........#..rr..rr....",
    "..rr.......#..rr........",
    "..rr..bb...#.......rr...",
    "......bb...#.......rr...",
    "...........#............",
    "...........#....bb......",
    "...........#....bb......",
    "...........#............",
    "........................",
};

}  // namespace

const char* const* tq_mod_afc::icon_picture() { return afc_icon; }
