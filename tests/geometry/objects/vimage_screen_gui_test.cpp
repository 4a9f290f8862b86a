// Pictures on the screen over a toolkit device context, on the virtual
// display: the page of an opaque and a partly transparent picture against
// the raster device, and display images handed over as toolkit images.
#include <gtest/gtest.h>

#include <gd.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include <cstdlib>
#include <filesystem>

#include "base/graphics/image.h"
#include "base/io/path.h"
#include "geometry/objects/vimage.h"
#include "geometry/screen/wx_display_image.h"
#include "geometry/screen/wx_screen_device.h"
#include "tests/geometry/device_harness.h"
#include "tests/geometry/screen_harness.h"
#include "tests/support/fixtures.h"

namespace {

kel_vimage* loaded(const std::string& name, double x0, double y0, double x1, double y1) {
    kel_vimage* image = kel_create<kel_vimage>();
    kel_path p;
    const std::string file = ostrel_test::fixture_file(std::string("geometry/images/") + name);
    EXPECT_TRUE(p.set_native_text(file.c_str()));
    EXPECT_TRUE(name.ends_with(".png") ? image->load_png(&p) : image->load_jpeg(&p)) << name;
    image->bounds.set_2d(x0, y0, x1, y1);
    return image;
}

TEST(PictureScreen, PageMatchesTheRasterDevice) {
    device_page page(kel_bounds({0, 0, 0}, {300, 200, 0}), 300, 200);
    page.add_layer({loaded("page_photo.jpg", 20, 30, 200, 150), loaded("logo.png", 140, 70, 290, 190)});
    kel_image raster, screen;
    ASSERT_TRUE(page.render_raster(raster));
    ASSERT_TRUE(screen_picture(page, screen));
    if (const char* folder = std::getenv("OSTREL_KEEP_RENDERS")) {
        EXPECT_TRUE(screen.save_png((std::filesystem::path(folder) / "pictures_screen.png").string()));
    }
    // The screen scales by nearest pixel where the raster resamples: on
    // 10 x 10 blocks at most 2 % more than 40 apart in a channel's mean.
    const raster_difference d = compare_rasters(raster, screen, 10, 40);
    ASSERT_TRUE(d.same_size);
    EXPECT_LT(d.block_share, 0.02) << "worst block " << d.worst_block;
    EXPECT_LT(d.pixel_share, 0.08);
    // The logo's transparent corner shows the page, and over the photo the
    // photo.
    std::uint8_t r, g, b, sr, sg, sb;
    screen.get_pixel(285, 185, &sr, &sg, &sb);
    EXPECT_EQ(sr + sg + sb, 3 * 255);
    raster.get_pixel(145, 75, &r, &g, &b);
    screen.get_pixel(145, 75, &sr, &sg, &sb);
    EXPECT_NEAR(sr, r, 24);
    EXPECT_NEAR(sb, b, 24);
}

TEST(PictureScreen, ToolkitImagesBecomeDisplayImages) {
    wxImage image(3, 1);
    image.SetRGB(0, 0, 255, 0, 255);
    image.SetRGB(1, 0, 10, 20, 30);
    image.SetRGB(2, 0, 255, 0, 254);
    image.SetMaskColour(255, 0, 255);
    auto object = kel_make<kel_vimage>();
    object->set_display_image(kel_display_image_of(image));
    ASSERT_TRUE(object->get_picture() && object->get_picture()->gd_image);
    EXPECT_EQ(object->get_picture()->get_pixel_alpha(0, 0), 127);
    EXPECT_EQ(object->get_picture()->get_pixel_alpha(2, 0), 0);

    // And back: the object's display image as a toolkit image keeps the
    // colours and masks the same pixel.
    const wxImage back = kel_wx_image_of(*object->get_display_image());
    ASSERT_TRUE(back.IsOk());
    ASSERT_TRUE(back.HasMask());
    EXPECT_TRUE(back.IsTransparent(0, 0));
    EXPECT_FALSE(back.IsTransparent(1, 0));
    EXPECT_FALSE(back.IsTransparent(2, 0));
    EXPECT_EQ(back.GetGreen(1, 0), 20);
}

}  // namespace
