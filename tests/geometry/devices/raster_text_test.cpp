// The raster device's text cache against GD's own FreeType text: the same
// boxes and the same pixels, for texts, sizes, angles, places and grounds
// that reach kerning, accents, clipping at the edges, a half-transparent
// ground and a text drawn again from the caches.
#include <gd.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/io/files.h"
#include "geometry/devices/raster_text.h"

namespace {

// Checks the raster text cache by holding it against gdImageStringFT. For each case it compares
// the eight corner values of the unturned box, then draws the text on two equal grounds, one
// through GD and one through the cache, and counts the pixels that differ. The whole list runs
// twice in one process, so the second round meets whatever the first left in the caches. The last
// test covers the calls that must answer false: a font file that does not exist and a palette
// image.
const std::string raster_fonts = "/usr/share/fonts/truetype";

// Owns one GD image and frees it at the end of the scope, also when a failed ASSERT leaves the
// test early. Copying is deleted because two owners would destroy the same image twice.
struct true_colour_picture {
    gdImagePtr im = nullptr;
    true_colour_picture(int w, int h) : im(gdImageCreateTrueColor(w, h)) {}
    ~true_colour_picture() {
        if (im) gdImageDestroy(im);
    }
    true_colour_picture(const true_colour_picture&) = delete;
    true_colour_picture& operator=(const true_colour_picture&) = delete;
};

// A ground of colours and a transparent corner, the same in each picture.
void paint_ground(gdImagePtr im) {
    // With blending off the fills store their colours as given, alpha included. With it on, the
    // fully transparent corner would leave the white below unchanged and the red block would be
    // mixed to an opaque colour.
    gdImageAlphaBlending(im, 0);
    gdImageFilledRectangle(im, 0, 0, gdImageSX(im) - 1, gdImageSY(im) - 1, gdTrueColor(255, 255, 255));
    gdImageFilledRectangle(im, 20, 20, 120, 90, gdTrueColor(30, 160, 90));
    gdImageFilledRectangle(im, 150, 10, 199, 60, gdTrueColorAlpha(200, 40, 40, 60));
    gdImageFilledRectangle(im, 0, 100, 40, 149, gdTrueColorAlpha(0, 0, 0, gdAlphaTransparent));
    gdImageAlphaBlending(im, 1);
}

// gdImageStringFT decodes character entities in its text, so a bare ampersand is handed to it as
// one: "a & b" becomes "a &#38; b". The cache is given the plain text.
std::string escaped(const std::string& utf8) {
    std::string out;
    for (char c : utf8) out += c == '&' ? std::string("&#38;") : std::string(1, c);
    return out;
}

struct text_case {
    // Borrowed from the path strings of the test, which must outlive the list of cases.
    const char* font;
    std::string text;
    int points;
    double radians;
    int x, y;
};

}  // namespace

TEST(RasterText, BoxesAndPixelsAreGds) {
    const std::string sans = raster_fonts + "/liberation/LiberationSans-Regular.ttf";
    const std::string serif = raster_fonts + "/liberation/LiberationSerif-Italic.ttf";
    const std::string dejavu = raster_fonts + "/dejavu/DejaVuSans-Bold.ttf";
    // The Liberation fonts decide whether the test runs at all; the DejaVu case is only added
    // where its file exists.
    if (!kel_fs::is_file(sans) || !kel_fs::is_file(serif)) GTEST_SKIP() << "fonts-liberation missing";
    std::vector<text_case> cases = {
        {sans.c_str(), "123.4", 12, 0.0, 30, 60},
        {sans.c_str(), "AVATAR To Wa", 17, 0.0, 5, 40},
        {sans.c_str(), "Jk! & \xc3\xa9t\xc3\xa9", 9, 0.0, 60, 120},
        {sans.c_str(), "Ajk!", 40, 0.0, -10, 140},
        {sans.c_str(), "edge", 30, 0.0, 170, 20},
        {sans.c_str(), "turned 37", 14, 0.64577, 40, 130},
        {sans.c_str(), "upside", 11, -2.1, 150, 80},
        {sans.c_str(), "tiny", 1, 0.0, 100, 100},
        {sans.c_str(), "big", 120, 0.3, -30, 190},
        {serif.c_str(), "Fiffy office", 16, 0.0, 10, 75},
        {sans.c_str(), "", 12, 0.0, 10, 10},
        {sans.c_str(), "a\rb", 12, 0.0, 10, 30},
    };
    if (kel_fs::is_file(dejavu)) cases.push_back({dejavu.c_str(), "DejaVu VA 42", 13, 1.0, 80, 140});
    for (int round = 0; round < 2; ++round) {  // the second from the caches
        for (const text_case& c : cases) {
            SCOPED_TRACE(c.text + " at " + std::to_string(c.points) + " round " + std::to_string(round));
            const std::string file = c.font;
            int ours[8] = {}, theirs[8] = {};
            ASSERT_TRUE(kel_raster_text_box(file, c.points, c.text, ours));
            std::string gd = escaped(c.text);
            // A null image makes GD compute the box without drawing. The angle is 0 because the
            // cache's box call takes none, and a null result is GD's sign of success.
            ASSERT_EQ(
                gdImageStringFT(nullptr, theirs, 0, const_cast<char*>(file.c_str()), c.points, 0.0, 0, 0, gd.data()),
                nullptr);
            for (int i = 0; i < 8; ++i) EXPECT_EQ(ours[i], theirs[i]) << "corner value " << i;

            true_colour_picture a(200, 150), b(200, 150);
            paint_ground(a.im);
            paint_ground(b.im);
            // In a true colour image the colour is the packed value itself and not a palette
            // index, so the ink resolved on one picture is valid on the other.
            const int ink = gdImageColorResolve(a.im, 20, 40, 160);
            int box[8];
            ASSERT_EQ(gdImageStringFT(a.im, box, ink, const_cast<char*>(file.c_str()), c.points, c.radians, c.x, c.y,
                                      gd.data()),
                      nullptr);
            ASSERT_TRUE(kel_raster_text_draw(b.im, ink, file, c.points, c.radians, c.x, c.y, c.text));
            // Counted first and checked once, so that a shifted text gives one failure with a
            // number instead of up to 30000 messages.
            int differing = 0;
            for (int y = 0; y < 150; ++y)
                for (int x = 0; x < 200; ++x)
                    if (gdImageGetTrueColorPixel(a.im, x, y) != gdImageGetTrueColorPixel(b.im, x, y)) ++differing;
            EXPECT_EQ(differing, 0);
        }
    }
}

TEST(RasterText, AFileFreeTypeCannotReadIsRefused) {
    int box[8] = {};
    EXPECT_FALSE(kel_raster_text_box("/nonexistent/font.ttf", 12, "x", box));
    true_colour_picture a(10, 10);
    EXPECT_FALSE(kel_raster_text_draw(a.im, 0, "/nonexistent/font.ttf", 12, 0.0, 1, 5, "x"));
    // A palette image is GD's to draw.
    gdImagePtr palette = gdImageCreate(10, 10);
    const std::string sans = raster_fonts + "/liberation/LiberationSans-Regular.ttf";
    EXPECT_FALSE(kel_raster_text_draw(palette, 1, sans, 12, 0.0, 1, 5, "x"));
    gdImageDestroy(palette);
}
