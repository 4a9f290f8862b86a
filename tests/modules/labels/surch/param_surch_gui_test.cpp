// The sea urchins panel in its parameter window on the virtual display:
// its six pages whole, the rules of its two check boxes, the thickness
// check, the link table chosen through the wizard (the dBase table, the
// map's identifiers known) and drawn on the diagram's worker after OK,
// and an OK without an edit that changes nothing.
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>

// First: its view helpers call utf8 before the area tests declare theirs.
#include "tests/widgets/gui_support.h"

#include "engine/gui/param_window.h"
#include "geometry/screen/window_fit.h"
#include "modules/labels/surch/mod_surch.h"
#include "modules/labels/surch/param_surch.h"
#include "modules/labels/surch/surch_wizard.h"
#include "tests/modules/area/area_screens.h"
#include "tests/modules/input/panels/panel_gui_support.h"
#include "tests/modules/labels/surch/surch_test_support.h"
#include "tests/support/window_faults.h"

namespace param_surch_gui_test {

using namespace widgets_test;
using area_screens::enabled;
using area_screens::select_page;
using area_screens::tick;
using surch_test::fixture;

TEST(SurchPanelWindow, PagesRulesWizardAndAnUneditedOk) {
    shown_frame shown(wxSize(700, 460), "sea urchins");
    shown.show();
    area_screens::worker_diagram d;
    dg_mod_group* g = d.thread->group();
    auto* points = make_in<surch_test::point_map>(g);
    auto* urchins = make_in<tq_mod_surch>(g);
    ASSERT_TRUE(points && urchins && points->link_child(urchins));
    d.run_all();
    ASSERT_TRUE(points->is_done());
    EXPECT_FALSE(urchins->is_done()) << "no link table yet";

    dg_param* frame = nullptr;
    tq_paramh_surch* h = area_screens::open_panel<tq_param_surch, tq_paramh_surch>(shown.frame, urchins, frame);
    ASSERT_NE(h, nullptr);
    wxListBox* list = h->page_list();
    const std::vector<std::string> titles = {"Data", "Parameters", "Caption", "    Texts", "    Font", "    Sizes"};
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

    // Rules.
    EXPECT_FALSE(enabled(h, tq_surch_back_square));
    EXPECT_FALSE(enabled(h, tq_surch_capfont_page));
    tick(h, tq_surch_show_caption, true);
    EXPECT_TRUE(enabled(h, tq_surch_back_square));
    EXPECT_TRUE(enabled(h, tq_surch_captext_page));
    EXPECT_FALSE(enabled(h, tq_surch_height)) << "automatic size";
    tick(h, tq_surch_auto_height, false);
    EXPECT_TRUE(enabled(h, tq_surch_height));
    tick(h, tq_surch_show_caption, false);
    EXPECT_FALSE(enabled(h, tq_surch_capsize_page));

    // The thickness check.
    h->thickness->ChangeValue("thin");
    {
        message_answerer answers(wxID_OK);
        EXPECT_FALSE(h->validate());
        EXPECT_EQ(answers.messages, std::vector<std::string>{"Stroke thickness should be a number"});
    }
    h->thickness->ChangeValue("0,02");

    // The dBase table through the wizard, with the pointer.
    select_page(h, 0);
    {
        panel_gui::file_answers files;
        files.answers = {fixture("links.dbf")};
        panel_gui::dialog_script script;
        tq_surch_wiz* wizard = nullptr;
        script.expect({[&](wxDialog* dialog) {
                           wizard = dynamic_cast<tq_surch_wiz*>(dialog);
                           ASSERT_NE(wizard, nullptr);
                           EXPECT_EQ(wizard->model().map_id_count(), 100u) << "the map's identifiers";
                           panel_gui::press(wizard->type_page, tq_surch_type_file);
                       },
                       [&](wxDialog*) { panel_gui::press(wizard, wxID_FORWARD); },
                       [&](wxDialog*) {
                           ASSERT_EQ(wizard->GetCurrentPage(), wizard->start_page);
                           panel_gui::press(wizard, wxID_FORWARD);
                       }});
        panel_gui::press(h->panel, tq_surch_choose_data);
        EXPECT_TRUE(script.take_messages().empty());
    }
    const std::string shown_text = h->description->GetValue().utf8_string();
    EXPECT_NE(shown_text.find("links.dbf"), std::string::npos) << shown_text;
    EXPECT_NE(shown_text.find("Column for start data : 1\nColumn for end data : 2"), std::string::npos) << shown_text;
    { screenshot shot("surch_panel_data"); }

    h->on_ok();  // no diagram icon: validates, applies and closes
    settle(100);
    d.new_parameters(urchins);
    ASSERT_TRUE(urchins->is_done());
    EXPECT_DOUBLE_EQ(urchins->thickness, 0.02);
    surch_test::expect_same_lines(surch_test::lines_of(urchins->map_drawing()), surch_test::expected_lines());

    // Opened again and applied without an edit: the module keeps its tree.
    h = area_screens::open_panel<tq_param_surch, tq_paramh_surch>(shown.frame, urchins, frame);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->thickness->GetValue(), "0.02");
    h->apply_parameters();
    EXPECT_FALSE(h->changed);
    frame->Destroy();
    settle(50);
}

}  // namespace param_surch_gui_test
