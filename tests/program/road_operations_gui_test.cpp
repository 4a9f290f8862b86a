// The roads of the operations family, driven with the pointer and keys on
// a virtual display of their own: a filter of names, a formula over two
// data modules, the colouring of neighbours and a regression's window.
#include <gtest/gtest.h>
#include <wx/image.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/document/document_file.h"
#include "app/document/document_group.h"
#include "base/io/path.h"
#include "base/text/string.h"
#include "geometry/viewmodel/view_model.h"
#include "modules/area/page/mod_export.h"
#include "modules/area/prj/legend_numbers.h"
#include "modules/input/dat/mod_dat.h"
#include "modules/input/map/mod_map.h"
#include "modules/spatial/potential/mod_agbef.h"
#include "tests/program/document_fixture.h"
#include "tests/program/road_support.h"

using namespace program_test;
using namespace road_test;

namespace {

// The white areas of a drawing of outlines inside the rectangle that are
// closed all round (they touch none of its sides), of at least `least`
// pixels: one per drawn polygon, the letters' small counters left out.
int closed_areas(const wxImage& image, int x0, int y0, int x1, int y1, int least = 200) {
    if (!image.IsOk() || x1 < x0 || y1 < y0) return 0;
    const int w = x1 - x0 + 1, h = y1 - y0 + 1;
    std::vector<std::uint8_t> seen(std::size_t(w) * std::size_t(h), 0);
    const auto white = [&](int x, int y) {
        return image.GetRed(x, y) >= 200 && image.GetGreen(x, y) >= 200 && image.GetBlue(x, y) >= 200;
    };
    int areas = 0;
    std::vector<std::pair<int, int>> stack;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            if (seen[std::size_t(y - y0) * std::size_t(w) + std::size_t(x - x0)] || !white(x, y)) continue;
            int size = 0;
            bool open = false;
            stack.assign(1, {x, y});
            seen[std::size_t(y - y0) * std::size_t(w) + std::size_t(x - x0)] = 1;
            while (!stack.empty()) {
                const auto [u, v] = stack.back();
                stack.pop_back();
                ++size;
                open = open || u == x0 || u == x1 || v == y0 || v == y1;
                for (const auto& [du, dv] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
                    const int nu = u + du, nv = v + dv;
                    if (nu < x0 || nu > x1 || nv < y0 || nv > y1) continue;
                    std::uint8_t& mark = seen[std::size_t(nv - y0) * std::size_t(w) + std::size_t(nu - x0)];
                    if (mark || !white(nu, nv)) continue;
                    mark = 1;
                    stack.emplace_back(nu, nv);
                }
            }
            areas += !open && size >= least;
        }
    return areas;
}

}  // namespace

namespace potential_road {

constexpr const char* potential_document = "nc_potential.tq";

// The files the potential document names, copied into the folder: the
// counties, their births and the seeded road lines.
void copy_potential_files(const std::string& folder) {
    for (const char* extension : {".shp", ".shx", ".dbf", ".prj"})
        copy_fixture(std::string("shapefile/nc") + extension, folder, std::string("nc") + extension);
    for (const char* extension : {".shp", ".shx", ".dbf"})
        copy_fixture(std::string("modules/spatial/potential_lines") + extension, folder,
                     std::string("potential_lines") + extension);
    copy_fixture("modules/area/nc_births.txt", folder, "nc_births.txt");
}

// The potential document opened through File > Open in a frame of its
// own: "Potential analysis" dragged from the displayers' library, linked
// from the births and from the road lines and to the Displaying module; in
// its window the medium action ray and another gradient colour, OK. The pane shows the ten shades of
// the potential with the roads over them, and the page on the pane's
// canvas is its raster export.
void potential_from_the_document(const scratch_folder& home) {
    const std::string work = home / "venmark/tq_5.6/samples";
    std::filesystem::create_directories(work);
    copy_potential_files(work);
    std::filesystem::copy_file(ostrel_test::fixture_path(std::string("program/") + potential_document),
                               work + "/" + potential_document);
    ASSERT_NO_FATAL_FAILURE(choose_in_file_chooser(
        [] {
            click(18, 12);  // File
            (void)settled(5s);
            xdotool("key Down Down Down Return");
        },
        work + "/" + potential_document));
    ASSERT_TRUE(wait_window("nc_potential\\.tq$")) << "the frame shows the document";
    (void)settled(20s);
    ASSERT_FALSE(has_window("could not be computed")) << "the document computes";
    keep_screen(home / "potential_opened.png");

    // The document's icons (diagram places + (17, 339)): the births (47,
    // 459), the road lines (157, 369), the Displaying (47, 719); the
    // potential dropped at (157, 560).
    ASSERT_NO_FATAL_FAILURE(
        drop_and_link(dg_module_type::potential_analysis, {157, 560}, {{47, 459}, {157, 369}}, {{47, 719}}));
    const screen_box window = open_module_dialog(157, 560, "^Parameters of module Potential analysis$");
    ASSERT_GT(window.width, 0);
    keep_screen(home / "potential_window_opened.png");
    // The action ray's list (below the colour), opened: Medium, the second
    // row.
    click_in(window, 248, 458);
    (void)settled(5s);
    xdotool("key Down Return");
    (void)settled(5s);
    // The gradient's swatch: the colour dialog, its first basic colour, OK.
    click_in(window, 132, 416);
    ASSERT_TRUE(came_before_rest([] { return has_window("^Choose a color$"); }, rest_without_it))
        << "the colour dialog did not open";
    (void)settled(5s);
    const screen_box colours = box_of("^Choose a color$");
    ASSERT_GT(colours.width, 0);
    keep_screen(home / "potential_colours.png");
    click_in(colours, 20, 43);
    (void)settled(3s);
    keys_in("^Choose a color$", "Return");
    ASSERT_TRUE(wait_gone("^Choose a color$"));
    (void)settled(5s);
    keep_screen(home / "potential_window.png");
    click_module_ok(window);
    ASSERT_TRUE(wait_gone("^Parameters of module"));
    (void)settled(20s);

    const std::string png = work + "/potential.png";
    const wxImage shot = kept_screenshot(home / "potential_page.png");
    const canvas_area canvas = canvas_of(shot);
    ASSERT_LT(canvas.x0 + 500, canvas.x1) << "no white canvas at the map pane's place";
    // The shades now have the hue of red (green and blue equal), where the
    // document's brown had green above blue.
    int red_shades = 0;
    for (int y = canvas.y0; y <= canvas.y1; ++y)
        for (int x = canvas.x0; x <= canvas.x1; ++x) {
            const int r = shot.GetRed(x, y), g = shot.GetGreen(x, y), b = shot.GetBlue(x, y);
            red_shades += r > g + 60 && std::abs(g - b) <= 2;
        }
    EXPECT_GT(red_shades, 20000) << "the classes are not drawn in the chosen colour";
    const content_box on_screen = content_of(shot, canvas.x0, canvas.y0, canvas.x1, canvas.y1);
    ASSERT_NO_FATAL_FAILURE(export_page(png, 2, 624));  // three layers
    const wxImage exported(wxString::FromUTF8(png), wxBITMAP_TYPE_PNG);
    keep_shot(png);
    ASSERT_TRUE(exported.IsOk());
    const double difference = page_difference(shot, on_screen, exported, content_of(exported));
    std::fprintf(stderr, "screen against export: %.4f\n", difference);
    EXPECT_LT(difference, page_tolerance) << "the pane does not show its raster export";
}

// The potential script's 20 candidate sites (siting_sites.shp) dropped on
// the potential document; "Setting-up simulation" dragged from the
// displayers' library, linked from the potential and from the sites and to
// the Displaying module; in its window the objective on the births, 20000
// of them around each site, OK. The pane shows the sites with their
// circles over the potential and their sums in the legend, and the page on
// the pane's canvas is its raster export.
void sites_on_the_potential(const scratch_folder& home) {
    const std::string work = home / "venmark/tq_5.6/samples";
    for (const char* extension : {".shp", ".shx", ".dbf"})
        copy_fixture(std::string("program/siting_sites") + extension, work, std::string("siting_sites") + extension);
    ASSERT_NO_FATAL_FAILURE(drop_shapefile(work + "/siting_sites.shp"));
    keep_screen(home / "siting_dropped.png");
    // The sites' icon comes where they were dropped (203, 820); the
    // simulation dropped at (267, 660).
    ASSERT_NO_FATAL_FAILURE(
        drop_and_link(dg_module_type::site_simulation, {267, 660}, {{157, 560}, {203, 820}}, {{47, 719}}));
    const screen_box window = open_module_dialog(267, 660, "^Parameters of module Setting-up simulation$");
    ASSERT_GT(window.width, 0);
    keep_screen(home / "siting_opened.png");
    click_in(window, 19, 155);  // the objective's radio button
    (void)settled(5s);
    keep_screen(home / "siting_objective.png");
    // The list's arrow: its text part is a field that takes no click.
    ASSERT_NO_FATAL_FAILURE(choose_in_popup_list([&] { click_in(window, 184, 155); }, 0, "the list of absolute data",
                                                 home / "siting_list.png"));
    click_in(window, 247, 155, 3);  // the objective's field, its text selected
    xdotool("type --delay 50 '20000'");
    (void)settled(5s);
    keep_screen(home / "siting_window.png");
    click_module_ok(window);
    ASSERT_TRUE(wait_gone("^Parameters of module"));
    (void)settled(20s);

    const wxImage shot = kept_screenshot(home / "siting_page.png");
    const canvas_area canvas = canvas_of(shot);
    // The sites' dark green circles, on the map and in the legend.
    EXPECT_GT(pixels_of(shot, canvas.x0, canvas.y0, canvas.x1, canvas.y1, {0, 143, 0}), 200) << "no site is drawn";
    const page_match page = pane_against_page_export(shot, work + "/siting.png", 683);  // five layers
    EXPECT_LT(page.page, page_tolerance) << "the pane does not show its raster export";
}

}  // namespace potential_road

// Writes tests/fixtures/program/nc_potential.tq with the application's own
// saver (run once with OSTREL_WRITE_FIXTURES=1): the counties, their births
// of 1974 (nc_births.txt, BIR74), the seeded road lines of the potential
// reference (potential_lines.shp) and a Displaying page titled "Potential
// of the births" without input. Its files are named relative.
TEST(ProgramDocumentFixture, PotentialDocumentWrittenByTheApplicationsSaver) {
    using namespace potential_road;
    if (!fixture_writing_asked())
        GTEST_SKIP() << "set OSTREL_WRITE_FIXTURES=1 to write tests/fixtures/program/" << potential_document;
    fixture_document made_document(copy_potential_files);
    tq_document_group& document = made_document.document;
    ASSERT_TRUE(document.valid());
    auto model = [&](dg_family family, dg_module_type type) { return made_document.model(family, type); };
    auto* counties = dynamic_cast<tq_mod_map*>(model(dg_family::map, dg_module_type::none));
    auto* births = dynamic_cast<tq_mod_dat*>(model(dg_family::data, dg_module_type::none));
    auto* roads = dynamic_cast<tq_mod_map*>(model(dg_family::map, dg_module_type::none));
    auto* page = dynamic_cast<tq_mod_export*>(model(dg_family::page, dg_module_type::none));
    ASSERT_TRUE(counties && births && roads && page);
    const kel_path* base = made_document.base.get();
    counties->set_path(native_path("nc.shp").get(), false, base);
    counties->id_column = 6;    // FIPS
    counties->name_column = 5;  // NAME
    roads->set_path(native_path("potential_lines.shp").get(), false, base);
    births->set_output_type(dg_data_type::numeric);
    births->set_file_path(native_path("nc_births.txt").get(), false, base);
    births->link_to_file(true);
    births->has_header = true;
    births->column_nb = 2;  // BIR74
    ASSERT_TRUE(page->title_text.set_utf8("Potential of the births"));

    dg_mod_gen* placed[] = {document.add_module_like(counties, {30, 30}), document.add_module_like(births, {30, 120}),
                            document.add_module_like(roads, {140, 30}), document.add_module_like(page, {30, 380})};
    for (dg_mod_gen* m : placed) ASSERT_NE(m, nullptr);
    ASSERT_TRUE(document.link(placed[0], placed[1]));
    document.group()->run_all();
    for (dg_mod_gen* m : {placed[0], placed[1], placed[2]}) EXPECT_TRUE(m->is_done() && !m->has_failed());
    ASSERT_NO_FATAL_FAILURE(made_document.write(potential_document));
}

// A filter of names on the counties of North Carolina, as a new user makes
// it: the shapefile dropped on the new document (identifiers FIPS, names
// NAME), its outlines replaced by a Filter from the operators' library
// linked to the map and an Outlines from the displayers' linked to the
// filter and to the Displaying; on the filter's Text page, names starting
// with "w". The pane then shows only the seven counties whose name starts
// with W (Warren, Wilkes, Watauga, Wake, Washington, Wilson, Wayne, as
// ogrinfo's SQL finds them in nc.dbf): seven closed outlines on the
// screen and in the raster export of the page, which match. Then, in a
// frame of its own, the potential of the births from a committed document
// and candidate sites placed on it by the site-location simulation.
TEST(ProgramRoad, CountiesFilteredByNameShowOnlyThoseStartingWithW) {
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
    const std::string png = maps + "/counties_w.png";
    with_font_catalogue(home);
    started_program program(home);
    ASSERT_TRUE(wait_window("^Ostrel"));
    (void)settled(10s);

    // 1. The shapefile dragged onto the diagram: identifiers FIPS, names
    // NAME, picked by their column headers in the wizard.
    helper_program source({DRAG_SOURCE_PROGRAM, maps + "/nc.shp"});
    ASSERT_TRUE(wait_window("^drag source$"));
    (void)settled(5s);
    xdotool(
        "mousemove 1480 900 mousedown 1 sleep 0.2 mousemove 1490 905 sleep 0.2 mousemove 1500 910 sleep 0.2 "
        "mousemove 800 800 sleep 0.3 mousemove 250 820 sleep 0.3 mousemove 200 820 sleep 0.5 mousemove 201 820 "
        "sleep 0.5 mouseup 1");
    ASSERT_TRUE(wait_window("^Columns choice$"));
    (void)settled(5s);
    const screen_box wizard = box_of("^Columns choice$");
    ASSERT_GT(wizard.width, 0);
    click_in(wizard, 383, 52);  // FIPS
    (void)settled(5s);
    keys_in("^Columns choice$", "alt+n");
    (void)settled(5s);
    click_in(wizard, 284, 52);  // NAME
    (void)settled(5s);
    keep_screen(home / "counties_w_names.png");
    keys_in("^Columns choice$", "alt+f");
    ASSERT_TRUE(wait_gone("^Columns choice$"));
    (void)settled(10s);

    // 2. The new document's Outlines deleted; a Filter and an Outlines
    // from the libraries, linked by right-drags: map -> Filter ->
    // Outlines -> Displaying.
    click(46, 520);
    (void)settled(5s);
    xdotool("key Delete");
    (void)settled(5s);
    ASSERT_TRUE(drop_from_library(dg_module_type::filter, 250, 450)) << "no filter on the diagram";
    (void)settled(5s);
    ASSERT_TRUE(drop_from_library(dg_module_type::outlines, 250, 560)) << "no outlines on the diagram";
    (void)settled(5s);
    drag(3, 47, 369, 252, 452);
    (void)settled(10s);
    drag(3, 252, 452, 252, 562);
    (void)settled(5s);
    drag(3, 252, 562, 47, 668);
    (void)settled(10s);
    keep_screen(home / "counties_w_linked.png");

    // 3. The filter's panel opens on its Text page (map input: names),
    // under the band of the error its run without an operator gave;
    // row 1: "starts with" (the tenth operator of its list) and "w".
    const screen_box filter = open_module_dialog(252, 452, "^Parameters of module Filter$");
    ASSERT_GT(filter.width, 0);
    click_in(filter, 231, 220);  // row 1's operator list
    (void)settled(5s);
    press_down(9);
    xdotool("key Return");
    (void)settled(5s);
    click_in(filter, 373, 220);  // row 1's value, enabled by the operator
    xdotool("type --delay 50 'w'");
    (void)settled(5s);
    keep_screen(home / "counties_w_panel.png");
    click_module_ok(filter);
    ASSERT_TRUE(wait_gone("^Parameters of module"));
    (void)settled(10s);

    // 4. Seven closed outlines on the pane, matching the raster export.
    const wxImage shot = kept_screenshot(home / "counties_w_page.png");
    const canvas_area canvas = canvas_of(shot);
    ASSERT_LT(canvas.x0 + 500, canvas.x1) << "no white canvas at the map pane's place";
    EXPECT_EQ(closed_areas(shot, canvas.x0, canvas.y0, canvas.x1, canvas.y1), 7);
    ASSERT_NO_FATAL_FAILURE(export_page(png, 2, 624));  // three layers
    const wxImage exported(wxString::FromUTF8(png), wxBITMAP_TYPE_PNG);
    keep_shot(png);
    ASSERT_TRUE(exported.IsOk());
    EXPECT_EQ(closed_areas(exported, 0, 0, exported.GetWidth() - 1, exported.GetHeight() - 1), 7);
    const content_box on_screen = content_of(shot, canvas.x0, canvas.y0, canvas.x1, canvas.y1);
    const double difference = page_difference(shot, on_screen, exported, content_of(exported));
    std::fprintf(stderr, "screen against export: %.4f\n", difference);
    EXPECT_LT(difference, page_tolerance) << "the pane does not show its raster export";

    // 5. The potential of the births with the road lines, from a committed
    // document (potential_road::potential_from_the_document).
    ASSERT_NO_FATAL_FAILURE(potential_road::potential_from_the_document(home));

    // 6. Candidate sites on that potential, each with its circle
    // (potential_road::sites_on_the_potential).
    ASSERT_NO_FATAL_FAILURE(potential_road::sites_on_the_potential(home));
}

namespace {

// The highest deaths per 1000 births of the table (id, name, BIR74,
// SID74), as the legend may write it: rounded to the significant digits the
// legend's bounds need, two to nine of them.
std::vector<std::string> rate_highest(const std::string& table) {
    std::ifstream in(table);
    std::string line;
    std::getline(in, line);  // the titles
    double highest = 0;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string id, name;
        double births = 0, deaths = 0;
        if (std::getline(fields, id, '\t') && std::getline(fields, name, '\t') && fields >> births >> deaths &&
            births > 0)
            highest = std::max(highest, deaths / births * 1000);
    }
    std::vector<std::string> forms;
    for (int digits = 2; digits <= tq_legend_most_digits; ++digits) {
        kel_string written;
        if (tq_legend_number_text(highest, true, 9, 2, written, digits)) forms.push_back(written.to_utf8() + " ]");
    }
    return forms;
}

}  // namespace

// The free operations on a new user's road: the counties of North Carolina
// dropped on a new document, their births (BIR74) read by the document's
// data module from a table, their sudden infant deaths (SID74) by a second
// data module from the diagram's palette linked to the map; an Operations
// module from the operators' library fed by births first (A), then deaths
// (B), its formula "B/A*1000" typed in its panel; a Quantification and a
// Filling from the libraries, a title and a scale bar. The pane shows the
// rate map: its legend, in the PDF export, runs from 0 to the table's
// highest rate (Anson's 15 deaths of 1570 births, 9.55414), and the page on
// the pane's canvas is its raster export.
TEST(ProgramRoad, DeathsPerThousandBirthsByAFormulaMapped) {
    for (const char* tool : {"Xvfb", "xdotool", "import", "pdftotext"})
        if (!run(std::string("command -v ") + tool).ok) GTEST_SKIP() << tool << " is not installed";
    private_display display;
    ASSERT_FALSE(display.name().empty());
    display.use();

    scratch_folder home;
    const std::string maps = home / "maps";
    std::filesystem::create_directories(maps);
    for (const char* name : {"nc.shp", "nc.shx", "nc.dbf", "nc.prj"})
        std::filesystem::copy_file(ostrel_test::fixture_path(std::string("shapefile/") + name), maps + "/" + name);
    const std::string table = maps + "/nc_rates.txt";
    std::filesystem::copy_file(ostrel_test::fixture_path("program/nc_rates.txt"), table);
    const std::string pdf = maps + "/rates.pdf", png = maps + "/rates.png";
    with_font_catalogue(home);
    started_program program(home);
    ASSERT_TRUE(wait_window("^Ostrel"));
    (void)settled(10s);

    // The counties dragged from another window: identifiers FIPS, names NAME.
    ASSERT_NO_FATAL_FAILURE(drop_shapefile(maps + "/nc.shp", 383, 284));
    // 1. Births in the document's data module; a second data module from
    // the diagram's palette, linked to the map by a right-drag, reads the
    // deaths.
    ASSERT_NO_FATAL_FAILURE(read_table_column(107, 428, table, 190));
    ASSERT_TRUE(drop_from_library(palette_data, 200, 428)) << "no second data module on the diagram";
    (void)settled(5s);
    drag(3, 47, 369, 200, 428);
    (void)settled(10s);
    ASSERT_NO_FATAL_FAILURE(read_table_column(202, 428, table, 237));

    // 2. Operations (fourth in the operators' library, after the
    // colouring, the filter and the quantification), Quantification and
    // Filling from the libraries, linked by right-drags: births and deaths
    // -> Operations -> Quantification -> Filling -> Displaying.
    ASSERT_TRUE(drop_from_library(dg_module_type::calculator, 160, 520));
    drag(3, 107, 428, 162, 522);
    (void)settled(5s);
    drag(3, 202, 430, 162, 522);
    (void)settled(5s);
    ASSERT_TRUE(drop_from_library(dg_module_type::quantization, 160, 610));
    drag(3, 162, 522, 162, 612);
    (void)settled(5s);
    ASSERT_TRUE(drop_from_library(dg_module_type::fill, 160, 700));
    drag(3, 162, 612, 162, 702);
    (void)settled(5s);
    drag(3, 162, 702, 47, 668);
    (void)settled(10s);

    // 3. The formula typed in the Operations panel, whose input list
    // names births A and deaths B.
    const screen_box operations = open_module_dialog(162, 522, "^Parameters of module Operations$");
    ASSERT_GT(operations.width, 0);
    // The panel opens on the error of the run without a formula ("No
    // expression given") above its fields: the formula's field lies under it.
    click_in(operations, 175, 165);  // the formula's field
    xdotool("type --delay 40 'B/A*1000'");
    (void)settled(5s);
    keep_screen(home / "rates_panel.png");
    click_module_ok(operations);
    ASSERT_TRUE(wait_gone("^Parameters of module"));
    (void)settled(10s);
    ASSERT_NO_FATAL_FAILURE(title_and_scale_bar("Sudden infant deaths per 1000 births"));

    // 4. The rate map on the pane, its legend in the PDF, its raster
    // export on the pane.
    const wxImage shot = kept_screenshot(home / "rates_page.png");
    const canvas_area canvas = canvas_of(shot);
    ASSERT_LT(canvas.x0 + 500, canvas.x1) << "no white canvas at the map pane's place";
    EXPECT_GT(pixels_of(shot, canvas.x0, canvas.y0, canvas.x1, canvas.y1, {0, 0, 50}), 1500)
        << "the darkest class is painted";
    ASSERT_NO_FATAL_FAILURE(export_page(pdf, 0));
    ASSERT_NO_FATAL_FAILURE(export_page(png, 2));
    const std::string text = run("pdftotext -layout '" + pdf + "' -").out;
    for (const std::string& wanted : {std::string("Sudden infant deaths per 1000 births"), std::string("[ 0 ; ")})
        EXPECT_NE(text.find(wanted), std::string::npos) << wanted << " in: " << text;
    const std::vector<std::string> highest = rate_highest(table);
    EXPECT_TRUE(std::any_of(highest.begin(), highest.end(),
                            [&](const std::string& form) { return text.find(form) != std::string::npos; }))
        << highest.front() << " in: " << text;
    const wxImage exported(wxString::FromUTF8(png), wxBITMAP_TYPE_PNG);
    keep_shot(png);
    const content_box on_screen = content_of(shot, canvas.x0, canvas.y0, canvas.x1, canvas.y1);
    const page_match shown = match_page(shot, on_screen, exported, content_of(exported));
    std::fprintf(stderr, "screen against export: %.4f (blank map %.4f, other colours %.4f)\n", shown.page,
                 shown.blank_map, shown.wrong_colours);
    EXPECT_LT(shown.page, page_tolerance) << "the pane does not show its raster export";
    EXPECT_GT(shown.blank_map, 5 * page_tolerance);
    EXPECT_GT(shown.wrong_colours, 5 * page_tolerance);

    click(18, 12);  // File
    (void)settled(5s);
    click(45, 264);  // Quit
    (void)settled(10s);
    // A changed document asks whether to save it: no.
    if (has_window("^Message$|^Question$|[Ss]ave")) xdotool("key alt+n");
    EXPECT_TRUE(program.ended_within(60s));
}

// A map of territories as a new user makes it: the world dropped on the
// new document, the Colouring dragged from the operators' library (its
// first module) and linked from the map, a Filling from the displayers'
// library linked from the colouring and to the Displaying, a title and a
// scale bar. The pane shows the countries in the colouring's four colours
// (none of the four is a sliver: each fills a good part of the land), the
// page on the pane's canvas is its raster export, and that export with
// two of its colours swapped is told apart from it.
TEST(ProgramRoad, WorldColouredSoThatNeighboursDiffer) {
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
    const std::string png = maps + "/coloured.png";
    with_font_catalogue(home);
    started_program program(home);
    ASSERT_TRUE(wait_window("^Ostrel"));
    (void)settled(10s);
    ASSERT_NO_FATAL_FAILURE(drop_world_and_join_population(maps));

    // Colouring (first in the operators' library) and Filling (second in
    // the displayers'), linked by right-drags: map -> Colouring -> Filling
    // -> Displaying.
    ASSERT_TRUE(drop_from_library(dg_module_type::colouring, 250, 520)) << "no colouring on the diagram";
    (void)settled(5s);
    ASSERT_TRUE(drop_from_library(dg_module_type::fill, 250, 650)) << "no fill on the diagram";
    (void)settled(5s);
    drag(3, 47, 369, 252, 522);
    (void)settled(5s);
    drag(3, 252, 522, 252, 652);
    (void)settled(5s);
    drag(3, 252, 652, 46, 668);
    (void)settled(10s);
    keep_screen(home / "coloured_linked.png");
    ASSERT_NO_FATAL_FAILURE(title_and_scale_bar("Countries apart"));
    (void)settled(10s);

    // The four class colours of the filling's automatic palette, each on
    // many pixels of the pane's canvas (on a loaded machine the coloured
    // page may come a while after the last dialog went).
    wxImage shot;
    canvas_area canvas{};
    std::vector<int> largest;
    std::map<std::array<int, 3>, int> counts;
    const auto coloured = [&] {
        shot = kept_screenshot(home / "coloured_page.png");
        canvas = canvas_of(shot);
        if (canvas.x0 + 500 >= canvas.x1) return false;
        counts.clear();
        for (int y = canvas.y0; y <= canvas.y1; ++y)
            for (int x = canvas.x0; x <= canvas.x1; ++x) {
                const std::array<int, 3> c{shot.GetRed(x, y), shot.GetGreen(x, y), shot.GetBlue(x, y)};
                const bool grey = std::abs(c[0] - c[1]) < 30 && std::abs(c[1] - c[2]) < 30;
                if (!grey && evenly_coloured(shot, x, y, 2, 0)) ++counts[c];
            }
        largest.clear();
        for (const auto& [colour, n] : counts) largest.push_back(n);
        std::sort(largest.rbegin(), largest.rend());
        return largest.size() >= 4;
    };
    (void)came_before_rest(coloured, rest_without_it);
    ASSERT_LT(canvas.x0 + 500, canvas.x1) << "no white canvas at the map pane's place";
    ASSERT_GE(largest.size(), 4u) << "fewer than four colours on the pane";
    std::fprintf(stderr, "the four largest colours: %d %d %d %d pixels, the fifth %d\n", largest[0], largest[1],
                 largest[2], largest[3], largest.size() > 4 ? largest[4] : 0);
    EXPECT_GT(largest[3], 2000) << "a colour of the four is missing";
    if (largest.size() > 4) {
        EXPECT_LT(largest[4], largest[3] / 10) << "more than four colours";
    }

    ASSERT_NO_FATAL_FAILURE(export_page(png, 2));
    wxImage exported(wxString::FromUTF8(png), wxBITMAP_TYPE_PNG);
    keep_shot(png);
    ASSERT_TRUE(exported.IsOk());
    const content_box on_screen = content_of(shot, canvas.x0, canvas.y0, canvas.x1, canvas.y1);
    const double page = page_difference(shot, on_screen, exported, content_of(exported));
    // The export with its two most frequent colours swapped.
    std::array<int, 3> first{}, second{};
    int n1 = 0, n2 = 0;
    for (const auto& [colour, n] : counts)
        if (n > n1) {
            second = first;
            n2 = n1;
            first = colour;
            n1 = n;
        } else if (n > n2) {
            second = colour;
            n2 = n;
        }
    wxImage swapped = exported.Copy();
    const auto near = [](const wxImage& im, int x, int y, const std::array<int, 3>& c) {
        return std::abs(im.GetRed(x, y) - c[0]) <= 12 && std::abs(im.GetGreen(x, y) - c[1]) <= 12 &&
               std::abs(im.GetBlue(x, y) - c[2]) <= 12;
    };
    for (int y = 0; y < swapped.GetHeight(); ++y)
        for (int x = 0; x < swapped.GetWidth(); ++x) {
            if (near(exported, x, y, first))
                swapped.SetRGB(x, y, static_cast<unsigned char>(second[0]), static_cast<unsigned char>(second[1]),
                               static_cast<unsigned char>(second[2]));
            else if (near(exported, x, y, second))
                swapped.SetRGB(x, y, static_cast<unsigned char>(first[0]), static_cast<unsigned char>(first[1]),
                               static_cast<unsigned char>(first[2]));
        }
    const double other = page_difference(shot, on_screen, swapped, content_of(swapped));
    std::fprintf(stderr, "screen against export: %.4f (two colours swapped %.4f)\n", page, other);
    EXPECT_LT(page, page_tolerance) << "the pane does not show its raster export";
    EXPECT_GT(other, 5 * page_tolerance);

    click(18, 12);  // File
    (void)settled(5s);
    click(45, 264);  // Quit
    (void)settled(10s);
    // A changed document asks whether to save it: no.
    if (has_window("^Message$|^Question$|[Ss]ave")) xdotool("key alt+n");
    EXPECT_TRUE(program.ended_within(60s));
}

// The line of births to sudden infant deaths over the counties of North
// Carolina, as a new user draws it: the shapefile dropped on the new
// document (identifiers FIPS, names NAME), the document's data module and a
// second one from the input library reading BIR79 and SID79 of the county
// table beside it, a Regression from the operators' library linked from
// BIR79 first, then from SID79, and its window opened: one blue point per
// county about the line. Dragging the Y row above the X row computes the
// module again at once: the text and the chart change (BIR79 now on
// SID79), and the chart still shows its points.
TEST(ProgramRoad, BirthsAndInfantDeathsOnALineThatSwapsItsAxes) {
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
    std::filesystem::copy_file(ostrel_test::fixture_path("modules/regress/nc_births.txt"), maps + "/nc_births.txt");
    with_font_catalogue(home);
    started_program program(home);
    ASSERT_TRUE(wait_window("^Ostrel"));
    (void)settled(10s);

    // 1. The shapefile dragged onto the diagram: identifiers FIPS, names
    // NAME.
    ASSERT_NO_FATAL_FAILURE(drop_shapefile(maps + "/nc.shp", 383, 284));
    // The county table's columns (FIPS, NAME, BIR79, SID79) by their place
    // in the column chooser.
    const std::string table = maps + "/nc_births.txt";

    // 2. BIR79 in the document's data module.
    ASSERT_NO_FATAL_FAILURE(read_table_column(107, 428, table, 182));

    // 3. A second data module from the input library and a Regression from
    // the operators' library; the map linked to the new data module, which
    // reads SID79.
    ASSERT_TRUE(drop_from_library(palette_data, 250, 450)) << "no second data module on the diagram";
    (void)settled(5s);
    ASSERT_TRUE(drop_from_library(dg_module_type::regression, 250, 600)) << "no regression on the diagram";
    (void)settled(5s);
    drag(3, 47, 369, 252, 453);
    (void)settled(10s);
    ASSERT_NO_FATAL_FAILURE(read_table_column(252, 453, table, 231));

    // 4. BIR79 linked to the Regression first (X), SID79 second (Y).
    drag(3, 107, 428, 252, 602);
    (void)settled(10s);
    drag(3, 252, 453, 252, 602);
    (void)settled(10s);
    keep_screen(home / "regression_linked.png");

    // 5. The Regression's window: its chart, its inputs' order, its text.
    const screen_box dialog = open_module_dialog(252, 602, "^Parameters of module Regression$");
    ASSERT_GT(dialog.width, 0);
    (void)settled(5s);
    const wxImage before = kept_screenshot(home / "regression_window.png");
    // The chart takes the left of the window under its tools, the text the
    // lower right.
    const int chart_x0 = dialog.x + 5, chart_y0 = dialog.y + 45, chart_x1 = dialog.x + 285, chart_y1 = dialog.y + 300;
    const std::array<int, 3> blue{0, 0, 255};
    EXPECT_GT(pixels_of(before, chart_x0, chart_y0, chart_x1, chart_y1, blue), 300) << "the counties' points";
    const wxImage chart_before =
        before.GetSubImage(wxRect(chart_x0, chart_y0, chart_x1 - chart_x0, chart_y1 - chart_y0));
    const wxRect text_rect(dialog.x + 290, dialog.y + 100, dialog.width - 295, 150);
    const wxImage text_before = before.GetSubImage(text_rect);

    // 6. The Y row dragged above the X row: computed again at once.
    const int row_x = dialog.x + 342;
    xdotool("mousemove " + std::to_string(row_x) + " " + std::to_string(dialog.y + 113) +
            " mousedown 1 sleep 0.2 mousemove " + std::to_string(row_x) + " " + std::to_string(dialog.y + 117) +
            " sleep 0.2 mousemove " + std::to_string(row_x) + " " + std::to_string(dialog.y + 121) +
            " sleep 0.2 mousemove " + std::to_string(row_x) + " " + std::to_string(dialog.y + 103) +
            " sleep 0.2 mousemove " + std::to_string(row_x) + " " + std::to_string(dialog.y + 87) +
            " sleep 0.3 mousemove " + std::to_string(row_x) + " " + std::to_string(dialog.y + 86) +
            " sleep 0.3 mouseup 1");
    (void)settled(20s);
    const wxImage after = kept_screenshot(home / "regression_swapped.png");
    ASSERT_TRUE(has_window("^Parameters of module Regression$")) << "the window stays open";
    EXPECT_GT(pixels_of(after, chart_x0, chart_y0, chart_x1, chart_y1, blue), 300) << "the counties' points";
    const double chart_change = differing_share(
        chart_before, after.GetSubImage(wxRect(chart_x0, chart_y0, chart_x1 - chart_x0, chart_y1 - chart_y0)));
    const double text_change = differing_share(text_before, after.GetSubImage(text_rect));
    std::fprintf(stderr, "chart changed: %.4f, text changed: %.4f\n", chart_change, text_change);
    EXPECT_GT(chart_change, 0.01) << "the chart shows the swapped fit";
    EXPECT_GT(text_change, 0.01) << "the text shows the swapped fit";

    // 7. The chart in a graph window of its own, which stays when the
    // module's window closes.
    click_in(dialog, 13, 374);  // the graph button, under the chart
    ASSERT_TRUE(wait_window("^Ostrel Graphics$"));
    (void)settled(10s);
    click_module_ok(dialog);
    ASSERT_TRUE(wait_gone("^Parameters of module"));
    (void)settled(5s);
    const screen_box graph = box_of("^Ostrel Graphics$");
    ASSERT_GT(graph.width, 0) << "the graph window stays";
    const wxImage copy = kept_screenshot(home / "regression_graph.png");
    EXPECT_GT(pixels_of(copy, graph.x, graph.y, graph.x + graph.width, graph.y + graph.height, blue), 300)
        << "the graph window's copy of the points";
}
