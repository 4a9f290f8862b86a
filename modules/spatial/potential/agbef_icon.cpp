// The picture of the potential analysis module's diagram icon: shades of
// brown rising towards a blue network.

#include "modules/spatial/potential/mod_agbef.h"

namespace {

// An in-memory XPM picture: the first string gives 24 columns, 24 rows, 6 colours and one
// character per pixel, so six colour strings and then 24 pixel rows must follow. A change in size
// or palette has to be made in that header string as well.
const char* const agbef_icon[] = {
    "24 24 6 1",
    ". c None",
    "a c #F5E6D6",
    "b c #D9B38C",
    "c c #A8703A",
    "d c #5C3310",
    "e c #0000FF",
    "........................",
    "..aaaaaaaaaaaaaaaaaaaa..",
    "..aaaaaaaaaaaaaaaaaaaa..",
    "..aaaabbbbbbbbbbbbaaaa..",
    "..aaabbbbbbbbbbbbbbaaa..",
    "..aabbbbccccccccbbbbaa..",
    "..aabbbccccccccccbbbaa..",
    "..aabbccccddddccccbbaa..",
    "..aabbcccddddddcccbbaa..",
    "..aabbccdddeeddddccbaa..",
    "..aabbccddeeeedddccbaa..",
    "..aabbccddeeeedddccbaa..",
    "..aabbcccddeeddddccbaa..",
    "..aabbcccdddddddcccbaa..",
    "..aabbbcccddddccccbbaa..",
    "..aabbbbccccccccbbbbaa..",
    "..aaabbbbbccccbbbbbaaa..",
    "..aaaabbbbbbbbbbbbaaaa..",
    "..aaaaaabbbbbbbbaaaaaa..",
    "..aaaaaaaaaaaaaaaaaaaa..",
    "..aaaaaaaaaaaaaaaaaaaa..",
    "........................",
    "........................",
    "........................",
};

}  // namespace

// The array has static storage, so the pointer stays valid and is not to be freed.
const char* const* tq_mod_agbef::icon_picture() { return agbef_icon; }
