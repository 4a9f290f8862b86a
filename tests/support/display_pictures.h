// Pictures as the display shows them: the whole virtual display taken by
// ImageMagick's `import`, and whether a window shows the whole of a
// picture it was given (a button's, say) rather than part of it.
#pragma once

#include <unistd.h>
#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/window.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace test_gui {

// The whole display as ImageMagick's `import` takes it (an invalid image
// when it cannot).
inline wxImage display_image() {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("ostrel_display_" + std::to_string(::getpid()) + ".png");
    wxImage shot;
    if (std::system(("import -window root '" + file.string() + "' >/dev/null 2>&1").c_str()) == 0)
        (void)shot.LoadFile(file.string(), wxBITMAP_TYPE_PNG);
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    return shot;
}

// Whether the display shows the whole picture inside the window: at some
// place of the window's area every opaque pixel of the picture shows in
// its colour (8 per channel allowed); the pixels it blends with the ground
// are not looked at.
inline bool shows_whole_picture(const wxImage& display, const wxWindow* window, const wxBitmap& picture) {
    const wxImage source = picture.ConvertToImage();
    const wxRect area = window->GetScreenRect();
    if (!display.IsOk() || !source.IsOk() || !wxRect(0, 0, display.GetWidth(), display.GetHeight()).Contains(area))
        return false;
    auto same = [](int a, int b) { return std::abs(a - b) <= 8; };
    for (int top = area.y; top + source.GetHeight() <= area.GetBottom() + 1; ++top)
        for (int left = area.x; left + source.GetWidth() <= area.GetRight() + 1; ++left) {
            bool all = true;
            for (int y = 0; y < source.GetHeight() && all; ++y)
                for (int x = 0; x < source.GetWidth() && all; ++x) {
                    if (source.HasAlpha() && source.GetAlpha(x, y) < 255) continue;
                    all = same(display.GetRed(left + x, top + y), source.GetRed(x, y)) &&
                          same(display.GetGreen(left + x, top + y), source.GetGreen(x, y)) &&
                          same(display.GetBlue(left + x, top + y), source.GetBlue(x, y));
                }
            if (all) return true;
        }
    return false;
}

}  // namespace test_gui
