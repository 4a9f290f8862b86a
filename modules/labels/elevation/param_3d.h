// The parameter panel of the 3D elevation module (104/611): five pages of
// its own, "Parameters" (view angles), "Sizes" (height and camera
// distance), "Values" (peak value labels), "Colors" (palette strip, ramps,
// multicolour palettes, stroke, shadow) and "Values" (label colours), then
// the elevation member of the legend pages (prj/legend_pages.h,
// tq_legend_member_3d): caption, texts, font, sizes, classes, presentation.
//
// The window is thin: tq_paramh_3d keeps a tq_3d_panel_model
// (elevation/elevation_panel_model.h), reads the controls into it before
// each operation, lets it decide, and shows it again, applying to the
// windows the rules the model applied. The pages handle no event: their
// controls' events reach the panel's table, which hands them to the
// handler. The label font dialog writes "label_font" into the working tree
// when it ends with OK on a face.
//
// GTK raises no event when the program sets a spin control, so the column
// count is read again at every operation. GUI thread only.
#pragma once

#include <cstdint>

#include "modules/area/prj/legend_page_windows.h"
#include "modules/area/prj/param_prj.h"
#include "modules/labels/elevation/elevation_panel_model.h"
#include "widgets/colour/color_palette.h"

class kel_color_select;
class wxButton;
class wxCheckBox;
class wxComboBox;
class wxSpinEvent;
class wxTextCtrl;

class tq3d_param_pan : public tq_legend_page {
public:
    tq3d_param_pan(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL | wxBORDER_NONE);
};
class tq3d_param_size_pan : public tq_legend_page {
public:
    tq3d_param_size_pan(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                        const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL | wxBORDER_NONE);
};
class tq3d_param_values_pan : public tq_legend_page {
public:
    tq3d_param_values_pan(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                          const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL | wxBORDER_NONE);
};
class tq3d_color_pan : public tq_legend_page {
public:
    tq3d_color_pan(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL | wxBORDER_NONE);
};
class tq3d_color_val_pan : public tq_legend_page {
public:
    tq3d_color_val_pan(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                       const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL | wxBORDER_NONE);
};

class tq_param_3d : public tq_param_prj {
public:
    tq_param_3d() = default;
    // Builds the base, then the handler, then loads it.
    tq_param_3d(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);

private:
    void on_control(wxCommandEvent& event);
    void on_column_spin(wxSpinEvent& event);
    class tq_paramh_3d* handler_3d() const;

    wxDECLARE_EVENT_TABLE();
};

class tq_paramh_3d : public tq_paramprj_handler, public kel_color_observer {
public:
    tq_paramh_3d(tq_param_3d* panel, dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);
    ~tq_paramh_3d() override;

    void load_parameters() override;
    void apply_parameters() override;
    bool validate() override;

    // kel_color_observer: the user edited an entry of the strip.
    void entry_changed(kel_color_palette* palette, std::uint16_t index) override;

    // The reaction of the control of that id (nothing for another id).
    void on_control(std::int32_t id);
    // The label font dialog (400 x 300), modal.
    void choose_label_font();

    tq_3d_panel_model& model() { return model_; }

    // The controls of the five own pages; the legend's in `legend`.
    wxTextCtrl* teta = nullptr;
    wxTextCtrl* phi = nullptr;
    wxCheckBox* auto_height = nullptr;
    wxTextCtrl* height = nullptr;
    wxCheckBox* auto_ray = nullptr;
    wxTextCtrl* ray = nullptr;
    wxCheckBox* has_label = nullptr;
    wxButton* label_font = nullptr;
    wxTextCtrl* label_sample = nullptr;
    wxCheckBox* label_auto_height = nullptr;
    wxTextCtrl* label_height = nullptr;
    wxCheckBox* auto_palette = nullptr;
    kel_color_palette* strip = nullptr;
    wxComboBox* ramps = nullptr;
    wxComboBox* multicolours = nullptr;
    kel_color_select* stroke_colour = nullptr;
    wxCheckBox* has_shadow = nullptr;
    kel_color_select* shadow_colour = nullptr;
    kel_color_select* label_colour = nullptr;
    wxCheckBox* label_transparent = nullptr;
    kel_color_select* label_back_colour = nullptr;
    tq_legend_view legend;

private:
    void read_controls();
    void show_model();
    void show_label_sample();

    tq_3d_panel_model model_;
};
