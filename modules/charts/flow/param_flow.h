// The parameter panel of the flow module (104/607): tq_param_flow and its
// handler tq_paramh_flow. Eleven pages: "Parameters", "Colors", "Sizes"
// (the chart pages of charts/chart_pages.h given the flow's chart member),
// then the legend pages of the flow member: caption, texts, font, sizes,
// proportional, its values, "Class" and its texts.
//
// The window is thin: tq_paramh_flow keeps a tq_flow_panel_model
// (flow/flow_panel_model.h), reads the controls into it before each
// operation, lets it decide, and shows the model again, applying to the
// windows the rules the model applied. A palette choice rewrites the strip
// and ticks or unticks the automatic palette box without raising the box's
// event. Validation shows each failed check in a "Message" box on the
// panel, in order.
//
// Events: seventeen entries in the panel's table (check boxes, palette
// choices, radio boxes, spins); the toolkit's text event of the two spins
// is bound as well, and the clamp's own SetValue is ignored.
//
// GUI thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "modules/area/prj/param_prj.h"
#include "modules/charts/chart_pages.h"
#include "modules/charts/flow/flow_panel_model.h"
#include "widgets/colour/color_palette.h"

class kel_color_select;
class wxCheckBox;
class wxComboBox;
class wxRadioBox;
class wxSpinEvent;
class wxTextCtrl;

TQ_CHART_MEMBER_PAGE(tqflo_param_pan, tq_chart_param_page, tq_chart_member_flo());
TQ_CHART_MEMBER_PAGE(tqflo_color_pan, tq_chart_colour_page, tq_chart_member_flo());
TQ_CHART_MEMBER_PAGE(tqflo_size_pan, tq_chart_size_page, tq_chart_member_flo());
TQ_CHART_MEMBER_PAGE(tqflo_caption_pan, tq_caption_page, tq_legend_member_flo());
TQ_CHART_MEMBER_PAGE(tqflo_captext_pan, tq_captext_page, tq_legend_member_flo());
TQ_CHART_MEMBER_PAGE(tqflo_capfont_pan, tq_capfont_page, tq_legend_member_flo());
TQ_CHART_MEMBER_PAGE(tqflo_capsize_pan, tq_capsize_page, tq_legend_member_flo());
TQ_CHART_MEMBER_PAGE(tqflo_capprop_pan, tq_capprop_page, tq_legend_member_flo());
TQ_CHART_MEMBER_PAGE(tqflo_capprop_elem_pan, tq_capprop_values_page, tq_legend_member_flo());
TQ_CHART_MEMBER_PAGE(tqflo_capclass_pan, tq_capelem_page, tq_legend_member_flo());
TQ_CHART_MEMBER_PAGE(tqflo_capclass_text_pan, tq_capclass_text_page, tq_legend_member_flo());

class tq_param_flow : public tq_param_prj {
public:
    tq_param_flow() = default;
    // Builds the base, then the handler, then loads it.
    tq_param_flow(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);

private:
    void on_control(wxCommandEvent& event);
    void on_spin(wxSpinEvent& event);
    class tq_paramh_flow* flow_handler() const;

    wxDECLARE_EVENT_TABLE();
};

class tq_paramh_flow : public tq_paramprj_handler, public kel_color_observer {
public:
    tq_paramh_flow(tq_param_flow* panel, dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);
    ~tq_paramh_flow() override;

    void load_parameters() override;
    void apply_parameters() override;
    bool validate() override;

    // kel_color_observer: the user edited an entry of the strip.
    void entry_changed(kel_color_palette* palette, std::uint16_t index) override;

    // The event of a control of the window, by id and event type.
    void on_control(std::int32_t id, wxEventType type);

    tq_flow_panel_model& model() { return model_; }
    // The message keys validate showed last (also when no box could).
    const std::vector<const char*>& last_failures() const { return last_failures_; }

    // The controls.
    wxRadioBox* curve_choice = nullptr;
    wxTextCtrl* curve = nullptr;
    wxTextCtrl* margin = nullptr;
    wxTextCtrl* end = nullptr;
    wxTextCtrl* head = nullptr;
    wxCheckBox* reverse = nullptr;
    wxCheckBox* has_fill = nullptr;
    wxCheckBox* auto_palette = nullptr;
    kel_color_palette* strip = nullptr;
    wxComboBox* ramps = nullptr;
    wxComboBox* hatch_lines = nullptr;
    wxComboBox* multicolours = nullptr;
    wxComboBox* hatch_points = nullptr;
    wxCheckBox* has_stroke = nullptr;
    kel_color_select* stroke_colour = nullptr;
    wxCheckBox* auto_size = nullptr;
    wxRadioBox* size_mode = nullptr;
    wxTextCtrl* size = nullptr;
    wxTextCtrl* value = nullptr;
    wxTextCtrl* min_size = nullptr;
    wxTextCtrl* thickness = nullptr;
    tq_capfont_page* capfont_page = nullptr;
    tq_legend_view legend;

private:
    // Controls into the model (the strip's edits reach it as they happen).
    void read_controls();
    // The model into the controls; the rules it applied to the windows.
    void show_model();
    void on_palette_chosen(tq_palette_family family, wxComboBox* combo);
    // A spin's value kept in range.
    void on_spin(std::int32_t id);

    tq_flow_panel_model model_;
    std::vector<const char*> last_failures_;
    bool setting_spin_ = false;
};
