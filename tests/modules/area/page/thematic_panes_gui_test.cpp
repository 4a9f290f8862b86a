// A thematic map seen through its result panes on the virtual display: the
// North Carolina counties (base map over nc.shp) -> their births of 1974 ->
// Jenks classes -> filling -> Displaying, linked icon by icon in a live
// module diagram, each link computed on the worker while the interface
// waits. The base map's sheet pane shows the 100 counties with the data
// and the classes; the Displaying module's map pane shows the page, which
// matches the raster export of its view; rows selected in the sheet select
// the counties in the map, and counties selected in the map select their
// rows.
// First: its view helpers do not see the model tests' own.
#include "tests/widgets/gui_support.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include <filesystem>
#include <string>

#include "app/panes/map_pane.h"
#include "app/panes/sheet_pane.h"
#include "base/graphics/image.h"
#include "data/sheet/sheet_displayer.h"
#include "engine/factory/module_factory.h"
#include "engine/gui/module_diagram.h"
#include "engine/gui/module_icon.h"
#include "mapfiles/export/page_export.h"
#include "modules/area/fill/mod_fill.h"
#include "modules/area/page/mod_export.h"
#include "modules/input/dat/mod_dat.h"
#include "modules/input/map/mod_map.h"
#include "modules/operations/quant/mod_quant.h"
#include "tests/app/panes/pane_test_support.h"
#include "tests/engine/gui/shown_diagram.h"
#include "tests/geometry/device_harness.h"
#include "tests/modules/area/area_screens.h"
#include "tests/support/fixtures.h"
#include "tests/support/kel_values.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/test_environment.h"
#include "view/map_view/wxdom.h"

namespace thematic_panes_gui_test {

namespace {

using widgets_test::settle;

using ostrel_test::native_path;

// A frame holding one pane.
template <class Pane>
struct pane_frame {
    wxFrame* frame;
    Pane* pane = nullptr;
    pane_frame(dg_diagicon* icon, tq_pane_host* host, wxPoint at, wxSize client)
        : frame(new wxFrame(nullptr, wxID_ANY, "pane", at)) {
        frame->SetClientSize(client);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        pane = new Pane(frame, icon, host);
        sizer->Add(pane, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Layout();
        frame->Show();
        settle(150);
    }
    ~pane_frame() {
        frame->Destroy();
        settle(30);
    }
};

struct thematic_panes : ::testing::Test {
    scratch_folder folder;
    pane_test::test_host host;
    diagram_window::shown_diagram diagram;
    dg_diagicon* icons[5] = {};
    tq_mod_export* page = nullptr;
    std::unique_ptr<pane_frame<tq_sheet>> sheet_pane;
    std::unique_ptr<pane_frame<tq_draw>> map_pane;

    void SetUp() override {
        for (const char* ext : {".shp", ".shx", ".dbf"})
            std::filesystem::copy_file(ostrel_test::fixture_file(std::string("shapefile/nc") + ext),
                                       folder.file(std::string("nc") + ext));
        ASSERT_NO_FATAL_FAILURE(diagram.show(ostrel_test::factory(), wxPoint(0, 560), wxSize(700, 160)));

        const std::pair<dg_family, dg_module_type> codes[] = {
            {dg_family::map, dg_module_type::none},
            {dg_family::data, dg_module_type::none},
            {dg_family::processing, dg_module_type::quantization},
            {dg_family::representation, dg_module_type::fill},
            {dg_family::page, dg_module_type::none},
        };
        for (int i = 0; i < 5; ++i) {
            icons[i] = diagram.add(codes[i].first, codes[i].second, 30 + 130 * i, 40);
            ASSERT_NE(icons[i], nullptr) << i;
        }
        auto* map = dynamic_cast<tq_mod_map*>(icons[0]->module());
        auto* dat = dynamic_cast<tq_mod_dat*>(icons[1]->module());
        auto* quant = dynamic_cast<tq_mod_quant*>(icons[2]->module());
        auto* fill = dynamic_cast<tq_mod_fill*>(icons[3]->module());
        page = dynamic_cast<tq_mod_export*>(icons[4]->module());
        ASSERT_TRUE(map && dat && quant && fill && page);
        map->id_column = 6;    // FIPS
        map->name_column = 5;  // NAME
        map->set_path(native_path(folder.file("nc.shp")).get(), true, nullptr);
        dat->set_output_type(dg_data_type::numeric);
        dat->set_file_path(native_path(ostrel_test::fixture_file("modules/area/nc_births.txt")).get(), true, nullptr);
        dat->link_to_file(true);
        dat->has_header = true;
        dat->column_nb = 2;  // BIR74
        quant->set_quant_type(tq_quant_method::jenks);
        quant->set_class_nb(5);
        kel_string title("Births in North Carolina", kel_charset_win);
        (void)page->title_text.assign(&title);

        // The panes the icons open: the base map's sheet, the page's map.
        sheet_pane = std::make_unique<pane_frame<tq_sheet>>(icons[0], &host, wxPoint(0, 0), wxSize(420, 520));
        map_pane = std::make_unique<pane_frame<tq_draw>>(icons[4], &host, wxPoint(430, 0), wxSize(640, 520));

        for (int i = 0; i < 4; ++i) {
            ASSERT_TRUE(icons[i]->connect_to(icons[i + 1])) << i;
            settle(50);
        }
        ASSERT_TRUE(page->is_done());
        settle(200);
    }
    void TearDown() override {
        sheet_pane.reset();
        map_pane.reset();
        diagram.close();
        settle(20);
    }

    kel_sheet_displayer* sheet() const { return sheet_pane->pane->sheet(); }
    kel_wxdom* canvas() const { return map_pane->pane->view(); }
    std::string cell(int row, int col) const { return sheet()->GetCellValue(row, col).utf8_string(); }
    int row_of(const std::string& fips) const {
        for (int r = 0; r < sheet()->GetNumberRows(); ++r)
            if (cell(r, 0).rfind(fips + "-", 0) == 0) return r;
        return -1;
    }
    std::vector<std::string> selected_rows() const {
        std::vector<std::string> out;
        for (int r = 0; r < sheet()->GetNumberRows(); ++r)
            if (sheet()->IsInSelection(r, 0)) out.push_back(cell(r, 0).substr(0, 5));
        std::sort(out.begin(), out.end());
        return out;
    }
    std::int32_t selected_in_map(const char* fips) const {
        kel_string id(fips, kel_charset_win);
        return canvas()->selected_id_count(&id);
    }
};

}  // namespace

TEST_F(thematic_panes, the_sheet_shows_the_counties_and_the_map_pane_the_page) {
    ASSERT_EQ(sheet()->GetNumberRows(), 100);
    EXPECT_GE(sheet()->GetNumberCols(), 3) << "the counties, their births and their classes";
    const int mecklenburg = row_of("37119");
    ASSERT_GE(mecklenburg, 0);
    EXPECT_EQ(cell(mecklenburg, 1), "21588");

    // The page on the screen against the raster export of the same view.
    kel_wxdom* view = canvas();
    widgets_test::settle_until([&] { return view->stale_region().IsEmpty(); });
    widgets_test::screenshot shot("thematic_panes");
    ASSERT_TRUE(shot.ok());
    const area_screens::screen_and_export shots = area_screens::shoot_and_export(*view, shot, folder, "thematic_panes");
    kel_image a, b;
    ASSERT_TRUE(a.load_png(shots.screen_file));
    ASSERT_TRUE(b.load_png(shots.export_file));
    expect_rasters_close(a, b, "thematic map pane", 0.02, 0.05);
}

TEST_F(thematic_panes, rows_selected_in_the_sheet_select_the_counties_in_the_map_and_back) {
    // A row clicked in the sheet: the county selected in the map.
    const int wake = row_of("37183");
    ASSERT_GE(wake, 0);
    sheet()->MakeCellVisible(wake, 0);
    const wxRect r = sheet()->CellToRect(wake, 0);
    int x = 0, y = 0;
    sheet()->CalcScrolledPosition(r.x + r.width / 2, r.y + r.height / 2, &x, &y);
    widgets_test::pointer mouse;
    mouse.click(sheet()->GetGridWindow(), wxPoint(x, y));
    settle(100);
    EXPECT_GT(selected_in_map("37183"), 0);
    EXPECT_EQ(selected_in_map("37119"), 0);

    // Counties selected in the map: their rows selected in the sheet.
    kel_hash_table ids;
    kel_string alamance("37001", kel_charset_win), mecklenburg("37119", kel_charset_win);
    for (kel_string* id : {&alamance, &mecklenburg}) ASSERT_TRUE(ids.insert_object_key(id, id));
    canvas()->unselect_all(true, false, true);
    canvas()->select_by_ids(true, &ids, true, false, true);
    settle(100);
    EXPECT_EQ(selected_rows(), (std::vector<std::string>{"37001", "37119"}));
}

}  // namespace thematic_panes_gui_test
