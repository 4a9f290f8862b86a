// The vector arrows' panel in its parameter window on the virtual display,
// driven by the events its controls raise: its nine pages, the rules of
// the fill, stroke, legend and steps, its checks, the arrow end in whole
// percent, and "Average vector" applied with OK: the worker recomputes one
// mean arrow per county, and the page shown in a map view matches its
// raster export.
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/listbox.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

// First: its view helpers call utf8 before the area tests declare theirs.
#include "tests/widgets/gui_support.h"

#include "engine/gui/param_window.h"
#include "geometry/screen/window_fit.h"
#include "geometry/screen/wx_text.h"
#include "modules/area/page/mod_export.h"
#include "modules/labels/vector/param_vect.h"
#include "tests/modules/area/area_screens.h"
#include "tests/modules/labels/vector/vect_test_support.h"
#include "tests/support/window_faults.h"
#include "view/map_view/wxdom.h"

namespace param_vect_gui_test {

using namespace widgets_test;
using area_screens::tick;

bool enabled(tq_paramh_vect* h, int id) {
    wxWindow* w = wxWindow::FindWindowById(id, h->panel);
    return w && w->IsEnabled();
}

void select_page(tq_paramh_vect* h, int index) {
    wxListBox* list = h->page_list();
    list->SetSelection(index);
    wxCommandEvent selected(wxEVT_LISTBOX, list->GetId());
    selected.SetEventObject(list);
    list->GetEventHandler()->ProcessEvent(selected);
    settle(30);
}

// Types into a spin control as a user would: its text, then the event.
void type_spin(tq_paramh_vect* h, wxSpinCtrl* spin, int value) {
    ASSERT_NE(spin, nullptr);
    spin->SetValue(value);
    wxCommandEvent typed(wxEVT_SPINCTRL, spin->GetId());
    typed.SetEventObject(spin);
    typed.SetInt(value);
    spin->GetEventHandler()->ProcessEvent(typed);
    (void)h;
}

int field(int step) { return tq_vect_value_first + 2 * (step - 1); }

// county points -> matrix (data module) -> vectors -> Displaying, on a worker.
struct county_arrows : area_screens::worker_diagram {
    surch_test::point_map* points = nullptr;
    tq_mod_dat* matrix = nullptr;
    tq_mod_vect* vect = nullptr;
    tq_mod_export* page = nullptr;
    county_arrows() {
        dg_mod_group* g = thread->group();
        points = make_in<surch_test::point_map>(g);
        matrix = make_in<tq_mod_dat>(g);
        vect = make_in<tq_mod_vect>(g);
        page = make_in<tq_mod_export>(g);
        kel_owned<kel_path> path = kel_make<kel_path>();
        EXPECT_TRUE(path && path->set_native_text(vect_test::fixture("vect_matrix.txt").c_str()));
        matrix->set_output_type(dg_data_type::numeric_matrix);
        matrix->set_file_path(path.get(), true, nullptr);
        matrix->link_to_file(true);
        matrix->has_header = true;
        matrix->column_nb = 1;
        // Linked once it reads a matrix.
        EXPECT_TRUE(points && matrix && vect && page && points->link_child(matrix) && matrix->link_child(vect) &&
                    vect->link_child(page));
    }
};

TEST(VectorPanelWindow, PagesRulesChecksAndAverageVectors) {
    shown_frame shown(wxSize(900, 560), "vector arrows");
    auto* canvas = new kel_wxdom(shown.frame, wxID_ANY, wxPoint(0, 0), shown.frame->GetClientSize());
    shown.show();
    county_arrows d;
    d.page->set_view(canvas, [canvas] { wxTheApp->CallAfter([canvas] { canvas->Refresh(); }); });
    d.run_all();
    ASSERT_TRUE(d.vect->is_done());
    ASSERT_EQ(drawn_arrow_count(d.vect->map_drawing()), 490u);
    ASSERT_TRUE(d.idle());

    dg_param* frame = nullptr;
    tq_paramh_vect* h = area_screens::open_panel<tq_param_vect, tq_paramh_vect>(shown.frame, d.vect, frame);
    ASSERT_NE(h, nullptr);
    wxListBox* list = h->page_list();
    const std::vector<std::string> titles = {"Parameters", "    Colors",       "    Sizes",
                                             "Caption",    "    Texts",        "    Font",
                                             "    Sizes",  "    Proportional", "        Elements"};
    ASSERT_EQ(list->GetCount(), titles.size());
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
    select_page(h, 8);
    { screenshot shot("vector_panel_elements"); }
    select_page(h, 0);

    // The loaded state: arrow end in whole percent, automatic size.
    EXPECT_EQ(h->arrow_end->GetValue(), "10");
    EXPECT_FALSE(enabled(h, tq_vect_size));
    EXPECT_FALSE(enabled(h, field(1)));
    // Steps 7 without automatic values: fields 1 to 7.
    tick(h, tq_vect_auto_values, false);
    EXPECT_TRUE(enabled(h, field(3)));
    EXPECT_FALSE(enabled(h, field(4)));
    type_spin(h, h->legend.steps, 7);
    for (int i = 1; i <= 12; ++i) EXPECT_EQ(enabled(h, field(i)), i <= 7) << i;
    // Fill off: palette and empty symbols off.
    tick(h, tq_vect_has_fill, false);
    EXPECT_FALSE(enabled(h, tq_vect_fill));
    EXPECT_FALSE(enabled(h, tq_vect_empty_symb));
    tick(h, tq_vect_has_fill, true);
    EXPECT_TRUE(enabled(h, tq_vect_empty_symb));
    // Legend off, then on: the tree's 3 steps while the spin shows 7.
    tick(h, tq_vect_show_caption, false);
    EXPECT_FALSE(enabled(h, tq_vect_back_square));
    EXPECT_FALSE(enabled(h, tq_vect_capprop_elem_page));
    tick(h, tq_vect_show_caption, true);
    EXPECT_TRUE(enabled(h, tq_vect_capprop_elem_page));
    for (int i = 1; i <= 12; ++i) EXPECT_EQ(enabled(h, field(i)), i <= 3) << i;
    EXPECT_EQ(h->legend.steps->GetValue(), 7);
    tick(h, tq_vect_auto_values, true);

    // Every failed check shows its own box, in order.
    h->arrow_end->ChangeValue("x");
    h->size->ChangeValue("1,5.2");
    {
        message_answerer answers(wxID_OK);
        EXPECT_FALSE(h->validate());
        EXPECT_EQ(answers.messages,
                  (std::vector<std::string>{"The arrow end must be a number", "Size should be a number"}));
        EXPECT_EQ(answers.captions, (std::vector<std::string>{"Message", "Message"}));
    }
    h->size->ChangeValue("1");

    // "12.6" % and "Average vector", OK: one mean arrow per county.
    h->arrow_end->ChangeValue("12.6");
    tick(h, tq_vect_is_average, true);
    h->on_ok();
    settle(100);
    d.new_parameters(d.vect);
    ASSERT_TRUE(d.vect->is_done() && d.page->is_done());
    EXPECT_TRUE(d.vect->is_average);
    EXPECT_DOUBLE_EQ(d.vect->arrow_end, 0.13);
    EXPECT_EQ(drawn_arrow_count(d.vect->map_drawing()), 100u);

    // Opened again, the window shows what was applied.
    h = area_screens::open_panel<tq_param_vect, tq_paramh_vect>(shown.frame, d.vect, frame);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->arrow_end->GetValue(), "13");
    EXPECT_TRUE(h->is_average->GetValue());
    frame->Destroy();
    settle(50);

    ASSERT_NO_FATAL_FAILURE(area_screens::expect_page_like_export(*canvas, "vector_panel_counties"));
    d.page->set_view(nullptr);
}

}  // namespace param_vect_gui_test
