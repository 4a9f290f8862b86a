// The colouring module's picture on its diagram icon: a small map of five
// territories in four colours, no two neighbours alike, outlined in grey.

#include "modules/operations/color/mod_color.h"

namespace {

const char* const color_icon[] = {
    "24 24 6 1",
    ". c None",
    "# c #404040",
    "a c #E06060",
    "b c #60A0E0",
    "c c #70C070",
    "d c #F0D050",
    "........................",
    ".######################.",
    ".#aaaaaaaa#bbbbbbbbbbb#.",
    ".#aaaaaaaa#bbbbbbbbbbb#.",
    ".#aaaaaaaa#bbbbbbbbbbb#.",
    ".#aaaaaaaa#bbbbbbbbbbb#.",
    ".#aaaaaaaa#bbbbbbbbbbb#.",
    ".#aaaaaaaa#####bbbbbbb#.",
    ".#aaaaaaaa#cccc#bbbbbb#.",
    ".#aaaaaaaa#cccc#bbbbbb#.",
    ".##########cccc########.",
    ".#dddddddd#cccc#aaaaaa#.",
    ".#dddddddd#cccc#aaaaaa#.",
    ".#dddddddd#cccc#aaaaaa#.",
    ".#dddddddd#cccc#aaaaaa#.",
    ".#dddddddd#cccc#aaaaaa#.",
    ".#dddddddd######aaaaaa#.",
    ".#ddddddddddddd#aaaaaa#.",
    ".#ddddddddddddd#aaaaaa#.",
    ".#ddddddddddddd#aaaaaa#.",
    ".#ddddddddddddd#aaaaaa#.",
    ".######################.",
    "........................",
    "........................",
};

}  // namespace

const char* const* tq_mod_color::icon_picture() { return color_icon; }
