// The parameter panel of the colouring module (103/528): the colour number
// (label 1001, field 1002), the check box "Only one common point" (1003),
// the result label (1004) and the statistics of the last colouring (1005,
// several lines, read only, filling the rest of the panel).
//
// The handler (tq_paramh_color) mirrors the model of color_panel_model.h:
// load fills the controls from a fresh copy of the module's tree (the
// statistics only after a successful run of the module; otherwise the
// field keeps its text, empty before any), apply writes them back, and
// validate refuses a colour number that is not a whole number with a
// "Message" box. GUI thread only.
#pragma once

#include <wx/panel.h>

#include <functional>

#include "engine/gui/param_window.h"
#include "modules/operations/color/color_panel_model.h"

class wxCheckBox;
class wxTextCtrl;

class tq_param_color : public dg_panel {
public:
    tq_param_color(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);
};

class tq_paramh_color : public dg_panel_handler {
public:
    tq_paramh_color(tq_param_color* panel, dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);

    void load_parameters() override;
    void apply_parameters() override;
    bool validate() override;
    // The statistics of the working tree into field 1005.
    void show_results();

    // The text of every message box shown, in place of showing it (tests).
    std::function<void(const wxString&)> message_hook;

    // Controls found by id.
    wxTextCtrl* number_field = nullptr;
    wxCheckBox* one_point_box = nullptr;
    wxTextCtrl* statistics_field = nullptr;

    tq_color_form form;

private:
    // The controls into the form.
    void read_controls();
};
