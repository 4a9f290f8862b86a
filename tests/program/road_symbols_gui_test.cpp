// The roads of the symbols family, driven with the pointer and keys on a
// virtual display of their own: proportional and qualitative symbols
// dragged onto the world, and their windows.
#include <gtest/gtest.h>
#include <wx/image.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/program/road_support.h"

using namespace road_test;

// A new user's proportional map: the world dropped, pop_est joined, the
// Symbols module dragged from the displayers' library and linked by
// right-drags from the data module and to the Displaying module, a title
// and a scale bar. The pane shows circles in the first class colour over
// the map and their legend
// (pdftotext finds its title and China's population, the reference value,
// in the PDF export); the page on the pane's canvas is its raster export,
// and that export without its circles is told apart from it.
TEST(ProgramRoad, PopulationCirclesDraggedOntoTheWorld) {
    for (const char* tool : {"Xvfb", "xdotool", "import", "pdftotext"})
        if (!run(std::string("command -v ") + tool).ok) GTEST_SKIP() << tool << " is not installed";
    private_display display;
    ASSERT_FALSE(display.name().empty());
    display.use();

    scratch_folder home;
    const std::string maps = home / "maps";
    std::filesystem::create_directories(maps);
    for (const char* name : {"world110.shp", "world110.shx", "world110.dbf", "world110.prj", "world110_indicators.txt"})
        std::filesystem::copy_file(ostrel_test::fixture_path(std::string("world110/") + name), maps + "/" + name);
    const std::string pdf = maps + "/circles.pdf", png = maps + "/circles.png";
    with_font_catalogue(home);
    started_program program(home);
    ASSERT_TRUE(wait_window("^Ostrel"));
    (void)settled(10s);
    ASSERT_NO_FATAL_FAILURE(drop_world_and_join_population(maps));

    // Symbols from the displayers' library, beside the filling there;
    // data -> Symbols -> Displaying.
    ASSERT_TRUE(drop_from_library(dg_module_type::symbols, 250, 520)) << "no symbols on the diagram";
    (void)settled(5s);
    drag(3, 107, 428, 252, 522);
    (void)settled(5s);
    drag(3, 252, 522, 46, 668);
    (void)settled(10s);
    ASSERT_NO_FATAL_FAILURE(title_and_scale_bar("World population"));
    (void)settled(10s);

    const wxImage shot = kept_screenshot(home / "circles_page.png");
    const canvas_area canvas = canvas_of(shot);
    ASSERT_LT(canvas.x0 + 500, canvas.x1) << "no white canvas at the map pane's place";
    const std::array<int, 3> red{235, 0, 0};
    EXPECT_GT(pixels_of(shot, canvas.x0, canvas.y0, canvas.x1, canvas.y1, red), 500) << "the circles are painted";

    ASSERT_NO_FATAL_FAILURE(export_page(pdf, 0));
    ASSERT_NO_FATAL_FAILURE(export_page(png, 2));
    const std::string text = run("pdftotext -layout '" + pdf + "' -").out;
    // China's 1 338 612 970 people, a half and a quarter of them, rounded to
    // the digits the legend's values need.
    for (const char* wanted : {"World population", "Symbols", "1 340 000 000", "669 000 000", "335 000 000"})
        EXPECT_NE(text.find(wanted), std::string::npos) << wanted << " in: " << text;
    wxImage exported(wxString::FromUTF8(png), wxBITMAP_TYPE_PNG);
    keep_shot(png);
    const content_box on_screen = content_of(shot, canvas.x0, canvas.y0, canvas.x1, canvas.y1);
    wxImage marks = shot.Copy();
    const double page = page_difference(shot, on_screen, exported, content_of(exported), &marks);
    if (const char* folder = std::getenv("OSTREL_SHOTS"))
        (void)marks.SaveFile(wxString::FromUTF8(std::string(folder) + "/circles_differences.png"), wxBITMAP_TYPE_PNG);
    const wxImage without = whitened(exported, [](int r, int g, int b) { return r > g + 100 && r > b + 100; });
    const double no_circles = page_difference(shot, on_screen, without, content_of(without));
    std::fprintf(stderr, "screen against export: %.4f (without circles %.4f)\n", page, no_circles);
    EXPECT_LT(page, page_tolerance) << "the pane does not show its raster export";
    // The circles cover about one per cent of the page's areas: without
    // them the export is clearly another page.
    EXPECT_GT(no_circles, page + 0.004);

    click(18, 12);  // File
    (void)settled(5s);
    click(45, 264);  // Quit
    (void)settled(10s);
    // A changed document asks whether to save it: no.
    if (has_window("^Message$|^Question$|[Ss]ave")) xdotool("key alt+n");
    EXPECT_TRUE(program.ended_within(60s));
}

// A new user's map of qualities: the world dropped, its continent column
// joined as qualitative data, "Qualitative symbols" dragged from the
// displayers' library and linked by right-drags from the data module and
// to the Displaying module, a title and a scale bar. The pane shows a
// symbol per country, shaped and coloured by its continent (the first
// four continents in the first four class colours), and the "qual" legend
// naming the continents (pdftotext finds them in the PDF export); the page
// on the pane's canvas is its raster export, and that export without its
// symbols is told apart from it.
TEST(ProgramRoad, ContinentsDrawnAsQualitativeSymbols) {
    for (const char* tool : {"Xvfb", "xdotool", "import", "pdftotext"})
        if (!run(std::string("command -v ") + tool).ok) GTEST_SKIP() << tool << " is not installed";
    private_display display;
    ASSERT_FALSE(display.name().empty());
    display.use();

    scratch_folder home;
    const std::string maps = home / "maps";
    std::filesystem::create_directories(maps);
    for (const char* name : {"world110.shp", "world110.shx", "world110.dbf", "world110.prj", "world110_indicators.txt"})
        std::filesystem::copy_file(ostrel_test::fixture_path(std::string("world110/") + name), maps + "/" + name);
    const std::string pdf = maps + "/continents.pdf", png = maps + "/continents.png";
    with_font_catalogue(home);
    started_program program(home);
    ASSERT_TRUE(wait_window("^Ostrel"));
    (void)settled(10s);
    // The continent column (third in the chooser), qualitative data.
    ASSERT_NO_FATAL_FAILURE(drop_world_and_join_population(maps, 236, 2));

    // Qualitative symbols from the displayers' library;
    // data -> Qualitative symbols -> Displaying.
    ASSERT_TRUE(drop_from_library(dg_module_type::qualitative_symbols, 250, 520))
        << "no qualitative symbols on the diagram";
    (void)settled(5s);
    drag(3, 107, 428, 252, 522);
    (void)settled(5s);
    drag(3, 252, 522, 46, 668);
    (void)settled(10s);
    ASSERT_NO_FATAL_FAILURE(title_and_scale_bar("World continents"));
    (void)settled(10s);

    const wxImage shot = kept_screenshot(home / "continents_page.png");
    const canvas_area canvas = canvas_of(shot);
    ASSERT_LT(canvas.x0 + 500, canvas.x1) << "no white canvas at the map pane's place";
    // Asia, Africa, Europe and South America, in the order the table
    // meets them: red circles, turquoise ellipses, orange ellipses, green
    // squares.
    const std::array<int, 3> class_colours[] = {{235, 0, 0}, {0, 216, 195}, {255, 183, 0}, {188, 214, 48}};
    for (const auto& colour : class_colours)
        EXPECT_GT(pixels_of(shot, canvas.x0, canvas.y0, canvas.x1, canvas.y1, colour), 300)
            << colour[0] << " " << colour[1] << " " << colour[2];

    ASSERT_NO_FATAL_FAILURE(export_page(pdf, 0));
    ASSERT_NO_FATAL_FAILURE(export_page(png, 2));
    const std::string text = run("pdftotext -layout '" + pdf + "' -").out;
    for (const char* wanted : {"World continents", "Qualitative symbols", "Asia", "Africa", "Europe", "South America",
                               "Oceania", "North America"})
        EXPECT_NE(text.find(wanted), std::string::npos) << wanted << " in: " << text;
    wxImage exported(wxString::FromUTF8(png), wxBITMAP_TYPE_PNG);
    keep_shot(png);
    const content_box on_screen = content_of(shot, canvas.x0, canvas.y0, canvas.x1, canvas.y1);
    wxImage marks = shot.Copy();
    const double page = page_difference(shot, on_screen, exported, content_of(exported), &marks);
    if (const char* folder = std::getenv("OSTREL_SHOTS"))
        (void)marks.SaveFile(wxString::FromUTF8(std::string(folder) + "/continents_differences.png"),
                             wxBITMAP_TYPE_PNG);
    // The export without its red circles (Asia's symbols and legend).
    const wxImage without = whitened(exported, [](int r, int g, int b) { return r > g + 100 && r > b + 100; });
    const double no_asia = page_difference(shot, on_screen, without, content_of(without));
    std::fprintf(stderr, "screen against export: %.4f (without Asia's symbols %.4f)\n", page, no_asia);
    EXPECT_LT(page, page_tolerance) << "the pane does not show its raster export";
    EXPECT_GT(no_asia, page + 0.004);

    click(18, 12);  // File
    (void)settled(5s);
    click(45, 264);  // Quit
    (void)settled(10s);
    // A changed document asks whether to save it: no.
    if (has_window("^Message$|^Question$|[Ss]ave")) xdotool("key alt+n");
    EXPECT_TRUE(program.ended_within(60s));
}

// The proportional symbols' own window, tried as a new user would: the
// world's population on Symbols, its window opened from the icon, "Man"
// chosen in the symbol list and "encase" on the proportional legend's
// page, OK: the men and the encased legend show on the page, which the
// pane shows as its raster export does.
TEST(ProgramRoad, PopulationMenInAnEncasedLegendChosenInTheSymbolsWindow) {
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
    const std::string png = maps + "/men.png";
    with_font_catalogue(home);
    started_program program(home);
    ASSERT_TRUE(wait_window("^Ostrel"));
    (void)settled(10s);
    ASSERT_NO_FATAL_FAILURE(drop_world_and_join_population(maps));
    // data -> Symbols -> Displaying.
    ASSERT_TRUE(drop_from_library(dg_module_type::symbols, 250, 520)) << "no symbols on the diagram";
    (void)settled(5s);
    drag(3, 107, 428, 252, 522);
    (void)settled(5s);
    drag(3, 252, 522, 46, 668);
    (void)settled(10s);

    const screen_box symbols = open_module_dialog(252, 522, "^Parameters of module Symbols$");
    ASSERT_GT(symbols.width, 0);
    keep_screen(home / "men_symbols_window.png");
    // "Man" in the symbol list, thirteen entries under "Circle": the list,
    // once clicked, steps through its entries with the keyboard.
    click_in(symbols, 470, 70);
    (void)settled(5s);
    press_down(13);
    keep_screen(home / "men_chosen.png");
    // The proportional legend's page, eight titles under the first, and
    // its "encase".
    click_in(symbols, 40, 35);
    (void)settled(5s);
    press_down(8);
    click_in(symbols, 296, 91);
    (void)settled(5s);
    keep_screen(home / "men_proportional_page.png");
    // The dialog fits each page: its buttons are found from its place now.
    click_module_ok(box_of("^Parameters of module Symbols$"));
    ASSERT_TRUE(wait_gone("^Parameters of module"));
    (void)settled(20s);

    const wxImage shot = kept_screenshot(home / "men_page.png");
    const canvas_area canvas = canvas_of(shot);
    ASSERT_LT(canvas.x0 + 500, canvas.x1) << "no white canvas at the map pane's place";
    const std::array<int, 3> red{235, 0, 0};
    EXPECT_GT(pixels_of(shot, canvas.x0, canvas.y0, canvas.x1, canvas.y1, red), 200) << "the men are painted";
    // Five layers (no scale bar): the setup's buttons a row higher.
    ASSERT_NO_FATAL_FAILURE(export_page(png, 2, 684));
    wxImage exported(wxString::FromUTF8(png), wxBITMAP_TYPE_PNG);
    keep_shot(png);
    const content_box on_screen = content_of(shot, canvas.x0, canvas.y0, canvas.x1, canvas.y1);
    const double page = page_difference(shot, on_screen, exported, content_of(exported));
    std::fprintf(stderr, "men on screen against export: %.4f\n", page);
    EXPECT_LT(page, page_tolerance) << "the pane does not show its raster export";

    click(18, 12);  // File
    (void)settled(5s);
    click(45, 264);  // Quit
    (void)settled(10s);
    if (has_window("^Message$|^Question$|[Ss]ave")) xdotool("key alt+n");
    EXPECT_TRUE(program.ended_within(60s));
}

// The qualitative symbols' window as a new user meets it: the world
// dropped and joined to the continents (qualitative data), "Qualitative
// symbols" linked between the data and Displaying; in its window the
// continents imported, Africa made a red "House" (its symbol chosen in the
// class table, its colour in the strip's colour dialog); the page on the
// pane against its PNG export.
TEST(ProgramRoad, ContinentsAsQualitativeSymbols) {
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
    with_font_catalogue(home);
    started_program program(home);
    ASSERT_TRUE(wait_window("^Ostrel"));
    (void)settled(10s);
    // The continent column (third in the chooser), qualitative data.
    ASSERT_NO_FATAL_FAILURE(drop_world_and_join_population(maps, 236, 2));

    // "Qualitative symbols" from the displayers' library, after the symbols;
    // data -> Qualitative symbols -> Displaying.
    ASSERT_TRUE(drop_from_library(dg_module_type::qualitative_symbols, 250, 520))
        << "no qualitative symbols on the diagram";
    (void)settled(5s);
    drag(3, 107, 428, 252, 522);
    (void)settled(5s);
    drag(3, 252, 522, 46, 668);
    (void)settled(10s);
    // Computed at once: a symbol of the continent's shape and colour on
    // each country.
    const wxImage computed = kept_screenshot(home / "qual_computed.png");
    const canvas_area canvas = canvas_of(computed);
    ASSERT_LT(canvas.x0 + 500, canvas.x1) << "no white canvas at the map pane's place";
    // Africa's colour before: the second class colour, turquoise; pure red
    // (the colour dialog's first) nowhere yet.
    const std::array<int, 3> turquoise{0, 216, 195}, red{255, 0, 0};
    const int turquoise_before = pixels_of(computed, canvas.x0, canvas.y0, canvas.x1, canvas.y1, turquoise);
    const int red_before = pixels_of(computed, canvas.x0, canvas.y0, canvas.x1, canvas.y1, red);
    EXPECT_GT(turquoise_before, 100) << "Africa's symbols are painted";

    // Its window: the continents imported, Africa a red "House".
    const screen_box qual = open_module_dialog(252, 522, "^Parameters of module Qualitative symbols$");
    ASSERT_GT(qual.width, 0);
    click_in(qual, 607, 60);  // Qualities import: the continents are there already
    (void)settled(5s);
    // Africa's symbol: its cell clicked twice opens the choice, eight rows
    // down from "Horizontal ellipse" lies "House".
    click_in(qual, 418, 136);
    pause_for(500ms);
    click_in(qual, 418, 136);
    (void)settled(5s);
    press_down(8);
    xdotool("key Return");
    (void)settled(5s);
    // Africa's colour in the strip: the colour dialog, red, OK.
    click_in(qual, 163, 136);
    ASSERT_TRUE(came_before_rest([] { return has_window("[Cc]olo"); }, rest_without_it))
        << "the colour dialog did not open";
    (void)settled(5s);
    click_in(qual, -41, 89);  // red, the first basic colour
    (void)settled(5s);
    click_in(qual, 325, 340);  // OK
    (void)settled(5s);
    keep_screen(home / "qual_house.png");
    click_module_ok(qual);
    ASSERT_TRUE(wait_gone("^Parameters of module"));
    (void)settled(20s);

    const wxImage shot = kept_screenshot(home / "qual_page.png");
    const int turquoise_after = pixels_of(shot, canvas.x0, canvas.y0, canvas.x1, canvas.y1, turquoise);
    const int red_after = pixels_of(shot, canvas.x0, canvas.y0, canvas.x1, canvas.y1, red);
    std::fprintf(stderr, "turquoise %d -> %d, red %d -> %d\n", turquoise_before, turquoise_after, red_before,
                 red_after);
    EXPECT_LT(turquoise_after, turquoise_before / 10) << "Africa keeps its turquoise";
    EXPECT_GT(red_after, red_before + 2000) << "Africa's red houses are not painted";

    // The page through the pane's page setup, as a PNG: the pane shows it.
    const std::string png = maps + "/continents.png";
    ASSERT_NO_FATAL_FAILURE(export_page(png, 2, 684));  // five layers, no scale bar
    wxImage exported(wxString::FromUTF8(png), wxBITMAP_TYPE_PNG);
    ASSERT_TRUE(exported.IsOk());
    keep_shot(png);
    const content_box on_screen = content_of(shot, canvas.x0, canvas.y0, canvas.x1, canvas.y1);
    wxImage marks = shot.Copy();
    const double page = page_difference(shot, on_screen, exported, content_of(exported), &marks);
    if (const char* folder = std::getenv("OSTREL_SHOTS"))
        (void)marks.SaveFile(wxString::FromUTF8(std::string(folder) + "/continents_differences.png"),
                             wxBITMAP_TYPE_PNG);
    // The export with Africa's red made white: clearly another page.
    const wxImage without = whitened(exported, [](int r, int g, int b) { return r > 245 && g < 10 && b < 10; });
    const double no_red = page_difference(shot, on_screen, without, content_of(without));
    std::fprintf(stderr, "screen against export: %.4f (without red %.4f)\n", page, no_red);
    EXPECT_LT(page, page_tolerance) << "the pane does not show its raster export";
    // Africa's houses are a small part of the page's areas: without them
    // the export is another page still.
    EXPECT_GT(no_red, page + 0.002);

    click(18, 12);  // File
    (void)settled(5s);
    click(45, 264);  // Quit
    (void)settled(10s);
    // A changed document asks whether to save it: no.
    if (has_window("^Message$|^Question$|[Ss]ave")) xdotool("key alt+n");
    EXPECT_TRUE(program.ended_within(60s));
}
