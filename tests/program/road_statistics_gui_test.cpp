// The roads of the statistics family, driven with the pointer and keys on
// a virtual display of their own: the principal component analysis of
// three county columns.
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

#include "tests/program/road_support.h"

using namespace road_test;

// The principal component analysis tried as a new user would: a document
// of the counties with three data modules (births, sudden infant deaths,
// non-white births of 1974) opened through File > Open; "ACP" dragged from
// the operators' library and linked to the three; in its window axes 1
// and 3, Apply: the plane names axis 3. The plane's graph window exported
// as PNG shows what its screenshot shows; the results saved in a file.
// Then, in the same program, "CAH" linked to the same three columns: its
// drawn nodes' list filled, Ward in five classes, its report saved; a
// Filling and a Displaying show the classes on the pane as the page
// setup's PNG draws them. Last, the correspondence analysis of the same
// columns in 3, 4 and 5 classes: their document opened through File >
// Open, "AFC" linked to its three classifications, axes 1 and 2, Apply;
// the plane's graph window exported as PNG shows what its screenshot
// shows; the results saved in a file.
TEST(ProgramRoad, ThreeCountyColumnsOnTheirPrincipalAxes) {
    for (const char* tool : {"Xvfb", "xdotool", "import"})
        if (!run(std::string("command -v ") + tool).ok) GTEST_SKIP() << tool << " is not installed";
    private_display display;
    ASSERT_FALSE(display.name().empty());
    display.use();

    // The document names its files relative to the working folder, which
    // the first start makes in the user data folder.
    scratch_folder home;
    const std::string maps = home / "venmark/tq_5.6/samples";
    std::filesystem::create_directories(maps);
    for (const char* name : {"nc.shp", "nc.shx", "nc.dbf", "nc.prj"})
        std::filesystem::copy_file(ostrel_test::fixture_path(std::string("shapefile/") + name), maps + "/" + name);
    for (const char* name : {"nc_three.txt", "nc_three.tq", "nc_classes.txt", "nc_classes.tq"})
        std::filesystem::copy_file(ostrel_test::fixture_path(std::string("program/") + name), maps + "/" + name);
    with_font_catalogue(home);
    started_program program(home);
    ASSERT_TRUE(wait_window("^Ostrel", 90s));
    (void)settled(10s);

    // 1. The document through File > Open.
    ASSERT_NO_FATAL_FAILURE(choose_in_file_chooser(
        [] {
            click(18, 12);  // File
            (void)settled(5s);
            xdotool("key Down Down Down Return");
        },
        maps + "/nc_three.tq"));
    ASSERT_TRUE(wait_window("nc_three\\.tq$", 60s)) << "the frame shows the document";
    (void)settled(10s);
    keep_screen(home / "acp_opened.png");
    ASSERT_FALSE(has_window("could not be computed")) << "the document computes";

    // 2. "ACP" from the operators' library onto the diagram, then the three data modules linked to it in order.
    drag(1, library_icon(dg_module_type::principal_components).x, library_icon(dg_module_type::principal_components).y,
         260, 540);
    (void)settled(10s);
    for (const int y : {449, 539, 629}) {
        drag(3, 77, y, 260, 540);
        (void)settled(10s);
    }
    keep_screen(home / "acp_linked.png");

    // 3. Its window: the eigenvalues and the plane of axes 1 and 2.
    const screen_box dialog = open_module_dialog(260, 540, "^Parameters of module ACP$");
    ASSERT_GT(dialog.width, 0);
    (void)settled(5s);
    const wxImage first = kept_screenshot(home / "acp_window.png");
    const std::array<int, 3> red{255, 0, 0};
    const std::array<int, 3> blue{0, 0, 255};
    EXPECT_GT(pixels_of(first, dialog.x, dialog.y, dialog.x + dialog.width, dialog.y + dialog.height, red), 100)
        << "the eigenvalues' bars";
    EXPECT_GT(pixels_of(first, dialog.x, dialog.y, dialog.x + dialog.width, dialog.y + dialog.height, blue), 3)
        << "the variables on the plane";

    // 4. Two axes, 1 and 3, Apply: computed again, the plane changes.
    click_in(dialog, 18, 102);     // "2 axes"
    click_in(dialog, 81, 163, 3);  // the second axis
    xdotool("key ctrl+a");
    xdotool("type --delay 20 '3'");
    (void)settled(5s);
    click(dialog.x + dialog.width - 86, dialog.y + dialog.height - 15);  // Apply
    (void)settled(20s);
    const wxImage applied = kept_screenshot(home / "acp_axes_1_3.png");
    ASSERT_TRUE(has_window("^Parameters of module ACP$")) << "the window stays open";
    const wxRect plane_rect(dialog.x + 200, dialog.y + 40, dialog.width - 210, 200);
    const double plane_change = differing_share(first.GetSubImage(plane_rect), applied.GetSubImage(plane_rect));
    std::fprintf(stderr, "plane changed: %.4f\n", plane_change);
    EXPECT_GT(plane_change, 0.005) << "the plane of axes 1 and 3";

    // 5. The results saved in a file; the name gets ".txt".
    const std::string results = home / "acp_results";
    ASSERT_NO_FATAL_FAILURE(
        choose_in_file_chooser([&] { click(dialog.x + 55, dialog.y + dialog.height - 45); }, results));
    ASSERT_TRUE(wait_file(results + ".txt")) << "the results file";
    std::ifstream written(results + ".txt", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("\tIdentifiers\taxis1\taxis3\r\n"), std::string::npos);
    EXPECT_NE(text.find("Eigenvalues\r\n"), std::string::npos);

    // 6. The plane in a graph window of its own, exported as PNG: the
    // export shows what the window's view shows.
    click_in(dialog, 217, 271);  // the plane's graph button, under it
    ASSERT_TRUE(wait_window("^Ostrel Graphics$", 20s));
    (void)settled(10s);
    const screen_box graph = box_of("^Ostrel Graphics$");
    ASSERT_GT(graph.width, 0);
    const wxImage graph_shot = kept_screenshot(home / "acp_graph.png");
    const std::string png = home / "acp_plane.png";
    click_in(graph, 14, 14);  // its export, the first button
    // The page setup opens on the image export; its buttons lie under the
    // two layers' list.
    ASSERT_NO_FATAL_FAILURE(export_from_page_setup(png, 2, 624));
    wxImage exported;
    ASSERT_TRUE(exported.LoadFile(wxString::FromUTF8(png), wxBITMAP_TYPE_PNG));
    keep_shot(png);
    // Both show the 100 counties' points and the three variables' ones in
    // their colours, and their axes.
    const std::array<int, 3> gold{199, 168, 61};
    const std::array<int, 3> black{0, 0, 0};
    const int on_screen[] = {
        pixels_of(graph_shot, graph.x, graph.y + 40, graph.x + graph.width, graph.y + graph.height, gold),
        pixels_of(graph_shot, graph.x, graph.y + 40, graph.x + graph.width, graph.y + graph.height, blue),
        pixels_of(graph_shot, graph.x, graph.y + 40, graph.x + graph.width, graph.y + graph.height, black)};
    const int in_export[] = {pixels_of(exported, 0, 0, exported.GetWidth(), exported.GetHeight(), gold),
                             pixels_of(exported, 0, 0, exported.GetWidth(), exported.GetHeight(), blue),
                             pixels_of(exported, 0, 0, exported.GetWidth(), exported.GetHeight(), black)};
    std::fprintf(stderr, "graph window: %d %d %d, export: %d %d %d\n", on_screen[0], on_screen[1], on_screen[2],
                 in_export[0], in_export[1], in_export[2]);
    for (int k = 0; k < 3; ++k) {
        EXPECT_GT(on_screen[k], 10) << k;
        EXPECT_GT(in_export[k], 10) << k;
    }
    // The same page as PDF, rendered by poppler: the points are there.
    const std::string pdf = home / "acp_plane.pdf";
    click_in(graph, 14, 14);
    ASSERT_NO_FATAL_FAILURE(export_from_page_setup(pdf, 0, 624));
    if (run("command -v pdftoppm").ok) {
        ASSERT_TRUE(run("pdftoppm -r 72 -png -singlefile '" + pdf + "' '" + home / "acp_plane_pdf" + "'").ok);
        keep_shot(home / "acp_plane_pdf.png");
        wxImage rendered;
        ASSERT_TRUE(rendered.LoadFile(wxString::FromUTF8(home / "acp_plane_pdf.png"), wxBITMAP_TYPE_PNG));
        EXPECT_GT(pixels_of(rendered, 0, 0, rendered.GetWidth(), rendered.GetHeight(), gold), 10) << "the counties";
        EXPECT_GT(pixels_of(rendered, 0, 0, rendered.GetWidth(), rendered.GetHeight(), blue), 3) << "the variables";
    }
    click_module_ok(dialog);
    ASSERT_TRUE(wait_gone("^Parameters of module"));

    // 7. A hierarchical classification of the same three columns, in the
    // same program: the plane's graph window moved out of the way; "CAH"
    // from the operators' library, linked from the three data modules.
    for (const std::string& id : windows_named("^Ostrel Graphics$")) xdotool("windowmove " + id + " 1590 990");
    const library_place cah_icon = library_icon(dg_module_type::clustering);
    drag(1, cah_icon.x, cah_icon.y, 330, 600);
    (void)settled(5s);
    for (const int y : {449, 539, 629}) {
        drag(3, 77, y, 330, 600);
        (void)settled(5s);
    }
    keep_screen(home / "cah_linked.png");

    // 8. Its window: the drawn nodes' list holds its choices (3 to 21, a
    // popup list taller than ten rows of text); Ward's criterion (the
    // central moment of order 2) in five classes, Apply; the report saved
    // in a file (the name gets ".txt"); OK.
    const screen_box cah = open_module_dialog(330, 600, "^Parameters of module CAH$");
    ASSERT_GT(cah.width, 0);
    const std::vector<std::string> before_list = program_windows();
    click_in(cah, 152, 250);  // the drawn nodes' list: its arrow, at the combo's right end
    int list_height = 0;
    EXPECT_TRUE(came_true(
        [&] {
            const std::string id = new_program_window(before_list);
            list_height = id.empty() ? 0 : box_of_window(id).height;
            return list_height > 0;
        },
        10s))
        << "the drawn nodes' list did not open";
    keep_screen(home / "cah_drawn_nodes.png");
    EXPECT_GT(list_height, 200) << "the drawn nodes' list is empty";
    xdotool("key Escape");
    (void)settled(3s);
    click_in(cah, 15, 148);      // central moment of order 2
    click_in(cah, 160, 210, 3);  // Number of classes
    xdotool("key ctrl+a type 5");
    xdotool("key Tab");
    (void)settled(3s);
    click(cah.x + cah.width - 86, cah.y + cah.height - 15);  // Apply
    (void)settled(20s);
    const std::string report = home / "cah_report";
    ASSERT_NO_FATAL_FAILURE(choose_in_file_chooser([&] { click_in(cah, 60, 331); }, report));  // Save in a file
    ASSERT_TRUE(wait_file(report + ".txt")) << "the classification's report";
    std::ifstream report_file(report + ".txt", std::ios::binary);
    const std::string report_text((std::istreambuf_iterator<char>(report_file)), std::istreambuf_iterator<char>());
    EXPECT_NE(report_text.find("\r\n"), std::string::npos) << "lines end with CR LF";
    click_module_ok(cah);
    ASSERT_TRUE(wait_gone("^Parameters of module"));
    (void)settled(10s);

    // 9. The classes filled: a Filling from the displayers' library linked
    // from the classification, a Displaying from the diagram's palette
    // linked from the filling. The pane shows the five classes' colours;
    // the page on the pane's canvas is its raster export.
    drag(1, library_icon(dg_module_type::fill).x, library_icon(dg_module_type::fill).y, 330, 760);
    (void)settled(5s);
    drag(3, 330, 600, 330, 760);
    (void)settled(5s);
    drag(1, 104, 295, 150, 860);
    (void)settled(5s);
    drag(3, 330, 760, 150, 860);
    const std::array<int, 3> class_colours[] = {{235, 0, 0}, {0, 216, 195}, {255, 183, 0}, {188, 214, 48}};
    wxImage page;
    canvas_area canvas{};
    const auto classes_shown = [&] {
        page = kept_screenshot(home / "cah_page.png");
        canvas = canvas_of(page);
        if (canvas.x0 + 500 >= canvas.x1) return false;
        return std::all_of(std::begin(class_colours), std::end(class_colours), [&](const std::array<int, 3>& c) {
            return pixels_of(page, canvas.x0, canvas.y0, canvas.x1, canvas.y1, c) > 300;
        });
    };
    EXPECT_TRUE(came_true(classes_shown, 60s, [] { (void)settled(5s); })) << "the classes' colours on the pane";
    ASSERT_LT(canvas.x0 + 500, canvas.x1) << "no white canvas at the map pane's place";
    const std::string classes_png = home / "cah_classes.png";
    ASSERT_NO_FATAL_FAILURE(export_page(classes_png, 2, 661));  // four layers
    const wxImage exported_classes(wxString::FromUTF8(classes_png), wxBITMAP_TYPE_PNG);
    keep_shot(classes_png);
    ASSERT_TRUE(exported_classes.IsOk());
    const double difference = page_difference(page, content_of(page, canvas.x0, canvas.y0, canvas.x1, canvas.y1),
                                              exported_classes, content_of(exported_classes));
    std::fprintf(stderr, "classes on screen against export: %.4f\n", difference);
    EXPECT_LT(difference, page_tolerance) << "the pane does not show its raster export";

    // 10. The correspondence analysis: the graph windows moved out of the
    // way, the classes' document through File > Open.
    for (const std::string& id : windows_named("^Ostrel Graphics$")) xdotool("windowmove " + id + " 1590 990");
    ASSERT_NO_FATAL_FAILURE(choose_in_file_chooser(
        [] {
            click(18, 12);  // File
            (void)settled(5s);
            xdotool("key Down Down Down Return");
        },
        maps + "/nc_classes.tq"));
    ASSERT_TRUE(wait_window("nc_classes\\.tq$", 60s)) << "the frame shows the classes' document";
    (void)settled(10s);
    ASSERT_FALSE(has_window("could not be computed")) << "the classes' document computes";
    const library_place afc_icon = library_icon(dg_module_type::correspondence_analysis);
    drag(1, afc_icon.x, afc_icon.y, 260, 540);
    (void)settled(5s);
    for (const int y : {449, 539, 629}) {
        drag(3, 77, y, 260, 540);
        (void)settled(5s);
    }
    keep_screen(home / "afc_linked.png");

    // 11. Two axes, 1 and 2, Apply; the plane in its graph window.
    const screen_box afc = open_module_dialog(260, 540, "^Parameters of module AFC$");
    ASSERT_GT(afc.width, 0);
    click_in(afc, 18, 102);                                  // "2 axes"
    click(afc.x + afc.width - 86, afc.y + afc.height - 15);  // Apply
    (void)settled(20s);
    keep_screen(home / "afc_window.png");
    const std::vector<std::string> before_graph = program_windows();
    click_in(afc, 217, 271);  // the plane's graph button
    std::string graph_id;
    ASSERT_TRUE(came_true([&] { return !(graph_id = new_program_window(before_graph)).empty(); }, 20s))
        << "the plane's graph window";
    (void)settled(10s);
    const screen_box afc_graph = box_of_window(graph_id);
    const wxImage afc_shot = kept_screenshot(home / "afc_graph.png");
    const std::string afc_png = home / "afc_plane.png";
    click_in(afc_graph, 14, 14);  // its export
    ASSERT_NO_FATAL_FAILURE(export_from_page_setup(afc_png, 2, 624));
    wxImage afc_exported;
    ASSERT_TRUE(afc_exported.LoadFile(wxString::FromUTF8(afc_png), wxBITMAP_TYPE_PNG));
    keep_shot(afc_png);
    // The 100 counties and the twelve modalities in their colours, and the
    // axes, on the screen and in the export.
    for (const std::array<int, 3>& colour : {gold, blue, black}) {
        const int on_screen = pixels_of(afc_shot, afc_graph.x, afc_graph.y + 40, afc_graph.x + afc_graph.width,
                                        afc_graph.y + afc_graph.height, colour);
        const int in_export = pixels_of(afc_exported, 0, 0, afc_exported.GetWidth(), afc_exported.GetHeight(), colour);
        std::fprintf(stderr, "correspondence plane: %d on screen, %d exported\n", on_screen, in_export);
        EXPECT_GT(on_screen, 10);
        EXPECT_GT(in_export, 10);
    }

    // 12. The results in a file: the name gets ".txt", the sums of the
    // modalities' contributions are there.
    const std::string afc_results = home / "afc_results";
    ASSERT_NO_FATAL_FAILURE(choose_in_file_chooser([&] { click(afc.x + 55, afc.y + afc.height - 45); }, afc_results));
    ASSERT_TRUE(wait_file(afc_results + ".txt")) << "the correspondence analysis' results";
    std::ifstream afc_written(afc_results + ".txt", std::ios::binary);
    const std::string afc_text((std::istreambuf_iterator<char>(afc_written)), std::istreambuf_iterator<char>());
    EXPECT_NE(afc_text.find("\tcontrib_cumul\t"), std::string::npos);
    EXPECT_NE(afc_text.find("\tIdentifiers\taxis1\taxis2\r\n"), std::string::npos);
    click_module_ok(afc);
    ASSERT_TRUE(wait_gone("^Parameters of module"));
}
