// The parameter panel of the filling module (104/602): pages "Colors"
// (tqfil_color_pan: automatic palette, invert, the colour strip, the four
// palette choices, the stroke and its thickness), "Qualities"
// (tqfil_qualities_pan: count, import, the qualities strip beside the
// class grid) and the six legend pages of the fill member.
//
// The window is thin: tq_paramh_fill keeps a tq_fill_panel_model
// (fill/fill_panel_model.h), reads the controls into it before each
// operation, lets it decide, and shows the model again (the strips and the
// grid only when they changed), applying to the windows the rules the
// model applied. The module's quality names are read for the import only
// while the worker is idle (asserted).
//
// GTK raises no event when the program sets a spin control, so the count
// handler is called by the program itself after it sets the count; the
// handler does nothing while loading and nothing new when called twice.
//
// GUI thread only.
#pragma once

#include <cstdint>

#include "modules/area/fill/fill_panel_model.h"
#include "modules/area/prj/legend_page_windows.h"
#include "modules/area/prj/param_prj.h"
#include "widgets/colour/color_palette.h"

class kel_color_select;
class kel_grid;
class wxCheckBox;
class wxComboBox;
class wxSpinCtrl;
class wxTextCtrl;

class tqfil_color_pan : public tq_legend_page {
public:
    tqfil_color_pan(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL | wxBORDER_NONE);
};

class tqfil_qualities_pan : public tq_legend_page {
public:
    tqfil_qualities_pan(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                        const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL | wxBORDER_NONE);
};

class tq_param_fill : public tq_param_prj {
public:
    tq_param_fill() = default;
    // Builds the base, then the handler, then loads it.
    tq_param_fill(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);

private:
    void on_auto_palette(wxCommandEvent& event);
    void on_invert_palette(wxCommandEvent& event);
    void on_palette_chosen(wxCommandEvent& event);
    void on_stroke(wxCommandEvent& event);
    void on_quality_count(wxCommandEvent& event);
    void on_import_qualities(wxCommandEvent& event);
    void on_legend_event(wxCommandEvent& event);
    class tq_paramh_fill* fill_handler() const;

    wxDECLARE_EVENT_TABLE();
};

class tq_paramh_fill : public tq_paramprj_handler, public kel_color_observer {
public:
    tq_paramh_fill(tq_param_fill* panel, dg_param* frame, dg_mod_gen* module, dg_diagicon* icon,
                   std::uint32_t seed = tq_time_seed());
    ~tq_paramh_fill() override;

    void load_parameters() override;
    void apply_parameters() override;
    bool validate() override;

    // kel_color_observer: the user edited an entry of a strip.
    void entry_changed(kel_color_palette* palette, std::uint16_t index) override;

    void on_auto_palette();
    void on_invert_palette();
    void on_palette_chosen(tq_palette_family family);
    void on_stroke();
    void on_quality_count();
    void on_import_qualities();
    // The legend events by control id.
    void on_legend_event(std::int32_t id);
    // Sets the count as the program does, then runs the count handler
    // (GTK raises no event for it).
    void set_quality_count(std::int32_t count);

    tq_fill_panel_model& model() { return model_; }

    // The controls.
    wxCheckBox* auto_palette = nullptr;
    kel_color_palette* colour_strip = nullptr;
    wxComboBox* ramps = nullptr;
    wxComboBox* hatch_lines = nullptr;
    wxComboBox* multicolours = nullptr;
    wxComboBox* hatch_points = nullptr;
    wxCheckBox* has_stroke = nullptr;
    kel_color_select* stroke_colour = nullptr;
    wxTextCtrl* thickness = nullptr;
    wxSpinCtrl* count = nullptr;
    kel_color_palette* quality_strip = nullptr;
    kel_grid* quality_grid = nullptr;
    tq_legend_view legend;

private:
    // Controls into the model (strips excepted: their edits reach the
    // model as they happen).
    void read_controls();
    // The model into the controls; the rules it applied to the windows.
    void show_model();
    void show_quality_grid();
    void show_palette_choices();
    void size_grid_columns();

    tq_fill_panel_model model_;
};
