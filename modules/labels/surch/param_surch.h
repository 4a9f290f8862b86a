// The parameter panel of the sea urchins module (104/615): the pages
// "Data" (tqsurch_data_pan: the link table's description and the button
// that opens the link-table wizard), "Parameters" (tqsurch_param_pan: line
// colour and thickness), then the sea urchins member of the legend pages
// (caption, texts, font, sizes).
//
// The window is thin: tq_paramh_surch keeps a tq_surch_panel_model
// (surch/surch_panel_model.h), reads the controls into it before each
// operation and shows it again after, applying to the windows the rules
// the model applied. The wizard (surch/surch_wizard.h) is given the map
// identifiers of the module's parent only when the parent has results of
// its last run: no module runs on this thread.
//
// GUI thread only.
#pragma once

#include "modules/area/prj/legend_page_windows.h"
#include "modules/area/prj/param_prj.h"
#include "modules/labels/surch/surch_panel_model.h"

class kel_color_select;
class kel_list;
class wxTextCtrl;

class tqsurch_data_pan : public tq_legend_page {
public:
    tqsurch_data_pan(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                     const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL | wxBORDER_NONE);
};
class tqsurch_param_pan : public tq_legend_page {
public:
    tqsurch_param_pan(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                      const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL | wxBORDER_NONE);
};

class tq_param_surch : public tq_param_prj {
public:
    tq_param_surch() = default;
    // Builds the base, then the handler, then loads it.
    tq_param_surch(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);

private:
    void on_choose_data(wxCommandEvent& event);
    void on_show_caption(wxCommandEvent& event);
    void on_caption_auto_height(wxCommandEvent& event);

    wxDECLARE_EVENT_TABLE();
};

class tq_paramh_surch : public tq_paramprj_handler {
public:
    tq_paramh_surch(tq_param_surch* panel, dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);

    void load_parameters() override;
    void apply_parameters() override;
    bool validate() override;

    // Runs the link-table wizard; a finished run rewrites the link-table
    // keys of the working tree.
    void on_choose_data();
    void on_show_caption();
    void on_caption_auto_height();

    tq_surch_panel_model& model() { return model_; }

    wxTextCtrl* description = nullptr;
    kel_color_select* colour = nullptr;
    wxTextCtrl* thickness = nullptr;
    tq_legend_view legend;

private:
    void read_controls();
    void show_model();
    // The entity list of the module's parent when the parent has results;
    // null otherwise.
    const kel_list* parent_entities();
    template <class F>
    void run(F&& event) {
        read_controls();
        event();
        show_model();
    }

    tq_surch_panel_model model_;
};
