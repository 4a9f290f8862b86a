// The page exports on small pages: size and extent checks, the paths they
// write, the world file's layout, the view given back, failures that keep
// what was on disk.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/graphics/image.h"
#include "mapfiles/export/page_export.h"
#include "mapfiles/export/world_file.h"
#include "tests/mapfiles/export/export_test_support.h"
#include "tests/support/scratch_folder.h"

using namespace export_test;

namespace {

const kel_bounds page_box({0, 0, 0}, {100, 50, 0});

// A red rectangle in the middle of a 100 x 50 page.
struct small_page : ::testing::Test {
    small_page() : page(page_box) {
        layer = page.add_layer({rectangle(40, 10, 60, 40, kel_color_pool_get_rgb(255, 0, 0))});
        // A view as a window leaves it: zoomed somewhere else, y turned down.
        page.view.set_extent_and_device_area(kel_bounds({-50, -50, 0}, {300, 300, 0}),
                                             kel_bounds({0, 0, 0}, {640, 480, 0}));
        page.view.set_zoom(3.5);
    }
    scratch_folder dir;
    page_view page;
    std::uint16_t layer = 0;
};

bool is_pixel(const kel_image& image, int x, int y, int r, int g, int b) {
    std::uint8_t pr, pg, pb;
    image.get_pixel(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), &pr, &pg, &pb);
    return pr == r && pg == g && pb == b;
}

TEST(WorldFile, SixLinesOfTheSystemLayout) {
    const kel_bounds world({10, 20, 0}, {110, 70, 0});
    // Raster: one pixel's size; vector: the whole rectangle. Line 4 stays
    // positive and lines 5 and 6 are the minimum corner.
    EXPECT_EQ(kel_world_file_text(world, true, 200, 100), "0.5\r\n0\r\n0\r\n0.5\r\n10\r\n20\r\n");
    EXPECT_EQ(kel_world_file_text(world, false, 200, 100), "100\r\n0\r\n0\r\n50\r\n10\r\n20\r\n");
}

TEST(WorldFile, ReportsAFileThatCannotBeWritten) {
    scratch_folder dir;
    const kel_bounds world({0, 0, 0}, {1, 1, 0});
    kel_path missing_folder;
    set_path(missing_folder, dir / "no/such/folder/page.pgw");
    EXPECT_FALSE(write_world_file(world, missing_folder, true, 10, 10));
    kel_path empty;
    EXPECT_FALSE(write_world_file(world, empty, true, 10, 10));
    kel_path good;
    set_path(good, dir / "page.pgw");
    EXPECT_TRUE(write_world_file(world, good, true, 10, 10));
    EXPECT_EQ(read_file(dir / "page.pgw"), "0.1\r\n0\r\n0\r\n0.1\r\n0\r\n0\r\n");
}

TEST_F(small_page, PictureWorldFileAndViewGivenBack) {
    const mapping before(page.view);
    kel_path path;
    set_path(path, dir / "page.png");
    ASSERT_TRUE(export_view_as_png(page.view, 200, 100, path, page.view.get_layers()));
    expect_same_mapping(before, mapping(page.view));

    kel_image picture;
    ASSERT_TRUE(picture.load_png(dir / "page.png"));
    EXPECT_EQ(picture.get_width(), 200);
    EXPECT_EQ(picture.get_height(), 100);
    EXPECT_TRUE(is_pixel(picture, 100, 50, 255, 0, 0));     // inside the rectangle
    EXPECT_TRUE(is_pixel(picture, 10, 10, 255, 255, 255));  // outside every object
    EXPECT_TRUE(is_pixel(picture, 190, 90, 255, 255, 255));
    // World y points up in the picture: the rectangle spans rows 20 to 80.
    EXPECT_TRUE(is_pixel(picture, 100, 25, 255, 0, 0));
    EXPECT_TRUE(is_pixel(picture, 100, 15, 255, 255, 255));
    EXPECT_EQ(read_file(dir / "page.pgw"), "0.5\r\n0\r\n0\r\n0.5\r\n0\r\n0\r\n");
}

TEST_F(small_page, PathTakesTheExtensionOfTheKindWritten) {
    struct row {
        kel_raster_kind kind;
        const char* picture;
        const char* world;
    };
    for (const row& r :
         {row{kel_raster_kind::jpeg, "page.jpeg", "page.jgw"}, row{kel_raster_kind::gif, "page.gif", "page.gfw"},
          row{kel_raster_kind::png, "page.png", "page.pgw"}}) {
        kel_path path;
        set_path(path, dir / "page.jpg");
        ASSERT_TRUE(export_view_as_raster(page.view, 40, 20, path, 80, page.view.get_layers(), r.kind));
        EXPECT_EQ(std::string(path.get_native_text()), dir / r.picture);
        EXPECT_TRUE(exists(dir / r.picture)) << r.picture;
        EXPECT_TRUE(exists(dir / r.world)) << r.world;
    }
    EXPECT_FALSE(exists(dir / "page.jpg"));
    kel_image jpeg;
    EXPECT_TRUE(jpeg.load_jpeg(dir / "page.jpeg"));
}

TEST_F(small_page, SizesAreCheckedNeverNarrowed) {
    struct row {
        std::uint32_t width, height;
        bool accepted;
    };
    // 70,000 cut to 16 bits would be 4,464: it must be refused instead.
    for (const row& r : {row{10000, 1, true}, row{1, 1, true}, row{10001, 10, false}, row{10, 10001, false},
                         row{0, 10, false}, row{10, 0, false}, row{70000, 100, false}, row{100, 70000, false}}) {
        const std::string name = dir / ("size_" + std::to_string(r.width) + "x" + std::to_string(r.height) + ".png");
        kel_path path;
        set_path(path, name);
        EXPECT_EQ(export_view_as_png(page.view, r.width, r.height, path, page.view.get_layers()), r.accepted)
            << r.width << " x " << r.height;
        EXPECT_EQ(exists(name), r.accepted) << name;
    }
    EXPECT_EQ(kel_clamp_export_side(70000), 10000u);
    EXPECT_EQ(kel_clamp_export_side(0), 1u);
    EXPECT_EQ(kel_clamp_export_side(640), 640u);
}

TEST_F(small_page, TinyPictureStillHoldsTheWholePage) {
    // 20 x 10 pixels for a page of 100 world units: the fit goes below the
    // view's smallest zoom, and the page must still fill the picture.
    kel_path path;
    set_path(path, dir / "thumb.png");
    ASSERT_TRUE(export_view_as_png(page.view, 20, 10, path, page.view.get_layers()));
    kel_image picture;
    ASSERT_TRUE(picture.load_png(dir / "thumb.png"));
    EXPECT_TRUE(is_pixel(picture, 10, 5, 255, 0, 0));
    EXPECT_TRUE(is_pixel(picture, 3, 5, 255, 255, 255));
    EXPECT_TRUE(is_pixel(picture, 16, 5, 255, 255, 255));
}

TEST_F(small_page, PageOfAnotherAspectIsCentred) {
    // A square page in a 200 x 100 picture: the page takes the columns 50
    // to 150, and the world file's rectangle starts at the page's corner
    // with one world unit per pixel.
    page.view.set_page_bounds(kel_bounds({0, 0, 0}, {100, 100, 0}));
    kel_path path;
    set_path(path, dir / "wide.png");
    ASSERT_TRUE(export_view_as_png(page.view, 200, 100, path, page.view.get_layers()));
    EXPECT_EQ(read_file(dir / "wide.pgw"), "1\r\n0\r\n0\r\n1\r\n0\r\n0\r\n");
    kel_image picture;
    ASSERT_TRUE(picture.load_png(dir / "wide.png"));
    EXPECT_TRUE(is_pixel(picture, 100, 75, 255, 0, 0));     // world (50, 25)
    EXPECT_TRUE(is_pixel(picture, 85, 75, 255, 255, 255));  // world (35, 25)
}

// Every export, by the name it writes and the world file beside it.
struct format_row {
    const char* name;
    const char* output;
    const char* world;
    std::function<bool(kel_view_model&, kel_path&)> run;
};

std::vector<format_row> formats() {
    return {
        {"png", "out.png", "out.pgw",
         [](kel_view_model& v, kel_path& p) { return export_view_as_png(v, 100, 50, p, v.get_layers()); }},
        {"eps", "out.eps", "out.psw",
         [](kel_view_model& v, kel_path& p) {
             return export_view_as_eps(v, 100, 50, p, kel_eps_variant::win, v.get_layers());
         }},
        {"emf", "out.emf", "out.efw",
         [](kel_view_model& v, kel_path& p) { return export_view_as_emf(v, 100, 50, p, v.get_layers()); }},
        {"pdf", "out.pdf", "out.pfw",
         [](kel_view_model& v, kel_path& p) { return export_view_as_pdf(v, 100, 50, p, v.get_layers()); }},
        {"swf", "out.swf", "out.sfw",
         [](kel_view_model& v, kel_path& p) { return export_view_as_swf(v, 100, 50, p, v.get_layers()); }},
        {"html", "out.html", "out.pgw",
         [](kel_view_model& v, kel_path& p) { return export_view_as_html(v, 100, 50, p); }},
    };
}

TEST_F(small_page, EveryFormatWritesItsFileAndWorldFileAndGivesTheViewBack) {
    for (const format_row& f : formats()) {
        const mapping before(page.view);
        kel_path path;
        set_path(path, dir / "out.map");
        EXPECT_TRUE(f.run(page.view, path)) << f.name;
        EXPECT_EQ(std::string(path.get_native_text()), dir / f.output) << f.name;
        EXPECT_TRUE(exists(dir / f.output)) << f.name;
        EXPECT_TRUE(exists(dir / f.world)) << f.name;
        expect_same_mapping(before, mapping(page.view));
    }
    // The vector world files hold the whole page, not one pixel.
    EXPECT_EQ(read_file(dir / "out.sfw"), "100\r\n0\r\n0\r\n50\r\n0\r\n0\r\n");
}

TEST_F(small_page, FailedExportKeepsTheFileThatWasThere) {
    page.view.hide_layer(layer);  // no visible layer: no extent
    for (const format_row& f : formats()) {
        const std::string target = dir / f.output;
        dir.write(f.output, "the user's old file");
        const mapping before(page.view);
        kel_path path;
        set_path(path, target);
        EXPECT_FALSE(f.run(page.view, path)) << f.name;
        EXPECT_EQ(read_file(target), "the user's old file") << f.name;
        EXPECT_FALSE(exists(dir / f.world)) << f.name;
        expect_same_mapping(before, mapping(page.view));
    }
    EXPECT_EQ(dir.listing(), "out.emf;out.eps;out.html;out.pdf;out.png;out.swf;");
}

TEST_F(small_page, UnwritableFolderFailsWithoutWorldFile) {
    for (const format_row& f : formats()) {
        kel_path path;
        set_path(path, dir / "missing/out.map");
        EXPECT_FALSE(f.run(page.view, path)) << f.name;
    }
    EXPECT_EQ(dir.listing(), "");
}

TEST_F(small_page, EpsHeaderAndComments) {
    kel_path path;
    set_path(path, dir / "page.eps");
    ASSERT_TRUE(export_view_as_eps(page.view, 595, 842, path, kel_eps_variant::mac, page.view.get_layers()));
    const std::string eps = read_file(dir / "page.eps");
    EXPECT_EQ(eps.rfind("%!PS-Adobe-3.0 EPSF-3.0\n%%Creator: (Ostrel)\n%%CreationDate: (", 0), 0u);
    EXPECT_EQ(eps.find('\r'), std::string::npos);
    EXPECT_NE(eps.find("\n%%BoundingBox: 0 0 595 842\n"), std::string::npos);
    EXPECT_NE(eps.find("\n%%PageBoundingBox: 0 0 595 842\n"), std::string::npos);
    EXPECT_NE(eps.find("\n%%EndProlog\n%%Page: 1 1\nsave\n% -------- BEGIN OF DRAWING\n"), std::string::npos);
    EXPECT_NE(eps.find("\n% -------- END OF DRAWING\nrestore\n%%EOF\n"), std::string::npos);
    // Day, month, four-digit year.
    const std::size_t at = eps.find("%%CreationDate: (") + 17;
    const std::string date = eps.substr(at, 11);
    EXPECT_TRUE(std::isdigit(date[0]) && std::isdigit(date[1]) && date[2] == '/' && std::isdigit(date[3]) &&
                std::isdigit(date[4]) && date[5] == '/' && date.substr(10) == ")")
        << date;
    for (unsigned char c : eps) EXPECT_LT(c, 128) << "Clean7Bit is declared";
}

TEST_F(small_page, SwfStageAndWorldFile) {
    kel_path path;
    set_path(path, dir / "map.png");
    ASSERT_TRUE(export_view_as_swf(page.view, 800, 600, path, page.view.get_layers()));
    const std::string swf = read_file(dir / "map.swf");
    ASSERT_GT(swf.size(), 8u);
    EXPECT_EQ(swf.substr(0, 3), "FWS");
    EXPECT_EQ(swf[3], 7);
    // The page is 100 x 50 in an 800 x 600 stage: the page fills the width,
    // so the world file's rectangle is 100 wide and 75 high.
    EXPECT_EQ(read_file(dir / "map.sfw"), "100\r\n0\r\n0\r\n75\r\n0\r\n0\r\n");
}

}  // namespace
