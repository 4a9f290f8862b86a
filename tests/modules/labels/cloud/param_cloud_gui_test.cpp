// The symbol clouds panel in its parameter window on the virtual display,
// driven by the events its controls raise: its nine pages, the symbol grid
// (an "Image" choice switches the read-only cells, "Change all colors",
// colour cells in either case, an image file on disk kept through OK), the
// rules of its boxes, and the counties' SID74 and NWBIR74 / 100 clouds
// recomputed after OK, whose page shown in a map view matches its raster
// export.
#include <gtest/gtest.h>
#include <wx/grid.h>
#include <wx/listbox.h>

// First: its view helpers call utf8 before the area tests declare theirs.
#include "tests/widgets/gui_support.h"

#include "base/graphics/color.h"
#include "engine/gui/param_window.h"
#include "geometry/screen/window_fit.h"
#include "modules/area/page/mod_export.h"
#include "modules/area/prj/class_fills.h"
#include "modules/labels/cloud/mod_cloud.h"
#include "modules/labels/cloud/param_cloud.h"
#include "tests/modules/area/area_screens.h"
#include "tests/modules/labels/cloud/cloud_counties.h"
#include "tests/support/window_faults.h"
#include "view/map_view/wxdom.h"

namespace param_cloud_gui_test {

using namespace widgets_test;
using area_screens::tick;

bool enabled(tq_paramh_cloud* h, int id) {
    wxWindow* w = wxWindow::FindWindowById(id, h->panel);
    return w && w->IsEnabled();
}

void select_page(tq_paramh_cloud* h, int index) {
    wxListBox* list = h->page_list();
    list->SetSelection(index);
    wxCommandEvent selected(wxEVT_LISTBOX, list->GetId());
    selected.SetEventObject(list);
    list->GetEventHandler()->ProcessEvent(selected);
    settle(30);
}

// A cell typed in, then the grid's change event.
void change_cell(wxGrid* grid, int row, int col, const wxString& text) {
    grid->SetCellValue(row, col, text);
    wxGridEvent changed(grid->GetId(), wxEVT_GRID_CELL_CHANGED, grid, row, col);
    grid->GetEventHandler()->ProcessEvent(changed);
}

void click(tq_paramh_cloud* h, int id) {
    wxCommandEvent clicked(wxEVT_BUTTON, id);
    clicked.SetEventObject(wxWindow::FindWindowById(id, h->panel));
    h->panel->GetEventHandler()->ProcessEvent(clicked);
}

// counties -> SID74 and NWBIR74 / 100 -> clouds -> Displaying, on a worker.
struct county_clouds : area_screens::worker_diagram {
    tq_mod_cloud* cloud = nullptr;
    tq_mod_export* page = nullptr;
    county_clouds() {
        dg_mod_group* g = thread->group();
        auto* counties = make_in<county_map>(g);
        auto* sid = make_in<county_indicator>(g, "SID74");
        auto* nwbir = make_in<cloud_test::county_hundredths>(g, "NWBIR74");
        cloud = make_in<tq_mod_cloud>(g);
        page = make_in<tq_mod_export>(g);
        EXPECT_TRUE(counties && sid && nwbir && cloud && page && counties->link_child(sid) &&
                    counties->link_child(nwbir) && sid->link_child(cloud) && nwbir->link_child(cloud) &&
                    cloud->link_child(page));
    }
};

TEST(CloudPanelWindow, SymbolGridRulesAndOkRecomputes) {
    shown_frame shown(wxSize(900, 560), "symbol clouds");
    auto* canvas = new kel_wxdom(shown.frame, wxID_ANY, wxPoint(0, 0), shown.frame->GetClientSize());
    shown.show();
    county_clouds d;
    d.page->set_view(canvas, [canvas] { wxTheApp->CallAfter([canvas] { canvas->Refresh(); }); });
    d.run_all();
    ASSERT_TRUE(d.cloud->is_done());
    const std::uint32_t symbols_before = d.cloud->map_drawing()->count();
    ASSERT_GT(symbols_before, 0u);
    ASSERT_TRUE(d.idle());
    // The second input's symbol comes from an image file on disk, which the
    // panel does not offer: it must survive the OK below.
    d.cloud->symbols[1] = -3;

    dg_param* frame = nullptr;
    tq_paramh_cloud* h = area_screens::open_panel<tq_param_cloud, tq_paramh_cloud>(shown.frame, d.cloud, frame);
    ASSERT_NE(h, nullptr);
    wxListBox* list = h->page_list();
    ASSERT_EQ(list->GetCount(), 9u);
    const std::vector<std::string> titles = {"Parameters", "    Colors", "    Sizes",    "Caption",      "    Texts",
                                             "    Font",   "    Sizes",  "    Elements", "        Texts"};
    kel_wxwin_fit_window(frame);
    for (unsigned i = 0; i < list->GetCount(); ++i) {
        EXPECT_EQ(list->GetString(i).utf8_string(), titles[i]);
        SCOPED_TRACE(titles[i]);
        select_page(h, int(i));
        std::string faults;
        for (const std::string& fault : test_gui::window_faults(frame, kel_wxwin_work_area(frame)))
            faults += fault + "\n";
        EXPECT_EQ(faults, "");
    }
    select_page(h, 0);
    { screenshot shot("cloud_panel_symbols"); }

    wxGrid* grid = h->grid;
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->GetNumberRows(), 2);
    EXPECT_EQ(grid->GetCellValue(0, 0), "Data Nb 1");
    EXPECT_EQ(grid->GetCellValue(0, 1), "Square");
    EXPECT_EQ(grid->GetCellValue(1, 1), "Square");  // -3 has no choice
    // "Image" makes the colour cell read-only and the image cell editable.
    EXPECT_FALSE(grid->IsReadOnly(0, 2));
    EXPECT_TRUE(grid->IsReadOnly(0, 3));
    change_cell(grid, 0, 1, "Image");
    EXPECT_TRUE(grid->IsReadOnly(0, 2));
    EXPECT_FALSE(grid->IsReadOnly(0, 3));
    change_cell(grid, 0, 1, "Cross");
    EXPECT_FALSE(grid->IsReadOnly(0, 2));
    EXPECT_TRUE(grid->IsReadOnly(0, 3));

    // "Change all colors", then one colour typed in lower case.
    grid->SetCellValue(0, 2, "000000");
    click(h, tq_cloud_change_colours);
    EXPECT_EQ(grid->GetCellValue(0, 2).utf8_string(), tq_cloud_hex_text(tq_mod_prj::default_class_colour(0)));
    EXPECT_EQ(grid->GetCellValue(1, 2).utf8_string(), tq_cloud_hex_text(tq_mod_prj::default_class_colour(1)));
    grid->SetCellValue(0, 2, "ff8000");

    // Rules.
    EXPECT_FALSE(enabled(h, tq_cloud_size));
    tick(h, tq_cloud_auto_size, false);
    EXPECT_TRUE(enabled(h, tq_cloud_size));
    tick(h, tq_cloud_auto_size, true);
    EXPECT_FALSE(enabled(h, tq_cloud_thickness));
    tick(h, tq_cloud_has_stroke, true);
    EXPECT_TRUE(enabled(h, tq_cloud_thickness));
    EXPECT_TRUE(enabled(h, tq_cloud_stroke_colour));
    tick(h, tq_cloud_has_stroke, false);
    EXPECT_TRUE(enabled(h, tq_cloud_capelem_text_page));
    tick(h, tq_cloud_show_caption, false);
    EXPECT_FALSE(enabled(h, tq_cloud_back_square));
    EXPECT_FALSE(enabled(h, tq_cloud_capelem_text_page));
    tick(h, tq_cloud_show_caption, true);
    EXPECT_TRUE(enabled(h, tq_cloud_capelem_page));
    EXPECT_FALSE(enabled(h, tq_cloud_strings_grid));

    // A size that is not a number is refused, even while automatic.
    h->size->ChangeValue("big");
    {
        message_answerer answers(wxID_OK);
        EXPECT_FALSE(h->validate());
        EXPECT_EQ(answers.messages, (std::vector<std::string>{"Size should be a number"}));
    }
    h->size->ChangeValue("1");

    // OK: the module takes the cross in orange, keeps the image file row,
    // and is run again.
    h->on_ok();
    settle(100);
    d.new_parameters(d.cloud);
    ASSERT_TRUE(d.cloud->is_done() && d.page->is_done());
    EXPECT_EQ(d.cloud->symbols, (std::vector<std::int16_t>{13, -3}));
    EXPECT_EQ(tq_fill_at(d.cloud->fill_list(), 1)->color, kel_color_pool_get_rgb(255, 128, 0));
    EXPECT_GT(d.cloud->map_drawing()->count(), symbols_before / 2);

    ASSERT_NO_FATAL_FAILURE(area_screens::expect_page_like_export(*canvas, "cloud_panel_counties"));
    d.page->set_view(nullptr);
}

}  // namespace param_cloud_gui_test
