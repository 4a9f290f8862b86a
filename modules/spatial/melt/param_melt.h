// The parameter panels of the melting modules, thin windows over
// melt_panel_models.h.
//
// Isolines (103/510): the automatic identifiers (one column, read only),
// the copy button "---->", the user grid (identifiers and names,
// editable), the box "Use automatic attributes" (which greys the user grid
// and the copy) and the incidents of the last run. An apply with user
// strings and a row without identifier is refused with "id_not_valid".
//
// Melt (103/521): the automatic identifiers and names, the transfer button
// "----->", the user grid; the boxes "Use automatic attributes",
// "Preprocess the map" and "Infinite precision" (which greys the precision
// row); the precision row ("10e-" and its field) and the incidents.
//
// Messages are boxes captioned "Message". GUI thread only.
#pragma once

#include <wx/panel.h>

#include "engine/gui/param_window.h"
#include "modules/spatial/melt/melt_panel_models.h"

class wxButton;
class wxCheckBox;
class wxGrid;
class wxTextCtrl;

class tq_param_isolin : public dg_panel {
public:
    tq_param_isolin(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);

private:
    void on_auto_strings_toggled(wxCommandEvent& event);
    void on_copy(wxCommandEvent& event);
};

class tq_param_groupsurf : public dg_panel {
public:
    tq_param_groupsurf(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);

    void on_auto_strings_toggled(wxCommandEvent& event);
    void on_infinite_std_toggled(wxCommandEvent& event);

private:
    void on_transfer(wxCommandEvent& event);
};

// What both handlers share: the grids, the box of automatic strings and
// the incidents.
class tq_paramh_melt_base : public dg_panel_handler {
public:
    tq_paramh_melt_base(dg_panel* panel, dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);

    // The strings rule of the box's state.
    void apply_strings_rule();

    wxGrid* auto_grid = nullptr;
    wxGrid* user_grid = nullptr;
    wxButton* copy = nullptr;
    wxCheckBox* is_auto = nullptr;
    wxTextCtrl* incidents = nullptr;

protected:
    // Loads the form and shows its shared part; false without tree.
    [[nodiscard]] bool load_form(tq_melt_form& form);
    tq_melt_form read_form() const;
    void show_user_rows(const tq_melt_form& form);
    [[nodiscard]] bool found() const { return auto_grid && user_grid && copy && is_auto && incidents; }
};

class tq_paramh_isolin : public tq_paramh_melt_base {
public:
    tq_paramh_isolin(tq_param_isolin* panel, dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);

    void load_parameters() override;
    void apply_parameters() override;
    bool validate() override;
    // The automatic identifiers into the user grid's first column.
    void copy_auto_ids();
};

class tq_paramh_groupsurf : public tq_paramh_melt_base {
public:
    tq_paramh_groupsurf(tq_param_groupsurf* panel, dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);

    void load_parameters() override;
    void apply_parameters() override;
    // The automatic identifiers and names into the user grid.
    void transfer_strings();
    // The precision rule of the exact-melting box's state.
    void apply_precision_rule();

    wxCheckBox* prep_map = nullptr;
    wxCheckBox* infinite_std = nullptr;
    wxTextCtrl* precision = nullptr;
};
