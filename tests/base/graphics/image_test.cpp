/*
 * Checks the image class, which keeps its picture in a gd image, by painting pixels, running one
 * operation and reading the pixels back. The helpers pass a pixel around as one rgba value, and
 * paint draws the picture that several tests share. Alpha follows gd's scale, where 0 is opaque
 * and 127 fully transparent. Many checks run on both true colour and palette pictures, since the
 * two store colours differently. The file tests write into a scratch folder, load the result and,
 * where the tools are installed, ask outside programs too.
 */
#include <gtest/gtest.h>

#include <gd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "base/graphics/color.h"
#include "base/graphics/image.h"
#include "base/io/path.h"
#include "tests/support/command_output.h"
#include "tests/support/scratch_folder.h"

namespace {

// The channels are int so that arithmetic such as x * 6 can be written in braces without a
// narrowing error, and so that they print as numbers, where std::uint8_t would print as
// characters.
struct rgba {
    int r, g, b, a;
    bool operator==(const rgba&) const = default;
};

// Lets gtest show a readable pixel when a comparison fails.
std::ostream& operator<<(std::ostream& o, const rgba& c) {
    return o << "(" << c.r << "," << c.g << "," << c.b << "," << c.a << ")";
}

// Colour and alpha come from two separate calls. r, g and b start without a value, so get_pixel
// has to write all three even when there is no such pixel.
rgba pixel(const kel_image& im, int x, int y) {
    std::uint8_t r, g, b;
    im.get_pixel(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), &r, &g, &b);
    return {r, g, b, im.get_pixel_alpha(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y))};
}

// The casts cut the values to the library's types, so callers keep the channels within 0 to 255
// and the coordinates non-negative.
void put(kel_image& im, int x, int y, rgba c) {
    im.set_pixel(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), static_cast<std::uint8_t>(c.r),
                 static_cast<std::uint8_t>(c.g), static_cast<std::uint8_t>(c.b));
    im.set_pixel_alpha(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), static_cast<std::uint8_t>(c.a));
}

// A 40 x 30 picture with a gradient, an opaque red block and a
// half-transparent blue block.
void paint(kel_image& im, bool true_color) {
    // A fatal failure here returns from paint but not from the calling test, which then goes on
    // with an image that was not painted.
    ASSERT_TRUE(im.create(true_color, 40, 30));
    // x * 6 ends at 234 and y * 8 at 232, so every pixel starts with its own colour: 1200 in all.
    // A palette holds 256, so a palette picture gets nearby entries for many of them. That is why
    // the tests compare with the painted image and not with this formula.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) put(im, x, y, {x * 6 % 256, y * 8 % 256, 128, 0});
    // The red block fills the top left corner. The blue one ends at x 39, y 29, the last pixel of
    // the picture.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) {
            put(im, x, y, {255, 0, 0, 0});
            put(im, 35 + x, 25 + y, {0, 0, 255, 64});
        }
}

}  // namespace

TEST(Image, CreateSizesAndOutsidePixels) {
    kel_image im;
    EXPECT_EQ(im.get_width(), 0);
    EXPECT_EQ(im.resolve_color(1, 2, 3), 0);
    EXPECT_TRUE(im.convert_to_true_color());  // nothing to do
    // Pixels of an image without a picture read as zero and take no write.
    put(im, 0, 0, {1, 2, 3, 4});
    EXPECT_EQ(pixel(im, 0, 0), (rgba{0, 0, 0, 0}));
    // A size of zero is raised to one pixel and is not an error.
    ASSERT_TRUE(im.create(true, 0, 0));
    EXPECT_EQ(im.get_width(), 1);
    EXPECT_EQ(im.get_height(), 1);
    ASSERT_TRUE(im.create(false, 7, 3));
    EXPECT_FALSE(im.is_true_color());
    EXPECT_EQ(im.get_width(), 7);
    EXPECT_EQ(im.get_height(), 3);
    ASSERT_TRUE(im.create(true, 4, 4));
    put(im, 1, 1, {10, 20, 30, 40});
    put(im, 100, 100, {1, 1, 1, 0});  // ignored
    EXPECT_EQ(pixel(im, 1, 1), (rgba{10, 20, 30, 40}));
    EXPECT_EQ(pixel(im, 100, 100), (rgba{0, 0, 0, 0}));
    // In a true colour picture the colour number is the channels packed one byte each: 1, 2, 3
    // gives 0x010203.
    EXPECT_EQ(im.resolve_color(1, 2, 3), 0x010203);
}

TEST(Image, BrightnessIsHeldToTheChannelRange) {
    for (bool true_color : {true, false}) {
        kel_image im;
        ASSERT_TRUE(im.create(true_color, 2, 1));
        put(im, 0, 0, {250, 10, 0, 30});
        put(im, 1, 0, {10, 250, 30, 0});
        im.adjust_brightness(20);
        // 250 + 20 would be 270 and is held at 255, while 10 and 0 become 30 and 20. Alpha stays
        // at 30.
        EXPECT_EQ(pixel(im, 0, 0), (rgba{255, 30, 20, 30})) << true_color;
        EXPECT_EQ(pixel(im, 1, 0), (rgba{30, 255, 50, 0})) << true_color;
        // Painted again because the first adjustment lost information: starting from the capped
        // 255, the green below would end at 235 and not 230.
        put(im, 1, 0, {10, 250, 30, 0});
        im.adjust_brightness(-20);
        // 10 - 20 is held at 0 and must not wrap round to a high value.
        EXPECT_EQ(pixel(im, 1, 0), (rgba{0, 230, 10, 0})) << true_color;
        im.adjust_brightness(0);
        EXPECT_EQ(pixel(im, 1, 0), (rgba{0, 230, 10, 0})) << true_color;
    }
}

TEST(Image, BrightnessOnAFullPaletteTakesTheClosestEntry) {
    kel_image im;
    ASSERT_TRUE(im.create(false, 16, 16));
    // 256 distinct greys fill the palette.
    for (int i = 0; i < 256; ++i) put(im, i % 16, i / 16, {i, i, i, 0});
    // The rest of the test depends on a full palette, so a smaller count stops it here.
    ASSERT_EQ(gdImageColorsTotal(im.gd_image), 256);
    put(im, 0, 0, {100, 0, 0, 0});  // no room: closest grey
    rgba c = pixel(im, 0, 0);
    // Equal red and green show that a grey was taken, as the colour asked for had red 100 and
    // green 0.
    EXPECT_EQ(c.r, c.g);
    im.adjust_brightness(50);
    EXPECT_EQ(gdImageColorsTotal(im.gd_image), 256);
    // This pixel held grey 5, and 5 + 50 is 55. The last pixel was already at 255 and stays there.
    EXPECT_EQ(pixel(im, 5, 0), (rgba{55, 55, 55, 0}));  // exact entry exists
    EXPECT_EQ(pixel(im, 15, 15), (rgba{255, 255, 255, 0}));
}

TEST(Image, ColourMadeTransparentAndOpaqueAgain) {
    for (bool true_color : {true, false}) {
        kel_image im;
        ASSERT_TRUE(im.create(true_color, 3, 1));
        put(im, 0, 0, {255, 255, 255, 0});
        // One step away from white in a single channel, to show that the colour must match
        // exactly.
        put(im, 1, 0, {254, 255, 255, 0});
        put(im, 2, 0, {255, 255, 255, 0});
        im.set_color_alpha(255, 255, 255, 127);
        EXPECT_EQ(pixel(im, 0, 0), (rgba{255, 255, 255, 127}));
        EXPECT_EQ(pixel(im, 1, 0), (rgba{254, 255, 255, 0}));
        EXPECT_EQ(pixel(im, 2, 0), (rgba{255, 255, 255, 127}));
        // Only the alpha goes back to 0: the pixels come back white, so their colour was kept
        // while they were transparent.
        im.make_opaque();
        EXPECT_EQ(pixel(im, 0, 0), (rgba{255, 255, 255, 0}));
        EXPECT_EQ(pixel(im, 1, 0), (rgba{254, 255, 255, 0}));
    }
}

TEST(Image, ConvertAndAssignKeepEveryPixel) {
    kel_image palette;
    paint(palette, false);
    kel_image copy;
    ASSERT_TRUE(copy.assign(palette));
    EXPECT_FALSE(copy.is_true_color());
    // Only the copy is converted, which leaves the palette picture untouched as the reference for
    // the comparison.
    ASSERT_TRUE(copy.convert_to_true_color());
    EXPECT_TRUE(copy.is_true_color());
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) ASSERT_EQ(pixel(copy, x, y), pixel(palette, x, y)) << x << "," << y;
    kel_image empty;
    // Assigning an image without a picture returns false and also drops the picture the target
    // had.
    EXPECT_FALSE(copy.assign(empty));
    EXPECT_EQ(copy.gd_image, nullptr);
}

// A copy of a picture with a transparent colour (as GIF files have) keeps
// the pixels of that colour and the colour's transparency.
TEST(Image, AssignKeepsTheTransparentColour) {
    for (bool true_color : {false, true}) {
        kel_image im;
        paint(im, true_color);
        for (int x = 0; x < 40; ++x) put(im, x, 12, {0, 255, 0, 0});
        // gdImageColorResolve gives a palette index or a packed colour, depending on the kind of
        // picture, and gdImageColorTransparent expects that same form.
        gdImageColorTransparent(im.gd_image, gdImageColorResolve(im.gd_image, 0, 255, 0));
        kel_image copy;
        ASSERT_TRUE(copy.assign(im));
        EXPECT_EQ(gdImageGetTransparent(copy.gd_image), gdImageGetTransparent(im.gd_image)) << true_color;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                ASSERT_EQ(pixel(copy, x, y), pixel(im, x, y)) << x << "," << y << " " << true_color;
    }
}

TEST(Image, FilesRoundTripAndPassIdentify) {
    // The shell returns 0 when the program is found. Without it the checks at the end are skipped
    // and the test can still pass.
    bool identify = std::system("command -v identify >/dev/null 2>&1") == 0;
    scratch_folder t;
    kel_image im;
    paint(im, true);
    EXPECT_FALSE(gdImageGetTransparent(im.gd_image) > 0);
    ASSERT_TRUE(im.save_png(t / "p.png"));
    // Writing the half-transparent block needs gd's save-alpha flag, but a save must not leave the
    // image changed.
    EXPECT_EQ(im.gd_image->saveAlphaFlag, 0);  // flag restored
    ASSERT_TRUE(im.save_jpeg(t / "p.jpg", 95));
    kel_image pal;
    paint(pal, false);
    ASSERT_TRUE(pal.save_gif(t / "p.gif"));

    kel_image back;
    ASSERT_TRUE(back.load_png(t / "p.png"));
    EXPECT_STREQ(back.source_path.get_native_text(), (t / "p.png").c_str());
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) ASSERT_EQ(pixel(back, x, y), pixel(im, x, y)) << x << "," << y;
    // The same object is loaded again and again; each load has to replace the picture of the one
    // before.
    ASSERT_TRUE(back.load_gif(t / "p.gif"));
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            rgba a = pixel(back, x, y), b = pixel(pal, x, y);
            // Alpha is left out of the comparison because GIF cannot store partial transparency,
            // such as the 64 of the blue block.
            ASSERT_EQ((rgba{a.r, a.g, a.b, 0}), (rgba{b.r, b.g, b.b, 0})) << x << "," << y;
        }
    ASSERT_TRUE(back.load_jpeg(t / "p.jpg"));
    // JPEG loses detail, so a pixel in the middle of the red block is compared within 12 per
    // channel.
    rgba red = pixel(back, 2, 2);
    EXPECT_NEAR(red.r, 255, 12);
    EXPECT_NEAR(red.g, 0, 12);
    EXPECT_NEAR(red.b, 0, 12);

    if (identify) {
        EXPECT_EQ(ostrel_test::command_output("identify -format '%m %w %h\\n' '" + t / "p.png" + "'"), "PNG 40 30\n");
        EXPECT_EQ(ostrel_test::command_output("identify -format '%m %w %h\\n' '" + t / "p.jpg" + "'"), "JPEG 40 30\n");
        EXPECT_EQ(ostrel_test::command_output("identify -format '%m %w %h\\n' '" + t / "p.gif" + "'"), "GIF 40 30\n");
        // The PNG carries its alpha channel.
        EXPECT_EQ(ostrel_test::command_output("identify -format '%[channels]\\n' '" + t / "p.png" + "'"), "srgba\n");
    }
}

// An opaque picture is written without its alpha channel and reads back
// the same, pixel for pixel, with its resolution (one with alpha keeps it:
// FilesRoundTripAndPassIdentify); an independent checker reads it whole.
TEST(Image, OpaquePngKeepsEveryPixel) {
    bool identify = std::system("command -v identify >/dev/null 2>&1") == 0;
    scratch_folder t;
    kel_image im;
    ASSERT_TRUE(im.create(true, 40, 30));
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) put(im, x, y, {x * 6 % 256, y * 8 % 256, 128, 0});
    // Two different values, so that swapped axes would be noticed.
    gdImageSetResolution(im.gd_image, 300, 150);
    ASSERT_TRUE(im.save_png(t / "opaque.png"));
    if (std::system("command -v pngcheck >/dev/null 2>&1") == 0) {
        const std::string check = ostrel_test::command_output("pngcheck -v '" + t / "opaque.png" + "'");
        EXPECT_NE(check.find("40 x 30 image, 24-bit RGB, non-interlaced"), std::string::npos) << check;
        // PNG stores the resolution per metre: 300 / 0.0254 is 11811 and 150 / 0.0254 rounds to
        // 5906.
        EXPECT_NE(check.find("11811x5906 pixels/meter"), std::string::npos) << check;
        EXPECT_NE(check.find("No errors detected"), std::string::npos) << check;
    }

    kel_image back;
    ASSERT_TRUE(back.load_png(t / "opaque.png"));
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) ASSERT_EQ(pixel(back, x, y), pixel(im, x, y)) << x << "," << y;
    if (identify)
        EXPECT_EQ(ostrel_test::command_output("identify -format '%[channels]\\n' '" + t / "opaque.png" + "'"),
                  "srgb\n");
}

TEST(Image, LoadAndSaveFailures) {
    scratch_folder t;
    kel_image im;
    EXPECT_FALSE(im.save_png(t / "none.png"));  // no image
    paint(im, true);
    EXPECT_FALSE(im.save_png(""));
    EXPECT_FALSE(im.save_png(t / "missing/folder/x.png"));
    EXPECT_FALSE(im.load_png(t / "missing.png"));
    EXPECT_EQ(im.gd_image, nullptr);                      // the old image is gone
    EXPECT_EQ(im.source_path.get_component_count(), 0u);  // not opened: path unchanged
    // A file that opens but cannot be decoded, to tell this failure apart from a missing file.
    t.write("junk.png", "this is no picture");
    EXPECT_FALSE(im.load_png(t / "junk.png"));
    // The path is recorded once the file opens, even if decoding then fails; the missing file
    // above left it unchanged.
    EXPECT_STREQ(im.source_path.get_native_text(), (t / "junk.png").c_str());
    EXPECT_FALSE(im.load_jpeg(t / "junk.png"));
    EXPECT_FALSE(im.load_gif(t / "junk.png"));
    EXPECT_EQ(im.gd_image, nullptr);
    // A save replaces an existing file whole and leaves no temporary file.
    paint(im, true);
    t.write("keep.png", "old");
    ASSERT_TRUE(im.save_png(t / "keep.png"));
    EXPECT_TRUE(im.load_png(t / "keep.png"));
    // The two entries are junk.png and keep.png. A temporary file left behind would make three,
    // and so would a folder created for the failed save.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(t.path()), {}), 2);
}

TEST(Image, ColoursAndPathsOfTheLibrary) {
    scratch_folder t;
    kel_image im;
    ASSERT_TRUE(im.create(true, 3, 2));
    kel_color orange(255, 128, 0);
    im.set_pixel(1, 1, &orange);
    kel_color out;
    // A marker value: get_pixel fills in red, green and blue and must leave the other fields of
    // the caller's colour alone.
    out.hue = 77;  // left as it was
    im.get_pixel(1, 1, &out);
    EXPECT_EQ(out.red, 255);
    EXPECT_EQ(out.green, 128);
    EXPECT_EQ(out.blue, 0);
    EXPECT_EQ(out.hue, 77);
    EXPECT_EQ(im.resolve_color(&orange), 0xFF8000);
    // Changes the pixels that have this colour, so the orange pixel at 1, 1 now has alpha 100,
    // which the PNG below must carry.
    im.set_color_alpha(&orange, 100);
    EXPECT_EQ(im.get_pixel_alpha(1, 1), 100);
    EXPECT_EQ(im.position.x, 0.0);

    auto path = kel_make<kel_path>();
    ASSERT_TRUE(path->set_native_text((t / "c.png").c_str()));
    ASSERT_TRUE(im.save_png(path.get()));
    kel_image back;
    ASSERT_TRUE(back.load_png(path.get()));
    EXPECT_TRUE(back.source_path.equals(path.get()));
    EXPECT_EQ(back.get_pixel_alpha(1, 1), 100);
    kel_image copy;
    ASSERT_TRUE(copy.assign(back));
    // Assigning copies the source path along with the picture.
    EXPECT_TRUE(copy.source_path.equals(path.get()));
}
