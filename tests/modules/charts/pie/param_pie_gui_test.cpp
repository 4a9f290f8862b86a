// The pie and Portions parameter window on the virtual display, driven by
// the events its controls raise: every id once on its page, the labels
// translated, the spins kept in range, and the counties of North Carolina
// (births, sudden deaths and non-white births of 1974) recomputed on the
// diagram's worker after "Circles are proportional" and four legend steps,
// their page on the screen compared with its raster export; Portions
// likewise, its dashed outline kept.
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/listbox.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <map>
#include <string>

// First: its view helpers call utf8 before the area tests declare theirs.
#include "tests/widgets/gui_support.h"

#include "base/graphics/graphic_attributes.h"
#include "base/tree/data_tree.h"
#include "engine/gui/param_window.h"
#include "modules/area/page/mod_export.h"
#include "modules/charts/pie/param_pie.h"
#include "tests/modules/area/area_parents.h"
#include "tests/modules/area/area_screens.h"
#include "tests/modules/charts/chart_window_support.h"
#include "tests/modules/charts/pie/pie_test_support.h"
#include "view/map_view/wxdom.h"

namespace param_pie_gui_test {

namespace {

using namespace widgets_test;
using chart_windows::control;
using chart_windows::count_ids;
using chart_windows::page_of;
using chart_windows::type_in_spin;

tq_paramh_pie* open_pie_panel(wxWindow* parent, dg_mod_gen* module, dg_param*& frame, bool portions) {
    if (portions) return area_screens::open_panel<tq_param_port, tq_paramh_pie>(parent, module, frame);
    return area_screens::open_panel<tq_param_pie, tq_paramh_pie>(parent, module, frame);
}

TEST(PieWindow, IdsOnTheirPagesLabelsAndSpins) {
    shown_frame shown(wxSize(300, 200));
    shown.show();
    pie_setup<tq_mod_pie> s;
    s.add({1, 2, 3});
    s.squares(3);
    s.add({4, 5, 6});
    ASSERT_TRUE(s.run());
    dg_param* frame = nullptr;
    tq_paramh_pie* h = open_pie_panel(shown.frame, s.pie, frame, false);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(h->page_count(), 11u);

    // Each id once in the window, on the page the member gives.
    std::map<int, int> counts;
    count_ids(h->panel, counts);
    const tq_chart_member& c = tq_chart_member_pie();
    for (int id = 10002; id <= 10091; ++id) {
        EXPECT_EQ(counts[id], 1) << id;
        wxWindow* window = wxWindow::FindWindowById(id, h->panel);
        if (!window || window->GetParent() == h->page_area()) continue;
        EXPECT_EQ(page_of(h, window), tq_chart_page_of(c, id)) << id;
    }
    EXPECT_EQ(page_of(h, control<wxTextCtrl>(h, 10054)), 10030);

    EXPECT_EQ(control<wxStaticText>(h, tq_pie_min_angle_label)->GetLabel(), "Start angle :");
    EXPECT_EQ(control<wxCheckBox>(h, tq_pie_proportional)->GetLabel(), "Circles are proportional");
    EXPECT_EQ(control<wxStaticText>(h, 10036)->GetLabel(), ".");
    for (int k = 1; k <= 12; ++k)
        EXPECT_EQ(control<wxStaticText>(h, 10059 + 2 * k)->GetLabel(), wxString::Format("%d", k)) << k;
    EXPECT_EQ(h->page_list()->GetString(1), "    Colors");
    EXPECT_TRUE(control<wxCheckBox>(h, tq_pie_proportional)->IsShown());

    for (const int id : {10041, 10059}) {
        type_in_spin(h, id, 0);
        EXPECT_EQ(control<wxSpinCtrl>(h, id)->GetValue(), 1) << id;
        type_in_spin(h, id, 20);
        EXPECT_EQ(control<wxSpinCtrl>(h, id)->GetValue(), 12) << id;
    }
    // The steps reached the value rules: twelve fields when not automatic.
    area_screens::tick_box(h->panel, 10060, false);
    EXPECT_TRUE(control<wxTextCtrl>(h, 10084)->IsThisEnabled());
    frame->Destroy();
    settle(50);
}

// The three 1974 counts of the counties -> pies (or Portions) -> Displaying.
template <class M>
struct county_pie_page : area_screens::worker_diagram {
    M* pie = nullptr;
    tq_mod_export* page = nullptr;

    county_pie_page() {
        dg_mod_group* g = thread->group();
        auto* map = make_in<county_map>(g);
        pie = make_in<M>(g);
        page = make_in<tq_mod_export>(g);
        for (const char* column : {"BIR74", "SID74", "NWBIR74"}) {
            auto* data = make_in<county_indicator>(g, column);
            EXPECT_TRUE(data && map->link_child(data) && data->link_child(pie));
        }
        EXPECT_TRUE(pie && page && pie->link_child(page));
    }
    std::uint32_t legend_symbols(const char* element) const {
        kel_data_tree* node = pie->legend_tree() ? pie->legend_tree()->find_child_named(element) : nullptr;
        kel_data_tree* positions = node ? node->find_child_named("symb_pos") : nullptr;
        return positions ? positions->child_count() : 0;
    }
};

template <class M>
void proportional_four_steps(bool portions, const char* shot_name) {
    shown_frame shown(wxSize(720, 460), "page");
    auto* canvas = new kel_wxdom(shown.frame, wxID_ANY, wxPoint(0, 0), shown.frame->GetClientSize());
    shown.show();
    county_pie_page<M> d;
    d.page->set_view(canvas, [canvas] { wxTheApp->CallAfter([canvas] { canvas->Refresh(); }); });
    // A dashed outline the window must keep.
    d.pie->stroke()->add_length(3.0f);
    d.pie->stroke()->add_length(1.0f);
    d.run_all();
    ASSERT_TRUE(d.pie->is_done() && d.page->is_done());

    ASSERT_TRUE(d.idle());
    dg_param* frame = nullptr;
    tq_paramh_pie* h = open_pie_panel(shown.frame, d.pie, frame, portions);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(control<wxCheckBox>(h, tq_pie_proportional)->IsShown(), !portions);
    EXPECT_EQ(control<wxTextCtrl>(h, tq_pie_min_size)->IsShown(), !portions);
    if (!portions) {
        EXPECT_FALSE(control<wxWindow>(h, 10051)->IsEnabled());
        area_screens::tick_box(h->panel, tq_pie_proportional, true);
        EXPECT_TRUE(control<wxWindow>(h, 10051)->IsEnabled());
    }
    type_in_spin(h, 10059, 4);
    control<wxTextCtrl>(h, 10054)->ChangeValue("Births 1974");
    h->on_ok();  // no diagram icon: validates, applies and closes
    settle(100);
    d.new_parameters(d.pie);
    ASSERT_TRUE(d.pie->is_done() && d.page->is_done());

    EXPECT_EQ(d.pie->proportionnal, !portions);
    EXPECT_EQ(d.pie->prj_steps, 4);
    EXPECT_EQ(utf8(d.pie->prop_title()), "Births 1974");
    EXPECT_EQ(d.legend_symbols("prop"), 4u);
    EXPECT_EQ(d.legend_symbols("elem"), 3u);
    EXPECT_TRUE(d.pie->stroke()->has_dash);
    EXPECT_EQ(d.pie->stroke()->length_count(), 2u);
    ASSERT_NO_FATAL_FAILURE(area_screens::expect_page_like_export(*canvas, shot_name));
    d.page->set_view(nullptr);
}

TEST(PieWindow, ProportionalCirclesAndFourStepsRecomputeTheCountiesPage) {
    proportional_four_steps<tq_mod_pie>(false, "pie_panel_counties");
}

TEST(PieWindow, PortionsKeepTheirDashedOutline) {
    proportional_four_steps<tq_mod_port>(true, "portions_panel_counties");
}

}  // namespace

}  // namespace param_pie_gui_test
