/*
 * Draws the program's icon and splash picture in code, so no image files are loaded. Both go
 * through drawn_image, which hands a graphics context over a transparent image to a drawing
 * function, and draw_icon serves both at different sizes. Separately, tq_xpm_picture turns an
 * image into the lines of an XPM picture and keeps both the text and the pointers to it.
 */
#include "app/frame/program_pictures.h"

#include <wx/dcmemory.h>
#include <wx/font.h>
#include <wx/graphics.h>
#include <wx/icon.h>
#include <wx/image.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <memory>

namespace {

struct unit_point {
    double x;
    double y;
};

// The three regions of the icon's map, in a unit square, lightest first.
const std::array<unit_point, 4> region_light = {{{0.18, 0.30}, {0.50, 0.18}, {0.55, 0.45}, {0.30, 0.55}}};
// Neighbouring regions repeat the same corners, so they meet without gaps; (0.55, 0.45) belongs to
// all three. A corner moved in one region has to be moved in the others that use it.
const std::array<unit_point, 4> region_middle = {{{0.50, 0.18}, {0.82, 0.28}, {0.78, 0.55}, {0.55, 0.45}}};
const std::array<unit_point, 5> region_dark = {{{0.30, 0.55}, {0.55, 0.45}, {0.78, 0.55}, {0.70, 0.82}, {0.35, 0.80}}};

const wxColour ground(30, 80, 110);

// Scales the unit-square corners to the icon: with side 40, a coordinate of 0.5 lies 20 from the
// edge. The outline uses whatever pen is current, so the caller sets it first.
template <std::size_t N>
void fill_region(wxGraphicsContext& gc, const std::array<unit_point, N>& region, double x, double y, double side,
                 const wxColour& colour) {
    wxGraphicsPath path = gc.CreatePath();
    path.MoveToPoint(x + region[0].x * side, y + region[0].y * side);
    for (std::size_t i = 1; i < N; ++i) path.AddLineToPoint(x + region[i].x * side, y + region[i].y * side);
    path.CloseSubpath();
    gc.SetBrush(wxBrush(colour));
    gc.FillPath(path);
    gc.StrokePath(path);
}

// The icon drawn in the square (x, y, side) of the context.
void draw_icon(wxGraphicsContext& gc, double x, double y, double side) {
    gc.SetPen(*wxTRANSPARENT_PEN);
    gc.SetBrush(wxBrush(ground));
    gc.DrawRoundedRectangle(x, y, side, side, side * 0.18);
    // The border grows with the icon but never falls below 1: side 128 gives 3, while side 32
    // gives 0 and is raised to 1.
    gc.SetPen(wxPen(*wxWHITE, std::max(1, static_cast<int>(side / 40))));
    fill_region(gc, region_light, x, y, side, wxColour(250, 225, 150));
    fill_region(gc, region_middle, x, y, side, wxColour(240, 150, 70));
    fill_region(gc, region_dark, x, y, side, wxColour(190, 50, 40));
}

// A transparent picture of the size, drawn by the function.
template <typename Draw>
wxImage drawn_image(int width, int height, Draw draw) {
    wxImage image(width, height);
    image.InitAlpha();
    // InitAlpha makes the image opaque, so the alpha is cleared by hand. Without a graphics
    // context the picture stays fully transparent.
    std::fill_n(image.GetAlpha(), static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    {
        // The drawing reaches the image when the context is flushed or destroyed, so the context
        // must be gone before the image is returned.
        std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(image));
        if (gc) {
            gc->SetAntialiasMode(wxANTIALIAS_DEFAULT);
            draw(*gc);
        }
    }
    return image;
}

}  // namespace

wxBitmap tq_program_icon(int side) {
    return wxBitmap(drawn_image(side, side, [side](wxGraphicsContext& gc) { draw_icon(gc, 0, 0, side); }));
}

wxIconBundle tq_program_icons() {
    wxIconBundle bundle;
    for (int side : {16, 32, 48, 128}) {
        wxIcon icon;
        icon.CopyFromBitmap(tq_program_icon(side));
        bundle.AddIcon(icon);
    }
    return bundle;
}

wxBitmap tq_splash_picture() {
    wxImage image = drawn_image(tq_splash_width, tq_splash_height, [](wxGraphicsContext& gc) {
        gc.SetPen(*wxTRANSPARENT_PEN);
        gc.SetBrush(gc.CreateLinearGradientBrush(0, 0, tq_splash_width, 0, *wxWHITE, wxColour(220, 232, 238)));
        gc.DrawRectangle(0, 0, tq_splash_width, tq_splash_height);
        draw_icon(gc, 12, 12, 76);
        wxFont title(wxFontInfo(26).Bold().Family(wxFONTFAMILY_SWISS));
        gc.SetFont(title, ground);
        gc.DrawText("Ostrel", 104, 16);
        wxFont version(wxFontInfo(11).Family(wxFONTFAMILY_SWISS));
        gc.SetFont(version, wxColour(90, 90, 90));
        gc.DrawText("5.6", 106, 66);
        gc.SetPen(wxPen(wxColour(180, 180, 180)));
        gc.StrokeLine(0, tq_splash_height - 1, tq_splash_width, tq_splash_height - 1);
    });
    return wxBitmap(image);
}

// Builds the XPM lines in their fixed order: the header, the colours, then one line for each pixel
// row. The rows are collected first because the header needs the final number of colours.
tq_xpm_picture::tq_xpm_picture(const wxImage& image) {
    const int width = image.GetWidth();
    const int height = image.GetHeight();
    const bool has_alpha = image.HasAlpha();
    // Every colour, rounded to 16 levels a channel, gets a two-character
    // code; a transparent pixel is "  ".
    static constexpr char alphabet[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ+-";
    std::map<unsigned, std::string> codes;
    std::vector<std::string> rows(static_cast<std::size_t>(height));
    bool transparent = false;
    for (int y = 0; y < height; ++y) {
        std::string& row = rows[static_cast<std::size_t>(y)];
        row.reserve(static_cast<std::size_t>(width) * 2);
        for (int x = 0; x < width; ++x) {
            // XPM has no partial transparency: alpha 127 becomes transparent, alpha 128 keeps its
            // colour and counts as opaque.
            if (has_alpha && image.GetAlpha(x, y) < 128) {
                transparent = true;
                row += "  ";
                continue;
            }
            // Four bits a channel are packed into one key: (250, 225, 150) gives 15, 14 and 9, so
            // 0xFE9. At most 4096 keys exist, exactly as many as two characters out of 64 can
            // name.
            const unsigned key = (static_cast<unsigned>(image.GetRed(x, y)) >> 4) << 8 |
                                 (static_cast<unsigned>(image.GetGreen(x, y)) >> 4) << 4 |
                                 static_cast<unsigned>(image.GetBlue(x, y)) >> 4;
            auto [at, added] = codes.try_emplace(key);
            if (added) {
                // The code is the running number in base 64: number 70 is 1 and 6, so "16". The
                // alphabet has no space, so no colour can collide with the transparent code.
                const std::size_t n = codes.size() - 1;
                at->second = {alphabet[n / 64], alphabet[n % 64]};
            }
            row += at->second;
        }
    }
    text_.push_back(std::to_string(width) + " " + std::to_string(height) + " " +
                    std::to_string(codes.size() + (transparent ? 1 : 0)) + " 2");
    if (transparent) text_.emplace_back("   c None");
    for (const auto& [key, code] : codes) {
        char colour[32];
        // Multiplying by 17 spreads 0 to 15 over 0 to 255, so 0xFE9 is written as "#FFEE99". The
        // map runs in key order, not code order, which is fine as each line carries its own code.
        const unsigned r = (key >> 8) * 17;
        const unsigned g = ((key >> 4) & 15) * 17;
        const unsigned b = (key & 15) * 17;
        std::snprintf(colour, sizeof colour, "#%02X%02X%02X", r, g, b);
        text_.push_back(code + " c " + colour);
    }
    for (std::string& row : rows) text_.push_back(std::move(row));
    // Pointers are taken only once text_ is complete, because a later push_back could move the
    // strings and leave them dangling.
    for (const std::string& line : text_) pointers_.push_back(line.c_str());
}
