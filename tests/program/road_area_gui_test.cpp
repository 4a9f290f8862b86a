// The roads of the area family: a new user's main road (the world's
// countries dropped on a new document, their population joined from a
// text table, a quantification and a filling dragged from the libraries
// and linked by right-drags, Jenks in five classes, the blue palette, a
// title and a scale bar; the page exported to PDF and PNG through the
// pane's page setup and checked with poppler and qpdf; the page on the
// pane's canvas matched against the PNG; the document saved, the program
// quit and started again on the same page), a background picture under
// the counties and a cartogram. Each is driven with the pointer and keys
// on a virtual display of its own (1600 x 1000, so that the maximized
// frame lays its panes out as on a desktop).
#include <gtest/gtest.h>
#include <wx/image.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/text/string.h"
#include "modules/area/prj/legend_numbers.h"
#include "tests/program/road_support.h"

using namespace road_test;

namespace {

// The legend's five labels from R's Fisher-Jenks classes: each class from
// its smallest value to the next class's, the last closed on its largest;
// the limits are rounded alike to the digits they need to read apart, as
// legends write their numbers (modules/area/prj/legend_numbers.h).
std::vector<std::string> legend_labels() {
    std::ifstream in(ostrel_test::fixture_path("world110/pop_est_fisher5.txt"));
    std::vector<double> limits;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        int index = 0;
        double low = 0, high = 0;
        fields >> index >> low >> high;
        if (!limits.empty()) limits.pop_back();
        limits.push_back(low);
        limits.push_back(high);
    }
    tq_legend_round(limits);
    const auto text = [](double v) {
        kel_string written;
        EXPECT_TRUE(tq_legend_number_text(v, true, 9, 2, written));
        return written.to_utf8();
    };
    std::vector<std::string> labels;
    for (std::size_t i = 0; i + 1 < limits.size(); ++i)
        labels.push_back("[ " + text(limits[i]) + " ; " + text(limits[i + 1]) + (i + 2 < limits.size() ? " [" : " ]"));
    return labels;
}

}  // namespace

TEST(ProgramRoad, AShapefileDroppedOnANewDocumentBecomesAFinishedPopulationMap) {
    for (const char* tool : {"Xvfb", "xdotool", "import", "qpdf", "pdftotext", "pdftoppm"})
        if (!run(std::string("command -v ") + tool).ok) GTEST_SKIP() << tool << " is not installed";
    private_display display;
    ASSERT_FALSE(display.name().empty());
    display.use();

    scratch_folder home;
    const std::string maps = home / "maps";
    std::filesystem::create_directories(maps);
    for (const char* name : {"world110.shp", "world110.shx", "world110.dbf", "world110.prj", "world110_indicators.txt"})
        std::filesystem::copy_file(ostrel_test::fixture_path(std::string("world110/") + name), maps + "/" + name);
    const std::string pdf = maps + "/world.pdf", png = maps + "/world.png", document = maps + "/world.tq";
    wxImage before;
    content_box on_screen;
    {
        with_font_catalogue(home);
        started_program program(home);
        ASSERT_TRUE(wait_window("^Ostrel"));
        (void)settled(10s);

        ASSERT_NO_FATAL_FAILURE(drop_world_and_join_population(maps));

        // 3. Quantification (third in the operators' library, after the
        // colouring and the filter) and Filling from the libraries, linked
        // by right-drags: data -> Quantification -> Filling -> Displaying.
        ASSERT_TRUE(drop_from_library(dg_module_type::quantization, 250, 520)) << "no quantization on the diagram";
        (void)settled(5s);
        ASSERT_TRUE(drop_from_library(dg_module_type::fill, 250, 650)) << "no fill on the diagram";
        (void)settled(5s);
        drag(3, 107, 428, 252, 522);
        (void)settled(5s);
        drag(3, 252, 522, 252, 652);
        (void)settled(5s);
        drag(3, 252, 652, 46, 668);
        (void)settled(10s);

        // 4. Jenks in five classes; the blue palette; title and scale bar.
        const screen_box quantification = open_module_dialog(252, 522, "^Parameters of module Quantification$");
        ASSERT_GT(quantification.width, 0);
        click_in(quantification, 48, 303);     // Jenks
        click_in(quantification, 205, 92, 3);  // Class number
        xdotool("key ctrl+a type 5");
        xdotool("key Tab");
        (void)settled(5s);
        click_module_ok(quantification);
        ASSERT_TRUE(wait_gone("^Parameters of module"));
        (void)settled(10s);
        const screen_box filling = open_module_dialog(252, 652, "^Parameters of module Filling$");
        ASSERT_GT(filling.width, 0);
        click_in(filling, 397, 153);  // the colour palettes' button
        (void)settled(5s);
        click_in(filling, 178, 218);  // Blue palette, in the list under it
        (void)settled(5s);
        click_module_ok(filling);
        ASSERT_TRUE(wait_gone("^Parameters of module"));
        (void)settled(10s);
        ASSERT_NO_FATAL_FAILURE(title_and_scale_bar("World population"));

        // 5. The pane shows the choropleth: the darkest class (China,
        // India) and its legend box.
        before = kept_screenshot(home / "page.png");
        EXPECT_GT(pixels_of(before, 410, 100, 1600, 770, {0, 0, 50}), 1500) << "the darkest class is painted";

        // 6. PDF and PNG through the pane's page setup.
        // A failed export ends the test there: the program is not driven
        // on through its dialogs still open.
        ASSERT_NO_FATAL_FAILURE(export_page(pdf, 0));
        ASSERT_NO_FATAL_FAILURE(export_page(png, 2));
        EXPECT_TRUE(run("qpdf --check '" + pdf + "'").ok);
        const std::string text = run("pdftotext -layout '" + pdf + "' -").out;
        EXPECT_NE(text.find("World population"), std::string::npos);
        for (const std::string& label : legend_labels()) EXPECT_NE(text.find(label), std::string::npos) << label;
        ASSERT_TRUE(run("pdftoppm -r 72 -png -singlefile '" + pdf + "' '" + maps + "/from_pdf'").ok);
        wxImage from_pdf(wxString::FromUTF8(maps + "/from_pdf.png"), wxBITMAP_TYPE_PNG);
        wxImage exported(wxString::FromUTF8(png), wxBITMAP_TYPE_PNG);
        keep_shot(png);
        // The raster export draws the hairline borders under the fills
        // where PDF keeps their outer half: a few per cent differ.
        EXPECT_LT(differing_share(from_pdf, exported), 0.06);

        // 5, with the PNG: the page on the pane's canvas is the raster
        // export of the pane's page (drawn at another scale: lined up by
        // their contents, each pixel may move by one). The same picture
        // without its choropleth, or in other colours, is told apart.
        const canvas_area canvas = canvas_of(before);
        ASSERT_LT(canvas.x0 + 500, canvas.x1) << "no white canvas at the map pane's place";
        on_screen = content_of(before, canvas.x0, canvas.y0, canvas.x1, canvas.y1);
        const page_match shown = match_page(before, on_screen, exported, content_of(exported));
        std::fprintf(stderr, "screen against export: %.4f (blank map %.4f, other colours %.4f)\n", shown.page,
                     shown.blank_map, shown.wrong_colours);
        EXPECT_LT(shown.page, page_tolerance) << "the pane does not show its raster export";
        EXPECT_GT(shown.blank_map, 5 * page_tolerance);
        EXPECT_GT(shown.wrong_colours, 5 * page_tolerance);

        // 7. Saved, quit.
        (void)settled(5s);
        click(43, 259);  // the document's Save button
        ASSERT_TRUE(wait_window("^Save the diagram$"));
        (void)settled(5s);
        xdotool("type --delay 20 '" + document + "'");
        pause_for(500ms);  // the name field's completion
        xdotool("key Return");
        ASSERT_TRUE(wait_file(document));
        ASSERT_TRUE(wait_window("world\\.tq"));
        (void)settled(5s);
        click(18, 12);  // File
        (void)settled(5s);
        click(45, 264);  // Quit
        EXPECT_TRUE(program.ended_within(60s));
    }
    // Started again: the document comes back with its page.
    started_program again(home);
    ASSERT_TRUE(wait_window("^Ostrel"));
    if (!came_true([] { return has_window("world\\.tq"); }, 10s)) {
        click(14, 259);  // the document's Open button
        ASSERT_TRUE(wait_window("^Open a diagram$"));
        (void)settled(5s);
        xdotool("type --delay 20 '" + document + "'");
        xdotool("key Return");
        ASSERT_TRUE(wait_window("world\\.tq"));
    }
    (void)settled(20s);
    const wxImage after = kept_screenshot(home / "page_again.png");
    const int dark_before = pixels_of(before, 410, 100, 1600, 770, {0, 0, 50});
    const int dark_after = pixels_of(after, 410, 100, 1600, 770, {0, 0, 50});
    EXPECT_GT(dark_after, dark_before * 0.8);
    EXPECT_LT(dark_after, dark_before * 1.25);
    // The pane's page on the screen as before the restart (its zoom may
    // differ a little).
    const canvas_area canvas_again = canvas_of(after);
    ASSERT_LT(canvas_again.x0 + 500, canvas_again.x1) << "no white canvas at the map pane's place";
    const page_match reopened =
        match_page(before, on_screen, after,
                   content_of(after, canvas_again.x0, canvas_again.y0, canvas_again.x1, canvas_again.y1));
    std::fprintf(stderr, "screen before against after: %.4f (blank map %.4f, other colours %.4f)\n", reopened.page,
                 reopened.blank_map, reopened.wrong_colours);
    EXPECT_LT(reopened.page, page_tolerance) << "the same page on the screen";
    EXPECT_GT(reopened.blank_map, 5 * page_tolerance);
    EXPECT_GT(reopened.wrong_colours, 5 * page_tolerance);
    const std::string png_again = maps + "/world_again.png";
    ASSERT_NO_FATAL_FAILURE(export_page(png_again, 2));
    EXPECT_LT(differing_share(wxImage(wxString::FromUTF8(png), wxBITMAP_TYPE_PNG),
                              wxImage(wxString::FromUTF8(png_again), wxBITMAP_TYPE_PNG)),
              0.04)
        << "the same page";
}

// A background picture under the counties: nc.shp dropped on a new
// document (its outlines on the Displaying page), a Back Image dragged
// from the displayers' library and linked to Displaying, its window, the
// VXF of three pictures chosen in the file selector, OK; the layers
// reordered on the Displaying's Layers page so that the outlines lie over
// the pictures. The pane shows the pictures (the lake's blue among them)
// under the outlines, as the page's PNG export does.
TEST(ProgramRoad, ABackgroundPictureUnderTheCountyOutlines) {
    for (const char* tool : {"Xvfb", "xdotool", "import"})
        if (!run(std::string("command -v ") + tool).ok) GTEST_SKIP() << tool << " is not installed";
    private_display display;
    ASSERT_FALSE(display.name().empty());
    display.use();

    scratch_folder home;
    const std::string maps = home / "maps";
    std::filesystem::create_directories(maps);
    for (const char* name : {"nc.shp", "nc.shx", "nc.dbf", "nc.prj"})
        std::filesystem::copy_file(ostrel_test::fixture_path(std::string("shapefile/") + name), maps + "/" + name);
    std::filesystem::copy_file(ostrel_test::fixture_path("vxf/sat.vxf"), maps + "/sat.vxf");
    const std::string png = maps + "/background.png";
    with_font_catalogue(home);
    started_program program(home);
    ASSERT_TRUE(wait_window("^Ostrel"));
    (void)settled(10s);

    // 1. The counties dragged from another window onto the diagram; the
    // columns wizard's first choices.
    ASSERT_NO_FATAL_FAILURE(drop_shapefile(maps + "/nc.shp"));

    // 2. Back Image from the displayers' library, beside Displaying,
    // linked to it by a right-drag.
    ASSERT_TRUE(drop_from_library(dg_module_type::background_image, 250, 650)) << "no background image on the diagram";
    (void)settled(5s);
    drag(3, 252, 652, 46, 668);
    (void)settled(10s);

    // 3. Its window, under the band of the error its run without a file
    // gave: the file chosen in the selector (VXF alone), OK.
    const screen_box picture = open_module_dialog(252, 652, "^Parameters of module Back Image$");
    ASSERT_GT(picture.width, 0);
    keep_screen(home / "background_opened.png");
    ASSERT_NO_FATAL_FAILURE(choose_in_file_chooser([&] { click_in(picture, 84, 169); },  // Choose the map file
                                                   maps + "/sat.vxf"));
    keep_screen(home / "background_dialog.png");
    click_module_ok(picture);
    ASSERT_TRUE(wait_gone("^Parameters of module"));
    (void)settled(10s);

    // 4. The outlines above the pictures: their row dragged to the top of
    // the Layers page of Displaying.
    const screen_box displaying = open_module_dialog(46, 668, "^Parameters of module Displaying$");
    ASSERT_GT(displaying.width, 0);
    click_in(displaying, 295, 50);  // Layers
    (void)settled(5s);
    const int row_x = displaying.x + 53;
    const int outlines_y = displaying.y + 135, top_y = displaying.y + 109;
    const auto at = [](int x, int y) { return " mousemove " + std::to_string(x) + " " + std::to_string(y); };
    xdotool(at(row_x, outlines_y) + " sleep 0.5 mousedown 1 sleep 0.5" + at(row_x, outlines_y - 3) + " sleep 0.3" +
            at(row_x, outlines_y - 8) + " sleep 0.3" + at(row_x, outlines_y - 16) + " sleep 0.3" +
            at(row_x, top_y + 2) + " sleep 0.3" + at(row_x, top_y) + " sleep 0.5 mouseup 1");
    (void)settled(5s);
    keep_screen(home / "background_layers.png");
    click_module_ok(displaying);
    ASSERT_TRUE(wait_gone("^Parameters of module"));
    (void)settled(10s);

    // 5. The pane: the pictures, the lake's blue, and the outlines over them.
    const wxImage shot = kept_screenshot(home / "background_page.png");
    const canvas_area canvas = canvas_of(shot);
    ASSERT_LT(canvas.x0 + 500, canvas.x1) << "no white canvas at the map pane's place";
    const std::array<int, 3> lake{48, 80, 200};
    const int lake_pixels = pixels_of(shot, canvas.x0, canvas.y0, canvas.x1, canvas.y1, lake);
    EXPECT_GT(lake_pixels, 2000) << "the lake's picture is painted";
    const std::array<int, 3> black{0, 0, 0};
    EXPECT_GT(pixels_of(shot, canvas.x0, canvas.y0, canvas.x1, canvas.y1, black), 1000) << "the outlines are painted";

    // The page setup lists four layers (outlines, pictures, title, its own).
    ASSERT_NO_FATAL_FAILURE(export_page(png, 2, 661));
    wxImage exported(wxString::FromUTF8(png), wxBITMAP_TYPE_PNG);
    keep_shot(png);
    const content_box on_screen = content_of(shot, canvas.x0, canvas.y0, canvas.x1, canvas.y1);
    wxImage marks = shot.Copy();
    const double page = page_difference(shot, on_screen, exported, content_of(exported), &marks);
    if (const char* folder = std::getenv("OSTREL_SHOTS"))
        (void)marks.SaveFile(wxString::FromUTF8(std::string(folder) + "/background_differences.png"),
                             wxBITMAP_TYPE_PNG);
    std::fprintf(stderr, "screen against export: %.4f\n", page);
    EXPECT_LT(page, page_tolerance) << "the pane does not show its raster export";

    click(18, 12);  // File
    (void)settled(5s);
    click(45, 264);  // Quit
    (void)settled(10s);
    if (has_window("^Message$|^Question$|[Ss]ave")) xdotool("key alt+n");
    EXPECT_TRUE(program.ended_within(60s));
}

// A new user's cartogram: the world dropped, pop_est joined, the Cartogram
// dragged from the displayers' library and linked by right-drags from the
// data module and to the Displaying module, its parameters accepted with
// OK. The pane shows the world's outlines and, to their right, the
// countries deformed by their populations; the page on the pane's canvas
// is its raster export.
TEST(ProgramRoad, CountriesDeformedByPopulationStandRightOfTheWorld) {
    for (const char* tool : {"Xvfb", "xdotool", "import"})
        if (!run(std::string("command -v ") + tool).ok) GTEST_SKIP() << tool << " is not installed";
    private_display display;
    ASSERT_FALSE(display.name().empty());
    display.use();

    scratch_folder home;
    const std::string maps = home / "maps";
    std::filesystem::create_directories(maps);
    for (const char* name : {"world110.shp", "world110.shx", "world110.dbf", "world110.prj", "world110_indicators.txt"})
        std::filesystem::copy_file(ostrel_test::fixture_path(std::string("world110/") + name), maps + "/" + name);
    const std::string png = maps + "/cartogram.png";
    with_font_catalogue(home);
    started_program program(home);
    ASSERT_TRUE(wait_window("^Ostrel"));
    (void)settled(10s);
    keep_screen(home / "cartogram_start.png");
    ASSERT_NO_FATAL_FAILURE(drop_world_and_join_population(maps));

    // The Cartogram from the displayers' library; data -> Cartogram ->
    // Displaying.
    ASSERT_TRUE(drop_from_library(dg_module_type::cartogram, 250, 520)) << "no cartogram on the diagram";
    (void)settled(5s);
    drag(3, 107, 428, 252, 522);
    (void)settled(5s);
    drag(3, 252, 522, 46, 668);
    (void)settled(10s);
    keep_screen(home / "cartogram_linked.png");
    const screen_box cartogram = open_module_dialog(252, 522, "^Parameters of module Cartogram$");
    ASSERT_GT(cartogram.width, 0);
    keep_screen(home / "cartogram_panel.png");
    click_module_ok(cartogram);
    ASSERT_TRUE(wait_gone("^Parameters of module"));
    (void)settled(20s);

    const wxImage shot = kept_screenshot(home / "cartogram_page.png");
    const canvas_area canvas = canvas_of(shot);
    ASSERT_LT(canvas.x0 + 500, canvas.x1) << "no white canvas at the map pane's place";
    const content_box on_screen = content_of(shot, canvas.x0, canvas.y0, canvas.x1, canvas.y1);
    ASSERT_NO_FATAL_FAILURE(export_page(png, 2, 662));  // four layers
    const wxImage exported(wxString::FromUTF8(png), wxBITMAP_TYPE_PNG);
    keep_shot(png);
    ASSERT_TRUE(exported.IsOk());
    const double difference = page_difference(shot, on_screen, exported, content_of(exported));
    std::fprintf(stderr, "screen against export: %.4f\n", difference);
    EXPECT_LT(difference, page_tolerance) << "the pane does not show its raster export";

    click(18, 12);  // File
    (void)settled(5s);
    click(45, 264);  // Quit
    (void)settled(10s);
    if (has_window("^Message$|^Question$|[Ss]ave")) xdotool("key alt+n");
    EXPECT_TRUE(program.ended_within(60s));
}
