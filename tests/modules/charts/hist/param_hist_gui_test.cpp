// The histogram parameter window on the virtual display, driven by the
// events its controls raise: every id once on its page, the labels
// translated, the spins kept in range, and the counties of North Carolina
// (births, sudden deaths and non-white births of 1974) recomputed on the
// diagram's worker as horizontal bars with scales in new colours, their
// page on the screen compared with its raster export; reopened it shows
// the same, and Cancel after edits changes nothing.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/grid.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <map>
#include <string>

// First: its view helpers call utf8 before the area tests declare theirs.
#include "tests/widgets/gui_support.h"

#include "base/containers/list_view.h"
#include "base/graphics/graphic_attributes.h"
#include "base/tree/data_tree.h"
#include "engine/gui/param_window.h"
#include "modules/area/page/mod_export.h"
#include "modules/charts/hist/param_hist.h"
#include "tests/modules/area/area_parents.h"
#include "tests/modules/area/area_screens.h"
#include "tests/modules/charts/chart_window_support.h"
#include "tests/modules/charts/hist/hist_test_support.h"
#include "view/map_view/wxdom.h"

namespace param_hist_gui_test {

namespace {

using namespace widgets_test;
using chart_windows::click;
using chart_windows::control;
using chart_windows::count_ids;
using chart_windows::page_of;
using chart_windows::type_in_spin;

tq_paramh_hist* open_hist_panel(wxWindow* parent, dg_mod_gen* module, dg_param*& frame) {
    return area_screens::open_panel<tq_param_hist, tq_paramh_hist>(parent, module, frame);
}

// The check boxes of a window and its children.
int check_boxes(wxWindow* window) {
    int n = 0;
    for (wxWindow* child : window->GetChildren()) n += (dynamic_cast<wxCheckBox*>(child) ? 1 : 0) + check_boxes(child);
    return n;
}

TEST(HistWindow, IdsOnTheirPagesLabelsAndSpins) {
    shown_frame shown(wxSize(300, 200));
    shown.show();
    hist_test::hist_setup s;
    s.map->boxes = {{"a", test_box::kind::closed_poly, 0, 0, 2, 2}, {"b", test_box::kind::closed_poly, 10, 0, 12, 2}};
    s.add_input("one")->list = {1, 2};
    s.add_input("two")->list = {3, 4};
    ASSERT_TRUE(s.run()) << s.error();
    dg_param* frame = nullptr;
    tq_paramh_hist* h = open_hist_panel(shown.frame, s.hist, frame);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(h->page_count(), 11u);

    // Each id once in the window, on the page the member gives.
    std::map<int, int> counts;
    count_ids(h->panel, counts);
    const tq_chart_member& c = tq_chart_member_his();
    for (int id = 10002; id <= 10086; ++id) {
        EXPECT_EQ(counts[id], 1) << id;
        wxWindow* window = wxWindow::FindWindowById(id, h->panel);
        if (!window || window->GetParent() == h->page_area()) continue;
        EXPECT_EQ(page_of(h, window), tq_chart_page_of(c, id)) << id;
    }
    EXPECT_EQ(counts[10087], 0);
    EXPECT_EQ(page_of(h, control<wxTextCtrl>(h, 10051)), 10027);
    EXPECT_EQ(check_boxes(wxWindow::FindWindowById(10048, h->panel)), 1);

    EXPECT_EQ(control<wxCheckBox>(h, tq_his_horizontal)->GetLabel(), "Horizontal");
    EXPECT_EQ(control<wxCheckBox>(h, tq_his_scale)->GetLabel(), "With scale");
    EXPECT_EQ(control<wxStaticText>(h, tq_his_width_label)->GetLabel(), "Width :");
    EXPECT_EQ(control<wxButton>(h, tq_his_change_all)->GetLabel(), "Change all colors");
    for (int k = 1; k <= 12; ++k)
        EXPECT_EQ(control<wxStaticText>(h, 10055 + 2 * k)->GetLabel(), wxString::Format("%d", k)) << k;
    EXPECT_EQ(h->page_list()->GetString(0), "Parameters");
    EXPECT_EQ(h->page_list()->GetString(8), "        Elements");
    EXPECT_EQ(h->legend.strings_grid->GetNumberRows(), 2);
    // Mend: the element rows name the inputs.
    EXPECT_EQ(h->legend.strings_grid->GetCellValue(0, 0), "one");
    EXPECT_EQ(h->legend.strings_grid->GetCellValue(1, 0), "two");

    for (const int id : {10038, 10055}) {
        type_in_spin(h, id, 0);
        EXPECT_EQ(control<wxSpinCtrl>(h, id)->GetValue(), 1) << id;
        type_in_spin(h, id, 20);
        EXPECT_EQ(control<wxSpinCtrl>(h, id)->GetValue(), 12) << id;
    }
    // The steps reached the value rules: twelve fields when not automatic.
    area_screens::tick_box(h->panel, 10056, false);
    EXPECT_TRUE(control<wxTextCtrl>(h, 10080)->IsThisEnabled());
    // Automatic size locks the size mode, the size, the value and the width.
    area_screens::tick_box(h->panel, tq_his_auto_size, true);
    for (const int id : {tq_his_size_mode, tq_his_size, tq_his_value, tq_his_width})
        EXPECT_FALSE(control<wxWindow>(h, id)->IsThisEnabled()) << id;
    frame->Destroy();
    settle(50);
}

// The three 1974 counts of the counties -> histograms -> Displaying.
struct county_hist_page : area_screens::worker_diagram {
    tq_mod_hist* hist = nullptr;
    tq_mod_export* page = nullptr;

    county_hist_page() {
        dg_mod_group* g = thread->group();
        auto* map = make_in<county_map>(g);
        hist = make_in<tq_mod_hist>(g);
        page = make_in<tq_mod_export>(g);
        for (const char* column : {"BIR74", "SID74", "NWBIR74"}) {
            auto* data = make_in<county_indicator>(g, column);
            EXPECT_TRUE(data && map->link_child(data) && data->link_child(hist));
        }
        EXPECT_TRUE(hist && page && hist->link_child(page));
    }
    const kel_color* fill_colour(std::uint32_t k) const {
        std::uint32_t i = 1;
        for (const kel_gfill* fill : kel_list_view<const kel_gfill>(hist->fill_list()))
            if (i++ == k) return fill->color;
        return nullptr;
    }
};

TEST(HistWindow, HorizontalBarsWithScalesRecomputeTheCountiesPage) {
    shown_frame shown(wxSize(720, 460), "page");
    auto* canvas = new kel_wxdom(shown.frame, wxID_ANY, wxPoint(0, 0), shown.frame->GetClientSize());
    shown.show();
    county_hist_page d;
    d.page->set_view(canvas, [canvas] { wxTheApp->CallAfter([canvas] { canvas->Refresh(); }); });
    d.run_all();
    ASSERT_TRUE(d.hist->is_done() && d.page->is_done());
    ASSERT_TRUE(d.idle());

    dg_param* frame = nullptr;
    tq_paramh_hist* h = open_hist_panel(shown.frame, d.hist, frame);
    ASSERT_NE(h, nullptr);
    area_screens::tick_box(h->panel, tq_his_horizontal, true);
    area_screens::tick_box(h->panel, tq_his_scale, true);
    click(h->panel, tq_his_change_all);
    // The strip only; the module's fills at OK.
    const kel_color* blue = kel_color_pool_get_rgb(0, 0, 255);
    EXPECT_NE(d.fill_colour(1), blue);
    h->on_ok();  // no diagram icon: validates, applies and closes
    settle(100);
    d.new_parameters(d.hist);
    ASSERT_TRUE(d.hist->is_done() && d.page->is_done());
    EXPECT_TRUE(d.hist->is_horizontal);
    EXPECT_TRUE(d.hist->has_scale);
    EXPECT_EQ(d.fill_colour(1), blue);
    ASSERT_NO_FATAL_FAILURE(area_screens::expect_page_like_export(*canvas, "hist_panel_counties"));

    // Reopened: the same values; edits then Cancel change nothing.
    kel_owned<kel_data_tree> before(d.hist->save_parameters());
    h = open_hist_panel(shown.frame, d.hist, frame);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(control<wxCheckBox>(h, tq_his_horizontal)->GetValue());
    EXPECT_TRUE(control<wxCheckBox>(h, tq_his_scale)->GetValue());
    area_screens::tick_box(h->panel, tq_his_horizontal, false);
    area_screens::tick_box(h->panel, tq_his_auto_size, false);
    control<wxTextCtrl>(h, tq_his_width)->ChangeValue("123");
    click(h->panel, tq_his_change_all);
    click(frame, dg_param_id_cancel);
    settle(100);
    kel_owned<kel_data_tree> after(d.hist->save_parameters());
    EXPECT_TRUE(after->equals(before.get()));
    d.page->set_view(nullptr);
}

}  // namespace

}  // namespace param_hist_gui_test
