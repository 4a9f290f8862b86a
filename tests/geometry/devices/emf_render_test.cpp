// The fixture page read by an independent reader: emf2svg converts the
// metafile to SVG without complaint, rsvg-convert renders that to PNG, and
// the picture shows each shape where it was drawn, in its colour.
//
// emf2svg draws hatched brushes as solid fills, ignores user-styled dashes
// and draws every pen made with the simple pen record one pixel wide; the
// checks below hold for those renderings as for exact ones.
#include <gtest/gtest.h>

#include "base/graphics/font_catalogue.h"
#include "base/graphics/image.h"
#include "base/io/files.h"
#include "tests/geometry/devices/emf_fixture_page.h"
#include "tests/geometry/devices/emf_reader.h"
#include "tests/geometry/devices/emf_render.h"
#include "tests/support/scratch_folder.h"

namespace {

using emf_fixture::rgb;

class EmfRender : public ::testing::Test {
protected:
    void SetUp() override {
        if (!emf_render::tools_present()) GTEST_SKIP() << "emf2svg-conv or rsvg-convert missing";
        kel_fs::set_user_folder(folder.path());
        ASSERT_TRUE(kel_font_catalogue_init());
        (void)kel_font_catalogue_scan_folder(std::string("/usr/share/fonts/truetype/liberation"));
    }
    void TearDown() override { kel_font_catalogue_cleanup(); }

    scratch_folder folder;
};

TEST_F(EmfRender, FixturePageConvertsAndShowsEveryShape) {
    const std::string emf = folder / "page.emf";
    {
        kel_emf_writer w;
        ASSERT_TRUE(w.open(emf));
        emf_fixture::draw_page(w);
        ASSERT_TRUE(w.close());
    }
    emf_file file;
    ASSERT_EQ(read_emf(emf, file), "");

    kel_image picture;
    std::string complaint;
    ASSERT_TRUE(emf_render::to_picture(emf, folder.path(), picture, complaint)) << complaint;
    ASSERT_EQ(picture.get_width(), emf_fixture::page_width);
    ASSERT_EQ(picture.get_height(), emf_fixture::page_height);

    struct probe {
        const char* what;
        int x, y;
        rgb expected;
    };
    const probe probes[] = {
        {"solid square", 35, 30, emf_fixture::red},
        {"ring", 135, 30, emf_fixture::green},
        {"hole of the ring", 160, 30, emf_fixture::white},
        {"thick line", 100, 60, emf_fixture::dark},
        {"thick line, its width", 100, 61, emf_fixture::dark},
        {"between the lines", 100, 63, emf_fixture::white},
        {"ellipse", 30, 100, emf_fixture::yellow},
        {"inside the arc", 80, 100, emf_fixture::white},
        {"pie", 140, 90, emf_fixture::magenta},
        {"beside the pie", 120, 110, emf_fixture::white},
        {"inside the clip", 175, 95, emf_fixture::cyan},
        {"clipped away below", 155, 140, emf_fixture::white},
        {"clipped away beside", 196, 78, emf_fixture::white},
        {"drawn after the clip was removed", 165, 130, emf_fixture::red},
        {"opaque half of the picture", 105, 130, emf_fixture::orange},
        {"transparent half of the picture", 115, 130, emf_fixture::white},
    };
    for (const probe& p : probes)
        EXPECT_TRUE(emf_render::near(picture, p.x, p.y, p.expected, 24))
            << p.what << ": " << emf_render::describe(picture, p.x, p.y);

    // Shapes that a reader may draw more or less exactly: some of their
    // pixels carry their colour.
    EXPECT_GT(emf_render::count_near(picture, 70, 10, 120, 50, emf_fixture::blue, 40), 100) << "hatched square";
    EXPECT_GT(emf_render::count_darker(picture, 60, 78, 100, 90, 160), 20) << "arc";
    EXPECT_GT(emf_render::count_darker(picture, 10, 66, 190, 67, 200), 60) << "dashed line";
    EXPECT_GT(emf_render::count_darker(picture, 10, 71, 190, 73, 200), 150) << "thin line";
    EXPECT_GT(emf_render::count_darker(picture, 10, 125, 60, 145, 160), 30) << "text";
    EXPECT_EQ(emf_render::count_darker(picture, 60, 125, 95, 145, 160), 0) << "text stays within its width";
}

}  // namespace
