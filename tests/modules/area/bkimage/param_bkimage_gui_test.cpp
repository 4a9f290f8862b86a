// The background-image panel in its parameter window on the virtual
// display: the button opens the file selector with the VXF type alone and
// every other window disabled; the file chosen inside the working folder
// is shown relative; OK hands the tree over, the module reads the file on
// the diagram's worker and the page on the screen shows the pictures as
// its raster export does.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <string>

// First: its view helpers call utf8 before the area tests declare theirs.
#include "tests/widgets/gui_support.h"

#include "engine/gui/param_window.h"
#include "geometry/screen/window_fit.h"
#include "modules/area/bkimage/mod_bkimage.h"
#include "modules/area/bkimage/param_bkimage.h"
#include "modules/area/page/mod_export.h"
#include "tests/engine/working_folder_preference.h"
#include "tests/modules/area/area_screens.h"
#include "tests/modules/area/bkimage/bkimage_test_support.h"
#include "tests/modules/input/panels/panel_gui_support.h"
#include "view/map_view/wxdom.h"

namespace param_bkimage_gui_test {

using namespace bkimage_test;
using widgets_test::settle;
using widgets_test::shown_frame;

void click_choose(tq_paramh_bkimage* h) {
    auto* button = dynamic_cast<wxButton*>(h->panel->FindWindow(tq_bkimage_id_choose_file));
    ASSERT_NE(button, nullptr);
    wxCommandEvent clicked(wxEVT_BUTTON, tq_bkimage_id_choose_file);
    clicked.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(clicked);
}

TEST(BkImagePanelWindow, AFileChosenInTheWorkingFolderIsReadAndShownOnThePage) {
    scratch_folder scratch;
    std::filesystem::create_directories(scratch / "work/maps");
    std::filesystem::copy_file(ostrel_test::fixture_file("vxf/sat.vxf"), scratch / "work/maps/sat.vxf");
    working_folder_preference preference(scratch / "work");

    shown_frame shown(wxSize(720, 400), "background image");
    auto* canvas = new kel_wxdom(shown.frame, wxID_ANY, wxPoint(0, 0), shown.frame->GetClientSize());
    shown.show();
    area_screens::worker_diagram d;
    dg_mod_group* g = d.thread->group();
    auto* pictures = make_in<tq_mod_bkimage>(g);
    auto* page = make_in<tq_mod_export>(g);
    ASSERT_TRUE(pictures && page && pictures->link_child(page));
    page->set_view(canvas, [canvas] { wxTheApp->CallAfter([canvas] { canvas->Refresh(); }); });
    d.run_all();
    ASSERT_TRUE(pictures->has_failed()) << "a new module names no file";

    ASSERT_TRUE(d.idle());
    dg_param* frame = nullptr;
    auto* h = area_screens::open_panel<tq_param_bkimage, tq_paramh_bkimage>(shown.frame, pictures, frame);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->shown_path().utf8_string(), native_of(pictures->path()));

    panel_gui::file_answers answers;
    answers.watched = shown.frame;
    answers.answers.push_back("");  // cancelled: nothing changes
    answers.answers.push_back(scratch / "work/maps/sat.vxf");
    click_choose(h);
    EXPECT_EQ(h->shown_path().utf8_string(), native_of(pictures->path()));
    click_choose(h);
    ASSERT_EQ(answers.requests.size(), 2u);
    EXPECT_EQ(panel_gui::offered_types(answers.requests[1]), 1);
    EXPECT_NE(answers.requests[1].wildcard.Find("*.vxf"), wxNOT_FOUND);
    EXPECT_FALSE(answers.watched_enabled[1]) << "the other windows wait while the selector is open";
    EXPECT_TRUE(shown.frame->IsEnabled());
    EXPECT_EQ(h->shown_path().utf8_string(), "...  maps/sat.vxf");
    {
        widgets_test::screenshot shot("bkimage_panel");
        EXPECT_TRUE(shot.ok());
    }

    h->on_ok();  // no diagram icon: validates, applies and closes
    settle(100);
    d.new_parameters(pictures);
    ASSERT_TRUE(pictures->is_done()) << report_of(*pictures);
    ASSERT_TRUE(page->is_done()) << report_of(*page);
    EXPECT_FALSE(pictures->absolute());
    EXPECT_EQ(native_of(pictures->base_path()), scratch / "work");
    EXPECT_EQ(pictures->map_drawing()->count(), 4u);

    // Opened again: the same file, and OK alone recomputes.
    ASSERT_TRUE(d.idle());
    h = area_screens::open_panel<tq_param_bkimage, tq_paramh_bkimage>(shown.frame, pictures, frame);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->shown_path().utf8_string(), "...  maps/sat.vxf");
    h->on_ok();
    settle(100);
    d.new_parameters(pictures);
    EXPECT_TRUE(pictures->is_done());

    ASSERT_NO_FATAL_FAILURE(area_screens::expect_page_like_export(*canvas, "bkimage_panel_page"));
    page->set_view(nullptr);
}

// Mend: a file far from the working folder is shown whole: the field as
// wide as its path, inside the window, the window inside the screen.
TEST(BkImagePanelWindow, ALongPathIsShownWhole) {
    scratch_folder scratch;
    const std::string deep = scratch / "a folder of background pictures/for the counties of the state/scanned in 1974";
    std::filesystem::create_directories(deep);
    std::filesystem::copy_file(ostrel_test::fixture_file("vxf/sat.vxf"), deep + "/satellite picture.vxf");
    std::filesystem::create_directories(scratch / "work");
    working_folder_preference preference(scratch / "work");

    shown_frame shown(wxSize(400, 300), "background image");
    shown.show();
    area_screens::worker_diagram d;
    auto* pictures = make_in<tq_mod_bkimage>(d.thread->group());
    ASSERT_NE(pictures, nullptr);
    d.run_all();
    ASSERT_TRUE(d.idle());
    dg_param* frame = nullptr;
    auto* h = area_screens::open_panel<tq_param_bkimage, tq_paramh_bkimage>(shown.frame, pictures, frame);
    ASSERT_NE(h, nullptr);
    panel_gui::file_answers answers;
    answers.answers.push_back(deep + "/satellite picture.vxf");
    click_choose(h);
    settle(100);
    EXPECT_EQ(h->shown_path().utf8_string(), deep + "/satellite picture.vxf");
    auto* field = dynamic_cast<wxTextCtrl*>(h->panel->FindWindow(tq_bkimage_id_path));
    ASSERT_NE(field, nullptr);
    EXPECT_GE(field->GetSize().x, field->GetTextExtent(field->GetValue()).x)
        << "the field is " << field->GetSize().x << " wide";
    EXPECT_EQ(field->GetToolTipText(), field->GetValue());
    const wxRect window = frame->GetScreenRect();
    EXPECT_TRUE(window.Contains(field->GetScreenRect())) << "the field lies inside its window";
    EXPECT_TRUE(kel_wxwin_work_area(frame).Contains(window)) << "the window lies inside the screen";
    frame->Destroy();
    settle(30);
}

}  // namespace param_bkimage_gui_test
