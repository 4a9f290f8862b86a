// The parameter panel of the background image: a button that chooses the
// VXF file and a read-only field that shows it ("...  " before a path
// relative to the working folder). The logic without window lives in
// bkimage_panel_model.h; every apply hands the tree to the module, which
// then reads its file again.
//
// While the file selector is open every other window of the program is
// disabled. GUI thread only.
#pragma once

#include "engine/gui/param_window.h"

class wxCommandEvent;
class wxTextCtrl;

// Window ids inside the panel.
enum tq_bkimage_id : int {
    tq_bkimage_id_choose_file = 1001,
    tq_bkimage_id_path = 1002,
};

class tq_param_bkimage : public dg_panel {
public:
    // An empty panel, as the toolkit's class information makes it.
    tq_param_bkimage() = default;
    // Builds the two controls and the handler, and loads the module's values.
    tq_param_bkimage(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);

private:
    void on_choose_file(wxCommandEvent& event);

    wxDECLARE_DYNAMIC_CLASS(tq_param_bkimage);
};

class tq_paramh_bkimage : public dg_panel_handler {
public:
    tq_paramh_bkimage(dg_panel* panel, dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);
    ~tq_paramh_bkimage() override;

    // The module's tree, the working folder as its base, the field.
    void load_parameters() override;
    // "force_recalc", then the base apply.
    void apply_parameters() override;
    // The file selector (VXF alone); a chosen file goes into the working
    // tree at once.
    void choose_map_file();
    // The field's text.
    wxString shown_path() const;

    // The path field is at least this wide; a longer path widens it (and
    // the window) up to two thirds of the display, so that it shows whole.
    static constexpr int shortest_path_width = 300;

private:
    // The path in the field, the field as wide as it, its tooltip the path.
    void show_path(const wxString& text);

    wxTextCtrl* path_ = nullptr;
};
