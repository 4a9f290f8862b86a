// The picture of the sector grouping module's diagram icon: three sectors,
// each around its pole.

#include "modules/spatial/sectors/mod_weight.h"

namespace {

// An XPM picture. The first string gives 24 columns, 24 rows, 5 colours and 1 character per pixel,
// so 5 colour strings and 24 rows of 24 characters must follow, 30 strings in all. The dot is
// transparent.
const char* const weight_icon[] = {
    "24 24 5 1",
    ". c None",
    "# c #303030",
    "a c #9FBFEF",
    "b c #EFCF8F",
    "c c #AFDF9F",
    "........................",
    ".######################.",
    ".#aaaaaaaaa#bbbbbbbbbb#.",
    ".#aaaaaaaaa#bbbbbbbbbb#.",
    ".#aaaaaaaaa#bbbbbbbbbb#.",
    ".#aaaaaaaaa#bbbbbbbbbb#.",
    ".#aaaa##aaa#bbbb##bbbb#.",
    ".#aaaa##aaa#bbbb##bbbb#.",
    ".#aaaaaaaaa#bbbbbbbbbb#.",
    ".#aaaaaaaaa#bbbbbbbbbb#.",
    ".#aaaaaaaaa#bbbbbbbbbb#.",
    ".#aaaaaaaaa#bbbbbbbbbb#.",
    ".#aaaaaaaaa############.",
    ".#aaaaaaaaa#cccccccccc#.",
    ".#aaaaaaaaa#cccccccccc#.",
    ".#aaaaaaaaa#cccccccccc#.",
    ".#aaaaaaaaa#cccc##cccc#.",
    ".#aaaaaaaaa#cccc##cccc#.",
    ".#aaaaaaaaa#cccccccccc#.",
    ".#aaaaaaaaa#cccccccccc#.",
    ".#aaaaaaaaa#cccccccccc#.",
    ".#aaaaaaaaa#cccccccccc#.",
    ".######################.",
    "........................",
};

}  // namespace

// Hands out the static array itself, which lives as long as the program; the caller must not free
// it.
const char* const* tq_mod_weight::icon_picture() { return weight_icon; }
