// Text drawn on a window's device context (a memory bitmap on the virtual
// display) lands where the raster device draws it: the toolkit's fonts
// and the headless layout agree to a few pixels.
#include <gtest/gtest.h>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "base/graphics/font_catalogue.h"
#include "base/graphics/image.h"
#include "base/io/files.h"
#include "geometry/objects/vtext.h"
#include "geometry/screen/wx_screen_device.h"
#include "tests/geometry/device_harness.h"
#include "tests/support/scratch_folder.h"

namespace {

struct ink {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    long pixels = 0;
};

template <class Dark>
ink ink_in(int width, int height, const kel_bounds& device_box, Dark dark) {
    ink k;
    const int x0 = std::max(0, int(device_box.min.x) - 4), x1 = std::min(width - 1, int(device_box.max.x) + 4);
    const int y0 = std::max(0, height - int(device_box.max.y) - 4);
    const int y1 = std::min(height - 1, height - int(device_box.min.y) + 4);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            if (!dark(x, y)) continue;
            ++k.pixels;
            k.x0 = std::min(k.x0, x);
            k.x1 = std::max(k.x1, x);
            k.y0 = std::min(k.y0, y);
            k.y1 = std::max(k.y1, y);
        }
    return k;
}

TEST(TextOnScreen, LinesLandWhereTheRasterDrawsThem) {
    const std::string liberation = "/usr/share/fonts/truetype/liberation";
    if (!kel_fs::is_file(liberation + "/LiberationSans-Regular.ttf")) GTEST_SKIP() << "fonts-liberation missing";
    scratch_folder dir;
    kel_fs::set_user_folder(dir.path());
    ASSERT_TRUE(kel_font_catalogue_init());
    ASSERT_TRUE(kel_font_catalogue_scan_folder(liberation));

    struct label {
        const char* text;
        kel_vector position;
        double size;
        std::uint16_t anchor;
        double angle;
    };
    const label labels[] = {
        {"Départements — Évolution 1990–2020 (%)", {16, 270, 0}, 16, kel_anchor_baseline_left, 0},
        {"Île-de-France", {210, 200, 0}, 14, kel_anchor_centre, 0},
        {"Seine-Maritime", {60, 90, 0}, 14, kel_anchor_baseline_left, 30},
        {"Rouen\n1 234,5", {400, 120, 0}, 12, kel_anchor_baseline_right, 0},
    };
    const int W = 420, H = 300;
    device_page page(kel_bounds({0, 0, 0}, {double(W), double(H), 0}), W, H);
    std::vector<kel_vect_object*> objects;
    for (const label& l : labels) {
        kel_vtext* t = kel_create<kel_vtext>();
        const kel_string s(l.text);
        t->set_text(&s);
        t->set_size(0, l.size);
        t->set_anchor(l.anchor);
        t->set_angle(l.angle);
        t->move_to(l.position);
        objects.push_back(t);
    }
    page.add_layer(objects);

    kel_image raster;
    ASSERT_TRUE(page.render_raster(raster));
    wxBitmap bitmap(W, H, 24);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        kel_wx_screen_device device(dc);
        page.draw_screen(device);
    }
    const wxImage screen = bitmap.ConvertToImage();
    if (const char* folder = std::getenv("OSTREL_KEEP_RENDERS"))
        screen.SaveFile((std::filesystem::path(folder) / "labels_screen.png").string(), wxBITMAP_TYPE_PNG);

    for (kel_vect_object* o : objects) {
        auto* t = static_cast<kel_vtext*>(o);
        kel_bounds box;
        page.view.world_to_device_rect(t->bounds, box);
        const ink a = ink_in(W, H, box, [&](int x, int y) {
            std::uint8_t r, g, b;
            raster.get_pixel(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), &r, &g, &b);
            return std::min({r, g, b}) < 128;
        });
        const ink s = ink_in(W, H, box, [&](int x, int y) {
            return std::min({screen.GetRed(x, y), screen.GetGreen(x, y), screen.GetBlue(x, y)}) < 128;
        });
        kel_string name;
        (void)name.assign(t->get_text());
        SCOPED_TRACE(name.get_utf8());
        ASSERT_GT(a.pixels, 20);
        EXPECT_NEAR(s.x0, a.x0, 4);
        EXPECT_NEAR(s.x1, a.x1, 4);
        EXPECT_NEAR(s.y0, a.y0, 4);
        EXPECT_NEAR(s.y1, a.y1, 4);
        EXPECT_NEAR(double(s.pixels) / a.pixels, 1.0, 0.35);
    }
    kel_font_catalogue_cleanup();
}

}  // namespace
