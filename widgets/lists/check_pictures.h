// The two check-state pictures of kel_listdrop's rows, 12 x 12: index 0
// the unchecked box, index 1 the checked box.
#pragma once

namespace kel_check_pictures {

inline const char* const unchecked_xpm[] = {
    "12 12 3 1",    ". c None",     "# c #404040",  "w c #FFFFFF",  "............", ".##########.",
    ".#wwwwwwww#.", ".#wwwwwwww#.", ".#wwwwwwww#.", ".#wwwwwwww#.", ".#wwwwwwww#.", ".#wwwwwwww#.",
    ".#wwwwwwww#.", ".#wwwwwwww#.", ".##########.", "............",
};

inline const char* const checked_xpm[] = {
    "12 12 4 1",    ". c None",     "# c #404040",  "w c #FFFFFF",  "k c #000000",  "............",
    ".##########.", ".#wwwwwwwk#.", ".#wwwwwwkk#.", ".#wwwwwkkw#.", ".#kwwwkkww#.", ".#kkwkkwww#.",
    ".#wkkkwwww#.", ".#wwkwwwww#.", ".#wwwwwwww#.", ".##########.", "............",
};

}  // namespace kel_check_pictures
