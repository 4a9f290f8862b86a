// The roads of the spatial family, driven with the pointer and keys on a
// virtual display of their own: the counties outside a few zones.
#include <gtest/gtest.h>
#include <wx/image.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/text/messages.h"
#include "tests/program/road_support.h"

using namespace road_test;

// A new user keeps the counties outside a few zones: the births document
// opened, a map of four zones (containers.shp, made with shapely) dropped
// on it, "Inclusion" dragged from the operators' library and linked from
// the zones (the container, first) and from the counties, Exclusion
// chosen, OK; the counties it keeps drawn by "Outlines" from the
// displayers' library into the Displaying module. The pane shows the
// births' classes with the kept counties' outlines; the page on the
// pane's canvas is its raster export.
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
    const std::string png = maps + "/outside.png";
    with_font_catalogue(home);
    started_program program(home, {maps + "/nc_road.tq"}, OSTREL_PROGRAM, maps);
    ASSERT_TRUE(wait_window("^Ostrel : .*nc_road.tq$", 90s));
    (void)settled(20s);
    keep_screen(home / "outside_start.png");

    // 1. The zones dropped under the births' diagram.
    ASSERT_NO_FATAL_FAILURE(drop_shapefile(maps + "/containers.shp"));

    // 2. The inclusion from the operators' library, right of the filling;
    // the zones (the container), then the counties, linked to it by
    // right-drags; the outlines, first of the displayers, under it, linked
    // from it and to the Displaying module.
    drag(1, inclusion_icon.x, inclusion_icon.y, 330, 560);
    (void)settled(5s);
    drag(3, 203, 821, 330, 562);
    (void)settled(5s);
    drag(3, 47, 369, 330, 562);
    (void)settled(5s);
    drag(1, library_icon(dg_module_type::outlines).x, library_icon(dg_module_type::outlines).y, 330, 700);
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

    click(18, 12);  // File
    (void)settled(5s);
    click(45, 264);  // Quit
    (void)settled(10s);
    if (has_window("^Message$|^Question$|[Ss]ave")) xdotool("key alt+n");
    EXPECT_TRUE(program.ended_within(60s));
}
