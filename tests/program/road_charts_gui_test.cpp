// The roads of the charts family, driven with the pointer and keys on a
// virtual display of their own: pies and symbol clouds from a committed
// document, bars on the world, flows between touching counties (and the
// committed document they open, written by the application's own saver)
// and vector arrows between the same counties' points.
#include <gtest/gtest.h>
#include <wx/image.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/text/string.h"
#include "modules/area/page/mod_export.h"
#include "modules/input/dat/mod_dat.h"
#include "modules/input/map/mod_map.h"
#include "modules/operations/quant/mod_quant.h"
#include "tests/program/document_fixture.h"
#include "tests/program/road_support.h"

using namespace road_test;

namespace flows_road {

constexpr const char* flows_document = "flows_road.tq";

// The files the flows' document names, copied into the folder: the
// counties, their points and the flows between touching counties.
void copy_flow_files(const std::string& folder) {
    copy_counties_and_points(folder);
    copy_fixture("modules/charts/nc_flows.txt", folder, "nc_flows.txt");
}

}  // namespace flows_road

// Writes tests/fixtures/program/flows_road.tq with the application's own
// saver (run once with OSTREL_WRITE_FIXTURES=1): the counties and the flows
// between touching counties read from nc_flows.txt (column v) as a numeric
// matrix over them, in five Jenks classes; the counties' points with the
// same matrix over them; and the Displaying module titled "Births between
// neighbours" with no input yet. Every file is named relative to the
// folder the document was made in, which the program replaces with its
// working folder.
TEST(ProgramDocumentFixture, FlowsDocumentWrittenByTheApplicationsSaver) {
    using namespace flows_road;
    if (!fixture_writing_asked())
        GTEST_SKIP() << "set OSTREL_WRITE_FIXTURES=1 to write tests/fixtures/program/" << flows_document;
    fixture_document made_document(copy_flow_files);
    tq_document_group& document = made_document.document;
    ASSERT_TRUE(document.valid());
    auto model = [&](dg_family family, dg_module_type type) { return made_document.model(family, type); };
    const kel_path* base = made_document.base.get();
    const auto flows_over = [&] {
        auto* flows = dynamic_cast<tq_mod_dat*>(model(dg_family::data, dg_module_type::none));
        if (!flows) return flows;
        flows->set_output_type(dg_data_type::numeric_matrix);
        flows->set_file_path(native_path("nc_flows.txt").get(), false, base);
        flows->link_to_file(true);
        flows->has_header = true;
        flows->column_nb = 1;  // v
        return flows;
    };
    auto* counties = dynamic_cast<tq_mod_map*>(model(dg_family::map, dg_module_type::none));
    auto* flows = flows_over();
    auto* quant = dynamic_cast<tq_mod_quant*>(model(dg_family::processing, dg_module_type::quantization));
    auto* page = dynamic_cast<tq_mod_export*>(model(dg_family::page, dg_module_type::none));
    auto* points = dynamic_cast<tq_mod_map*>(model(dg_family::map, dg_module_type::none));
    auto* point_flows = flows_over();
    ASSERT_TRUE(counties && flows && quant && page && points && point_flows);
    counties->set_path(native_path("nc.shp").get(), false, base);
    counties->id_column = 6;    // FIPS
    counties->name_column = 5;  // NAME
    points->set_path(native_path("nc_points.shp").get(), false, base);
    points->id_column = 1;    // FIPS
    points->name_column = 2;  // NAME
    quant->set_quant_type(tq_quant_method::jenks);
    quant->set_class_nb(5);
    ASSERT_TRUE(page->title_text.set_utf8("Births between neighbours"));

    // The places of the document the flow road's steps know (the counties,
    // their flows, the classes, Displaying), then the points and theirs on
    // the right.
    dg_mod_gen* placed[] = {
        document.add_module_like(counties, {30, 30}), document.add_module_like(flows, {90, 90}),
        document.add_module_like(quant, {200, 100}),  document.add_module_like(page, {30, 330}),
        document.add_module_like(points, {290, 30}),  document.add_module_like(point_flows, {290, 160})};
    for (dg_mod_gen* m : placed) ASSERT_NE(m, nullptr);
    ASSERT_TRUE(document.link(placed[0], placed[1]) && document.link(placed[1], placed[2]) &&
                document.link(placed[4], placed[5]));

    document.group()->run_all();
    for (dg_mod_gen* m : {placed[0], placed[1], placed[2], placed[4], placed[5]})
        EXPECT_TRUE(m->is_done()) << int(m->family());

    ASSERT_NO_FATAL_FAILURE(made_document.write(flows_document));
}

// The second row's symbol cell of the clouds' symbol grid, from the
// window's top left corner.
constexpr int clouds_second_symbol_x = 273;
constexpr int clouds_second_symbol_y = 95;

// The places on the canvas where a cross of the colour stands: the pixel
// and those `arm` pixels left, right, above and below it are of the
// colour (within 12 per channel), the four `arm` pixels away diagonally
// are not, as they are inside a square or a triangle.
int cross_centres(const wxImage& image, const canvas_area& canvas, std::array<int, 3> rgb, int arm) {
    const pixel_reader in(image);
    if (!in.data) return 0;
    const auto coloured = [&](int x, int y) {
        const unsigned char* p = in.at(x, y);
        return std::abs(p[0] - rgb[0]) <= 12 && std::abs(p[1] - rgb[1]) <= 12 && std::abs(p[2] - rgb[2]) <= 12;
    };
    int n = 0;
    for (int y = canvas.y0 + arm; y <= std::min(canvas.y1, in.height - 1) - arm; ++y)
        for (int x = canvas.x0 + arm; x <= std::min(canvas.x1, in.width - 1) - arm; ++x)
            n += coloured(x, y) && coloured(x - arm, y) && coloured(x + arm, y) && coloured(x, y - arm) &&
                 coloured(x, y + arm) && !coloured(x - arm, y - arm) && !coloured(x + arm, y - arm) &&
                 !coloured(x - arm, y + arm) && !coloured(x + arm, y + arm);
    return n;
}

// Pies of the North Carolina counties, as a new user makes them from a
// committed document (tests/fixtures/program/nc_pies.tq: the counties,
// their births, sudden infant deaths and non-white births of 1974 and
// sudden infant deaths of 1979 read from nc_pies.txt, and a Displaying
// module with no input yet) opened
// through File > Open: "Pie slices" dragged from the displayers' library
// (its fourth registered icon), linked by right-drags from the three data
// modules and to the Displaying module. The pane shows a pie in the three
// class colours on every county with the legend of the inputs. In the
// pies' window "Circles are proportional" is ticked: the pies shrink with
// their totals, and the page on the pane's canvas is its raster export.
// Then clouds of the sudden deaths of 1974 and 1979 join the pies on the
// page; in their window the second input's symbol becomes a cross.
TEST(ProgramRoad, CountyBirthsInPieSlicesFromACommittedDocument) {
    for (const char* tool : {"Xvfb", "xdotool", "import"})
        if (!run(std::string("command -v ") + tool).ok) GTEST_SKIP() << tool << " is not installed";
    private_display display;
    ASSERT_FALSE(display.name().empty());
    display.use();

    scratch_folder home;
    // The working folder of a first start in English, where the document's
    // modules find their files by their relative names.
    const std::string work = home / "venmark/tq_5.6/samples";
    std::filesystem::create_directories(work);
    for (const char* extension : {".shp", ".shx", ".dbf", ".prj"})
        std::filesystem::copy_file(ostrel_test::fixture_path(std::string("shapefile/nc") + extension),
                                   work + "/nc" + extension);
    for (const char* name : {"nc_pies.txt", "nc_pies.tq"})
        std::filesystem::copy_file(ostrel_test::fixture_path(std::string("program/") + name), work + "/" + name);
    const std::string png = work + "/pies.png";
    with_font_catalogue(home);
    started_program program(home);
    ASSERT_TRUE(wait_window("^Ostrel"));
    (void)settled(10s);

    // File > Open, the document named in the dialog's location box.
    click(18, 12);
    (void)settled(5s);
    xdotool("key Down Down Down Return");
    ASSERT_TRUE(wait_window("^Open a diagram$"));
    (void)settled(5s);
    keys_in("^Open a diagram$", "ctrl+l");
    (void)settled(5s);
    xdotool("type --delay 20 '" + work + "/nc_pies.tq'");
    pause_for(300ms);  // the location field's completion
    xdotool("key Return");
    ASSERT_TRUE(wait_window("nc_pies\\.tq"));
    (void)settled(10s);

    // The document's icons (diagram places + (17, 339) on this screen):
    // BIR74 (47, 469), SID74 (137, 469), NWBIR74 (227, 469), Displaying
    // (47, 739); the pies dropped at (137, 600).
    ASSERT_TRUE(drop_from_library(dg_module_type::pies, 137, 600)) << "no pies on the diagram";
    (void)settled(5s);
    for (const int data_x : {47, 137, 227}) {
        drag(3, data_x, 469, 137, 600);
        (void)settled(5s);
    }
    drag(3, 137, 600, 47, 739);
    (void)settled(20s);

    const wxImage shot = kept_screenshot(home / "pies_page.png");
    const canvas_area canvas = canvas_of(shot);
    ASSERT_LT(canvas.x0 + 500, canvas.x1) << "no white canvas at the map pane's place";
    // The slices of births, of sudden deaths (small) and of non-white
    // births, in the first three class colours.
    for (const auto& [rgb, least] :
         {std::pair{std::array<int, 3>{235, 0, 0}, 5000}, std::pair{std::array<int, 3>{0, 216, 195}, 50},
          std::pair{std::array<int, 3>{255, 183, 0}, 2000}})
        EXPECT_GT(pixels_of(shot, canvas.x0, canvas.y0, canvas.x1, canvas.y1, rgb), least)
            << rgb[0] << "," << rgb[1] << "," << rgb[2];

    // The pies' window: "Circles are proportional", the first line of its
    // first page, ticked; OK recomputes the pies and their legend.
    const screen_box pies = open_module_dialog(137, 600, "^Parameters of module Pie slices$");
    ASSERT_GT(pies.width, 0);
    keep_screen(home / "pies_window.png");
    click_in(pies, 185, 52);
    (void)settled(5s);
    keep_screen(home / "pies_window_ticked.png");
    click_module_ok(pies);
    if (!wait_gone("^Parameters of module")) (void)kept_screenshot(home / "pies_after_ok.png");
    ASSERT_TRUE(wait_gone("^Parameters of module"));
    (void)settled(10s);
    const wxImage proportional = kept_screenshot(home / "pies_proportional_page.png");
    // Proportional pies are smaller than the fixed ones: fewer births red.
    EXPECT_LT(pixels_of(proportional, canvas.x0, canvas.y0, canvas.x1, canvas.y1, {235, 0, 0}),
              pixels_of(shot, canvas.x0, canvas.y0, canvas.x1, canvas.y1, {235, 0, 0}));

    ASSERT_NO_FATAL_FAILURE(export_page(png, 2, 665));
    const wxImage exported(wxString::FromUTF8(png), wxBITMAP_TYPE_PNG);
    keep_shot(png);
    ASSERT_TRUE(exported.IsOk());
    const content_box on_screen = content_of(proportional, canvas.x0, canvas.y0, canvas.x1, canvas.y1);
    const double difference = page_difference(proportional, on_screen, exported, content_of(exported));
    std::fprintf(stderr, "screen against export: %.4f\n", difference);
    EXPECT_LT(difference, page_tolerance) << "the pane does not show its raster export";

    // Clouds of the sudden deaths of 1974 and 1979 over the pies: "Clouds"
    // from the displayers' library dropped at (287, 600), linked from SID74
    // and SID79 (317, 469) and to Displaying. Every county gets as many
    // symbols in the inputs' colours (the first two class colours) as its
    // deaths: squares for SID74, triangles for SID79.
    const std::array<int, 3> red{235, 0, 0}, teal{0, 216, 195};
    const auto on_canvas = [&](const wxImage& image, std::array<int, 3> rgb) {
        return pixels_of(image, canvas.x0, canvas.y0, canvas.x1, canvas.y1, rgb);
    };
    ASSERT_NO_FATAL_FAILURE(drop_and_link(dg_module_type::clouds, {287, 600}, {{137, 469}, {317, 469}}, {{47, 739}}));
    const wxImage clouded = kept_screenshot(home / "clouds_page.png");
    EXPECT_GT(on_canvas(clouded, teal), on_canvas(proportional, teal) + 2000) << "the SID79 triangles are painted";
    EXPECT_GT(on_canvas(clouded, red), on_canvas(proportional, red)) << "the SID74 squares are painted";

    // The clouds' window: the second input's symbol, in the second row of
    // the symbol grid, made a cross (the sixth entry of the cell's list);
    // OK draws crosses in place of the triangles.
    const screen_box clouds = open_module_dialog(287, 600, "^Parameters of module Clouds$");
    ASSERT_GT(clouds.width, 0);
    keep_screen(home / "clouds_window.png");
    ASSERT_NO_FATAL_FAILURE(choose_in_grid_list(clouds, clouds_second_symbol_x, clouds_second_symbol_y, 5));
    keep_screen(home / "clouds_cross_chosen.png");
    click_module_ok(clouds);
    ASSERT_TRUE(wait_gone("^Parameters of module"));
    (void)settled(20s);
    const wxImage crosses = kept_screenshot(home / "clouds_crosses_page.png");
    const int crosses_before = cross_centres(clouded, canvas, teal, 4);
    const int crosses_after = cross_centres(crosses, canvas, teal, 4);
    std::fprintf(stderr, "cross centres: %d before, %d after\n", crosses_before, crosses_after);
    EXPECT_GT(crosses_after, 100) << "the SID79 symbols are not crosses";
    EXPECT_LT(crosses_before * 10, crosses_after);
    EXPECT_GT(on_canvas(crosses, red), on_canvas(proportional, red)) << "the SID74 squares stay";
    const page_match clouds_page = pane_against_page_export(crosses, work + "/clouds.png", 707);
    EXPECT_LT(clouds_page.page, page_tolerance) << "the pane does not show its raster export";
    // Thin crosses have few inner pixels, and the clouds scatter their
    // symbols at random, anew at each computation: how far the page
    // without its teal and the page with red and blue swapped lie from it
    // changes from run to run (1.6 to 3.7 % and 5.0 to 10.1 % seen, the
    // map narrower beside the two legends side by side). Either fault is
    // still caught by the comparison above.
    EXPECT_GT(clouds_page.blank_map, page_tolerance);
    EXPECT_GT(clouds_page.wrong_colours, 3 * page_tolerance);

    click(18, 12);  // File
    (void)settled(5s);
    click(45, 264);  // Quit
    (void)settled(10s);
    if (has_window("^Message$|^Question$|[Ss]ave")) xdotool("key alt+n");
    EXPECT_TRUE(program.ended_within(60s));
}

// Histograms from the displayers' library, linked by right-drags data ->
// Histograms ->
// Displaying: one bar per country, both legends on the page; their window
// turns the bars horizontal, and the pane shows what the page setup
// exports.
TEST(ProgramRoad, PopulationBarsDraggedOntoTheWorld) {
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
    const std::string pdf = maps + "/bars.pdf", png = maps + "/bars.png";
    with_font_catalogue(home);
    started_program program(home);
    ASSERT_TRUE(wait_window("^Ostrel"));
    (void)settled(10s);
    ASSERT_NO_FATAL_FAILURE(drop_world_and_join_population(maps));

    ASSERT_TRUE(drop_from_library(dg_module_type::histograms, 250, 520)) << "no histograms on the diagram";
    (void)settled(5s);
    drag(3, 107, 428, 252, 522);
    (void)settled(5s);
    drag(3, 252, 522, 46, 668);
    (void)settled(10s);
    ASSERT_NO_FATAL_FAILURE(title_and_scale_bar("World population"));
    (void)settled(10s);

    const wxImage shot = kept_screenshot(home / "bars_page.png");
    const canvas_area canvas = canvas_of(shot);
    ASSERT_LT(canvas.x0 + 500, canvas.x1) << "no white canvas at the map pane's place";
    const std::array<int, 3> red{235, 0, 0};
    EXPECT_GT(pixels_of(shot, canvas.x0, canvas.y0, canvas.x1, canvas.y1, red), 200) << "the bars are painted";

    // The histograms' window: "Horizontal", the first line of its first
    // page, ticked; OK recomputes the bars lying down.
    const screen_box bars = open_module_dialog(252, 522, "^Parameters of module");
    ASSERT_GT(bars.width, 0);
    click_in(bars, 185, 52);
    pause_for(500ms);
    (void)kept_screenshot(home / "bars_window_ticked.png");
    click_module_ok(bars);
    ASSERT_TRUE(wait_gone("^Parameters of module"));
    (void)settled(10s);
    const wxImage lying = kept_screenshot(home / "bars_horizontal_page.png");
    EXPECT_GT(pixels_of(lying, canvas.x0, canvas.y0, canvas.x1, canvas.y1, red), 200) << "the bars are painted";
    EXPECT_NE(pixels_of(lying, canvas.x0, canvas.y0, canvas.x1, canvas.y1, red),
              pixels_of(shot, canvas.x0, canvas.y0, canvas.x1, canvas.y1, red))
        << "the bars were not drawn again";

    ASSERT_NO_FATAL_FAILURE(export_page(pdf, 0));
    ASSERT_NO_FATAL_FAILURE(export_page(png, 2));
    // Both legends: the proportional bars' values (China's 1 338 612 970
    // people and 0.625 of them, rounded to the digits they need) and the
    // input's name.
    const std::string text = run("pdftotext -layout '" + pdf + "' -").out;
    for (const char* wanted : {"World population", "Histograms", "pop_est", "1 340 000 000", "837 000 000"})
        EXPECT_NE(text.find(wanted), std::string::npos) << wanted << " in: " << text;
    wxImage exported(wxString::FromUTF8(png), wxBITMAP_TYPE_PNG);
    keep_shot(png);
    const content_box on_screen = content_of(lying, canvas.x0, canvas.y0, canvas.x1, canvas.y1);
    const double page = page_difference(lying, on_screen, exported, content_of(exported));
    std::fprintf(stderr, "screen against export: %.4f\n", page);
    EXPECT_LT(page, page_tolerance) << "the pane does not show its raster export";

    click(18, 12);  // File
    (void)settled(5s);
    click(45, 264);  // Quit
    (void)settled(10s);
    if (has_window("^Message$|^Question$|[Ss]ave")) xdotool("key alt+n");
    EXPECT_TRUE(program.ended_within(60s));
}

// The button of the flow window's ramps' list (the first of the colour
// page's lists under the strip), from the window's top left corner.
constexpr int flow_ramps_x = 404;
constexpr int flow_ramps_y = 181;

// Where the road drops the vectors, and where the "Average vector" box of
// their window's first page lies from the window's top left corner; the
// height of the page setup's buttons with the flows and the vectors.
constexpr int vectors_x = 310;
constexpr int vectors_y = 600;
constexpr int vectors_average_x = 215;
constexpr int vectors_average_y = 138;
constexpr int vectors_export_buttons = 707;

// A committed document (the counties, the flows between touching
// counties as a matrix, their 5 Jenks classes, the counties' points with
// the same matrix, Displaying) opened on the command line; Flow dragged
// from the displayers' library and linked by right-drags from the
// classification and to Displaying. The pane shows
// the arrows with both legends. The flow window, opened from its icon,
// takes "Blue palette" on its colour page: OK paints the arrows in blues,
// and the page on the pane's canvas is its raster export. Then Vectors
// dragged from the displayers' library and linked from the points' matrix
// and to Displaying draw arrows; their window takes "Average vector": OK
// draws the mean arrows, and the pane is again the page's raster export.
TEST(ProgramRoad, FlowsBetweenTouchingCountiesDraggedOntoTheirDocument) {
    for (const char* tool : {"Xvfb", "xdotool", "import"})
        if (!run(std::string("command -v ") + tool).ok) GTEST_SKIP() << tool << " is not installed";
    private_display display;
    ASSERT_FALSE(display.name().empty());
    display.use();

    // The document names its files relative to the working folder, made
    // here before the first start as the first start would make it.
    scratch_folder home;
    const std::string folder = home / "venmark/tq_5.6/samples";
    std::filesystem::create_directories(folder);
    flows_road::copy_flow_files(folder);
    std::filesystem::copy_file(ostrel_test::fixture_path("program/flows_road.tq"), folder + "/flows_road.tq");
    const std::string png = folder + "/flows.png";
    with_font_catalogue(home);
    started_program program(home, {"flows_road.tq"}, OSTREL_PROGRAM, folder);
    ASSERT_TRUE(wait_window("^Ostrel : .*flows_road.tq$"));
    (void)settled(10s);
    keep_screen(home / "flows_opened.png");
    // Displaying has no representation yet: it says so, and no is the
    // answer.
    if (has_window("^Message$")) {
        xdotool("windowfocus --sync " + windows_named("^Message$").front());
        xdotool("key Escape");
        ASSERT_TRUE(wait_gone("^Message$"));
        (void)settled(5s);
    }

    // Flow from the displayers' library, beside Displaying; linked from the flows' values and their
    // classes, and to Displaying.
    ASSERT_TRUE(drop_from_library(dg_module_type::flows, 250, 560)) << "no flows on the diagram";
    (void)settled(5s);
    drag(3, 107, 428, 252, 562);
    (void)settled(5s);
    drag(3, 216, 439, 252, 562);
    (void)settled(5s);
    drag(3, 252, 562, 47, 668);
    (void)settled(20s);

    const wxImage shot = kept_screenshot(home / "flows_page.png");
    const canvas_area canvas = canvas_of(shot);
    ASSERT_LT(canvas.x0 + 500, canvas.x1) << "no white canvas at the map pane's place";
    // The classes' colours (a ramp from the values' first two fills, the
    // palette the module had before its classes came): strongly coloured
    // pixels, where the counties' outlines alone are black and white.
    int coloured = 0;
    for (int y = canvas.y0; y < canvas.y1; ++y)
        for (int x = canvas.x0; x < canvas.x1; ++x) {
            const int r = shot.GetRed(x, y), g = shot.GetGreen(x, y), b = shot.GetBlue(x, y);
            coloured += std::max({r, g, b}) - std::min({r, g, b}) > 100;
        }
    EXPECT_GT(coloured, 5000) << "the arrows and their class legend are painted";
    // Blue pixels on the canvas: strongly blue, more than red or green.
    const auto blues = [&](const wxImage& image) {
        int n = 0;
        for (int y = canvas.y0; y < canvas.y1; ++y)
            for (int x = canvas.x0; x < canvas.x1; ++x)
                n += image.GetBlue(x, y) > std::max(image.GetRed(x, y), image.GetGreen(x, y)) + 60;
        return n;
    };
    const int blue_before = blues(shot);

    // The flow window: its colour page, the second title of its page list,
    // chosen with the keyboard once the list is clicked (again while the
    // page has not shown). The window keeps one size over its pages: the
    // page has shown when much of the window changed, more than the list's
    // highlight moving.
    const screen_box opened = open_module_dialog(252, 562, "^Parameters of module Flow$");
    ASSERT_GT(opened.width, 0);
    const wxImage first_page = screen_picture();
    ASSERT_TRUE(first_page.IsOk());
    const wxRect window_area =
        wxRect(opened.x, opened.y, opened.width, opened.height).Intersect(wxRect(first_page.GetSize()));
    const auto page_shown = [&] {
        const wxImage now = screen_picture();
        return now.IsOk() && differing_share(first_page.GetSubImage(window_area), now.GetSubImage(window_area)) > 0.05;
    };
    ASSERT_TRUE(done_until(
        [&] {
            click_in(opened, 40, 35);
            (void)settled(5s);
            press_down(1);
        },
        page_shown))
        << "the colour page did not show";
    (void)settled(3s);
    const screen_box colours = box_of("^Parameters of module Flow$");
    ASSERT_GT(colours.width, 0);
    keep_screen(home / "flows_colour_page.png");
    // The ramps' list opens as a window of the program over it; its
    // entries are worked with the keyboard ("Blue palette" is the second).
    ASSERT_NO_FATAL_FAILURE(choose_in_popup_list([&] { click_in(colours, flow_ramps_x, flow_ramps_y); }, 1,
                                                 "the ramps' list", home / "flows_ramps_list.png"));
    keep_screen(home / "flows_blue_chosen.png");
    click_module_ok(box_of("^Parameters of module Flow$"));
    ASSERT_TRUE(wait_gone("^Parameters of module"));
    ASSERT_TRUE(came_before_rest(
        [&] { return blues(kept_screenshot(home / "flows_recoloured.png")) > blue_before + 2000; }, rest_without_it))
        << "the arrows were not painted in blues";
    (void)settled(5s);
    const wxImage blue = kept_screenshot(home / "flows_blue_page.png");

    ASSERT_NO_FATAL_FAILURE(export_page(png, 2, 661));
    wxImage exported(wxString::FromUTF8(png), wxBITMAP_TYPE_PNG);
    keep_shot(png);
    const content_box on_screen = content_of(blue, canvas.x0, canvas.y0, canvas.x1, canvas.y1);
    wxImage marks = blue.Copy();
    const double page = page_difference(blue, on_screen, exported, content_of(exported), &marks);
    if (const char* shots = std::getenv("OSTREL_SHOTS"))
        (void)marks.SaveFile(wxString::FromUTF8(std::string(shots) + "/flows_differences.png"), wxBITMAP_TYPE_PNG);
    std::fprintf(stderr, "screen against export: %.4f\n", page);
    EXPECT_LT(page, page_tolerance) << "the pane does not show its raster export";

    // Vectors from the displayers' library, under the counties' points and
    // their flows (at (307, 369) and (307, 499)); linked from those flows
    // and to Displaying: arrows join the flows on the page.
    const auto canvas_part = [&](const wxImage& image) {
        return image.GetSubImage(wxRect(canvas.x0, canvas.y0, canvas.x1 - canvas.x0, canvas.y1 - canvas.y0));
    };
    const auto pane_changed_from = [&](const wxImage& from, const std::string& name) {
        return [&from, &canvas_part, name, &home] {
            return differing_share(canvas_part(from), canvas_part(kept_screenshot(home / name))) > 0.002;
        };
    };
    ASSERT_TRUE(drop_from_library(dg_module_type::vectors, vectors_x, vectors_y)) << "no Vectors on the diagram";
    drag(3, 307, 499, vectors_x + 2, vectors_y + 2);
    (void)settled(5s);
    drag(3, vectors_x + 2, vectors_y + 2, 47, 668);
    ASSERT_TRUE(came_before_rest(pane_changed_from(blue, "vectors_waiting.png"), rest_without_it))
        << "no arrows came on the page";
    (void)settled(10s);
    const wxImage arrows = kept_screenshot(home / "vectors_page.png");

    // Its window: "Average vector", on its first page, ticked; OK draws one
    // mean arrow per county instead.
    const screen_box window = open_module_dialog(vectors_x, vectors_y, "^Parameters of module Vectors$");
    ASSERT_GT(window.width, 0);
    keep_screen(home / "vectors_window.png");
    click_in(window, vectors_average_x, vectors_average_y);
    (void)settled(3s);
    keep_screen(home / "vectors_average_ticked.png");
    click_module_ok(window);
    ASSERT_TRUE(wait_gone("^Parameters of module"));
    ASSERT_TRUE(came_before_rest(pane_changed_from(arrows, "vectors_recomputing.png"), rest_without_it))
        << "the mean arrows did not replace the arrows";
    (void)settled(5s);
    const wxImage means = kept_screenshot(home / "vectors_average_page.png");

    ASSERT_NO_FATAL_FAILURE(expect_page_is_export(means, canvas, folder + "/vectors.png", vectors_export_buttons));

    click(18, 12);  // File
    (void)settled(5s);
    click(45, 264);  // Quit
    (void)settled(10s);
    if (has_window("^Message$|^Question$|[Ss]ave")) xdotool("key alt+n");
    EXPECT_TRUE(program.ended_within(60s));
}
