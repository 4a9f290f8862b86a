// The parameter panels of the distance and matrix modules, thin windows
// over measures_panel_models.h:
//
// - tq_param_flydist (flying distance, 103/531): the check box "Compute
//   from centroids".
// - tq_param_mindist (minimum distance, 103/507): the labels "Target map :"
//   and "Operator map :" stacked left of the input list (a kel_listdrop
//   whose rows the user drags; the first row is the target), and the check
//   box "Compute from centroids".
// - tq_param_matope (matrix operations, 103/526): a radio box without
//   caption, Sum and Difference in one row.
//
// Apply writes the controls into the working tree (and, for the minimum
// distance, moves the parents into the rows' order); the frame's Apply or
// OK then has the module computed again. No validation. GUI thread only.
#pragma once

#include <wx/panel.h>

#include "engine/gui/param_window.h"
#include "modules/spatial/measures/measures_panel_models.h"
#include "modules/spatial/overlay/param_overlays.h"

class wxCheckBox;
class wxRadioBox;

class tq_param_flydist : public dg_panel {
public:
    tq_param_flydist(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);
};

class tq_param_mindist : public dg_panel {
public:
    tq_param_mindist(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);
};

class tq_param_matope : public dg_panel {
public:
    tq_param_matope(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);
};

class tq_paramh_flydist : public dg_panel_handler {
public:
    tq_paramh_flydist(tq_param_flydist* panel, dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);

    void load_parameters() override;
    void apply_parameters() override;

    wxCheckBox* centroid = nullptr;
};

class tq_paramh_mindist : public tq_paramh_rows {
public:
    tq_paramh_mindist(tq_param_mindist* panel, dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);

    void load_parameters() override;
    void apply_parameters() override;

    wxCheckBox* centroid = nullptr;
    tq_mindist_form form;
};

class tq_paramh_matope : public dg_panel_handler {
public:
    tq_paramh_matope(tq_param_matope* panel, dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);

    void load_parameters() override;
    void apply_parameters() override;

    wxRadioBox* operation = nullptr;
};
