// The parameter panel of the outlines module (104/603): the page "Colors"
// (tqdrs_color_pan: "With fill" and its swatch, "With stroke", the stroke
// colour and thickness) and the outline member of the legend pages
// (caption, texts, font, symbols). The window is thin: tq_paramh_dress
// keeps a tq_dress_panel_model (dress/dress_panel_model.h), reads the
// controls into it before each operation and shows it again after,
// applying to the windows the rules the model applied. Only the four check
// boxes raise events. GUI thread only.
#pragma once

#include <cstdint>

#include "modules/area/dress/dress_panel_model.h"
#include "modules/area/prj/legend_page_windows.h"
#include "modules/area/prj/param_prj.h"
#include "widgets/colour/color_palette.h"

class kel_color_select;
class wxCheckBox;
class wxTextCtrl;

class tqdrs_color_pan : public tq_legend_page {
public:
    tqdrs_color_pan(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL | wxBORDER_NONE);
};

class tq_param_dress : public tq_param_prj {
public:
    tq_param_dress() = default;
    // Builds the base, then the handler, then loads it.
    tq_param_dress(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);

private:
    void on_check_box(wxCommandEvent& event);

    wxDECLARE_EVENT_TABLE();
};

class tq_paramh_dress : public tq_paramprj_handler, public kel_color_observer {
public:
    tq_paramh_dress(tq_param_dress* panel, dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);
    ~tq_paramh_dress() override;

    void load_parameters() override;
    void apply_parameters() override;
    bool validate() override;
    // The swatch's entry edited by the user.
    void entry_changed(kel_color_palette* palette, std::uint16_t index) override;

    void on_fill_toggled();
    void on_stroke_toggled();
    void on_caption_toggled();
    void on_auto_size_toggled();

    tq_dress_panel_model& model() { return model_; }

    wxCheckBox* has_fill = nullptr;
    kel_color_palette* swatch = nullptr;
    wxCheckBox* has_stroke = nullptr;
    kel_color_select* stroke_colour = nullptr;
    wxTextCtrl* thickness = nullptr;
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

    tq_dress_panel_model model_;
};
