// Picture drawing on every device: the PostScript text, where each device
// puts and how it stretches the picture, which alpha each device keeps, the
// boxes that draw nothing, and a page of an opaque and a partly transparent
// picture read back by independent renderers (Ghostscript, poppler,
// emf2svg with rsvg-convert, the tests' SWF reader) and compared with the
// raster image.
#include <gtest/gtest.h>

#include <gd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "base/graphics/image.h"
#include "base/graphics/swf_device.h"
#include "base/io/path.h"
#include "base/text/string.h"
#include "geometry/devices/emf/emf_writer.h"
#include "geometry/devices/emf_dc.h"
#include "geometry/devices/picture_painting.h"
#include "geometry/objects/vimage.h"
#include "tests/base/graphics/swf_reader.h"
#include "tests/geometry/device_harness.h"
#include "tests/geometry/devices/emf_reader.h"
#include "tests/geometry/devices/emf_render.h"
#include "tests/geometry/devices/recording_devices.h"
#include "tests/geometry/objects/image_fixtures.h"
#include "tests/support/fixtures.h"
#include "tests/support/kept_renders.h"
#include "tests/support/scratch_folder.h"

namespace {

using geometry_test::bytes_of;
using geometry_test::image_fixture;

struct px {
    int r, g, b, a;  // a: GD's alpha
};

// A picture object with the pixels (row by row) in the world box.
kel_vimage* picture(int w, int h, const std::vector<px>& pixels, double x0, double y0, double x1, double y1) {
    kel_vimage* image = kel_create<kel_vimage>();
    kel_image source;
    EXPECT_TRUE(source.create(true, std::uint16_t(w), std::uint16_t(h)));
    for (int i = 0; i < w * h; ++i) {
        const px& p = pixels[std::size_t(i)];
        source.gd_image->tpixels[i / w][i % w] = gdTrueColorAlpha(p.r, p.g, p.b, p.a);
    }
    EXPECT_TRUE(image->set_picture(&source));
    image->bounds.set_2d(x0, y0, x1, y1);
    return image;
}

kel_vimage* loaded(const std::string& name, double x0, double y0, double x1, double y1) {
    kel_vimage* image = kel_create<kel_vimage>();
    kel_path p;
    EXPECT_TRUE(p.set_native_text(image_fixture(name).c_str()));
    EXPECT_TRUE(name.ends_with(".png") ? image->load_png(&p) : image->load_jpeg(&p)) << name;
    image->bounds.set_2d(x0, y0, x1, y1);
    return image;
}

px rgb_at(const kel_image& image, int x, int y) {
    const int c = gdImageGetPixel(image.gd_image, x, y);
    return {gdImageRed(image.gd_image, c), gdImageGreen(image.gd_image, c), gdImageBlue(image.gd_image, c), 0};
}

::testing::AssertionResult near(const px& p, const px& q, int tolerance) {
    if (std::abs(p.r - q.r) <= tolerance && std::abs(p.g - q.g) <= tolerance && std::abs(p.b - q.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << p.r << "," << p.g << "," << p.b << ") against (" << q.r << "," << q.g
                                         << "," << q.b << ")";
}

// The ALPHABLEND records of a metafile: destination, and the bitmap's size
// and pixels (bottom-up, blue green red alpha).
struct blend_record {
    std::int32_t x, y, cx, cy;
    std::int32_t width, height;
    std::vector<std::uint8_t> pixels;
};
std::vector<blend_record> blends(const std::string& file) {
    emf_file emf;
    EXPECT_EQ(read_emf(file, emf), "");
    std::vector<blend_record> out;
    for (const emf_record& r : emf.records) {
        if (r.type != 114) continue;
        blend_record b{r.i32(24), r.i32(28), r.i32(32), r.i32(36), r.i32(100), r.i32(104), {}};
        const std::uint32_t off_bits = r.u32(92), bits = r.u32(96);
        b.pixels.assign(emf.bytes.begin() + std::ptrdiff_t(r.offset + off_bits),
                        emf.bytes.begin() + std::ptrdiff_t(r.offset + off_bits + bits));
        out.push_back(b);
    }
    return out;
}

// Draws the pictures of an SWF movie on white as a player would show them:
// every object sprite placed in the movie, every shape in it filled with
// its clipped bitmap (premultiplied), by nearest pixel. Only what picture
// objects write is understood.
void render_swf(const std::string& file, int width, int height, kel_image& out) {
    const swf_read::movie m = swf_read::read_movie(bytes_of(file));
    std::map<std::uint16_t, swf_read::bitmap> bitmaps;
    std::map<std::uint16_t, swf_read::shape> shapes;
    std::map<std::uint16_t, swf_read::sprite> sprites;
    EXPECT_TRUE(out.create(true, std::uint16_t(width), std::uint16_t(height)));
    gdImageFilledRectangle(out.gd_image, 0, 0, width - 1, height - 1, gdTrueColor(255, 255, 255));
    auto paint = [&](const swf_read::place& inner) {
        const swf_read::shape& sh = shapes.at(inner.character);
        EXPECT_EQ(sh.fills.size(), 1u);
        const swf_read::fill_style& fill = sh.fills.at(0);
        EXPECT_EQ(fill.type, 0x41);
        const swf_read::bitmap& bm = bitmaps.at(fill.bitmap_id);
        const swf_read::matrix& pm = inner.m;
        const swf_read::matrix& fm = fill.bitmap_matrix;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // Page twips to shape twips to bitmap pixels.
                const double sx = ((x + 0.5) * 20 - pm.tx) / pm.sx, sy = ((y + 0.5) * 20 - pm.ty) / pm.sy;
                const double u = (sx - fm.tx) / fm.sx, v = (sy - fm.ty) / fm.sy;
                if (!(u >= 0 && v >= 0 && u < bm.width && v < bm.height)) continue;
                const std::uint8_t* p = &bm.argb[(std::size_t(v) * bm.width + std::size_t(u)) * 4];
                const px under = rgb_at(out, x, y);
                const int a = p[0];
                auto over = [a](int premultiplied, int below) { return premultiplied + below * (255 - a) / 255; };
                out.gd_image->tpixels[y][x] =
                    gdTrueColor(over(p[1], under.r), over(p[2], under.g), over(p[3], under.b));
            }
    };
    for (const swf_read::tag& t : m.tags) {
        if (t.code == 36) {
            const swf_read::bitmap b = swf_read::read_lossless2(t);
            bitmaps[b.id] = b;
        } else if (t.code == 32) {
            const swf_read::shape s = swf_read::read_shape3(t);
            shapes[s.id] = s;
        } else if (t.code == 39) {
            const swf_read::sprite s = swf_read::read_sprite(t);
            sprites[s.id] = s;
        } else if (t.code == 26) {
            const swf_read::place outer = swf_read::read_place2(t);
            EXPECT_FALSE(outer.has_matrix) << "object sprites stand where they were drawn";
            for (const swf_read::tag& st : sprites.at(outer.character).tags)
                if (st.code == 26) paint(swf_read::read_place2(st));
        }
    }
}

constexpr px red{255, 0, 0, 0}, blue{0, 0, 255, 0}, white{255, 255, 255, 0};

// ------------------------------------------------------------------ PostScript

TEST(ImageDrawing, PostScriptOfATwoPixelPicture) {
    page100 f;
    f.page.add_layer({picture(2, 1, {{255, 0, 0, 0}, {0, 0, 255, 127}}, 10, 20, 50, 30)});
    EXPECT_EQ(f.page.postscript_body(),
              "gs\ncurrentfile /ASCIIHexDecode filter\n/ReusableStreamDecode filter\n"
              "00 FF0000 FF 0000FF \n"
              ">\n/datastream exch def\n%---------------DataDict\n/ImageDataDictionary 8 dict def\n"
              "ImageDataDictionary begin\n/ImageType 1 def\n/Width 2  def\n/Height 1  def\n/BitsPerComponent 8 def\n"
              "/DataSource datastream def\n/MultipleDataSources false def\n/ImageMatrix [1 0 0 1 0 0] def\n"
              "/Decode [0 1 0 1 0 1] def\nend\n%---------------MaskDict\n/ImageMaskDictionary 8 dict def\n"
              "ImageMaskDictionary begin\n/ImageType 1 def\n/Width 2  def\n/Height 1  def\n/BitsPerComponent 8 def\n"
              "/MultipleDataSources false def\n/ImageMatrix [1 0 0 1 0 0] def\n/Decode [0 1] def\nend\n"
              "%---------------ImageDict\n/MaskedImageDictionary 7 dict def\nMaskedImageDictionary begin\n"
              "/ImageType 3 def\n/InterleaveType 1 def\n/MaskDict ImageMaskDictionary def\n"
              "/DataDict ImageDataDictionary def\nend\n10 20 tr\n20 10 sc\n/DeviceRGB setcolorspace\n"
              "MaskedImageDictionary image\ngr\n");
}

TEST(ImageDrawing, PostScriptRowsGoBottomUpAndAlphaOneIsMasked) {
    page100 f;
    f.page.add_layer({picture(1, 2, {{1, 2, 3, 1}, {4, 5, 6, 0}}, 0, 0, 10, 10)});
    const std::string body = f.page.postscript_body();
    EXPECT_NE(body.find("filter\n00 040506 \nFF 010203 \n>"), std::string::npos) << body;
}

// ------------------------------------------------------------------ placement and alpha per device

// A 4 x 2 picture in a device box of 80 x 20 at (10, 30): red, blue, a
// pixel of alpha 1 and a fully transparent one above, white, black, red,
// blue below.
std::vector<px> four_by_two() {
    return {{255, 0, 0, 0},     {0, 0, 255, 0}, {0, 160, 0, 1}, {0, 0, 0, 127},
            {255, 255, 255, 0}, {0, 0, 0, 0},   {255, 0, 0, 0}, {0, 0, 255, 0}};
}

TEST(ImageDrawing, RasterStretchesWithTheAlpha) {
    for (bool smooth : {false, true}) {
        SCOPED_TRACE(smooth ? "resampled" : "nearest pixel");
        page100 f;
        // 83 units for 4 pixels: each picture pixel is 20.75 wide, so the
        // border of red and blue falls inside image column 30.
        kel_vimage* image = picture(4, 2, four_by_two(), 10, 30, 93, 50);
        image->smooth_scaling = smooth;
        f.page.add_layer({image});
        kel_image raster;
        ASSERT_TRUE(f.page.render_raster(raster));
        // Device y up: the box covers image rows 50..69, the picture's top
        // row in 50..59.
        EXPECT_TRUE(near(rgb_at(raster, 15, 55), red, 0));
        EXPECT_TRUE(near(rgb_at(raster, 40, 55), blue, 0));
        EXPECT_TRUE(near(rgb_at(raster, 60, 55), {2, 160, 2, 0}, 2)) << "alpha 1 is nearly opaque";
        EXPECT_TRUE(near(rgb_at(raster, 80, 55), white, 0)) << "fully transparent";
        EXPECT_TRUE(near(rgb_at(raster, 40, 65), {0, 0, 0, 0}, 0));
        EXPECT_TRUE(near(rgb_at(raster, 9, 55), white, 0));
        EXPECT_TRUE(near(rgb_at(raster, 93, 65), white, 0));
        EXPECT_TRUE(near(rgb_at(raster, 15, 49), white, 0));
        EXPECT_TRUE(near(rgb_at(raster, 15, 70), white, 0));
        // At the border of red and blue: nearest pixel keeps both pure,
        // resampling mixes them in the column the border crosses.
        const px border = rgb_at(raster, 30, 55);
        if (smooth) {
            EXPECT_TRUE(border.r > 0 && border.b > 0) << border.r << " " << border.b;
        } else {
            EXPECT_TRUE(near(rgb_at(raster, 29, 55), red, 0));
            EXPECT_TRUE(near(border, blue, 0));
        }
    }
}

TEST(ImageDrawing, RasterOfABoxFarLargerThanTheImage) {
    // Seen up close: a 2 x 2 picture over a box of 200000 units. Only the
    // visible pixels are computed, and they show the right quarter.
    page100 f;
    f.page.add_layer({picture(2, 2, {red, blue, white, {0, 128, 0, 0}}, -100000, -100000, 100010, 100010)});
    kel_image raster;
    ASSERT_TRUE(f.page.render_raster(raster));
    // The picture's left column up to x = 5, its top row above y = 5
    // (device y up; image row 50 is device y 49.5).
    EXPECT_TRUE(near(rgb_at(raster, 2, 50), red, 0));
    EXPECT_TRUE(near(rgb_at(raster, 50, 50), blue, 0));
    EXPECT_TRUE(near(rgb_at(raster, 50, 97), {0, 128, 0, 0}, 0));
    EXPECT_TRUE(near(rgb_at(raster, 2, 97), white, 0));
}

TEST(ImageDrawing, SwfBitmapFromThePixels) {
    scratch_folder dir;
    page100 f;
    kel_vimage* image = picture(4, 2, four_by_two(), 10, 30, 90, 50);
    kel_string id;
    ASSERT_TRUE(id.set_utf8("logo \"1\""));
    image->set_id(&id);
    f.page.add_layer({image});
    ASSERT_GT(f.page.write_swf(dir / "p.swf"), 0);
    EXPECT_EQ(std::filesystem::directory_iterator(dir.path())->path().filename(), "p.swf")
        << "no temporary file anywhere near";
    const swf_read::movie m = swf_read::read_movie(bytes_of(dir / "p.swf"));
    int bitmaps = 0;
    for (const swf_read::tag& t : m.tags) {
        if (t.code == 36) {
            ++bitmaps;
            const swf_read::bitmap b = swf_read::read_lossless2(t);
            ASSERT_EQ(b.width, 4);
            ASSERT_EQ(b.height, 2);
            EXPECT_EQ(b.argb[0], 255);
            EXPECT_EQ(b.argb[1], 255) << "red";
            EXPECT_EQ(b.argb[2 * 4], 253) << "alpha 1 is nearly opaque";
            EXPECT_EQ(b.argb[3 * 4], 0) << "fully transparent";
        }
        if (t.code == 39) {
            const swf_read::sprite s = swf_read::read_sprite(t);
            ASSERT_GE(s.tags.size(), 3u);
            const swf_read::place p = swf_read::read_place2(s.tags[0]);
            EXPECT_DOUBLE_EQ(p.m.sx, 20.0);
            EXPECT_DOUBLE_EQ(p.m.sy, 10.0);
            EXPECT_EQ(p.m.tx, 10 * 20);
            EXPECT_EQ(p.m.ty, (100 - 30 - 20) * 20);
            const auto script = swf_read::read_do_action(s.tags[1]);
            ASSERT_EQ(script.size(), 3u);
            EXPECT_EQ(script[0].name, "kel_cent_x");
            const auto number = [](const swf_read::action_value& v) {
                return v.kind == swf_read::action_value::integer ? double(v.integer_value) : v.number_value;
            };
            EXPECT_DOUBLE_EQ(number(script[0].value), 50);
            EXPECT_DOUBLE_EQ(number(script[1].value), 100 - 40);
            EXPECT_EQ(script[2].name, "kel_id");
            EXPECT_EQ(script[2].value.text, "logo \"1\"");
        }
    }
    EXPECT_EQ(bitmaps, 1);
    kel_image shown;
    render_swf(dir / "p.swf", 100, 100, shown);
    EXPECT_TRUE(near(rgb_at(shown, 15, 55), red, 0));
    EXPECT_TRUE(near(rgb_at(shown, 75, 55), white, 0));
    EXPECT_TRUE(near(rgb_at(shown, 55, 55), {2, 160, 2, 0}, 2));
}

TEST(ImageDrawing, MetafileBitmapScaledToTheBox) {
    scratch_folder dir;
    page100 f;
    f.page.add_layer({picture(4, 2, four_by_two(), 10, 30, 90, 50)});
    ASSERT_TRUE(f.page.write_emf(dir / "p.emf"));
    const std::vector<blend_record> b = blends(dir / "p.emf");
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].x, 10);
    EXPECT_EQ(b[0].y, 50);
    EXPECT_EQ(b[0].cx, 80);
    EXPECT_EQ(b[0].cy, 20);
    ASSERT_EQ(b[0].width, 80);
    ASSERT_EQ(b[0].height, 20);
    // Rows bottom-up: the picture's top row is the bitmap's last ten rows.
    auto at = [&](int x, int row_from_top) {
        const std::uint8_t* p = &b[0].pixels[(std::size_t(19 - row_from_top) * 80 + std::size_t(x)) * 4];
        return std::vector<int>{p[0], p[1], p[2], p[3]};
    };
    EXPECT_EQ(at(5, 5), (std::vector<int>{0, 0, 255, 255})) << "red, as blue green red alpha";
    EXPECT_EQ(at(45, 5), (std::vector<int>{0, 0, 0, 0})) << "alpha 1 is transparent here";
    EXPECT_EQ(at(65, 5), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(at(25, 15), (std::vector<int>{0, 0, 0, 255}));

    // The object's records: the transparent background mode, then the blend
    // alone (no pen or brush made or left selected).
    emf_file emf;
    ASSERT_EQ(read_emf(dir / "p.emf", emf), "");
    const std::vector<std::uint32_t> types = emf.types();
    const auto blend = std::find(types.begin(), types.end(), 114u);
    ASSERT_NE(blend, types.end());
    ASSERT_GE(blend - types.begin(), 1);
    const emf_record& mode = emf.records[std::size_t(blend - types.begin() - 1)];
    EXPECT_EQ(mode.type, 18u);
    EXPECT_EQ(mode.u32(8), 1u) << "transparent";
    EXPECT_EQ(std::vector<std::uint32_t>(blend + 1, types.end()), (std::vector<std::uint32_t>{14})) << "then the end";
}

TEST(ImageDrawing, MetafileSizesAreHeldNotCut) {
    scratch_folder dir;
    page100 f;
    // 70000 units wide: cut to 16 bits it would be 4464.
    f.page.add_layer({picture(2, 1, {red, blue}, 0, 0, 70000, 10)});
    ASSERT_TRUE(f.page.write_emf(dir / "p.emf"));
    const std::vector<blend_record> b = blends(dir / "p.emf");
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].cx, 65535);
    EXPECT_EQ(b[0].cy, 10);
    EXPECT_EQ(b[0].width, 65535);

    // A box of more pixels than the bitmap may hold gets a bitmap within the
    // cap, with the box's proportions, which the blend stretches.
    {
        kel_emf_writer w;
        ASSERT_TRUE(w.open(dir / "q.emf"));
        kel_owned<kel_vimage> image(picture(2, 1, {red, blue}, 0, 0, 1, 1));
        kel_emf_draw_picture(w, 100, *image->get_picture(), kel_bounds({0, 0, 0}, {3000, 1500, 0}), 20000);
        ASSERT_TRUE(w.close());
    }
    const std::vector<blend_record> c = blends(dir / "q.emf");
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].cx, 3000);
    EXPECT_EQ(c[0].cy, 1500);
    EXPECT_EQ(c[0].width, 200);
    EXPECT_EQ(c[0].height, 100);
}

TEST(ImageDrawing, ScreenDrawsTheDisplayImage) {
    page100 f;
    f.as_screen();
    kel_vimage* image = picture(4, 2, four_by_two(), 10.7, 30, 90.2, 50.9);
    f.page.add_layer({image});
    recording_screen screen;
    f.page.draw(kel_device_ref(static_cast<kel_screen_device*>(&screen)));
    // y turned down: the box's top at 100 - 50.9.
    EXPECT_EQ(screen.starting("image"), (std::vector<std::string>{"image 10,49 79x20"}));
    ASSERT_EQ(screen.images.size(), 1u);
    EXPECT_EQ(screen.images[0], image->get_display_image().get());
}

// ------------------------------------------------------------------ nothing drawn

TEST(ImageDrawing, NothingWithoutViewPixelsOrArea) {
    scratch_folder dir;
    // Not shown in a view.
    kel_owned<kel_vimage> loose(picture(2, 1, {red, blue}, 0, 0, 10, 10));
    kel_image target;
    ASSERT_TRUE(target.create(true, 20, 20));
    loose->draw_gd(&target);
    kel_swf_dc swf;
    loose->draw_swf(&swf);
    EXPECT_EQ(swf.sprites.count(), 0u);
    recording_screen screen;
    loose->draw_screen(&screen);
    EXPECT_TRUE(screen.calls.empty());

    // PostScript, PDF and SWF draw any box with an area; the raster and the
    // metafile need a whole unit each way, the screen too; the screen shows
    // the display image even when the picture has no pixels.
    struct empty_case {
        const char* what;
        double x0, y0, x1, y1;
        bool failed_load;
        bool vector_devices_draw;
        bool screen_draws;
    };
    const empty_case cases[] = {
        {"failed load", 10, 10, 50, 50, true, false, true},
        {"no width", 10, 10, 10, 50, false, false, false},
        {"no height", 10, 10, 50, 10, false, false, false},
        {"half a unit wide", 10, 10, 10.5, 50, false, true, false},
    };
    for (const empty_case& c : cases) {
        SCOPED_TRACE(c.what);
        page100 f;
        kel_vimage* image = picture(2, 1, {red, blue}, c.x0, c.y0, c.x1, c.y1);
        if (c.failed_load) {
            kel_path missing;
            ASSERT_TRUE(missing.set_native_text((dir / "missing.png").c_str()));
            EXPECT_FALSE(image->load_png(&missing));
        }
        f.page.add_layer({image});
        EXPECT_EQ(f.page.postscript_body().empty(), !c.vector_devices_draw);
        kel_swf_dc dc;
        dc.page_height = 100;
        f.page.draw(kel_device_ref(&dc));
        EXPECT_EQ(dc.sprites.count(), c.vector_devices_draw ? 1u : 0u);
        kel_image raster;
        ASSERT_TRUE(f.page.render_raster(raster));
        for (int y = 0; y < 100; y += 3)
            for (int x = 0; x < 100; x += 3) ASSERT_TRUE(near(rgb_at(raster, x, y), white, 0));
        ASSERT_TRUE(f.page.write_emf(dir / "e.emf"));
        EXPECT_TRUE(blends(dir / "e.emf").empty());
        ASSERT_TRUE(f.page.write_pdf(dir / "e.pdf"));
        std::string images;
        run_command("pdfimages -list '" + dir / "e.pdf" + "' | tail -n +3", &images);
        EXPECT_EQ(images.empty(), !c.vector_devices_draw) << images;
        recording_screen s;
        f.as_screen();
        f.page.draw(kel_device_ref(static_cast<kel_screen_device*>(&s)));
        EXPECT_EQ(s.starting("image").size(), c.screen_draws ? 1u : 0u);
    }
}

// ------------------------------------------------------------------ the page on every device

// An opaque picture and, partly over it, a logo whose background is fully
// transparent, on a page of 300 x 200: each renderer's picture of the page
// agrees with the raster export. Where the logo is transparent the photo
// (or the white page) shows through on every device.
//
// Tolerance: the raster resamples while the others scale by nearest pixel
// and the renderers smooth, so pixels differ along the edges of the
// pictures' pixels. On 10 x 10 blocks at most 2 % may have a channel mean
// more than 40 apart, and at most 8 % of the pixels a channel more than 64
// apart; the probes (inside flat areas) must match within 24.
class PicturePage : public ::testing::Test {
protected:
    static constexpr int width = 300, height = 200;
    PicturePage() : page(kel_bounds({0, 0, 0}, {width, height, 0}), width, height) {
        page.add_layer({loaded("page_photo.jpg", 20, 30, 200, 150), loaded("logo.png", 140, 70, 290, 190)});
        EXPECT_TRUE(page.render_raster(raster));
    }

    void expect_agrees(const kel_image& other, const char* what) {
        const raster_difference d = compare_rasters(raster, other, 10, 40);
        ASSERT_TRUE(d.same_size) << what;
        EXPECT_LT(d.block_share, 0.02) << what << ": worst block " << d.worst_block;
        EXPECT_LT(d.pixel_share, 0.08) << what;
        struct probe {
            const char* where;
            int x, y;
        };
        // Image rows count from the top: world y = 200 - row.
        const probe probes[] = {
            {"photo alone", 60, 100},
            {"logo's transparent corner over the photo", 145, 75},
            {"logo's transparent corner over the page", 285, 185},
            {"logo's circle over the photo", 215, 80},
            {"logo's circle over the page", 215, 60},
            {"logo's green block", 262, 30},
            {"page", 10, 10},
        };
        for (const probe& p : probes)
            EXPECT_TRUE(near(rgb_at(raster, p.x, p.y), rgb_at(other, p.x, p.y), 24)) << what << ", " << p.where;
    }

    void save(const kel_image& image, const std::string& name) {
        ASSERT_TRUE(image.save_png(dir / name));
        ostrel_test::keep_render(dir / name);
    }

    scratch_folder dir;
    device_page page;
    kel_image raster;
};

TEST_F(PicturePage, RasterShowsBothPictures) {
    save(raster, "pictures_raster.png");
    // The logo's transparent pixels leave the photo and the page visible.
    EXPECT_TRUE(near(rgb_at(raster, 285, 185), white, 0));
    EXPECT_FALSE(near(rgb_at(raster, 145, 75), white, 60));
    EXPECT_TRUE(near(rgb_at(raster, 215, 60), {0x10, 0x60, 0xc0, 0}, 4));
}

TEST_F(PicturePage, PostScriptAgrees) {
    ASSERT_TRUE(page.write_eps(dir / "pictures.eps"));
    std::string output;
    ASSERT_EQ(render_eps(dir / "pictures.eps", dir / "pictures_eps.png", &output), 0) << output;
    EXPECT_EQ(output.find("Error"), std::string::npos) << output;
    ostrel_test::keep_render(dir / "pictures_eps.png");
    kel_image rendered;
    ASSERT_TRUE(rendered.load_png(dir / "pictures_eps.png"));
    expect_agrees(rendered, "PostScript");
}

TEST_F(PicturePage, PdfAgrees) {
    ASSERT_TRUE(page.write_pdf(dir / "pictures.pdf")) << "libharu error " << int(page.pdf_error);
    std::string output;
    EXPECT_EQ(run_command("qpdf --check '" + dir / "pictures.pdf" + "'", &output), 0) << output;
    ASSERT_EQ(render_pdf(dir / "pictures.pdf", dir / "pictures_pdf"), 0);
    ostrel_test::keep_render(dir / "pictures_pdf.png");
    kel_image rendered;
    ASSERT_TRUE(rendered.load_png(dir / "pictures_pdf.png"));
    expect_agrees(rendered, "PDF");
}

TEST_F(PicturePage, MetafileAgrees) {
    if (!emf_render::tools_present()) GTEST_SKIP() << "emf2svg-conv or rsvg-convert missing";
    ASSERT_TRUE(page.write_emf(dir / "pictures.emf"));
    kel_image rendered;
    std::string complaint;
    ASSERT_TRUE(emf_render::to_picture(dir / "pictures.emf", dir.path(), rendered, complaint)) << complaint;
    save(rendered, "pictures_emf.png");
    expect_agrees(rendered, "metafile");
}

TEST_F(PicturePage, SwfAgrees) {
    ASSERT_GT(page.write_swf(dir / "pictures.swf"), 0);
    kel_image rendered;
    render_swf(dir / "pictures.swf", width, height, rendered);
    save(rendered, "pictures_swf.png");
    expect_agrees(rendered, "SWF");
}

}  // namespace
