// The program's own pictures, drawn in code at the sizes asked for: the
// frame icon (a map of three shaded regions on a dark rounded square), the
// icon bundle of the first frame (16, 32, 48 and 128 pixels) and the
// 350 x 100 splash picture that the splash window and the about box show.
// The about box takes its picture as XPM lines, so the splash picture is
// also given in that form.
//
// GUI thread only (the pictures are drawn with the toolkit).
#pragma once

#include <wx/bitmap.h>
#include <wx/iconbndl.h>

#include <string>
#include <vector>

// The program icon, side x side pixels.
wxBitmap tq_program_icon(int side);
// The four sizes of the first frame's icon bundle.
wxIconBundle tq_program_icons();

inline constexpr int tq_splash_width = 350;
inline constexpr int tq_splash_height = 100;
wxBitmap tq_splash_picture();

// A picture in XPM form: its lines live as long as the object, and
// lines() is what an XPM reader takes. Colours are rounded to 16 levels
// a channel, so a picture has at most 4,096 of them.
class tq_xpm_picture {
public:
    explicit tq_xpm_picture(const wxImage& image);
    const char* const* lines() const { return pointers_.data(); }

private:
    std::vector<std::string> text_;
    std::vector<const char*> pointers_;
};
