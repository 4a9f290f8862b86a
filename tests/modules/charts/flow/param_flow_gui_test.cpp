// The flow parameter window on the virtual display, driven by the events
// its controls raise: every id once on its page, the labels translated, an
// unedited apply handing nothing to the module, and the flows between
// touching North Carolina counties (numbers and their Jenks classes)
// recomputed on the diagram's worker after the inset class texts and a
// manual palette, their page on the screen compared with its raster
// export.
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/listbox.h>
#include <wx/radiobox.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <map>
#include <string>

// First: its view helpers call utf8 before the area tests declare theirs.
#include "tests/widgets/gui_support.h"

#include "base/tree/data_tree.h"
#include "engine/gui/param_window.h"
#include "modules/area/page/mod_export.h"
#include "modules/charts/flow/param_flow.h"
#include "tests/modules/area/area_screens.h"
#include "tests/modules/charts/flow/flow_support.h"
#include "view/map_view/wxdom.h"

namespace param_flow_gui_test {

namespace {

using namespace widgets_test;
using flow_test::flow_column;

template <class T>
T* control(tq_paramh_flow* h, int id) {
    return dynamic_cast<T*>(wxWindow::FindWindowById(id, h->panel));
}

void count_ids(wxWindow* window, std::map<int, int>& counts) {
    for (wxWindow* child : window->GetChildren()) {
        ++counts[child->GetId()];
        count_ids(child, counts);
    }
}

// The page (a direct child of the page area) that holds the window.
int page_of(tq_paramh_flow* h, wxWindow* window) {
    while (window && window->GetParent() != h->page_area()) window = window->GetParent();
    return window ? window->GetId() : 0;
}

// Item `index` of the radio box chosen, as a click chooses it.
void choose_radio(tq_paramh_flow* h, int id, int index) {
    auto* radio = control<wxRadioBox>(h, id);
    ASSERT_NE(radio, nullptr) << id;
    radio->SetSelection(index);
    wxCommandEvent chosen(wxEVT_RADIOBOX, id);
    chosen.SetEventObject(radio);
    chosen.SetInt(index);
    radio->GetEventHandler()->ProcessEvent(chosen);
}

// The flow numbers and their five Jenks classes of the counties -> flow ->
// Displaying, on a worker.
struct county_flow_page : area_screens::worker_diagram {
    tq_mod_flow* flow = nullptr;
    tq_mod_export* page = nullptr;

    county_flow_page() {
        dg_mod_group* g = thread->group();
        auto* counties = make_in<county_map>(g);
        flow = make_in<tq_mod_flow>(g);
        page = make_in<tq_mod_export>(g);
        tq_mod_dat* numbers = flow_test::nc_flow_matrix(g, counties, flow_column::v, dg_data_type::numeric_matrix);
        auto* quant = make_in<tq_mod_quant>(g);
        EXPECT_TRUE(numbers && quant && flow && page);
        EXPECT_TRUE(numbers->link_child(flow) && numbers->can_feed(quant) && numbers->link_child(quant) &&
                    quant->link_child(flow));
        quant->set_quant_type(tq_quant_method::jenks);
        quant->set_class_nb(5);
        EXPECT_TRUE(flow->link_child(page));
    }
    kel_data_tree* legend(const char* element) const {
        return flow->legend_tree() ? flow->legend_tree()->find_child_named(element) : nullptr;
    }
};

TEST(FlowWindow, CountyFlowsInInsetClassesWithAManualPaletteRecomputeTheirPage) {
    shown_frame shown(wxSize(720, 460), "page");
    auto* canvas = new kel_wxdom(shown.frame, wxID_ANY, wxPoint(0, 0), shown.frame->GetClientSize());
    shown.show();
    county_flow_page d;
    d.page->set_view(canvas, [canvas] { wxTheApp->CallAfter([canvas] { canvas->Refresh(); }); });
    d.run_all();
    ASSERT_TRUE(d.flow->is_done() && d.page->is_done())
        << ::testing::PrintToString(messages_of(*d.flow)) << ::testing::PrintToString(messages_of(*d.page));
    ASSERT_EQ(d.flow->input_types().size(), 2u);

    ASSERT_TRUE(d.idle());
    dg_param* frame = nullptr;
    tq_paramh_flow* h = area_screens::open_panel<tq_param_flow, tq_paramh_flow>(shown.frame, d.flow, frame);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(h->page_count(), 11u);

    // Each id once in the window, on the page the member gives.
    std::map<int, int> counts;
    count_ids(h->panel, counts);
    const tq_chart_member& c = tq_chart_member_flo();
    for (int id = 10002; id <= 10100; ++id) {
        EXPECT_EQ(counts[id], 1) << id;
        wxWindow* window = wxWindow::FindWindowById(id, h->panel);
        if (!window || window->GetParent() == h->page_area()) continue;
        EXPECT_EQ(page_of(h, window), tq_chart_page_of(c, id)) << id;
    }
    EXPECT_EQ(page_of(h, control<wxTextCtrl>(h, 10063)), 10039);
    EXPECT_EQ(control<wxStaticText>(h, 10040)->GetLabel(), "Quantitative caption title :");
    EXPECT_EQ(control<wxStaticText>(h, tq_flow_end_label)->GetLabel(), "Arrow end (%) :");
    EXPECT_EQ(control<wxCheckBox>(h, tq_flow_has_fill)->GetLabel(), "With fill");
    EXPECT_EQ(control<wxRadioBox>(h, 10099)->GetString(3), "inset");
    // Mend: the second item, which makes the curve a distance, says so.
    EXPECT_EQ(control<wxRadioBox>(h, 10004)->GetString(0), "Arrow curve radius");
    EXPECT_EQ(control<wxRadioBox>(h, 10004)->GetString(1), "Arrow curve distance");
    // Mend: the group of the curve choice and its field is titled.
    EXPECT_EQ(control<wxStaticBox>(h, 10003)->GetLabel(), "Arrow curve");
    EXPECT_EQ(h->page_list()->GetString(9), "Class");
    EXPECT_EQ(h->page_list()->GetString(10), "    Texts");
    EXPECT_EQ(control<wxComboBox>(h, tq_flow_ramps)->GetStringSelection(), "Blue palette");
    EXPECT_TRUE(control<wxCheckBox>(h, tq_flow_auto_palette)->GetValue());
    EXPECT_EQ(control<wxTextCtrl>(h, tq_flow_end)->GetValue(), "10");

    // Applied without an edit, the module takes nothing.
    h->apply_parameters();
    EXPECT_FALSE(h->changed);

    // The inset texts (with automatic strings), the palette left manual.
    area_screens::tick_box(h->panel, 10098, true);
    choose_radio(h, 10099, 3);
    EXPECT_FALSE(control<wxWindow>(h, 10052)->IsEnabled());
    area_screens::tick_box(h->panel, tq_flow_auto_palette, false);
    EXPECT_FALSE(h->strip->is_automatic());
    h->on_ok();  // no diagram icon: validates, applies and closes
    settle(100);
    d.new_parameters(d.flow);
    ASSERT_TRUE(d.flow->is_done() && d.page->is_done());

    EXPECT_EQ(d.flow->caption_text, tq_class_label_form::between);
    EXPECT_FALSE(d.flow->auto_palette);
    // One text per threshold between the class arrows, the highest first.
    kel_data_tree* quant = d.legend("quant");
    ASSERT_NE(quant, nullptr);
    kel_data_tree* inset = quant->find_child_named("inset");
    EXPECT_TRUE(inset && inset->get_boolean());
    kel_data_tree* strings = quant->find_child_named("strings");
    ASSERT_NE(strings, nullptr);
    EXPECT_EQ(strings->child_count(), d.flow->threshold_count());
    EXPECT_EQ(flow_test::text_of(strings->child_at(1)->get_string()).empty(), false);
    ASSERT_NO_FATAL_FAILURE(area_screens::expect_page_like_export(*canvas, "flow_panel_counties"));
    d.page->set_view(nullptr);
}

}  // namespace

}  // namespace param_flow_gui_test
