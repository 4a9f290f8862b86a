// The built-in pictures of the page-composition panel: the three scale
// forms (102 x 34: a white card with a grey border and grey number marks
// above the drawing) and the decimal point between the precision fields
// (10 x 10, a black dot), looked up by their resource names. GUI thread
// only.
#pragma once

#include <wx/bitmap.h>

inline constexpr const char* tq_picture_scale1 = "../../../../develres/Lib_img/TOOLBAR/scale1.bmp";
inline constexpr const char* tq_picture_scale2 = "../../../../develres/Lib_img/TOOLBAR/scale2.bmp";
inline constexpr const char* tq_picture_scale3 = "../../../../develres/Lib_img/TOOLBAR/scale3.bmp";
inline constexpr const char* tq_picture_point = "../../../../develres/Lib_img/TOOLBAR/point.bmp";

// The picture of one of the names above; the null bitmap for any other.
wxBitmap tq_draw_picture(const char* name);
