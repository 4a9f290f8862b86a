// The parameter panel of the value labels module (104/608): the pages
// "Parameters" (what the labels show), "Texts" (fixed text, its position,
// number format, offset), "Font" (font, text colour, background) and
// "Sizes", then the value member of the legend pages (caption, texts,
// font, sizes). The window is thin: tq_paramh_value keeps a
// tq_value_panel_model (value/value_panel_model.h), reads the controls into
// it before each operation and shows it again after, applying to the
// windows the rules the model applied. The automatic precision box, the
// display radio box, the automatic size box, the caption box and the
// caption's automatic size box raise events. GUI thread only.
#pragma once

#include "modules/area/prj/legend_page_windows.h"
#include "modules/area/prj/param_prj.h"
#include "modules/labels/value/value_panel_model.h"

class kel_fontsel_panel;
class wxCheckBox;
class wxRadioBox;
class wxTextCtrl;

class tqval_param_pan : public tq_legend_page {
public:
    tqval_param_pan(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL | wxBORDER_NONE);
};
class tqval_text_pan : public tq_legend_page {
public:
    tqval_text_pan(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL | wxBORDER_NONE);
};
class tqval_font_pan : public tq_legend_page {
public:
    tqval_font_pan(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL | wxBORDER_NONE);
    kel_fontsel_panel* font = nullptr;
};
class tqval_size_pan : public tq_legend_page {
public:
    tqval_size_pan(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL | wxBORDER_NONE);
};

class tq_param_value : public tq_param_prj {
public:
    tq_param_value() = default;
    // Builds the base, then the handler, then loads it.
    tq_param_value(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);

private:
    void on_prec_auto(wxCommandEvent& event);
    void on_display(wxCommandEvent& event);
    void on_auto_size(wxCommandEvent& event);
    void on_show_caption(wxCommandEvent& event);
    void on_caption_auto_height(wxCommandEvent& event);

    wxDECLARE_EVENT_TABLE();
};

class tq_paramh_value : public tq_paramprj_handler {
public:
    tq_paramh_value(tq_param_value* panel, dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);

    void load_parameters() override;
    void apply_parameters() override;
    bool validate() override;

    void on_prec_auto();
    void on_display();
    void on_auto_size();
    void on_show_caption();
    void on_caption_auto_height();

    tq_value_panel_model& model() { return model_; }

    wxRadioBox* display = nullptr;
    wxTextCtrl* add_text = nullptr;
    wxRadioBox* text_position = nullptr;
    wxCheckBox* prec_auto = nullptr;
    wxTextCtrl* prec_before = nullptr;
    wxTextCtrl* prec_after = nullptr;
    wxTextCtrl* delta_x = nullptr;
    wxTextCtrl* delta_y = nullptr;
    kel_fontsel_panel* font = nullptr;
    wxCheckBox* auto_size = nullptr;
    wxTextCtrl* size = nullptr;
    tq_legend_view legend;

private:
    void read_controls();
    void show_model();
    template <class F>
    void run(F&& event) {
        read_controls();
        event();
        show_model();
    }

    tq_value_panel_model model_;
};
