// The fixture page of rectangles, point symbols and arcs on the screen
// device over a toolkit device context (a memory bitmap on the virtual
// display), against the raster device.
#include <gtest/gtest.h>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include <cstdlib>
#include <filesystem>

#include "base/graphics/image.h"
#include "geometry/screen/wx_screen_device.h"
#include "tests/geometry/device_harness.h"
#include "tests/geometry/objects/figures_page.h"

namespace {

bool figures_on_screen(device_page& page, kel_image& out) {
    wxBitmap bitmap(page.width(), page.height(), 24);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        kel_wx_screen_device device(dc);
        page.draw_screen(device);
    }
    const wxImage image = bitmap.ConvertToImage();
    if (!out.create(true, static_cast<std::uint16_t>(page.width()), static_cast<std::uint16_t>(page.height())))
        return false;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            out.set_pixel(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), image.GetRed(x, y),
                          image.GetGreen(x, y), image.GetBlue(x, y));
    return true;
}

TEST(FiguresScreen, PageMatchesTheRasterDevice) {
    device_page page(figures_page::world(), figures_page::width, figures_page::height);
    page.add_layer(figures_page::make_objects());
    kel_image raster, screen;
    ASSERT_TRUE(page.render_raster(raster));
    ASSERT_TRUE(figures_on_screen(page, screen));
    if (const char* folder = std::getenv("OSTREL_KEEP_RENDERS")) {
        EXPECT_TRUE(screen.save_png((std::filesystem::path(folder) / "figures_screen.png").string()));
    }
    // The screen truncates where the raster rounds and smooths its edges:
    // by 16 x 16 blocks at most 2 % more than 40 apart in a channel's mean,
    // and at most 8 % of the pixels more than 64 apart.
    const raster_difference d = compare_rasters(raster, screen, 16, 40);
    ASSERT_TRUE(d.same_size);
    EXPECT_LT(d.block_share, 0.02) << "worst block " << d.worst_block;
    EXPECT_LT(d.pixel_share, 0.08);
}

}  // namespace
