// The parameter panel of the pie modules: tq_param_pie for "Pie slices"
// (104/609) and tq_param_port for "Portions" (104/605), one handler and
// one event table. Eleven pages: "Parameters", "Colors", "Sizes" (the
// chart pages of charts/chart_pages.h given the pie's chart member), then
// the legend pages of the pie member: caption, texts, font, sizes,
// proportional, its values, elements and their texts.
//
// The window is thin: tq_paramh_pie keeps a tq_pie_panel_model
// (pie/pie_panel_model.h), reads the controls into it before each
// operation, lets it decide, and shows the model again, applying to the
// windows the rules the model applied. Validation shows each failed check
// in a "Message" box on the panel, in order.
//
// Spin controls: the toolkit raises a text event as well as the spin
// event, and the clamp's own SetValue raises them again; the handler
// keeps the value in range once and ignores the events its own setting
// raises. A value the program sets (load) goes through the same handler.
//
// GUI thread only.
#pragma once

#include <cstdint>

#include "modules/area/prj/param_prj.h"
#include "modules/charts/chart_pages.h"
#include "modules/charts/pie/pie_panel_model.h"
#include "widgets/colour/color_palette.h"

class kel_color_select;
class wxCheckBox;
class wxRadioBox;
class wxStaticText;
class wxTextCtrl;

TQ_CHART_MEMBER_PAGE(tqpie_param_pan, tq_chart_param_page, tq_chart_member_pie());
TQ_CHART_MEMBER_PAGE(tqpie_color_pan, tq_chart_colour_page, tq_chart_member_pie());
TQ_CHART_MEMBER_PAGE(tqpie_size_pan, tq_chart_size_page, tq_chart_member_pie());
TQ_CHART_MEMBER_PAGE(tqpie_caption_pan, tq_caption_page, tq_legend_member_pie());
TQ_CHART_MEMBER_PAGE(tqpie_captext_pan, tq_captext_page, tq_legend_member_pie());
TQ_CHART_MEMBER_PAGE(tqpie_capfont_pan, tq_capfont_page, tq_legend_member_pie());
TQ_CHART_MEMBER_PAGE(tqpie_capsize_pan, tq_capsize_page, tq_legend_member_pie());
TQ_CHART_MEMBER_PAGE(tqpie_capprop_pan, tq_capprop_page, tq_legend_member_pie());
TQ_CHART_MEMBER_PAGE(tqpie_capprop_elem_pan, tq_capprop_values_page, tq_legend_member_pie());
TQ_CHART_MEMBER_PAGE(tqpie_capelem_pan, tq_capelem_page, tq_legend_member_pie());
TQ_CHART_MEMBER_PAGE(tqpie_capelem_text_pan, tq_capelem_text_page, tq_legend_member_pie());

class tq_param_pie : public tq_param_prj {
public:
    tq_param_pie() = default;
    // Builds the base, then the handler, then loads it.
    tq_param_pie(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);

private:
    void on_control(wxCommandEvent& event);
    class tq_paramh_pie* pie_handler() const;

    wxDECLARE_EVENT_TABLE();
};

// Portions: the pie panel and its events; what differs comes from the
// module's tree ("equal_pies").
class tq_param_port : public tq_param_pie {
public:
    tq_param_port() = default;
    tq_param_port(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon) : tq_param_pie(frame, module, icon) {}
};

class tq_paramh_pie : public tq_paramprj_handler, public kel_color_observer {
public:
    tq_paramh_pie(tq_param_pie* panel, dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);
    ~tq_paramh_pie() override;

    void load_parameters() override;
    void apply_parameters() override;
    bool validate() override;

    // kel_color_observer: the user edited an entry of the strip.
    void entry_changed(kel_color_palette* palette, std::uint16_t index) override;

    // The event of a control of the window, by id and event type.
    void on_control(std::int32_t id, wxEventType type);

    tq_pie_panel_model& model() { return model_; }
    // The message keys validate showed last (also when no box could).
    const std::vector<const char*>& last_failures() const { return last_failures_; }

    // The controls.
    wxCheckBox* proportional = nullptr;
    wxTextCtrl* min_angle = nullptr;
    wxTextCtrl* max_angle = nullptr;
    wxTextCtrl* x = nullptr;
    wxTextCtrl* y = nullptr;
    kel_color_palette* strip = nullptr;
    wxCheckBox* has_stroke = nullptr;
    kel_color_select* stroke_colour = nullptr;
    wxCheckBox* auto_size = nullptr;
    wxRadioBox* size_mode = nullptr;
    wxTextCtrl* size = nullptr;
    wxTextCtrl* value = nullptr;
    wxTextCtrl* min_size = nullptr;
    wxStaticText* min_size_label = nullptr;
    tq_capfont_page* capfont_page = nullptr;
    tq_legend_view legend;

private:
    // Controls into the model (the strip's edits reach it as they happen).
    void read_controls();
    // The model into the controls; the rules it applied to the windows.
    void show_model();
    // A spin's value kept in range; true when it was the handler's own
    // setting (then nothing else runs).
    void on_spin(std::int32_t id);

    tq_pie_panel_model model_;
    std::vector<const char*> last_failures_;
    bool setting_spin_ = false;
};
