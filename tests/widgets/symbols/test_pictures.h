// Picture files for the symbol tests, written by the toolkit's own image
// handlers (PNG, JPEG, BMP) and by ImageMagick (GIF, which the toolkit
// writes only from a palette): one colour all over, optionally with its
// left half fully transparent (PNG).
#pragma once

#include <wx/image.h>

#include <cstdlib>
#include <string>

namespace widgets_test {

inline bool write_picture(const std::string& path, int width, int height, const wxColour& colour,
                          wxBitmapType type = wxBITMAP_TYPE_PNG, bool left_half_transparent = false) {
    wxImage image(width, height, false);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.SetRGB(x, y, colour.Red(), colour.Green(), colour.Blue());
    if (left_half_transparent) {
        image.SetAlpha();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) image.SetAlpha(x, y, x < width / 2 ? 0 : 255);
    }
    if (type == wxBITMAP_TYPE_GIF) {
        const std::string command = "convert -size " + std::to_string(width) + "x" + std::to_string(height) +
                                    " 'xc:rgb(" + std::to_string(colour.Red()) + "," + std::to_string(colour.Green()) +
                                    "," + std::to_string(colour.Blue()) + ")' '" + path + "'";
        return std::system(command.c_str()) == 0;
    }
    if (type == wxBITMAP_TYPE_JPEG) image.SetOption(wxIMAGE_OPTION_QUALITY, 95);
    return image.SaveFile(wxString::FromUTF8(path), type);
}

}  // namespace widgets_test
