// The roads of the labels family, driven with the pointer and keys on a
// virtual display of their own: sea urchins between touching counties
// (and the committed document they open, written by the application's
// own saver), the counties' names and their births raised as prisms.
#include <gtest/gtest.h>
#include <wx/image.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/document/document_group.h"
#include "base/containers/typed_array.h"
#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "base/io/path.h"
#include "base/text/messages.h"
#include "catalogue/local.h"
#include "data/sources/data_import.h"
#include "engine/group/mod_group.h"
#include "geometry/viewmodel/view_model.h"
#include "modules/area/dress/mod_dress.h"
#include "modules/area/page/mod_export.h"
#include "modules/input/map/mod_map.h"
#include "modules/labels/surch/mod_surch.h"
#include "tests/program/document_fixture.h"
#include "tests/program/road_support.h"

using namespace road_test;

namespace urchins_road {

constexpr const char* urchins_document = "nc_urchins.tq";

// The files the sea urchins' document names, copied into the folder: the
// counties, their points and the link table between touching counties.
void copy_urchin_files(const std::string& folder) {
    copy_counties_and_points(folder);
    copy_fixture("modules/labels/surch/links.txt", folder, "links.txt");
    copy_fixture("program/nc_star_links.dbf", folder, "nc_star_links.dbf");
}

// The program's working folder in a fresh home, as its first start makes
// it: the user data folder and the catalogue's name for it.
std::string urchin_working_folder(const scratch_folder& home) {
    kel_owned<kel_local> catalogue = kel_make<kel_local>(kel_local::table_for_language(kel_local::get_language_code()));
    kel_string* name = catalogue ? catalogue->get_text("pref_dir_name") : nullptr;
    return home / ("venmark/tq_5.6/" + std::string(name ? name->get_utf8() : "samples"));
}

}  // namespace urchins_road

// Writes tests/fixtures/program/nc_urchins.tq with the application's own
// saver (run once with OSTREL_WRITE_FIXTURES=1): the counties in grey
// outlines and, over them, the sea urchins between the points of touching
// counties, on one Displaying page. Every file is named relative to the
// folder the document was made in, which the program replaces with its
// working folder.
TEST(ProgramDocumentFixture, SeaUrchinsDocumentWrittenByTheApplicationsSaver) {
    using namespace urchins_road;
    if (!fixture_writing_asked())
        GTEST_SKIP() << "set OSTREL_WRITE_FIXTURES=1 to write tests/fixtures/program/" << urchins_document;
    fixture_document made_document(copy_urchin_files);
    tq_document_group& document = made_document.document;
    ASSERT_TRUE(document.valid());
    auto model = [&](dg_family family, dg_module_type type) { return made_document.model(family, type); };
    const kel_path* base = made_document.base.get();
    auto* counties = dynamic_cast<tq_mod_map*>(model(dg_family::map, dg_module_type::none));
    auto* points = dynamic_cast<tq_mod_map*>(model(dg_family::map, dg_module_type::none));
    auto* outlines = dynamic_cast<tq_mod_dress*>(model(dg_family::representation, dg_module_type::outlines));
    auto* urchins = dynamic_cast<tq_mod_surch*>(model(dg_family::representation, dg_module_type::sea_urchins));
    auto* page = dynamic_cast<tq_mod_export*>(model(dg_family::page, dg_module_type::none));
    ASSERT_TRUE(counties && points && outlines && urchins && page);
    counties->set_path(native_path("nc.shp").get(), false, base);
    counties->id_column = 6;    // FIPS
    counties->name_column = 5;  // NAME
    points->set_path(native_path("nc_points.shp").get(), false, base);
    points->id_column = 1;    // FIPS
    points->name_column = 2;  // NAME
    outlines->stroke()->color = kel_color_grey;
    kel_data_import& links = *urchins->link_source();
    links.set_type(static_cast<std::int32_t>(kel_source_type::text));
    kel_owned<kel_array> flags = kel_make<kel_array>();
    kel_owned<kel_array> types = kel_make<kel_array>();
    for (std::uint32_t c = 1; c <= 2; ++c)
        ASSERT_TRUE(flags->set_char(c, 1) && types->set_int(c, static_cast<std::int32_t>(kel_column_type::text)));
    ASSERT_TRUE(links.set_column_selection(flags.get()) && links.set_column_types(types.get()));
    urchins->set_source_path(native_path("links.txt").get(), false, base);
    urchins->color()->color = kel_color_red;
    urchins->thickness = 0.01;
    urchins->show_caption = true;
    ASSERT_TRUE(urchins->title()->set_utf8("Touching counties"));
    ASSERT_TRUE(page->title_text.set_utf8("Neighbours in North Carolina"));

    dg_mod_gen* placed[] = {document.add_module_like(counties, {30, 30}), document.add_module_like(outlines, {30, 140}),
                            document.add_module_like(points, {200, 30}), document.add_module_like(urchins, {200, 140}),
                            document.add_module_like(page, {110, 260})};
    for (dg_mod_gen* m : placed) ASSERT_NE(m, nullptr);
    ASSERT_TRUE(document.link(placed[0], placed[1]) && document.link(placed[1], placed[4]) &&
                document.link(placed[2], placed[3]) && document.link(placed[3], placed[4]));

    kel_view_model view;
    view.set_device_area(kel_bounds({0, 0, 0}, {800, 600, 0}));
    auto* displaying = dynamic_cast<tq_mod_export*>(placed[4]);
    ASSERT_NE(displaying, nullptr);
    displaying->set_view(&view);
    document.group()->run_all();
    for (dg_mod_gen* m : placed) EXPECT_TRUE(m->is_done()) << int(m->family());
    displaying->set_view(nullptr);

    ASSERT_NO_FATAL_FAILURE(made_document.write(urchins_document));
}

// The sea urchins' icon in their document, the "Choose data" button of
// their window's Data page from the window's top left corner, and in the
// link-table wizard: the file button of its first page, Next (Finish on
// the last page) from the right and bottom edges, and the cells of the
// origin's column on the start page and of the destination's on the end
// page, in the preview's second row.
constexpr int urchins_icon_x = 217;
constexpr int urchins_icon_y = 479;
constexpr int urchins_choose_x = 184;
constexpr int urchins_choose_y = 60;
constexpr int wizard_file_from_right = 140;
constexpr int wizard_file_y = 31;
constexpr int wizard_next_from_right = 148;
constexpr int wizard_buttons_from_bottom = 28;
constexpr int wizard_origin_x = 65;
constexpr int wizard_destination_x = 65;
constexpr int wizard_cell_y = 93;

// The sea urchins of a new user. On the main road's document, "Sea
// urchins" dragged from the displayers' library and linked from the
// counties to Displaying says "No selected data" (no link table chosen
// yet), and the document's page keeps what it showed. Then the committed
// document whose sea urchins name their link table relative to the
// working folder: the pane shows the network of the counties over their
// outlines. Their window takes another link table, a dBase file chosen
// through the link-table wizard with the pointer: the pane shows its
// links, and the page on the pane's canvas is its raster export.
TEST(ProgramRoad, SeaUrchinsBetweenTouchingCounties) {
    using namespace urchins_road;
    for (const char* tool : {"Xvfb", "xdotool", "import"})
        if (!run(std::string("command -v ") + tool).ok) GTEST_SKIP() << tool << " is not installed";
    private_display display;
    ASSERT_FALSE(display.name().empty());
    display.use();

    scratch_folder home;
    const std::string work = urchin_working_folder(home);
    std::filesystem::create_directories(work);
    copy_urchin_files(work);
    for (const char* name : {"nc_births.txt"})
        std::filesystem::copy_file(ostrel_test::fixture_file(std::string("modules/area/") + name), work + "/" + name);
    for (const char* name : {"nc_road.tq", urchins_document})
        std::filesystem::copy_file(ostrel_test::fixture_file(std::string("program/") + name), work + "/" + name);
    const std::string road_document = read_bytes(work + "/nc_road.tq");

    // 1. The main road's document: its births map on the page.
    {
        with_font_catalogue(home);
        started_program program(home, {"nc_road.tq"}, OSTREL_PROGRAM, work);
        ASSERT_TRUE(wait_window("^Ostrel : .*nc_road\\.tq$"));
        (void)settled(20s);
        const wxImage before = kept_screenshot(home / "urchins_road_before.png");
        const canvas_area canvas = canvas_of(before);
        ASSERT_LT(canvas.x0 + 500, canvas.x1) << "no white canvas at the map pane's place";
        const content_box page_before = content_of(before, canvas.x0, canvas.y0, canvas.x1, canvas.y1);
        // Sea urchins from the displayers' library, dropped right of the filling, then linked
        // from the counties and to Displaying by right-drags. No link
        // table is chosen yet.
        ASSERT_TRUE(drop_from_library(dg_module_type::sea_urchins, 330, 640)) << "no sea urchins on the diagram";
        (void)settled(5s);
        drag(3, 47, 369, 330, 642);
        (void)settled(5s);
        drag(3, 330, 642, 47, 669);
        (void)settled(20s);
        const wxImage after = kept_screenshot(home / "urchins_road_linked.png");
        // The page keeps what it showed.
        const double kept =
            page_difference(before, page_before, after, content_of(after, canvas.x0, canvas.y0, canvas.x1, canvas.y1));
        std::fprintf(stderr, "page before against after: %.4f\n", kept);
        EXPECT_LT(kept, page_tolerance) << "the births map is no longer on the page";
        // The document pane's error log, enabled by the failure, says why
        // (the kept picture shows "No selected data" under "Sea urchins").
        const std::vector<std::string> windows_before = program_windows();
        click(219, 259);
        std::string log;
        EXPECT_TRUE(came_before_rest(
            [&] {
                for (const std::string& id : program_windows())
                    if (std::find(windows_before.begin(), windows_before.end(), id) == windows_before.end()) log = id;
                return !log.empty();
            },
            rest_without_it))
            << "the error log did not open";
        (void)settled(5s);
        keep_screen(home / "urchins_road_errors.png");
        if (!log.empty()) {
            xdotool("windowfocus --sync " + log);
            xdotool("key Escape");
            EXPECT_TRUE(came_before_rest(
                [&] { return run("xdotool getwindowname " + log + " 2>/dev/null").out.empty(); }, rest_without_it))
                << "the error log stays";
        }
        click(18, 12);  // File
        (void)settled(5s);
        click(45, 264);  // Quit
        (void)settled(10s);
        if (has_window("^Message$|^Question$|[Ss]ave")) xdotool("key alt+n");
        EXPECT_TRUE(program.ended_within(60s));
        EXPECT_EQ(read_bytes(work + "/nc_road.tq"), road_document) << "the document was changed";
    }

    // 2. The sea urchins' document: the network over the counties.
    const std::string png = home / "urchins.png";
    with_font_catalogue(home);
    started_program program(home, {urchins_document}, OSTREL_PROGRAM, work);
    ASSERT_TRUE(wait_window("^Ostrel : .*nc_urchins\\.tq$"));
    (void)settled(20s);

    const wxImage shot = kept_screenshot(home / "urchins_page.png");
    const canvas_area canvas = canvas_of(shot);
    ASSERT_LT(canvas.x0 + 500, canvas.x1) << "no white canvas at the map pane's place";
    const std::array<int, 3> red{255, 0, 0};
    const int network = pixels_of(shot, canvas.x0, canvas.y0, canvas.x1, canvas.y1, red);
    EXPECT_GT(network, 500) << "the lines are painted";

    // 3. The sea urchins' window, opened from their icon: "Choose data" on
    // its Data page brings the link-table wizard, worked with the pointer.
    // The dBase table of three stars of the network (link number, origin,
    // destination) chosen through the file chooser; the origin's column
    // clicked in the preview on the start page, the destination's on the
    // end page (where the start column is hidden), Finish; OK. The pane
    // shows the three stars alone.
    const screen_box urchins = open_module_dialog(urchins_icon_x, urchins_icon_y, "^Parameters of module");
    ASSERT_GT(urchins.width, 0);
    keep_screen(home / "urchins_window.png");
    const auto choose_data = [&] { click_in(urchins, urchins_choose_x, urchins_choose_y); };
    ASSERT_TRUE(done_until(choose_data, [] { return has_window("^Choose data$"); }))
        << "the link-table wizard did not open";
    const screen_box wizard = module_dialog("^Choose data$");
    ASSERT_GT(wizard.width, 0);
    keep_screen(home / "urchins_wizard_type.png");
    ASSERT_NO_FATAL_FAILURE(choose_in_file_chooser(
        [&] { click_in(wizard, wizard.width - wizard_file_from_right, wizard_file_y); }, work + "/nc_star_links.dbf"));
    keep_screen(home / "urchins_wizard_chosen.png");
    // Next, Finish: the same button, at the wizard's lower right.
    const auto next = [&] {
        click_in(wizard, wizard.width - wizard_next_from_right, wizard.height - wizard_buttons_from_bottom);
        (void)settled(5s);
    };
    next();
    const screen_box start_page = box_of("^Choose data$");
    keep_screen(home / "urchins_wizard_start.png");
    click_in(start_page, wizard_origin_x, wizard_cell_y);  // O, the second column
    (void)settled(3s);
    keep_screen(home / "urchins_wizard_start_chosen.png");
    next();
    const screen_box end_page = box_of("^Choose data$");
    keep_screen(home / "urchins_wizard_end.png");
    click_in(end_page, wizard_destination_x, wizard_cell_y);  // D, beside N once O is hidden
    (void)settled(3s);
    keep_screen(home / "urchins_wizard_end_chosen.png");
    next();
    ASSERT_TRUE(wait_gone("^Choose data$")) << "Finish did not close the wizard";
    keep_screen(home / "urchins_window_chosen.png");
    click_module_ok(urchins);
    ASSERT_TRUE(wait_gone("^Parameters of module"));
    const auto stars = [&] {
        const wxImage now = kept_screenshot(home / "urchins_stars_waiting.png");
        const int lines = pixels_of(now, canvas.x0, canvas.y0, canvas.x1, canvas.y1, red);
        return lines > 50 && lines < network / 3;
    };
    ASSERT_TRUE(came_before_rest(stars, rest_without_it)) << "the pane does not show the three stars";
    (void)settled(5s);
    const wxImage star_shot = kept_screenshot(home / "urchins_stars_page.png");

    ASSERT_NO_FATAL_FAILURE(expect_page_is_export(star_shot, canvas, png, 683));  // five layers

    click(18, 12);  // File
    (void)settled(5s);
    click(45, 264);  // Quit
    (void)settled(10s);
    if (has_window("^Message$|^Question$|[Ss]ave")) xdotool("key alt+n");
    EXPECT_TRUE(program.ended_within(60s));
}

namespace names_road {

// The part of the data pane (the lower right of the screen, under the map
// pane) where two screenshots differ: the tab a new sheet added, when
// nothing else changed there. Empty when they are the same.
content_box data_pane_change(const wxImage& before, const wxImage& after) {
    content_box box{};
    if (!before.IsOk() || !after.IsOk() || before.GetSize() != after.GetSize()) return box;
    const pixel_reader a(before), b(after);
    box = content_box{a.width, a.height, -1, -1};
    for (int y = a.height * 3 / 4; y < a.height; ++y)
        for (int x = a.width / 4; x < a.width; ++x)
            if (!within(a.at(x, y), b.at(x, y), 64)) {
                box.x0 = std::min(box.x0, x);
                box.y0 = std::min(box.y0, y);
                box.x1 = std::max(box.x1, x);
                box.y1 = std::max(box.y1, y);
            }
    return box.empty() ? content_box{} : box;
}

// The lines of a text, without their ends.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (const char c : text) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else if (c != '\r') {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// "Flying distance" from the operators' library at (300, 360), linked from
// the counties' map (47, 369): the module's sheet comes as a new tab of the
// data pane, beside the map's. The tab clicked, the sheet's copy button
// (the fourth of its tool row, under the tabs) puts the whole sheet on the
// clipboard: its columns' names (the pairs, the distances), then a line
// for each of the 100 x 100 pairs of counties, the pair named "A>B" by the
// counties' identifiers, each county 0 from itself. The module deleted,
// its sheet closes and the data pane shows the map's sheet as before.
void flying_distances_in_their_sheet(const scratch_folder& home) {
    const auto started = std::chrono::steady_clock::now();
    xdotool("mousemove 1000 12");
    (void)settled(3s);
    const wxImage before = kept_screenshot(home / "flying_before.png");
    ASSERT_NO_FATAL_FAILURE(drop_and_link(dg_module_type::flying_distance, {300, 360}, {{47, 369}}, {}));
    xdotool("mousemove 1000 12");
    (void)settled(3s);
    const content_box tab = data_pane_change(before, kept_screenshot(home / "flying_tab.png"));
    ASSERT_FALSE(tab.empty()) << "no new tab in the data pane";
    ASSERT_LT(tab.height(), 60) << "more than a tab changed in the data pane";
    click((tab.x0 + tab.x1) / 2, (tab.y0 + tab.y1) / 2);
    (void)settled(10s);
    keep_screen(home / "flying_sheet.png");

    // The copy button, pressed again while the clipboard does not hold the
    // whole sheet (a loaded machine may still be filling it).
    std::vector<std::string> rows;
    (void)came_true(
        [&] {
            click(534, tab.y1 + 19);  // copy
            (void)settled(5s);
            rows = lines_of(run("xclip -o -selection clipboard").out);
            return rows.size() == 10001u;
        },
        15s);
    ASSERT_EQ(rows.size(), 10001u) << "the columns' names and the 100 x 100 pairs";
    EXPECT_EQ(rows[0], "Identifiers\tFlying distance");
    // A row's pair, "A>B", and its distance.
    const auto pair_of = [](const std::string& row) { return row.substr(0, row.find('\t')); };
    const auto distance_of = [](const std::string& row) { return row.substr(row.find('\t') + 1); };
    const std::string first = pair_of(rows[1]).substr(0, pair_of(rows[1]).find('>'));
    const std::string second = pair_of(rows[102]).substr(0, pair_of(rows[102]).find('>'));
    ASSERT_FALSE(first.empty() || second.empty() || first == second);
    EXPECT_EQ(pair_of(rows[1]), first + ">" + first);
    EXPECT_EQ(distance_of(rows[1]), "0") << "the first county from itself";
    EXPECT_EQ(pair_of(rows[102]), second + ">" + second);
    EXPECT_EQ(distance_of(rows[102]), "0") << "the second county from itself";
    EXPECT_EQ(pair_of(rows[2]), first + ">" + second);
    EXPECT_EQ(pair_of(rows[101]), second + ">" + first);
    EXPECT_GT(std::atof(distance_of(rows[2]).c_str()), 0.0) << "the first county from the second";
    EXPECT_EQ(distance_of(rows[2]), distance_of(rows[101])) << "the same distance both ways";

    click(300, 360);  // the module's icon
    (void)settled(3s);
    xdotool("key Delete");
    (void)settled(5s);
    xdotool("mousemove 1000 12");
    (void)settled(3s);
    const content_box left = data_pane_change(before, kept_screenshot(home / "flying_closed.png"));
    EXPECT_TRUE(left.empty()) << "the data pane changed at (" << left.x0 << ", " << left.y0 << ")-(" << left.x1 << ", "
                              << left.y1 << ")";
    std::fprintf(stderr, "flying distances and their sheet: %.1f s\n",
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
}

}  // namespace names_road

// The counties' document opened on the command line from the working
// folder; Values, fourth in the displayers' library (after the outlines,
// the filling and the symbols), dragged beside Displaying and linked by
// right-drags from the births and to Displaying; its window: "Names", OK.
// The pane shows the names over the filling, and the page on the pane's
// canvas is its raster export. Then "Surface", from the operators' library,
// fed by the map, takes the births' place as the Quantification's input:
// the pane shows the areas' classes and is the raster export again. Last,
// "Flying distance" fed by the map: its sheet, opened from its tab in the
// data pane, holds the 10,000 pairs of counties, and closes with the
// module.
TEST(ProgramRoad, CountyNamesWrittenOverTheBirths) {
    for (const char* tool : {"Xvfb", "xdotool", "import"})
        if (!run(std::string("command -v ") + tool).ok) GTEST_SKIP() << tool << " is not installed";
    private_display display;
    ASSERT_FALSE(display.name().empty());
    display.use();

    scratch_folder home;
    const std::string work = home / "venmark/tq_5.6/samples";
    std::filesystem::create_directories(work);
    for (const char* name : {"nc.shp", "nc.shx", "nc.dbf"})
        std::filesystem::copy_file(ostrel_test::fixture_path(std::string("shapefile/") + name), work + "/" + name);
    std::filesystem::copy_file(ostrel_test::fixture_path("modules/area/nc_births.txt"), work + "/nc_births.txt");
    std::filesystem::copy_file(ostrel_test::fixture_path("program/nc_road.tq"), work + "/nc_road.tq");
    const std::string png = work + "/names.png";
    with_font_catalogue(home);
    started_program program(home, {"nc_road.tq"}, OSTREL_PROGRAM, work);
    ASSERT_TRUE(wait_window("nc_road\\.tq$"));
    (void)settled(20s);

    // Values beside Displaying; births -> Values -> Displaying.
    ASSERT_TRUE(drop_from_library(dg_module_type::values, 250, 650)) << "no Values on the diagram";
    (void)settled(5s);
    drag(3, 107, 428, 252, 652);
    (void)settled(5s);
    drag(3, 252, 652, 46, 668);
    (void)settled(10s);
    keep_screen(home / "names_linked.png");

    // Its window: "Names", OK.
    const screen_box labels = open_module_dialog(252, 652, "^Parameters of module Values$");
    ASSERT_GT(labels.width, 0);
    click_in(labels, 141, 94);  // Names
    (void)settled(5s);
    keep_screen(home / "names_panel.png");
    click_module_ok(labels);
    ASSERT_TRUE(wait_gone("^Parameters of module"));
    (void)settled(20s);

    const wxImage shot = kept_screenshot(home / "names_page.png");
    const canvas_area canvas = canvas_of(shot);
    ASSERT_LT(canvas.x0 + 500, canvas.x1) << "no white canvas at the map pane's place";
    const content_box on_screen = content_of(shot, canvas.x0, canvas.y0, canvas.x1, canvas.y1);
    ASSERT_NO_FATAL_FAILURE(export_page(png, 2, 683));  // five layers, the last two lines high
    const wxImage exported(wxString::FromUTF8(png), wxBITMAP_TYPE_PNG);
    keep_shot(png);
    ASSERT_TRUE(exported.IsOk());
    const double difference = page_difference(shot, on_screen, exported, content_of(exported));
    std::fprintf(stderr, "screen against export: %.4f\n", difference);
    EXPECT_LT(difference, page_tolerance) << "the pane does not show its raster export";

    // The counties' areas in the births' place: the arrow from BIR74
    // (107, 428) to the Quantification (217, 439), picked by its marker
    // halfway, deleted; "Surface" from the operators' library dropped at
    // (162, 520), linked from the map (47, 369) and to the Quantification.
    // The filling shows the areas' classes, and the pane is the page
    // setup's raster export again.
    click(162, 433);  // the arrow's marker
    (void)settled(3s);
    xdotool("key Delete");
    (void)settled(5s);
    ASSERT_NO_FATAL_FAILURE(drop_and_link(dg_module_type::surface, {162, 520}, {{47, 369}}, {{217, 439}}));
    const wxImage areas = kept_screenshot(home / "surface_page.png");
    EXPECT_GT(differing_share(shot, areas), 0.005) << "the page did not change";
    const page_match page = pane_against_page_export(areas, work + "/surface.png", 683);
    EXPECT_LT(page.page, page_tolerance) << "the pane does not show its raster export";

    ASSERT_NO_FATAL_FAILURE(names_road::flying_distances_in_their_sheet(home));

    click(18, 12);  // File
    (void)settled(5s);
    click(45, 264);  // Quit
    (void)settled(10s);
    if (has_window("^Message$|^Question$|[Ss]ave")) xdotool("key alt+n");
    EXPECT_TRUE(program.ended_within(60s));
}

// The camera height field of the elevation's window, from the window's
// top left corner (the first line of its first page, which is as wide as
// its content, beside the page list).
constexpr int elevation_teta_x = 359;
constexpr int elevation_teta_y = 65;

// In the melt's window, from its top left corner: the box of automatic
// attributes, the transfer button and the name of the first class in the
// user grid.
constexpr int melt_auto_strings_x = 17;
constexpr int melt_auto_strings_y = 195;
constexpr int melt_transfer_x = 297;
constexpr int melt_transfer_y = 81;
constexpr int melt_first_name_x = 490;
constexpr int melt_first_name_y = 77;

// The births document opened on the command line; "Elevation" dragged from
// the displayers' library and linked from BIR74 and from the
// Quantification, then to the Displaying module: the counties stand as
// prisms in the five blue classes beside the map, with the class legend.
// The elevation's window, opened from its icon, takes teta 45: OK turns
// the prisms, and the pane shows the page setup's raster export.
TEST(ProgramRoad, CountyBirthsRaisedAsPrismsInFiveClasses) {
    for (const char* tool : {"Xvfb", "xdotool", "import"})
        if (!run(std::string("command -v ") + tool).ok) GTEST_SKIP() << tool << " is not installed";
    const library_place elevation = library_icon(dg_module_type::elevation);
    ASSERT_GT(elevation.x, 0);

    private_display display;
    ASSERT_FALSE(display.name().empty());
    display.use();
    scratch_folder home;
    const std::string maps = home / ("venmark/tq_5.6/" + kel_message_utf8("pref_dir_name"));
    std::filesystem::create_directories(maps);
    std::filesystem::copy_file(ostrel_test::fixture_path("program/nc_road.tq"), maps + "/nc_road.tq");
    for (const char* ext : {".shp", ".shx", ".dbf", ".prj"})
        std::filesystem::copy_file(ostrel_test::fixture_path(std::string("shapefile/nc") + ext), maps + "/nc" + ext);
    std::filesystem::copy_file(ostrel_test::fixture_path("modules/area/nc_births.txt"), maps + "/nc_births.txt");
    const std::string png = maps + "/prisms.png";
    with_font_catalogue(home);
    started_program program(home, {maps + "/nc_road.tq"}, OSTREL_PROGRAM, maps);
    ASSERT_TRUE(wait_window("^Ostrel : .*nc_road.tq$"));
    // The document computes its maps once its frame shows: the drags wait
    // for the program to be at rest.
    (void)settled(20s);

    // The document's icons (diagram places + (17, 339)): BIR74 (107, 429),
    // Quantification (217, 439), Displaying (47, 669); the elevation
    // dropped at (330, 520).
    // The prisms' first class takes the elevation's own blue, which no
    // other drawing of the page has: the filled map shares the dark blue
    // of the fourth class, and the page shrinks when the prisms come, so
    // counting that one would see the map as well.
    const std::array<int, 3> dark_blue{0, 0, 160};
    const std::array<int, 3> elevation_blue{0, 153, 204};
    const auto elevation_blue_on_canvas = [&] {
        const wxImage shot = kept_screenshot(home / "prisms_wait.png");
        const canvas_area canvas = canvas_of(shot);
        return pixels_of(shot, canvas.x0, canvas.y0, canvas.x1, canvas.y1, elevation_blue);
    };
    ASSERT_EQ(elevation_blue_on_canvas(), 0);
    ASSERT_TRUE(drop_from_library(elevation, 330, 520)) << "no elevation module on the diagram";
    (void)settled(5s);
    drag(3, 107, 429, 330, 522);
    (void)settled(5s);
    drag(3, 217, 439, 330, 522);
    (void)settled(5s);
    drag(3, 330, 522, 47, 668);
    ASSERT_TRUE(came_before_rest([&] { return elevation_blue_on_canvas() > 300; }, rest_without_it))
        << "no prisms on the pane";
    (void)settled(5s);

    // The elevation's window: teta 45 typed on its first page, OK; seen
    // from higher up the prisms turn, and the pane changes.
    const wxImage upright = kept_screenshot(home / "prisms_upright.png");
    const screen_box view = open_module_dialog(330, 520, "^Parameters of module Elevation$");
    ASSERT_GT(view.width, 0);
    click_in(view, elevation_teta_x, elevation_teta_y);
    xdotool("key ctrl+a type 45");
    pause_for(300ms);
    (void)kept_screenshot(home / "prisms_window.png");
    click_module_ok(view);
    ASSERT_TRUE(wait_gone("^Parameters of module"));
    const auto pane_changed = [&] {
        const wxImage now = kept_screenshot(home / "prisms_turning.png");
        const canvas_area c = canvas_of(now);
        return differing_share(upright.GetSubImage(wxRect(c.x0, c.y0, c.x1 - c.x0, c.y1 - c.y0)),
                               now.GetSubImage(wxRect(c.x0, c.y0, c.x1 - c.x0, c.y1 - c.y0))) > 0.01;
    };
    ASSERT_TRUE(came_before_rest(pane_changed, rest_without_it)) << "the prisms did not turn";
    (void)settled(5s);

    const wxImage shot = kept_screenshot(home / "prisms_page.png");
    const canvas_area canvas = canvas_of(shot);
    ASSERT_LT(canvas.x0 + 500, canvas.x1) << "no white canvas at the map pane's place";
    const content_box on_screen = content_of(shot, canvas.x0, canvas.y0, canvas.x1, canvas.y1);
    ASSERT_NO_FATAL_FAILURE(export_page(png, 2, 683));
    const wxImage exported(wxString::FromUTF8(png), wxBITMAP_TYPE_PNG);
    keep_shot(png);
    ASSERT_TRUE(exported.IsOk());
    EXPECT_GT(pixels_of(exported, 0, 0, exported.GetWidth(), exported.GetHeight(), dark_blue), 300);
    EXPECT_GT(pixels_of(exported, 0, 0, exported.GetWidth(), exported.GetHeight(), elevation_blue), 300);
    const double difference = page_difference(shot, on_screen, exported, content_of(exported));
    std::fprintf(stderr, "screen against export: %.4f\n", difference);
    EXPECT_LT(difference, page_tolerance) << "the pane does not show its raster export";

    // The classes melted: "Melt" from the operators' library at (330, 640),
    // linked from the Quantification; "Outlines" from the displayers' at
    // (200, 740), linked from the melt and into the Displaying. The melt's
    // window: automatic attributes unticked, the automatic strings
    // transferred, the first class's name typed, OK. The pane shows the
    // melted classes' outlines, as the page setup's raster export does.
    ASSERT_NO_FATAL_FAILURE(drop_and_link(dg_module_type::surface_grouping, {330, 640}, {{217, 439}}, {}));
    ASSERT_NO_FATAL_FAILURE(drop_and_link(dg_module_type::outlines, {200, 740}, {{330, 640}}, {{47, 668}}));
    const screen_box melt = open_module_dialog(330, 640, "^Parameters of module Melt$");
    ASSERT_GT(melt.width, 0);
    click_in(melt, melt_auto_strings_x, melt_auto_strings_y);
    pause_for(300ms);
    click_in(melt, melt_transfer_x, melt_transfer_y);
    pause_for(300ms);
    click_in(melt, melt_first_name_x, melt_first_name_y);
    xdotool("type Fewest");
    xdotool("key Return");
    pause_for(300ms);
    (void)kept_screenshot(home / "melt_window.png");
    click_module_ok(melt);
    ASSERT_TRUE(wait_gone("^Parameters of module"));
    (void)settled(10s);
    const wxImage melted = kept_screenshot(home / "melt_page.png");
    EXPECT_GT(differing_share(shot, melted), 0.005) << "the page did not change";
    const page_match page = pane_against_page_export(melted, maps + "/melt.png", 707);
    EXPECT_LT(page.page, page_tolerance) << "the pane does not show its raster export";

    click(18, 12);  // File
    (void)settled(5s);
    click(45, 264);  // Quit
    (void)settled(10s);
    if (has_window("^Message$|^Question$|[Ss]ave")) xdotool("key alt+n");
    EXPECT_TRUE(program.ended_within(60s));
}
