// The background image on a page: the pictures of the VXF fixture under
// the outlines of the North Carolina counties, composed by the Displaying
// module and exported to PDF, PNG and EPS (page_renders.h; with
// OSTREL_KEEP_RENDERS the files are kept to be looked at). The PNG shows
// each picture's own colours where no outline crosses it, the lake's
// transparent half lets the picture below through, and poppler's and
// Ghostscript's pictures of the vector files agree with the PNG.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "base/graphics/image.h"
#include "modules/area/dress/mod_dress.h"
#include "modules/area/page/mod_export.h"
#include "tests/geometry/device_harness.h"
#include "tests/modules/area/area_parents.h"
#include "tests/modules/area/bkimage/bkimage_test_support.h"
#include "tests/modules/area/page/page_renders.h"
#include "tests/modules/area/page/page_test_support.h"

namespace bkimage_page_test {

using namespace bkimage_test;

struct rgb {
    int r, g, b;
};

// The picture's colour at a map point of the page exported over `whole`.
rgb colour_at(const kel_image& picture, const kel_bounds& whole, double x, double y) {
    const double column = (x - whole.min.x) / whole.width() * picture.get_width();
    const double row = (whole.max.y - y) / whole.height() * picture.get_height();
    std::uint8_t r = 0, g = 0, b = 0;
    picture.get_pixel(static_cast<std::uint16_t>(column), static_cast<std::uint16_t>(row), &r, &g, &b);
    return {r, g, b};
}

bool near(const rgb& a, const rgb& b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

TEST(BkImagePage, ThePicturesLieUnderTheCountyOutlines) {
    page_test::module_on_page page;
    auto* pictures = make_in<tq_mod_bkimage>(page.g.get());
    auto* counties = make_in<county_map>(page.g.get());
    auto* outlines = make_in<tq_mod_dress>(page.g.get());
    ASSERT_TRUE(pictures && counties && outlines);
    kel_owned<kel_path> file = native_path(ostrel_test::fixture_file("vxf/sat.vxf"));
    pictures->set_path(file.get(), true, nullptr);
    ASSERT_TRUE(counties->link_child(outlines) && pictures->link_child(page.m) && outlines->link_child(page.m));
    page.m->run();
    ASSERT_TRUE(page.m->is_done()) << report_of(*page.m) << report_of(*pictures);
    const std::vector<std::string> layers = page_test::layer_names(page.page.view);
    ASSERT_GE(layers.size(), 2u);
    EXPECT_EQ(layers[0], "Back Image");
    EXPECT_EQ(layers[1], "Outlines");

    scratch_folder folder;
    page_test::page_renders renders;
    ASSERT_NO_FATAL_FAILURE(page_test::export_and_render(page.page.view, folder, "bkimage_page", 900, renders));
    kel_bounds whole;
    page.page.view.get_full_extent(whole);
    whole.inflate_2d(0.02 * std::max(whole.width(), whole.height()));

    // The lake's opaque half, where no outline passes within a few pixels.
    struct probe {
        const char* what;
        double x, y;
        rgb wanted;
        int tolerance;
    };
    const probe probes[] = {
        {"the lake's opaque half", -77.9, 35.55, {48, 80, 200}, 6},
    };
    for (const probe& p : probes) {
        SCOPED_TRACE(p.what);
        const rgb seen = colour_at(renders.picture, whole, p.x, p.y);
        EXPECT_TRUE(near(seen, p.wanted, p.tolerance)) << seen.r << " " << seen.g << " " << seen.b;
    }
    // Through the lake's transparent half: the east picture below it, whose
    // colours change from west to east only, as it is just south of the
    // lake.
    const rgb through = colour_at(renders.picture, whole, -78.85, 35.45);
    const rgb below = colour_at(renders.picture, whole, -78.85, 34.95);
    EXPECT_TRUE(near(through, below, 8)) << through.r << " " << through.g << " " << through.b << " against " << below.r
                                         << " " << below.g << " " << below.b;
    expect_rasters_close(renders.picture, renders.from_pdf, "PNG against PDF", 0.02, 0.05);
    expect_rasters_close(renders.picture, renders.from_eps, "PNG against EPS", 0.02, 0.05);
}

}  // namespace bkimage_page_test
