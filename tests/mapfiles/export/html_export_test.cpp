// The HTML page with its image map: escaping of identifiers and names in
// each place they land, the areas' geometry, the order of layers, and the
// page read back by an HTML parser.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>

#include "geometry/objects/varc.h"
#include "mapfiles/export/page_export.h"
#include "tests/geometry/device_harness.h"
#include "tests/mapfiles/export/export_test_support.h"
#include "tests/support/scratch_folder.h"

using namespace export_test;

namespace {

TEST(HtmlEscapes, EachContextGetsItsOwnEscape) {
    struct row {
        const char* text;
        const char* html;
        const char* js;
        const char* url;
    };
    const row rows[] = {
        {"plain 21", "plain 21", "plain 21", "plain%2021"},
        {"C\xC3\xB4te d'Or", "C&#244;te d'Or", "C\xC3\xB4te d\\'Or", "C%C3%B4te%20d%27Or"},
        {"a\"b<c>&d", "a&quot;b&lt;c&gt;&amp;d", "a\\\"b<c>&d", "a%22b%3Cc%3E%26d"},
        {"back\\slash\nline", "back\\slash&#10;line", "back\\\\slash\\nline", "back%5Cslash%0Aline"},
        {"../x/y", "../x/y", "../x/y", "..%2Fx%2Fy"},
    };
    for (const row& r : rows) {
        EXPECT_EQ(kel_html_escape(r.text), r.html) << r.text;
        EXPECT_EQ(kel_js_string_escape(r.text), r.js) << r.text;
        EXPECT_EQ(kel_url_encode(r.text), r.url) << r.text;
    }
    // Bytes that are not UTF-8 do not pass through raw.
    EXPECT_EQ(kel_html_escape("a\xFF"), "a&#65533;");
}

// A page of 100 x 100 world units in a 100 x 100 picture: one world unit
// is one pixel, and picture y is 100 - world y.
struct map_page : ::testing::Test {
    map_page() : page(kel_bounds({0, 0, 0}, {100, 100, 0})) {}
    // Fits the view as the HTML export does.
    void fit() {
        page.view.set_keep_y_direction(true);
        page.view.set_extent_and_device_area(page.view.page_bounds, image);
        page.view.zoom_to_rect(page.view.page_bounds);
    }
    page_view page;
    kel_bounds image{{0, 0, 0}, {100, 100, 0}};
    scratch_folder dir;
};

TEST_F(map_page, AreasNeedMoreThanSixteenSquarePixels) {
    kel_vpoly* four = rectangle(10, 10, 14, 14, nullptr);
    kel_vpoly* five = rectangle(10, 10, 15, 14, nullptr);
    kel_vpoly* outside = rectangle(200, 200, 250, 250, nullptr);
    page.add_layer({four, five, outside});
    fit();
    EXPECT_TRUE(image_map_rect_area(page.view, *four, image).empty());
    const auto areas = image_map_rect_area(page.view, *five, image);
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_EQ(areas[0], "<area shape=\"rect\" coords=\"10,86,15,90\"");
    EXPECT_TRUE(image_map_rect_area(page.view, *outside, image).empty());
}

TEST_F(map_page, SquareGivesOneMergedPolygonOfSixteenCells) {
    // f = 4.5: a 5 x 5 grid of cells 40 / 4.5 wide; the last row and column
    // pass the square and are dropped, the 16 others merge into one square.
    kel_vpoly* square = rectangle(20, 20, 60, 60, nullptr);
    page.add_layer({square});
    fit();
    const auto areas = image_map_polygon_areas(page.view, *square, image);
    ASSERT_EQ(areas.size(), 1u);
    const std::string& a = areas[0];
    ASSERT_EQ(a.rfind("<area shape=\"polygon\" coords=\"", 0), 0u) << a;
    // Corners of the merged square: (20, 20) to (20 + 4 x 40 / 4.5, ...),
    // that is world x and y 20 to 55.55, picture rows 80 to 44.
    for (const char* corner : {"20,80", "55,44", "20,44", "55,80"})
        EXPECT_NE(a.find(corner), std::string::npos) << corner << " in " << a;
}

TEST_F(map_page, ThinDiagonalPolygonKeepsItsGridSmall) {
    // A sliver along the diagonal: its box is 80 x 80 but its area a tiny
    // fraction of it, so the uncapped grid would have millions of cells.
    kel_vpoly* sliver = outline({{10, 10}, {90, 90.01}, {90, 90}, {10, 9.99}, {10, 10}});
    page.add_layer({sliver});
    fit();
    const auto start = std::chrono::steady_clock::now();
    const auto areas = image_map_polygon_areas(page.view, *sliver, image);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 5.0);
    // Nothing of the capped grid fits: the outline itself stays clickable.
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_NE(areas[0].find("10,90, 90,9"), std::string::npos) << areas[0];
}

std::string xpath(const std::string& file, const std::string& expression) {
    std::string out;
    run_command("(xmllint --html --xpath '" + expression + "' '" + file + "' 2>/dev/null)", &out);
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

TEST_F(map_page, PageParsesAndEscapesEveryIdentifier) {
    kel_vpoly* bottom = rectangle(10, 10, 50, 50, kel_color_pool_get_rgb(200, 0, 0));
    name_object(bottom, "21", "C\xC3\xB4te d'Or");
    kel_vpoly* top = rectangle(40, 40, 90, 90, kel_color_pool_get_rgb(0, 0, 200));
    name_object(top, "x'\"<b>&\nz", "<img src=x onerror=alert(1)>");
    kel_vpoly* anonymous = rectangle(60, 5, 95, 30, kel_color_pool_get_rgb(0, 200, 0));
    page.add_layer({bottom});
    page.add_layer({top, anonymous});

    kel_path path;
    set_path(path, dir / "map.whatever");
    ASSERT_TRUE(export_view_as_html(page.view, 100, 100, path));
    EXPECT_EQ(std::string(path.get_native_text()), dir / "map.html");
    EXPECT_TRUE(exists(dir / "map.png"));
    EXPECT_TRUE(exists(dir / "map.pgw"));
    const std::string file = dir / "map.html";
    const std::string html = read_file(file);

    // The parser reads the whole page. It remarks only on the fixed script
    // (end tags inside a script string, the self-closed floating box),
    // never on what the identifiers and names brought in.
    std::string lint;
    EXPECT_EQ(run_command("xmllint --html --noout '" + file + "'", &lint), 0) << lint;
    std::size_t remarks = 0;
    for (std::size_t at = lint.find("HTML parser error"); at != std::string::npos;
         at = lint.find("HTML parser error", at + 1)) {
        const std::string remark = lint.substr(at, lint.find('\n', at) - at);
        EXPECT_TRUE(remark == "HTML parser error : Unexpected end tag : td" ||
                    remark == "HTML parser error : Unexpected end tag : tr" ||
                    remark == "HTML parser error : Unexpected end tag : table" ||
                    remark == "HTML parser error : Unexpected end tag : div")
            << remark;
        ++remarks;
    }
    EXPECT_EQ(remarks, 4u) << lint;
    for (unsigned char c : html) ASSERT_LT(c, 128) << "the page is plain ASCII";
    EXPECT_NE(html.find("<img src=\"map.png\" ismap usemap=\"#imgmap\" border=\"0\"><br>"), std::string::npos);
    EXPECT_NE(html.find("Date : "), std::string::npos);

    // The last layer comes first; the object without identifier has no
    // area. Attribute values as a parser reads them:
    EXPECT_EQ(xpath(file, "count(//area)"), "2");
    EXPECT_EQ(xpath(file, "string(//area[1]/@href)"), "maps/x%27%22%3Cb%3E%26%0Az.html");
    EXPECT_EQ(xpath(file, "string(//area[1]/@onmouseover)"),
              "javascript:showid('x\\'\\\"&lt;b&gt;&amp;\\nz / &lt;img src=x onerror=alert(1)&gt;')");
    EXPECT_EQ(xpath(file, "string(//area[1]/@onmouseout)"), "javascript:show_hide_layer('hide')");
    EXPECT_EQ(xpath(file, "string(//area[2]/@href)"), "maps/21.html");
    EXPECT_EQ(xpath(file, "string(//area[2]/@onmouseover)"), "javascript:showid('21 / C\xC3\xB4te d\\'Or')");
    EXPECT_EQ(xpath(file, "string(//area[2]/@shape)"), "polygon");
    EXPECT_EQ(xpath(file, "count(//map[@name=\"imgmap\"])"), "1");
}

TEST_F(map_page, OpenArcsAndPolylinesGiveNoArea) {
    auto arc = [](bool open) {
        kel_varc* a = kel_create<kel_varc>();
        if (!a) std::abort();
        a->centre = {50, 50, 0};
        a->open = open;
        if (!a->set_radii(20, 10) || !a->set_angles(0, 180)) std::abort();
        return a;
    };
    kel_varc* curve = arc(true);
    kel_varc* pie = arc(false);
    kel_vpoly* line = outline({{10, 10}, {90, 20}, {50, 90}});
    for (kel_vect_object* o : std::vector<kel_vect_object*>{curve, pie, line}) name_object(o, "7", "seven");
    page.add_layer({curve, pie, line});
    fit();
    std::string html;
    ASSERT_TRUE(build_image_map_areas(page.view, 100, 100, {"%i", "", ""}, page.view.get_layers(), html));
    // Only the pie sector, by its device box.
    EXPECT_EQ(html, "<area shape=\"rect\" coords=\"30,40,70,60\" href=\"7\">\n") << html;
}

TEST_F(map_page, HiddenLayersWriteNoPage) {
    kel_vpoly* p = rectangle(10, 10, 50, 50, nullptr);
    name_object(p, "1", "one");
    const std::uint16_t layer = page.add_layer({p});
    page.view.hide_layer(layer);
    kel_path path;
    set_path(path, dir / "map.html");
    EXPECT_FALSE(export_view_as_html(page.view, 100, 100, path));
    EXPECT_EQ(dir.listing(), "");
}

}  // namespace
