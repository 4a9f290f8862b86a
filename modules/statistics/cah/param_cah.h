// The parameter panel of the hierarchical ascending classification module
// (103/527): the criterion (radio box 1002), centre and reduce (check box
// 1003), the class number (text 1005), the drawn nodes (combo 1007, "3" to
// "21"), the axis number (text 1009, enabled only while the module takes
// factor coordinates: rules "para_show_axis" / "para_hide_axis"), the
// report button 1010 (rules "enable_save" / "disable_save"), the
// dendrogram view 1011 and its graph button 1012 (cah_panel_model.h,
// cah_dendrogram.h and cah_report.h hold the logic).
//
// Load reads the working tree; after a successful run (read with the worker
// idle) the combo shows the drawn nodes limited to 2N - 1 and the
// dendrogram is drawn. Apply writes the controls; a count text that is not
// a whole unsigned number leaves its key unchanged. A report that cannot
// be written shows "error_writing".
//
// GUI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/gui/param_window.h"
#include "modules/statistics/cah/cah_panel_model.h"

class dg_graph;
class kel_wxdom;
class wxButton;
class wxCheckBox;
class wxComboBox;
class wxRadioBox;
class wxTextCtrl;

enum tq_param_cah_id : int {
    tq_cah_id_criterion = 1002,
    tq_cah_id_centre = 1003,
    tq_cah_id_class_label = 1004,
    tq_cah_id_class = 1005,
    tq_cah_id_drawn_label = 1006,
    tq_cah_id_drawn = 1007,
    tq_cah_id_axis_label = 1008,
    tq_cah_id_axis = 1009,
    tq_cah_id_save = 1010,
    tq_cah_id_view = 1011,
    tq_cah_id_graph = 1012,
};

class tq_param_cah : public dg_panel {
public:
    tq_param_cah(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);

    wxRadioBox* criterion = nullptr;  // child windows
    wxCheckBox* centre = nullptr;
    wxTextCtrl* classes = nullptr;
    wxComboBox* drawn = nullptr;
    wxTextCtrl* axes = nullptr;
    wxButton* save = nullptr;
    kel_wxdom* view = nullptr;

private:
    void on_size(wxSizeEvent& event);
};

class tq_paramh_cah : public dg_panel_handler {
public:
    tq_paramh_cah(tq_param_cah* panel, dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);

    void load_parameters() override;
    void apply_parameters() override;

    // The dendrogram of the module's tree in the view (nothing without
    // results).
    void draw_dendrogram();
    // Asks for a file and writes the report; false when nothing was
    // written ("error_writing" shown when writing failed).
    bool save_report();
    // The graph window of the dendrogram; null without icon.
    dg_graph* show_graph();
    // The panel's client size: the drawing fitted beside the controls.
    void on_size(const wxSize& size);
    // The module has results of a successful run.
    bool module_has_results() const;

    // The numbers read at load, and D.
    const tq_cah_form& form() const { return form_; }
    std::int32_t drawn_count() const { return drawn_; }

private:
    tq_param_cah* owner_ = nullptr;
    tq_cah_form form_;
    std::int32_t drawn_ = 3;
};
