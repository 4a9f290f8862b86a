// The parameter panel of the site-location simulation (104/617), a thin
// window over siting_panel_model.h: the option box (the maximum distance
// with the map dimensions, or an objective on one absolute data with its
// total), the sites grid (symbol, size, circle and shadow colours per
// site) and the sites text of the last run.
//
// The radio buttons apply "para_max_dist" or "para_objective"; choosing a
// data in the combo rewrites its total. Validate shows the "Message" box of
// each failed check and applies nothing; apply writes the controls into the
// working tree. GUI thread only.
#pragma once

#include <memory>

#include "engine/gui/param_window.h"
#include "modules/spatial/siting/siting_panel_model.h"

class wxComboBox;
class wxCommandEvent;
class wxGrid;
class wxRadioButton;
class wxStaticText;
class wxTextCtrl;

class tq_param_agaft : public dg_panel {
public:
    tq_param_agaft(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);

private:
    void on_option(wxCommandEvent& event);
    void on_objective_data(wxCommandEvent& event);
};

class tq_paramh_agaft : public dg_panel_handler {
public:
    tq_paramh_agaft(tq_param_agaft* panel, dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);

    void load_parameters() override;
    void apply_parameters() override;
    bool validate() override;

    void on_option_changed();
    void on_objective_data_changed();

    const tq_agaft_panel_model& model() const { return *model_; }

    wxRadioButton* distance_radio = nullptr;
    wxTextCtrl* distance = nullptr;
    wxStaticText* dimensions = nullptr;
    wxRadioButton* objective_radio = nullptr;
    wxComboBox* objective_data = nullptr;
    wxTextCtrl* objective = nullptr;
    wxStaticText* total = nullptr;
    wxGrid* sites = nullptr;
    wxTextCtrl* sites_text = nullptr;

private:
    void read_controls();
    void show_rows();
    void show_rules();

    kel_owned<kel_path> folder_;
    std::unique_ptr<tq_agaft_panel_model> model_;
};
