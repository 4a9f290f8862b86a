// The screen device over a toolkit device context, on the virtual display:
// the fixture page drawn on a memory bitmap against the raster device, and
// the polygon clip that patterns are drawn under.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/init.h>

#include <cstdlib>
#include <filesystem>

#include "base/graphics/color.h"
#include "base/graphics/image.h"
#include "base/text/charset_tables.h"
#include "base/text/intern.h"
#include "geometry/screen/wx_screen_device.h"
#include "tests/geometry/device_harness.h"
#include "tests/geometry/devices/nc_page.h"
#include "tests/geometry/screen_harness.h"
#include "tests/support/scratch_folder.h"

namespace {

TEST(ScreenDevice, FixturePageMatchesTheRasterDevice) {
    device_page page(nc_page::world(), 920, 310);
    const auto objects = nc_page::make_objects();
    page.add_layer(std::vector<kel_vect_object*>(objects.begin(), objects.end()));
    kel_image raster, screen;
    ASSERT_TRUE(page.render_raster(raster));
    ASSERT_TRUE(screen_picture(page, screen));
    if (const char* folder = std::getenv("OSTREL_KEEP_RENDERS")) {
        EXPECT_TRUE(screen.save_png((std::filesystem::path(folder) / "nc_screen.png").string()));
    }
    // The screen truncates where the raster rounds, smooths its edges, and
    // starts hatches and gradients by its own rules: compared by 16 x 16
    // blocks, at most 1 % more than 40 apart in a channel's mean.
    const raster_difference d = compare_rasters(raster, screen, 16, 40);
    ASSERT_TRUE(d.same_size);
    EXPECT_LT(d.block_share, 0.01) << "worst block " << d.worst_block;
    EXPECT_LT(d.pixel_share, 0.15);
}

TEST(ScreenDevice, PatternsStayInsideTheClipWhichIsThenLifted) {
    device_page page(kel_bounds({0, 0, 0}, {100, 100, 0}), 100, 100);
    kel_vpoly* tri = kel_create<kel_vpoly>();
    for (auto [x, y] : {std::pair{10.0, 10.0}, {90.0, 10.0}, {10.0, 90.0}, {10.0, 10.0}})
        ASSERT_TRUE(tri->add_point({x, y, 0}));
    auto h = kel_make<kel_ghatch>();
    h->add_line1(3);
    h->add_line1(2);
    tri->set_hatch(0, 0, h->desc_list1, h->desc_list2, 0);
    tri->set_fill_color(kel_color_blue);
    page.add_layer({tri});

    wxBitmap bitmap(100, 100, 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    {
        kel_wx_screen_device device(dc);
        page.draw_screen(device);
        // After the drawing the clip is gone: a rectangle over the whole
        // bitmap paints everywhere.
        device.set_pen(kel_screen_pen::none());
        device.set_brush(kel_screen_brush::of({255, 0, 0}));
        device.draw_rectangle(90, 0, 10, 10);
    }
    dc.SelectObject(wxNullBitmap);
    const wxImage image = bitmap.ConvertToImage();
    int inside = 0, outside = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 85; ++x) {
            const bool blue = image.GetBlue(x, y) > 200 && image.GetRed(x, y) < 80;
            const double wx = x + 0.5, wy = 100 - (y + 0.5);  // the screen's y is turned down
            if (wx > 12 && wy > 12 && wx + wy < 98) inside += blue;
            if (wx < 8 || wy < 8 || wx + wy > 102) outside += blue;
        }
    EXPECT_EQ(outside, 0);
    EXPECT_GT(inside, 800);
    EXPECT_EQ(image.GetRed(95, 5), 255) << "the rectangle outside the polygon is painted";
    EXPECT_EQ(image.GetGreen(95, 5), 0);
}

}  // namespace
