// The parameter panel of the qualitative-symbol module (104/613): pages
// "Parameters" (tqqual_param_pan: the class count and the import, the
// class strip beside the class table, the symbol offset), "Sizes"
// (tqqual_paramsize_pan), "Colors" (tqqual_paramcolor_pan) and the six
// legend pages of the qualitative-symbol member (tqqual_caption_pan ...).
//
// The class table is a kel_grid, the scroll partner of the class strip:
// column 2 chooses among the symbol choices, column 3 shows the class's
// library picture (symbol renderer 20 x 20, library symbol editor over the
// library folder), column 4 its font (font renderer and editor).
//
// The window is thin: tq_paramh_symbqual keeps a tq_symbqual_panel_model
// (symbols/symbqual_panel_model.h), reads the controls into it before each
// operation, lets it decide, and shows the model again (the table and the
// strip only when they changed), applying to the windows the rules the
// model applied. The module's class names are read for the import only
// while the worker is idle (asserted).
//
// GTK raises no event when the program sets a spin control, so the count
// handler is called by the program itself after it sets the count; the
// handler does nothing while loading and nothing new when called twice.
//
// GUI thread only.
#pragma once

#include <cstdint>

#include "modules/area/prj/legend_page_windows.h"
#include "modules/area/prj/param_prj.h"
#include "modules/symbols/symbqual_panel_model.h"
#include "widgets/colour/color_palette.h"

class kel_color_select;
class kel_grid;
class wxButton;
class wxCheckBox;
class wxGridEvent;
class wxSpinCtrl;
class wxTextCtrl;

class tqqual_param_pan : public tq_legend_page {
public:
    tqqual_param_pan(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                     const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL | wxBORDER_NONE);
};

class tqqual_paramsize_pan : public tq_legend_page {
public:
    tqqual_paramsize_pan(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                         const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL);
};

class tqqual_paramcolor_pan : public tq_legend_page {
public:
    tqqual_paramcolor_pan(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                          const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL);
};

TQ_LEGEND_MEMBER_PAGE(tqqual_caption_pan, tq_caption_page, tq_legend_member_symbqual);
TQ_LEGEND_MEMBER_PAGE(tqqual_captext_pan, tq_captext_page, tq_legend_member_symbqual);
TQ_LEGEND_MEMBER_PAGE(tqqual_capfont_pan, tq_capfont_page, tq_legend_member_symbqual);
TQ_LEGEND_MEMBER_PAGE(tqqual_capsize_pan, tq_capsize_page, tq_legend_member_symbqual);
TQ_LEGEND_MEMBER_PAGE(tqqual_capclass_text_pan, tq_capclass_text_page, tq_legend_member_symbqual);
TQ_LEGEND_MEMBER_PAGE(tqqual_cap_symbol_pan, tq_cap_symbol_page, tq_legend_member_symbqual);

class tq_param_symbqual : public tq_param_prj {
public:
    tq_param_symbqual() = default;
    // Builds the base, then the handler, then loads it.
    tq_param_symbqual(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);

private:
    void on_quality_count(wxCommandEvent& event);
    void on_import_qualities(wxCommandEvent& event);
    void on_cell_changed(wxGridEvent& event);
    void on_check(wxCommandEvent& event);
    void on_legend_event(wxCommandEvent& event);
    class tq_paramh_symbqual* symbqual_handler() const;

    wxDECLARE_EVENT_TABLE();
};

class tq_paramh_symbqual : public tq_paramprj_handler, public kel_color_observer {
public:
    tq_paramh_symbqual(tq_param_symbqual* panel, dg_param* frame, dg_mod_gen* module, dg_diagicon* icon,
                       std::uint32_t seed = tq_time_seed());
    ~tq_paramh_symbqual() override;

    void load_parameters() override;
    void apply_parameters() override;
    bool validate() override;

    // kel_color_observer: the user edited an entry of the strip.
    void entry_changed(kel_color_palette* palette, std::uint16_t index) override;

    void on_quality_count();
    void on_import_qualities();
    void on_cell_changed(const wxGrid* grid, int row, int column);
    void on_auto_size();
    void on_fill();
    void on_stroke();
    // The legend events by control id.
    void on_legend_event(std::int32_t id);
    // Sets the count as the program does, then runs the count handler
    // (GTK raises no event for it).
    void set_quality_count(std::int32_t count);
    // Caps the widths of the table's columns.
    void limit_column_widths();

    tq_symbqual_panel_model& model() { return model_; }

    // The controls.
    wxSpinCtrl* count = nullptr;
    wxButton* import = nullptr;
    kel_color_palette* strip = nullptr;
    kel_grid* table = nullptr;
    wxTextCtrl* offset_x = nullptr;
    wxTextCtrl* offset_y = nullptr;
    wxCheckBox* auto_size = nullptr;
    wxTextCtrl* size = nullptr;
    wxTextCtrl* thickness = nullptr;
    wxCheckBox* has_fill = nullptr;
    wxCheckBox* has_stroke = nullptr;
    kel_color_select* stroke_colour = nullptr;
    tq_legend_view legend;

private:
    // Controls into the model (the strip excepted: its edits reach the
    // model as they happen).
    void read_controls();
    // The model into the controls; the rules it applied to the windows.
    void show_model();
    void show_table();
    void show_row(int r, bool fresh);
    void size_columns();

    tq_symbqual_panel_model model_;
};
