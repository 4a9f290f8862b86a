// A whole document session on the virtual display, with the application's
// modules: the counties' shapefile opened in a frame (its column wizard
// answered by clicks: the identifiers in FIPS, the names in NAME), the data
// module given its table and the quantization its method through their
// parameter trees, a quantization and a filling added and linked
// data -> quantization -> filling -> Displaying by right drags on the
// diagram. The base map's sheet shows the 100 counties; the Displaying
// module's map pane shows the page, which matches the raster export of its
// view; rows selected in the sheet select the counties in the map and back.
// First: its view helpers do not see the model tests' own.
#include "tests/widgets/gui_support.h"

#include <gtest/gtest.h>
#include <wx/grid.h>
#include <wx/wizard.h>

#include <filesystem>
#include <string>

#include "app/panes/map_pane.h"
#include "app/panes/sheet_pane.h"
#include "base/graphics/image.h"
#include "base/tree/data_tree.h"
#include "data/sheet/sheet_displayer.h"
#include "mapfiles/columnwizard/column_wizard.h"
#include "mapfiles/export/page_export.h"
#include "modules/area/page/mod_export.h"
#include "modules/input/dat/mod_dat.h"
#include "modules/input/map/mod_map.h"
#include "modules/operations/quant/mod_quant.h"
#include "tests/app/frame/frame_test_support.h"
#include "tests/geometry/device_harness.h"
#include "tests/support/button_press.h"
#include "tests/support/fixtures.h"
#include "tests/support/test_environment.h"
#include "view/map_view/wxdom.h"

namespace {

using frame_test::path_of;

// Clicks a cell of a wizard's grid.
void click_cell(wxGrid* grid, int row, int column) {
    grid->MakeCellVisible(row, column);
    widgets_test::settle(40);
    const wxRect cell = grid->CellToRect(row, column);
    int x = 0, y = 0;
    grid->CalcScrolledPosition(cell.x + cell.width / 2, cell.y + cell.height / 2, &x, &y);
    widgets_test::pointer mouse;
    mouse.click(grid->GetGridWindow(), wxPoint(x, y));
}

void press(wxWindow* window, int id) { test_gui::press_button(window, id); }

// Answers the column wizard: FIPS (column 6) for the identifiers, NAME
// (column 5) for the names, then Finish. Any other dialog is cancelled.
class wizard_answers : public wxModalDialogHook {
public:
    wizard_answers() { Register(); }
    ~wizard_answers() override { Unregister(); }
    int wizards = 0;

protected:
    int Enter(wxDialog* dialog) override {
        auto* wizard = dynamic_cast<kel_mifcol_wiz*>(dialog);
        if (!wizard) return wxID_CANCEL;
        ++wizards;
        wxTheApp->CallAfter([wizard] {
            widgets_test::settle(200);
            click_cell(wizard->id_page->grid, 2, 5);
            press(wizard, wxID_FORWARD);
            widgets_test::settle(200);
            click_cell(wizard->name_page->grid, 2, 4);
            press(wizard, wxID_FORWARD);
        });
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}
};

// A link drawn with the right button from one icon to the other.
void right_drag(tq_diagram_handler* handler, wxWindow* window, const kel_wxdiagicon* from, const kel_wxdiagicon* to) {
    auto centre = [&](const kel_wxdiagicon* icon) {
        return wxPoint(int(icon->position.x) + 14 - handler->scroll_x, int(icon->position.y) + 14 - handler->scroll_y);
    };
    const wxPoint a = centre(from), b = centre(to);
    diagram_test::send_mouse(window, wxEVT_RIGHT_DOWN, a, false, false, false, true);
    for (int i = 1; i <= 4; ++i)
        diagram_test::send_mouse(window, wxEVT_MOTION, a + (b - a) * i / 4, false, false, false, true);
    diagram_test::send_mouse(window, wxEVT_RIGHT_UP, b, false, false, false, false);
    widgets_test::settle(100);
}

}  // namespace

TEST(DocumentSession, TheCountiesThroughTheirSheetAndTheirMap) {
    frame_test::app_context_for_test context;
    tq_app().builder = &ostrel_test::factory();
    for (const char* ext : {".shp", ".shx", ".dbf"})
        std::filesystem::copy_file(ostrel_test::fixture_file(std::string("shapefile/nc") + ext),
                                   context.folder / (std::string("nc") + ext));
    tq_auimain_handler controller;
    frame_test::shown_frame f(controller, wxSize(1000, 700));
    ASSERT_NE(f.frame, nullptr);
    f.frame->Move(0, 0);
    widgets_test::settle(100);

    // Opened as the user opens a map: the wizard answered by clicks.
    const std::string map_file = context.folder / "nc.shp";
    {
        wizard_answers answers;
        ASSERT_TRUE(f.doc()->open_path(path_of(map_file).get()));
        EXPECT_EQ(answers.wizards, 1);
    }
    widgets_test::settle(200);
    EXPECT_EQ(f.doc()->path(), nullptr) << "a map opens as a new document";
    EXPECT_FALSE(controller.is_document_open(path_of(map_file).get()));
    tq_diagicon *map_icon = nullptr, *data_icon = nullptr, *page_icon = nullptr;
    for (std::uint32_t i = 1; i <= f.handler()->icons.count(); ++i) {
        tq_diagicon* icon = f.icon(i);
        if (!icon || !icon->module()) continue;
        if (icon->module()->family() == dg_family::map) map_icon = icon;
        if (icon->module()->family() == dg_family::data) data_icon = icon;
        if (icon->module()->family() == dg_family::page) page_icon = icon;
    }
    ASSERT_TRUE(map_icon && data_icon && page_icon) << f.modules();
    auto* map = dynamic_cast<tq_mod_map*>(map_icon->module());
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->id_column, 6);
    EXPECT_EQ(map->name_column, 5);

    // The data module gets its table through its parameter tree, as its
    // panel's Apply hands it over.
    auto* dat = dynamic_cast<tq_mod_dat*>(data_icon->module());
    ASSERT_NE(dat, nullptr);
    {
        kel_owned<kel_data_tree> tree(dat->save_parameters());
        ASSERT_TRUE(tree);
        ASSERT_TRUE(
            tree->set_child_path("path", path_of(ostrel_test::fixture_file("modules/area/nc_births.txt")).get()));
        ASSERT_TRUE(tree->set_child_boolean("absolute", 1));
        ASSERT_TRUE(tree->set_child_boolean("linked_to_file", 1));
        ASSERT_TRUE(tree->set_child_boolean("has_header", 1));
        ASSERT_TRUE(tree->set_child_integer("column_nb", 2));  // BIR74
        ASSERT_TRUE(tree->set_child_integer("output_type", dg_code(dg_data_type::numeric)));
        ASSERT_TRUE(dat->load_parameters(tree.get()));
    }
    f.handler()->post_new_parameters(dat);
    ASSERT_TRUE(dat->is_done());

    // Quantization and filling, linked by right drags.
    tq_diagicon* quant_icon = f.add(dg_family::processing, dg_module_type::quantization, 200, 100);
    tq_diagicon* fill_icon = f.add(dg_family::representation, dg_module_type::fill, 200, 220);
    ASSERT_TRUE(quant_icon && fill_icon);
    auto* quant = dynamic_cast<tq_mod_quant*>(quant_icon->module());
    ASSERT_NE(quant, nullptr);
    {
        kel_owned<kel_data_tree> tree(quant->save_parameters());
        ASSERT_TRUE(tree);
        ASSERT_TRUE(tree->set_child_integer("quant_type", tq_quant_code(tq_quant_method::jenks)));
        ASSERT_TRUE(tree->set_child_integer("class_nb", 5));
        ASSERT_TRUE(quant->load_parameters(tree.get()));
    }
    EXPECT_EQ(quant->class_nb(), 5);
    wxWindow* diagram = f.doc()->diagram;
    right_drag(f.handler(), diagram, data_icon, quant_icon);
    right_drag(f.handler(), diagram, quant_icon, fill_icon);
    right_drag(f.handler(), diagram, fill_icon, page_icon);
    auto* page = dynamic_cast<tq_mod_export*>(page_icon->module());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(quant->is_done());
    ASSERT_TRUE(page->is_done());
    EXPECT_NE(page->find_record(fill_icon->module() ? dynamic_cast<tq_mod_gen*>(fill_icon->module()) : nullptr),
              nullptr)
        << "the filling is on the page";

    // The sheet: the 100 counties with their births and classes.
    auto* sheet_pane = dynamic_cast<tq_sheet*>(map_icon->result_pane(tq_result_pane_kind::data_sheet));
    ASSERT_NE(sheet_pane, nullptr);
    kel_sheet_displayer* sheet = sheet_pane->sheet();
    ASSERT_EQ(sheet->GetNumberRows(), 100);
    EXPECT_GE(sheet->GetNumberCols(), 3);

    // The map pane: the page, as its raster export draws it.
    auto* map_pane = dynamic_cast<tq_draw*>(page_icon->result_pane(tq_result_pane_kind::map));
    ASSERT_NE(map_pane, nullptr);
    kel_wxdom* view = map_pane->view();
    ASSERT_TRUE(view->IsShownOnScreen());
    widgets_test::settle_until([&] { return view->stale_region().IsEmpty(); });
    const wxSize size = view->GetClientSize();
    widgets_test::screenshot shot("document_session");
    ASSERT_TRUE(shot.ok());
    scratch_folder pictures;
    const wxImage screen = shot.client_image(view);
    const std::string screen_file = pictures / "screen.png";
    ASSERT_TRUE(screen.SaveFile(screen_file, wxBITMAP_TYPE_PNG));
    const std::string export_file = pictures / "export.png";
    kel_path png;
    ASSERT_TRUE(png.set_native_text(export_file.c_str()));
    kel_bounds under;
    view->device_to_world_rect(kel_bounds({0, 0, 0}, {double(size.x), double(size.y), 0}), under);
    const kel_bounds page_bounds = view->page_bounds;
    view->set_page_bounds(under);
    {
        kel_layers_lock hold(*view);
        ASSERT_TRUE(export_view_as_png(*view, std::uint32_t(size.x), std::uint32_t(size.y), png, view->get_layers()));
    }
    view->set_page_bounds(page_bounds);
    if (const char* keep = std::getenv("OSTREL_SHOTS"))
        std::filesystem::copy_file(export_file, std::string(keep) + "/document_session_export.png",
                                   std::filesystem::copy_options::overwrite_existing);
    kel_image a, b;
    ASSERT_TRUE(a.load_png(screen_file));
    ASSERT_TRUE(b.load_png(export_file));
    expect_rasters_close(a, b, "document map pane", 0.02, 0.05);

    // A row clicked in the sheet selects the county in the map ...
    auto row_of = [&](const std::string& fips) {
        for (int r = 0; r < sheet->GetNumberRows(); ++r)
            if (sheet->GetCellValue(r, 0).utf8_string().rfind(fips + "-", 0) == 0) return r;
        return -1;
    };
    const int wake = row_of("37183");
    ASSERT_GE(wake, 0);
    f.frame->Raise();
    sheet->MakeCellVisible(wake, 0);
    widgets_test::settle(50);
    const wxRect r = sheet->CellToRect(wake, 0);
    int x = 0, y = 0;
    sheet->CalcScrolledPosition(r.x + r.width / 2, r.y + r.height / 2, &x, &y);
    widgets_test::pointer mouse;
    mouse.click(sheet->GetGridWindow(), wxPoint(x, y));
    kel_string wake_id("37183", kel_charset_win);
    EXPECT_GT(view->selected_id_count(&wake_id), 0);

    // ... and counties selected in the map select their rows.
    kel_hash_table ids;
    kel_string alamance("37001", kel_charset_win), mecklenburg("37119", kel_charset_win);
    for (kel_string* id : {&alamance, &mecklenburg}) ASSERT_TRUE(ids.insert_object_key(id, id));
    view->unselect_all(true, false, true);
    view->select_by_ids(true, &ids, true, false, true);
    widgets_test::settle(100);
    std::vector<int> rows;
    for (int row = 0; row < sheet->GetNumberRows(); ++row)
        if (sheet->IsInSelection(row, 0)) rows.push_back(row);
    EXPECT_EQ(rows, (std::vector<int>{row_of("37001"), row_of("37119")}));
}
