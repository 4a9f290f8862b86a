// The cairo image device against the screen device over a memory bitmap of
// the toolkit: the same calls give the same pixels, bit for bit, whatever
// the pen, brush, figure and clip; text and pictures are left to the
// toolkit (missed).
#include <gtest/gtest.h>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "geometry/screen/cairo_calls_table.h"
#include "geometry/screen/cairo_image_device.h"
#include "geometry/screen/figure_coverage.h"
#include "geometry/screen/wx_screen_device.h"
#include "tests/geometry/screen/image_compare.h"

namespace {

constexpr int width = 320, height = 240;

using scene = std::function<void(kel_screen_device&)>;

// The scene drawn through the toolkit on a white bitmap.
wxImage toolkit_picture(const scene& draw) {
    wxBitmap bitmap(width, height, 24);
    {
        wxMemoryDC memory(bitmap);
        memory.SetBackground(*wxWHITE_BRUSH);
        memory.Clear();
        kel_wx_screen_device device(memory);
        draw(device);
    }
    return bitmap.ConvertToImage();
}

// The scene drawn on an image of the area, through the calls given.
wxImage image_picture(const scene& draw, const kel_cairo_calls& calls = kel_cairo_linked_calls()) {
    kel_screen_image image(0, 0, width, height, calls);
    {
        kel_cairo_image_device device(image);
        draw(device);
        EXPECT_FALSE(device.missed());
    }
    return image.to_image();
}

void keep(const wxImage& image, const std::string& name) {
    if (const char* folder = std::getenv("OSTREL_KEEP_RENDERS"))
        (void)image.SaveFile((std::filesystem::path(folder) / name).string(), wxBITMAP_TYPE_PNG);
}

kel_screen_pen pen_of(kel_pen_style style, int w, kel_screen_color c, kel_pen_join join = kel_pen_join::round,
                      kel_pen_cap cap = kel_pen_cap::round, std::vector<std::int8_t> dashes = {}) {
    kel_screen_pen p;
    p.style = style;
    p.width = w;
    p.color = c;
    p.join = join;
    p.cap = cap;
    p.dashes = std::move(dashes);
    return p;
}

// Many figures of every kind, pens and brushes drawn from a seeded
// generator, some under clips. Another restyle seed gives the same figures
// in other colours.
void random_figures(kel_screen_device& d, unsigned seed, bool clips = true, unsigned restyle = 0) {
    std::mt19937 random(seed);
    std::mt19937 other(restyle);
    auto between = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    auto colour = [&] {
        kel_screen_color c{static_cast<std::uint8_t>(between(0, 255)), static_cast<std::uint8_t>(between(0, 255)),
                           static_cast<std::uint8_t>(between(0, 255))};
        if (restyle != 0) c.green = static_cast<std::uint8_t>(c.green ^ (other() & 0xff));
        return c;
    };
    auto point = [&] { return kel_screen_point{between(-20, width + 20), between(-20, height + 20)}; };
    const kel_pen_style styles[] = {kel_pen_style::solid,     kel_pen_style::solid,      kel_pen_style::dot,
                                    kel_pen_style::long_dash, kel_pen_style::short_dash, kel_pen_style::dot_dash,
                                    kel_pen_style::user_dash, kel_pen_style::transparent};
    const kel_pen_join joins[] = {kel_pen_join::round, kel_pen_join::miter, kel_pen_join::bevel};
    const kel_pen_cap caps[] = {kel_pen_cap::round, kel_pen_cap::butt, kel_pen_cap::projecting};
    for (int i = 0; i < 120; ++i) {
        std::vector<std::int8_t> dashes;
        for (int k = between(1, 3) * 2; k > 0; --k) dashes.push_back(static_cast<std::int8_t>(between(1, 9)));
        d.set_pen(
            pen_of(styles[between(0, 7)], between(0, 5), colour(), joins[between(0, 2)], caps[between(0, 2)], dashes));
        if (between(0, 3) == 0)
            d.set_brush(kel_screen_brush::none());
        else
            d.set_brush(kel_screen_brush::of(colour()));
        if (between(0, 9) == 0 && clips) {
            std::vector<kel_screen_point> clip;
            for (int k = between(3, 7); k > 0; --k) clip.push_back(point());
            d.set_clipping_polygon(clip);
        } else if (between(0, 9) == 0) {
            d.destroy_clipping_region();
        }
        std::vector<kel_screen_point> points;
        for (int k = between(2, 9); k > 0; --k) points.push_back(point());
        switch (between(0, 6)) {
            case 0:
                d.draw_polygon(points);
                break;
            case 1:
                d.draw_lines(points);
                break;
            case 2:
                d.draw_line(points[0].x, points[0].y, points[1].x, points[1].y);
                break;
            case 3:
                d.draw_rectangle(points[0].x, points[0].y, between(-30, 80), between(-30, 80));
                break;
            case 4:
                d.draw_ellipse(points[0].x, points[0].y, between(0, 90), between(0, 90));
                break;
            case 5: {
                // An outer ring with a hole.
                const kel_screen_point c = points[0];
                const int r = between(10, 60);
                const std::vector<kel_screen_point> outer = {
                    {c.x - r, c.y - r}, {c.x + r, c.y - r}, {c.x + r, c.y + r}, {c.x - r, c.y + r}};
                const std::vector<kel_screen_point> hole = {
                    {c.x - r / 3, c.y - r / 3}, {c.x + r / 3, c.y - r / 2}, {c.x, c.y + r / 3}};
                const std::span<const kel_screen_point> rings[] = {outer, hole};
                if (between(0, 2) == 0 && clips) {
                    d.set_clipping_rings(rings);
                } else {
                    d.draw_rings(rings);
                }
                break;
            }
            default: {
                // A small cell with a hairline, as the maps draw them.
                d.set_pen(pen_of(kel_pen_style::solid, 0, {90, 90, 90}));
                const kel_screen_point c = points[0];
                const std::vector<kel_screen_point> cell = {
                    c, {c.x + between(1, 8), c.y}, {c.x + between(1, 8), c.y + between(1, 8)}, {c.x, c.y + 5}};
                d.draw_polygon(cell);
                break;
            }
        }
    }
    d.destroy_clipping_region();
}

TEST(CairoImageDevice, DrawsTheToolkitsPixels) {
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        const scene draw = [seed](kel_screen_device& d) { random_figures(d, seed); };
        const wxImage toolkit = toolkit_picture(draw);
        const wxImage image = image_picture(draw);
        EXPECT_EQ(screen_test::differing_pixels(toolkit, image), 0);
        if (seed == 1) {
            keep(toolkit, "cairo_device_toolkit.png");
            keep(image, "cairo_device_image.png");
        }
    }
}

// The drawing threads' private copies of cairo: each a library of its own,
// the same pixels as the linked one, every figure and clip.
TEST(CairoImageDevice, PrivateCopiesOfCairoDrawTheSamePixels) {
    const kel_cairo_calls& first = kel_cairo_private_calls(0);
    const kel_cairo_calls& last = kel_cairo_private_calls(kel_cairo_most_copies - 1);
    EXPECT_FALSE(kel_cairo_calls_linked(first));
    EXPECT_FALSE(kel_cairo_calls_linked(last));
    EXPECT_NE(&first, &last);
    EXPECT_EQ(&kel_cairo_private_calls(0), &first);
    EXPECT_TRUE(kel_cairo_calls_linked(kel_cairo_private_calls(kel_cairo_most_copies)));
    for (unsigned seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        const scene draw = [seed](kel_screen_device& d) { random_figures(d, seed); };
        const wxImage linked = image_picture(draw);
        EXPECT_EQ(screen_test::differing_pixels(linked, image_picture(draw, first)), 0);
        EXPECT_EQ(screen_test::differing_pixels(linked, image_picture(draw, last)), 0);
    }
}

// Polygons drawn again from the shares of pixels kept for them: cairo's
// pixels in every drawing, whatever the colours, pens, clips, the image's
// place and the store's room.
TEST(CairoImageDevice, KeptFiguresGiveCairosPixels) {
    struct placing {
        std::int32_t x, y;
        std::size_t room;
    };
    const placing placings[] = {{0, 0, std::size_t(16) << 20}, {-37, 21, std::size_t(16) << 20}, {0, 0, 0}};
    for (const placing& at : placings)
        for (unsigned seed = 1; seed <= 8; ++seed) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << " at " << at.x << "," << at.y << " room " << at.room);
            // The canvas's clip (its area and a margin), or the figures'
            // own clips.
            const bool rectangle = seed % 2 == 0;
            auto draw = [&](kel_screen_device& d, unsigned restyle) {
                if (rectangle) {
                    const kel_screen_point clip[] = {{at.x - 5, at.y - 5},
                                                     {at.x + width + 5, at.y - 5},
                                                     {at.x + width + 5, at.y + height + 5},
                                                     {at.x - 5, at.y + height + 5}};
                    d.set_clipping_polygon(clip);
                }
                random_figures(d, seed, !rectangle, restyle);
            };
            kel_figure_coverage_cache figures(at.room);
            for (unsigned restyle = 0; restyle < 4; ++restyle) {
                SCOPED_TRACE(restyle);
                auto picture = [&](kel_figure_coverage_cache* store) {
                    kel_screen_image image(at.x, at.y, width, height);
                    {
                        kel_cairo_image_device device(image, store);
                        draw(device, restyle);
                    }
                    return image.to_image();
                };
                figures.begin_drawing();
                EXPECT_EQ(screen_test::differing_pixels(picture(nullptr), picture(&figures)), 0);
            }
            // Kept from the second drawing on.
            if (at.room > 0)
                EXPECT_GT(figures.figures(), 20U);
            else
                EXPECT_EQ(figures.figures(), 0U);
        }
}

// The same points under other pens, brushes and clips from one drawing to
// the next: each draws its own pixels, never those kept for another.
TEST(CairoImageDevice, KeptFiguresAreNotTakenForOthers) {
    std::vector<kel_screen_pen> pens;
    for (int w : {0, 1, 2, 3})
        for (kel_pen_join join : {kel_pen_join::round, kel_pen_join::miter, kel_pen_join::bevel})
            pens.push_back(pen_of(kel_pen_style::solid, w, {20, 40, 60}, join));
    pens.push_back(pen_of(kel_pen_style::solid, 3, {20, 40, 60}, kel_pen_join::round, kel_pen_cap::butt));
    pens.push_back(pen_of(kel_pen_style::dot, 0, {20, 40, 60}));
    pens.push_back(pen_of(kel_pen_style::user_dash, 1, {20, 40, 60}, kel_pen_join::round, kel_pen_cap::round, {2, 3}));
    pens.push_back(pen_of(kel_pen_style::user_dash, 1, {20, 40, 60}, kel_pen_join::round, kel_pen_cap::round, {3, 2}));
    pens.push_back(kel_screen_pen::none());
    std::mt19937 random(5);
    auto between = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    std::vector<std::vector<kel_screen_point>> shapes;
    for (int i = 0; i < 24; ++i) {
        std::vector<kel_screen_point> points;
        const kel_screen_point c{between(-10, width + 10), between(-10, height + 10)};
        for (int k = between(3, 7); k > 0; --k) points.push_back({c.x + between(-25, 25), c.y + between(-25, 25)});
        shapes.push_back(std::move(points));
    }
    const kel_screen_point wide[] = {{-5, -5}, {width + 5, -5}, {width + 5, height + 5}, {-5, height + 5}};
    const kel_screen_point narrow[] = {{40, 30}, {width - 60, 30}, {width - 60, height - 20}, {40, height - 20}};
    // Each shape meets every pen under each clip, with and without a
    // brush, one after the other (each twice: kept the second time).
    const std::size_t variants = pens.size() * 3 * 2;
    kel_figure_coverage_cache figures;
    for (std::size_t drawing = 0; drawing < 2 * variants; ++drawing) {
        SCOPED_TRACE(drawing);
        auto draw = [&](kel_screen_device& d) {
            for (std::size_t i = 0; i < shapes.size(); ++i) {
                const std::size_t variant = (drawing / 2 + i) % variants;
                const std::size_t clip = variant / pens.size() % 3;
                if (clip == 0)
                    d.destroy_clipping_region();
                else
                    d.set_clipping_polygon(clip == 1 ? std::span<const kel_screen_point>(wide)
                                                     : std::span<const kel_screen_point>(narrow));
                d.set_pen(pens[variant % pens.size()]);
                d.set_brush(variant / (pens.size() * 3) == 1 ? kel_screen_brush::none()
                                                             : kel_screen_brush::of({200, 180, 40}));
                d.draw_polygon(shapes[i]);
            }
            d.destroy_clipping_region();
        };
        auto picture = [&](kel_figure_coverage_cache* store) {
            kel_screen_image image(0, 0, width, height);
            {
                kel_cairo_image_device device(image, store);
                draw(device);
            }
            return image.to_image();
        };
        figures.begin_drawing();
        EXPECT_EQ(screen_test::differing_pixels(picture(nullptr), picture(&figures)), 0);
    }
    EXPECT_GT(figures.figures(), shapes.size());
}

// Images drawn one after the other on one memory, through different
// copies of the library, find the pixels the earlier ones left; the
// shares the devices drew there (every figure kept) are left all 0 for
// the next image; a memory of no size gives images without pixels.
TEST(CairoImageDevice, ImagesOnOneMemoryFindWhatTheEarlierOnesDrew) {
    kel_screen_memory memory(width, height);
    ASSERT_TRUE(memory.ok());
    std::vector<std::uint8_t> drawn;
    {
        kel_screen_image image(memory, kel_cairo_linked_calls());
        ASSERT_TRUE(image.ok());
        EXPECT_EQ(image.width(), width);
        EXPECT_EQ(image.height(), height);
        EXPECT_EQ(image.rgb(), std::vector<std::uint8_t>(std::size_t(width) * height * 3, 0)) << "unwritten: 0";
        kel_cairo_image_device device(image);
        random_figures(device, 4);
        drawn = image.rgb();
    }
    kel_figure_coverage_cache figures;
    {
        kel_screen_image image(memory, kel_cairo_private_calls(1));
        EXPECT_EQ(image.rgb(), drawn);
        kel_cairo_image_device device(image, &figures, kel_figure_keeping::every);
        random_figures(device, 5);
    }
    EXPECT_GT(figures.figures(), 0U);
    {
        kel_screen_image image(memory, kel_cairo_private_calls(2));
        _cairo_surface* shares = image.shares_surface();
        ASSERT_NE(shares, nullptr);
        image.calls().cairo_surface_flush(shares);
        const unsigned char* data = image.calls().cairo_image_surface_get_data(shares);
        const int stride = image.calls().cairo_image_surface_get_stride(shares);
        std::size_t lit = 0;
        for (int row = 0; row < height; ++row)
            for (int x = 0; x < width; ++x) lit += data[std::ptrdiff_t(row) * stride + x] != 0 ? 1 : 0;
        EXPECT_EQ(lit, 0U);
    }
    kel_screen_memory none(0, height);
    EXPECT_FALSE(none.ok());
    EXPECT_FALSE(kel_screen_image(none, kel_cairo_linked_calls()).ok());
}

// Figures said to be shared (drawn again by another part of the same
// painting) are kept at once, on their first drawing, and found by another
// device drawing through another copy of the library; the others never
// reach the store. Every picture equals the one drawn without a store.
TEST(CairoImageDevice, SharedFiguresAreKeptAtOnceAndFoundByTheOtherPart) {
    std::mt19937 random(11);
    auto between = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    std::vector<std::vector<kel_screen_point>> shapes;
    for (int i = 0; i < 40; ++i) {
        std::vector<kel_screen_point> points;
        const kel_screen_point c{between(0, width), between(0, height)};
        for (int k = between(3, 8); k > 0; --k) points.push_back({c.x + between(-12, 12), c.y + between(-12, 12)});
        shapes.push_back(std::move(points));
    }
    auto is_shared = [](std::size_t i) { return i % 3 == 1; };
    auto draw = [&](kel_screen_device& d) {
        d.set_pen(pen_of(kel_pen_style::solid, 0, {90, 90, 90}));
        for (std::size_t i = 0; i < shapes.size(); ++i) {
            d.set_figures_shared(is_shared(i));
            d.set_brush(kel_screen_brush::of({static_cast<std::uint8_t>(i * 37 % 255), 160, 90}));
            d.draw_polygon(shapes[i]);
        }
        d.set_figures_shared(false);
    };
    auto picture = [&](kel_figure_coverage_cache* store, const kel_cairo_calls& calls) {
        kel_screen_image image(0, 0, width, height, calls);
        {
            kel_cairo_image_device device(image, store, kel_figure_keeping::shared);
            draw(device);
        }
        return image.to_image();
    };
    const wxImage plain = picture(nullptr, kel_cairo_linked_calls());
    kel_figure_coverage_cache figures;
    figures.begin_drawing();
    EXPECT_EQ(screen_test::differing_pixels(plain, picture(&figures, kel_cairo_private_calls(1))), 0);
    std::size_t shared = 0;
    for (std::size_t i = 0; i < shapes.size(); ++i) shared += is_shared(i) ? 1 : 0;
    EXPECT_EQ(figures.figures(), shared) << "only the shared figures, each at its first drawing";
    EXPECT_EQ(screen_test::differing_pixels(plain, picture(&figures, kel_cairo_private_calls(2))), 0);
    EXPECT_EQ(figures.figures(), shared);
}

TEST(CairoImageDevice, CopiesIntoABitmapUnchangedAndLeavesTextToTheToolkit) {
    for (const kel_cairo_calls* calls : {&kel_cairo_linked_calls(), &kel_cairo_private_calls(1)}) {
        SCOPED_TRACE(kel_cairo_calls_linked(*calls) ? "linked" : "private copy");
        kel_screen_image image(20, 10, 100, 60, *calls);
        ASSERT_TRUE(image.ok());
        {
            kel_cairo_image_device device(image);
            random_figures(device, 3);
            EXPECT_FALSE(device.missed());
            device.draw_text("label", 30, 30);
            EXPECT_TRUE(device.missed());
        }
        wxBitmap bitmap(width, height, 24);
        {
            wxMemoryDC memory(bitmap);
            memory.SetBackground(*wxBLACK_BRUSH);
            memory.Clear();
        }
        // Rows 20 to 49 of the image only.
        ASSERT_TRUE(image.copy_to(bitmap, {0, 20, width, 30}));
        const wxImage copied = bitmap.ConvertToImage();
        EXPECT_EQ(screen_test::differing_pixels(copied.GetSubImage(wxRect(20, 20, 100, 30)),
                                                image.to_image().GetSubImage(wxRect(0, 10, 100, 30))),
                  0);
        // Outside the part the bitmap is untouched.
        EXPECT_EQ(copied.GetRed(19, 20), 0);
        EXPECT_EQ(copied.GetRed(30, 19), 0);
        EXPECT_EQ(copied.GetRed(30, 50), 0);
    }
    EXPECT_FALSE(kel_screen_image(0, 0, 0, 5).ok());
}

// Band threads write their rows straight into a bitmap of the toolkit held
// as pixels: after it is let go the bitmap shows those rows, unchanged,
// and keeps its own elsewhere; it is drawn on as before.
TEST(CairoImageDevice, WritesRowsStraightIntoAHeldBitmap) {
    const wxImage before = toolkit_picture([](kel_screen_device& d) { random_figures(d, 5); });
    wxBitmap bitmap(before);
    kel_screen_image image(0, 0, width, height, kel_cairo_private_calls(2));
    {
        kel_cairo_image_device device(image);
        random_figures(device, 6);
    }
    {
        const kel_bitmap_pixels pixels(bitmap);
        // The toolkit of this platform draws its bitmaps through cairo
        // images: the straight way is there.
        ASSERT_NE(pixels.image(), nullptr);
        std::thread top([&] { pixels.image()->copy_part_from(image, {0, 30, width, 40}); });
        std::thread bottom([&] { pixels.image()->copy_part_from(image, {0, 70, width, 25}); });
        top.join();
        bottom.join();
    }
    const wxImage after = bitmap.ConvertToImage();
    const wxImage drawn = image.to_image();
    EXPECT_EQ(screen_test::differing_pixels(after.GetSubImage(wxRect(0, 30, width, 65)),
                                            drawn.GetSubImage(wxRect(0, 30, width, 65))),
              0);
    EXPECT_EQ(screen_test::differing_pixels(after.GetSubImage(wxRect(0, 0, width, 30)),
                                            before.GetSubImage(wxRect(0, 0, width, 30))),
              0);
    EXPECT_EQ(screen_test::differing_pixels(after.GetSubImage(wxRect(0, 95, width, height - 95)),
                                            before.GetSubImage(wxRect(0, 95, width, height - 95))),
              0);
    // Drawn on through the toolkit afterwards, over what was written.
    {
        wxMemoryDC memory(bitmap);
        memory.SetPen(*wxTRANSPARENT_PEN);
        memory.SetBrush(*wxBLACK_BRUSH);
        memory.DrawRectangle(0, 40, 10, 10);
    }
    const wxImage drawn_over = bitmap.ConvertToImage();
    EXPECT_EQ(drawn_over.GetRed(5, 45), 0);
    EXPECT_EQ(drawn_over.GetRed(15, 45), drawn.GetRed(15, 45));
}

}  // namespace
