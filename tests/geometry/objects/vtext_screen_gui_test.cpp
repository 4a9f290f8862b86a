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
#include <string>
#include <vector>

#include "base/graphics/font_catalogue.h"
#include "base/graphics/image.h"
#include "base/io/files.h"
#include "geometry/objects/vtext.h"
#include "geometry/screen/wx_screen_device.h"
#include "geometry/text/text_measure.h"
#include "tests/geometry/device_harness.h"
#include "tests/geometry/screen_harness.h"
#include "tests/support/scratch_folder.h"

namespace {

// The bounding box and count of the dark pixels found in a search. The box starts inverted, with
// its minimum at 1 << 30 and its maximum at -1, so the first pixel sets all four edges. After a
// search that finds nothing it stays inverted, so check pixels before using the edges.
struct ink {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    long pixels = 0;
};

// Scans the part of a picture around device_box and gathers the pixels for which dark(x, y) is
// true. The two overloads below differ only in how they read a pixel, so both kinds of picture are
// searched and counted alike.
template <class Dark>
ink ink_in(int width, int height, const kel_bounds& device_box, Dark dark) {
    ink k;
    // Four pixels of margin let ink that lands slightly outside the box still be measured. The
    // clamp to the picture keeps dark() from being asked for a pixel that does not exist.
    const int x0 = std::max(0, int(device_box.min.x) - 4), x1 = std::min(width - 1, int(device_box.max.x) + 4);
    // Device y grows upwards while picture rows grow downwards, so the box's top edge gives the
    // first row. With height 300 and a box from y 200 to 214, the rows searched are 82 to 104.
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

// The dark ink of an image of ours, and of the toolkit's picture, around a
// device box.
ink ink_in(const kel_image& image, int width, int height, const kel_bounds& device_box) {
    return ink_in(width, height, device_box, [&](int x, int y) {
        std::uint8_t r, g, b;
        image.get_pixel(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), &r, &g, &b);
        // The smallest channel decides, so a saturated colour counts as ink as well: pure red has
        // a minimum of 0. A light grey, with all channels at 128 or above, does not.
        return std::min({r, g, b}) < 128;
    });
}

ink ink_in(const wxImage& image, int width, int height, const kel_bounds& device_box) {
    return ink_in(width, height, device_box, [&](int x, int y) {
        // The same threshold as for our own images; a different one would shift the edges and the
        // pixel counts being compared.
        return std::min({image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)}) < 128;
    });
}

// A label of the page: its box in device units and what names it in a
// failure's message.
struct placed_label {
    kel_bounds box;
    std::string name;
};

// Gives the device box and name of each object, in the order of the list. The cast is unchecked,
// so every object passed in must be a kel_vtext.
std::vector<placed_label> placed_labels(const device_page& page, const std::vector<kel_vect_object*>& objects) {
    std::vector<placed_label> labels;
    for (kel_vect_object* o : objects) {
        auto* t = static_cast<kel_vtext*>(o);
        placed_label l;
        page.view.world_to_device_rect(t->bounds, l.box);
        kel_string text;
        (void)text.assign(t->get_text());
        // The size is part of the name because the width test repeats each text at several sizes.
        l.name = std::string(text.get_utf8()) + " at " + std::to_string(t->get_size());
        labels.push_back(std::move(l));
    }
    return labels;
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
    // The page's bounds equal its size in pixels, so positions and boxes can be read as pixels.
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
    const wxImage screen = screen_image(page);
    if (const char* folder = std::getenv("OSTREL_KEEP_RENDERS"))
        screen.SaveFile((std::filesystem::path(folder) / "labels_screen.png").string(), wxBITMAP_TYPE_PNG);

    for (const placed_label& l : placed_labels(page, objects)) {
        const ink a = ink_in(raster, W, H, l.box);
        const ink s = ink_in(screen, W, H, l.box);
        SCOPED_TRACE(l.name);
        // Guards the checks below: without ink the raster's edges would be meaningless and the
        // ratio of counts would divide by zero.
        ASSERT_GT(a.pixels, 20);
        EXPECT_NEAR(s.x0, a.x0, 4);
        EXPECT_NEAR(s.x1, a.x1, 4);
        EXPECT_NEAR(s.y0, a.y0, 4);
        EXPECT_NEAR(s.y1, a.y1, 4);
        // The amount of ink may differ by 35 %: for 400 raster pixels, the screen may have 260 to
        // 540.
        EXPECT_NEAR(double(s.pixels) / a.pixels, 1.0, 0.35);
    }
    kel_font_catalogue_cleanup();
}

// Legend labels at sizes between whole points, side by side on one page:
// each label's ink on the screen is as wide as in the PDF export of the
// page (rendered by poppler at one pixel a device unit), within 1.5 % and
// a pixel. The toolkit's own text path placed the glyphs on whole pixels
// with hinted advances: labels 3 to 5 % narrower or wider than the export,
// depending on the size.
TEST(TextOnScreen, LabelsAreAsWideAsInThePdfExport) {
    const std::string liberation = "/usr/share/fonts/truetype/liberation";
    if (!kel_fs::is_file(liberation + "/LiberationSans-Regular.ttf")) GTEST_SKIP() << "fonts-liberation missing";
    scratch_folder dir;
    kel_fs::set_user_folder(dir.path());
    ASSERT_TRUE(kel_font_catalogue_init());
    ASSERT_TRUE(kel_font_catalogue_scan_folder(liberation));

    const char* texts[] = {"[ 1 166 079 220 ; 1 338 612 970 ]", "[ 11 158 ; 20 366 [", "North Carolina births 1974"};
    const double sizes[] = {8.4, 9.5, 10.6, 12.0, 13.5, 16.0, 28.0};
    // One row of 60 units per label: 3 texts at 7 sizes make 21 rows, so H is 1280. Baselines run
    // from 1250 down to 50, far enough apart to keep a neighbour's ink out of a label's search.
    const int W = 1200, H = 60 * int(std::size(sizes) * std::size(texts)) + 20;
    device_page page(kel_bounds({0, 0, 0}, {double(W), double(H), 0}), W, H);
    std::vector<kel_vect_object*> objects;
    double y = H - 30;
    for (const char* text : texts)
        for (double size : sizes) {
            kel_vtext* t = kel_create<kel_vtext>();
            const kel_string s(text);
            t->set_text(&s);
            t->set_size(0, size);
            t->set_anchor(kel_anchor_baseline_left);
            t->move_to(kel_vector(20, y, 0));
            objects.push_back(t);
            y -= 60;
        }
    page.add_layer(objects);

    ASSERT_TRUE(page.write_pdf(dir / "labels.pdf"));
    ASSERT_EQ(render_pdf(dir / "labels.pdf", dir / "labels_pdf"), 0);
    kel_image pdf;
    ASSERT_TRUE(pdf.load_png(dir / "labels_pdf.png"));
    // The label boxes are used directly as pixel positions in the PDF's picture, which holds only
    // if it was rendered at one pixel a unit.
    ASSERT_EQ(pdf.get_width(), W);
    const wxImage screen = screen_image(page);
    if (const char* folder = std::getenv("OSTREL_KEEP_RENDERS")) {
        screen.SaveFile((std::filesystem::path(folder) / "widths_screen.png").string(), wxBITMAP_TYPE_PNG);
        std::filesystem::copy_file(dir / "labels_pdf.png", std::filesystem::path(folder) / "widths_pdf.png",
                                   std::filesystem::copy_options::overwrite_existing);
    }

    for (const placed_label& l : placed_labels(page, objects)) {
        const ink p = ink_in(pdf, W, H, l.box);
        const ink s = ink_in(screen, W, H, l.box);
        SCOPED_TRACE(l.name);
        ASSERT_GT(p.pixels, 20);
        // Both edges are inside the ink, hence the + 1: columns 20 to 119 are 100 pixels wide. For
        // that width the tolerance is 2.5, so 98 to 102 pass.
        const int wp = p.x1 - p.x0 + 1, ws = s.x1 - s.x0 + 1;
        EXPECT_NEAR(ws, wp, 1.0 + 0.015 * wp);
        EXPECT_NEAR(s.x0, p.x0, 2);
        EXPECT_NEAR(s.y0, p.y0, 3);
        EXPECT_NEAR(s.y1, p.y1, 3);
    }
    kel_font_catalogue_cleanup();
}

}  // namespace
