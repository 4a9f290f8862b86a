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
#include "tests/geometry/screen_harness.h"

namespace {

TEST(FiguresScreen, PageMatchesTheRasterDevice) {
    device_page page(figures_page::world(), figures_page::width, figures_page::height);
    page.add_layer(figures_page::make_objects());
    kel_image raster, screen;
    ASSERT_TRUE(page.render_raster(raster));
    ASSERT_TRUE(screen_picture(page, screen));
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
