// The direct polygon fill and antialiased outline against GD's own
// gdImageFilledPolygon and gdImageLine / gdImagePolygon with the
// gdAntiAliased pen: the same pixels for thin slivers, arrows, concave and
// crossing outlines, lines of every slope, points far off the image, a
// clip rectangle, the last row and flat polygons, on a ground of colours;
// GD's own call where the direct drawing would differ (a palette image, a
// translucent colour while blending, a layering effect, a thick pen); and
// the drawing by rows, each set of rows GD's pixels and nothing else.
#include <gd.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "geometry/devices/gd_polygon.h"

namespace {

// Owns one GD image for a scope. The tests make a fresh set of pictures for each case, hundreds in
// all, so each must be freed as soon as its comparison is over.
struct gd_picture {
    gdImagePtr im = nullptr;
    // The flag picks the kind of image, and with it what a pixel holds: a packed colour with alpha
    // in a true colour image, an index into the colour table in a palette image.
    gd_picture(int w, int h, bool true_color) : im(true_color ? gdImageCreateTrueColor(w, h) : gdImageCreate(w, h)) {}
    ~gd_picture() {
        if (im) gdImageDestroy(im);
    }
    // A copy would hold the same pointer, and the image would be destroyed twice.
    gd_picture(const gd_picture&) = delete;
    gd_picture& operator=(const gd_picture&) = delete;
};

// Compares raw pixel values, so in true colour a difference in alpha alone counts, and in a
// palette image the indexes are compared. The bounds come from the first picture, so both must be
// the same size.
int differing(gdImagePtr a, gdImagePtr b) {
    int differ = 0;
    for (int y = 0; y < gdImageSY(a); ++y)
        for (int x = 0; x < gdImageSX(a); ++x) differ += gdImageGetPixel(a, x, y) != gdImageGetPixel(b, x, y);
    return differ;
}

// The differing pixels of two 120 x 90 pictures prepared alike by the
// setup, one drawn our way, the other GD's.
template <class Setup, class Prepare, class Ours, class Theirs>
int differing_drawn(const Setup& s, Prepare prepare, Ours draw_ours, Theirs draw_theirs) {
    // Both pictures are made anew on each call, so nothing drawn for one case can reach the next.
    gd_picture ours(120, 90, s.true_color), theirs(120, 90, s.true_color);
    // The function is deduced from its name at the call, so a name passed here must not be
    // overloaded: prepare and prepare_line have to stay two names.
    prepare(ours.im, s);
    prepare(theirs.im, s);
    draw_ours(ours.im);
    draw_theirs(theirs.im);
    return differing(ours.im, theirs.im);
}

// The tests fill this struct by position, as in {true, gdEffectReplace, 1, true}, so a new field
// belongs at the end and the order must not change. Fields left out keep the defaults below.
struct fill_setup {
    bool true_color = true;
    int blending = gdEffectReplace;
    int thickness = 0;
    bool clipped = false;
};

void prepare(gdImagePtr im, const fill_setup& s) {
    if (!s.true_color) {
        // Entry 0 is allocated first and is what a new palette image is filled with, so the ground
        // is (0, 255, 90). The tests draw with entry 3, which is (90, 165, 90).
        for (int i = 0; i < 8; ++i) (void)gdImageColorAllocate(im, 30 * i, 255 - 30 * i, 90);
    } else {
        // New true colour images blend by default. With that left on, the translucent patch below
        // would be mixed into the white instead of being stored with its alpha.
        gdImageAlphaBlending(im, 0);
        gdImageFilledRectangle(im, 0, 0, gdImageSX(im) - 1, gdImageSY(im) - 1, gdTrueColor(255, 255, 255));
        // The patch gives the shapes a second ground with an alpha of its own, so an effect that
        // reads the pixel below is tried on more than plain white.
        gdImageFilledRectangle(im, 10, 10, 70, 40, gdTrueColorAlpha(30, 160, 90, 50));
    }
    // The mode under test is set only after the ground is laid, or the ground itself would vary
    // with the setup.
    gdImageAlphaBlending(im, s.blending);
    gdImageSetThickness(im, s.thickness);
    // Set last, since a clip also limits the ground. Both corners are inside, so columns 17 to 93
    // and rows 9 to 71 can change and the rest must keep the ground.
    if (s.clipped) gdImageSetClip(im, 17, 9, 93, 71);
}

// The differing pixels of the polygon filled by each way on equal images.
int differing_pixels(const std::vector<gdPoint>& points, int color, const fill_setup& s) {
    return differing_drawn(
        s, prepare, [&](gdImagePtr im) { kel_gd_fill_polygon(im, points, color); },
        [&](gdImagePtr im) {
            // GD takes a pointer to points it may write to, while the shapes are shared by all
            // setups, so it gets a copy.
            std::vector<gdPoint> copy = points;
            gdImageFilledPolygon(im, copy.data(), int(copy.size()), color);
        });
}

}  // namespace

TEST(GdPolygonFill, PixelsAreGds) {
    // The image ends at column 119 and row 89, so the sliver has its short side on the last column
    // and reaches the last row. The flat shapes have no height, and the last two have fewer than
    // three corners.
    const std::vector<std::pair<std::string, std::vector<gdPoint>>> shapes = {
        {"triangle", {{5, 5}, {100, 30}, {40, 80}}},
        {"sliver", {{0, 0}, {119, 88}, {119, 89}}},
        {"arrow", {{10, 50}, {80, 20}, {78, 15}, {95, 12}, {86, 27}, {83, 23}, {12, 53}}},
        {"concave", {{10, 10}, {60, 60}, {110, 10}, {110, 80}, {10, 80}}},
        {"crossing", {{10, 10}, {110, 80}, {110, 10}, {10, 80}}},
        {"off the image", {{-300, -40}, {500, 45}, {-20, 400}}},
        {"last row on a vertex", {{20, 10}, {60, 70}, {100, 10}, {60, 40}}},
        {"flat", {{5, 30}, {90, 30}, {40, 30}}},
        {"flat, past both edges", {{40, 12}, {-20, 12}, {150, 12}}},
        {"flat, off the image", {{10, -3}, {60, -3}}},
        {"flat, one point twice", {{33, 44}, {33, 44}}},
        {"two points", {{5, 5}, {60, 70}}},
        {"one point", {{33, 33}}},
    };
    // The values stand in the order of fill_setup: true colour, blending, thickness, clipped.
    const std::vector<std::pair<std::string, fill_setup>> setups = {
        {"true colour", {}},
        {"blending, opaque colour", {true, gdEffectAlphaBlend, 0, false}},
        {"overlay", {true, gdEffectOverlay, 0, false}},
        {"multiply", {true, gdEffectMultiply, 0, false}},
        {"clip rectangle", {true, gdEffectReplace, 1, true}},
        {"thick pen", {true, gdEffectReplace, 3, false}},
        {"palette", {false, gdEffectReplace, 0, false}},
    };
    for (const auto& [setup_name, setup] : setups)
        for (const auto& [shape_name, points] : shapes) {
            // A palette image takes an index as its colour, here entry 3 of the eight that prepare
            // allocates.
            const int color = setup.true_color ? gdTrueColor(200, 40, 40) : 3;
            EXPECT_EQ(differing_pixels(points, color, setup), 0) << shape_name << ", " << setup_name;
        }
    // The loop above draws with opaque colours only. Alpha runs from 0, opaque, to 127,
    // transparent, so 64 is about half and the result depends on the pixel below.
    EXPECT_EQ(differing_pixels(shapes[0].second, gdTrueColorAlpha(0, 0, 200, 64), {true, gdEffectAlphaBlend, 0, false}),
              0)
        << "a translucent colour while blending";
}

TEST(GdPolygonFill, ManyRandomPolygonsAreGds) {
    // The fixed seed repeats the same polygons on every run with one standard library. Another
    // library may map the same random numbers to other coordinates, so a failing polygon number
    // holds only where it was seen.
    std::mt19937 random(7);
    // The range passes the 120 x 90 image by at least 40 on every side, so many polygons are cut
    // by one or more edges.
    std::uniform_int_distribution<int> coordinate(-40, 160), corners(3, 9);
    for (int k = 0; k < 400; ++k) {
        std::vector<gdPoint> points(static_cast<std::size_t>(corners(random)));
        // The braces fix the order of the two draws, x before y, which keeps the sequence the same
        // from compiler to compiler.
        for (gdPoint& p : points) p = {coordinate(random), coordinate(random)};
        // An assertion that stops the test, so the first differing polygon is reported alone, with
        // its number.
        ASSERT_EQ(differing_pixels(points, gdTrueColor(k % 256, 90, 200), {}), 0) << "polygon " << k;
    }
}

// ------------------------------------------------------------ antialiased outlines

namespace {

constexpr int pen_color = 0x00c82828;         // gdTrueColor(200, 40, 40)
constexpr int dont_blend_color = 0x00101080;  // gdTrueColor(16, 16, 128)

// Filled by position like fill_setup, so the order of the fields matters here too. The colour is
// used for true colour images only; a palette image gets entry 3 as its pen.
struct line_setup {
    bool true_color = true;
    int blending = gdEffectReplace;
    int thickness = 0;
    bool clipped = false;
    bool dont_blend = false;
    int color = pen_color;
};

// A ground of varied colours, with patches of the pen's colour and of the
// "don't blend" colour, and the pen set as the setup says.
void prepare_line(gdImagePtr im, const line_setup& s) {
    if (!s.true_color) {
        for (int i = 0; i < 8; ++i) (void)gdImageColorAllocate(im, 30 * i, 255 - 30 * i, 90);
        gdImageSetAntiAliased(im, 3);
    } else {
        // Replacing stores the ground's small alpha values as they are; blending would mix them
        // away.
        gdImageAlphaBlending(im, gdEffectReplace);
        // Antialiasing mixes the pen with the pixel below, so neighbouring pixels differ here and
        // a wrong weight or a shifted pixel shows. At x = 10, y = 50 the ground is red 70, green
        // 550 % 256 = 38, blue 60 and alpha 500 % 3 = 2.
        for (int y = 0; y < gdImageSY(im); ++y)
            for (int x = 0; x < gdImageSX(im); ++x)
                gdImageSetPixel(im, x, y, gdTrueColorAlpha((x * 7) % 256, (y * 11) % 256, (x + y) % 256, (x * y) % 3));
        // Here an antialiased line meets pixels that already have its own colour.
        gdImageFilledRectangle(im, 30, 20, 50, 35, s.color);
        // The patch is laid in every true colour setup. Without dont_blend it is just one more
        // ground colour; with it, lines cross the very colour handed to
        // gdImageSetAntiAliasedDontBlend.
        gdImageFilledRectangle(im, 60, 40, 85, 60, dont_blend_color);
        if (s.dont_blend)
            gdImageSetAntiAliasedDontBlend(im, s.color, dont_blend_color);
        else
            gdImageSetAntiAliased(im, s.color);
    }
    gdImageAlphaBlending(im, s.blending);
    gdImageSetThickness(im, s.thickness);
    if (s.clipped) gdImageSetClip(im, 17, 9, 93, 71);
}

int differing_line_pixels(gdPoint a, gdPoint b, const line_setup& s) {
    // Neither call is given the pen's colour: gdAntiAliased tells GD to use the one stored in the
    // image, and our call takes none, so prepare_line must have set it before.
    return differing_drawn(
        s, prepare_line, [&](gdImagePtr im) { kel_gd_antialiased_line(im, a.x, a.y, b.x, b.y); },
        [&](gdImagePtr im) { gdImageLine(im, a.x, a.y, b.x, b.y, gdAntiAliased); });
}

int differing_outline_pixels(const std::vector<gdPoint>& points, bool closed, const line_setup& s) {
    return differing_drawn(
        s, prepare_line, [&](gdImagePtr im) { kel_gd_antialiased_outline(im, points, closed); },
        [&](gdImagePtr im) {
            // As with the fill, GD wants points it may write to. The open form leaves out the edge
            // from the last point back to the first.
            std::vector<gdPoint> copy = points;
            if (closed)
                gdImagePolygon(im, copy.data(), int(copy.size()), gdAntiAliased);
            else
                gdImageOpenPolygon(im, copy.data(), int(copy.size()), gdAntiAliased);
        });
}

// Shared by the two tests that go through named shapes. Short entries rely on the defaults:
// {false} is a palette image with a plain pen, no clip and no blending.
const std::vector<std::pair<std::string, line_setup>> line_setups = {
    {"true colour", {}},
    {"blending, opaque colour", {true, gdEffectAlphaBlend}},
    {"clip rectangle", {true, gdEffectReplace, 1, true}},
    {"don't-blend colour", {true, gdEffectReplace, 0, false, true}},
    {"don't-blend colour, clipped, blending", {true, gdEffectNormal, 1, true, true}},
    {"thick pen", {true, gdEffectReplace, 3, false}},
    {"palette", {false}},
    {"overlay", {true, gdEffectOverlay}},
    {"translucent colour while blending", {true, gdEffectAlphaBlend, 0, false, false, gdTrueColorAlpha(0, 0, 200, 64)}},
    {"translucent colour, no blending", {true, gdEffectReplace, 0, false, false, gdTrueColorAlpha(0, 0, 200, 64)}},
};

}  // namespace

TEST(GdAntialiasedLine, PixelsAreGds) {
    // Several lines come in both directions, since the ends may be swapped while drawing. Those by
    // the clip rectangle run on or beside its last columns, 17 and 93. The huge ones have ends
    // further apart than an int holds: 1900000000 - (-2000000000) is 3900000000, above 2147483647,
    // so a plain int subtraction would overflow.
    const std::vector<std::pair<std::string, std::pair<gdPoint, gdPoint>>> lines = {
        {"shallow", {{5, 10}, {110, 40}}},
        {"shallow, leftwards and up", {{110, 40}, {5, 10}}},
        {"shallow, falling", {{3, 80}, {115, 52}}},
        {"steep", {{20, 2}, {45, 88}}},
        {"steep, upwards and left", {{45, 88}, {20, 2}}},
        {"steep, leaning left", {{90, 5}, {70, 85}}},
        {"diagonal", {{10, 10}, {80, 80}}},
        {"anti-diagonal", {{90, 5}, {10, 85}}},
        {"horizontal", {{4, 33}, {117, 33}}},
        {"vertical", {{64, 88}, {64, 1}}},
        {"one point", {{40, 25}, {40, 25}}},
        {"over the pen's patch", {{25, 15}, {55, 40}}},
        {"over the don't-blend patch", {{55, 38}, {92, 63}}},
        {"along the bottom edge", {{0, 89}, {119, 88}}},
        {"out of the image", {{-50, -20}, {-5, -60}}},
        {"past the right edge", {{130, 10}, {200, 80}}},
        {"across the image", {{-40, 100}, {160, -30}}},
        {"into the clip rectangle from the left", {{2, 30}, {50, 50}}},
        {"out of the clip rectangle to the right", {{50, 50}, {118, 20}}},
        {"through the clip rectangle top to bottom", {{40, 0}, {70, 89}}},
        {"from below the clip rectangle", {{100, 85}, {60, 40}}},
        {"steep, along the clip rectangle's right side", {{93, 2}, {92, 88}}},
        {"steep, along the clip rectangle's left side", {{18, 2}, {17, 88}}},
        {"steep, out by the clip rectangle's left side", {{22, 3}, {9, 86}}},
        {"steep, out by the clip rectangle's right side", {{88, 3}, {101, 86}}},
        {"huge coordinates", {{-2000000000, -1500000000}, {1900000000, 1700000000}}},
        {"huge and steep", {{61, -2100000000}, {59, 2100000000}}},
        {"huge, one end inside", {{30, 30}, {2000000000, 900000000}}},
    };
    for (const auto& [setup_name, setup] : line_setups)
        for (const auto& [line_name, ends] : lines)
            EXPECT_EQ(differing_line_pixels(ends.first, ends.second, setup), 0) << line_name << ", " << setup_name;
}

TEST(GdAntialiasedLine, OutlinesAreGds) {
    // In the thin arrow the edges share pixels, so a later edge is mixed into what an earlier one
    // left and the order of the edges shows in the result. Two points and one point are the
    // smallest outlines tried.
    const std::vector<std::pair<std::string, std::vector<gdPoint>>> shapes = {
        {"triangle", {{5, 5}, {100, 30}, {40, 80}}},
        {"arrow", {{10, 50}, {80, 20}, {78, 15}, {95, 12}, {86, 27}, {83, 23}, {12, 53}}},
        {"thin arrow, edges overlapping", {{60, 80}, {61, 10}, {58, 12}, {62, 2}, {64, 12}, {62, 10}, {61, 80}}},
        {"crossing", {{10, 10}, {110, 80}, {110, 10}, {10, 80}}},
        {"off the image", {{-300, -40}, {500, 45}, {-20, 400}}},
        {"two points", {{5, 5}, {60, 70}}},
        {"one point", {{33, 33}}},
    };
    for (const auto& [setup_name, setup] : line_setups)
        for (const auto& [shape_name, points] : shapes)
            for (const bool closed : {true, false})
                EXPECT_EQ(differing_outline_pixels(points, closed, setup), 0)
                    << shape_name << (closed ? ", closed, " : ", open, ") << setup_name;
}

TEST(GdAntialiasedLine, ManyRandomOutlinesAreGds) {
    std::mt19937 random(11);
    // Corners start at 1, so single points and single lines turn up among the outlines.
    std::uniform_int_distribution<int> coordinate(-40, 160), corners(1, 9);
    for (int k = 0; k < 300; ++k) {
        std::vector<gdPoint> points(static_cast<std::size_t>(corners(random)));
        for (gdPoint& p : points) p = {coordinate(random), coordinate(random)};
        // The number k alone fixes the setup, so a failure can be rebuilt from it. For k = 15:
        // blending, thickness 1, no clip, the don't-blend colour set, and an open outline, since
        // only even k are closed.
        const line_setup setup{true, k % 2 ? gdEffectAlphaBlend : gdEffectReplace, k % 3 == 0 ? 1 : 0, k % 4 == 0,
                               k % 5 == 0};
        ASSERT_EQ(differing_outline_pixels(points, k % 2 == 0, setup), 0) << "outline " << k;
    }
}

// ------------------------------------------------------------ drawing by rows

// Shapes filled and outlined by rows (each k-th row of the clip
// rectangle, from each start): on its rows the pixels GD's fill and
// antialiased polygon leave, every other pixel untouched; all starts
// together the whole of GD's picture.
TEST(GdRows, EachRowSetIsGdsAndNothingElse) {
    std::mt19937 random(5);
    std::uniform_int_distribution<int> coordinate(-40, 160), corners(1, 9);
    std::vector<std::vector<gdPoint>> shapes = {
        {{5, 5}, {100, 30}, {40, 80}},
        {{60, 80}, {61, 10}, {58, 12}, {62, 2}, {64, 12}, {62, 10}, {61, 80}},
        {{10, 50}, {110, 48}},
        {{5, 30}, {90, 30}, {40, 30}},
        {{33, 33}},
    };
    for (int k = 0; k < 40; ++k) {
        std::vector<gdPoint> points(static_cast<std::size_t>(corners(random)));
        for (gdPoint& p : points) p = {coordinate(random), coordinate(random)};
        shapes.push_back(points);
    }
    // Gives each shape its own opaque colour, so a shape drawn out of turn shows where shapes
    // overlap. For i = 7 it is red 280 % 256 = 24, green 193, blue 90.
    auto color_of = [](std::size_t i) { return gdTrueColor(int(40 * i) % 256, 200 - int(i) % 150, 90); };
    for (const bool clipped : {false, true})
        for (const bool closed : {true, false}) {
            const line_setup setup{true, gdEffectAlphaBlend, 0, clipped};
            // The ground is never drawn on after it is prepared: it is what the rows outside a set
            // must still hold. GD's picture is drawn once and serves every step and start.
            gd_picture ground(120, 90, true), theirs(120, 90, true);
            prepare_line(ground.im, setup);
            prepare_line(theirs.im, setup);
            for (std::size_t i = 0; i < shapes.size(); ++i) {
                std::vector<gdPoint> copy = shapes[i];
                // Flipping the colour bits gives a fill far from its outline and leaves alpha at
                // 0, so the colour stays opaque while blending. For i = 0, (0, 200, 90) becomes
                // (255, 55, 165).
                gdImageFilledPolygon(theirs.im, copy.data(), int(copy.size()), color_of(i) ^ 0x00ffffff);
                // GD reads the outline's colour from the image, so it must be set anew before each
                // shape; the call by rows takes it as an argument.
                gdImageSetAntiAliased(theirs.im, color_of(i));
                if (closed)
                    gdImagePolygon(theirs.im, copy.data(), int(copy.size()), gdAntiAliased);
                else
                    gdImageOpenPolygon(theirs.im, copy.data(), int(copy.size()), gdAntiAliased);
            }
            for (const int step : {1, 2, 3, 4}) {
                // Gathers the row sets of all starts for one step, while each start also gets a
                // picture of its own below.
                gd_picture together(120, 90, true);
                prepare_line(together.im, setup);
                // Starts 0 to step - 1 share out the rows: each row belongs to exactly one start.
                for (int start = 0; start < step; ++start) {
                    gd_picture ours(120, 90, true);
                    prepare_line(ours.im, setup);
                    for (gdImagePtr im : {ours.im, together.im})
                        for (std::size_t i = 0; i < shapes.size(); ++i) {
                            // First row, last row and step, the last one included: from 1 by 3 the
                            // rows are 1, 4, 7 and so on to 88. Row 89 is the bottom of the
                            // picture.
                            const kel_gd_rows rows{start, 89, step};
                            kel_gd_fill_polygon_rows(im, shapes[i], color_of(i) ^ 0x00ffffff, rows);
                            kel_gd_antialiased_outline_rows(im, shapes[i], closed, color_of(i), rows);
                        }
                    int wrong = 0;
                    for (int y = 0; y < 90; ++y) {
                        // Rows of the set must match GD's finished picture, the others the bare
                        // ground. This holds with a clip too, since outside it GD's picture is
                        // still the ground.
                        const gdImagePtr expected = y >= start && (y - start) % step == 0 ? theirs.im : ground.im;
                        for (int x = 0; x < 120; ++x)
                            wrong += gdImageGetPixel(ours.im, x, y) != gdImageGetPixel(expected, x, y);
                    }
                    EXPECT_EQ(wrong, 0) << "rows from " << start << " by " << step << (clipped ? ", clipped" : "")
                                        << (closed ? ", closed" : ", open");
                }
                // The sets were drawn one after another into one picture, so this also shows that
                // a later set leaves the rows of the earlier ones alone.
                EXPECT_EQ(differing(together.im, theirs.im), 0) << "all rows by " << step;
            }
        }
}

// The answer depends on the image's kind, its current blending mode and the colour's alpha, so the
// mode is changed on one image between the checks.
TEST(GdRows, DirectDrawingNeedsTrueColourAndAPlainColour) {
    gd_picture palette(10, 10, false), true_color(10, 10, true);
    EXPECT_FALSE(kel_gd_draws_directly(palette.im, 1));
    gdImageAlphaBlending(true_color.im, gdEffectAlphaBlend);
    EXPECT_TRUE(kel_gd_draws_directly(true_color.im, gdTrueColor(1, 2, 3)));
    // While blending, a translucent colour has to be mixed with the pixel below; the opaque one
    // above simply takes its place.
    EXPECT_FALSE(kel_gd_draws_directly(true_color.im, gdTrueColorAlpha(1, 2, 3, 60)));
    gdImageAlphaBlending(true_color.im, gdEffectReplace);
    // The same translucent colour is accepted once the mode replaces pixels, as it is then stored
    // unmixed, alpha included.
    EXPECT_TRUE(kel_gd_draws_directly(true_color.im, gdTrueColorAlpha(1, 2, 3, 60)));
    gdImageAlphaBlending(true_color.im, gdEffectMultiply);
    // Multiplying uses the pixel below whatever the alpha, so even an opaque colour is refused.
    EXPECT_FALSE(kel_gd_draws_directly(true_color.im, gdTrueColor(1, 2, 3)));
}
