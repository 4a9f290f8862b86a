// The parameter panels of the overlay modules, thin windows over
// overlay_panel_models.h:
//
// - tq_param_inclus (inclusion, 103/519): the labels "Container map :" and
//   "Contained map :" stacked left of the input list (a kel_listdrop whose
//   rows the user drags; the first row is the container), the radio box
//   "Operation :" (Inclusion, Exclusion) and, under the caption
//   "Inclusion parameter :", the check box of partial inclusion.
// - tq_param_inters (intersection, 103/511): "Operator map :" above
//   "Target map :" left of the input list, rows in reverse parent order.
// - tq_param_agreg (aggregation, 103/517): "Type of computation :" and the
//   radio box Sum, Average, Count.
//
// Apply writes the controls into the working tree and moves the parents
// into the rows' order; the frame's Apply or OK then has the module
// computed again. No validation. GUI thread only.
#pragma once

#include <wx/panel.h>

#include "engine/gui/param_window.h"
#include "modules/spatial/overlay/overlay_panel_models.h"

class kel_listdrop;
class wxCheckBox;
class wxRadioBox;
class wxSizer;
class wxWindow;

// Two role labels (catalogue keys; ids tq_overlay_id_first_label and
// tq_overlay_id_second_label) stacked left of the input list (id
// tq_overlay_id_inputs, the given height, stretching), added to the column.
kel_listdrop* tq_add_role_list(wxWindow* panel, wxSizer* column, const char* first, const char* second, int height);

class tq_param_inclus : public dg_panel {
public:
    tq_param_inclus(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);
};

class tq_param_inters : public dg_panel {
public:
    tq_param_inters(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);
};

class tq_param_agreg : public dg_panel {
public:
    tq_param_agreg(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);
};

// What the two map-overlay handlers share: the input list shown from rows
// and read back in its order.
class tq_paramh_rows : public dg_panel_handler {
public:
    tq_paramh_rows(dg_panel* panel, dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);

    kel_listdrop* inputs = nullptr;

protected:
    void show_rows(const std::vector<tq_input_row>& rows);
    std::vector<tq_input_row> rows_in_list() const;
    // The module's parents change: the diagram's worker must be idle.
    void check_worker_idle() const;
};

class tq_paramh_inclus : public tq_paramh_rows {
public:
    tq_paramh_inclus(tq_param_inclus* panel, dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);

    void load_parameters() override;
    void apply_parameters() override;

    wxRadioBox* operation = nullptr;
    wxCheckBox* partial = nullptr;
    tq_inclus_form form;
};

class tq_paramh_inters : public tq_paramh_rows {
public:
    tq_paramh_inters(tq_param_inters* panel, dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);

    void load_parameters() override;
    void apply_parameters() override;
};

class tq_paramh_agreg : public dg_panel_handler {
public:
    tq_paramh_agreg(tq_param_agreg* panel, dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);

    void load_parameters() override;
    void apply_parameters() override;

    wxRadioBox* choice = nullptr;
};
