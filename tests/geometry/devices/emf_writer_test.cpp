// The metafile writer read back by the tests' own record walker: the frame
// of every record, the header's totals and bounds, the object table and the
// selection rule, text in UTF-16 with measured advances, alpha-blended
// pictures, and the file that only appears once it is complete.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "base/graphics/font_catalogue.h"
#include "base/io/files.h"
#include "base/text/string.h"
#include "tests/geometry/devices/emf_fixture_page.h"
#include "tests/geometry/devices/emf_reader.h"
#include "tests/support/scratch_folder.h"

namespace {

using emf_fixture::box;

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes a metafile through the function and reads it back.
template <class Draw>
emf_file write_and_read(const scratch_folder& folder, Draw draw, const std::string& name = "out.emf") {
    kel_emf_writer w;
    EXPECT_TRUE(w.open(folder / name));
    draw(w);
    EXPECT_TRUE(w.close());
    emf_file file;
    EXPECT_EQ(read_emf(folder / name, file), "");
    return file;
}

TEST(EmfWriter, FixturePageHasEveryRecordKindInSoundFrames) {
    scratch_folder folder;
    emf_file file = write_and_read(folder, [](kel_emf_writer& w) { emf_fixture::draw_page(w); });
    const std::vector<std::uint32_t> types = file.types();
    const std::set<std::uint32_t> seen(types.begin(), types.end());
    // header, polygon, polyline, polypolygon, window extent and origin, end,
    // background mode, text alignment and colour, move, select, pen, brush,
    // delete, ellipse, arc, pie, line, path begin and end, clip path, clip
    // region, font, text, extended pen, alpha blend
    for (std::uint32_t t : {1u,  3u,  4u,  8u,  9u,  10u, 14u, 18u, 22u, 24u, 27u, 37u, 38u, 39u,
                            40u, 42u, 45u, 47u, 54u, 59u, 60u, 67u, 75u, 82u, 84u, 95u, 114u})
        EXPECT_TRUE(seen.count(t)) << "record type " << t << " missing";

    const emf_record& h = file.header();
    EXPECT_EQ(h.size, 108u);
    EXPECT_EQ(h.u32(44), 0x10000u);
    // Every created object was deleted, and slots were reused: the table
    // never held more than the font or three pens plus two brushes at once.
    EXPECT_LE(h.u16(56), 6u);
    EXPECT_GE(h.u16(56), 4u);
    // The page frame polygon covers the page: bounds are the page.
    EXPECT_EQ(h.i32(8), 0);
    EXPECT_EQ(h.i32(12), 0);
    EXPECT_EQ(h.i32(16), emf_fixture::page_width);
    EXPECT_EQ(h.i32(20), emf_fixture::page_height);
    // Reference device of 96 pixels per inch: the frame in 0.01 mm.
    EXPECT_EQ(h.i32(32), static_cast<std::int32_t>(std::lround(emf_fixture::page_width * 2540.0 / 96.0)));
    EXPECT_EQ(h.i32(36), static_cast<std::int32_t>(std::lround(emf_fixture::page_height * 2540.0 / 96.0)));
    EXPECT_EQ(h.i32(72) * 254, h.i32(80) * 960);  // pixels and millimetres at 96 per inch
}

TEST(EmfWriter, RecordFieldsOfShapesAndPens) {
    scratch_folder folder;
    emf_file file = write_and_read(folder, [](kel_emf_writer& w) {
        const std::uint32_t style[] = {3, 5, 7};
        kel_emf_handle pen = w.ext_create_pen(kel_emf_pen::geometric | kel_emf_pen::user_style, 1,
                                              {kel_emf_brush_style::solid, kel_emf_rgb(1, 2, 3)}, style);
        ASSERT_TRUE(pen);
        EXPECT_EQ(w.select_object(pen), kel_emf_stock(kel_emf_stock_object::black_pen));
        const kel_emf_point pts[] = {{-5, 7}, {40, -2}, {12, 30}};
        ASSERT_TRUE(w.polygon(pts));
        ASSERT_TRUE(w.arc({0, 0, 10, 20}, {10, 10}, {0, 10}));
        kel_emf_handle hatch = w.create_brush_indirect(
            {kel_emf_brush_style::hatched, kel_emf_rgb(9, 8, 7), kel_emf_hatch_style::bdiagonal});
        ASSERT_TRUE(hatch);
    });
    const emf_record pen = file.of_type(95).at(0);
    EXPECT_EQ(pen.size, 52u + 12u);
    EXPECT_EQ(pen.u32(8), 1u);         // first table slot
    EXPECT_EQ(pen.u32(12), pen.size);  // no pattern bitmap: empty, at the end
    EXPECT_EQ(pen.u32(16), 0u);
    EXPECT_EQ(pen.u32(28), 0x10007u);   // geometric, user style
    EXPECT_EQ(pen.u32(32), 1u);         // width
    EXPECT_EQ(pen.u32(36), 0u);         // solid brush
    EXPECT_EQ(pen.u32(40), 0x030201u);  // colour
    EXPECT_EQ(pen.u32(48), 3u);         // style entries
    EXPECT_EQ(pen.u32(52), 3u);
    EXPECT_EQ(pen.u32(60), 7u);

    const emf_record poly = file.of_type(3).at(0);
    EXPECT_EQ(poly.size, 28u + 3 * 8u);
    EXPECT_EQ((kel_emf_rect{poly.i32(8), poly.i32(12), poly.i32(16), poly.i32(20)}), (kel_emf_rect{-5, -2, 40, 30}));
    EXPECT_EQ(poly.u32(24), 3u);
    EXPECT_EQ(poly.i32(28), -5);
    EXPECT_EQ(poly.i32(48), 30);

    const emf_record arc = file.of_type(45).at(0);
    EXPECT_EQ(arc.size, 40u);
    EXPECT_EQ(arc.i32(24), 10);  // start x
    EXPECT_EQ(arc.i32(32), 0);   // end x

    const emf_record brush = file.of_type(39).at(0);
    EXPECT_EQ(brush.u32(12), 2u);
    EXPECT_EQ(brush.u32(16), 0x070809u);
    EXPECT_EQ(brush.u32(20), 3u);
}

TEST(EmfWriter, SelectingReturnsThePreviousObjectOfTheSameKind) {
    scratch_folder folder;
    kel_emf_writer w;
    ASSERT_TRUE(w.open(folder / "select.emf"));
    const kel_emf_handle black_pen = kel_emf_stock(kel_emf_stock_object::black_pen);
    const kel_emf_handle white_brush = kel_emf_stock(kel_emf_stock_object::white_brush);
    const kel_emf_handle system_font = kel_emf_stock(kel_emf_stock_object::system_font);
    EXPECT_EQ(w.current_pen(), black_pen);
    EXPECT_EQ(w.current_brush(), white_brush);
    EXPECT_EQ(w.current_font(), system_font);

    kel_emf_handle pen1 = w.create_pen(kel_emf_pen::solid, 3, 0);
    kel_emf_handle pen2 = w.create_pen(kel_emf_pen::dash, 0, 0);
    kel_emf_handle brush = w.create_brush_indirect({kel_emf_brush_style::solid, 0});
    kel_emf_handle font = w.ext_create_font_indirect_w({});
    ASSERT_TRUE(pen1 && pen2 && brush && font);

    struct step {
        kel_emf_handle select;
        kel_emf_handle expected;
    };
    const step steps[] = {
        {pen1, black_pen},     // a pen replaces the pen ...
        {brush, white_brush},  // ... and leaves the brush alone
        {pen2, pen1},
        {font, system_font},
        {kel_emf_stock(kel_emf_stock_object::null_pen), pen2},
        {pen1, kel_emf_stock(kel_emf_stock_object::null_pen)},
        {pen1, pen1},  // selecting the current object again
        {kel_emf_stock(kel_emf_stock_object::null_brush), brush},
        {kel_emf_handle(77), kel_emf_handle()},                      // not in the table: nothing
        {kel_emf_handle(kel_emf_stock_flag | 9), kel_emf_handle()},  // not a stock object here
        {kel_emf_handle(), kel_emf_handle()},
    };
    for (const step& s : steps) EXPECT_EQ(w.select_object(s.select), s.expected) << s.select.value;
    EXPECT_EQ(w.current_pen(), pen1);
    EXPECT_EQ(w.current_brush(), kel_emf_stock(kel_emf_stock_object::null_brush));
    const std::uint32_t records = w.record_count();
    EXPECT_FALSE(w.select_object(kel_emf_handle(77)));
    EXPECT_EQ(w.record_count(), records);  // a refused selection writes nothing
    ASSERT_TRUE(w.close());

    emf_file file;
    ASSERT_EQ(read_emf(folder / "select.emf", file), "");
    std::vector<std::uint32_t> selected;
    for (const emf_record& r : file.of_type(37)) selected.push_back(r.u32(8));
    const std::vector<std::uint32_t> expected = {
        pen1.value, brush.value,           pen2.value, font.value, kel_emf_stock_flag | 8, pen1.value,
        pen1.value, kel_emf_stock_flag | 5};
    EXPECT_EQ(selected, expected);
}

TEST(EmfWriter, DeletingFreesTheSlotButNeverASelectedOrStockObject) {
    scratch_folder folder;
    kel_emf_writer w;
    ASSERT_TRUE(w.open(folder / "delete.emf"));
    kel_emf_handle a = w.create_pen(kel_emf_pen::solid, 1, 0);
    kel_emf_handle b = w.create_brush_indirect({kel_emf_brush_style::null, 0});
    kel_emf_handle c = w.create_pen(kel_emf_pen::solid, 2, 0);
    EXPECT_EQ(a.value, 1u);
    EXPECT_EQ(b.value, 2u);
    EXPECT_EQ(c.value, 3u);

    kel_emf_handle previous = w.select_object(c);
    EXPECT_FALSE(w.delete_object(c));  // still selected: a reader would lose the current pen
    EXPECT_FALSE(w.delete_object(kel_emf_stock(kel_emf_stock_object::null_brush)));
    EXPECT_FALSE(w.delete_object(kel_emf_handle(40)));
    EXPECT_TRUE(w.delete_object(a));
    EXPECT_FALSE(w.delete_object(a));  // twice
    // The lowest free slot is given out next.
    kel_emf_handle d = w.create_brush_indirect({kel_emf_brush_style::solid, 0});
    EXPECT_EQ(d.value, 1u);
    w.select_object(previous);
    EXPECT_TRUE(w.delete_object(c));
    ASSERT_TRUE(w.close());

    emf_file file;
    ASSERT_EQ(read_emf(folder / "delete.emf", file), "");
    EXPECT_EQ(file.header().u16(56), 4u);  // slots 1 to 3 and the reserved slot 0
    std::vector<std::uint32_t> deleted;
    for (const emf_record& r : file.of_type(40)) deleted.push_back(r.u32(8));
    EXPECT_EQ(deleted, (std::vector<std::uint32_t>{1, 3}));
}

TEST(EmfWriter, RefusedCallsWriteNothing) {
    scratch_folder folder;
    kel_emf_writer w;
    const kel_emf_point one[] = {{1, 1}};
    const kel_emf_point two[] = {{1, 1}, {5, 5}};
    // Not open.
    EXPECT_FALSE(w.polygon(two));
    EXPECT_FALSE(w.create_pen(kel_emf_pen::solid, 1, 0));
    EXPECT_FALSE(w.close());

    ASSERT_TRUE(w.open(folder / "refused.emf"));
    EXPECT_FALSE(w.open(folder / "other.emf"));
    const std::uint32_t records = w.record_count();
    const std::uint32_t seventeen[17] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    const std::uint32_t two_counts[] = {2, 2};
    const std::uint32_t bad_counts[] = {1, 1};
    const kel_emf_log_brush solid{kel_emf_brush_style::solid, 0};
    EXPECT_FALSE(w.polygon(one));
    EXPECT_FALSE(w.polyline({}));
    EXPECT_FALSE(w.poly_polygon(two, two_counts));  // counts add up to more than the points
    EXPECT_FALSE(w.poly_polygon(two, bad_counts));  // polygons of one point
    EXPECT_FALSE(w.ext_create_pen(kel_emf_pen::geometric | kel_emf_pen::user_style, 1, solid));
    EXPECT_FALSE(w.ext_create_pen(kel_emf_pen::geometric | kel_emf_pen::user_style, 1, solid, seventeen));
    EXPECT_FALSE(w.ext_create_pen(kel_emf_pen::geometric | kel_emf_pen::solid, 1, solid, two_counts));
    EXPECT_FALSE(w.ext_create_pen(kel_emf_pen::cosmetic | kel_emf_pen::solid, 3, solid));
    EXPECT_FALSE(w.create_pen(kel_emf_pen::solid, -1, 0));
    EXPECT_FALSE(w.create_brush_indirect({kel_emf_brush_style::hatched, 0, static_cast<kel_emf_hatch_style>(9)}));
    EXPECT_FALSE(w.end_path());
    EXPECT_FALSE(w.select_clip_path(kel_emf_region_mode::copy));  // no path made
    EXPECT_FALSE(w.ext_select_clip_rgn_none(kel_emf_region_mode::and_));
    EXPECT_FALSE(w.set_window_ext_ex(0, 10));
    kel_emf_dib dib;
    EXPECT_FALSE(dib.create(0, 10));
    EXPECT_FALSE(w.alpha_blend(0, 0, 10, 10, dib));
    ASSERT_TRUE(dib.create(2, 2));
    EXPECT_FALSE(w.alpha_blend(0, 0, 0, 10, dib));
    EXPECT_EQ(w.record_count(), records);
    EXPECT_FALSE(w.failed());

    // A path is consumed by the clip made of it.
    ASSERT_TRUE(w.begin_path());
    EXPECT_FALSE(w.select_clip_path(kel_emf_region_mode::copy));  // still open
    ASSERT_TRUE(w.polygon(two));
    ASSERT_TRUE(w.end_path());
    EXPECT_TRUE(w.select_clip_path(kel_emf_region_mode::copy));
    EXPECT_FALSE(w.select_clip_path(kel_emf_region_mode::copy));
    ASSERT_TRUE(w.close());
    emf_file file;
    EXPECT_EQ(read_emf(folder / "refused.emf", file), "");
    // The path drew nothing: the bounds stay empty.
    EXPECT_EQ(file.header().i32(16), -1);
    EXPECT_FALSE(std::filesystem::exists(folder / "other.emf"));
}

TEST(EmfWriter, HeaderBoundsFollowTheWindowOriginAndPenWidth) {
    scratch_folder folder;
    struct bounds_case {
        const char* what;
        kel_emf_point origin;
        std::int32_t pen_width;  // -1: no pen created
        kel_emf_rect expected;
    };
    const bounds_case cases[] = {
        {"plain", {0, 0}, -1, {10, 20, 110, 70}},
        {"window origin moves the picture", {0, -150}, -1, {10, 170, 110, 220}},
        {"half a wide pen outside the points", {0, 0}, 6, {7, 17, 113, 73}},
    };
    for (const bounds_case& c : cases) {
        emf_file file = write_and_read(folder, [&](kel_emf_writer& w) {
            ASSERT_TRUE(w.set_window_org_ex(c.origin.x, c.origin.y));
            if (c.pen_width >= 0) w.select_object(w.create_pen(kel_emf_pen::solid, c.pen_width, 0));
            ASSERT_TRUE(w.polygon(box(10, 20, 110, 70)));
        });
        const emf_record& h = file.header();
        EXPECT_EQ((kel_emf_rect{h.i32(8), h.i32(12), h.i32(16), h.i32(20)}), c.expected) << c.what;
        const double k = 2540.0 / 96.0;
        EXPECT_EQ(h.i32(24), std::lround(c.expected.left * k)) << c.what;
        EXPECT_EQ(h.i32(36), std::lround(c.expected.bottom * k)) << c.what;
    }

    // Nothing drawn: the empty rectangle.
    emf_file empty =
        write_and_read(folder, [](kel_emf_writer& w) { ASSERT_TRUE(w.set_bk_mode(kel_emf_bk_mode::opaque)); });
    EXPECT_EQ(empty.records.size(), 3u);
    EXPECT_EQ(
        (kel_emf_rect{empty.header().i32(8), empty.header().i32(12), empty.header().i32(16), empty.header().i32(20)}),
        (kel_emf_rect{0, 0, -1, -1}));
}

// Patterns are drawn far beyond their shape and cut by a clip: what the
// clip hides must not widen the picture (readers size it by the bounds).
TEST(EmfWriter, BoundsOfClippedDrawingStayInsideTheClip) {
    scratch_folder folder;
    auto clip_to = [](kel_emf_writer& w, std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) {
        ASSERT_TRUE(w.begin_path());
        ASSERT_TRUE(w.polygon(box(l, t, r, b)));
        ASSERT_TRUE(w.end_path());
        ASSERT_TRUE(w.select_clip_path(kel_emf_region_mode::copy));
    };
    struct clip_case {
        const char* what;
        std::function<void(kel_emf_writer&)> draw;
        kel_emf_rect expected;
    };
    const clip_case cases[] = {
        {"a long line cut to the clip's box",
         [&](kel_emf_writer& w) {
             clip_to(w, 10, 20, 50, 60);
             ASSERT_TRUE(w.move_to_ex(-1000, 30));
             ASSERT_TRUE(w.line_to(1000, 30));
         },
         {10, 30, 50, 30}},
        {"drawing wholly outside adds nothing",
         [&](kel_emf_writer& w) {
             clip_to(w, 10, 20, 50, 60);
             ASSERT_TRUE(w.polygon(box(100, 100, 120, 120)));
             ASSERT_TRUE(w.polygon(box(30, 40, 35, 45)));
         },
         {30, 40, 35, 45}},
        {"the clip follows the window origin and ends with its removal",
         [&](kel_emf_writer& w) {
             ASSERT_TRUE(w.set_window_org_ex(-5, 0));
             clip_to(w, 10, 20, 50, 60);
             ASSERT_TRUE(w.polygon(box(0, 0, 200, 200)));
             ASSERT_TRUE(w.ext_select_clip_rgn_none());
             ASSERT_TRUE(w.polygon(box(70, 70, 80, 80)));
         },
         {15, 20, 85, 80}},
        {"an intersected clip is the common part",
         [&](kel_emf_writer& w) {
             clip_to(w, 10, 20, 50, 60);
             ASSERT_TRUE(w.begin_path());
             ASSERT_TRUE(w.polygon(box(40, 0, 90, 30)));
             ASSERT_TRUE(w.end_path());
             ASSERT_TRUE(w.select_clip_path(kel_emf_region_mode::and_));
             ASSERT_TRUE(w.polygon(box(0, 0, 200, 200)));
         },
         {40, 20, 50, 30}},
    };
    for (const clip_case& c : cases) {
        emf_file file = write_and_read(folder, c.draw);
        const emf_record& h = file.header();
        EXPECT_EQ((kel_emf_rect{h.i32(8), h.i32(12), h.i32(16), h.i32(20)}), c.expected) << c.what;
    }
}

// Text tests measure with the fonts of the catalogue, as an export does.
class EmfText : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string liberation = "/usr/share/fonts/truetype/liberation";
        if (!kel_fs::is_file(liberation + "/LiberationSans-Regular.ttf")) GTEST_SKIP() << "fonts-liberation missing";
        kel_fs::set_user_folder(fonts.path());
        ASSERT_TRUE(kel_font_catalogue_init());
        ASSERT_TRUE(kel_font_catalogue_scan_folder(liberation));
    }
    void TearDown() override { kel_font_catalogue_cleanup(); }

    scratch_folder fonts;
};

TEST_F(EmfText, TextIsRecordedAsUtf16WithMeasuredAdvances) {
    scratch_folder folder;
    // "Zoë €" in the Windows charset (ë = 0xEB, € = 0x80), and a character
    // outside the 16-bit plane.
    kel_string win;
    ASSERT_TRUE(win.set_text("Zo\xEB \x80", kel_charset_win));
    kel_string wide("a\xF0\x9F\x97\xBA");  // a, U+1F5FA
    kel_emf_point extent;
    emf_file file = write_and_read(folder, [&](kel_emf_writer& w) {
        kel_emf_log_font font;
        font.height = -16;
        font.escapement = 900;  // upwards
        font.face_name = u"arial";
        w.select_object(w.ext_create_font_indirect_w(font));
        ASSERT_TRUE(w.set_text_align(kel_emf_text_align::baseline));
        ASSERT_TRUE(w.ext_text_out_w(50, 60, &win));
        ASSERT_TRUE(w.ext_text_out_w(5, 6, &wide));
        extent = w.get_text_extent(&win);
    });
    const std::vector<emf_record> texts = file.of_type(84);
    ASSERT_EQ(texts.size(), 2u);
    const emf_record& t = texts[0];
    EXPECT_EQ(t.u32(24), 1u);  // compatible graphics mode
    EXPECT_EQ(t.i32(36), 50);  // reference point
    EXPECT_EQ(t.i32(40), 60);
    EXPECT_EQ(t.u32(44), 5u);   // characters
    EXPECT_EQ(t.u32(48), 76u);  // the string right after the fixed part
    EXPECT_EQ(t.utf16(76, 5), u"Zo\u00EB \u20AC");
    const std::uint32_t off_dx = t.u32(72);
    EXPECT_EQ(off_dx % 4, 0u);
    EXPECT_EQ(off_dx, 76u + 12u);  // 10 bytes of text padded to 12
    EXPECT_EQ(t.size, off_dx + 5 * 4);
    std::int32_t sum = 0;
    for (int i = 0; i < 5; ++i) {
        EXPECT_GT(t.i32(off_dx + 4 * i), 0);
        sum += t.i32(off_dx + 4 * i);
    }
    EXPECT_EQ(sum, extent.x);  // the advances add up to the measured width
    // The text runs upwards: its bounds are tall and narrow, left of and
    // above the reference point by the ascent, reaching the width upwards.
    const std::int32_t height = t.i32(20) - t.i32(12), width = t.i32(16) - t.i32(8);
    EXPECT_NEAR(height, extent.x, 2);
    EXPECT_NEAR(width, extent.y, 2);
    EXPECT_LE(t.i32(20), 61);

    const emf_record& w = texts[1];
    EXPECT_EQ(w.u32(44), 3u);  // a surrogate pair counts two units
    EXPECT_EQ(w.utf16(76, 3), u"a\U0001F5FA");
    EXPECT_EQ(w.u32(72), 76u + 8u);
    EXPECT_EQ(w.i32(76 + 8 + 8), 0);  // the low surrogate adds no advance
}

TEST_F(EmfText, TextExtentsMatchTheShapedWidthsOfTheFixture) {
    // Widths and line heights measured with HarfBuzz on Liberation Sans
    // (tests/fixtures/text_measure): point size p is an em of p * 4 / 3.
    struct extent_case {
        const char* text;
        std::int32_t height;  // < 0 em, > 0 cell
        std::int32_t weight;
        kel_emf_point expected;
    };
    const extent_case cases[] = {
        {"Paris", -16, 0, {36, 18}},
        {"AVATAR Wave", -16, 0, {104, 18}},  // kerned pairs
        {"Tx Ty To", -40, 0, {150, 45}},
        {"Paris", 18, 0, {37, 18}},  // cell height 18: em 18 / 1.1171875
        {"Seine-Maritime", -16, 700, {114, 18}},
        {"", -16, 0, {0, 18}},
    };
    scratch_folder folder;
    kel_emf_writer w;
    ASSERT_TRUE(w.open(folder / "extent.emf"));
    for (const extent_case& c : cases) {
        kel_emf_log_font font;
        font.height = c.height;
        font.weight = c.weight;
        font.face_name = c.weight ? u"liberation sans" : u"arial";
        kel_emf_handle f = w.ext_create_font_indirect_w(font);
        kel_emf_handle old = w.select_object(f);
        kel_string text(c.text);
        EXPECT_EQ(w.get_text_extent(&text), c.expected) << c.text << " " << c.height;
        w.select_object(old);
        ASSERT_TRUE(w.delete_object(f));
    }
    w.abandon();
}

TEST(EmfWriter, AlphaBlendCarriesAPremultipliedBottomUpBitmap) {
    scratch_folder folder;
    emf_file file = write_and_read(folder, [](kel_emf_writer& w) {
        kel_emf_dib dib;
        ASSERT_TRUE(dib.create(3, 2));
        dib.set_pixel(0, 0, 200, 100, 50, 255);  // top row
        dib.set_pixel(2, 1, 200, 100, 50, 128);  // bottom row, half transparent
        dib.set_pixel(3, 0, 1, 1, 1, 255);       // outside: ignored
        ASSERT_TRUE(w.alpha_blend(7, 9, 30, 20, dib));
    });
    const emf_record r = file.of_type(114).at(0);
    EXPECT_EQ(r.size, 108u + 40u + 24u);
    EXPECT_EQ((kel_emf_rect{r.i32(8), r.i32(12), r.i32(16), r.i32(20)}), (kel_emf_rect{7, 9, 36, 28}));
    EXPECT_EQ(r.i32(24), 7);
    EXPECT_EQ(r.i32(36), 20);
    EXPECT_EQ(r.u8(40), 0);    // source over
    EXPECT_EQ(r.u8(42), 255);  // constant alpha
    EXPECT_EQ(r.u8(43), 1);    // per-pixel alpha
    EXPECT_FLOAT_EQ(r.f32(52), 1.0f);
    EXPECT_FLOAT_EQ(r.f32(64), 1.0f);
    EXPECT_EQ(r.u32(84), 108u);  // bitmap header
    EXPECT_EQ(r.u32(88), 40u);
    EXPECT_EQ(r.u32(92), 148u);  // bits
    EXPECT_EQ(r.u32(96), 24u);
    EXPECT_EQ(r.i32(100), 3);
    EXPECT_EQ(r.i32(104), 2);
    // Bitmap header: 3 x 2, positive height (bottom-up), 32 bits, RGB.
    EXPECT_EQ(r.u32(108), 40u);
    EXPECT_EQ(r.i32(112), 3);
    EXPECT_EQ(r.i32(116), 2);
    EXPECT_EQ(r.u16(120), 1u);
    EXPECT_EQ(r.u16(122), 32u);
    EXPECT_EQ(r.u32(124), 0u);
    EXPECT_EQ(r.u32(128), 24u);
    // Bottom row first: its last pixel premultiplied by 128/255.
    const std::size_t bits = 148;
    EXPECT_EQ(r.u8(bits + 8), 25);    // blue 50 * 128 / 255
    EXPECT_EQ(r.u8(bits + 9), 50);    // green
    EXPECT_EQ(r.u8(bits + 10), 100);  // red
    EXPECT_EQ(r.u8(bits + 11), 128);
    EXPECT_EQ(r.u8(bits + 12), 50);  // top row, first pixel, opaque
    EXPECT_EQ(r.u8(bits + 14), 200);
    EXPECT_EQ(r.u8(bits + 15), 255);
    EXPECT_EQ(r.u8(bits + 16 + 3), 0);  // untouched pixels stay transparent
}

TEST(EmfWriter, ThePreviousFileStaysUntilTheMetafileIsComplete) {
    scratch_folder folder;
    const std::string target = folder.write("map.emf", "previous contents");
    {
        kel_emf_writer w;
        ASSERT_TRUE(w.open(target));
        ASSERT_TRUE(w.polygon(box(0, 0, 10, 10)));
        EXPECT_EQ(slurp(target), "previous contents");
        // Destroyed without close: given up.
    }
    EXPECT_EQ(slurp(target), "previous contents");
    EXPECT_EQ(folder.listing(), "map.emf;");  // no temporary file left behind
    {
        kel_emf_writer w;
        ASSERT_TRUE(w.open(target));
        w.abandon();
        EXPECT_FALSE(w.close());
    }
    EXPECT_EQ(slurp(target), "previous contents");

    // A failed write is reported by close and loses nothing: /dev/full
    // takes no bytes.
    {
        kel_emf_writer w;
        if (w.open("/dev/full")) {
            kel_emf_dib dib;
            ASSERT_TRUE(dib.create(200, 200));
            (void)w.alpha_blend(0, 0, 200, 200, dib);  // more than a write buffer
            EXPECT_TRUE(w.failed());
            EXPECT_FALSE(w.polygon(box(0, 0, 10, 10)));
            EXPECT_FALSE(w.close());
        }
    }
    // An unreachable folder: nothing to open.
    kel_emf_writer w;
    EXPECT_FALSE(w.open(folder / "no such folder/map.emf"));

    // A complete metafile replaces the old file.
    {
        kel_emf_writer done;
        ASSERT_TRUE(done.open(target));
        ASSERT_TRUE(done.polygon(box(0, 0, 10, 10)));
        ASSERT_TRUE(done.close());
    }
    emf_file file;
    EXPECT_EQ(read_emf(target, file), "");
    EXPECT_EQ(folder.listing(), "map.emf;");
}

}  // namespace
