// The picture of the site-location simulation's diagram icon: two red
// catchment circles around green sites on a brown potential.

#include "modules/spatial/siting/mod_agaft.h"

namespace {

// An XPM picture. Its first string promises 24 columns, 24 rows, 5 colours and 1 character per
// pixel, so five colour strings and then 24 rows of 24 characters have to follow; adding a row or
// a colour means changing that string too.
const char* const agaft_icon[] = {
    "24 24 5 1",
    ". c None",
    "a c #F5E6D6",
    "b c #D9B38C",
    "r c #FF0000",
    "g c #008F00",
    "........................",
    "..aaaaaaaaaaaaaaaaaaaa..",
    "..aaaarrrrraaaaaaaaaaa..",
    "..aaarbbbbbraaaaaaaaaa..",
    "..aarbbbbbbbraaaaaaaaa..",
    "..arbbbbbbbbbraaaaaaaa..",
    "..arbbbbgbbbbraaaaaaaa..",
    "..arbbbgggbbbraaaaaaaa..",
    "..arbbbbgbbbbraaaaaaaa..",
    "..arbbbbbbbbbrarrrrraa..",
    "..aarbbbbbbbrarbbbbbra..",
    "..aaarbbbbbrarbbbbbbbr..",
    "..aaaarrrrrarbbbgbbbbr..",
    "..aaaaaaaaaaarbbgggbbbr.",
    "..aaaaaaaaaaarbbbgbbbbr.",
    "..aaaaaaaaaaarbbbbbbbbr.",
    "..aaaaaaaaaaaarbbbbbbr..",
    "..aaaaaaaaaaaaarbbbbra..",
    "..aaaaaaaaaaaaaarrrraa..",
    "..aaaaaaaaaaaaaaaaaaaa..",
    "........................",
    "........................",
    "........................",
    "........................",
};

}  // namespace

// Gives out the static array itself: it lives as long as the program and is not the caller's to
// free.
const char* const* tq_mod_agaft::icon_picture() { return agaft_icon; }
