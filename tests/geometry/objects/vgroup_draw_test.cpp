// Groups of polygons, arrows, a rectangle and a label drawn through the view on every device: the
// raster image against the PostScript and the PDF as independent renderers
// draw them, the PDF checked by qpdf, the SWF and the metafile read back (the
// metafile drawn by an independent reader); the fitted and
// restyled copy lands in its box in its colour.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/graphics/graphic_attributes.h"
#include "base/graphics/image.h"
#include "geometry/devices/patterns.h"
#include "tests/base/graphics/swf_reader.h"
#include "tests/geometry/device_harness.h"
#include "tests/geometry/devices/emf_reader.h"
#include "tests/geometry/devices/emf_render.h"
#include "tests/geometry/objects/group_page.h"
#include "tests/support/kept_renders.h"
#include "tests/support/scratch_folder.h"

namespace {

struct group_fixture : ::testing::Test {
    group_fixture() : page(group_page::world(), group_page::width, group_page::height) {}
    void SetUp() override {
        if (!group_page::fonts_ready(dir.path())) GTEST_SKIP() << "fonts-liberation missing";
        objects = group_page::make_objects();
        page.add_layer(objects);
    }
    scratch_folder dir;
    device_page page;
    std::vector<kel_vect_object*> objects;  // owned by the view
};

TEST_F(group_fixture, RasterPostScriptAndPdfAgree) {
    kel_image raster;
    ASSERT_TRUE(page.render_raster(raster));
    const std::string raster_png = dir / "group_raster.png";
    ASSERT_TRUE(raster.save_png(raster_png));
    ostrel_test::keep_render(raster_png);

    // The copy is drawn in its box and colour only; the original keeps its
    // colours on the left half.
    const kel_bounds box = group_page::copy_box();
    const kel_color* c = group_page::copy_color();
    long inside = 0, outside = 0;
    for (int y = 0; y < group_page::height; ++y)
        for (int x = 0; x < group_page::width; ++x) {
            std::uint8_t r, g, b;
            raster.get_pixel(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), &r, &g, &b);
            if (r != c->red || g != c->green || b != c->blue) continue;
            const double wx = (x + 0.5) / 3, wy = 100 - (y + 0.5) / 3;
            const bool in =
                wx >= box.min.x - 0.5 && wx <= box.max.x + 0.5 && wy >= box.min.y - 0.5 && wy <= box.max.y + 0.5;
            (in ? inside : outside) += 1;
        }
    EXPECT_EQ(outside, 0);
    EXPECT_GT(inside, 20000) << "the copy's fills";

    const std::string eps = dir / "group.eps";
    ASSERT_TRUE(page.write_eps(eps));
    std::string gs_output;
    const std::string eps_png = dir / "group_eps.png";
    EXPECT_EQ(render_eps(eps, eps_png, &gs_output), 0) << gs_output;
    EXPECT_EQ(gs_output.find("Error"), std::string::npos) << gs_output;
    ostrel_test::keep_render(eps_png);
    kel_image from_eps;
    ASSERT_TRUE(from_eps.load_png(eps_png));
    expect_pages_close(raster, from_eps, "raster against PostScript");

    const std::string pdf = dir / "group.pdf";
    ASSERT_TRUE(page.write_pdf(pdf)) << "libharu error " << int(page.pdf_error);
    std::string qpdf_output;
    EXPECT_EQ(run_command("qpdf --check '" + pdf + "'", &qpdf_output), 0) << qpdf_output;
    ASSERT_EQ(render_pdf(pdf, dir / "group_pdf"), 0);
    ostrel_test::keep_render(dir / "group_pdf.png");
    kel_image from_pdf;
    ASSERT_TRUE(from_pdf.load_png(dir / "group_pdf.png"));
    expect_pages_close(raster, from_pdf, "raster against PDF");
}

// The page as the metafile reader shows it, for the raster to draw: the
// reader draws every pen of a hatch 1 px wide (the gap takes what the line
// loses), and an outline wider than a hairline is solid in a metafile, so
// the nested box loses its dash.
void as_the_reader_shows_it(kel_vect_object* o, double pixels_per_world) {
    if (auto* g = dynamic_cast<kel_vgroup*>(o)) {
        for (kel_vect_object* m : static_cast<kel_vect_list&>(*g)) as_the_reader_shows_it(m, pixels_per_world);
        return;
    }
    o->remove_dash();
    const kel_ghatch* h = o->get_hatch();
    if (!h) return;
    const std::vector<double> l = kel_device_lengths(h->desc_list1, 1.0);
    ASSERT_EQ(l.size(), 2u) << "the page's hatch has a gap and a line";
    auto thin = kel_make<kel_ghatch>();
    const double unit = 1.0 / pixels_per_world;
    thin->add_line1(static_cast<float>(l[0] + l[1] - unit));
    thin->add_line1(static_cast<float>(unit));
    o->set_hatch(h->angle1, h->angle2, thin->desc_list1, nullptr, h->is_weft);
}

TEST_F(group_fixture, MetafileReadsBackAndMatchesTheRaster) {
    const std::string emf = dir / "group.emf";
    ASSERT_TRUE(page.write_emf(emf));
    ostrel_test::keep_render(emf);
    emf_file file;
    ASSERT_EQ(read_emf(emf, file), "");
    // Each member is drawn as an object of its own (each sets the
    // background mode, a text once per part), and each outline is one
    // polygon record: each shape's, the background box of the copy's label
    // (filled by the restyle), the clip of each hatched polygon and the
    // page frame.
    const std::size_t shapes = group_page::leaf_count(objects, false), texts = group_page::leaf_count(objects, true);
    EXPECT_EQ(shapes, 2u * 9u);
    EXPECT_EQ(texts, 2u);
    EXPECT_GE(file.of_type(18).size(), shapes + texts);
    EXPECT_EQ(file.of_type(3).size(), shapes + 1 + 2 + 1) << "the groups draw nothing of their own";

    if (!emf_render::tools_present()) GTEST_SKIP() << "emf2svg-conv or rsvg-convert missing";
    kel_image from_emf;
    std::string complaint;
    ASSERT_TRUE(emf_render::to_picture(emf, dir.path(), from_emf, complaint)) << complaint;
    ostrel_test::keep_render(dir / "render.png");

    device_page reference(group_page::world(), group_page::width, group_page::height);
    std::vector<kel_vect_object*> shown = group_page::make_objects();
    for (kel_vect_object* o : shown) as_the_reader_shows_it(o, reference.view.pixels_per_world);
    reference.add_layer(shown);
    kel_image raster;
    ASSERT_TRUE(reference.render_raster(raster));
    const std::string raster_png = dir / "group_raster_as_shown.png";
    ASSERT_TRUE(raster.save_png(raster_png));
    ostrel_test::keep_render(raster_png);
    expect_pages_close(raster, from_emf, "raster against metafile");
}

TEST_F(group_fixture, SwfHoldsOneSpritePerMember) {
    const std::string swf = dir / "group.swf";
    ASSERT_GT(page.write_swf(swf), 0);
    std::ifstream in(swf, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const swf_read::movie m = swf_read::read_movie(bytes);
    std::size_t placed = 0;
    for (const auto& t : m.tags) placed += t.code == 26;
    const std::size_t members = group_page::leaf_count(objects, false) + group_page::leaf_count(objects, true);
    EXPECT_EQ(members, 2u * 10u);
    EXPECT_EQ(placed, members) << "the groups draw nothing of their own";
}

}  // namespace
