// The parameter panel of the symbol clouds module (104/612): the pages
// "Parameters" (the symbol grid: per input its symbol, colour and library
// picture, and "Change all colors"), "Colors" (the outline), "Sizes", then
// the cloud member of the legend pages (prj/legend_pages.h,
// tq_legend_member_cld): caption, texts, font, sizes, elements and their
// texts. The window is thin: tq_paramh_cloud keeps a tq_cloud_panel_model
// (cloud/cloud_panel_model.h), reads the controls into it before each
// operation and shows it again after, applying to the windows the rules the
// model applied. GUI thread only.
#pragma once

#include "modules/area/prj/legend_page_windows.h"
#include "modules/area/prj/param_prj.h"
#include "modules/labels/cloud/cloud_panel_model.h"

class kel_color_select;
class wxCheckBox;
class wxGrid;
class wxGridEvent;
class wxSpinEvent;
class wxTextCtrl;

class tqcld_param_pan : public tq_legend_page {
public:
    tqcld_param_pan(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL | wxBORDER_NONE);
};
class tqcld_color_pan : public tq_legend_page {
public:
    tqcld_color_pan(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL | wxBORDER_NONE);
};
class tqcld_size_pan : public tq_legend_page {
public:
    tqcld_size_pan(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL | wxBORDER_NONE);
};

class tq_param_cloud : public tq_param_prj {
public:
    tq_param_cloud() = default;
    // Builds the base, then the handler, then loads it.
    tq_param_cloud(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);

private:
    void on_grid_changed(wxGridEvent& event);
    void on_change_colours(wxCommandEvent& event);
    void on_stroke(wxCommandEvent& event);
    void on_auto_size(wxCommandEvent& event);
    void on_show_caption(wxCommandEvent& event);
    void on_caption_auto_height(wxCommandEvent& event);
    void on_auto_strings(wxCommandEvent& event);
    void on_column_count(wxCommandEvent& event);
    void on_column_spin(wxSpinEvent& event);

    wxDECLARE_EVENT_TABLE();
};

class tq_paramh_cloud : public tq_paramprj_handler {
public:
    tq_paramh_cloud(tq_param_cloud* panel, dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);

    void load_parameters() override;
    void apply_parameters() override;
    bool validate() override;

    void on_symbol_changed(int row);
    void on_change_colours();
    void on_stroke();
    void on_auto_size();
    void on_show_caption();
    void on_caption_auto_height();
    void on_auto_strings();
    void on_column_count();

    tq_cloud_panel_model& model() { return model_; }

    wxGrid* grid = nullptr;
    wxCheckBox* has_stroke = nullptr;
    kel_color_select* stroke_colour = nullptr;
    wxCheckBox* auto_size = nullptr;
    wxTextCtrl* size = nullptr;
    wxTextCtrl* thickness = nullptr;
    tq_legend_view legend;

private:
    void read_controls();
    void show_model();
    // The symbol grid rebuilt from the model's rows (at load).
    void show_grid();
    void show_row_states();
    template <class F>
    void run(F&& event) {
        read_controls();
        event();
        show_model();
    }

    tq_cloud_panel_model model_;
    std::string symbols_folder_;
};
