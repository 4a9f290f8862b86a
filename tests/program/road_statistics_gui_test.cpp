// The roads of the statistics family, driven with the pointer and keys on
// a virtual display of their own: the principal component analysis, the
// hierarchical classification, the Bertin matrix and the correspondence
// analysis of three county columns.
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
// setup's PNG draws them. Then "Bertin" linked to the same three columns:
// in its window four cells of the first line selected and shift-dragged
// to the right, three thresholds, two of them dragged into the columns;
// the chart on the screen is the picture it prints, printed through
// "Print to File" as a PDF; OK, and a Filling of its groups into the
// Displaying shows them on the pane as the page setup's PNG draws them.
// Last, the correspondence analysis of the same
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
    ASSERT_TRUE(wait_window("^Ostrel"));
    (void)settled(10s);

    // 1. The document through File > Open.
    ASSERT_NO_FATAL_FAILURE(choose_in_file_chooser(
        [] {
            click(18, 12);  // File
            (void)settled(5s);
            xdotool("key Down Down Down Return");
        },
        maps + "/nc_three.tq"));
    ASSERT_TRUE(wait_window("nc_three\\.tq$")) << "the frame shows the document";
    (void)settled(10s);
    keep_screen(home / "acp_opened.png");
    ASSERT_FALSE(has_window("could not be computed")) << "the document computes";

    // 2. "ACP" from the operators' library onto the diagram, then the three data modules linked to it in order.
    ASSERT_TRUE(drop_from_library(dg_module_type::principal_components, 260, 540))
        << "no principal components on the diagram";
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
    ASSERT_TRUE(wait_window("^Ostrel Graphics$"));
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
    const std::array<int, 3> black{0, 0, 0};
    const int on_screen[] = {
        pixels_of(graph_shot, graph.x, graph.y + 40, graph.x + graph.width, graph.y + graph.height, red),
        pixels_of(graph_shot, graph.x, graph.y + 40, graph.x + graph.width, graph.y + graph.height, blue),
        pixels_of(graph_shot, graph.x, graph.y + 40, graph.x + graph.width, graph.y + graph.height, black)};
    const int in_export[] = {pixels_of(exported, 0, 0, exported.GetWidth(), exported.GetHeight(), red),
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
        EXPECT_GT(pixels_of(rendered, 0, 0, rendered.GetWidth(), rendered.GetHeight(), red), 10) << "the counties";
        EXPECT_GT(pixels_of(rendered, 0, 0, rendered.GetWidth(), rendered.GetHeight(), blue), 3) << "the variables";
    }
    click_module_ok(dialog);
    ASSERT_TRUE(wait_gone("^Parameters of module"));

    // 7. A hierarchical classification of the same three columns, in the
    // same program: the plane's graph window moved out of the way; "CAH"
    // from the operators' library, linked from the three data modules.
    for (const std::string& id : windows_named("^Ostrel Graphics$")) xdotool("windowmove " + id + " 1590 990");
    ASSERT_TRUE(drop_from_library(dg_module_type::clustering, 330, 600)) << "no classification on the diagram";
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
    EXPECT_TRUE(came_before_rest(
        [&] {
            const std::string id = new_program_window(before_list);
            list_height = id.empty() ? 0 : box_of_window(id).height;
            return list_height > 0;
        },
        rest_without_it))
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
    ASSERT_TRUE(drop_from_library(dg_module_type::fill, 330, 760)) << "no fill on the diagram";
    (void)settled(5s);
    drag(3, 330, 600, 330, 760);
    (void)settled(5s);
    ASSERT_TRUE(drop_from_library(palette_displaying, 150, 860)) << "no Displaying on the diagram";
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
    EXPECT_TRUE(came_before_rest(classes_shown, rest_without_it)) << "the classes' colours on the pane";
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

    // 10. The Bertin matrix of the same three columns: "Bertin" from the
    // operators' library, linked from the three data modules; its window.
    const library_place bertin_at{220, 700};
    ASSERT_NO_FATAL_FAILURE(
        drop_and_link(dg_module_type::bertin_matrix, bertin_at, {{77, 449}, {77, 539}, {77, 629}}, {}));
    const screen_box bertin = open_module_dialog(bertin_at.x, bertin_at.y, "^Parameters of module Bertin$");
    ASSERT_GT(bertin.width, 0);
    xdotool("mousemove 1000 12");
    (void)settled(3s);

    // The cells, found on a picture of the chart: the blue and red bars of
    // the lines over the 100 counties span the matrix's columns, the
    // highest bar of the first line reaches its top, and a row of white
    // cell outlines ends it.
    struct bertin_cells {
        content_box bars;
        int line_bottom = 0;  // the first line's lower edge
        double width = 0, height = 0;
        int x(int column) const { return bars.x0 - 1 + int((column + 0.5) * width); }
        int y_of_first_line() const { return (bars.y0 + line_bottom) / 2; }
    };
    const auto cells_of = [](const wxImage& picture, int x0, int y0, int x1, int y1) {
        const auto bar = [&](int x, int y) {
            const int r = picture.GetRed(x, y), g = picture.GetGreen(x, y), b = picture.GetBlue(x, y);
            return g < 12 && ((r > 243 && b < 12) || (b > 243 && r < 12));
        };
        bertin_cells found;
        content_box& box = found.bars;
        box = content_box{x1, y1, x0 - 1, y0 - 1};
        x1 = std::min(x1, picture.GetWidth());
        y1 = std::min(y1, picture.GetHeight());
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (bar(x, y)) {
                    box.x0 = std::min(box.x0, x);
                    box.y0 = std::min(box.y0, y);
                    box.x1 = std::max(box.x1, x);
                    box.y1 = std::max(box.y1, y);
                }
        if (box.empty()) return found;
        // Most cells' bars rise from the lower edge: the first row without
        // a bar under a row with many.
        for (int y = box.y0 + 1, above = 0; y <= box.y1 && found.line_bottom == 0; ++y) {
            int here = 0;
            for (int x = box.x0; x <= box.x1; ++x) here += bar(x, y);
            if (here == 0 && above > 50) found.line_bottom = y;
            above = here;
        }
        found.width = (box.width() + 2) / 100.0;
        found.height = found.line_bottom - box.y0 + 1;
        return found;
    };
    const bertin_cells cells =
        cells_of(screen_picture(), bertin.x, bertin.y, bertin.x + bertin.width, bertin.y + bertin.height);
    ASSERT_FALSE(cells.bars.empty()) << "no bars in the chart";
    ASSERT_GT(cells.line_bottom, 0) << "no end to the first line";
    std::fprintf(stderr, "Bertin cells from %d,%d: %.2f x %.0f\n", cells.bars.x0, cells.bars.y0, cells.width,
                 cells.height);
    const int first_line = cells.y_of_first_line();

    // 11. Four cells of the first line selected by a drag, then moved
    // right by a shift-drag; three thresholds, two of them dragged from
    // the right edge into the columns: three groups of counties.
    drag(1, cells.x(10), first_line, cells.x(13), first_line);
    (void)settled(3s);
    const auto at = [](int x, int y) { return std::to_string(x) + " " + std::to_string(y); };
    xdotool("mousemove " + at(cells.x(11), first_line) + " keydown shift mousedown 1 keyup shift sleep 0.2 mousemove " +
            at(cells.x(20), first_line) + " sleep 0.2 mousemove " + at(cells.x(30), first_line) +
            " sleep 0.3 mouseup 1");
    (void)settled(3s);
    // The pointer off the cells (and their tooltips).
    xdotool("mousemove " + at(cells.bars.x0 - 20, cells.bars.y0 - 40) + " sleep 0.3 mousemove 1000 12");
    (void)settled(3s);
    ASSERT_NO_FATAL_FAILURE(
        choose_in_popup_list([&] { click_in(bertin, 361, 45); }, 2, "the threshold count"));  // the combo's arrow
    const int right_edge = cells.bars.x0 - 1 + int(100 * cells.width);
    drag(1, right_edge, cells.bars.y0 - 6, cells.x(35), first_line);
    (void)settled(3s);
    drag(1, right_edge, cells.bars.y0 - 6, cells.x(70), first_line);
    xdotool("mousemove " + at(cells.bars.x0 - 20, cells.bars.y0 - 40) + " sleep 0.3 mousemove 1000 12");
    (void)settled(3s);
    const wxImage chart_shot = kept_screenshot(home / "bertin_chart.png");
    // The run, still selected (green), ends where the pointer left it: at
    // columns 26 to 29.
    const std::array<int, 3> selected{0, 255, 0};
    const auto selected_at = [&](int column) {
        return pixels_of(chart_shot, cells.x(column) - 1, first_line - 5, cells.x(column) + 1, first_line + 5,
                         selected) > 0;
    };
    EXPECT_TRUE(selected_at(26) && selected_at(29)) << "the run did not move";
    EXPECT_FALSE(selected_at(11) || selected_at(30)) << "the run did not move";

    // 12. Printed: the chart's picture for the page (the chart drawn as an
    // image, in a private folder of the cache folder, which a new account
    // has yet to make) shows what the screen shows; in the print dialog,
    // "Print to File", its only printer, writes the page as a PDF file.
    const std::vector<std::string> before_print = program_windows();
    click_in(bertin, 13, 45);  // Print
    std::string print_dialog;
    ASSERT_TRUE(
        came_before_rest([&] { return !(print_dialog = new_program_window(before_print)).empty(); }, rest_without_it))
        << "the print dialog";
    (void)settled(10s);
    ASSERT_FALSE(has_window("^Message$")) << "printing failed before its dialog";
    click_in(box_of_window(print_dialog), 80, 86);  // "Print to File", the first row of the printers
    (void)settled(5s);
    keep_screen(home / "bertin_print.png");
    xdotool("key Return");
    // The file is named "output.pdf", in the program's working folder (the
    // document's).
    const std::string pdf_file = maps + "/output.pdf";
    ASSERT_TRUE(wait_file(pdf_file)) << "the printed page";
    ASSERT_TRUE(came_before_rest(
        [&] {
            const std::vector<std::string> now = program_windows();
            return std::find(now.begin(), now.end(), print_dialog) == now.end();
        },
        rest_without_it))
        << "the print dialog stays";
    (void)settled(10s);
    ASSERT_FALSE(has_window("^Message$")) << "printing failed";
    const run_result info = run("pdfinfo '" + pdf_file + "'");
    EXPECT_NE(info.out.find("Pages:           1"), std::string::npos) << info.out;
    EXPECT_NE(run("pdftotext '" + pdf_file + "' -").out.find("Bertin Matrix"), std::string::npos);
    // Two heading lines, then one line a picture.
    const std::string pictures = run("pdfimages -list '" + pdf_file + "'").out;
    EXPECT_GE(std::count(pictures.begin(), pictures.end(), '\n'), 3) << "no picture on the page:\n" << pictures;
    const char* cache_home = std::getenv("XDG_CACHE_HOME");
    const std::string cache = cache_home && *cache_home == '/' ? std::string(cache_home) : home / ".cache";
    const run_result images = run("ls -t '" + cache + "'/ostrel-print-*/bertinimage.png");
    const std::string image_file = images.out.substr(0, images.out.find('\n'));
    wxImage printed_chart;
    ASSERT_TRUE(printed_chart.LoadFile(wxString::FromUTF8(image_file), wxBITMAP_TYPE_PNG)) << image_file;
    keep_shot(image_file);
    // Lined up by the first column's left edge and the first line's lower
    // edge, the first two lines with the thresholds' handles over them
    // (the titles' letters are smoothed otherwise on the screen).
    const bertin_cells drawn = cells_of(printed_chart, 0, 0, printed_chart.GetWidth(), printed_chart.GetHeight());
    ASSERT_GT(drawn.line_bottom, 0) << "no cells in the printed chart";
    const int dx = cells.bars.x0 - drawn.bars.x0, dy = cells.line_bottom - drawn.line_bottom;
    const int top = std::max(0, drawn.line_bottom - int(cells.height) - 12);
    const wxRect shown(0, top, printed_chart.GetWidth(),
                       std::min(printed_chart.GetHeight(), drawn.line_bottom + int(cells.height)) - top);
    ASSERT_GE(dx, 0);
    ASSERT_GE(dy, 0);
    const double chart_difference =
        differing_share(chart_shot.GetSubImage(wxRect(shown.x + dx, shown.y + dy, shown.width, shown.height)),
                        printed_chart.GetSubImage(shown));
    std::fprintf(stderr, "chart on screen against its picture: %.4f\n", chart_difference);
    EXPECT_LT(chart_difference, 0.02) << "the chart does not show its picture";
    EXPECT_GT(pixels_of(printed_chart, 0, 0, printed_chart.GetWidth(), printed_chart.GetHeight(), selected),
              int(4 * cells.height))
        << "the moved run, selected";

    // 13. OK: the module computes its groups; a Filling from the
    // displayers' library linked from it and into the Displaying. The
    // pane shows the groups as the page setup's raster export draws them.
    click_module_ok(bertin);
    ASSERT_TRUE(wait_gone("^Parameters of module"));
    (void)settled(10s);
    ASSERT_NO_FATAL_FAILURE(drop_and_link(dg_module_type::fill, {90, 760}, {bertin_at}, {{150, 860}}));
    const wxImage groups_page = kept_screenshot(home / "bertin_page.png");
    const canvas_area groups_canvas = canvas_of(groups_page);
    ASSERT_LT(groups_canvas.x0 + 500, groups_canvas.x1) << "no white canvas at the map pane's place";
    const wxRect pane(groups_canvas.x0, groups_canvas.y0, groups_canvas.x1 - groups_canvas.x0,
                      groups_canvas.y1 - groups_canvas.y0);
    EXPECT_GT(differing_share(page.GetSubImage(pane), groups_page.GetSubImage(pane)), 0.01)
        << "the groups' filling does not show over the classes";
    for (int k = 0; k < 3; ++k)
        EXPECT_GT(pixels_of(groups_page, groups_canvas.x0, groups_canvas.y0, groups_canvas.x1, groups_canvas.y1,
                            class_colours[k]),
                  300)
            << "group " << k + 1;
    ASSERT_NO_FATAL_FAILURE(expect_page_is_export(groups_page, groups_canvas, home / "bertin_groups.png", 707));

    // 14. The correspondence analysis: the graph windows moved out of the
    // way, the classes' document through File > Open.
    for (const std::string& id : windows_named("^Ostrel Graphics$")) xdotool("windowmove " + id + " 1590 990");
    ASSERT_NO_FATAL_FAILURE(choose_in_file_chooser(
        [] {
            click(18, 12);  // File
            (void)settled(5s);
            xdotool("key Down Down Down Return");
        },
        maps + "/nc_classes.tq"));
    ASSERT_TRUE(wait_window("nc_classes\\.tq$")) << "the frame shows the classes' document";
    (void)settled(10s);
    ASSERT_FALSE(has_window("could not be computed")) << "the classes' document computes";
    ASSERT_TRUE(drop_from_library(dg_module_type::correspondence_analysis, 260, 540))
        << "no correspondence analysis on the diagram";
    (void)settled(5s);
    for (const int y : {449, 539, 629}) {
        drag(3, 77, y, 260, 540);
        (void)settled(5s);
    }
    keep_screen(home / "afc_linked.png");

    // 15. Two axes, 1 and 2, Apply; the plane in its graph window.
    const screen_box afc = open_module_dialog(260, 540, "^Parameters of module AFC$");
    ASSERT_GT(afc.width, 0);
    click_in(afc, 18, 102);                                  // "2 axes"
    click(afc.x + afc.width - 86, afc.y + afc.height - 15);  // Apply
    (void)settled(20s);
    keep_screen(home / "afc_window.png");
    const std::vector<std::string> before_graph = program_windows();
    click_in(afc, 217, 271);  // the plane's graph button
    std::string graph_id;
    ASSERT_TRUE(
        came_before_rest([&] { return !(graph_id = new_program_window(before_graph)).empty(); }, rest_without_it))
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
    for (const std::array<int, 3>& colour : {red, blue, black}) {
        const int on_screen = pixels_of(afc_shot, afc_graph.x, afc_graph.y + 40, afc_graph.x + afc_graph.width,
                                        afc_graph.y + afc_graph.height, colour);
        const int in_export = pixels_of(afc_exported, 0, 0, afc_exported.GetWidth(), afc_exported.GetHeight(), colour);
        std::fprintf(stderr, "correspondence plane: %d on screen, %d exported\n", on_screen, in_export);
        EXPECT_GT(on_screen, 10);
        EXPECT_GT(in_export, 10);
    }

    // 16. The results in a file: the name gets ".txt", the sums of the
    // modalities' contributions are there.
    const std::string afc_results = home / "afc_results";
    ASSERT_NO_FATAL_FAILURE(choose_in_file_chooser([&] { click(afc.x + 55, afc.y + afc.height - 45); }, afc_results));
    ASSERT_TRUE(wait_file(afc_results + ".txt")) << "the correspondence analysis' results";
    std::ifstream afc_written(afc_results + ".txt", std::ios::binary);
    const std::string afc_text((std::istreambuf_iterator<char>(afc_written)), std::istreambuf_iterator<char>());
    EXPECT_NE(afc_text.find("\tTotal\t"), std::string::npos);
    EXPECT_NE(afc_text.find("\tIdentifiers\taxis1\taxis2\r\n"), std::string::npos);
    click_module_ok(afc);
    ASSERT_TRUE(wait_gone("^Parameters of module"));
}
