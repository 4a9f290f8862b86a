// The display server's copy of the back buffer, painted onto a cairo
// context with a clip: the buffer lands inside the clip only, and what a
// paint draws over the buffer is composed within the clip's box at the
// right place (a window painted without the toolkit's double buffer gets
// such partial paints when part of it is uncovered).
#include <gtest/gtest.h>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include <functional>
#include <string>

#include "view/map_view_events/server_copy.h"

namespace {

constexpr int width = 64, height = 48;

// Every pixel of the buffer differs from its neighbours.
wxBitmap patterned_buffer() {
    wxImage image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.SetRGB(x, y, static_cast<unsigned char>(x * 3 + 1), static_cast<unsigned char>(y * 5 + 2), 77);
    return wxBitmap(image, 24);
}

wxBitmap blue_target() {
    wxBitmap target(width, height, 24);
    wxMemoryDC dc(target);
    dc.SetBackground(wxBrush(wxColour(0, 0, 255)));
    dc.Clear();
    return target;
}

TEST(ServerCopy, PaintsTheBufferAndWhatGoesOverItWithinTheClipOnly) {
    const wxBitmap buffer = patterned_buffer();
    const wxImage pattern = buffer.ConvertToImage();
    const wxRect clip(10, 8, 30, 20);
    const wxRect black(20, 12, 40, 30);
    // A solid black rectangle without a pen: whole pixels, no antialiased
    // edge.
    const std::function<void(wxDC&)> over = [&](wxDC& dc) {
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(*wxBLACK_BRUSH);
        dc.DrawRectangle(black);
    };
    for (const bool with_over : {false, true}) {
        SCOPED_TRACE(with_over ? "with a figure over it" : "the buffer alone");
        wxBitmap target = blue_target();
        kel_server_copy copy;
        {
            wxMemoryDC dc(target);
            dc.SetClippingRegion(clip);
            ASSERT_TRUE(with_over ? copy.paint(dc, buffer, over) : copy.paint(dc, buffer));
        }
        const wxImage shown = target.ConvertToImage();
        int wrong = 0;
        std::string first;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                unsigned char r = 0, g = 0, b = 255;
                if (clip.Contains(x, y)) {
                    if (with_over && black.Contains(x, y))
                        b = 0;
                    else
                        r = pattern.GetRed(x, y), g = pattern.GetGreen(x, y), b = pattern.GetBlue(x, y);
                }
                if (shown.GetRed(x, y) != r || shown.GetGreen(x, y) != g || shown.GetBlue(x, y) != b) {
                    if (!wrong++) first = std::to_string(x) + ", " + std::to_string(y);
                }
            }
        EXPECT_EQ(wrong, 0) << "first at " << first;
        EXPECT_EQ(copy.uploaded_pixels(), std::uint64_t(width) * height) << "the whole buffer sent once";
    }
}

}  // namespace
