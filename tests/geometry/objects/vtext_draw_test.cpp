// Text drawing on every device: a page of labels (accents, dashes, a
// turned label, boxed and multi-line labels) written as PNG, EPS, PDF and
// SWF and read back by independent tools (Ghostscript, poppler, qpdf, the
// test SWF reader), the screen's calls, and the rules of each device.
#include <gtest/gtest.h>

#include <gd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/graphics/color.h"
#include "base/graphics/font_catalogue.h"
#include "base/graphics/image.h"
#include "base/io/files.h"
#include "base/text/string.h"
#include "geometry/devices/ps_painter.h"
#include "geometry/devices/screen_painter.h"
#include "geometry/objects/vtext.h"
#include "geometry/text/text_measure.h"
#include "tests/base/graphics/swf_reader.h"
#include "tests/geometry/device_harness.h"
#include "tests/geometry/devices/recording_devices.h"
#include "tests/geometry/text_labels.h"
#include "tests/support/kept_renders.h"
#include "tests/support/scratch_folder.h"

namespace {

using geometry_test::label;
using geometry_test::liberation;
using geometry_test::title;

// Builds a text from a table row and hands over a raw pointer: page_of passes it to a layer, the
// tests that only measure wrap it in a kel_owned. A null fill or font leaves that attribute as the
// new text has it.
kel_vtext* make_text(const label& l) {
    kel_vtext* t = kel_create<kel_vtext>();
    if (!t) return nullptr;
    const kel_string text(l.text);
    t->set_text(&text);
    t->set_size(0, l.size);
    t->set_anchor(l.anchor);
    t->set_angle(l.angle);
    t->move_to(l.position);
    if (l.fill) t->set_fill_color(l.fill);
    if (l.font) {
        const kel_string font(l.font);
        t->set_font(&font);
    }
    return t;
}

// Each test gets its own scratch folder and a font catalogue filled from the Liberation folder, so
// the faces found do not depend on what an earlier test left behind.
class TextDrawing : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp, so the catalogue is not started on a machine without the
        // fonts and the test body does not run.
        if (!kel_fs::is_file(liberation + "/LiberationSans-Regular.ttf")) GTEST_SKIP() << "fonts-liberation missing";
        kel_fs::set_user_folder(dir.path());
        ASSERT_TRUE(kel_font_catalogue_init());
        ASSERT_TRUE(kel_font_catalogue_scan_folder(liberation));
    }
    // GoogleTest calls TearDown after a skipped SetUp as well, so the cleanup has to cope with a
    // catalogue that was not started.
    void TearDown() override { kel_font_catalogue_cleanup(); }

    // A page of the labels, one world unit per device unit.
    std::unique_ptr<device_page> page_of(const std::vector<label>& labels, int width = 420, int height = 300) {
        auto page =
            std::make_unique<device_page>(kel_bounds({0, 0, 0}, {double(width), double(height), 0}), width, height);
        std::vector<kel_vect_object*> objects;
        // The texts go into the layer in the order of the labels; the tests fetch the first one
        // back with key 0.
        for (const label& l : labels) objects.push_back(make_text(l));
        page->add_layer(objects);
        return page;
    }

    // The labels of the look-at page: every anchor mode, a box, a turn.
    static std::vector<label> label_page() {
        // The order matters: the boxed label test takes the second row for its light grey fill. A
        // row without a fill has no box, and a line break in the text makes a further line.
        return {
            {title, {16, 270, 0}, 16},
            {"Île-de-France", {210, 200, 0}, 14, kel_anchor_centre, 0, kel_color_light_grey},
            {"Seine-Maritime", {60, 90, 0}, 14, kel_anchor_baseline_left, 30},
            {"Rouen\n1 234,5", {400, 120, 0}, 12, kel_anchor_baseline_right},
            {"12.5\n3.25\n100", {300, 60, 0}, 12, kel_anchor_decimal},
            {"Évreux «Eure»", {210, 20, 0}, 12, kel_anchor_baseline_centre, 0, kel_color_white},
        };
    }

    scratch_folder dir;
};

// The dark pixels of a picture inside a device box (y up), grown by 4
// pixels: their bounding box (image rows, y down) and their number.
struct ink {
    // The limits start inside out, so the first dark pixel sets all four. Without any dark pixel
    // they stay that way and mean nothing, which is why callers look at the number of pixels too.
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    long pixels = 0;
};

ink ink_in(const kel_image& image, const kel_bounds& device_box) {
    ink k;
    const int w = image.get_width(), h = image.get_height();
    const int x0 = std::max(0, int(device_box.min.x) - 4), x1 = std::min(w - 1, int(device_box.max.x) + 4);
    // Turns the box over, as rows run down: in a picture 300 high a box from y = 20 to 40 covers
    // rows 256 to 284 with the 4 pixels added. The limits are clamped to the picture, since
    // get_pixel takes unsigned coordinates.
    const int y0 = std::max(0, h - int(device_box.max.y) - 4), y1 = std::min(h - 1, h - int(device_box.min.y) + 4);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            std::uint8_t r, g, b;
            image.get_pixel(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), &r, &g, &b);
            // The darkest channel decides, so a strong colour counts as ink as well as black: pure
            // red has a green of 0.
            if (std::min({r, g, b}) >= 128) continue;
            ++k.pixels;
            k.x0 = std::min(k.x0, x);
            k.x1 = std::max(k.x1, x);
            k.y0 = std::min(k.y0, y);
            k.y1 = std::max(k.y1, y);
        }
    return k;
}

// ------------------------------------------------------------------- PDF

TEST_F(TextDrawing, PdfEmbedsTheFontOnceAndGivesTheTextsBack) {
    auto page = page_of(label_page());
    const std::string pdf = dir / "labels.pdf";
    ASSERT_TRUE(page->write_pdf(pdf)) << "libharu error";
    ostrel_test::keep_render(pdf);
    std::string out;
    EXPECT_EQ(run_command("qpdf --check '" + pdf + "'", &out), 0) << out;

    ASSERT_EQ(run_command("pdffonts '" + pdf + "'", &out), 0) << out;
    // One font for six texts, embedded.
    std::vector<std::string> fonts;
    // Walks the output line by line and keeps the lines that name the font. The header lines of
    // pdffonts do not name it, so they drop out.
    for (std::size_t at = 0, next; (next = out.find('\n', at)) != std::string::npos; at = next + 1)
        if (out.substr(at, next - at).find("LiberationSans") != std::string::npos)
            fonts.push_back(out.substr(at, next - at));
    ASSERT_EQ(fonts.size(), 1u) << out;
    EXPECT_NE(fonts[0].find("TrueType"), std::string::npos) << fonts[0];
    EXPECT_NE(fonts[0].find(" yes "), std::string::npos) << "embedded: " << fonts[0];

    ASSERT_EQ(run_command("pdftotext -raw '" + pdf + "' -", &out), 0) << out;
    // The line break added to each text requires it to end its output line. A label of several
    // lines is looked for line by line, because each line is drawn by itself.
    for (const char* expected :
         {title, "Île-de-France", "Seine-Maritime", "Rouen", "1 234,5", "12.5", "3.25", "Évreux «Eure»"})
        EXPECT_NE(out.find(std::string(expected) + "\n"), std::string::npos) << expected << " in\n" << out;
}

TEST_F(TextDrawing, PdfTextLargerThanTheLibrarysFontLimitStillDraws) {
    // A title of 700 units: libharu takes font sizes up to 600 only.
    auto page = page_of({{"Carte", {10, 100, 0}, 700}}, 3000, 1200);
    const std::string pdf = dir / "large.pdf";
    ASSERT_TRUE(page->write_pdf(pdf)) << "libharu error";
    std::string out;
    ASSERT_EQ(run_command("pdftotext -raw '" + pdf + "' -", &out), 0);
    EXPECT_NE(out.find("Carte"), std::string::npos) << out;
}

// ------------------------------------------------------------ PostScript

TEST_F(TextDrawing, PostScriptOfALabel) {
    auto page = page_of({{"(a\\b) é", {100, 50, 0}, 12}});
    // The cast relies on the page holding nothing but texts made by page_of. The reference stays
    // good while the page lives.
    const kel_vtext& t = *static_cast<kel_vtext*>(page->view.find_object_by_key(0));
    // The depth of the line below its baseline. The origin is moved to 50 - D and the pen then up
    // by D, so the baseline ends at y = 50, the label's position, and a turn would pivot on the
    // lower edge.
    const double D = t.get_lines()[0].height * t.get_lines()[0].descent_ratio;
    std::string expected = "16 /LiberationSans sf\n0 0 0 col\ngs\n100 ";
    kel_append_short_number(expected, 50 - D);
    expected += " tr\n0 rt\n0 ";
    kel_append_short_number(expected, D);
    // Parentheses and the backslash are escaped because they delimit or escape in a PostScript
    // string; é goes out as the octal of its single byte, 0xE9 = 351.
    expected += " mt\n(\\(a\\\\b\\) \\351) show\ngr\n";
    EXPECT_EQ(page->postscript_body(), expected);
}

// A plain TEST, since the function works on bytes alone and needs neither fonts nor a page.
TEST(PostScriptStrings, EscapesAndOctalBytes) {
    // The input is single bytes, not UTF-8. Codes outside printable ASCII become three octal
    // digits, so 0x97 is 227 and a carriage return is 015; the leading zero keeps a digit that
    // follows from being read as part of the code.
    const std::pair<std::string, std::string> cases[] = {
        {"Paris", "(Paris) show\n"},           {"(1) \\ 2", "(\\(1\\) \\\\ 2) show\n"},
        {"\xE9t\xE9", "(\\351t\\351) show\n"}, {"\x97\x80", "(\\227\\200) show\n"},
        {"a\rb", "(a\\015b) show\n"},          {"", "() show\n"},
    };
    for (const auto& [bytes, expected] : cases) {
        std::string out;
        kel_ps_append_show(out, bytes);
        EXPECT_EQ(out, expected);
    }
}

TEST_F(TextDrawing, PostScriptFallsBackToTheDefaultFontForANamelessFace) {
    device_page page(kel_bounds({0, 0, 0}, {100, 100, 0}), 100, 100);
    kel_ascii_rw writer;
    writer.set_end_of_line_option(false);
    kel_ps_painter painter(writer, page.view);
    // The face has a file but no name, a state the labels of the other tests do not produce, so
    // the block is put together by hand.
    kel_text_face nameless;
    nameless.file = liberation + "/LiberationSans-Regular.ttf";
    const kel_string text("x");
    kel_text_line_box line;
    line.text = &text;
    kel_text_block block;
    block.lines = std::span(&line, 1);
    // The block refers to the line, the text and the face without owning them through these
    // pointers and the span; they are locals of the test and must outlive draw_text.
    block.face = &nameless;
    block.em = 16;
    painter.draw_text(block);
    // The first 21 characters are exactly the font command, so the check does not depend on how
    // the rest is placed.
    EXPECT_EQ(painter.pending().substr(0, 21), "16 /LiberationSans sf") << painter.pending();
}

TEST_F(TextDrawing, GhostscriptRendersThePostScriptAsTheRasterDraws) {
    // Unboxed labels: what differs is the glyphs alone.
    std::vector<label> labels = label_page();
    // A null fill takes the box away. Its outline would otherwise count as ink and hide a shift of
    // the glyphs.
    for (label& l : labels) l.fill = nullptr;
    auto page = page_of(labels);
    kel_image raster;
    ASSERT_TRUE(page->render_raster(raster));
    ASSERT_TRUE(raster.save_png(dir / "labels_raster.png"));
    ostrel_test::keep_render(dir / "labels_raster.png");

    const std::string eps = dir / "labels.eps";
    ASSERT_TRUE(page->write_eps(eps));
    ostrel_test::keep_render(eps);
    std::string gs_output;
    // Both the exit status and the messages are checked, so an error that Ghostscript reports and
    // then gets past still fails the test.
    ASSERT_EQ(render_eps(eps, dir / "labels_eps.png", &gs_output), 0) << gs_output;
    EXPECT_EQ(gs_output.find("Error"), std::string::npos) << gs_output;
    ostrel_test::keep_render(dir / "labels_eps.png");
    kel_image from_eps;
    ASSERT_TRUE(from_eps.load_png(dir / "labels_eps.png"));

    ASSERT_TRUE(page->write_pdf(dir / "labels.pdf"));
    // The output name goes in without its ending; the picture is read back as labels_pdf.png.
    ASSERT_EQ(render_pdf(dir / "labels.pdf", dir / "labels_pdf"), 0);
    ostrel_test::keep_render(dir / "labels_pdf.png");
    kel_image from_pdf;
    ASSERT_TRUE(from_pdf.load_png(dir / "labels_pdf.png"));

    // Each label's ink: the same place and extent within 3 pixels, and
    // about as much of it.
    for (const label& l : labels) {
        SCOPED_TRACE(l.text);
        // A second copy of the label, tied to the page's view but not added to the page. It gives
        // the bounds the text has there without the page's own objects being touched.
        kel_owned<kel_vtext> probe(make_text(l));
        probe->set_display(&page->view, nullptr, nullptr);
        kel_bounds box;
        page->view.world_to_device_rect(probe->bounds, box);
        const ink a = ink_in(raster, box), b = ink_in(from_eps, box), c = ink_in(from_pdf, box);
        // An assertion that stops the test, because the ratio below divides by this number and an
        // empty picture has no usable limits.
        ASSERT_GT(a.pixels, 20);
        for (const ink* other : {&b, &c}) {
            EXPECT_NEAR(other->x0, a.x0, 3);
            EXPECT_NEAR(other->x1, a.x1, 3);
            EXPECT_NEAR(other->y0, a.y0, 3);
            EXPECT_NEAR(other->y1, a.y1, 3);
            // The renderers smooth edges differently, so the number of dark pixels may differ by
            // 30 percent while the extent must agree within 3 pixels.
            EXPECT_NEAR(double(other->pixels) / a.pixels, 1.0, 0.3);
        }
    }
}

// --------------------------------------------------------------- raster

// The raster picture of a page.
std::unique_ptr<kel_image> raster_of(device_page& page) {
    auto image = std::make_unique<kel_image>();
    // EXPECT, since ASSERT cannot be used in a function that returns a value; after a failure the
    // image still goes back and the caller carries on.
    EXPECT_TRUE(page.render_raster(*image));
    return image;
}

bool same_pixels(const kel_image& a, const kel_image& b) {
    // Blocks of one pixel and a limit of 0 turn the block comparison into one of single pixels,
    // where the slightest difference shows in worst_block.
    const raster_difference d = compare_rasters(a, b, 1, 0);
    return d.same_size && d.worst_block == 0;
}

TEST_F(TextDrawing, AnUnknownFamilyDrawsInTheDefaultFaceEverywhere) {
    // Never the bitmap font, never nothing: the face the boxes were
    // measured with.
    auto known = page_of({{"Lyon", {20, 20, 0}, 20}}, 120, 60);
    // The null before the font name is the fill, so this label has no box, like the known one.
    auto unknown = page_of({{"Lyon", {20, 20, 0}, 20, 0, 0, nullptr, "family:No Such Family-face:medium"}}, 120, 60);
    const auto a = raster_of(*known), b = raster_of(*unknown);
    // Checked first, because two blank pictures would also be equal.
    EXPECT_GT(ink_in(*a, kel_bounds({0, 0, 0}, {120, 60, 0})).pixels, 50);
    EXPECT_TRUE(same_pixels(*a, *b));
    EXPECT_EQ(known->postscript_body(), unknown->postscript_body());
    ASSERT_TRUE(unknown->write_pdf(dir / "unknown.pdf"));
    std::string out;
    ASSERT_EQ(run_command("pdffonts '" + (dir / "unknown.pdf") + "'", &out), 0);
    EXPECT_NE(out.find("LiberationSans"), std::string::npos) << out;
}

TEST_F(TextDrawing, RasterTextIsDrawnAsWritten) {
    // GD reads "&...;" as character entities: the text must not.
    auto entity = page_of({{"&#65;", {20, 20, 0}, 20}}, 120, 60);
    auto letter = page_of({{"A", {20, 20, 0}, 20}}, 120, 60);
    const kel_bounds all({0, 0, 0}, {120, 60, 0});
    const ink e = ink_in(*raster_of(*entity), all), a = ink_in(*raster_of(*letter), all);
    // Drawn as written the text has five characters; read as an entity it would be one letter A,
    // as wide as the other picture's.
    EXPECT_GT(e.x1 - e.x0, 3 * (a.x1 - a.x0));
}

TEST_F(TextDrawing, RasterGlyphsStayInTheirBoxesTurnedOrNot) {
    for (double angle : {0.0, 30.0, -90.0}) {
        SCOPED_TRACE(angle);
        // Two lines of different length, centred, so a turn about the wrong point would carry
        // glyphs out of the measured box.
        const label l{"Seine-Maritime\nRouen", {100, 100, 0}, 16, kel_anchor_centre, angle};
        auto page = page_of({l}, 200, 200);
        const auto image = raster_of(*page);
        kel_owned<kel_vtext> probe(make_text(l));
        probe->set_display(&page->view, nullptr, nullptr);
        kel_bounds box;
        page->view.world_to_device_rect(probe->bounds, box);
        // The whole page is searched, not the box alone, so a glyph that strays outside the box
        // moves these limits.
        const ink k = ink_in(*image, kel_bounds({0, 0, 0}, {200, 200, 0}));
        ASSERT_GT(k.pixels, 50);
        // Image rows run down; the box's y up.
        EXPECT_GE(k.x0, box.min.x - 2);
        EXPECT_LE(k.x1, box.max.x + 2);
        EXPECT_GE(k.y0, 200 - box.max.y - 2);
        EXPECT_LE(k.y1, 200 - box.min.y + 2);
        // Left to the upright text, since a slanted one leaves the corners of its upright bounding
        // box empty.
        if (angle == 0) {  // and fill most of it
            EXPECT_GT(k.x1 - k.x0, 0.75 * box.width());
            EXPECT_GT(k.y1 - k.y0, 0.75 * box.height());
        }
    }
}

TEST_F(TextDrawing, ATextWithoutFontOrColourStillDraws) {
    auto page = page_of({{"Lyon", {20, 20, 0}, 20}}, 120, 60);
    kel_vect_object* t = page->view.find_object_by_key(0);
    ASSERT_NE(t, nullptr);
    const auto before = raster_of(*page);
    // The pointer is still the page's own object, so the second picture is drawn without the two
    // attributes. Equal pixels mean that the fallbacks are the face and colour a new text starts
    // with.
    t->remove_font();
    t->remove_stroke_color();
    EXPECT_TRUE(same_pixels(*before, *raster_of(*page)));
}

TEST_F(TextDrawing, NothingIsDrawnForAnUnshownText) {
    // Not added to a page and given no view. The red fill makes the check sharper: a box drawn by
    // mistake would count as ink too.
    kel_owned<kel_vtext> t(make_text({"Lyon", {20, 20, 0}, 20, 0, 0, kel_color_red}));
    kel_image image;
    ASSERT_TRUE(image.create(true, 60, 60));
    gdImageFilledRectangle(image.gd_image, 0, 0, 59, 59, gdTrueColor(255, 255, 255));
    t->draw_gd(&image);
    EXPECT_EQ(ink_in(image, kel_bounds({0, 0, 0}, {60, 60, 0})).pixels, 0);
    recording_screen screen;
    t->draw_screen(&screen);
    t->draw_screen_highlight(&screen);
    EXPECT_TRUE(screen.calls.empty());
}

// ------------------------------------------------------------------ SWF

TEST_F(TextDrawing, SwfHoldsATextFieldPerLineInTheDeviceFont) {
    std::vector<label> labels = {
        {"Rouen\n1 234,5", {300, 100, 0}, 12, kel_anchor_baseline_right, 0, kel_color_light_grey},
        {title, {10, 200, 0}, 16, kel_anchor_baseline_left, 20}};
    auto page = page_of(labels, 400, 300);
    kel_vect_object* first = page->view.find_object_by_key(0);
    const kel_string id("76"), name("Seine \"Maritime\"");
    // The id and the name go to the first label alone, so the second one's script can show that
    // nothing is written for an object without them.
    first->set_id(&id);
    first->set_name(&name);
    const std::string swf = dir / "labels.swf";
    ASSERT_GT(page->write_swf(swf), 0);
    const std::string bytes = read_bytes(swf);
    const swf_read::movie m = swf_read::read_movie(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    std::vector<swf_read::edit_text> fields;
    std::vector<swf_read::font2> fonts;
    std::vector<std::string> scripts;
    // A std::function, so that the lambda can call itself through its own name: fields and scripts
    // may sit inside sprites, whose tags form a list of their own. The order of the finds is that
    // of the file.
    std::function<void(const std::vector<swf_read::tag>&)> walk = [&](const std::vector<swf_read::tag>& tags) {
        for (const swf_read::tag& t : tags) {
            if (t.code == 37) fields.push_back(swf_read::read_edit_text(t));
            if (t.code == 48) fonts.push_back(swf_read::read_font2(t));
            if (t.code == 39) walk(swf_read::read_sprite(t).tags);
            if (t.code == 12) {
                std::string s;
                // Joins the pairs of an action into name=value; text, in their order, so the test
                // can look for the id directly followed by the name.
                for (const auto& a : swf_read::read_do_action(t)) s += a.name + "=" + a.value.text + ";";
                scripts.push_back(s);
            }
        }
    };
    walk(m.tags);
    ASSERT_EQ(fonts.size(), 1u) << "one device font for every field";
    EXPECT_EQ(fonts[0].name, "Arial") << "the family as the text names it";
    // One field for each line of text: two from the first label and one from the title.
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(fields[0].text, "Rouen");
    EXPECT_EQ(fields[1].text, "1 234,5");
    EXPECT_EQ(fields[2].text, title);
    // Size 12 gives an em of 16 here as in PostScript, and a twip is a twentieth of a pixel, so
    // the height is 320.
    EXPECT_EQ(fields[0].font_height, 16 * 20) << "the em of 12 points, in twips";
    EXPECT_TRUE(fields[0].read_only && fields[0].no_select);
    ASSERT_EQ(scripts.size(), 2u);
    // The quotation marks inside the name must arrive as they are, neither dropped nor escaped.
    EXPECT_NE(scripts[0].find("kel_id=76;kel_name=Seine \"Maritime\";"), std::string::npos) << scripts[0];
    EXPECT_EQ(scripts[1].find("kel_id"), std::string::npos) << scripts[1];
}

// --------------------------------------------------------------- screen

TEST_F(TextDrawing, TheScreenDrawsEachLineFromItsTopLeftCorner) {
    auto page = page_of({{"Rouen\nCaen", {100, 100, 0}, 12, kel_anchor_baseline_left, 0, kel_color_light_grey},
                         {"Lyon", {50, 50, 0}, 12, kel_anchor_baseline_left, 30}},
                        200, 200);
    recording_screen screen;
    page->draw_screen(screen);
    const std::vector<std::string> fonts = screen.starting("font");
    // The font is chosen once for each text, not for each line: two texts, three lines.
    ASSERT_EQ(fonts.size(), 2u);
    EXPECT_EQ(fonts[0], "font Liberation Sans 12");
    EXPECT_EQ(screen.starting("polygon").size(), 1u) << "one box";
    EXPECT_EQ(screen.starting("brush"),
              std::vector<std::string>{"brush " + recording::color_text(kel_screen_color_of(*kel_color_light_grey))});

    // On screen y runs down: the first line's top edge lies two line
    // heights above the position's y.
    kel_owned<kel_vtext> probe(make_text({"Rouen\nCaen", {100, 100, 0}, 12}));
    probe->set_display(&page->view, nullptr, nullptr);
    const double H = probe->get_lines()[0].height, D = H * probe->get_lines()[0].descent_ratio;
    // The position is the baseline of the last line, so the block reaches from 100 - D up to 100 -
    // D + 2H. Taking that from 200 turns it to screen rows, and floor of the value plus 0.5 rounds
    // to the nearest.
    const int top = int(std::floor(200 - (100 - D + 2 * H) + 0.5));
    std::vector<std::string> texts;
    // The prefix also catches the colour calls, which are left out here and counted below.
    for (const std::string& c : screen.starting("text "))
        if (c.find("text colour") != 0) texts.push_back(c);
    ASSERT_EQ(texts.size(), 2u);
    // Three lines in the two labels, the turned one included.
    EXPECT_EQ(screen.starting("text colour").size(), 3u) << "before each line";
    EXPECT_EQ(texts[0], "text 100," + std::to_string(top) + " Rouen");
    // A turned line goes through a call of its own, which also takes the angle, so it is missing
    // from the plain texts above.
    EXPECT_EQ(screen.starting("turned text").size(), 1u);
    EXPECT_EQ(screen.starting("turned text")[0].find("turned text "), 0u);
    EXPECT_NE(screen.starting("turned text")[0].find(" 30 Lyon"), std::string::npos);
}

TEST_F(TextDrawing, TheHighlightIsTheTurnedTextBox) {
    auto page = page_of({{"Lyon", {50, 50, 0}, 12, kel_anchor_baseline_left, 30}}, 200, 200);
    page->view.set_keep_y_direction(false);
    // Area and picture are both 200 by 200, so the scale is 1. The expected corner is still
    // computed with the view's own conversion, not written out by hand.
    page->view.set_extent_and_device_area(kel_bounds({0, 0, 0}, {200, 200, 0}), kel_bounds({0, 0, 0}, {200, 200, 0}));
    page->view.zoom_to_rect(kel_bounds({0, 0, 0}, {200, 200, 0}));
    page->view.mark_inverted_pass = false;
    auto* t = static_cast<kel_vtext*>(page->view.find_object_by_key(0));
    recording_screen screen;
    // Called on the text itself, so the recorder holds the highlight without the page's ordinary
    // drawing.
    t->draw_screen_highlight(&screen);
    const std::vector<std::string> polygons = screen.starting("polygon");
    ASSERT_EQ(polygons.size(), 1u);
    const kel_vtext_line& full = t->get_full_line();
    kel_vector d;
    page->view.world_to_device_point(full.top_right, d);
    // Five corners, truncated; the top-right one is the third.
    std::vector<std::string> parts;
    std::stringstream s(polygons[0]);
    for (std::string p; s >> p;) parts.push_back(p);
    // The word polygon and five corners. Index 3 is therefore the third corner, and equal first
    // and last corners, 1 and 5, show that the outline is closed.
    ASSERT_EQ(parts.size(), 6u);
    // The conversion to int cuts the fraction off, unlike the text positions of the test above,
    // which are rounded to the nearest.
    EXPECT_EQ(parts[3], std::to_string(int(d.x)) + "," + std::to_string(int(d.y)));
    EXPECT_EQ(parts[1], parts[5]);
}

TEST_F(TextDrawing, BoxedLabelsAgreeOnEveryDevice) {
    auto page = page_of(label_page());
    kel_image raster;
    ASSERT_TRUE(page->render_raster(raster));
    ASSERT_TRUE(raster.save_png(dir / "boxed_raster.png"));
    ostrel_test::keep_render(dir / "boxed_raster.png");
    ASSERT_TRUE(page->write_eps(dir / "boxed.eps"));
    ASSERT_EQ(render_eps(dir / "boxed.eps", dir / "boxed_eps.png"), 0);
    ostrel_test::keep_render(dir / "boxed_eps.png");
    kel_image from_eps;
    ASSERT_TRUE(from_eps.load_png(dir / "boxed_eps.png"));
    // Boxes and glyphs in the same places: blocks of 8 x 8 pixels whose
    // mean colour differs by more than 48 are rare.
    const raster_difference d = compare_rasters(raster, from_eps, 8, 48);
    ASSERT_TRUE(d.same_size);
    // A page of 420 by 300 has about 1970 such blocks, so fewer than 20 or so may differ.
    EXPECT_LT(d.block_share, 0.01) << "worst block " << d.worst_block;

    // Inside a box, away from its glyphs, the fill colour; on its edge the
    // black outline.
    kel_owned<kel_vtext> probe(make_text(label_page()[1]));
    probe->set_display(&page->view, nullptr, nullptr);
    const kel_vtext_line& full = probe->get_full_line();
    const int h = raster.get_height();
    std::uint8_t r, g, b;
    // Two pixels in from the lower left corner lies past the outline and still before the first
    // glyph.
    raster.get_pixel(static_cast<std::uint16_t>(full.bottom_left.x + 2),
                     static_cast<std::uint16_t>(h - full.bottom_left.y - 2), &r, &g, &b);
    EXPECT_EQ(r, kel_color_light_grey->red);
    EXPECT_EQ(g, kel_color_light_grey->green);
    // Starts at white, 3 * 255. The darkest of three rows around the top edge is taken, since
    // rounding may put the outline one row up or down.
    int darkest = 765;
    for (int dy = -1; dy <= 1; ++dy) {
        raster.get_pixel(static_cast<std::uint16_t>((full.bottom_left.x + full.top_right.x) / 2),
                         static_cast<std::uint16_t>(h - full.top_right.y + dy), &r, &g, &b);
        darkest = std::min(darkest, int(r) + g + b);
    }
    EXPECT_LT(darkest, 200) << "outline";
}

}  // namespace
