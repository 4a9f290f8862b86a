// The fixture page of swatches, point markers, ellipses, arcs and pie
// sectors (figures_page.h) on every device, each picture drawn back by an
// independent reader: the raster image as it is, the EPS by Ghostscript,
// the PDF by poppler (after qpdf's check), the SWF movie through the tests'
// own reader turned into SVG and drawn by rsvg-convert, the metafile by
// emf2svg and rsvg-convert. The pictures must agree pairwise within the
// tolerance below. The metafile reader leaves out geometric pens of width
// 0 (the hairlines) and draws the two-unit rings of a radial gradient one
// pixel wide (streaks): measured when written, 1.0 % of the blocks apart
// from the raster and 1.5 % from the PDF, 6.0 % and 5.0 % of the pixels.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/graphics/image.h"
#include "tests/base/graphics/swf_reader.h"
#include "tests/geometry/device_harness.h"
#include "tests/geometry/devices/emf_reader.h"
#include "tests/geometry/devices/emf_render.h"
#include "tests/geometry/devices/swf_to_svg.h"
#include "tests/geometry/objects/figures_page.h"
#include "tests/support/kept_renders.h"
#include "tests/support/scratch_folder.h"

namespace {

// The tolerance, on 16 x 16 blocks: at most 2 % of the blocks may have a
// channel mean more than 40 apart (of 255), and at most 8 % of the pixels a
// channel more than 64 apart (measured when written: at most 0.5 % of the
// blocks and 6.7 % of the pixels, raster against SWF). Edges differ by a pixel between devices (the
// raster rounds and does not smooth; the readers of the vector formats
// smooth), hatch lines and dots start at other places on each device, the
// point symbol is drawn in whole pixels on the raster and as thin vector
// lines elsewhere, and hairlines are one pixel on the raster but thinner
// on PostScript. A missing or misplaced fill, hatch, gradient, sector or
// symbol breaks the block rule.
void expect_figures_close(const kel_image& a, const kel_image& b, const std::string& what) {
    expect_rasters_close(a, b, what, 0.02, 0.08);
}

struct figures_fixture : ::testing::Test {
    figures_fixture() : page(figures_page::world(), figures_page::width, figures_page::height) {
        const auto objects = figures_page::make_objects();
        count = objects.size();
        page.add_layer(objects);
        page.view.update_scale_dependent_bounds(true);
    }
    scratch_folder dir;
    device_page page;
    std::size_t count = 0;
};

TEST_F(figures_fixture, EveryDeviceDrawsTheSamePage) {
    kel_image raster;
    ASSERT_TRUE(page.render_raster(raster));
    const std::string raster_png = dir / "figures_raster.png";
    ASSERT_TRUE(raster.save_png(raster_png));
    ostrel_test::keep_render(raster_png);

    const std::string eps = dir / "figures.eps";
    ASSERT_TRUE(page.write_eps(eps));
    std::string gs_output;
    const std::string eps_png = dir / "figures_eps.png";
    EXPECT_EQ(render_eps(eps, eps_png, &gs_output), 0) << gs_output;
    EXPECT_EQ(gs_output.find("Error"), std::string::npos) << gs_output;
    ostrel_test::keep_render(eps_png);
    kel_image from_eps;
    ASSERT_TRUE(from_eps.load_png(eps_png));

    const std::string pdf = dir / "figures.pdf";
    ASSERT_TRUE(page.write_pdf(pdf)) << "libharu error " << int(page.pdf_error);
    std::string qpdf_output;
    EXPECT_EQ(run_command("qpdf --check '" + pdf + "'", &qpdf_output), 0) << qpdf_output;
    ASSERT_EQ(render_pdf(pdf, dir / "figures_pdf"), 0);
    ostrel_test::keep_render(dir / "figures_pdf.png");
    kel_image from_pdf;
    ASSERT_TRUE(from_pdf.load_png(dir / "figures_pdf.png"));

    const std::string swf = dir / "figures.swf";
    ASSERT_GT(page.write_swf(swf), 0);
    std::ifstream in(swf, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const swf_read::movie movie = swf_read::read_movie(bytes);
    std::size_t placed = 0;
    for (const auto& t : movie.tags) placed += t.code == 26;
    EXPECT_EQ(placed, count) << "one sprite per object";
    {
        std::ofstream svg(dir / "figures_swf.svg");
        svg << swf_svg::to_svg(movie);
    }
    std::string rsvg_output;
    ASSERT_EQ(
        run_command("rsvg-convert -b white -o '" + (dir / "figures_swf.png") + "' '" + (dir / "figures_swf.svg") + "'",
                    &rsvg_output),
        0)
        << rsvg_output;
    ostrel_test::keep_render(dir / "figures_swf.png");
    kel_image from_swf;
    ASSERT_TRUE(from_swf.load_png(dir / "figures_swf.png"));

    const std::string emf = dir / "figures.emf";
    ASSERT_TRUE(page.write_emf(emf));
    emf_file metafile;
    EXPECT_EQ(read_emf(emf, metafile), "");
    kel_image from_emf;
    const bool emf_drawn = emf_render::tools_present();
    if (emf_drawn) {
        std::string complaint;
        ASSERT_TRUE(emf_render::to_picture(emf, dir.path(), from_emf, complaint)) << complaint;
        ostrel_test::keep_render(dir / "render.png");
    }

    expect_figures_close(raster, from_eps, "raster against PostScript");
    expect_figures_close(raster, from_pdf, "raster against PDF");
    expect_figures_close(from_eps, from_pdf, "PostScript against PDF");
    expect_figures_close(raster, from_swf, "raster against SWF");
    expect_figures_close(from_pdf, from_swf, "PDF against SWF");
    if (emf_drawn) {
        expect_figures_close(raster, from_emf, "raster against metafile");
        expect_figures_close(from_pdf, from_emf, "PDF against metafile");
        // The symbols are too small for the block rule: each is looked for
        // around its centre (device (20 + 35 i, 230), row 90 of the image).
        // The reader draws the cross's one-pixel lines between two pixel
        // rows, half strong: red is a red channel well above the others.
        auto count = [&](int x, int y, int channel) {
            int n = 0;
            for (int v = y - 6; v <= y + 6; ++v)
                for (int u = x - 6; u <= x + 6; ++u) {
                    std::uint8_t c[3];
                    from_emf.get_pixel(static_cast<std::uint16_t>(u), static_cast<std::uint16_t>(v), &c[0], &c[1],
                                       &c[2]);
                    n += c[channel] > c[(channel + 1) % 3] + 60 && c[channel] > c[(channel + 2) % 3] + 60;
                }
            return n;
        };
        for (int i = 0; i < 12; ++i) {
            const int x = 20 + 35 * i, y = 90;
            const bool cross = i % 3 != 1, diamond = i % 3 != 0;
            const int red = count(x, y, 0), blue = count(x, y, 2);
            EXPECT_EQ(red >= 8, cross) << "symbol " << i << ": " << red << " red pixels";
            EXPECT_EQ(blue >= 8, diamond) << "symbol " << i << ": " << blue << " blue pixels";
        }
    }
}

}  // namespace
