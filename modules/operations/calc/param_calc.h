// The parameter panel of the free-operations module (103/501): a splitter
// (1101, split vertically, sash at 300 pixels, panes at least 10 wide)
// whose left pane (1102) holds the formula editor (1103, kel_calc_panel:
// formula, operators, templates, variables, one threshold number per
// input) and whose right pane (1104) holds the caption "Inputs Order :"
// (1105) over the input list (1106), whose rows the user drags into a new
// order of the inputs; below the splitter the check box "Unavailable data
// is considered as zero" (1107). The panel is at least 500 x 300.
//
// The handler (tq_paramh_calc) fills the controls from a copy of the
// module's parameter tree through the model (calc_panel_model.h), describes
// the module's inputs to the formula editor (the diagram's worker runs any
// parent that never ran first), relabels the input list as soon as a drag
// ends, and writes the controls back on apply. Apply also moves the
// module's inputs into the list's order, on the module itself and with
// the worker idle (asserted); the saved parent positions then differ from
// the working tree's, so a new order alone makes the module compute again.
// Validation accepts everything (the editor's grid refuses threshold
// numbers that are not whole numbers). GUI thread only.
#pragma once

#include <wx/panel.h>

#include "base/containers/typed_array.h"
#include "data/calc/calc_input.h"
#include "engine/gui/param_window.h"
#include "modules/operations/calc/calc_panel_model.h"
#include "widgets/lists/listdrop.h"

class kel_calc_panel;
class wxCheckBox;
class wxSplitterWindow;

// Window ids of the panel.
enum tq_param_calc_id : int {
    tq_calc_id_splitter = 1101,
    tq_calc_id_left = 1102,
    tq_calc_id_formula = 1103,
    tq_calc_id_right = 1104,
    tq_calc_id_order_label = 1105,
    tq_calc_id_inputs = 1106,
    tq_calc_id_unavail_zero = 1107,
};

class tq_param_cal_left : public wxPanel {
public:
    explicit tq_param_cal_left(wxWindow* parent);

    kel_calc_panel* formula = nullptr;  // child window
};

class tq_param_cal_right : public wxPanel {
public:
    explicit tq_param_cal_right(wxWindow* parent);

    kel_listdrop* inputs = nullptr;  // child window
};

class tq_param_calc : public dg_panel {
public:
    tq_param_calc(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);

    wxSplitterWindow* splitter = nullptr;  // child windows
    tq_param_cal_left* left = nullptr;
    tq_param_cal_right* right = nullptr;
    wxCheckBox* unavail_zero = nullptr;
};

class tq_paramh_calc : public dg_panel_handler, public kel_listdrop_observer {
public:
    tq_paramh_calc(tq_param_calc* panel, dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);

    void load_parameters() override;
    void apply_parameters() override;

    // The rows of the input list were dragged into a new order: each row is
    // relabelled after its new position.
    void relabel_inputs();
    void items_moved(kel_listdrop* list) override;
    void item_checked(kel_listdrop* list, std::uint32_t index, bool checked) override;

    const tq_calc_panel_model& model() const { return model_; }

    // Controls found by id.
    kel_calc_panel* formula = nullptr;
    kel_listdrop* inputs = nullptr;
    wxCheckBox* unavail_zero = nullptr;
    wxSplitterWindow* splitter = nullptr;

private:
    tq_calc_panel_model model_;
    kel_calc_inputs calc_inputs_;      // what the formula editor is told
    kel_owned<kel_array> thresholds_;  // the editor's threshold entries
};
