// The parameter panel of the sector grouping module (103/529), a thin window
// over sectors_panel_model.h: the radio box "Method :" (four methods), the
// warning about the exhaustive search, the box "Island connection", the
// time field beside its label, the box "No limitation in processing time"
// (which disables the time field and its label), the radio box of the
// group labels and the report of the last grouping.
//
// Loading the parameters of a grouping that the time limit cut short shows
// the "time_stop" message. A time field that is no whole number is
// refused with "time_not_integer" and nothing is applied. Messages are
// boxes captioned "Message". GUI thread only.
#pragma once

#include <wx/panel.h>

#include "engine/gui/param_window.h"
#include "modules/spatial/sectors/sectors_panel_model.h"

class wxCheckBox;
class wxRadioBox;
class wxStaticText;
class wxTextCtrl;

class tq_param_weight : public dg_panel {
public:
    tq_param_weight(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);

private:
    void on_unlimited(wxCommandEvent& event);
};

class tq_paramh_weight : public dg_panel_handler {
public:
    tq_paramh_weight(tq_param_weight* panel, dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);

    void load_parameters() override;
    void apply_parameters() override;
    bool validate() override;
    // The time rule of the unlimited box's state.
    void apply_time_rule();

    wxRadioBox* method = nullptr;
    wxCheckBox* islands = nullptr;
    wxTextCtrl* time = nullptr;
    wxCheckBox* unlimited = nullptr;
    wxRadioBox* label = nullptr;
    wxTextCtrl* result = nullptr;

private:
    tq_weight_form read_form() const;
};
