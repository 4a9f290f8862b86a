// Polygons drawn into enhanced metafiles: the records each drawing writes
// (read back with the test reader), the objects every drawing puts back
// and deletes, the device's pen, dash, hatch and gradient rules, and the
// fixture page as an independent reader draws it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/containers/typed_array.h"
#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "base/graphics/image.h"
#include "geometry/devices/emf/emf_writer.h"
#include "geometry/devices/emf_dc.h"
#include "geometry/devices/emf_painter.h"
#include "geometry/objects/vpoly.h"
#include "tests/geometry/device_harness.h"
#include "tests/geometry/devices/emf_reader.h"
#include "tests/geometry/devices/emf_render.h"
#include "tests/geometry/devices/nc_page.h"
#include "tests/geometry/object_styles.h"
#include "tests/support/kept_renders.h"
#include "tests/support/scratch_folder.h"

namespace {

// ---------------------------------------------------------------- records as text

// One line per record of the kinds a drawing writes.
std::string describe(const emf_record& r) {
    switch (r.type) {
        case 3:
            return "polygon" + emf_points_text(r);
        case 4:
            return "polyline" + emf_points_text(r);
        case 18:
            return "bk " + std::to_string(r.u32(8));
        case 19:
            return "fill mode " + std::to_string(r.u32(8));
        case 27:
            return "move " + std::to_string(r.i32(8)) + "," + std::to_string(r.i32(12));
        case 54:
            return "line " + std::to_string(r.i32(8)) + "," + std::to_string(r.i32(12));
        case 37:
            return "select " + emf_handle_text(r.u32(8));
        case 40:
            return "delete " + emf_handle_text(r.u32(8));
        case 38: {
            const std::uint32_t style = r.u32(12);
            const char* name = style == 0 ? "solid" : style == 5 ? "null" : "other";
            return "pen " + emf_handle_text(r.u32(8)) + " " + name + " w" + std::to_string(r.i32(16)) + " " +
                   emf_rgb_text(r.u32(24));
        }
        case 39: {
            const std::uint32_t style = r.u32(12);
            if (style == 1) return "brush " + emf_handle_text(r.u32(8)) + " null";
            return "brush " + emf_handle_text(r.u32(8)) + (style == 0 ? " solid " : " hatched ") +
                   emf_rgb_text(r.u32(16));
        }
        case 95: {
            char style[16];
            std::snprintf(style, sizeof style, "%#x", r.u32(28));
            std::string s = "extpen " + emf_handle_text(r.u32(8)) + " " + style + " w" + std::to_string(r.u32(32)) +
                            " " + emf_rgb_text(r.u32(40));
            const std::uint32_t entries = r.u32(48);
            if ((r.u32(28) & 0xF) == 7)
                for (std::uint32_t i = 0; i < entries; ++i) s += (i ? "," : " [") + std::to_string(r.u32(52 + 4 * i));
            return (r.u32(28) & 0xF) == 7 ? s + "]" : s;
        }
        case 42:
            return "ellipse " + std::to_string(r.i32(8)) + "," + std::to_string(r.i32(12)) + "," +
                   std::to_string(r.i32(16)) + "," + std::to_string(r.i32(20));
        case 59:
            return "begin path";
        case 60:
            return "end path";
        case 67:
            return "clip path " + std::to_string(r.u32(8));
        case 75:
            return "clip none " + std::to_string(r.u32(12));
        default:
            return "record " + std::to_string(r.type);
    }
}

// The records between the header and the end record.
std::vector<std::string> body(const emf_file& file) {
    std::vector<std::string> out;
    for (std::size_t i = 1; i + 1 < file.records.size(); ++i) out.push_back(describe(file.records[i]));
    return out;
}

// Replays the selections and deletions: every object a drawing created is
// deleted by the end, never while selected, and the pen and brush the
// metafile started with are selected again. Empty when all holds.
std::string objects_put_back(const emf_file& file) {
    std::map<std::uint32_t, char> live;  // handle -> 'p'en or 'b'rush
    std::uint32_t pen = 0x80000000u | 7, brush = 0x80000000u | 0;
    for (const emf_record& r : file.records) {
        const std::uint32_t h = r.type == 1 || r.type == 14 ? 0 : r.u32(8);
        switch (r.type) {
            case 38:
            case 95:
                if (live.count(h)) return "handle " + std::to_string(h) + " created twice";
                live[h] = 'p';
                break;
            case 39:
                if (live.count(h)) return "handle " + std::to_string(h) + " created twice";
                live[h] = 'b';
                break;
            case 37:
                if (h & 0x80000000u) {
                    const std::uint32_t n = h & 0x7FFFFFFFu;
                    (n <= 5 ? brush : pen) = h;
                } else if (!live.count(h)) {
                    return "selected a deleted handle " + std::to_string(h);
                } else {
                    (live[h] == 'p' ? pen : brush) = h;
                }
                break;
            case 40:
                if (!live.count(h)) return "deleted an unknown handle " + std::to_string(h);
                if (h == pen || h == brush) return "deleted the selected handle " + std::to_string(h);
                live.erase(h);
                break;
            default:
                break;
        }
    }
    if (!live.empty()) return std::to_string(live.size()) + " objects never deleted";
    if (pen != (0x80000000u | 7) || brush != 0x80000000u) return "the first pen and brush are not selected again";
    return {};
}

// ---------------------------------------------------------------- objects

kel_vpoly* emf_square(double x0, double y0, double x1, double y1, bool closed = true) {
    const double xs[] = {x0, x1, x1, x0, x0};
    const double ys[] = {y0, y0, y1, y1, y0};
    kel_vpoly* p = kel_create<kel_vpoly>();
    EXPECT_TRUE(p->add_points_xy_arrays(xs, ys, closed ? 5 : 4));
    return p;
}

using geometry_test::add_gradient;
using geometry_test::add_hatch;

// A 100 x 100 page of the world square (0, 0)-(100, 100), one device unit
// per world unit, whose objects are drawn into a metafile of their own.
struct emf_page {
    emf_page() : page(kel_bounds({0, 0, 0}, {100, 100, 0}), 100, 100) {}

    void add(std::vector<kel_vect_object*> objects) { page.add_layer(objects); }

    // The drawing alone (no window set-up, no frame), read back.
    emf_file draw() {
        const std::string path = dir / "objects.emf";
        {
            kel_emf_writer metafile;
            EXPECT_TRUE(metafile.open(path));
            kel_emf_dc dc(&metafile, 100);
            page.draw(kel_device_ref(&dc));
            EXPECT_TRUE(metafile.close());
        }
        emf_file file;
        EXPECT_EQ(read_emf(path, file), "");
        EXPECT_EQ(objects_put_back(file), "");
        return file;
    }

    scratch_folder dir;
    device_page page;
};

std::vector<std::string> with_prefix(const std::vector<std::string>& lines, const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& l : lines)
        if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
}

// ---------------------------------------------------------------- rules without a device

TEST(EmfRules, PointsAreTruncatedThenFlipped) {
    EXPECT_EQ(kel_emf_point_of({10.7, 20.3, 0}, 100), (kel_emf_point{10, 80}));
    EXPECT_EQ(kel_emf_point_of({-1.7, 99.9, 0}, 100), (kel_emf_point{-1, 1}));  // toward zero, then H - y
    EXPECT_EQ(kel_emf_point_of({-0.5, -0.5, 0}, 100), (kel_emf_point{0, 100}));
    EXPECT_EQ(kel_emf_point_of({1e12, -1e12, 0}, 100), (kel_emf_point{2147483647, 2147483647}));
    EXPECT_EQ(kel_emf_point_of({std::nan(""), 3e9, 0}, 10), (kel_emf_point{0, -2147483637}));
    EXPECT_EQ(kel_emf_round(2.5), 3);
    EXPECT_EQ(kel_emf_round(-2.5), -2);
}

TEST(EmfRules, DashStyleStartsWithTheLastLength) {
    EXPECT_EQ(kel_emf_dash_style(std::vector<double>{2, 4}), (std::vector<std::uint32_t>{4, 2}));
    EXPECT_EQ(kel_emf_dash_style(std::vector<double>{1, 2, 3}), (std::vector<std::uint32_t>{3, 1, 2}));
    EXPECT_EQ(kel_emf_dash_style(std::vector<double>{7}), (std::vector<std::uint32_t>{7}));
    EXPECT_EQ(kel_emf_dash_style(std::vector<double>{1e10, 0}), (std::vector<std::uint32_t>{0, 2147483647}));
    EXPECT_TRUE(kel_emf_dash_style({}).empty());
}

TEST(EmfRules, HatchBrushStyleRoundsToMultiplesOf45) {
    using hs = kel_emf_hatch_style;
    struct c {
        double a1, a2;
        bool chosen;
        hs expected;  // when chosen
    } cases[] = {
        {40, 50, true, hs::bdiagonal},
        {0, 0, true, hs::horizontal},
        {180, 180, true, hs::horizontal},
        {-20, 10, true, hs::horizontal},
        {90, 90, true, hs::vertical},
        {135, 140, true, hs::fdiagonal},
        {0, 90, true, hs::cross},
        {180, 45, true, hs::cross},
        {45, 90, true, hs::diagcross},
        {135, 0, true, hs::diagcross},
        {200, 200, true, hs::horizontal},
        {210, 210, false, {}},
        {-30, -30, false, {}},
        {225, 0, false, {}},
        {std::nan(""), 0, false, {}},
    };
    for (const c& k : cases) {
        for (const hs before : {hs::horizontal, hs::diagcross}) {
            kel_emf_hatch_style style = before;
            EXPECT_EQ(kel_gdi_hatch_style(k.a1, k.a2, style), k.chosen) << k.a1 << " " << k.a2;
            EXPECT_EQ(style, k.chosen ? k.expected : before) << k.a1 << " " << k.a2;
        }
    }

    // The brush takes angle 2 only from a list of two entries or more, and
    // nothing at all without two entries in list 1.
    auto hatch = kel_make<kel_ghatch>();
    hatch->angle1 = 0;
    hatch->angle2 = 90;
    hatch->add_line1(4);
    kel_emf_log_brush brush{kel_emf_brush_style::hatched, 0, hs::fdiagonal};
    kel_gdi_hatch_brush(*hatch, brush);
    EXPECT_EQ(brush.hatch, hs::fdiagonal) << "one entry in list 1";
    hatch->add_line1(1);
    hatch->add_line2(4);
    kel_gdi_hatch_brush(*hatch, brush);
    EXPECT_EQ(brush.hatch, hs::horizontal) << "list 2 of one entry: angle 1 twice";
    hatch->add_line2(1);
    kel_gdi_hatch_brush(*hatch, brush);
    EXPECT_EQ(brush.hatch, hs::cross);
}

// ---------------------------------------------------------------- polygons

TEST(EmfPainter, FilledPolygonAndOpenLineRecords) {
    emf_page f;
    kel_vpoly* filled = emf_square(10.7, 20.3, 50.2, 60.9);
    filled->set_fill_color(kel_color_pool_get_rgb(255, 0, 0));
    filled->set_thickness(0);
    filled->set_stroke_color(kel_color_pool_get_rgb(0, 0, 0));
    // An open line ignores its fill, hatch and gradient.
    kel_vpoly* open = emf_square(10, 10, 30, 30, false);
    open->set_fill_color(kel_color_pool_get_rgb(255, 0, 0));
    add_hatch(*open, 0, 0, {4, 1}, {});
    add_gradient(*open, 1, kel_color_pool_get_rgb(255, 0, 0), kel_color_pool_get_rgb(0, 0, 255));
    open->set_thickness(2.9);
    open->set_stroke_color(kel_color_pool_get_rgb(0, 0, 200));
    // Fill without outline; no fill and no outline.
    kel_vpoly* unstroked = emf_square(60, 60, 70, 70);
    unstroked->set_fill_color(kel_color_pool_get_rgb(0, 255, 0));
    kel_vpoly* bare = emf_square(80, 80, 90, 90);
    f.add({filled, open, unstroked, bare});

    const std::vector<std::string> expected = {
        "bk 1",           "brush #1 solid 255,0,0",
        "select #1",      "extpen #2 0x12000 w0 0,0,0",
        "select #2",      "polygon 10,80 50,80 50,40 10,40 10,80",
        "select stock 7", "delete #2",
        "select stock 0", "delete #1",
        "bk 1",           "brush #1 null",
        "select #1",      "extpen #2 0x12000 w2 0,0,200",
        "select #2",      "polyline 10,90 30,90 30,70 10,70",
        "select stock 7", "delete #2",
        "select stock 0", "delete #1",
        "bk 1",           "brush #1 solid 0,255,0",
        "select #1",      "pen #2 null w0 0,0,0",
        "select #2",      "polygon 60,40 70,40 70,30 60,30 60,40",
        "select stock 7", "delete #2",
        "select stock 0", "delete #1",
        "bk 1",           "brush #1 null",
        "select #1",      "pen #2 null w0 0,0,0",
        "select #2",      "polygon 80,20 90,20 90,10 80,10 80,20",
        "select stock 7", "delete #2",
        "select stock 0", "delete #1",
    };
    EXPECT_EQ(body(f.draw()), expected);
}

TEST(EmfPainter, OutlinePenPerWidthAndDash) {
    struct c {
        const char* what;
        double thickness;
        std::vector<float> dash;
        std::string pen;
    } cases[] = {
        {"hairline", 0.0, {}, "extpen #2 0x12000 w0 0,0,120"},
        {"below one unit", 0.9, {}, "extpen #2 0x12000 w0 0,0,120"},
        {"truncated", 3.99, {}, "extpen #2 0x12000 w3 0,0,120"},
        {"dashed hairline, rounded up, last length first", 0.5, {2, 3.2f, 1}, "extpen #2 0x12007 w1 0,0,120 [1,2,4]"},
        {"a dash is ignored from one unit on", 1.0, {2, 4}, "extpen #2 0x12000 w1 0,0,120"},
        {"dash of zero lengths: solid", 0.0, {0, 0}, "extpen #2 0x12000 w1 0,0,120"},
        {"more lengths than a style holds: solid", 0.0, std::vector<float>(17, 2.0f), "extpen #2 0x12000 w1 0,0,120"},
        {"sixteen lengths fit", 0.0, std::vector<float>(16, 2.0f),
         "extpen #2 0x12007 w1 0,0,120 [2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,2]"},
    };
    for (const c& k : cases) {
        emf_page f;
        kel_vpoly* p = emf_square(10, 10, 30, 30);
        p->set_thickness(k.thickness);
        p->set_stroke_color(kel_color_pool_get_rgb(0, 0, 120));
        if (!k.dash.empty()) {
            auto d = kel_make<kel_gdash>();
            for (float l : k.dash) d->add_length(l);
            p->set_dash(d->desc_list);
        }
        f.add({p});
        const std::vector<std::string> pens = with_prefix(body(f.draw()), "extpen");
        EXPECT_EQ(pens, std::vector<std::string>{k.pen}) << k.what;
    }
}

TEST(EmfPainter, PatternsAreClippedToThePathAndUseTheirOwnObjects) {
    emf_page f;
    // Box 20..60 x 20..60 (device y up): metafile y 40..80.
    kel_vpoly* p = emf_square(20, 20, 60, 60);
    add_gradient(*p, 1, kel_color_pool_get_rgb(255, 0, 0), kel_color_pool_get_rgb(0, 0, 255));
    p->set_fill_color(kel_color_pool_get_rgb(0, 128, 0));
    add_hatch(*p, 0, 90, {3, 0.5f}, {4, 2.7f});
    p->set_thickness(2);  // its margin widens the box to 19..61
    p->set_stroke_color(kel_color_pool_get_rgb(0, 0, 0));
    f.add({p});
    const std::vector<std::string> records = body(f.draw());

    // Two clips, each: alternate fill mode, the shape as a path, the path
    // made the clipping region; each lifted afterwards.
    const std::vector<std::string> clip = {"fill mode 1", "begin path", "polygon 20,80 60,80 60,40 20,40 20,80",
                                           "end path", "clip path 5"};
    std::vector<std::size_t> clips, unclips;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (records[i] == "clip none 5") unclips.push_back(i);
        if (i + clip.size() <= records.size() && std::equal(clip.begin(), clip.end(), records.begin() + i))
            clips.push_back(i);
    }
    ASSERT_EQ(clips.size(), 2u);
    ASSERT_EQ(unclips.size(), 2u);
    ASSERT_TRUE(clips[0] < unclips[0] && unclips[0] < clips[1] && clips[1] < unclips[1]);

    // The gradient: a hollow brush, then one 2-wide pen per step, from the
    // top edge of the box (y 39) down one unit a step over h + 1, red to
    // blue (as the shared colour conversion gives them back).
    const std::vector<std::string> gradient(records.begin() + clips[0] + 5, records.begin() + unclips[0]);
    EXPECT_EQ(gradient.front(), "brush #1 null");
    const auto pens = with_prefix(gradient, "pen ");
    const auto moves = with_prefix(gradient, "move ");
    ASSERT_EQ(pens.size(), 44u);
    ASSERT_EQ(moves.size(), 44u);
    EXPECT_EQ(pens.front(), "pen #2 solid w2 254,0,0");
    EXPECT_EQ(pens.back(), "pen #2 solid w2 0,0,254");
    EXPECT_EQ(moves.front(), "move 19,39");
    EXPECT_EQ(moves[1], "move 19,40");
    EXPECT_EQ(with_prefix(gradient, "line ").front(), "line 61,39");

    // The hatch: one pen per line, trunc(max(W, 1)) wide, each replacing
    // and deleting the one before: horizontal lines 1 wide (0.5 held to 1,
    // the first line E = 0.5 too), vertical lines 2 wide.
    const std::vector<std::string> hatch(records.begin() + clips[1] + 5, records.begin() + unclips[1]);
    const auto hatch_pens = with_prefix(hatch, "pen ");
    ASSERT_FALSE(hatch_pens.empty());
    EXPECT_EQ(hatch_pens.size(), with_prefix(hatch, "line ").size());
    std::size_t horizontal = 0, vertical = 0;
    for (std::size_t i = 0; i < hatch.size(); ++i) {
        if (hatch[i].rfind("move ", 0) != 0) continue;
        int x1, y1, x2, y2;
        ASSERT_EQ(std::sscanf(hatch[i].c_str(), "move %d,%d", &x1, &y1), 2);
        ASSERT_EQ(std::sscanf(hatch[i + 1].c_str(), "line %d,%d", &x2, &y2), 2);
        const std::string& pen = hatch[i - 2];  // pen, select, [delete,] move
        const std::string& made = pen.rfind("pen ", 0) == 0 ? pen : hatch[i - 3];
        if (y1 == y2) {
            ++horizontal;
            EXPECT_NE(made.find(" w1 0,128,0"), std::string::npos) << made;
        } else {
            ++vertical;
            EXPECT_EQ(x1, x2);
            EXPECT_NE(made.find(" w2 0,128,0"), std::string::npos) << made;
        }
    }
    EXPECT_GT(horizontal, 10u);
    EXPECT_GT(vertical, 5u);

    // Then the shape itself: unfilled (the hatch is its fill), outlined.
    const std::vector<std::string> shape(records.begin() + unclips[1] + 1, records.end());
    EXPECT_EQ(shape[0], "brush #1 null");
    EXPECT_EQ(shape[2], "extpen #2 0x12000 w2 0,0,0");
    EXPECT_EQ(shape[4], "polygon 20,80 60,80 60,40 20,40 20,80");
}

TEST(EmfPainter, DotsAreRoundedEllipsesWithOneBrushAndPen) {
    emf_page f;
    kel_vpoly* p = emf_square(20, 20, 60, 60);
    p->set_fill_color(kel_color_pool_get_rgb(0, 0, 200));
    add_hatch(*p, 30, 0, {3, 2.6f}, {}, true);
    f.add({p});
    const std::vector<std::string> records = body(f.draw());
    // One brush and one pen for every dot; then the shape's own (hollow,
    // no outline).
    EXPECT_EQ(with_prefix(records, "brush "), (std::vector<std::string>{"brush #1 solid 0,0,200", "brush #1 null"}));
    EXPECT_EQ(with_prefix(records, "pen "),
              (std::vector<std::string>{"pen #2 solid w0 0,0,200", "pen #2 null w0 0,0,0"}));

    // The same screen computed apart, in metafile coordinates: centre
    // (cx, H - cy), boxes rounded (floor(v + 0.5)), not truncated.
    kel_hatch_place place;
    place.width = place.height = 40;
    place.centre = {40, 60, 0};
    place.angle = 30;
    place.visible = kel_bounds({20, 40, 0}, {60, 80, 0});  // the box: the part of the page it covers
    const std::vector<double> lengths = {3, 2.6f};
    const kel_hatch_dots dots = kel_compute_hatch_dots(kel_pattern_device::metafile, lengths, place);
    std::vector<std::string> expected;
    const double r = dots.diameter / 2;
    auto rounded = [](double v) { return std::to_string(static_cast<int>(std::floor(v + 0.5))); };
    for (const kel_vector& c : dots.centres)
        expected.push_back("ellipse " + rounded(c.x - r) + "," + rounded(c.y - r) + "," + rounded(c.x + r) + "," +
                           rounded(c.y + r));
    ASSERT_GT(expected.size(), 50u);
    EXPECT_EQ(with_prefix(records, "ellipse "), expected);
}

TEST(EmfPainter, RadialGradientCirclesAndNothingWithoutAMetafile) {
    emf_page f;
    kel_vpoly* p = emf_square(40, 40, 60, 60);
    add_gradient(*p, 3, kel_color_pool_get_rgb(255, 255, 255), kel_color_pool_get_rgb(0, 0, 0));
    f.add({p});
    const auto ellipses = with_prefix(body(f.draw()), "ellipse ");
    // Centre (50, 100 - 50), radius t = 0 ... ceil(corner distance + 1).
    ASSERT_EQ(ellipses.size(), 16u);
    EXPECT_EQ(ellipses.front(), "ellipse 50,50,50,50");
    EXPECT_EQ(ellipses[3], "ellipse 47,47,53,53");

    kel_emf_dc nothing;
    f.page.draw(kel_device_ref(&nothing));  // no metafile: no crash, nothing to write to
    kel_emf_painter painter(nothing, f.page.view);
    EXPECT_FALSE(painter.begin_clip(std::vector<kel_vector>(4)));
}

// ---------------------------------------------------------------- the fixture page

constexpr int nc_width = 920;
constexpr int nc_height = 310;

// What the independent reader shows of a polygon of the fixture page, as
// attributes the raster device draws the same way. emf2svg draws every pen
// of the simple pen record 1 px wide: hatch lines (trunc(max(W, 1)) wide
// in the metafile) are 1 px wide, at the same places; dots get a 1 px
// outline around their ellipse, one unit more across. It draws a
// geometric pen of width 0 (the hairline outlines) not at all. Hatched
// brushes, user-style dashes and the fill mode, which it also simplifies,
// are not on the page: no polygon drawing makes a hatched brush, the dashed
// outlines are 2 units wide (a dash needs a hairline) and no county
// outline crosses itself.
void as_the_reader_shows_it(kel_vpoly& p, double pixels_per_world) {
    const double unit = 1.0 / pixels_per_world;
    if (const kel_gthickness* t = p.get_thickness(); t && t->width * pixels_per_world < 1.0)
        p.set_stroke_color(nullptr);
    const kel_ghatch* h = p.get_hatch();
    if (!h) return;
    auto list_of = [](std::vector<double> lengths) {
        auto list = kel_make<kel_ghatch>();
        for (double l : lengths) list->add_line1(static_cast<float>(l));
        return list;
    };
    std::vector<double> l1 = kel_device_lengths(h->desc_list1, 1.0), l2 = kel_device_lengths(h->desc_list2, 1.0);
    ASSERT_EQ(l1.size(), 2u) << "the page's hatches have a gap and a line (or a dot)";
    if (h->is_weft) {
        l1 = {l1[0] - unit, l1[1] + unit};  // same spacing, one unit wider
    } else {
        auto thin = [unit](std::vector<double>& l) {
            if (l.size() == 2) l = {l[0] + l[1] - unit, unit};  // the gap takes what the line loses
        };
        thin(l1);
        thin(l2);
    }
    auto lists1 = list_of(l1), lists2 = list_of(l2);
    p.set_hatch(h->angle1, h->angle2, lists1->desc_list1, l2.empty() ? nullptr : lists2->desc_list1, h->is_weft);
}

TEST(EmfPage, FixturePageReadsBackAndMatchesTheRaster) {
    scratch_folder dir;
    device_page page(nc_page::world(), nc_width, nc_height);
    const auto objects = nc_page::make_objects();
    page.add_layer(std::vector<kel_vect_object*>(objects.begin(), objects.end()));

    const std::string emf = dir / "nc.emf";
    ASSERT_TRUE(page.write_emf(emf));
    ostrel_test::keep_render(emf);
    emf_file file;
    ASSERT_EQ(read_emf(emf, file), "");
    EXPECT_EQ(objects_put_back(file), "");
    EXPECT_EQ(file.of_type(67).size(), file.of_type(75).size()) << "every clip lifted";
    EXPECT_GT(file.of_type(67).size(), 40u);
    EXPECT_GT(file.of_type(3).size(), objects.size());
    EXPECT_GT(file.of_type(42).size(), 1000u) << "dots";
    // The picture is the page: nothing drawn under a clip widens it.
    const emf_record& h = file.header();
    EXPECT_EQ((kel_emf_rect{h.i32(8), h.i32(12), h.i32(16), h.i32(20)}), (kel_emf_rect{0, 0, nc_width, nc_height}));

    if (!emf_render::tools_present()) GTEST_SKIP() << "emf2svg-conv or rsvg-convert missing";
    kel_image from_emf;
    std::string complaint;
    ASSERT_TRUE(emf_render::to_picture(emf, dir.path(), from_emf, complaint)) << complaint;
    ostrel_test::keep_render(dir / "render.png");

    device_page reference(nc_page::world(), nc_width, nc_height);
    const auto shown = nc_page::make_objects();
    for (kel_vpoly* p : shown) as_the_reader_shows_it(*p, reference.view.pixels_per_world);
    reference.add_layer(std::vector<kel_vect_object*>(shown.begin(), shown.end()));
    kel_image raster;
    ASSERT_TRUE(reference.render_raster(raster));
    const std::string raster_png = dir / "nc_raster_as_shown.png";
    ASSERT_TRUE(raster.save_png(raster_png));
    ostrel_test::keep_render(raster_png);

    // The tolerance of the other devices' page comparisons: on 16 x 16
    // blocks at most 1 % may have a channel mean more than 40 apart (of
    // 255), and at most 15 % of the pixels a channel more than 64 apart
    // (edges are smoothed by the reader, not by the raster; hatch lines and
    // dots may land a unit apart).
    const raster_difference d = compare_rasters(raster, from_emf, 16, 40);
    ASSERT_TRUE(d.same_size);
    EXPECT_LT(d.block_share, 0.01) << "worst block " << d.worst_block;
    EXPECT_LT(d.pixel_share, 0.15);
}

}  // namespace
