// The parameter panel of the trade area module (103/533), a thin window
// over tradearea_panel_model.h: the input list (poles, land) whose rows the
// user drags into another order, the radius and exponent fields, the two
// boxes, the output choice and the button that exports the shares.
//
// Validate shows one "Message" box per failed check; apply moves the
// parents into the order of the rows, then writes the controls into the
// working tree. Export (after a computed run): a save dialog for a ".txt"
// file, then the table; a file that cannot be written shows
// "error_writing" and leaves any earlier file as it was. GUI thread only.
#pragma once

#include "engine/gui/param_window.h"
#include "modules/spatial/overlay/param_overlays.h"
#include "modules/spatial/tradearea/tradearea_panel_model.h"

class wxCheckBox;
class wxRadioBox;
class wxTextCtrl;

class tq_param_tradearea : public dg_panel {
public:
    tq_param_tradearea(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);

private:
    void on_export(wxCommandEvent& event);
};

class tq_paramh_tradearea : public tq_paramh_rows {
public:
    tq_paramh_tradearea(tq_param_tradearea* panel, dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);

    void load_parameters() override;
    void apply_parameters() override;
    bool validate() override;
    // The export of the module's last shares; false when nothing was
    // written.
    bool export_table();

    wxTextCtrl* radius = nullptr;
    wxTextCtrl* exponent = nullptr;
    wxCheckBox* centroid = nullptr;
    wxCheckBox* distribute = nullptr;
    wxRadioBox* output = nullptr;

private:
    tq_trade_form read_form() const;
};
