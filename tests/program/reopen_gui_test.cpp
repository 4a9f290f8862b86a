// A saved document opened as a user opens one, in the built program on a
// virtual display of its own (1600 x 1000): the North Carolina counties,
// their births of 1974 joined from a table, five Jenks classes filled in
// blue shades on the Displaying module's page. The document comes through
// File > Open and the file dialog; the map pane then shows what the raster
// export of the same view draws; File > Quit ends the program, and the
// next start opens the document again by itself, with the same picture.
// There the user puts a square gridding between the births and their
// classes, and exports the grid's map and values.
//
// The document, tests/fixtures/program/nc_road.tq, was written by the
// application's own saver (ProgramDocumentFixture below, run once with
// OSTREL_WRITE_FIXTURES=1). Its modules name their files relative
// ("nc.shp", "nc_births.txt"): the program finds such files in its working
// folder, where the test copies the document and its files.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/image.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/document/document_file.h"
#include "app/document/document_group.h"
#include "base/containers/list_view.h"
#include "base/graphics/image.h"
#include "base/io/path.h"
#include "base/text/error.h"
#include "base/tree/data_tree.h"
#include "catalogue/local.h"
#include "engine/factory/module_factory.h"
#include "engine/group/mod_group.h"
#include "engine/module/app_module.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vect_object.h"
#include "geometry/viewmodel/view_model.h"
#include "mapfiles/export/page_export.h"
#include "mapfiles/import/map_import.h"
#include "modules/area/area_modules.h"
#include "modules/area/page/mod_export.h"
#include "modules/input/dat/mod_dat.h"
#include "modules/input/input_modules.h"
#include "modules/input/map/mod_map.h"
#include "modules/operations/operations_modules.h"
#include "modules/operations/quant/mod_quant.h"
#include "tests/geometry/device_harness.h"
#include "tests/program/program_support.h"
#include "tests/program/road_support.h"
#include "tests/support/fixtures.h"

using namespace program_test;
using namespace std::chrono_literals;
using road_test::wait_window;

namespace {

constexpr const char* document_name = "nc_road.tq";
constexpr const char* document_title = "North Carolina births 1974";

kel_owned<kel_path> path_of(const std::string& native) {
    kel_owned<kel_path> path = kel_make<kel_path>();
    EXPECT_TRUE(path && path->set_native_text(native.c_str())) << native;
    return path;
}

struct families {
    families() {
        EXPECT_TRUE(tq_register_input_modules(builder));
        EXPECT_TRUE(tq_register_operations_modules(builder));
        EXPECT_TRUE(tq_register_area_modules(builder));
    }
    tq_mod_builder builder;
};

// The files the document names, copied into the folder.
void copy_document_files(const std::string& folder) {
    for (const char* extension : {".shp", ".shx", ".dbf", ".prj"})
        std::filesystem::copy_file(ostrel_test::fixture_file(std::string("shapefile/nc") + extension),
                                   folder + "/nc" + extension, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(ostrel_test::fixture_file("modules/area/nc_births.txt"), folder + "/nc_births.txt",
                               std::filesystem::copy_options::overwrite_existing);
}

bool command_ok(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// The program's working folder in a fresh home: the user data folder and
// the catalogue's name for it, as the first start sets it.
std::string working_folder(const scratch_folder& home) {
    kel_owned<kel_local> catalogue = kel_make<kel_local>(kel_local::table_for_language(kel_local::get_language_code()));
    kel_string* name = catalogue ? catalogue->get_text("pref_dir_name") : nullptr;
    return home / ("venmark/tq_5.6/" + std::string(name ? name->get_utf8() : "samples"));
}

wxImage screenshot(const std::string& file) {
    wxImage image;
    if (command_ok("import -window root '" + file + "'"))
        (void)image.LoadFile(wxString::FromUTF8(file), wxBITMAP_TYPE_PNG);
    return image;
}

bool white(const wxImage& image, int x, int y) {
    return image.GetRed(x, y) == 255 && image.GetGreen(x, y) == 255 && image.GetBlue(x, y) == 255;
}

// The map pane's view on the screen: the white page around a point of it
// that the document's page leaves blank (left of the map, below its
// legend), grown along its row and column to the pane's frame. Empty when
// the point is not white.
wxRect view_on_screen(const wxImage& shot, wxPoint blank) {
    if (!shot.IsOk() || !white(shot, blank.x, blank.y)) return {};
    int left = blank.x, right = blank.x, top = blank.y, bottom = blank.y;
    while (left > 0 && white(shot, left - 1, blank.y)) --left;
    while (right + 1 < shot.GetWidth() && white(shot, right + 1, blank.y)) ++right;
    while (top > 0 && white(shot, blank.x, top - 1)) --top;
    while (bottom + 1 < shot.GetHeight() && white(shot, blank.x, bottom + 1)) ++bottom;
    return wxRect(wxPoint(left, top), wxPoint(right, bottom));
}

// The colours that cover at least `least` pixels of the picture, white
// left out, with their counts: the classes' fills, the title and frame.
std::map<unsigned, int> main_colours(const wxImage& image, int least) {
    std::map<unsigned, int> counts;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            if (!white(image, x, y))
                ++counts[unsigned(image.GetRed(x, y)) << 16 | unsigned(image.GetGreen(x, y)) << 8 |
                         image.GetBlue(x, y)];
    std::erase_if(counts, [least](const auto& entry) { return entry.second < least; });
    return counts;
}

// The committed document computed in this process, its page composed in
// a view of the pane's size and exported as the pane's raster export does;
// empty on failure.
std::string export_of_document(const std::string& folder, wxSize size, const std::string& png) {
    families f;
    tq_document_group document(&f.builder);
    kel_owned<kel_error> error = kel_make<kel_error>();
    if (!document.valid() || !document.read(path_of(folder + "/" + document_name).get(), error.get()).loaded) return {};
    // As the program does with every map and data module it loads.
    kel_owned<kel_path> base = path_of(folder);
    tq_mod_export* page = nullptr;
    for (dg_mod_gen* m : document.group()->modules()) {
        if (auto* module = dynamic_cast<tq_mod_gen*>(m)) module->set_base_folder(base.get());
        if (auto* displaying = dynamic_cast<tq_mod_export*>(m)) page = displaying;
    }
    if (!page) return {};
    kel_view_model view;
    view.set_device_area(kel_bounds({0, 0, 0}, {double(size.x), double(size.y), 0}));
    page->set_view(&view);
    document.group()->run_all();
    bool ok = page->is_done();
    if (ok) {
        kel_bounds under;
        view.device_to_world_rect(kel_bounds({0, 0, 0}, {double(size.x), double(size.y), 0}), under);
        view.set_page_bounds(under);
        kel_owned<kel_path> file = path_of(png);
        kel_layers_lock hold(view);
        ok = export_view_as_png(view, std::uint32_t(size.x), std::uint32_t(size.y), *file, view.get_layers());
    }
    page->set_view(nullptr);
    return ok ? png : std::string();
}

// How far the two pictures are apart (pixels and 16 x 16 blocks).
raster_difference difference(const std::string& a_png, const std::string& b_png) {
    kel_image a, b;
    if (!a.load_png(a_png) || !b.load_png(b_png)) return {};
    return compare_rasters(a, b, 16, 40);
}

// Opens File > Open from the menu bar (the third item) and names the file
// in the dialog's location box.
void open_through_the_menu(const std::string& file) {
    xdotool("mousemove 18 12 click 1");  // File
    ASSERT_TRUE(came_before_rest([] { return !windows_named("^ostrel$").empty(); })) << "the File menu";
    pause_for(500ms);
    xdotool("key Down Down Down Return");
    ASSERT_TRUE(wait_window("^Open a diagram$"));
    pause_for(1s);
    const std::vector<std::string> dialog = windows_named("^Open a diagram$");
    ASSERT_FALSE(dialog.empty());
    xdotool("windowfocus --sync " + dialog.front());
    xdotool("key ctrl+l");
    pause_for(300ms);
    xdotool("type --delay 20 '" + file + "'");
    pause_for(300ms);
    xdotool("key Return");
}

void quit_through_the_menu() {
    xdotool("mousemove 18 12 click 1");  // File
    ASSERT_TRUE(came_before_rest([] { return !windows_named("^ostrel$").empty(); })) << "the File menu";
    pause_for(500ms);
    xdotool("key Up Return");  // Quit, the last item
}

// The screen's part where the pane's view lies, saved as a picture; the
// view found on the screenshot.
struct pane_picture {
    wxRect view;
    std::string file;
};

// Waits until the map pane shows a finished page: the five classes' fills
// on it, and the same picture twice a second apart (or the time is over);
// the last picture taken.
pane_picture wait_for_the_page(const std::string& folder, const std::string& name, wxPoint blank) {
    pane_picture seen;
    wxImage last;
    const auto end = std::chrono::steady_clock::now() + 90s;
    while (std::chrono::steady_clock::now() < end) {
        pause_for(1s);
        const wxImage shot = screenshot(folder + "/screen.png");
        const wxRect view = view_on_screen(shot, blank);
        if (view.width < 600 || view.height < 400) continue;
        const wxImage pane = shot.GetSubImage(view);
        const bool steady =
            last.IsOk() && last.GetSize() == pane.GetSize() &&
            std::equal(pane.GetData(), pane.GetData() + 3 * pane.GetWidth() * pane.GetHeight(), last.GetData());
        last = pane;
        if (!steady || main_colours(pane, 400).size() < 5) continue;
        seen.view = view;
        seen.file = folder + "/" + name + ".png";
        if (!pane.SaveFile(wxString::FromUTF8(seen.file), wxBITMAP_TYPE_PNG)) seen.file.clear();
        break;
    }
    return seen;
}

// Each colour of the reference that covers at least 1,000 pixels (the
// five classes' fills, the black of the texts) covers as much of the
// picture, within the share.
void expect_same_colours(const std::string& reference_png, const std::string& picture_png, double share) {
    const wxImage reference(wxString::FromUTF8(reference_png), wxBITMAP_TYPE_PNG);
    const wxImage picture(wxString::FromUTF8(picture_png), wxBITMAP_TYPE_PNG);
    const std::map<unsigned, int> wanted = main_colours(reference, 1000);
    const std::map<unsigned, int> seen = main_colours(picture, 1);
    EXPECT_GE(wanted.size(), 5u) << "the five classes' fills in " << reference_png;
    for (const auto& [colour, count] : wanted) {
        const auto found = seen.find(colour);
        EXPECT_NEAR(found == seen.end() ? 0 : found->second, count, count * share)
            << "colour " << std::hex << colour << " in " << picture_png;
    }
}

}  // namespace

// The document as the application's saver writes it, made once into
// tests/fixtures/program/ (OSTREL_WRITE_FIXTURES=1): the counties' map, the
// births table joined on the county codes (FIPS identifiers, NAME names, as
// the column wizard gives them), five Jenks classes, the filling and the
// Displaying module with its title, each placed in the diagram. Its files
// are named relative, as the program finds them in its working folder.
TEST(ProgramDocumentFixture, WrittenByTheApplicationsSaver) {
    if (const char* asked = std::getenv("OSTREL_WRITE_FIXTURES"); !asked || std::string(asked) != "1")
        GTEST_SKIP() << "set OSTREL_WRITE_FIXTURES=1 to write tests/fixtures/program/" << document_name;
    scratch_folder made;
    copy_document_files(made.path());
    families f;
    tq_document_group document(&f.builder);
    ASSERT_TRUE(document.valid());
    kel_owned<dg_mod_group> models = kel_make<dg_mod_group>();
    models->set_builder(&f.builder);
    auto model = [&](dg_family family, dg_module_type type) {
        return f.builder.create_module(family, type, models.get(), nullptr);
    };
    auto* map = dynamic_cast<tq_mod_map*>(model(dg_family::map, dg_module_type::none));
    auto* dat = dynamic_cast<tq_mod_dat*>(model(dg_family::data, dg_module_type::none));
    auto* quant = dynamic_cast<tq_mod_quant*>(model(dg_family::processing, dg_module_type::quantization));
    dg_mod_gen* fill = model(dg_family::representation, dg_module_type::fill);
    auto* page = dynamic_cast<tq_mod_export*>(model(dg_family::page, dg_module_type::none));
    ASSERT_TRUE(map && dat && quant && fill && page);
    kel_owned<kel_path> base = path_of(made.path());
    map->set_path(path_of("nc.shp").get(), false, base.get());
    map->id_column = 6;    // FIPS
    map->name_column = 5;  // NAME
    dat->set_output_type(dg_data_type::numeric);
    dat->set_file_path(path_of("nc_births.txt").get(), false, base.get());
    dat->link_to_file(true);
    dat->has_header = true;
    dat->column_nb = 2;  // BIR74
    quant->set_quant_type(tq_quant_method::jenks);
    quant->set_class_nb(5);
    kel_string title(document_title);
    ASSERT_TRUE(page->title_text.assign(&title));

    dg_mod_gen* placed[] = {document.add_module_like(map, {30, 30}), document.add_module_like(dat, {90, 90}),
                            document.add_module_like(quant, {200, 100}), document.add_module_like(fill, {200, 220}),
                            document.add_module_like(page, {30, 330})};
    for (dg_mod_gen* m : placed) ASSERT_NE(m, nullptr);
    for (int i = 0; i + 1 < 5; ++i) ASSERT_TRUE(document.link(placed[i], placed[i + 1])) << i;

    // It computes where it was made, its page composed in a view.
    kel_view_model view;
    view.set_device_area(kel_bounds({0, 0, 0}, {800, 600, 0}));
    auto* displaying = dynamic_cast<tq_mod_export*>(placed[4]);
    ASSERT_NE(displaying, nullptr);
    displaying->set_view(&view);
    document.group()->run_all();
    for (dg_mod_gen* m : placed) EXPECT_TRUE(m->is_done()) << int(m->family());
    displaying->set_view(nullptr);

    kel_owned<kel_data_tree> root(document.build_tree());
    ASSERT_NE(root, nullptr);
    kel_owned<kel_error> error = kel_make<kel_error>();
    const std::string target = ostrel_test::fixture_path(std::string("program/") + document_name);
    std::filesystem::create_directories(std::filesystem::path(target).parent_path());
    ASSERT_TRUE(tq_write_document_file(root.get(), path_of(target).get(), error.get()));
}

// A document of the counties and three data modules over them named
// BIR74, SID74 and NWBIR74, reading columns 2 to 4 of `table` (a fixture
// of this folder) as `type`, computed, then written as
// tests/fixtures/program/<document_name> by the application's own saver.
void write_three_columns_document(const std::string& table, dg_data_type type, const std::string& document_name) {
    scratch_folder made;
    copy_document_files(made.path());
    std::filesystem::copy_file(ostrel_test::fixture_file("program/" + table), made / table);
    families f;
    tq_document_group document(&f.builder);
    ASSERT_TRUE(document.valid());
    kel_owned<dg_mod_group> models = kel_make<dg_mod_group>();
    models->set_builder(&f.builder);
    kel_owned<kel_path> base = path_of(made.path());
    auto* map =
        dynamic_cast<tq_mod_map*>(f.builder.create_module(dg_family::map, dg_module_type::none, models.get(), nullptr));
    ASSERT_NE(map, nullptr);
    map->set_path(path_of("nc.shp").get(), false, base.get());
    map->id_column = 6;    // FIPS
    map->name_column = 5;  // NAME
    dg_mod_gen* placed_map = document.add_module_like(map, {30, 30});
    ASSERT_NE(placed_map, nullptr);
    const char* names[] = {"BIR74", "SID74", "NWBIR74"};
    for (int k = 0; k < 3; ++k) {
        auto* dat = dynamic_cast<tq_mod_dat*>(
            f.builder.create_module(dg_family::data, dg_module_type::none, models.get(), nullptr));
        ASSERT_NE(dat, nullptr);
        dat->set_output_type(type);
        dat->set_file_path(path_of(table).get(), false, base.get());
        dat->link_to_file(true);
        dat->has_header = true;
        dat->column_nb = static_cast<std::int16_t>(2 + k);
        kel_string name(names[k]);
        ASSERT_TRUE(dat->set_name(&name));
        dg_mod_gen* placed = document.add_module_like(dat, {60, 110 + 90 * k});
        ASSERT_NE(placed, nullptr);
        ASSERT_TRUE(document.link(placed_map, placed)) << k;
    }
    document.group()->run_all();
    for (dg_mod_gen* m : document.group()->modules()) ASSERT_FALSE(m->has_failed()) << "the document computes";
    kel_owned<kel_data_tree> root(document.build_tree());
    ASSERT_NE(root, nullptr);
    kel_owned<kel_error> error = kel_make<kel_error>();
    const std::string target = ostrel_test::fixture_path("program/" + document_name);
    ASSERT_TRUE(tq_write_document_file(root.get(), path_of(target).get(), error.get()));
}

// nc_three.tq: the numbers of nc_three.txt (the analysis road links them
// to a module of its own).
TEST(ProgramDocumentFixture, ThreeColumnsWrittenByTheApplicationsSaver) {
    if (const char* asked = std::getenv("OSTREL_WRITE_FIXTURES"); !asked || std::string(asked) != "1")
        GTEST_SKIP() << "set OSTREL_WRITE_FIXTURES=1 to write tests/fixtures/program/nc_three.tq";
    write_three_columns_document("nc_three.txt", dg_data_type::numeric, "nc_three.tq");
}

// nc_classes.tq, the correspondence analysis road's document: the classes
// of nc_classes.txt (3, 4 and 5 classes) as qualitative data.
TEST(ProgramDocumentFixture, ThreeClassificationsWrittenByTheApplicationsSaver) {
    if (const char* asked = std::getenv("OSTREL_WRITE_FIXTURES"); !asked || std::string(asked) != "1")
        GTEST_SKIP() << "set OSTREL_WRITE_FIXTURES=1 to write tests/fixtures/program/nc_classes.tq";
    write_three_columns_document("nc_classes.txt", dg_data_type::qualitative, "nc_classes.tq");
}

// Where the document's page is blank on a 1600 x 1000 screen: in the map
// pane, left of the map and below the legend.
const wxPoint blank_of_the_page{430, 700};

namespace {

// The square gridding window's Export map and data button, from the
// window's lower right corner (above the OK button's row).
constexpr int square_export_from_right = 89;
constexpr int square_export_from_bottom = 51;

// The identifiers of a map file's objects as read back by the map import;
// empty when it cannot be read.
std::vector<std::string> map_file_ids(const std::string& file) {
    std::vector<std::string> ids;
    kel_map_import import;
    kel_error sink;
    const kel_map_file_result read = import.read_map_file({.path = path_of(file).get()}, &sink);
    if (!read.list) return ids;
    for (const kel_vect_object* o : kel_list_view<const kel_vect_object>(read.list.get()))
        if (const kel_string* id = o->entity_key()) ids.push_back(id->to_utf8());
    return ids;
}

// The first field of each line of a text file.
std::vector<std::string> first_fields(const std::string& file) {
    std::vector<std::string> fields;
    std::istringstream lines(read_bytes(file));
    for (std::string line; std::getline(lines, line);) fields.push_back(line.substr(0, line.find('\t')));
    return fields;
}

// Square gridding put between the births and their classes in the
// program that shows the document: the arrow from the data module
// (107, 428) to the Quantification (217, 439) picked by its marker halfway
// between them and deleted; "Squarying" from the operators' library
// dropped at (162, 520), linked from the data module and to the
// Quantification. The births are spread over square cells, which the
// filling paints in the classes' blues. The window's Export map and data
// writes the grid as a VXF map and its values in a text file of the same
// name: the map read back holds the identifiers of the text's lines, one
// line a cell, CR LF. Its OK computes the grid again, and the pane shows
// the page setup's raster export.
void grid_the_births_in_squares(const std::string& folder) {
    using namespace road_test;
    (void)settled(10s);
    const wxImage counties = kept_screenshot(folder + "/square_before.png");
    click(162, 433);  // the arrow's marker
    (void)settled(3s);
    xdotool("key Delete");
    (void)settled(5s);
    keep_screen(folder + "/square_arrow_deleted.png");
    ASSERT_NO_FATAL_FAILURE(drop_and_link(dg_module_type::square_grid, {162, 520}, {{107, 428}}, {{217, 439}}));
    const wxImage gridded = kept_screenshot(folder + "/square_page.png");
    const canvas_area canvas = canvas_of(gridded);
    ASSERT_LT(canvas.x0 + 500, canvas.x1) << "no white canvas at the map pane's place";
    EXPECT_GT(differing_share(counties, gridded), 0.01) << "the page did not change";

    // Its window: Export map and data writes the grid of the run, then OK
    // computes it again.
    const screen_box square = open_module_dialog(162, 520, "^Parameters of module Squarying$");
    ASSERT_GT(square.width, 0);
    keep_screen(folder + "/square_window.png");
    const std::string map = folder + "/square_grid.vxf", text = folder + "/square_grid.txt";
    ASSERT_NO_FATAL_FAILURE(choose_in_file_chooser(
        [&] { click_in(square, square.width - square_export_from_right, square.height - square_export_from_bottom); },
        map));
    ASSERT_TRUE(wait_file(text)) << "no text file beside the map";
    (void)settled(5s);
    click_module_ok(square);
    ASSERT_TRUE(wait_gone("^Parameters of module"));
    (void)settled(20s);
    const wxImage again = kept_screenshot(folder + "/square_again_page.png");
    const page_match page = pane_against_page_export(again, folder + "/square.png", 661);
    EXPECT_LT(page.page, page_tolerance) << "the pane does not show its raster export";
    EXPECT_GT(page.blank_map, 5 * page_tolerance);
    EXPECT_GT(page.wrong_colours, 5 * page_tolerance);

    // The text follows the module's cells, the map its objects: the same
    // identifiers, each once.
    std::vector<std::string> lines = first_fields(text), cells = map_file_ids(map);
    std::sort(lines.begin(), lines.end());
    std::sort(cells.begin(), cells.end());
    EXPECT_GT(lines.size(), 30u);
    EXPECT_EQ(std::adjacent_find(lines.begin(), lines.end()), lines.end());
    EXPECT_EQ(cells, lines) << "the map's cells and the text's lines";
    EXPECT_NE(read_bytes(text).find("\r\n"), std::string::npos);
}

}  // namespace

TEST(ProgramReopen, TheCountiesDocumentOpenedThroughFileOpenShowsItsExportAndReopensAfterQuit) {
    for (const char* tool : {"Xvfb", "xdotool", "import"})
        if (!command_ok(std::string("command -v ") + tool)) GTEST_SKIP() << tool << " is not installed";
    private_display display;
    ASSERT_FALSE(display.name().empty());
    display.use();

    scratch_folder home, pictures;
    const std::string work = working_folder(home);
    std::filesystem::create_directories(work);
    copy_document_files(work);
    const std::string document = work + "/" + document_name;
    std::filesystem::copy_file(ostrel_test::fixture_file(std::string("program/") + document_name), document);
    const std::string committed = read_bytes(document);

    pane_picture first;
    {
        started_program program(home);
        ASSERT_TRUE(wait_window("^Ostrel : "));
        pause_for(2s);
        ASSERT_NO_FATAL_FAILURE(open_through_the_menu(document));
        ASSERT_TRUE(wait_window("nc_road\\.tq$")) << "the frame shows the document";
        first = wait_for_the_page(pictures.path(), "opened", blank_of_the_page);
        ASSERT_FALSE(first.file.empty()) << "no finished page in the map pane";
        ASSERT_NO_FATAL_FAILURE(quit_through_the_menu());
        EXPECT_TRUE(program.ended_within(60s)) << "File > Quit ends the program";
    }
    const std::string export_png = export_of_document(work, first.view.GetSize(), pictures / "export.png");
    ASSERT_FALSE(export_png.empty()) << "the document did not compute here";
    if (const char* keep = std::getenv("OSTREL_SHOTS"))
        for (const char* name : {"opened.png", "export.png"})
            std::filesystem::copy_file(pictures / name, std::string(keep) + "/reopen_" + name,
                                       std::filesystem::copy_options::overwrite_existing);

    // The pane as the raster export of its view draws it. They differ along
    // the county borders (white hairlines on the screen, under the fills
    // in the export) and the edges of letters: 1.5 % of the pixels and
    // 0.03 % of the 16 x 16 blocks, the page fitted to the pane's final
    // size; held under 3 % and 1 %. A page left as it was fitted while the
    // frame was still being laid out was 3.5 % and 2 % away, a blank pane
    // is 8 to 15 % away. Every class's colour covers as much of the screen
    // as of the export, within 15 % (the borders take 5 to 8 % of each
    // class's pixels on the screen): a missing class is 100 % away.
    const raster_difference opened = difference(first.file, export_png);
    ASSERT_TRUE(opened.same_size);
    std::printf("screen vs export: %.4f of pixels, %.4f of blocks\n", opened.pixel_share, opened.block_share);
    EXPECT_LT(opened.pixel_share, 0.03);
    EXPECT_LT(opened.block_share, 0.01) << "worst block " << opened.worst_block;
    expect_same_colours(export_png, first.file, 0.15);
    EXPECT_EQ(read_bytes(document), committed) << "opening and quitting leave the document as it was";

    // Started again: the document open at the quit comes back by itself,
    // with the same page.
    started_program again(home);
    ASSERT_TRUE(wait_window("nc_road\\.tq$")) << "the document reopens";
    const pane_picture second = wait_for_the_page(pictures.path(), "reopened", blank_of_the_page);
    ASSERT_FALSE(second.file.empty()) << "no finished page in the map pane";
    EXPECT_EQ(second.view, first.view) << "the pane in the same place";
    // The reopened page is composed while the frame is still being laid
    // out, then fitted to the pane's final size: the same scale, its texts
    // laid out at the first size put it a fraction of a pixel off (1.9 % of
    // the pixels, along edges; 0.03 % of the blocks). Held under 3 % and
    // 1 %: a page left at the first size (1.5 % smaller) is 4.6 % and 4 %
    // away. The classes' colours within 15 % of the first picture's.
    const raster_difference reopened = difference(second.file, first.file);
    ASSERT_TRUE(reopened.same_size);
    std::printf("restart vs first: %.4f of pixels, %.4f of blocks\n", reopened.pixel_share, reopened.block_share);
    EXPECT_LT(reopened.pixel_share, 0.03);
    EXPECT_LT(reopened.block_share, 0.01) << "worst block " << reopened.worst_block;
    expect_same_colours(first.file, second.file, 0.15);
    if (const char* keep = std::getenv("OSTREL_SHOTS"))
        std::filesystem::copy_file(second.file, std::string(keep) + "/reopen_reopened.png",
                                   std::filesystem::copy_options::overwrite_existing);

    ASSERT_NO_FATAL_FAILURE(grid_the_births_in_squares(pictures.path()));
}
