// The group fixture page on the screen device over a toolkit device context
// (a memory bitmap on the virtual display), against the raster device.
// The program's environment (screen_gui_test.cpp) starts the toolkit.
#include <gtest/gtest.h>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include <cstdlib>
#include <filesystem>

#include "base/graphics/image.h"
#include "geometry/screen/wx_screen_device.h"
#include "tests/geometry/device_harness.h"
#include "tests/geometry/objects/group_page.h"
#include "tests/geometry/screen_harness.h"
#include "tests/support/scratch_folder.h"

namespace {

TEST(GroupOnScreen, MatchesTheRasterDevice) {
    scratch_folder dir;
    if (!group_page::fonts_ready(dir.path())) GTEST_SKIP() << "fonts-liberation missing";
    device_page page(group_page::world(), group_page::width, group_page::height);
    page.add_layer(group_page::make_objects());
    kel_image raster, screen;
    ASSERT_TRUE(page.render_raster(raster));

    ASSERT_TRUE(screen_picture(page, screen));
    if (const char* folder = std::getenv("OSTREL_KEEP_RENDERS")) {
        EXPECT_TRUE(screen.save_png((std::filesystem::path(folder) / "group_screen.png").string()));
    }

    // As for the other pages: 16 x 16 blocks, at most 1 % more than 40
    // apart in a channel's mean, at most 15 % of the pixels more than 64.
    const raster_difference d = compare_rasters(raster, screen, 16, 40);
    ASSERT_TRUE(d.same_size);
    EXPECT_LT(d.block_share, 0.01) << "worst block " << d.worst_block;
    EXPECT_LT(d.pixel_share, 0.15);
}

}  // namespace
