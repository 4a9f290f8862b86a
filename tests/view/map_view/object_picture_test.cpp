// The picture of copied objects: its size from the objects' box, the
// metafile read back by our record reader and drawn by emf2svg and
// rsvg-convert, the PNG read from its own header and decoded, both with
// world y upwards; flat selections drawn inside the picture; the caller's
// objects and view left alone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/graphics/image.h"
#include "geometry/objects/display_record.h"
#include "tests/geometry/devices/emf_reader.h"
#include "tests/geometry/devices/emf_render.h"
#include "tests/support/scratch_folder.h"
#include "tests/view/view_test_support.h"
#include "view/map_view/object_picture.h"

namespace {

using namespace view_test;

kel_vpoly* coloured_square(double x, double y, double side, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    kel_vpoly* p = square(x, y, side);
    p->set_fill_color(kel_color_pool_get_rgb(r, g, b));
    return p;
}

kel_vpoly* line(double x0, double y0, double x1, double y1) {
    // An open path of two points. With equal y or equal x its box has no height or no width, which
    // is the case the flat selection test needs.
    kel_vpoly* p = kel_create<kel_vpoly>();
    const double pts[] = {x0, y0, x1, y1};
    EXPECT_TRUE(p->add_points_xy(pts, 2));
    p->set_stroke_color(kel_color_pool_get_rgb(0, 0, 0));
    p->set_thickness(0.0);
    return p;
}

// Width and height from the PNG's own header (the IHDR chunk).
bool png_size(const std::vector<std::uint8_t>& png, std::uint32_t& width, std::uint32_t& height) {
    static const std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The length is tested first, so the comparison and the reads below stay inside the bytes. 24
    // is exactly what they need: 8 of signature, 4 of chunk length, 4 of chunk type, 4 of width
    // and 4 of height.
    if (png.size() < 24 || !std::equal(std::begin(signature), std::end(signature), png.begin())) return false;
    if (std::string(png.begin() + 12, png.begin() + 16) != "IHDR") return false;
    // PNG stores its numbers with the highest byte first. Each byte is widened before the shift,
    // since a byte of 128 or more shifted by 24 would not fit a signed int. A width of 1500 is
    // stored as 0, 0, 5, 220, and 5 * 256 + 220 = 1500.
    auto be32 = [&png](std::size_t at) {
        return std::uint32_t(png[at]) << 24 | std::uint32_t(png[at + 1]) << 16 | std::uint32_t(png[at + 2]) << 8 |
               std::uint32_t(png[at + 3]);
    };
    width = be32(16);
    height = be32(20);
    return true;
}

// With OSTREL_KEEP_RENDERS set, the bytes are also kept in that folder.
void keep(const char* name, const std::vector<std::uint8_t>& bytes) {
    if (const char* folder = std::getenv("OSTREL_KEEP_RENDERS"))
        write_bytes(std::string(folder) + "/" + name, std::string(bytes.begin(), bytes.end()));
}

// The image loads from a path, so the bytes go through a file. Its name is the same on each call;
// the PNG size test later hands that very file to ImageMagick, so the name here and there must
// agree.
bool decode_png(const std::vector<std::uint8_t>& png, const scratch_folder& folder, kel_image& out) {
    const std::string path = folder / "copy.png";
    write_bytes(path, std::string(png.begin(), png.end()));
    return out.load_png(path);
}

TEST(ObjectPicture, SizeFollowsTheBoxWithTheLongerSide1500) {
    struct size_case {
        double width, height;
        std::uint32_t w, h;
    };
    // The shorter side expected is 1500 divided by the ratio of the sides, plus 1, with the
    // fraction dropped: 7 x 2 gives 429.57, so 429. For a square that would be 1501, hence its row
    // expects the cap. A box without height has no ratio to divide by and expects the full 1500 x
    // 1500.
    const size_case cases[] = {
        {3000, 1000, 1500, 501},   // a = 3: 1500 / 3 + 1
        {1000, 3000, 501, 1500},   // a = 1/3: 1500 / 3 + 1
        {0, 0, 1500, 1500},        // a point
        {500, 0, 1500, 1500},      // a horizontal line
        {0, 40, 1, 1500},          // a vertical line: a = 0
        {1000, 1000, 1500, 1500},  // a square stays within 1500
        {1001, 1000, 1500, 1499},  // 1500 / 1.001 + 1 = 1499.5
        {7, 2, 1500, 429},         // 1500 / 3.5 + 1 = 429.57
    };
    for (const size_case& c : cases) {
        // The box starts away from the origin, so a size taken from its far corner instead of its
        // extent would not match.
        const kel_bounds box({10, 20, 0}, {10 + c.width, 20 + c.height, 0});
        EXPECT_EQ(kel_object_picture_size(box), (kel_picture_size{c.w, c.h})) << c.width << " x " << c.height;
    }
}

// Red in the lower left corner, blue in the upper right corner of a box
// 3000 x 1000.
struct wide_selection {
    test_view view;
    kel_vpoly* red = coloured_square(0, 0, 500, 220, 30, 30);
    kel_vpoly* blue = coloured_square(2500, 500, 500, 30, 30, 220);
    // Members are initialised in the order they are declared, so the view and both squares must
    // stay above this line, which uses them.
    kel_vlayer* layer = add_layer(view, {red, blue});
};

TEST(ObjectPicture, MetafileIsSoundFramedAndUpright) {
    wide_selection s;
    auto objects = list_of({s.red, s.blue});
    kel_object_picture picture;
    ASSERT_TRUE(kel_make_object_picture(*objects, picture));
    // The squares also stand in the view's layer. The list only borrows them for the call and is
    // emptied as soon as the picture is made.
    objects->remove_all();
    EXPECT_EQ(picture.size, (kel_picture_size{1500, 501}));

    scratch_folder folder;
    const std::string emf = folder / "copy.emf";
    write_bytes(emf, std::string(picture.metafile.begin(), picture.metafile.end()));
    keep("copy.emf", picture.metafile);
    emf_file file;
    ASSERT_EQ(read_emf(emf, file), "");
    // The header's bounds are the whole picture: the invisible frame.
    const emf_record& header = file.header();
    // A metafile record begins with a type and a size of four bytes each, so its own fields start
    // at byte 8. In the header these are left, top, right and bottom.
    EXPECT_EQ(header.i32(8), 0);
    EXPECT_EQ(header.i32(12), 0);
    EXPECT_EQ(header.i32(16), 1500);
    EXPECT_EQ(header.i32(20), 501);
    // Window origin (0, 0), extent (W, H).
    const auto origins = file.of_type(10), extents = file.of_type(9);
    // Exactly one of each is wanted: the indexing below needs an element, and a second origin or
    // extent would change the mapping for whatever is drawn after it.
    ASSERT_EQ(origins.size(), 1u);
    ASSERT_EQ(extents.size(), 1u);
    EXPECT_EQ(origins[0].i32(8), 0);
    EXPECT_EQ(origins[0].i32(12), 0);
    EXPECT_EQ(extents[0].i32(8), 1500);
    EXPECT_EQ(extents[0].i32(12), 501);

    // The skip comes after the record checks, so these run even where the drawing tools are
    // missing.
    if (!emf_render::tools_present()) GTEST_SKIP() << "emf2svg-conv or rsvg-convert missing";
    kel_image drawn;
    std::string complaint;
    ASSERT_TRUE(emf_render::to_picture(emf, folder.path(), drawn, complaint)) << complaint;
    EXPECT_NEAR(drawn.get_width(), 1500, 2);
    EXPECT_NEAR(drawn.get_height(), 501, 2);
    // World y upwards: red at the bottom left, blue at the top right.
    const emf_fixture::rgb red{220, 30, 30}, blue{30, 30, 220};
    // Two world units make one pixel. The red square's middle (250, 250) falls at x = 125 and,
    // counted from the bottom, y = 500 - 125 = 375; blue's middle (2750, 750) falls at (1375,
    // 125). The two white probes are the places where the squares would land if the picture were
    // upside down.
    EXPECT_TRUE(emf_render::near(drawn, 125, 375, red, 40)) << emf_render::describe(drawn, 125, 375);
    EXPECT_TRUE(emf_render::near(drawn, 1375, 125, blue, 40)) << emf_render::describe(drawn, 1375, 125);
    EXPECT_TRUE(emf_render::near(drawn, 125, 125, emf_fixture::white, 10)) << emf_render::describe(drawn, 125, 125);
    EXPECT_TRUE(emf_render::near(drawn, 1375, 375, emf_fixture::white, 10)) << emf_render::describe(drawn, 1375, 375);
}

TEST(ObjectPicture, PngHasThePictureSizeAndTheSameDrawing) {
    wide_selection s;
    // The list is in the opposite order to the metafile test. The squares do not overlap, so the
    // drawing expected is the same.
    auto objects = list_of({s.blue, s.red});
    kel_object_picture picture;
    ASSERT_TRUE(kel_make_object_picture(*objects, picture));
    objects->remove_all();
    keep("copy.png", picture.png);
    std::uint32_t width = 0, height = 0;
    ASSERT_TRUE(png_size(picture.png, width, height));
    EXPECT_EQ(width, 1500u);
    EXPECT_EQ(height, 501u);

    scratch_folder folder;
    kel_image image;
    ASSERT_TRUE(decode_png(picture.png, folder, image));
    const emf_fixture::rgb red{220, 30, 30}, blue{30, 30, 220};
    // No outside converter stands between the PNG and these probes, so the tolerance is 10 instead
    // of 40, and white must match exactly.
    EXPECT_TRUE(emf_render::near(image, 125, 375, red, 10)) << emf_render::describe(image, 125, 375);
    EXPECT_TRUE(emf_render::near(image, 1375, 125, blue, 10)) << emf_render::describe(image, 1375, 125);
    EXPECT_TRUE(emf_render::near(image, 125, 125, emf_fixture::white, 0)) << emf_render::describe(image, 125, 125);
    // The proportions are kept: the red square is 250 pixels on each side
    // (251 with both edges).
    const int red_pixels = emf_render::count_near(image, 0, 240, 270, 500, red, 10);
    EXPECT_GE(red_pixels, 250 * 250);
    EXPECT_LE(red_pixels, 251 * 251);

    std::string out;
    if (emf_render::have("identify")) {
        EXPECT_EQ(emf_render::run("identify -format '%m %wx%h' " + emf_render::quoted(folder / "copy.png"), &out), 0);
        EXPECT_EQ(out, "PNG 1500x501");
    }
}

TEST(ObjectPicture, CallersObjectsAndViewAreLeftAlone) {
    wide_selection s;
    auto selected = list_of({s.red});
    // Red is selected beforehand so that there is a selection to lose; it is checked again at the
    // end.
    s.view.select_objects(true, *selected, false, false, false);
    // These are copies of the values, not references, so they still hold the old state after the
    // picture is made.
    const kel_bounds visible = s.view.visible_rect;
    const double scale = s.view.pixels_per_world;
    const kel_bounds red_box = s.red->bounds;
    const std::int32_t red_key = s.red->get_display()->order;

    auto objects = list_of({s.red, s.blue});
    kel_object_picture picture;
    ASSERT_TRUE(kel_make_object_picture(*objects, picture));
    EXPECT_EQ(objects->count(), 2u);
    EXPECT_EQ(objects->first_object(), s.red);
    objects->remove_all();

    EXPECT_EQ(s.view.visible_rect.min.x, visible.min.x);
    EXPECT_EQ(s.view.visible_rect.max.y, visible.max.y);
    EXPECT_EQ(s.view.pixels_per_world, scale);
    EXPECT_FALSE(s.view.keep_y_direction);
    EXPECT_EQ(s.red->bounds.max.x, red_box.max.x);
    ASSERT_NE(s.red->get_display(), nullptr);
    // The display record must still point to this view and keep its key, so drawing the picture
    // may not leave the object attached to another view.
    EXPECT_EQ(s.red->get_display()->view, &s.view);
    EXPECT_EQ(s.red->get_display()->order, red_key);
    EXPECT_TRUE(s.view.is_selected(s.red));
    EXPECT_EQ(s.layer->objects->count(), 2u);
}

// A point alone, or a straight line, has a box without area: it is drawn in
// the middle of the picture, not outside it.
TEST(ObjectPicture, FlatSelectionsAreDrawnInsideThePicture) {
    scratch_folder folder;
    struct flat_case {
        const char* what;
        kel_vpoly* object;
        kel_picture_size size;
        int x0, y0, x1, y1;  // a box of the PNG where the line must show
    };
    test_view view;
    // The horizontal line is expected near row 750, the middle of 1500, with ten rows allowed on
    // either side. The vertical line's picture is one pixel wide, so its band is the whole
    // picture.
    const flat_case cases[] = {
        {"horizontal line", line(100, 50, 300, 50), {1500, 1500}, 0, 740, 1499, 760},
        {"vertical line", line(20, -10, 20, 90), {1, 1500}, 0, 0, 0, 1499},
    };
    for (const flat_case& c : cases) {
        // Both lines end up in the same view, but the picture is made from the list, which holds
        // just the current one.
        add_layer(view, {c.object});
        auto objects = list_of({c.object});
        kel_object_picture picture;
        ASSERT_TRUE(kel_make_object_picture(*objects, picture)) << c.what;
        objects->remove_all();
        EXPECT_EQ(picture.size, c.size) << c.what;
        kel_image image;
        ASSERT_TRUE(decode_png(picture.png, folder, image)) << c.what;
        const int dark = emf_render::count_darker(image, c.x0, c.y0, c.x1, c.y1, 100);
        const int all_dark = emf_render::count_darker(image, 0, 0, image.get_width() - 1, image.get_height() - 1, 100);
        // The line should run the full 1500 pixels; 1400 leaves some room at its ends. Equal
        // counts for the band and the whole image then show that nothing dark lies elsewhere.
        EXPECT_GE(dark, 1400) << c.what;
        EXPECT_EQ(dark, all_dark) << c.what << ": drawn outside the expected band";
    }
}

TEST(ObjectPicture, EmptyListGivesAnEmptyFramedPicture) {
    auto objects = kel_make<kel_vect_list>();
    kel_object_picture picture;
    // An empty list is not a failure: the call returns true and the size is the one a single point
    // gets.
    ASSERT_TRUE(kel_make_object_picture(*objects, picture));
    EXPECT_EQ(picture.size, (kel_picture_size{1500, 1500}));
    scratch_folder folder;
    const std::string emf = folder / "empty.emf";
    write_bytes(emf, std::string(picture.metafile.begin(), picture.metafile.end()));
    emf_file file;
    ASSERT_EQ(read_emf(emf, file), "");
    EXPECT_EQ(file.header().i32(16), 1500);
    EXPECT_EQ(file.header().i32(20), 1500);
    kel_image image;
    ASSERT_TRUE(decode_png(picture.png, folder, image));
    // The corners are inclusive, so 0 to 1499 covers 1500 pixels each way, and with tolerance 0 a
    // single pixel off white fails the test.
    EXPECT_EQ(emf_render::count_near(image, 0, 0, 1499, 1499, emf_fixture::white, 0), 1500 * 1500);
}

}  // namespace
