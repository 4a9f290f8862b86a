// The fixture page (North Carolina counties with solid, hatched, dotted,
// graded and dashed fills) through every device: the raster image against
// the PostScript and the PDF as independent renderers draw them, the PDF
// checked by qpdf, the SWF read back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "base/graphics/image.h"
#include "tests/base/graphics/swf_reader.h"
#include "tests/geometry/device_harness.h"
#include "tests/geometry/devices/nc_page.h"
#include "tests/support/kept_renders.h"
#include "tests/support/scratch_folder.h"

namespace {

constexpr int page_width = 920;
constexpr int page_height = 310;

// The page takes plain pointers to the objects made here, and count keeps how many there were, so
// that the SWF test can ask for exactly one placed sprite each. The folder is declared before the
// page and so is destroyed after it.
struct nc_fixture : ::testing::Test {
    nc_fixture() : page(nc_page::world(), page_width, page_height) {
        const auto objects = nc_page::make_objects();
        count = objects.size();
        page.add_layer(std::vector<kel_vect_object*>(objects.begin(), objects.end()));
    }
    scratch_folder dir;
    device_page page;
    std::size_t count = 0;
};

TEST_F(nc_fixture, RasterPostScriptAndPdfAgree) {
    ASSERT_GT(count, 100u) << "every county, islands as polygons of their own";

    // This image is the reference: both rendered exports are compared with it.
    kel_image raster;
    ASSERT_TRUE(page.render_raster(raster));
    const std::string raster_png = dir / "nc_raster.png";
    ASSERT_TRUE(raster.save_png(raster_png));
    ostrel_test::keep_render(raster_png);

    const std::string eps = dir / "nc.eps";
    ASSERT_TRUE(page.write_eps(eps));
    std::string gs_output;
    const std::string eps_png = dir / "nc_eps.png";
    EXPECT_EQ(render_eps(eps, eps_png, &gs_output), 0) << gs_output;
    // The output is searched as well as the exit status, so a run that reports an error and still
    // returns 0 fails too.
    EXPECT_EQ(gs_output.find("Error"), std::string::npos) << gs_output;
    ostrel_test::keep_render(eps_png);
    ostrel_test::keep_render(eps);
    kel_image from_eps;
    ASSERT_TRUE(from_eps.load_png(eps_png));
    expect_pages_close(raster, from_eps, "raster against PostScript");

    const std::string pdf = dir / "nc.pdf";
    ASSERT_TRUE(page.write_pdf(pdf)) << "libharu error " << int(page.pdf_error);
    std::string qpdf_output;
    EXPECT_EQ(run_command("qpdf --check '" + pdf + "'", &qpdf_output), 0) << qpdf_output;
    ASSERT_EQ(render_pdf(pdf, dir / "nc_pdf"), 0);
    ostrel_test::keep_render(dir / "nc_pdf.png");
    kel_image from_pdf;
    ASSERT_TRUE(from_pdf.load_png(dir / "nc_pdf.png"));
    expect_pages_close(raster, from_pdf, "raster against PDF");
    // Two pictures that are each close to the raster may lie on opposite sides of it, so the two
    // exports are also compared with each other.
    expect_pages_close(from_eps, from_pdf, "PostScript against PDF");
}

TEST_F(nc_fixture, SwfReadsBackOneSpritePerPolygon) {
    const std::string swf = dir / "nc.swf";
    ASSERT_GT(page.write_swf(swf), 0);
    std::ifstream in(swf, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being read as the declaration
    // of a function.
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const swf_read::movie m = swf_read::read_movie(bytes);
    EXPECT_EQ(m.signature, "FWS");
    EXPECT_EQ(m.version, 7);
    // SWF counts in twips, 20 to a pixel: the 920 x 310 page gives a frame of 18400 x 6200.
    EXPECT_EQ(m.frame.xmax, page_width * 20);
    EXPECT_EQ(m.frame.ymax, page_height * 20);
    std::map<std::uint16_t, swf_read::sprite> sprites;
    std::size_t placed = 0;
    for (const auto& t : m.tags) {
        // Tag 39 defines a sprite and tag 26 places one. Sprites are stored as they are met, so
        // placing one that has not been defined yet makes the at() below throw.
        if (t.code == 39) {
            auto s = swf_read::read_sprite(t);
            sprites[s.id] = s;
        }
        if (t.code == 26) {
            const auto p = swf_read::read_place2(t);
            ++placed;
            // Each object's sprite ends with its anchor in movie coordinates.
            const swf_read::sprite& object = sprites.at(p.character);
            // Set anew for each placed object, so one without a script cannot pass on the result
            // of the one before. Exactly two assignments are wanted, because these objects bring
            // no identifier of their own to the script.
            bool script = false;
            for (const auto& st : object.tags)
                if (st.code == 12) {
                    const auto a = swf_read::read_do_action(st);
                    script = a.size() == 2 && a[0].name == "kel_cent_x" && a[1].name == "kel_cent_y";
                }
            EXPECT_TRUE(script);
        }
    }
    EXPECT_EQ(placed, count);
}

}  // namespace
