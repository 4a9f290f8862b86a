// The roads of the spatial family, driven with the pointer and keys on a
// virtual display of their own: the counties outside a few zones, then the
// counties drawn to a few poles (and the committed document they open,
// written by the application's own saver), the trade areas of the same
// poles and the sectors grown from them, then, over three columns, their
// boxes and whiskers reordered and the column that wins in each county.
#include <gtest/gtest.h>
#include <wx/image.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/document/document_file.h"
#include "app/document/document_group.h"
#include "base/io/path.h"
#include "base/text/error.h"
#include "base/text/messages.h"
#include "base/tree/data_tree.h"
#include "engine/group/mod_group.h"
#include "geometry/viewmodel/view_model.h"
#include "modules/area/page/mod_export.h"
#include "modules/input/dat/mod_dat.h"
#include "modules/input/map/mod_map.h"
#include "modules/spatial/poles/mod_polar.h"
#include "modules/spatial/poles/mod_select.h"
#include "tests/program/document_fixture.h"
#include "tests/program/road_support.h"

using namespace program_test;
using namespace road_test;

namespace poles_road {

constexpr const char* poles_document = "nc_poles.tq";

// The files the poles' document names, copied into the folder: the
// counties and their births.
void copy_pole_files(const std::string& folder) {
    for (const char* extension : {".shp", ".shx", ".dbf", ".prj"})
        copy_fixture(std::string("shapefile/nc") + extension, folder, std::string("nc") + extension);
    copy_fixture("modules/area/nc_births.txt", folder, "nc_births.txt");
}

// The poles document opened through File > Open (in a frame of its own,
// over the first); its poles selection's window: Ashe, Alleghany and Surry
// ticked under the two poles, OK: the counties around them take their
// classes. The polarisation's window: qualitative data, OK; the pane's
// page is its raster export. Then a poles selection without parent
// dropped beside: its window opens on "Click on map", "Add a point by
// clicking on the map", a click in Wake County, an identifier typed, OK:
// a row comes in its list of points.
void poles_from_the_document(const scratch_folder& home, const std::string& maps) {
    std::filesystem::copy_file(ostrel_test::fixture_path(std::string("program/") + poles_document),
                               maps + "/" + poles_document);
    ASSERT_NO_FATAL_FAILURE(choose_in_file_chooser(
        [] {
            click(18, 12);  // File
            (void)settled(5s);
            xdotool("key Down Down Down Return");
        },
        maps + "/" + poles_document));
    ASSERT_TRUE(wait_window("nc_poles\\.tq$")) << "the frame shows the document";
    (void)settled(20s);
    ASSERT_FALSE(has_window("could not be computed")) << "the document computes";
    // Ashe's fill, only in the legend while it is no pole.
    const std::array<int, 3> ashe_red{235, 0, 0};
    const auto ashe_on_canvas = [&](const std::string& file) {
        const wxImage shot = kept_screenshot(file);
        const canvas_area canvas = canvas_of(shot);
        return pixels_of(shot, canvas.x0, canvas.y0, canvas.x1, canvas.y1, ashe_red);
    };
    const int ashe_before = ashe_on_canvas(home / "poles_opened.png");

    // The document's icons (diagram places + (17, 339)): the counties (47,
    // 369), the poles selection (157, 369), the polarisation (107, 539).
    const screen_box selection = open_module_dialog(157, 369, "^Parameters of module Poles selection$");
    ASSERT_GT(selection.width, 0);
    // The list's rows, 23 pixels apart: the two poles ticked, then the
    // counties in map order.
    for (const int row : {2, 3, 4}) click_in(selection, 19, 166 + 23 * row);
    (void)settled(5s);
    keep_screen(home / "poles_ticked.png");
    click_module_ok(selection);
    ASSERT_TRUE(wait_gone("^Parameters of module"));
    ASSERT_TRUE(
        came_before_rest([&] { return ashe_on_canvas(home / "poles_five.png") > ashe_before + 200; }, rest_without_it))
        << "Ashe is no pole on the page";

    const screen_box polar = open_module_dialog(107, 539, "^Parameters of module Polarization$");
    ASSERT_GT(polar.width, 0);
    click_in(polar, 18, 84);  // Qualitative data
    (void)settled(3s);
    keep_screen(home / "poles_polar.png");
    click_module_ok(polar);
    ASSERT_TRUE(wait_gone("^Parameters of module"));
    (void)settled(20s);
    const std::string png = maps + "/poles.png";
    const wxImage shot = kept_screenshot(home / "poles_page.png");
    const canvas_area canvas = canvas_of(shot);
    ASSERT_LT(canvas.x0 + 500, canvas.x1) << "no white canvas at the map pane's place";
    const content_box on_screen = content_of(shot, canvas.x0, canvas.y0, canvas.x1, canvas.y1);
    ASSERT_NO_FATAL_FAILURE(export_page(png, 2, 661));  // four layers
    const wxImage exported(wxString::FromUTF8(png), wxBITMAP_TYPE_PNG);
    keep_shot(png);
    ASSERT_TRUE(exported.IsOk());
    const double difference = page_difference(shot, on_screen, exported, content_of(exported));
    std::fprintf(stderr, "screen against export: %.4f\n", difference);
    EXPECT_LT(difference, page_tolerance) << "the pane does not show its raster export";

    // A poles selection without parent, right of the polarisation.
    // On a loaded machine the toolkit may miss the drag's start: the drop
    // is made again while no icon came.
    ASSERT_TRUE(drop_from_library(dg_module_type::pole_selection, 330, 560)) << "no second poles selection";
    const screen_box points = open_module_dialog(332, 561, "^Parameters of module Poles selection 2$");
    ASSERT_GT(points.width, 0);
    // Its list of points, between the search field and the count; the
    // window may stand partly left of the screen once beside the map.
    const auto points_list = [](const screen_box& dialog, const std::string& file) {
        return kept_screenshot(file).GetSubImage(wxRect(std::max(0, dialog.x + 10), dialog.y + 195, 300, 185));
    };
    const wxImage no_point = points_list(points, home / "poles_points.png");
    click_in(points, 140, 145);  // Add a point by clicking on the map
    (void)settled(5s);
    click(1100, 380);  // in Wake County
    ASSERT_TRUE(wait_window("^Add a point$"));
    (void)settled(3s);
    const screen_box add = box_of("^Add a point$");
    ASSERT_GT(add.width, 0);
    xdotool("type --delay 20 'P1'");  // the identifier, which has the keyboard
    (void)settled(2s);
    keep_screen(home / "poles_add.png");
    click_in(add, 256, 178);  // OK
    ASSERT_TRUE(wait_gone("^Add a point$"));
    (void)settled(5s);
    // Without a window manager the frame stays over the window once the
    // point's dialog has ended: raised, as a window manager keeps it.
    const std::vector<std::string> windows = windows_named("^Parameters of module Poles selection 2$");
    ASSERT_FALSE(windows.empty());
    xdotool("windowraise " + windows.front());
    (void)settled(3s);
    const screen_box moved = box_of_window(windows.front());
    ASSERT_GT(moved.width, 0);
    const double changed = differing_share(no_point, points_list(moved, home / "poles_added.png"));
    std::fprintf(stderr, "list of points changed: %.4f\n", changed);
    EXPECT_GT(changed, 0.005) << "no row in the list of points";
    click_module_ok(moved);
    ASSERT_TRUE(wait_gone("^Parameters of module"));
    (void)settled(10s);
}

}  // namespace poles_road

namespace pole_areas_road {

// The diagram's icons of the poles' document (its places + (17, 339)).
constexpr library_place poles_icon{157, 369}, weights_icon{157, 459}, births_icon{267, 369}, page_icon{47, 719};

// The map pane's canvas on a screenshot.
wxImage canvas_part(const wxImage& shot, const canvas_area& canvas) {
    return shot.GetSubImage(wxRect(canvas.x0, canvas.y0, canvas.x1 - canvas.x0, canvas.y1 - canvas.y0));
}

// A Filling from the displayers' library at `at`, linked from the module at
// `from` and into the Displaying: the canvas changes, and the page on it is
// its raster export (the page setup's Export button `buttons_from_top`
// down its dialog).
void filled_into_the_page(const scratch_folder& home, const std::string& maps, const std::string& name,
                          library_place from, library_place at, int buttons_from_top) {
    const wxImage unfilled = kept_screenshot(home / (name + "_unfilled.png"));
    const canvas_area before = canvas_of(unfilled);
    ASSERT_LT(before.x0 + 500, before.x1) << "no white canvas at the map pane's place";
    ASSERT_NO_FATAL_FAILURE(drop_and_link(dg_module_type::fill, at, {from}, {page_icon}));
    wxImage page;
    canvas_area canvas{};
    const auto filled = [&] {
        page = kept_screenshot(home / (name + "_page.png"));
        canvas = canvas_of(page);
        return canvas.x0 == before.x0 && canvas.y0 == before.y0 && canvas.x1 == before.x1 && canvas.y1 == before.y1 &&
               differing_share(canvas_part(unfilled, before), canvas_part(page, canvas)) > 0.05;
    };
    EXPECT_TRUE(came_before_rest(filled, rest_without_it)) << "the " << name << " fill is not on the pane";
    ASSERT_LT(canvas.x0 + 500, canvas.x1) << "no white canvas at the map pane's place";
    ASSERT_NO_FATAL_FAILURE(expect_page_is_export(page, canvas, maps + "/" + name + ".png", buttons_from_top));
}

// The Apply button of a module's parameters dialog, third of the buttons
// at its lower right corner: the module computes, the dialog stays.
void click_module_apply(const screen_box& dialog) {
    click(dialog.x + dialog.width - 86, dialog.y + dialog.height - 15);
}

// "Trade area" dragged from the operators' library and linked from the
// poles' weights, then from the counties' births; its window: radius 1,
// grouped areas with qualitative data, Apply; "Export data table" writes
// the shares, one line per county under the five poles' labels, the totals
// last without end of line; OK. Filled into the page.
void trade_areas(const scratch_folder& home, const std::string& maps) {
    const library_place at{267, 459};  // right of the weights, under the births
    ASSERT_NO_FATAL_FAILURE(drop_and_link(dg_module_type::trade_areas, at, {weights_icon, births_icon}, {}));
    const screen_box trade = open_module_dialog(at.x, at.y, "^Parameters of module Trade area$");
    ASSERT_GT(trade.width, 0);
    click_in(trade, 107, 159, 3);  // the radius
    xdotool("key ctrl+a");
    xdotool("type --delay 20 '1'");
    click_in(trade, 17, 364);  // Grouped area map with qualitative data
    keep_screen(home / "trade_dialog.png");
    click_module_apply(trade);
    (void)settled(10s);
    ASSERT_FALSE(has_window("could not be computed")) << "the trade areas compute";

    const std::string table = maps + "/shares.txt";
    ASSERT_NO_FATAL_FAILURE(choose_in_file_chooser([&] { click_in(trade, 77, 425); }, table));  // Export data table
    ASSERT_TRUE(wait_file(table));
    click_module_ok(trade);
    ASSERT_TRUE(wait_gone("^Parameters of module"));
    (void)settled(10s);
    std::ifstream in(table, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> lines;
    for (std::size_t from = 0;;) {
        const std::size_t end = text.find("\r\n", from);
        lines.push_back(text.substr(from, end == std::string::npos ? std::string::npos : end - from));
        if (end == std::string::npos) break;
        from = end + 2;
    }
    ASSERT_EQ(lines.size(), 102u) << "the poles, a line per county, the totals";
    EXPECT_NE(text.back(), '\n') << "the totals end the file";
    EXPECT_EQ(std::count(lines[0].begin(), lines[0].end(), '\t'), 6) << lines[0];
    EXPECT_NE(lines[0].find("\t37119-Mecklenburg\t"), std::string::npos) << lines[0];
    EXPECT_EQ(std::count(lines[101].begin(), lines[101].end(), '\t'), 5) << lines[101];
    EXPECT_NE(text.find("----"), std::string::npos) << "counties out of a pole's reach";

    ASSERT_NO_FATAL_FAILURE(filled_into_the_page(home, maps, "trade_areas", at, {200, 800}, 707));  // six layers
}

// "Sector grouping" dragged from the operators' library and linked from the
// poles and from the counties' births; its window: balancing, Apply: the
// report tells five groups; OK. Filled into the page.
void sectors(const scratch_folder& home, const std::string& maps) {
    const library_place at{332, 660};  // under the second poles selection
    ASSERT_NO_FATAL_FAILURE(drop_and_link(dg_module_type::sector_grouping, at, {poles_icon, births_icon}, {}));
    const screen_box grouping = open_module_dialog(at.x, at.y, "^Parameters of module Sector grouping$");
    ASSERT_GT(grouping.width, 0);
    click_in(grouping, 16, 84);  // Balancing
    click_module_apply(grouping);
    (void)settled(10s);
    ASSERT_FALSE(has_window("could not be computed")) << "the sectors compute";
    keep_screen(home / "sectors_report.png");
    click_in(grouping, 100, grouping.height - 80);  // the report
    xdotool("key ctrl+a ctrl+c");
    (void)settled(2s);
    const std::string report = run("xclip -o -selection clipboard").out;
    std::size_t groups = 0;
    for (std::size_t at_group = report.find("Group '"); at_group != std::string::npos;
         at_group = report.find("Group '", at_group + 1))
        ++groups;
    EXPECT_EQ(groups, 5u) << report;
    click_module_ok(grouping);
    ASSERT_TRUE(wait_gone("^Parameters of module"));
    (void)settled(10s);

    ASSERT_NO_FATAL_FAILURE(filled_into_the_page(home, maps, "sectors", at, {332, 800}, 753));  // eight layers
}

}  // namespace pole_areas_road

namespace winner_road {

// The three columns' document (BIR74, SID74 and NWBIR74 over the counties)
// opened through File > Open in a frame of its own.
void three_columns_opened(const std::string& maps) {
    ASSERT_NO_FATAL_FAILURE(choose_in_file_chooser(
        [] {
            click(18, 12);  // File
            (void)settled(5s);
            xdotool("key Down Down Down Return");
        },
        maps + "/nc_three.tq"));
    ASSERT_TRUE(wait_window("nc_three\\.tq$")) << "the frame shows the document";
    (void)settled(10s);
    ASSERT_FALSE(has_window("could not be computed")) << "the document computes";
}

// The middles of the data names' lines in the box window's drawing, from
// the top (the box beside each), found in the column of the names: runs of
// rows holding a dark pixel.
std::vector<int> box_rows(const wxImage& shot, const screen_box& window) {
    std::vector<int> middles;
    int run_start = -1;
    for (int y = window.y + 60; y <= window.y + 150; ++y) {
        bool dark = false;
        for (int x = window.x + 230; x < window.x + 290 && !dark; ++x)
            dark = shot.GetRed(x, y) < 128 && shot.GetGreen(x, y) < 128 && shot.GetBlue(x, y) < 128;
        if (dark && run_start < 0) run_start = y;
        if (!dark && run_start >= 0) {
            middles.push_back((run_start + y - 1) / 2);
            run_start = -1;
        }
    }
    return middles;
}

// "Box & Whiskers" dragged from the operators' library, right of the data
// modules, and linked from the three; its window shows a box per column in
// the list's order, BIR74 checked with its statistics. SID74's row dragged
// above BIR74's recomputes the module at once: the first two boxes trade
// places, and BIR74 keeps its check and its statistics where it now
// stands. OK.
void boxes_reordered(const scratch_folder& home) {
    // The data modules at the document's places + (17, 339).
    const library_place at{290, 400};
    ASSERT_NO_FATAL_FAILURE(drop_and_link(dg_module_type::box_whiskers, at, {{77, 449}, {77, 539}, {77, 629}}, {}));
    const screen_box boxes = open_module_dialog(at.x, at.y, "^Parameters of module Box & Whiskers$");
    ASSERT_GT(boxes.width, 0);
    const wxImage loaded = kept_screenshot(home / "boxes_loaded.png");
    const std::vector<int> rows = box_rows(loaded, boxes);
    ASSERT_EQ(rows.size(), 3u) << "a box per column";
    // A box's band across the drawing, and the statistics text.
    const auto band = [&](const wxImage& shot, int middle) {
        return shot.GetSubImage(wxRect(boxes.x + 5, middle - 9, 285, 19));
    };
    const auto statistics = [&](const wxImage& shot) {
        return shot.GetSubImage(wxRect(boxes.x + 306, boxes.y + 186, 196, 96));
    };
    // The list's rows, 23 pixels apart: SID74's dropped on BIR74's upper
    // half. The rows move at the drop, before the run: on a loaded machine
    // the toolkit may miss the drag's start, and the drag is made again
    // while the list looks as it did.
    const wxRect list(boxes.x + 306, boxes.y + 80, 196, 70);
    for (int attempt = 0; attempt < 3; ++attempt) {
        drag(1, boxes.x + 353, boxes.y + 113, boxes.x + 353, boxes.y + 84);
        (void)settled(5s);
        if (differing_share(loaded.GetSubImage(list), screen_picture().GetSubImage(list)) > 0.01) break;
    }
    wxImage moved;
    const auto boxes_moved = [&] {
        moved = kept_screenshot(home / "boxes_reordered.png");
        return differing_share(band(loaded, rows[0]), band(moved, rows[0])) > 0.02;
    };
    EXPECT_TRUE(came_before_rest(boxes_moved, rest_without_it)) << "the boxes did not change";
    (void)settled(10s);
    moved = kept_screenshot(home / "boxes_reordered.png");
    ASSERT_EQ(box_rows(moved, boxes), rows);
    const double first = differing_share(band(loaded, rows[1]), band(moved, rows[0]));
    const double second = differing_share(band(loaded, rows[0]), band(moved, rows[1]));
    const double third = differing_share(band(loaded, rows[2]), band(moved, rows[2]));
    const double text = differing_share(statistics(loaded), statistics(moved));
    std::fprintf(stderr, "boxes against the first order's: %.4f %.4f %.4f, statistics %.4f\n", first, second, third,
                 text);
    EXPECT_LT(std::max({first, second, third}), 0.01) << "SID74's box, then BIR74's, then NWBIR74's";
    EXPECT_LT(text, 0.001) << "BIR74's statistics stay shown";
    click_module_ok(boxes);
    ASSERT_TRUE(wait_gone("^Parameters of module"));
    (void)settled(10s);
}

// "Winner" dragged from the operators' library and linked from the three
// data modules, a Filling from the displayers' library linked from it and
// a Displaying from the diagram's palette linked from the filling. The
// pane shows the winner's class; the page on the pane's canvas is its
// raster export.
void winners_filled(const scratch_folder& home, const std::string& maps) {
    // The data modules at the document's places + (17, 339).
    ASSERT_TRUE(drop_from_library(dg_module_type::winner, 260, 540)) << "no Winner on the diagram";
    (void)settled(5s);
    for (const int y : {449, 539, 629}) {
        drag(3, 77, y, 260, 540);
        (void)settled(5s);
    }
    ASSERT_TRUE(drop_from_library(dg_module_type::fill, 330, 760)) << "no fill on the diagram";
    (void)settled(5s);
    drag(3, 260, 540, 330, 760);
    (void)settled(5s);
    ASSERT_TRUE(drop_from_library(palette_displaying, 150, 860)) << "no Displaying on the diagram";
    (void)settled(5s);
    drag(3, 330, 760, 150, 860);
    keep_screen(home / "winner_linked.png");
    // Every county's births outnumber its deaths and its non-white births:
    // BIR74 wins everywhere, the first class.
    const std::array<int, 3> first_class{235, 0, 0};
    wxImage page;
    canvas_area canvas{};
    const auto classes_shown = [&] {
        page = kept_screenshot(home / "winner_page.png");
        canvas = canvas_of(page);
        return canvas.x0 + 500 < canvas.x1 &&
               pixels_of(page, canvas.x0, canvas.y0, canvas.x1, canvas.y1, first_class) > 300;
    };
    EXPECT_TRUE(came_before_rest(classes_shown, rest_without_it)) << "the winners' colours on the pane";
    ASSERT_LT(canvas.x0 + 500, canvas.x1) << "no white canvas at the map pane's place";
    ASSERT_NO_FATAL_FAILURE(expect_page_is_export(page, canvas, maps + "/winners.png", 661));  // four layers
}

// The three columns' document opened, their boxes reordered, then the
// winner filled.
void three_columns(const scratch_folder& home, const std::string& maps) {
    ASSERT_NO_FATAL_FAILURE(three_columns_opened(maps));
    EXPECT_NO_FATAL_FAILURE(boxes_reordered(home));
    EXPECT_NO_FATAL_FAILURE(winners_filled(home, maps));
}

}  // namespace winner_road

// Writes tests/fixtures/program/nc_poles.tq with the application's own
// saver (run once with OSTREL_WRITE_FIXTURES=1): the counties, a poles
// selection over them (Mecklenburg and Wake, as points at their
// centroids; the filling was made while Ashe, Alleghany and Surry were
// poles too, so its class names hold their five names), the poles' births
// of 1974 joined to the poles' map as their weights, the polarisation of the counties by those poles in qualitative
// form (classes by the poles' names), filled, on one Displaying page; and
// the counties' births of 1974, right of the poles selection, for the
// trade areas and the sectors. Its files are named relative ("nc.shp",
// "nc_births.txt").
TEST(ProgramDocumentFixture, PolesDocumentWrittenByTheApplicationsSaver) {
    using namespace poles_road;
    if (!fixture_writing_asked())
        GTEST_SKIP() << "set OSTREL_WRITE_FIXTURES=1 to write tests/fixtures/program/" << poles_document;
    fixture_document made_document(copy_pole_files);
    tq_document_group& document = made_document.document;
    ASSERT_TRUE(document.valid());
    auto model = [&](dg_family family, dg_module_type type) { return made_document.model(family, type); };
    auto* counties = dynamic_cast<tq_mod_map*>(model(dg_family::map, dg_module_type::none));
    auto* poles = dynamic_cast<tq_mod_select*>(model(dg_family::processing, dg_module_type::pole_selection));
    auto* weights = dynamic_cast<tq_mod_dat*>(model(dg_family::data, dg_module_type::none));
    auto* polar = dynamic_cast<tq_mod_polar*>(model(dg_family::processing, dg_module_type::polarisation));
    dg_mod_gen* fill = model(dg_family::representation, dg_module_type::fill);
    auto* page = dynamic_cast<tq_mod_export*>(model(dg_family::page, dg_module_type::none));
    ASSERT_TRUE(counties && poles && weights && polar && fill && page);
    const kel_path* base = made_document.base.get();
    counties->set_path(native_path("nc.shp").get(), false, base);
    counties->id_column = 6;    // FIPS
    counties->name_column = 5;  // NAME
    // Ashe, Alleghany and Surry first with Mecklenburg and Wake: the
    // filling's list of class names, made at its first compute, keeps the
    // five.
    poles->set_poles({"37009", "37005", "37171", "37119", "37183"});
    poles->set_output_centroid(true);
    weights->set_output_type(dg_data_type::numeric);
    weights->set_file_path(native_path("nc_births.txt").get(), false, base);
    weights->link_to_file(true);
    weights->has_header = true;
    weights->column_nb = 2;  // BIR74
    ASSERT_TRUE(polar->set_output_type(10));
    ASSERT_TRUE(page->title_text.set_utf8("Counties drawn to their poles"));
    // The counties' births, the value the trade areas share and the sectors
    // balance.
    auto* births = dynamic_cast<tq_mod_dat*>(model(dg_family::data, dg_module_type::none));
    ASSERT_NE(births, nullptr);
    births->set_output_type(dg_data_type::numeric);
    births->set_file_path(native_path("nc_births.txt").get(), false, base);
    births->link_to_file(true);
    births->has_header = true;
    births->column_nb = 2;  // BIR74
    kel_string births_name("Births");
    ASSERT_TRUE(births->set_name(&births_name));

    dg_mod_gen* placed[] = {document.add_module_like(counties, {30, 30}),  document.add_module_like(poles, {140, 30}),
                            document.add_module_like(weights, {140, 120}), document.add_module_like(polar, {90, 200}),
                            document.add_module_like(fill, {90, 290}),     document.add_module_like(page, {30, 380}),
                            document.add_module_like(births, {250, 30})};
    for (dg_mod_gen* m : placed) ASSERT_NE(m, nullptr);
    ASSERT_TRUE(document.link(placed[0], placed[1]) && document.link(placed[1], placed[2]) &&
                document.link(placed[0], placed[3]) && document.link(placed[2], placed[3]) &&
                document.link(placed[3], placed[4]) && document.link(placed[4], placed[5]) &&
                document.link(placed[0], placed[6]));

    kel_view_model view;
    view.set_device_area(kel_bounds({0, 0, 0}, {800, 600, 0}));
    auto* displaying = dynamic_cast<tq_mod_export*>(placed[5]);
    ASSERT_NE(displaying, nullptr);
    displaying->set_view(&view);
    auto* chosen = dynamic_cast<tq_mod_select*>(placed[1]);
    auto* computed = dynamic_cast<tq_mod_polar*>(placed[3]);
    ASSERT_TRUE(chosen && computed);
    document.group()->run_all();
    EXPECT_EQ(computed->get_class_count(), 5);
    // Then Mecklenburg and Wake alone.
    chosen->set_poles({"37119", "37183"});
    document.group()->run_all();
    for (dg_mod_gen* m : placed) EXPECT_TRUE(m->is_done() && !m->has_failed()) << int(m->family());
    displaying->set_view(nullptr);
    EXPECT_EQ(computed->get_class_count(), 2);

    ASSERT_NO_FATAL_FAILURE(made_document.write(poles_document));
}

// A new user keeps the counties outside a few zones: the births document
// opened, a map of four zones (containers.shp, made with shapely) dropped
// on it, "Inclusion" dragged from the operators' library and linked from
// the zones (the container, first) and from the counties, Exclusion
// chosen, OK; the counties it keeps drawn by "Outlines" from the
// displayers' library into the Displaying module. The pane shows the
// births' classes with the kept counties' outlines; the page on the
// pane's canvas is its raster export. In the same run the counties drawn
// to a few poles (poles_road::poles_from_the_document), the trade areas
// and the sectors of those poles (pole_areas_road); then the three
// columns' document: their boxes, reordered by a drag in the box window's
// list, and the column that wins in each county (winner_road::three_columns).
TEST(ProgramRoad, CountiesOutsideTheZonesOutlinedOverTheBirths) {
    for (const char* tool : {"Xvfb", "xdotool", "import"})
        if (!run(std::string("command -v ") + tool).ok) GTEST_SKIP() << tool << " is not installed";
    const library_place inclusion_icon = library_icon(dg_module_type::inclusion);

    private_display display;
    ASSERT_FALSE(display.name().empty());
    display.use();
    // The document names its files relative to the working folder, where
    // they are put beside it.
    scratch_folder home;
    const std::string maps = home / ("venmark/tq_5.6/" + kel_message_utf8("pref_dir_name"));
    std::filesystem::create_directories(maps);
    std::filesystem::copy_file(ostrel_test::fixture_path("program/nc_road.tq"), maps + "/nc_road.tq");
    for (const char* ext : {".shp", ".shx", ".dbf", ".prj"})
        std::filesystem::copy_file(ostrel_test::fixture_path(std::string("shapefile/nc") + ext), maps + "/nc" + ext);
    std::filesystem::copy_file(ostrel_test::fixture_path("modules/area/nc_births.txt"), maps + "/nc_births.txt");
    for (const char* ext : {".shp", ".shx", ".dbf", ".prj", ".cpg"})
        std::filesystem::copy_file(ostrel_test::fixture_path(std::string("modules/spatial/containers") + ext),
                                   maps + "/containers" + ext);
    for (const char* name : {"nc_three.txt", "nc_three.tq"})
        std::filesystem::copy_file(ostrel_test::fixture_path(std::string("program/") + name), maps + "/" + name);
    const std::string png = maps + "/outside.png";
    with_font_catalogue(home);
    started_program program(home, {maps + "/nc_road.tq"}, OSTREL_PROGRAM, maps);
    ASSERT_TRUE(wait_window("^Ostrel : .*nc_road.tq$"));
    (void)settled(20s);
    keep_screen(home / "outside_start.png");

    // 1. The zones dropped under the births' diagram.
    ASSERT_NO_FATAL_FAILURE(drop_shapefile(maps + "/containers.shp"));

    // 2. The inclusion from the operators' library, right of the filling;
    // the zones (the container), then the counties, linked to it by
    // right-drags; the outlines, first of the displayers, under it, linked
    // from it and to the Displaying module.
    ASSERT_TRUE(drop_from_library(inclusion_icon, 330, 560)) << "no inclusion on the diagram";
    (void)settled(5s);
    drag(3, 203, 821, 330, 562);
    (void)settled(5s);
    drag(3, 47, 369, 330, 562);
    (void)settled(5s);
    ASSERT_TRUE(drop_from_library(dg_module_type::outlines, 330, 700)) << "no outlines on the diagram";
    (void)settled(5s);
    drag(3, 330, 562, 330, 702);
    (void)settled(5s);
    drag(3, 330, 702, 47, 668);
    (void)settled(10s);
    keep_screen(home / "outside_linked.png");

    // 3. The inclusion's window: Exclusion, OK.
    const screen_box inclusion = open_module_dialog(330, 562, "^Parameters of module Inclusion$");
    ASSERT_GT(inclusion.width, 0);
    click_in(inclusion, 104, 123);  // Exclusion
    (void)settled(5s);
    keep_screen(home / "outside_dialog.png");
    click_module_ok(inclusion);
    ASSERT_TRUE(wait_gone("^Parameters of module"));
    (void)settled(20s);

    // 4. The pane: the births' fills, the kept counties' black outlines;
    // the page on the canvas is its raster export.
    const wxImage shot = kept_screenshot(home / "outside_page.png");
    const canvas_area canvas = canvas_of(shot);
    ASSERT_LT(canvas.x0 + 500, canvas.x1) << "no white canvas at the map pane's place";
    const std::array<int, 3> black{0, 0, 0};
    EXPECT_GT(pixels_of(shot, canvas.x0, canvas.y0, canvas.x1, canvas.y1, black), 1000) << "the outlines are painted";
    const content_box on_screen = content_of(shot, canvas.x0, canvas.y0, canvas.x1, canvas.y1);
    ASSERT_NO_FATAL_FAILURE(export_page(png, 2, 683));  // five layers
    const wxImage exported(wxString::FromUTF8(png), wxBITMAP_TYPE_PNG);
    keep_shot(png);
    ASSERT_TRUE(exported.IsOk());
    wxImage marks = shot.Copy();
    const double difference = page_difference(shot, on_screen, exported, content_of(exported), &marks);
    if (const char* folder = std::getenv("OSTREL_SHOTS"))
        (void)marks.SaveFile(wxString::FromUTF8(std::string(folder) + "/outside_differences.png"), wxBITMAP_TYPE_PNG);
    std::fprintf(stderr, "screen against export: %.4f\n", difference);
    EXPECT_LT(difference, page_tolerance) << "the pane does not show its raster export";

    // 5. The counties drawn to a few poles.
    EXPECT_NO_FATAL_FAILURE(poles_road::poles_from_the_document(home, maps));

    // 6. The trade areas and the sectors of the same poles.
    EXPECT_NO_FATAL_FAILURE(pole_areas_road::trade_areas(home, maps));
    EXPECT_NO_FATAL_FAILURE(pole_areas_road::sectors(home, maps));

    // 7. The three columns' document: their boxes reordered, then the
    // column that wins in each county.
    EXPECT_NO_FATAL_FAILURE(winner_road::three_columns(home, maps));

    click(18, 12);  // File
    (void)settled(5s);
    click(45, 264);  // Quit
    (void)settled(10s);
    // Each changed document asks whether to save it.
    for (int asked = 0; asked < 3 && came_true([] { return has_window("^Message$|^Question$|[Ss]ave"); }, 5s);
         ++asked) {
        xdotool("key alt+n");
        (void)settled(5s);
    }
    EXPECT_TRUE(program.ended_within(60s));
}
