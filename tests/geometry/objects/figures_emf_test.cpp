// Rectangles, point symbols and arcs drawn into enhanced metafiles: the
// records each drawing writes (read back with the tests' reader), the
// rounding of each figure, the pens of outlines and hairlines, and the
// objects every drawing selects back and deletes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "base/containers/list.h"
#include "base/containers/typed_array.h"
#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "geometry/devices/emf/emf_writer.h"
#include "geometry/devices/emf_dc.h"
#include "geometry/objects/varc.h"
#include "geometry/objects/vpoint.h"
#include "geometry/objects/vrect.h"
#include "tests/geometry/device_harness.h"
#include "tests/geometry/devices/emf_reader.h"
#include "tests/support/scratch_folder.h"

namespace {

// One line per record a figure writes; handles are left out (selections
// and deletions are checked through the writer).
std::string figure_record_line(const emf_record& r) {
    // Offsets count from the start of a record, whose type and size fill the first eight bytes, so
    // the first field of its body is at 8. For the objects created below, that field is the
    // handle, which is why their reading starts at 12.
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
            return "select";
        case 40:
            return "delete";
        case 38: {
            // Only the x part of the width, at 16, goes into the text; the y part at 20 is passed
            // over and the colour follows at 24.
            const std::uint32_t style = r.u32(12);
            return std::string("pen ") +
                   (style == 0   ? "solid"
                    : style == 5 ? "null"
                                 : "other") +
                   " w" + std::to_string(r.i32(16)) + " " + emf_rgb_text(r.u32(24));
        }
        case 39:
            // A null brush paints nothing, so its colour is left out and a test need not know what
            // the record holds there. Any style other than 0 and 1 reads as hatched.
            if (r.u32(12) == 1) return "brush null";
            return (r.u32(12) == 0 ? "brush solid " : "brush hatched ") + emf_rgb_text(r.u32(16));
        case 95: {
            char style[16];
            std::snprintf(style, sizeof style, "%#x", r.u32(28));
            std::string s =
                std::string("extpen ") + style + " w" + std::to_string(r.u32(32)) + " " + emf_rgb_text(r.u32(40));
            // The low four bits hold the line style, and 7 means the pen carries its own dash
            // lengths: their count is at 48 and the lengths follow from 52. Two lengths 6 and 3
            // give " [6,3]", the closing bracket being added on return.
            if ((r.u32(28) & 0xF) == 7)
                for (std::uint32_t i = 0; i < r.u32(48); ++i) s += (i ? "," : " [") + std::to_string(r.u32(52 + 4 * i));
            return (r.u32(28) & 0xF) == 7 ? s + "]" : s;
        }
        case 59:
            return "begin path";
        case 60:
            return "end path";
        case 67:
            return "clip path";
        case 75:
            return "clip none";
        default:
            // A type not listed keeps its number in the text, so an unexpected record makes a
            // comparison fail instead of vanishing.
            return "record " + std::to_string(r.type);
    }
}

// A page of size x size device units on as many world units, with the
// objects in one layer; draw() records one object into a fresh metafile
// of the page's height and gives its records (header and end left out).
struct figure_emf_page {
    explicit figure_emf_page(int size_ = 100)
        : size(size_), page(kel_bounds({0, 0, 0}, {double(size_), double(size_), 0}), size_, size_) {}

    // The path is the same for every call, so a second draw on one page replaces the first file;
    // each result holds the records of its own call only.
    std::vector<std::string> draw(kel_vect_object& object) {
        const std::string path = dir / "figure.emf";
        kel_emf_writer metafile;
        EXPECT_TRUE(metafile.open(path));
        // The handles selected before anything is drawn; the drawing must leave exactly these
        // selected.
        const kel_emf_handle pen = metafile.current_pen(), brush = metafile.current_brush();
        kel_emf_dc dc(&metafile, size);
        object.draw_gdi_clipped(&dc);
        // Every object created is deleted and the first ones selected again.
        EXPECT_EQ(metafile.current_pen(), pen);
        EXPECT_EQ(metafile.current_brush(), brush);
        // The file is read back only after the writer has closed it, since the end record is among
        // those the reader needs.
        EXPECT_TRUE(metafile.close());
        emf_file file;
        const std::string complaint = read_emf(path, file);
        EXPECT_EQ(complaint, "");
        std::vector<std::string> out;
        std::size_t creates = 0, deletes = 0;
        // Starts at the second record and stops before the last. Writing the bound as i + 1 < size
        // also keeps an empty list from wrapping below zero when the file could not be read.
        for (std::size_t i = 1; i + 1 < file.records.size(); ++i) {
            out.push_back(figure_record_line(file.records[i]));
            const std::uint32_t t = file.records[i].type;
            // Types 38, 39 and 95 create a pen, a brush and an extended pen, and 40 deletes any of
            // them. Only the totals are compared; the handles are not matched one to one.
            creates += t == 38 || t == 39 || t == 95;
            deletes += t == 40;
        }
        EXPECT_EQ(creates, deletes) << "objects left in the table";
        return out;
    }

    int size;
    scratch_folder dir;
    device_page page;
};

// ------------------------------------------------------------------ rectangles

TEST(FiguresOnMetafile, RectangleCornersLandOnTheNearestUnits) {
    figure_emf_page f;
    kel_vrect* r = kel_create<kel_vrect>();
    r->fit_into_box(kel_bounds({10.6, 10.4, 0}, {30.5, 20.5, 0}));
    r->set_fill_color(kel_color_red);
    r->set_thickness(2);  // the box grows by the margin; the outline is drawn on the inner box
    r->set_stroke_color(kel_color_black);
    // The layer gives the rectangle its view. Without one draw() would return no records, as
    // NothingWithoutViewOrMetafile checks.
    f.page.add_layer({r});
    // (nearest(x), 100 - nearest(y)): 10.6 -> 11, 10.4 -> 90, 30.5 -> 31,
    // 20.5 -> 79. Truncation would give 10, 90, 30, 80.
    EXPECT_EQ(f.draw(*r), (std::vector<std::string>{"bk 1", "brush solid 255,0,0", "select", "extpen 0x12000 w2 0,0,0",
                                                    "select", "polygon 11,90 11,79 31,79 31,90 11,90", "select",
                                                    "delete", "select", "delete"}));
}

// Each row gets a page and a rectangle of its own, so no width or dash carries over from the row
// before.
TEST(FiguresOnMetafile, OutlinePensFollowWidthAndDash) {
    struct row {
        double width;
        bool dashed;
        const char* pen;
    };
    // A hairline takes the dash as a user style (lengths 3 and 6, the last
    // first); a wider outline stays solid; no stroke is the null pen.
    const row rows[] = {
        {0.4, true, "extpen 0x12007 w1 0,0,0 [6,3]"},
        {0.4, false, "extpen 0x12000 w0 0,0,0"},
        {3.7, true, "extpen 0x12000 w3 0,0,0"},
        {-1, false, "pen null w0 0,0,0"},
    };
    for (const row& w : rows) {
        figure_emf_page f;
        kel_vrect* r = kel_create<kel_vrect>();
        r->fit_into_box(kel_bounds({10, 10, 0}, {30, 20, 0}));
        // A negative width stands for no stroke at all: neither thickness nor colour is set, and
        // the null pen is expected.
        if (w.width >= 0) {
            r->set_thickness(w.width);
            r->set_stroke_color(kel_color_black);
        }
        if (w.dashed) {
            auto d = kel_make<kel_gdash>();
            d->add_length(3.0f);
            d->add_length(6.0f);
            r->set_dash(d->desc_list);
        }
        f.page.add_layer({r});
        const std::vector<std::string> records = f.draw(*r);
        // The records run background mode, brush, select, pen, so the pen is at index 3 and at
        // least four records must exist before it is read. No fill was set, hence the null brush
        // at 1.
        ASSERT_GE(records.size(), 4u);
        EXPECT_EQ(records[1], "brush null") << w.width;
        EXPECT_EQ(records[3], w.pen) << w.width;
    }
}

TEST(FiguresOnMetafile, HatchesAreClippedToTheRectangleAndTheBrushStaysHollow) {
    figure_emf_page f;
    kel_vrect* r = kel_create<kel_vrect>();
    r->fit_into_box(kel_bounds({10, 10, 0}, {40, 30, 0}));
    r->set_fill_color(kel_color_blue);
    auto h = kel_make<kel_ghatch>();
    h->add_line1(4.0f);
    h->add_line1(1.0f);
    // The second list stays empty, so the hatch has a single family of lines.
    r->set_hatch(0, 0, h->desc_list1, h->desc_list2, 0);
    f.page.add_layer({r});
    const std::vector<std::string> records = f.draw(*r);
    // Gives the index of the first record equal to s, or the number of records when there is none.
    // A missing record thus counts as later than all present ones, and a result equal to the size
    // proves absence.
    auto at = [&](const std::string& s) {
        for (std::size_t i = 0; i < records.size(); ++i)
            if (records[i] == s) return i;
        return records.size();
    };
    ASSERT_LT(at("clip path"), records.size());
    EXPECT_LT(at("begin path"), at("clip path"));
    // The path is the rectangle itself with y turned over: 100 - 10 = 90 and 100 - 30 = 70.
    EXPECT_EQ(records[at("begin path") + 1], "polygon 10,90 10,70 40,70 40,90 10,90");
    EXPECT_LT(at("clip path"), at("clip none"));
    // This also fails when "clip none" is missing, because its index would then be the size, which
    // no other index exceeds. The hollow outline must come after the clip is lifted, or half its
    // width would be cut off.
    EXPECT_LT(at("clip none"), at("brush null"));
    EXPECT_EQ(at("brush solid 0,0,255"), records.size()) << "the hatch replaces the plain fill";
    std::size_t lines = 0;
    // Searching backwards from position 0 can match only at the very start, so "polyline" records
    // are not counted as lines.
    for (std::size_t i = at("clip path"); i < at("clip none"); ++i) lines += records[i].rfind("line ", 0) == 0;
    EXPECT_GE(lines, 4u);
}

// ------------------------------------------------------------------ points

TEST(FiguresOnMetafile, PointSymbolIsMirroredAndItsLinesReachTheirEnds) {
    figure_emf_page f(200);
    kel_vpoint* p = kel_create<kel_vpoint>();
    p->move_to({105, 105, 0});
    p->set_stroke_color(kel_color_red);
    p->set_fill_color(kel_color_blue);
    f.page.add_layer({p});
    // The box of a point depends on the scale of the view, so it is brought up to date once the
    // layer is in place. In the expected text the upright arm runs from 96 + 5 = 101 to 96 - 5 - 1
    // = 90, and the diamond's tips lie 3 units from the centre, 101 to 107 across.
    f.page.view.update_scale_dependent_bounds(true);
    // Device box (100, 100)-(110, 110): x0 = y0 = 101, sw = sh = 7, centre
    // (104, 104), half-arms 5; Y = 200 - 104 = 96. A line leaves its end
    // point out, so each arm's line runs one unit further.
    EXPECT_EQ(f.draw(*p),
              (std::vector<std::string>{
                  "bk 1", "pen solid w0 255,0,0", "select", "move 104,101", "line 104,90", "move 99,96", "line 110,96",
                  "select", "delete", "brush solid 0,0,255", "select", "pen null w0 0,0,0", "select",
                  "polygon 101,96 104,93 107,96 104,99 101,96", "select", "delete", "select", "delete"}));
    // With neither colour left, both the cross and the diamond are skipped and no pen or brush is
    // created; only the background mode remains.
    p->remove_fill_color();
    p->remove_stroke_color();
    EXPECT_EQ(f.draw(*p), (std::vector<std::string>{"bk 1"}));
}

TEST(FiguresOnMetafile, NothingWithoutViewOrMetafile) {
    figure_emf_page f;
    // These three objects are in no layer, so they have no view, and the test itself has to
    // release them.
    kel_owned<kel_vpoint> loose(kel_create<kel_vpoint>());
    loose->set_fill_color(kel_color_blue);
    kel_owned<kel_vrect> rect(kel_create<kel_vrect>());
    rect->fit_into_box(kel_bounds({10, 10, 0}, {30, 20, 0}));
    rect->set_fill_color(kel_color_blue);
    kel_owned<kel_varc> arc(kel_create<kel_varc>());
    ASSERT_TRUE(arc->set_radii(10, 10));
    arc->set_fill_color(kel_color_blue);
    // The list type is spelled out because the three pointers differ in type and the loop could
    // not deduce a common one.
    for (kel_vect_object* o : std::initializer_list<kel_vect_object*>{loose.get(), rect.get(), arc.get()}) {
        EXPECT_TRUE(f.draw(*o).empty());
        kel_emf_dc no_metafile;
        // Nothing can be read back here; the two calls only have to return when the context has no
        // metafile and when there is no context.
        o->draw_gdi_clipped(&no_metafile);
        o->draw_gdi_clipped(nullptr);
    }
}

// ------------------------------------------------------------------ arcs

kel_varc* arc_at(double cx, double cy, double r, double start, double end) {
    kel_varc* a = kel_create<kel_varc>();
    // EXPECT is used because ASSERT returns without a value and so works only in functions
    // returning void.
    EXPECT_TRUE(a->set_radii(r, r));
    EXPECT_TRUE(a->set_angles(start, end));
    a->move_to({cx, cy, 0});
    return a;
}

TEST(FiguresOnMetafile, PieIsOnePolygonOf103RoundedPoints) {
    figure_emf_page f;
    kel_varc* a = arc_at(50.5, 40.5, 20, 0, 90);
    a->set_fill_color(kel_color_red);
    a->set_thickness(2.9);
    a->set_stroke_color(kel_color_black);
    f.page.add_layer({a});
    const std::vector<std::string> records = f.draw(*a);
    // Ten records: background mode, brush and its selection, pen and its selection, the polygon at
    // index 5, then a select and a delete for each of the two objects.
    ASSERT_EQ(records.size(), 10u);
    EXPECT_EQ(records[1], "brush solid 255,0,0");
    EXPECT_EQ(records[3], "extpen 0x10000 w2 0,0,0") << "geometric, solid, the width truncated";
    const std::string& polygon = records[5];
    ASSERT_EQ(polygon.rfind("polygon ", 0), 0u);
    std::vector<std::string> points;
    // Splits at the spaces, starting after the eight characters of "polygon ". For the last point
    // find gives npos; substr cuts the length at the end of the text, and setting at to the size
    // ends the loop.
    for (std::size_t at = 8; at < polygon.size();) {
        const std::size_t next = polygon.find(' ', at);
        points.push_back(polygon.substr(at, next - at));
        at = next == std::string::npos ? polygon.size() : next + 1;
    }
    ASSERT_EQ(points.size(), 103u);
    // (floor(x + 0.5), floor(100 - y + 0.5)): the centre (50.5, 40.5) lands
    // on (51, 60); the curve starts at (70.5, 40.5) and ends at (50.5, 60.5).
    EXPECT_EQ(points[0], "51,60");
    // The points from 1 to 101 are the curve and the centre stands on both sides of it, which
    // makes 103. Here floor(70.5 + 0.5) = 71 and floor(59.5 + 0.5) = 60.
    EXPECT_EQ(points[1], "71,60");
    EXPECT_EQ(points[101], "51,40");
    EXPECT_EQ(points[102], "51,60");
}

TEST(FiguresOnMetafile, OpenArcIsAnUnfilledPolylineAndAHairlineTakesTheDash) {
    figure_emf_page f;
    kel_varc* a = arc_at(50, 50, 30, 20, 250);
    a->open = true;
    a->set_fill_color(kel_color_red);  // never filled
    a->set_thickness(0.5);
    a->set_stroke_color(kel_color_blue);
    auto d = kel_make<kel_gdash>();
    d->add_length(3.0f);
    d->add_length(6.0f);
    a->set_dash(d->desc_list);
    f.page.add_layer({a});
    const std::vector<std::string> records = f.draw(*a);
    ASSERT_EQ(records.size(), 10u);
    EXPECT_EQ(records[1], "brush null");
    // Same dash rule as for rectangles, but the style lacks the 0x2000 bit their outline pens
    // carry.
    EXPECT_EQ(records[3], "extpen 0x10007 w1 0,0,255 [6,3]");
    EXPECT_EQ(records[5].rfind("polyline ", 0), 0u);
    // Each point is written as x,y, so the commas count the points.
    EXPECT_EQ(std::count(records[5].begin(), records[5].end(), ','), 103);
}

TEST(FiguresOnMetafile, GradientIsClippedToTheEllipseWhichStaysHollow) {
    figure_emf_page f;
    kel_varc* a = arc_at(50, 50, 30, 0, 360);
    auto g = kel_make<kel_ggrad>();
    ASSERT_TRUE(g->positions->set_double(1, 0.0) && g->positions->set_double(2, 1.0) &&
                g->colors->set_color(1, kel_color_red) && g->colors->set_color(2, kel_color_blue));
    a->set_gradient(1, {0, 0, 0}, g->positions, g->colors);
    a->set_fill_color(kel_color_red);
    f.page.add_layer({a});
    const std::vector<std::string> records = f.draw(*a);
    ASSERT_GE(records.size(), 6u);
    EXPECT_EQ(records[1], "fill mode 1");
    EXPECT_EQ(records[2], "begin path");
    // The circle starts at 50 + 30 = 80, 100 - 50 = 50. That point stands where a pie would have
    // its centre, so no radius line is part of the clip.
    EXPECT_EQ(records[3].rfind("polygon 80,50 80,50 ", 0), 0u) << "the outline from the start angle";
    EXPECT_EQ(std::count(records[3].begin(), records[3].end(), ','), 103);
    EXPECT_EQ(records[4], "end path");
    EXPECT_EQ(records[5], "clip path");
    const auto none = std::find(records.begin(), records.end(), "clip none");
    // Must stop the test here, since the iterator is used as a bound and dereferenced one further
    // on.
    ASSERT_NE(none, records.end());
    EXPECT_GT(std::count_if(records.begin() + 5, none, [](const std::string& r) { return r.rfind("line ", 0) == 0; }),
              10);
    EXPECT_EQ(*(none + 1), "brush solid 255,0,0") << "then the plain fill";
    EXPECT_EQ(records.back(), "delete");
}

}  // namespace
