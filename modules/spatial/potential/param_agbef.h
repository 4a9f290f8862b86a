// The parameter panel of the potential analysis (104/616), a thin window
// over potential_panel_model.h: the data grid (name, type, coefficient),
// the interactions grid (name, type, coefficient, style, size), the
// gradient colour, the action ray and the computation mode.
//
// A changed type cell empties and locks the coefficient of a row set to
// "Simulation only" or "Blocking", and puts "1" in it otherwise. Validate
// shows the "Message" box of the first failed check and applies nothing;
// apply writes the controls into the working tree. GUI thread only.
#pragma once

#include <memory>

#include "engine/gui/param_window.h"
#include "modules/spatial/potential/potential_panel_model.h"

class kel_color_select;
class wxComboBox;
class wxGrid;
class wxGridEvent;
class wxRadioBox;

class tq_param_agbef : public dg_panel {
public:
    tq_param_agbef(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);

private:
    void on_cell_changed(wxGridEvent& event);
};

class tq_paramh_agbef : public dg_panel_handler {
public:
    tq_paramh_agbef(tq_param_agbef* panel, dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);

    void load_parameters() override;
    void apply_parameters() override;
    bool validate() override;

    // A type cell of a grid changed (the other columns are left alone).
    void on_type_changed(bool network, int row, int column);

    const tq_agbef_panel_model& model() const { return *model_; }

    wxGrid* data = nullptr;
    wxGrid* networks = nullptr;
    kel_color_select* colour = nullptr;
    wxComboBox* ray = nullptr;
    wxRadioBox* computation = nullptr;

private:
    void read_controls();
    void show_rows(bool network);
    void show_coefficient(bool network, int row);

    kel_owned<kel_path> folder_;
    std::unique_ptr<tq_agbef_panel_model> model_;
};
