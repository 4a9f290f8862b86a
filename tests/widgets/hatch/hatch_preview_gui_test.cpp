// The editor's preview on the virtual display: the hatch shown at the map's
// scale (lines counted down a pixel column match the description), and the
// screenshot against the raster device's drawing of the same view.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "base/graphics/color.h"
#include "base/graphics/image.h"
#include "geometry/objects/vrect.h"
#include "tests/support/scratch_folder.h"
#include "tests/widgets/gui_support.h"
#include "tests/widgets/hatch/hatch_support.h"
#include "widgets/hatch/hatch_preview.h"

namespace {

using namespace widgets_test;
using namespace hatch_test;

// Whether a pixel carries ink (anything clearly off white).
bool inked(int r, int g, int b) { return r + g + b < 3 * 255 - 60; }

// The ink down one pixel column: the number of runs of inked pixels that
// start and end inside the column, and the share of inked pixels.
struct column_ink {
    int runs = 0;
    double share = 0;
};

template <class pixel_at>
column_ink ink_down(int height, const pixel_at& at) {
    column_ink out;
    int inked_pixels = 0;
    bool previous = false;
    for (int y = 0; y < height; ++y) {
        int r = 0, g = 0, b = 0;
        at(y, r, g, b);
        const bool now = inked(r, g, b);
        if (now) ++inked_pixels;
        if (now && !previous && y > 0) ++out.runs;
        previous = now;
    }
    out.share = height > 0 ? double(inked_pixels) / height : 0;
    return out;
}

}  // namespace

TEST(hatch_preview, lines_at_the_map_scale_as_the_raster_device_draws_them) {
    struct row {
        double pixels_per_unit;
        lengths description;  // gap, line
    };
    const row rows[] = {{1.0, {10, 2}}, {2.0, {10, 2}}, {0.5, {20, 8}}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.pixels_per_unit);
        shown_panel shown(r.pixels_per_unit);
        kel_gfill_color colour;
        colour.set_color(kel_color_pool_get_rgb(0, 0, 200));
        shown.dialog->set_preview_colour(&colour);
        // Angle 0: horizontal lines, counted down a column.
        auto hatch = make_hatch(0, 0, r.description, r.description);
        shown.dialog->set_hatch(hatch.get());
        kel_hatch_preview* preview = shown.dialog->preview();
        preview->redraw();
        const wxSize size = preview->GetClientSize();
        ASSERT_GT(size.y, 100);
        const int x = size.x / 2;
        screenshot shot("hatch_preview_" + std::to_string(int(r.pixels_per_unit * 10)));
        ASSERT_TRUE(shot.ok());
        const column_ink screen = ink_down(size.y, [&](int y, int& red, int& green, int& blue) {
            const wxColour c = shot.at(preview, {x, y});
            red = c.Red();
            green = c.Green();
            blue = c.Blue();
        });

        // The period and the line in pixels at the scale.
        const double period = (r.description[0] + r.description[1]) * r.pixels_per_unit;
        const double line = r.description[1] * r.pixels_per_unit;
        EXPECT_NEAR(screen.runs, size.y / period, 1.5);
        // Each line takes its thickness in pixels, give or take the one
        // pixel the devices' rounding of a stroke's edges may lose.
        EXPECT_GE(screen.share, (line - 1) / period - 0.03);
        EXPECT_LE(screen.share, line / period + 0.03);
        // The lines in the preview colour.
        bool blue_seen = false;
        for (int y = 0; y < size.y && !blue_seen; ++y) blue_seen = rgb(shot.at(preview, {x, y})) == "0,0,200";
        EXPECT_TRUE(blue_seen);

        // The raster device draws the same view into a white image of the
        // preview's size: as many lines, as much ink.
        kel_image image;
        ASSERT_TRUE(image.create(true, static_cast<std::uint16_t>(size.x), static_cast<std::uint16_t>(size.y)));
        for (int py = 0; py < size.y; ++py)
            for (int px = 0; px < size.x; ++px)
                image.set_pixel(static_cast<std::uint16_t>(px), static_cast<std::uint16_t>(py), 255, 255, 255);
        {
            kel_layers_guard hold(*preview);
            preview->rectangle()->draw_gd(&image);
        }
        if (const char* keep = std::getenv("OSTREL_SHOTS"))
            (void)image.save_png(std::string(keep) + "/hatch_preview_raster_" +
                                 std::to_string(int(r.pixels_per_unit * 10)) + ".png");
        const column_ink raster = ink_down(size.y, [&](int y, int& red, int& green, int& blue) {
            std::uint8_t cr = 0, cg = 0, cb = 0;
            image.get_pixel(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), &cr, &cg, &cb);
            red = cr;
            green = cg;
            blue = cb;
        });
        EXPECT_NEAR(screen.runs, raster.runs, 1);
        EXPECT_NEAR(screen.share, raster.share, 0.04);
    }
}
