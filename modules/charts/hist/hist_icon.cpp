// The histogram module's icon: a light grey window frame holding four
// vertical bars, orange, dark blue, green and grey.
#include "modules/charts/hist/mod_hist.h"

// Returns the module's icon as an XPM image held in memory: one header string, seven colour
// strings, twenty-four pixel rows and a closing null pointer. The array is static and constant, so
// each call gives the same pointer, which stays valid for the whole run; a caller must neither
// free it nor write to it.
const char* const* tq_mod_hist::icon_picture() {
    // The header gives width, height, number of colours and characters per pixel. With 24 pixels
    // at two characters each, a row must be 48 characters long, and an added colour or row has to
    // be counted in the header too. A bar six characters wide is therefore three pixels. The bars
    // end on the same row, so their heights are 12, 15, 7 and 8 pixels from left to right. The key
    // of two blanks is transparent and cuts one pixel from each corner.
    static const char* const picture[] = {"24 24 7 2",
                                          "   c None",
                                          ".. c #C8C8C8",
                                          "ww c #FFFFFF",
                                          "oo c #F08C1E",
                                          "bb c #1E2D82",
                                          "gg c #2EA03C",
                                          "dd c #8C8C8C",
                                          "  ............................................  ",
                                          "................................................",
                                          "....wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww....",
                                          "....wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww....",
                                          "....wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww....",
                                          "....wwwwwwwwwwwwwwbbbbbbwwwwwwwwwwwwwwwwwwww....",
                                          "....wwwwwwwwwwwwwwbbbbbbwwwwwwwwwwwwwwwwwwww....",
                                          "....wwwwwwwwwwwwwwbbbbbbwwwwwwwwwwwwwwwwwwww....",
                                          "....wwwwoooooowwwwbbbbbbwwwwwwwwwwwwwwwwwwww....",
                                          "....wwwwoooooowwwwbbbbbbwwwwwwwwwwwwwwwwwwww....",
                                          "....wwwwoooooowwwwbbbbbbwwwwwwwwwwwwwwwwwwww....",
                                          "....wwwwoooooowwwwbbbbbbwwwwwwwwwwwwwwwwwwww....",
                                          "....wwwwoooooowwwwbbbbbbwwwwwwwwwwwwddddddww....",
                                          "....wwwwoooooowwwwbbbbbbwwggggggwwwwddddddww....",
                                          "....wwwwoooooowwwwbbbbbbwwggggggwwwwddddddww....",
                                          "....wwwwoooooowwwwbbbbbbwwggggggwwwwddddddww....",
                                          "....wwwwoooooowwwwbbbbbbwwggggggwwwwddddddww....",
                                          "....wwwwoooooowwwwbbbbbbwwggggggwwwwddddddww....",
                                          "....wwwwoooooowwwwbbbbbbwwggggggwwwwddddddww....",
                                          "....wwwwoooooowwwwbbbbbbwwggggggwwwwddddddww....",
                                          "....wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww....",
                                          "....wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww....",
                                          "................................................",
                                          "  ............................................  ",
                                          nullptr};
    return picture;
}
