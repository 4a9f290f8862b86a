// The screen picture of a test page: the page drawn through the screen
// device on a white memory bitmap, as a window draws it. Needs the toolkit
// started (the GUI test programs start it); `screen_picture` answers false
// when the image cannot be made.
#pragma once

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include <cstdint>

#include "base/graphics/image.h"
#include "geometry/screen/wx_screen_device.h"
#include "tests/geometry/device_harness.h"

inline wxImage screen_image(device_page& page) {
    wxBitmap bitmap(page.width(), page.height(), 24);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        kel_wx_screen_device device(dc);
        page.draw_screen(device);
    }
    return bitmap.ConvertToImage();
}

[[nodiscard]] inline bool screen_picture(device_page& page, kel_image& out) {
    const wxImage image = screen_image(page);
    if (!out.create(true, static_cast<std::uint16_t>(page.width()), static_cast<std::uint16_t>(page.height())))
        return false;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            out.set_pixel(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), image.GetRed(x, y),
                          image.GetGreen(x, y), image.GetBlue(x, y));
    return true;
}
