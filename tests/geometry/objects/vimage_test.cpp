// Image objects: loading as another reader reads the same files, damaged
// files refused with a message, the display copy and its mask, editing,
// copies and saving.
#include <gtest/gtest.h>

#include <gd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "base/graphics/color.h"
#include "base/io/path.h"
#include "base/text/error.h"
#include "base/text/string.h"
#include "catalogue/local.h"
#include "geometry/objects/picture_decode.h"
#include "geometry/objects/vimage.h"
#include "tests/geometry/objects/image_fixtures.h"
#include "tests/support/fixtures.h"
#include "tests/support/scratch_folder.h"

namespace {

using geometry_test::bytes_of;
using geometry_test::image_fixture;

// The stream is a temporary that is flushed and closed at the end of the statement, so the bytes
// are on disk before a loader opens the file. Binary mode keeps bytes that look like line ends as
// they are, and an existing file of that name is overwritten.
void write_bytes(const std::string& file, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Builds the path without asking whether the file exists; several tests pass names of missing
// files or folders on purpose.
kel_owned<kel_path> path_of(const std::string& file) {
    kel_owned<kel_path> p = kel_make<kel_path>();
    EXPECT_TRUE(p->set_native_text(file.c_str()));
    return p;
}

// One pixel as the listing gives it. Its alpha runs the opposite way to that of gd_pixel: 255 is
// opaque here, 0 is opaque there.
struct rgba {
    int r = 0, g = 0, b = 0, a = 255;  // a: 8-bit opacity as ImageMagick lists it
};

// The pixels of an ImageMagick "txt:" listing, row by row.
std::vector<rgba> listing(const std::string& file, int& width, int& height) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    // Both sizes must be read here, because they set the size of the pixel table and the row
    // length used to index it.
    EXPECT_EQ(std::sscanf(line.c_str(), "# ImageMagick pixel enumeration: %d,%d,", &width, &height), 2) << line;
    std::vector<rgba> pixels(std::size_t(width) * height);
    while (std::getline(in, line)) {
        int x, y;
        rgba p;
        // Two coordinates and three colours make 5 values, a fourth channel makes 6. A line with 5
        // values has no alpha and counts as opaque.
        const int n = std::sscanf(line.c_str(), "%d,%d: (%d,%d,%d,%d)", &x, &y, &p.r, &p.g, &p.b, &p.a);
        EXPECT_GE(n, 5) << line;
        if (n == 5) p.a = 255;
        // Placed by the coordinates in the line itself, so the result does not depend on the order
        // of the lines.
        pixels[std::size_t(y) * width + x] = p;
    }
    return pixels;
}

struct gd_pixel {
    int r, g, b, a;  // a: GD's, 0 opaque to 127
};
// GD's accessors take a palette index as well as a packed true colour, so this reads both kinds of
// picture. The picture must have pixels: a refused load leaves gd_image null, and that must be
// tested before calling this.
gd_pixel at(const kel_image* picture, int x, int y) {
    gdImagePtr im = picture->gd_image;
    const int c = gdImageGetPixel(im, x, y);
    return {gdImageRed(im, c), gdImageGreen(im, c), gdImageBlue(im, c), gdImageAlpha(im, c)};
}

// Chooses the loader by the last extension of the name; whatever is neither .png nor .gif goes to
// the JPEG loader. The name needs a dot, otherwise substr throws. A failed load is reported, but
// the object is still returned, so callers check the picture before they read pixels.
kel_owned<kel_vimage> loaded(const std::string& name) {
    auto image = kel_make<kel_vimage>();
    auto p = path_of(image_fixture(name));
    const std::string ext = name.substr(name.rfind('.'));
    const bool ok = ext == ".png"   ? image->load_png(p.get())
                    : ext == ".gif" ? image->load_gif(p.get())
                                    : image->load_jpeg(p.get());
    EXPECT_TRUE(ok) << name;
    return image;
}

// A picture with the given pixels (GD alpha), true colour.
kel_owned<kel_vimage> made(int w, int h, const std::vector<gd_pixel>& pixels) {
    auto image = kel_make<kel_vimage>();
    kel_image source;
    EXPECT_TRUE(source.create(true, std::uint16_t(w), std::uint16_t(h)));
    // Row i / w, column i % w: with w = 3, entry 4 is row 1, column 1. The pixels are stored
    // straight into tpixels, which a true-colour image has, so no blending alters the alpha given.
    // The list must hold at least w * h entries.
    for (int i = 0; i < w * h; ++i) {
        const gd_pixel& p = pixels[std::size_t(i)];
        source.gd_image->tpixels[i / w][i % w] = gdTrueColorAlpha(p.r, p.g, p.b, p.a);
    }
    EXPECT_TRUE(image->set_picture(&source));
    return image;
}

// ------------------------------------------------------------------ loading

TEST(ImageObjectLoading, PixelsAgreeWithAnotherReader) {
    for (const char* name : {"rgba.png", "transparent.gif", "photo.jpg"}) {
        SCOPED_TRACE(name);
        int w = 0, h = 0;
        // The expected pixels lie beside the picture under its full name plus .txt, as in
        // rgba.png.txt.
        const std::vector<rgba> expected = listing(image_fixture(std::string(name) + ".txt"), w, h);
        auto image = loaded(name);
        const kel_image* picture = image->get_picture();
        ASSERT_TRUE(picture && picture->gd_image);
        EXPECT_TRUE(picture->is_true_color()) << "palette pictures become true colour";
        ASSERT_EQ(image->picture_width(), std::uint32_t(w));
        ASSERT_EQ(image->picture_height(), std::uint32_t(h));
        // JPEG decoders may round differently, so its channels may be off by 3; PNG and GIF are
        // lossless and must agree exactly.
        const bool jpeg = std::string(name).ends_with(".jpg");
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const rgba& e = expected[std::size_t(y) * w + x];
                // An opacity of 255 must arrive as 0, 128 as 63 and 0 as 127. The division drops
                // the lowest bit, so 254 also arrives as 0.
                const gd_pixel p = at(picture, x, y);
                // GD keeps 7 bits of alpha, inverted: 127 - a / 2.
                EXPECT_EQ(p.a, 127 - e.a / 2) << x << "," << y;
                // Comes after the alpha check, so an invisible pixel is still tested for being
                // invisible.
                if (e.a == 0) continue;  // the colour of an invisible pixel is free
                const int tolerance = jpeg ? 3 : 0;
                EXPECT_NEAR(p.r, e.r, tolerance) << x << "," << y;
                EXPECT_NEAR(p.g, e.g, tolerance) << x << "," << y;
                EXPECT_NEAR(p.b, e.b, tolerance) << x << "," << y;
            }
        kel_path source;
        ASSERT_TRUE(source.assign(&picture->source_path));
        EXPECT_STREQ(source.get_native_text(), image_fixture(name).c_str());
    }
}

TEST(ImageObjectLoading, DisplayImageMasksEveryPixelThatIsNotOpaque) {
    auto image = loaded("rgba.png");
    const auto& display = image->get_display_image();
    ASSERT_TRUE(display);
    ASSERT_EQ(display->width, 4u);
    ASSERT_EQ(display->height, 2u);
    ASSERT_TRUE(display->has_mask);
    // Half, fully and nearly transparent pixels are masked; opaque ones keep
    // their colours, and no opaque pixel has the mask colour.
    const bool masked[2][4] = {{false, true, true, false}, {false, false, false, true}};
    for (std::uint32_t y = 0; y < 2; ++y)
        for (std::uint32_t x = 0; x < 4; ++x) EXPECT_EQ(display->is_masked(x, y), masked[y][x]) << x << "," << y;
    // Three bytes per pixel, row by row: pixel 3 of the first row starts at 3 * 3 = 9.
    EXPECT_EQ(display->rgb[0], 255);
    EXPECT_EQ(display->rgb[9], 10);
    EXPECT_EQ(display->rgb[10], 100);
    EXPECT_EQ(display->rgb[11], 250);

    // An opaque picture has no mask.
    auto photo = loaded("photo.jpg");
    ASSERT_TRUE(photo->get_display_image());
    EXPECT_FALSE(photo->get_display_image()->has_mask);
}

// A damaged file of each format: the loader refuses it with a message that
// names the problem, and the object keeps a picture without pixels and the
// blank 10 x 10 display image.
TEST(ImageObjectLoading, DamagedFilesAreRefusedWithAMessage) {
    // The phrases looked for below are English, so the catalogue is made before the first error
    // and stays alive until the last report is read.
    kel_owned<kel_local> catalogue = kel_make<kel_local>(kel_catalogue_english);
    ASSERT_TRUE(catalogue);
    scratch_folder dir;
    const std::vector<std::uint8_t> png = bytes_of(image_fixture("rgba.png"));
    const std::vector<std::uint8_t> gif = bytes_of(image_fixture("transparent.gif"));
    const std::vector<std::uint8_t> jpeg = bytes_of(image_fixture("photo.jpg"));
    // Works on its own copy of the bytes, so one fixture serves several cases. The minimum keeps
    // resize from lengthening a short file with zeros.
    auto cut = [](std::vector<std::uint8_t> b, std::size_t n) {
        b.resize(std::min(n, b.size()));
        return b;
    };
    // Overwrites consecutive bytes from the offset on. The checked access throws if a fixture is
    // too short, instead of writing past its end.
    auto poke = [](std::vector<std::uint8_t> b, std::size_t at, std::initializer_list<std::uint8_t> values) {
        for (std::uint8_t v : values) b.at(at++) = v;
        return b;
    };
    // The offset of the first byte after a JPEG marker.
    auto after_marker = [&](std::uint8_t marker) {
        // Starts at 2 to step over the start-of-image marker and returns the offset of the
        // segment's length field, which follows the two marker bytes.
        for (std::size_t i = 2; i + 1 < jpeg.size(); ++i)
            if (jpeg[i] == 0xFF && jpeg[i + 1] == marker) return i + 2;
        ADD_FAILURE() << "no marker";
        return std::size_t(0);
    };
    // From here come two length bytes and one precision byte, then the height and the width in two
    // bytes each; sof + 3 is therefore the height.
    const std::size_t sof = after_marker(0xC0);
    // Two bytes back from here is the scan marker itself, so a cut at sos - 2 keeps the headers
    // and drops the whole scan.
    const std::size_t sos = after_marker(0xDA);
    // The key is not searched for in the report; it selects which of two English phrases the
    // report must contain.
    struct damaged {
        const char* what;
        kel_picture_format format;
        std::vector<std::uint8_t> bytes;
        const char* key;
    };
    // A PNG has its width at byte 16 and its height at 20, high byte first: 0x9C40 is 40000. The
    // chunk's check sum is not recomputed, so that case also expects the size to be reported
    // rather than the damage. A GIF has its screen size at byte 6, and its header with the screen
    // descriptor takes 13 bytes. In the JPEG, 0xEA60 is 60000.
    const std::vector<damaged> cases = {
        {"empty PNG", kel_picture_format::png, {}, "err_image_file_damaged"},
        {"PNG signature only", kel_picture_format::png, cut(png, 8), "err_image_file_damaged"},
        {"PNG cut in its data", kel_picture_format::png, cut(png, png.size() / 2), "err_image_file_damaged"},
        {"PNG with a damaged header chunk", kel_picture_format::png, poke(png, 17, {0x7F}), "err_image_file_damaged"},
        {"PNG of 40000 x 40000", kel_picture_format::png, poke(png, 16, {0, 0, 0x9C, 0x40, 0, 0, 0x9C, 0x40}),
         "err_image_too_large"},
        {"GIF bytes read as PNG", kel_picture_format::png, gif, "err_image_file_damaged"},
        {"GIF header only", kel_picture_format::gif, cut(gif, 13), "err_image_file_damaged"},
        {"GIF cut in its data", kel_picture_format::gif, cut(gif, gif.size() - 12), "err_image_file_damaged"},
        {"GIF of 65535 x 65535", kel_picture_format::gif, poke(gif, 6, {0xFF, 0xFF, 0xFF, 0xFF}),
         "err_image_too_large"},
        {"JPEG markers only", kel_picture_format::jpeg, cut(jpeg, 2), "err_image_file_damaged"},
        {"JPEG cut before its scan", kel_picture_format::jpeg, cut(jpeg, sos - 2), "err_image_file_damaged"},
        {"JPEG frame of 0 lines", kel_picture_format::jpeg, poke(jpeg, sof + 3, {0, 0}), "err_image_file_damaged"},
        {"JPEG of 60000 x 60000", kel_picture_format::jpeg, poke(jpeg, sof + 3, {0xEA, 0x60, 0xEA, 0x60}),
         "err_image_too_large"},
        {"PNG bytes read as JPEG", kel_picture_format::jpeg, png, "err_image_file_damaged"},
    };
    for (const damaged& c : cases) {
        SCOPED_TRACE(c.what);
        // Cases of one format reuse the same file name, each overwriting the last. The extension
        // and the loader follow the format asked for, not the bytes, which is what the cases with
        // another format's bytes need.
        const std::string file = dir / (std::string("damaged") + kel_picture_extension(c.format));
        write_bytes(file, c.bytes);
        auto image = kel_make<kel_vimage>();
        kel_error errors;
        auto p = path_of(file);
        const bool ok = c.format == kel_picture_format::png   ? image->load_png(p.get(), &errors)
                        : c.format == kel_picture_format::gif ? image->load_gif(p.get(), &errors)
                                                              : image->load_jpeg(p.get(), &errors);
        EXPECT_FALSE(ok);
        // A refused load leaves a picture object whose gd_image is null, which differs from an
        // object that never had a picture, where get_picture gives null.
        ASSERT_TRUE(image->get_picture());
        EXPECT_EQ(image->get_picture()->gd_image, nullptr);
        ASSERT_TRUE(image->get_display_image());
        EXPECT_EQ(image->get_display_image()->width, 10u);
        EXPECT_TRUE(errors.has_error);
        // The report belongs to the caller, so it is held in an owner that releases it at the end
        // of the case.
        kel_owned<kel_string> report(errors.make_text_report(nullptr));
        ASSERT_TRUE(report);
        const std::string text = report->get_utf8();
        EXPECT_NE(text.find(file), std::string::npos) << text;
        const std::string phrase =
            std::string(c.key) == "err_image_too_large" ? "is too large to be read" : "is damaged or is not a";
        EXPECT_NE(text.find(phrase), std::string::npos) << text;
    }
}

TEST(ImageObjectLoading, MissingFileAndCutJpeg) {
    kel_owned<kel_local> catalogue = kel_make<kel_local>(kel_catalogue_english);
    scratch_folder dir;
    auto image = kel_make<kel_vimage>();
    kel_error errors;
    auto missing = path_of(dir / "missing.png");
    EXPECT_FALSE(image->load_png(missing.get(), &errors));
    ASSERT_TRUE(image->get_picture());
    EXPECT_EQ(image->get_picture()->gd_image, nullptr);
    ASSERT_TRUE(image->get_display_image());
    EXPECT_EQ(image->get_display_image()->width, 10u);
    EXPECT_EQ(image->get_display_image()->height, 10u);
    kel_owned<kel_string> report(errors.make_text_report(nullptr));
    EXPECT_NE(std::string(report->get_utf8()).find("missing.png"), std::string::npos);

    // A folder is not a picture file.
    auto folder = path_of(dir.path());
    // The object that failed on the missing file is used again here and for the cut JPEG below, so
    // a refused load must not spoil a later good one.
    EXPECT_FALSE(image->load_gif(folder.get()));

    // A JPEG cut inside its scan is decoded as far as it goes, as the JPEG
    // library does, rather than refused.
    std::vector<std::uint8_t> jpeg = bytes_of(image_fixture("page_photo.jpg"));
    // The cut must fall after the start of the scan; a cut before it is refused, as the damaged
    // cases show.
    jpeg.resize(800);
    write_bytes(dir / "cut.jpg", jpeg);
    auto cut = path_of(dir / "cut.jpg");
    EXPECT_TRUE(image->load_jpeg(cut.get()));
    // The width is stated in the frame header ahead of the scan, so it is the full 48 although
    // pixel data is missing.
    EXPECT_EQ(image->picture_width(), 48u);
}

// ------------------------------------------------------------------ editing

TEST(ImageObjectEditing, BrightnessTransparencyAndOpacity) {
    // An ordinary colour, pure white, and a colour one step short of white that must not be taken
    // for it.
    auto image = made(3, 1, {{10, 100, 250, 0}, {255, 255, 255, 0}, {254, 255, 255, 0}});
    // A copy of the shared pointer, not a reference: it keeps the old display image alive, so a
    // rebuilt one cannot have the same address and the comparisons below mean something.
    const auto before = image->get_display_image();
    image->adjust_brightness(0);
    EXPECT_EQ(image->get_display_image(), before) << "a step of 0 rebuilds nothing";

    // The step is added to each channel and held within its range: 10 - 20 stops at 0, 100 becomes
    // 80 and 250 becomes 230.
    image->adjust_brightness(-20);
    EXPECT_NE(image->get_display_image(), before);
    const gd_pixel p = at(image->get_picture(), 0, 0);
    EXPECT_EQ(p.r, 0);
    EXPECT_EQ(p.g, 80);
    EXPECT_EQ(p.b, 230);
    // Brings the second pixel from 235 back to 255, so that the exact search for white finds it,
    // and the third from 234 back to 254. The red that stopped at 0 becomes 20, not 10: a step
    // that hit the limit cannot be undone.
    image->adjust_brightness(20);

    const kel_color white(255, 255, 255);
    image->make_color_transparent(&white);
    EXPECT_EQ(at(image->get_picture(), 1, 0).a, 127);
    EXPECT_EQ(at(image->get_picture(), 2, 0).a, 0) << "(254, 255, 255) is not white";
    const auto& display = image->get_display_image();
    EXPECT_TRUE(display->is_masked(1, 0));
    EXPECT_FALSE(display->is_masked(0, 0));
    EXPECT_FALSE(display->is_masked(2, 0));

    // Only the alpha is reset. The pixel made transparent above kept its colour and shows as white
    // again.
    image->make_opaque();
    EXPECT_EQ(at(image->get_picture(), 1, 0).a, 0);
    EXPECT_EQ(at(image->get_picture(), 1, 0).r, 255);
    EXPECT_FALSE(image->get_display_image()->has_mask);
}

// The screen copy marks a pixel as masked or not, with no levels between, so even the slightest
// transparency GD can store masks it.
TEST(ImageObjectEditing, AlphaOneIsMaskedOnTheScreenOnly) {
    auto image = made(2, 1, {{40, 50, 60, 1}, {40, 50, 61, 0}});
    EXPECT_EQ(at(image->get_picture(), 0, 0).a, 1) << "the picture keeps its alpha";
    EXPECT_TRUE(image->get_display_image()->is_masked(0, 0));
    EXPECT_FALSE(image->get_display_image()->is_masked(1, 0));
}

TEST(ImageObjectEditing, CreateImage) {
    auto image = kel_make<kel_vimage>();
    // A size of 0 is raised to 1, so the picture has at least one pixel.
    ASSERT_TRUE(image->create_image(false, 0, 0));
    EXPECT_EQ(image->picture_width(), 1u);
    EXPECT_EQ(image->picture_height(), 1u);
    EXPECT_FALSE(image->get_picture()->is_true_color());
    ASSERT_TRUE(image->get_display_image());
    EXPECT_EQ(image->get_display_image()->width, 1u);

    // Sizes beyond 16 bits are held at the largest, not cut (70000 would
    // become 4464).
    ASSERT_TRUE(image->create_image(true, 70000, 2));
    EXPECT_EQ(image->picture_width(), 65535u);
    // The second call replaces the 1 x 1 palette picture in the same object, its colour mode
    // included.
    EXPECT_TRUE(image->get_picture()->is_true_color());
}

TEST(ImageObjectEditing, DisplayImageBecomesThePicture) {
    auto display = std::make_shared<kel_display_image>();
    display->width = 3;
    display->height = 1;
    // Nine bytes for 3 x 1 pixels. The last differs from the mask colour by 1 in blue, to show
    // that the match is exact.
    display->rgb = {255, 0, 255, 10, 20, 30, 255, 0, 254};
    display->has_mask = true;
    display->mask_color = {255, 0, 255};
    auto image = kel_make<kel_vimage>();
    image->set_display_image(display);
    ASSERT_TRUE(image->get_picture() && image->get_picture()->gd_image);
    EXPECT_EQ(at(image->get_picture(), 0, 0).a, 127) << "the magenta pixel";
    EXPECT_EQ(at(image->get_picture(), 1, 0).a, 0);
    EXPECT_EQ(at(image->get_picture(), 2, 0).a, 0) << "(255, 0, 254) is not the mask colour";
    EXPECT_EQ(at(image->get_picture(), 1, 0).g, 20);
    // The display image is rebuilt from the new picture.
    ASSERT_TRUE(image->get_display_image());
    // The caller's display image is only the source. It is still held here, so a different address
    // proves that a new one was built.
    EXPECT_NE(image->get_display_image(), display);
    EXPECT_TRUE(image->get_display_image()->is_masked(0, 0));
    EXPECT_FALSE(image->get_display_image()->is_masked(2, 0));

    // Null clears both the picture and the screen copy; neither may outlive the other.
    image->set_display_image(nullptr);
    EXPECT_FALSE(image->get_picture());
    EXPECT_FALSE(image->get_display_image());
}

// ------------------------------------------------------------------ copies

TEST(ImageObjectCopies, CloneSharesThePictureAndTheDisplay) {
    auto image = loaded("rgba.png");
    image->bounds.set_2d(1, 2, 11, 7);
    image->set_fill_color(kel_color_red);
    // Set against its default, so that the copy's value of true shows the setting is left behind.
    image->smooth_scaling = false;
    kel_owned<kel_vimage> copy(image->clone());
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->is_image());
    EXPECT_TRUE(copy->smooth_scaling) << "not carried";
    EXPECT_EQ(copy->get_display_image(), image->get_display_image()) << "shared, not copied";
    EXPECT_EQ(copy->get_picture(), image->get_picture()) << "shared, not copied";
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            const gd_pixel a = at(copy->get_picture(), x, y), b = at(image->get_picture(), x, y);
            EXPECT_TRUE(a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a);
        }
    EXPECT_DOUBLE_EQ(copy->bounds.max.x, 11);
    EXPECT_TRUE(copy->get_fill_color());
    // The bounds run from (1, 2) to (11, 7), so the area is 10 * 5 = 50.
    EXPECT_DOUBLE_EQ(copy->get_surface(), 50);

    // Without a picture, or with one without pixels, no copy.
    auto no_pixels = kel_make<kel_vimage>();
    auto missing = path_of("/nonexistent/x.png");
    EXPECT_FALSE(no_pixels->load_png(missing.get()));
    auto empty = kel_make<kel_vimage>();
    // The first has no picture at all, the second a picture without pixels after its failed load;
    // clone must give null for both.
    for (kel_vimage* source : {empty.get(), no_pixels.get()}) {
        kel_vect_object* c = source->clone();
        EXPECT_EQ(c, nullptr);
        // Reached only when the check above has failed; it frees the unexpected copy so that the
        // failure does not also leak.
        if (c) kel_object::discard(c);
    }
}

// ------------------------------------------------------------------ saving

TEST(ImageObjectSaving, ExtensionReplacedAndRoundTrips) {
    scratch_folder dir;
    auto image = loaded("rgba.png");
    // save takes a path it may change, because it replaces the extension; load only reads the
    // path.
    struct format_case {
        const char* asked;
        const char* written;
        std::function<bool(kel_vimage&, kel_path*)> save;
        std::function<bool(kel_vimage&, const kel_path*)> load;
        const char* identify;
    };
    // Each name asked for has another format's extension or none, so each save has to change the
    // path.
    const std::vector<format_case> cases = {
        {"map.png", "map.jpeg", [](kel_vimage& i, kel_path* p) { return i.save_jpeg(p, 80); },
         [](kel_vimage& i, const kel_path* p) { return i.load_jpeg(p); }, "JPEG 4 2"},
        {"copy.gif", "copy.png", [](kel_vimage& i, kel_path* p) { return i.save_png(p); },
         [](kel_vimage& i, const kel_path* p) { return i.load_png(p); }, "PNG 4 2"},
        {"copy", "copy.gif", [](kel_vimage& i, kel_path* p) { return i.save_gif(p); },
         [](kel_vimage& i, const kel_path* p) { return i.load_gif(p); }, "GIF 4 2"},
    };
    for (const format_case& c : cases) {
        SCOPED_TRACE(c.asked);
        auto p = path_of(dir / c.asked);
        ASSERT_TRUE(c.save(*image, p.get()));
        EXPECT_STREQ(p->get_native_text(), (dir / c.written).c_str()) << "the caller's path follows";
        EXPECT_FALSE(std::filesystem::exists(dir / c.asked));
        std::string identified;
        // ImageMagick identifies the file independently of the loaders tested here. Quotes keep
        // the path in one piece for the shell, error output is merged in so that a failure shows
        // its text, and the format has no line end, so the result can be compared whole.
        FILE* pipe = popen(("identify -format '%m %w %h' '" + dir / c.written + "' 2>&1").c_str(), "r");
        char buffer[256];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) identified.append(buffer, n);
        // A non-zero status also covers the case where the shell cannot find the command.
        EXPECT_EQ(pclose(pipe), 0);
        EXPECT_EQ(identified, c.identify);
        auto back = kel_make<kel_vimage>();
        // Loads through the path that save rewrote, so a path left at the old name would fail
        // here.
        ASSERT_TRUE(c.load(*back, p.get()));
        ASSERT_EQ(back->picture_width(), 4u);
        // JPEG stores no transparency and alters colours, so for it the size is all that is
        // compared.
        if (std::string(c.written).ends_with(".jpeg")) continue;
        // PNG and GIF keep transparency (GIF one level of it).
        EXPECT_EQ(at(back->get_picture(), 0, 0).a, 0);
        // Pixel 2 is fully transparent in the source. Pixel 1 is half transparent, which a GIF
        // cannot hold, so it is not compared.
        EXPECT_EQ(at(back->get_picture(), 2, 0).a, 127);
        EXPECT_EQ(at(back->get_picture(), 3, 0).r, 10);
    }
    // The last step needs the copy.png written by the loop and would only add noise after a
    // failure.
    if (HasFailure()) return;
    const auto png = bytes_of(dir / "copy.png");
    auto again = loaded("rgba.png");
    auto p = path_of(dir / "copy.png");
    ASSERT_TRUE(again->save_png(p.get())) << "the name asked for is replaced when the extension did not change";
}

// A GIF of more colours than its palette holds: the colours are
// approximated, the transparent pixels stay transparent.
TEST(ImageObjectSaving, GifOfManyColoursKeepsItsTransparency) {
    scratch_folder dir;
    std::vector<gd_pixel> pixels;
    // 32 * 32 gives 1024 positions with differing colours against the 256 entries of a GIF
    // palette. The 21 pixels with x + y < 6 form a transparent corner.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) pixels.push_back({x * 8, y * 8, 128, x + y < 6 ? 127 : 0});
    auto image = made(32, 32, pixels);
    auto p = path_of(dir / "many.gif");
    ASSERT_TRUE(image->save_gif(p.get()));
    auto back = kel_make<kel_vimage>();
    ASSERT_TRUE(back->load_gif(p.get()));
    ASSERT_EQ(back->picture_width(), 32u);
    int worst = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const gd_pixel q = at(back->get_picture(), x, y);
            ASSERT_EQ(q.a, x + y < 6 ? 127 : 0) << x << "," << y;
            // Keeps the largest error of any channel over the visible pixels; the colour of a
            // transparent one is free.
            if (q.a == 0) worst = std::max({worst, std::abs(q.r - x * 8), std::abs(q.g - y * 8), std::abs(q.b - 128)});
        }
    // Neighbouring pixels differ by 8 in red or green, so 24 allows an error of three such steps.
    EXPECT_LE(worst, 24);
}

// Saving never replaces another file silently: when the new extension
// names a file that is already there, nothing is written; a failed save
// leaves an existing file as it was.
TEST(ImageObjectSaving, ExistingFilesAreKept) {
    scratch_folder dir;
    auto image = loaded("rgba.png");
    const std::string other = dir.write("map.jpeg", "another picture");
    // map.png does not exist, but saving as JPEG turns the name into map.jpeg, which does.
    auto p = path_of(dir / "map.png");
    kel_error errors;
    EXPECT_FALSE(image->save_jpeg(p.get(), 80, &errors));
    // The path has followed to the new name although the save was refused, so the caller can see
    // which file stood in the way.
    EXPECT_STREQ(p->get_native_text(), other.c_str());
    EXPECT_EQ(bytes_of(other).size(), std::string("another picture").size());
    EXPECT_TRUE(errors.has_error);
    EXPECT_FALSE(std::filesystem::exists(dir / "map.png"));

    // A picture without pixels cannot be written; the file stays.
    auto no_pixels = kel_make<kel_vimage>();
    auto missing = path_of(dir / "missing.png");
    EXPECT_FALSE(no_pixels->load_png(missing.get()));
    // This path already has the extension .jpeg, so the refusal cannot come from a changed name;
    // it is the missing pixels that stop the save.
    auto same = path_of(other);
    kel_error errors2;
    EXPECT_FALSE(no_pixels->save_jpeg(same.get(), 80, &errors2));
    EXPECT_EQ(bytes_of(other).size(), std::string("another picture").size());
    EXPECT_TRUE(errors2.has_error);
    // Nor into a folder that does not exist.
    auto nowhere = path_of(dir / "no/such/folder/x.png");
    EXPECT_FALSE(image->save_png(nowhere.get()));
    // No picture at all: false, the path unchanged.
    auto empty = kel_make<kel_vimage>();
    // Unlike the refused JPEG above, an object without any picture gives up before it touches the
    // path.
    auto untouched = path_of(dir / "x.png");
    EXPECT_FALSE(empty->save_gif(untouched.get()));
    EXPECT_STREQ(untouched->get_native_text(), (dir / "x.png").c_str());
    // The whole folder is compared, so a partly written or temporary file left by one of the
    // failed saves would show.
    EXPECT_EQ(dir.listing(), "map.jpeg;");
}

}  // namespace
