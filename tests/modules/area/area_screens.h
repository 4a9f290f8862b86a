// What the window tests of the area families share: a module's parameter
// window opened over a frame, its check boxes ticked as a click would, and
// a page canvas as the screen shows it beside the raster export of the
// same view (drawn by GD, another renderer than the screen's cairo), and a
// diagram on a worker of its own whose commands are waited for while the
// toolkit works.
#pragma once

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/image.h>
#include <wx/listbox.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/containers/table.h"
#include "engine/group/diagram_thread.h"
#include "engine/gui/param_window.h"
#include "tests/engine/gui/chart_shots.h"
#include "tests/support/button_press.h"
#include "tests/support/gui_wait.h"
#include "tests/support/scratch_folder.h"
#include "view/map_view/wxdom.h"

namespace area_screens {

// The module's parameter window with a panel of type Panel, shown over the
// parent; the panel's handler, null when the panel or its handler is not
// of the types asked.
template <class Panel, class Handler>
Handler* open_panel(wxWindow* parent, dg_mod_gen* module, dg_param*& frame) {
    frame = new dg_param(nullptr, parent);
    dg_panel* panel = dg_make_panel<Panel>(frame, module, nullptr);
    frame->Show();
    test_gui::settle(150);
    return panel ? dynamic_cast<Handler*>(panel->handler.get()) : nullptr;
}

// The check box `id` of the panel set, and the event a click raises
// handled at once.
inline void tick_box(wxWindow* panel, int id, bool on) {
    auto* box = dynamic_cast<wxCheckBox*>(wxWindow::FindWindowById(id, panel));
    ASSERT_NE(box, nullptr) << id;
    box->SetValue(on);
    wxCommandEvent clicked(wxEVT_CHECKBOX, id);
    clicked.SetEventObject(box);
    clicked.SetInt(on ? 1 : 0);
    box->GetEventHandler()->ProcessEvent(clicked);
}

// The same in the handler's panel.
template <class Handler>
void tick(Handler* h, int id, bool on) {
    tick_box(h->panel, id, on);
}

// Whether the handler's panel holds an enabled window of that id.
template <class Handler>
bool enabled(Handler* h, int id) {
    wxWindow* w = wxWindow::FindWindowById(id, h->panel);
    return w && w->IsEnabled();
}

// Page `index` of the handler's page list chosen, as a click chooses it.
template <class Handler>
void select_page(Handler* h, int index) {
    test_gui::choose_list_row(h->page_list(), index);
    test_gui::settle(30);
}

// The canvas's client area as the screen shows it and the raster export of
// the same view (the page is the world under the client area), each also
// written into the folder ("<name>_screen.png", "<name>_export.png") and
// kept under $OSTREL_SHOTS when that is set.
struct screen_and_export {
    wxImage screen;
    wxImage raster;
    std::string screen_file;
    std::string export_file;
};

inline screen_and_export shoot_and_export(kel_wxdom& canvas, const widgets_test::screenshot& shot,
                                          const scratch_folder& folder, const std::string& name) {
    screen_and_export out;
    out.screen = chart_shots::client_shot(shot, &canvas);
    out.screen_file = folder.file(name + "_screen.png");
    EXPECT_TRUE(out.screen.SaveFile(out.screen_file, wxBITMAP_TYPE_PNG));
    if (const char* keep = std::getenv("OSTREL_SHOTS"))
        std::filesystem::copy_file(out.screen_file, std::string(keep) + "/" + name + "_screen.png",
                                   std::filesystem::copy_options::overwrite_existing);
    out.raster = chart_shots::exported(canvas, canvas.GetClientSize(), folder, name + "_export");
    out.export_file = folder.file(name + "_export.png");
    return out;
}

// The share of 16-pixel blocks whose mean colours differ by more than 40;
// 1 when the sizes differ.
inline double differing_blocks(const wxImage& a, const wxImage& b) {
    const chart_shots::difference d = chart_shots::compare(a, b);
    return d.same_size ? d.block_share : 1.0;
}

// The page the canvas shows, fitted to its window and painted again,
// against its raster export: at most 3 % of the blocks apart. The screen
// is kept as "<name>_page".
inline void expect_page_like_export(kel_wxdom& canvas, const std::string& name) {
    canvas.zoom_to_fit_window();
    canvas.Refresh();
    test_gui::settle(300);
    widgets_test::screenshot shot(name + "_page");
    ASSERT_TRUE(shot.ok());
    scratch_folder folder;
    const screen_and_export shots = shoot_and_export(canvas, shot, folder, name);
    EXPECT_LT(differing_blocks(shots.screen, shots.raster), 0.03);
}

// A diagram on a worker of its own (launched with it, stopped when it
// goes): the derived test fixture makes its modules in `thread->group()`.
// Commands are posted as the windows post them and waited for while the
// toolkit handles its events.
struct worker_diagram {
    kel_owned<dg_thread> thread = kel_make<dg_thread>();
    std::int32_t last = 0;  // the id of the last command posted

    worker_diagram() { EXPECT_TRUE(thread && thread->launch()); }
    worker_diagram(const worker_diagram&) = delete;
    worker_diagram& operator=(const worker_diagram&) = delete;
    ~worker_diagram() {
        thread->request_stop(false);
        thread->wait_for_end();
    }
    void wait(std::int32_t id) {
        last = id;
        ASSERT_NE(id, 0);
        while (thread->is_pending(id)) test_gui::settle(5);
    }
    void run_all() { wait(thread->post_command_text("ALLFROMROOT", kel_charset_win, nullptr, 2, false)); }
    void new_parameters(dg_mod_gen* module) {
        kel_owned<kel_table> arguments = kel_make<kel_table>();
        ASSERT_TRUE(arguments && arguments->append(module));
        wait(thread->post_command_text("NEWPARAM", kel_charset_win, arguments.release(), 2, false));
    }
    // The worker holds no command of ours: the modules may be read.
    bool idle() const { return last != 0 && !thread->is_pending(last); }
};

}  // namespace area_screens
