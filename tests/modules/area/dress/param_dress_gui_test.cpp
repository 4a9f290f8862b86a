// The outline panel in its parameter window on the virtual display: the
// counties of North Carolina outlined by an outlines module on the
// diagram's worker, every page of the panel whole; "With fill", a hatch
// picked for the swatch, thickness 2 and a legend title, OK: the module is
// recomputed, its tree and drawing follow, and the page it is shown on
// matches its raster export.
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/image.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>

#include <cstdlib>

// First: its view helpers call utf8 before the area tests declare theirs.
#include "tests/widgets/gui_support.h"

#include "base/containers/table.h"
#include "base/graphics/graphic_attributes.h"
#include "base/io/path.h"
#include "engine/group/diagram_thread.h"
#include "engine/gui/param_window.h"
#include "geometry/screen/window_fit.h"
#include "geometry/screen/wx_text.h"
#include "mapfiles/export/page_export.h"
#include "modules/area/dress/mod_dress.h"
#include "modules/area/dress/param_dress.h"
#include "modules/area/page/mod_export.h"
#include "modules/area/prj/tree_values.h"
#include "tests/modules/area/area_parents.h"
#include "tests/modules/area/area_screens.h"
#include "tests/modules/operations/test_parents.h"
#include "tests/support/window_faults.h"
#include "view/map_view/wxdom.h"

namespace param_dress_gui_test {

namespace {

using namespace widgets_test;

tq_paramh_dress* open_panel(wxWindow* parent, dg_mod_gen* module, dg_param*& frame) {
    return area_screens::open_panel<tq_param_dress, tq_paramh_dress>(parent, module, frame);
}

using area_screens::tick;

TEST(DressPanelWindow, FillHatchThicknessAndTitleRecomputeTheOutlines) {
    shown_frame shown(wxSize(720, 460), "outlines");
    auto* canvas = new kel_wxdom(shown.frame, wxID_ANY, wxPoint(0, 0), shown.frame->GetClientSize());
    shown.show();
    kel_owned<dg_thread> thread = kel_make<dg_thread>();
    ASSERT_TRUE(thread && thread->launch());
    struct stop_at_end {
        dg_thread* t;
        ~stop_at_end() {
            t->request_stop(false);
            t->wait_for_end();
        }
    } stopper{thread.get()};
    dg_mod_group* g = thread->group();
    auto* counties = make_in<county_map>(g);
    auto* dress = make_in<tq_mod_dress>(g);
    auto* page = make_in<tq_mod_export>(g);
    ASSERT_TRUE(counties->link_child(dress) && dress->link_child(page));
    page->set_view(canvas, [canvas] { wxTheApp->CallAfter([canvas] { canvas->Refresh(); }); });
    std::int32_t last = 0;
    const auto wait = [&](std::int32_t id) {
        last = id;
        ASSERT_NE(id, 0);
        while (thread->is_pending(id)) settle(5);
    };
    wait(thread->post_command_text("ALLFROMROOT", kel_charset_win, nullptr, 2, false));
    ASSERT_TRUE(dress->is_done());

    ASSERT_FALSE(thread->is_pending(last));  // the worker is idle: the panel may read the module
    dg_param* frame = nullptr;
    tq_paramh_dress* h = open_panel(shown.frame, dress, frame);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(h->page_list()->GetCount(), 5u);
    EXPECT_EQ(h->page_list()->GetString(4), "    Symbols");
    {
        // Every page whole in the window fitted as the program fits it when
        // shown: no text cut, no control outside its window.
        kel_wxwin_fit_window(frame);
        wxListBox* list = h->page_list();
        for (unsigned i = 0; i < list->GetCount(); ++i) {
            SCOPED_TRACE(list->GetString(i).utf8_string());
            list->SetSelection(int(i));
            wxCommandEvent selected(wxEVT_LISTBOX, list->GetId());
            selected.SetEventObject(list);
            list->GetEventHandler()->ProcessEvent(selected);
            settle(50);
            std::string faults;
            for (const std::string& fault : test_gui::window_faults(frame, kel_wxwin_work_area(frame)))
                faults += fault + "\n";
            EXPECT_EQ(faults, "");
        }
    }
    EXPECT_FALSE(h->swatch->IsEnabled());  // no fill yet
    tick(h, tq_dress_has_fill, true);
    EXPECT_TRUE(h->swatch->IsEnabled());
    // A hatch picked for the swatch, as its hatch chooser hands it over.
    kel_gfill hatched;
    hatched.color = kel_color_pool_get_rgb(30, 120, 60);
    hatched.set_angles(45, 45);
    hatched.add_line1(0.05f);
    hatched.add_line1(0.01f);
    hatched.set_is_weft(0);
    h->swatch->set_fill(&hatched, 1);
    h->entry_changed(h->swatch, 1);
    h->thickness->ChangeValue("2");
    tick(h, 10120, true);  // "Display caption"
    EXPECT_TRUE(wxWindow::FindWindowById(10103, h->panel)->IsEnabled());
    dynamic_cast<wxTextCtrl*>(wxWindow::FindWindowById(10123, h->panel))->ChangeValue("Counties");
    {
        // The symbols page, as the user sees it.
        wxListBox* list = h->page_list();
        list->SetSelection(4);
        wxCommandEvent selected(wxEVT_LISTBOX, list->GetId());
        selected.SetEventObject(list);
        list->GetEventHandler()->ProcessEvent(selected);
        EXPECT_TRUE(h->page(4)->IsShown());
        EXPECT_FALSE(h->page(0)->IsShown());
        screenshot shot("dress_panel_symbols");
    }
    h->on_ok();  // no diagram icon: validates, applies and closes
    settle(100);
    kel_owned<kel_table> arguments = kel_make<kel_table>();
    ASSERT_TRUE(arguments && arguments->append(dress));
    wait(thread->post_command_text("NEWPARAM", kel_charset_win, arguments.release(), 2, false));
    ASSERT_TRUE(dress->is_done() && page->is_done());

    // The module's tree and drawing.
    kel_owned<kel_data_tree> tree(dress->save_parameters());
    bool on = false;
    EXPECT_TRUE(tq_read_boolean(tree.get(), "has_fill", on) && on);
    double size = 0;
    EXPECT_TRUE(tq_read_double(tree.get(), "size", size));
    EXPECT_DOUBLE_EQ(size, 2.0);
    std::string title;
    EXPECT_TRUE(tq_read_text(tree.get(), "prj_title_string", title));
    EXPECT_EQ(title, "Counties");
    ASSERT_NE(dress->fill(), nullptr);
    EXPECT_TRUE(dress->fill()->has_hatch);
    EXPECT_EQ(dress->fill()->color, hatched.color);
    ASSERT_GT(dress->map_drawing()->count(), 100u);
    for (kel_vect_object* o : *dress->map_drawing()) {
        ASSERT_NE(o->get_hatch(), nullptr);
        EXPECT_DOUBLE_EQ(o->get_hatch()->angle1, 45.0);
        ASSERT_NE(o->get_thickness(), nullptr);
        EXPECT_DOUBLE_EQ(o->get_thickness()->width, 2.0);
    }

    // Two map units are two degrees on this map: the outlines cover the
    // state, and the screen (round joins) and the raster export (no joins)
    // differ only there. The pictures are compared at a thin outline, set
    // through the window again, which shows the choices made.
    h = open_panel(shown.frame, dress, frame);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(h->has_fill->GetValue());
    EXPECT_EQ(h->thickness->GetValue(), "2");
    EXPECT_TRUE(h->swatch->get_fill(1)->has_hatch);
    h->thickness->ChangeValue("0,01");
    h->on_ok();
    settle(100);
    arguments = kel_make<kel_table>();
    ASSERT_TRUE(arguments && arguments->append(dress));
    wait(thread->post_command_text("NEWPARAM", kel_charset_win, arguments.release(), 2, false));
    EXPECT_DOUBLE_EQ(dress->size, 0.01);

    // The page on the screen against its raster export.
    ASSERT_NO_FATAL_FAILURE(area_screens::expect_page_like_export(*canvas, "dress_panel_counties"));
    page->set_view(nullptr);
}

}  // namespace

}  // namespace param_dress_gui_test
