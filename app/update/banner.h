// The program's banner picture, 350 x 100 pixels, shown at the top of the
// update and licences dialogs: the program's title ("tq_title") in large
// bold letters on white above a coloured rule.
//
// GUI thread only.
#pragma once

#include <wx/bitmap.h>

inline constexpr int tq_banner_width = 350;
inline constexpr int tq_banner_height = 100;

wxBitmap tq_program_banner();
