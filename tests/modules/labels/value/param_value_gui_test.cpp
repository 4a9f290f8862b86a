// The value labels panel in its parameter window on the virtual display,
// driven by the events its controls raise: its eight pages whole, the
// rules of its check boxes and radio box, its checks, and the counties'
// births of 1974 labelled on the diagram's worker, switched to names with
// a fixed text through the window: OK recomputes them as names, and their
// page shown in a map view matches its raster export.
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/listbox.h>
#include <wx/radiobox.h>
#include <wx/textctrl.h>

// First: its view helpers call utf8 before the area tests declare theirs.
#include "tests/widgets/gui_support.h"

#include "engine/gui/param_window.h"
#include "geometry/objects/vtext.h"
#include "geometry/screen/window_fit.h"
#include "geometry/screen/wx_text.h"
#include "modules/area/page/mod_export.h"
#include "modules/labels/value/mod_value.h"
#include "modules/labels/value/param_value.h"
#include "tests/modules/area/area_parents.h"
#include "tests/modules/area/area_screens.h"
#include "tests/support/window_faults.h"
#include "view/map_view/wxdom.h"

namespace param_value_gui_test {

using namespace widgets_test;
using area_screens::enabled;
using area_screens::select_page;
using area_screens::tick;

template <class T>
T* control(tq_paramh_value* h, int id) {
    return dynamic_cast<T*>(wxWindow::FindWindowById(id, h->panel));
}

void choose_display(tq_paramh_value* h, int choice) {
    wxRadioBox* box = h->display;
    ASSERT_NE(box, nullptr);
    box->SetSelection(choice);
    wxCommandEvent chosen(wxEVT_RADIOBOX, box->GetId());
    chosen.SetEventObject(box);
    chosen.SetInt(choice);
    box->GetEventHandler()->ProcessEvent(chosen);
}

// counties -> births of 1974 -> value labels -> Displaying, on a worker.
struct labelled_counties : area_screens::worker_diagram {
    county_map* counties = nullptr;
    tq_mod_value* labels = nullptr;
    tq_mod_export* page = nullptr;
    labelled_counties() {
        dg_mod_group* g = thread->group();
        counties = make_in<county_map>(g);
        auto* births = make_in<county_indicator>(g, "BIR74");
        labels = make_in<tq_mod_value>(g);
        page = make_in<tq_mod_export>(g);
        EXPECT_TRUE(counties && births && labels && page && counties->link_child(births) &&
                    births->link_child(labels) && labels->link_child(page));
    }
};

TEST(ValuePanelWindow, PagesRulesChecksAndNamesWithAFixedText) {
    shown_frame shown(wxSize(900, 560), "value labels");
    auto* canvas = new kel_wxdom(shown.frame, wxID_ANY, wxPoint(0, 0), shown.frame->GetClientSize());
    shown.show();
    labelled_counties d;
    d.page->set_view(canvas, [canvas] { wxTheApp->CallAfter([canvas] { canvas->Refresh(); }); });
    d.run_all();
    ASSERT_TRUE(d.labels->is_done());
    ASSERT_EQ(d.labels->map_drawing()->count(), 100u);
    ASSERT_TRUE(d.idle());

    dg_param* frame = nullptr;
    tq_paramh_value* h = area_screens::open_panel<tq_param_value, tq_paramh_value>(shown.frame, d.labels, frame);
    ASSERT_NE(h, nullptr);
    wxListBox* list = h->page_list();
    ASSERT_EQ(list->GetCount(), 8u);
    const std::vector<std::string> titles = {"Parameters", "    Texts", "    Font", "    Sizes",
                                             "Caption",    "    Texts", "    Font", "    Sizes"};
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
    select_page(h, 1);
    { screenshot shot("value_panel_texts"); }

    // Numbers with automatic precision: the precision fields disabled at
    // load; the display radio box enables them on its way back to
    // "Values", whatever the automatic box says.
    EXPECT_EQ(h->display->GetSelection(), 0);
    EXPECT_TRUE(h->display->IsItemEnabled(0));
    EXPECT_TRUE(h->prec_auto->GetValue());
    EXPECT_FALSE(enabled(h, tq_value_prec_before));
    choose_display(h, 1);
    EXPECT_FALSE(enabled(h, tq_value_add_text));
    EXPECT_FALSE(enabled(h, tq_value_prec_auto));
    choose_display(h, 0);
    EXPECT_TRUE(enabled(h, tq_value_add_text));
    EXPECT_TRUE(enabled(h, tq_value_prec_before));
    tick(h, tq_value_prec_auto, true);
    EXPECT_FALSE(enabled(h, tq_value_prec_before));
    tick(h, tq_value_prec_auto, false);
    EXPECT_TRUE(enabled(h, tq_value_prec_after));
    // Size and legend.
    EXPECT_FALSE(enabled(h, tq_value_size));
    tick(h, tq_value_auto_size, false);
    EXPECT_TRUE(enabled(h, tq_value_size));
    tick(h, tq_value_auto_size, true);
    EXPECT_FALSE(enabled(h, tq_value_back_square));
    EXPECT_FALSE(enabled(h, tq_value_capfont_page));
    tick(h, tq_value_show_caption, true);
    EXPECT_TRUE(enabled(h, tq_value_back_square));
    EXPECT_TRUE(enabled(h, tq_value_captext_page));
    EXPECT_FALSE(enabled(h, tq_value_caption_height));
    tick(h, tq_value_caption_auto_height, false);
    EXPECT_TRUE(enabled(h, tq_value_caption_height));
    tick(h, tq_value_show_caption, false);
    EXPECT_FALSE(enabled(h, tq_value_capsize_page));

    // Every failed check shows its own box, in order; nothing is applied.
    h->prec_before->ChangeValue("2.5");
    h->delta_y->ChangeValue("90abc");
    h->size->ChangeValue("");
    {
        message_answerer answers(wxID_OK);
        EXPECT_FALSE(h->validate());
        EXPECT_EQ(answers.messages,
                  (std::vector<std::string>{"Precision before the decimal point should be between 1 and 10",
                                            "Symbol offset should be a number", "Character size must be a number"}));
        EXPECT_EQ(answers.captions, (std::vector<std::string>{"Message", "Message", "Message"}));
    }
    h->prec_before->ChangeValue("15");
    h->delta_y->ChangeValue("0");
    h->size->ChangeValue("0");

    // Names with a fixed text, OK: the labels come back as names.
    choose_display(h, 1);
    h->add_text->ChangeValue("births");
    h->on_ok();  // no diagram icon: validates, applies and closes
    settle(100);
    d.new_parameters(d.labels);
    ASSERT_TRUE(d.labels->is_done() && d.page->is_done());
    EXPECT_TRUE(d.labels->val_name);
    EXPECT_FALSE(d.labels->val_data);
    EXPECT_EQ(d.labels->precision_before, 10);
    ASSERT_EQ(d.labels->map_drawing()->count(), 100u);
    const auto* first = dynamic_cast<const kel_vtext*>(d.labels->map_drawing()->first_object());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(utf8(first->get_text()), "Ashe");

    // Opened again, the window shows the names chosen.
    h = area_screens::open_panel<tq_param_value, tq_paramh_value>(shown.frame, d.labels, frame);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->display->GetSelection(), 1);
    EXPECT_EQ(h->add_text->GetValue(), "births");
    EXPECT_FALSE(enabled(h, tq_value_add_text));
    frame->Destroy();
    settle(50);

    ASSERT_NO_FATAL_FAILURE(area_screens::expect_page_like_export(*canvas, "value_panel_counties"));
    d.page->set_view(nullptr);
}

// A map input: "Values" cannot be chosen and the labels show names.
TEST(ValuePanelWindow, AMapInputOffersNoValues) {
    shown_frame shown(wxSize(700, 460), "value labels on a map");
    shown.show();
    area_screens::worker_diagram d;
    dg_mod_group* g = d.thread->group();
    auto* counties = make_in<county_map>(g);
    auto* labels = make_in<tq_mod_value>(g);
    ASSERT_TRUE(counties && labels && counties->link_child(labels));
    d.run_all();
    ASSERT_TRUE(labels->is_done());
    EXPECT_TRUE(labels->val_name);
    dg_param* frame = nullptr;
    tq_paramh_value* h = area_screens::open_panel<tq_param_value, tq_paramh_value>(shown.frame, labels, frame);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->display->GetSelection(), 1);
    EXPECT_FALSE(h->display->IsItemEnabled(0));
    EXPECT_TRUE(h->display->IsItemEnabled(1));
    frame->Destroy();
    settle(50);
}

}  // namespace param_value_gui_test
