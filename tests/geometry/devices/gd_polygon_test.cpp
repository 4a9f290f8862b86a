// The direct polygon fill against GD's own gdImageFilledPolygon: the same
// pixels for thin slivers, arrows, concave and crossing outlines, points
// far off the image, a clip rectangle, the last row and flat polygons, on
// a ground of colours; and GD's own call where the direct fill would
// differ (a palette image, a translucent colour while blending, a thick
// pen).
#include <gd.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "geometry/devices/gd_polygon.h"

namespace {

struct gd_picture {
    gdImagePtr im = nullptr;
    gd_picture(int w, int h, bool true_color) : im(true_color ? gdImageCreateTrueColor(w, h) : gdImageCreate(w, h)) {}
    ~gd_picture() {
        if (im) gdImageDestroy(im);
    }
    gd_picture(const gd_picture&) = delete;
    gd_picture& operator=(const gd_picture&) = delete;
};

struct fill_setup {
    bool true_color = true;
    bool blending = false;
    int thickness = 0;
    bool clipped = false;
};

void prepare(gdImagePtr im, const fill_setup& s) {
    if (!s.true_color) {
        for (int i = 0; i < 8; ++i) (void)gdImageColorAllocate(im, 30 * i, 255 - 30 * i, 90);
    } else {
        gdImageAlphaBlending(im, 0);
        gdImageFilledRectangle(im, 0, 0, gdImageSX(im) - 1, gdImageSY(im) - 1, gdTrueColor(255, 255, 255));
        gdImageFilledRectangle(im, 10, 10, 70, 40, gdTrueColorAlpha(30, 160, 90, 50));
    }
    gdImageAlphaBlending(im, s.blending ? 1 : 0);
    gdImageSetThickness(im, s.thickness);
    if (s.clipped) gdImageSetClip(im, 17, 9, 93, 71);
}

// The differing pixels of the polygon filled by each way on equal images.
int differing_pixels(const std::vector<gdPoint>& points, int color, const fill_setup& s) {
    gd_picture ours(120, 90, s.true_color), theirs(120, 90, s.true_color);
    prepare(ours.im, s);
    prepare(theirs.im, s);
    kel_gd_fill_polygon(ours.im, points, color);
    std::vector<gdPoint> copy = points;
    gdImageFilledPolygon(theirs.im, copy.data(), int(copy.size()), color);
    int differ = 0;
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 120; ++x) differ += gdImageGetPixel(ours.im, x, y) != gdImageGetPixel(theirs.im, x, y);
    return differ;
}

}  // namespace

TEST(GdPolygonFill, PixelsAreGds) {
    const std::vector<std::pair<std::string, std::vector<gdPoint>>> shapes = {
        {"triangle", {{5, 5}, {100, 30}, {40, 80}}},
        {"sliver", {{0, 0}, {119, 88}, {119, 89}}},
        {"arrow", {{10, 50}, {80, 20}, {78, 15}, {95, 12}, {86, 27}, {83, 23}, {12, 53}}},
        {"concave", {{10, 10}, {60, 60}, {110, 10}, {110, 80}, {10, 80}}},
        {"crossing", {{10, 10}, {110, 80}, {110, 10}, {10, 80}}},
        {"off the image", {{-300, -40}, {500, 45}, {-20, 400}}},
        {"last row on a vertex", {{20, 10}, {60, 70}, {100, 10}, {60, 40}}},
        {"flat", {{5, 30}, {90, 30}, {40, 30}}},
        {"two points", {{5, 5}, {60, 70}}},
        {"one point", {{33, 33}}},
    };
    const std::vector<std::pair<std::string, fill_setup>> setups = {
        {"true colour", {}},
        {"blending, opaque colour", {true, true, 0, false}},
        {"clip rectangle", {true, false, 1, true}},
        {"thick pen", {true, false, 3, false}},
        {"palette", {false, false, 0, false}},
    };
    for (const auto& [setup_name, setup] : setups)
        for (const auto& [shape_name, points] : shapes) {
            const int color = setup.true_color ? gdTrueColor(200, 40, 40) : 3;
            EXPECT_EQ(differing_pixels(points, color, setup), 0) << shape_name << ", " << setup_name;
        }
    EXPECT_EQ(differing_pixels(shapes[0].second, gdTrueColorAlpha(0, 0, 200, 64), {true, true, 0, false}), 0)
        << "a translucent colour while blending";
}

TEST(GdPolygonFill, ManyRandomPolygonsAreGds) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> coordinate(-40, 160), corners(3, 9);
    for (int k = 0; k < 400; ++k) {
        std::vector<gdPoint> points(static_cast<std::size_t>(corners(random)));
        for (gdPoint& p : points) p = {coordinate(random), coordinate(random)};
        ASSERT_EQ(differing_pixels(points, gdTrueColor(k % 256, 90, 200), {}), 0) << "polygon " << k;
    }
}
