/*
 * Connects the panel's button and read-only field to the working parameter tree. The panel creates
 * its controls first and its handler second, since the handler looks the field up by window id.
 * Loading and choosing a file both go through the windowless functions on the tree and show the
 * text these return. Applying works on the tree alone, so the field is only a display.
 */
#include "modules/area/bkimage/param_bkimage.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <algorithm>

#include "base/io/path.h"
#include "engine/module/panel_paths.h"
#include "geometry/screen/file_tool.h"
#include "geometry/screen/window_fit.h"
#include "geometry/screen/wxwin.h"
#include "modules/area/bkimage/bkimage_panel_model.h"

// ==================================================================== panel

wxIMPLEMENT_DYNAMIC_CLASS(tq_param_bkimage, wxPanel);

tq_param_bkimage::tq_param_bkimage(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon)
    : dg_panel(frame, module, 0) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new wxButton(this, tq_bkimage_id_choose_file, "uid_tqmap_choose_mapfile"), 0, wxALL, 2);
    column->Add(new wxTextCtrl(this, tq_bkimage_id_path, wxString(), wxDefaultPosition,
                               wxSize(tq_paramh_bkimage::shortest_path_width, -1), wxTE_READONLY),
                0, wxEXPAND | wxALL, 2);
    SetSizer(column);
    (void)kel_wxwin_translate_labels(this);
    Bind(wxEVT_BUTTON, &tq_param_bkimage::on_choose_file, this, tq_bkimage_id_choose_file);

    // The handler's constructor searches the panel for the path field and marks itself invalid
    // without it, so this line has to follow the creation of the controls.
    handler.reset(kel_create<tq_paramh_bkimage>(this, frame, module, icon));
    if (handler) handler->load_parameters();
}

void tq_param_bkimage::on_choose_file(wxCommandEvent&) {
    if (handler) static_cast<tq_paramh_bkimage*>(handler.get())->choose_map_file();
}

// ==================================================================== handler

tq_paramh_bkimage::tq_paramh_bkimage(dg_panel* owner, dg_param* owner_frame, dg_mod_gen* edited,
                                     dg_diagicon* owner_icon)
    : dg_panel_handler(owner, owner_frame, edited, owner_icon) {
    if (!valid || !panel) return;
    // The cast gives null both for a missing window and for one of another class; either makes the
    // handler invalid.
    path_ = dynamic_cast<wxTextCtrl*>(panel->FindWindow(tq_bkimage_id_path));
    if (!path_) valid = false;
}

tq_paramh_bkimage::~tq_paramh_bkimage() = default;

void tq_paramh_bkimage::load_parameters() {
    dg_panel_handler::load_parameters();
    if (!working_tree || !path_) return;
    kel_owned<kel_path> folder(tq_working_folder());
    show_path(wxString::FromUTF8(tq_bkimage_load(working_tree.get(), folder.get()).c_str()));
}

void tq_paramh_bkimage::show_path(const wxString& text) {
    if (!path_) return;
    // ChangeValue sends no text event, unlike SetValue.
    path_->ChangeValue(text);
    path_->SetToolTip(text);

    // The field as wide as the path (a little room beside it), at most
    // two thirds of the display's work area: the window grows to show it.
    const int room = kel_wxwin_work_area(path_).GetWidth() * 2 / 3;
    // A text 400 pixels wide with characters of 8 asks for 400 + 16 + 16 = 432 pixels.
    const int wanted = path_->GetTextExtent(text).x + 2 * path_->GetCharWidth() + 16;
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires: a work area of 420 pixels gives a room of 280, and the bound is then 300.
    path_->SetMinSize(wxSize(std::clamp(wanted, shortest_path_width, std::max(room, shortest_path_width)), -1));
    // A path still longer shows its end, where the file's name is.
    path_->SetInsertionPointEnd();
    path_->ShowPosition(path_->GetLastPosition());
    if (panel && frame && frame->IsShown()) kel_wxwin_fit_to_content(panel);
}

void tq_paramh_bkimage::apply_parameters() {
    (void)tq_bkimage_apply(working_tree.get());
    dg_panel_handler::apply_parameters();
}

wxString tq_paramh_bkimage::shown_path() const { return path_ ? path_->GetValue() : wxString(); }

void tq_paramh_bkimage::choose_map_file() {
    if (!working_tree || !path_) return;
    kel_owned<kel_file_tool> tool = kel_make<kel_file_tool>();
    if (!tool) return;
    tool->clear_filters();
    if (!tool->add_filter("filtool_ext_vxf")) return;
    const kel_path* chosen = nullptr;  // the tool's own
    {
        // Every other window waits while the selector is open.
        wxWindowDisabler others(frame);
        chosen = tool->ask_open_path(nullptr, frame);
    }
    // A null path leaves tree and field as they were. The tool must live to the end of the method,
    // because the chosen path belongs to it and is read below.
    if (!chosen) return;
    kel_owned<kel_path> folder(tq_working_folder());
    const std::string shown = tq_bkimage_choose(working_tree.get(), chosen, folder.get());
    if (!shown.empty()) show_path(wxString::FromUTF8(shown.c_str()));
}
