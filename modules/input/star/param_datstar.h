// The parameter panel of the STAR data module: the data columns the map
// offers (the labels of the module's "data_names"), one of which is
// ticked (the module's "data_name"), and the condition of its select
// ("filter"). Its handler loads both from the working tree and applies
// them back, so the window has its Apply and OK buttons.
//
//   1002  list (single check)   the column labels
//   1004  label                 "uid_tqdats_filter_lab" ("Condition")
//   1003  text                  the condition
//
// GUI thread only.
#pragma once

#include <string>
#include <vector>

#include "engine/gui/param_window.h"

class kel_listdrop;
class wxTextCtrl;

enum tq_datstar_id : int {
    tq_datstar_id_list = 1002,
    tq_datstar_id_filter = 1003,
    tq_datstar_id_filter_label = 1004,
};

class tq_param_datstar : public dg_panel {
public:
    tq_param_datstar() = default;
    // Builds the controls and the handler, and loads the module's values.
    tq_param_datstar(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);

    void build(dg_param* frame, dg_diagicon* icon);

    wxDECLARE_DYNAMIC_CLASS(tq_param_datstar);
};

class tq_paramh_datstar : public dg_panel_handler {
public:
    tq_paramh_datstar(dg_panel* panel, dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);

    // The labels of "data_names" into the list, the one equal to
    // "data_name" ticked; "filter" into the text.
    void load_parameters() override;
    // "data_name" := the ticked label (unchanged when none is ticked),
    // "filter" := the text.
    void apply_parameters() override;

    const std::vector<std::string>& labels() const { return labels_; }

private:
    kel_listdrop* list_ = nullptr;
    wxTextCtrl* filter_ = nullptr;
    std::vector<std::string> labels_;  // UTF-8, in list order
};
