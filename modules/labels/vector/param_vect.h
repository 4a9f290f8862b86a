// The parameter panel of the vector arrow module (104/610): the pages
// "Parameters" (arrow end, head factor, average vector), "Colors" (fill
// palette of one entry, outline colour), "Sizes" (automatic size, size
// mode, size, value, thickness, visual threshold, stroke thickness), then
// the vector member of the legend pages (caption, texts, font, sizes,
// proportional, elements). The window is thin: tq_paramh_vect keeps a
// tq_vect_panel_model (vector/vect_panel_model.h), reads the controls into
// it before each event and shows it again after, applying to the windows
// the rules the model applied. GUI thread only.
#pragma once

#include "modules/area/prj/legend_page_windows.h"
#include "modules/area/prj/param_prj.h"
#include "modules/labels/vector/vect_panel_model.h"

class kel_color_palette;
class kel_color_select;
class wxCheckBox;
class wxRadioBox;
class wxTextCtrl;

class tqvec_param_pan : public tq_legend_page {
public:
    tqvec_param_pan(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL | wxBORDER_NONE);
};
class tqvec_color_pan : public tq_legend_page {
public:
    tqvec_color_pan(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL | wxBORDER_NONE);
};
class tqvec_size_pan : public tq_legend_page {
public:
    tqvec_size_pan(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL | wxBORDER_NONE);
};

class tq_param_vect : public tq_param_prj {
public:
    tq_param_vect() = default;
    // Builds the base, then the handler, then loads it.
    tq_param_vect(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);

private:
    void on_control(wxCommandEvent& event);

    wxDECLARE_EVENT_TABLE();
};

class tq_paramh_vect : public tq_paramprj_handler {
public:
    tq_paramh_vect(tq_param_vect* panel, dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);

    void load_parameters() override;
    void apply_parameters() override;
    bool validate() override;

    // The event of the control of that id (check boxes, radio boxes, the
    // two spin controls as typed); other ids do nothing.
    void on_control(std::int32_t id, wxEventType type);

    tq_vect_panel_model& model() { return model_; }

    wxTextCtrl* arrow_end = nullptr;
    wxTextCtrl* head_thick = nullptr;
    wxCheckBox* is_average = nullptr;
    wxCheckBox* has_fill = nullptr;
    kel_color_palette* fill = nullptr;
    wxCheckBox* has_stroke = nullptr;
    kel_color_select* stroke = nullptr;
    wxCheckBox* auto_size = nullptr;
    wxRadioBox* size_mode = nullptr;
    wxTextCtrl* size = nullptr;
    wxTextCtrl* value = nullptr;
    wxTextCtrl* thickness = nullptr;
    wxTextCtrl* min_size = nullptr;
    wxTextCtrl* stroke_thickness = nullptr;
    tq_legend_view legend;

private:
    void read_controls();
    void show_model();

    tq_vect_panel_model model_;
    bool showing_ = false;
};
