// The parameter panel of the quantization module (103/502): a notebook
// (1003) with the page "Parameters" (1004: class number 1008, factor 1009,
// method radio box 1002, threshold grid 1012 with the copy button 1006,
// statistics report 1007) and the page "Drawings" (1016: zoom tool 1014,
// zoom out 1021, whole chart 1022, the class histogram 1005 and the button
// 1020 that shows it in a graph window of its own).
//
// The handler (tq_paramh_quant) fills the controls from a copy of the
// module's parameter tree (quant_form.h holds the logic), reads the
// module's sorted values only after the base load has asserted that the
// diagram's worker is idle, builds the report and the chart, and writes
// the controls back on apply. It is the chart view's action delegate: a
// zoom ends the zoom tool, a move of the custom-threshold handles is read
// back into the grid (pulled into the data's range, sorted); the module
// changes only on the next apply.
//
// Failures: number texts that do not parse are reported by validate (a
// "Message" box each) and never written; a module that has not computed,
// has other than one parent or no sorted value leaves the report and the
// chart as they were. GUI thread only.
#pragma once

#include <wx/panel.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "data/math/bw_info.h"
#include "engine/gui/param_window.h"
#include "modules/operations/quant/quant_form.h"
#include "view/map_view/map_view.h"

class dg_graph;
class kel_quant_draw;
class wxGrid;
class wxGridEvent;
class wxNotebook;
class wxRadioBox;
class wxTextCtrl;

// Window ids of the panel.
enum tq_param_quant_id : int {
    tq_quant_id_method = 1002,
    tq_quant_id_notebook = 1003,
    tq_quant_id_param_page = 1004,
    tq_quant_id_chart = 1005,
    tq_quant_id_copy = 1006,
    tq_quant_id_report = 1007,
    tq_quant_id_class_nb = 1008,
    tq_quant_id_factor = 1009,
    tq_quant_id_class_label = 1010,
    tq_quant_id_factor_label = 1011,
    tq_quant_id_grid = 1012,
    tq_quant_id_zoom_tool = 1014,
    tq_quant_id_draw_page = 1016,
    tq_quant_id_graph = 1020,
    tq_quant_id_zoom_out = 1021,
    tq_quant_id_whole = 1022,
};

class tq_param_quant_param : public wxPanel {
public:
    explicit tq_param_quant_param(wxWindow* parent);
};

class tq_param_quant_draw : public wxPanel {
public:
    explicit tq_param_quant_draw(wxWindow* parent);
    kel_quant_draw* chart = nullptr;  // child window
};

class tq_param_quant : public dg_panel {
public:
    tq_param_quant(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);

    wxNotebook* notebook = nullptr;  // child windows
    tq_param_quant_param* param_page = nullptr;
    tq_param_quant_draw* draw_page = nullptr;

private:
    void on_size(wxSizeEvent& event);
};

class tq_paramh_quant : public dg_panel_handler, public kel_wxdom_msacdlg {
public:
    tq_paramh_quant(tq_param_quant* panel, dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);

    void load_parameters() override;
    void apply_parameters() override;
    bool validate() override;

    // The report into field 1007.
    void write_report();
    // Gives the chart its data, draws it, fits it to its window.
    void update_chart();
    // Button 1006: the automatic thresholds into the custom column.
    void copy_thresholds();
    // Radio box 1002: the factor field follows the method.
    void on_method_changed();
    // Field 1008 changed: the grid follows the class number.
    void on_class_text_changed();
    // Buttons 1014, 1021, 1022.
    void start_zoom_tool();
    void zoom_out();
    void show_whole_chart();
    // Button 1020: a copy of the chart in a graph window; null when none
    // could be opened.
    dg_graph* show_chart_window();
    // The panel's size: the chart fitted to it.
    void fit_to_panel(const wxSize& size);
    void on_mouse_action(kel_map_view* view, std::int32_t code) override;

    // The text of every message box shown, in place of showing it (tests).
    std::function<void(const wxString&)> message_hook;

    // Controls found by id.
    wxNotebook* notebook = nullptr;
    wxTextCtrl* report = nullptr;
    wxTextCtrl* class_field = nullptr;
    wxTextCtrl* factor_field = nullptr;
    kel_quant_draw* chart = nullptr;
    wxRadioBox* method_box = nullptr;
    wxGrid* grid = nullptr;

    // What the controls show, and what the chart draws from (kept until
    // the next load).
    tq_quant_form form;
    std::vector<double> sorted_values;
    kel_owned<kel_bw_info> box;

private:
    // The grid from the form / the form's custom column from the grid.
    void show_grid();
    void read_grid();
    void show_message(const char* key);
    bool loading_ = false;
    // The thresholds and counts the chart draws from.
    std::vector<double> chart_thresholds_;
    std::vector<std::uint32_t> chart_counts_;
};
