// The parameter panel of the pie modules: tq_param_pie for "Pie slices"
// (104/609) and tq_param_port for "Portions" (104/605), one handler and
// one event table. Eleven pages: "Parameters", "Colors", "Sizes" (the
// chart pages of charts/chart_pages.h given the pie's chart member), then
// the legend pages of the pie member: caption, texts, font, sizes,
// proportional, its values, elements and their texts.
//
// The window is thin: tq_paramh_pie keeps a tq_pie_panel_model
// (pie/pie_panel_model.h) and mirrors it as every chart handler does
// (charts/chart_handler.h).
//
// GUI thread only.
#pragma once

#include <cstdint>

#include "modules/area/prj/param_prj.h"
#include "modules/charts/chart_handler.h"
#include "modules/charts/chart_pages.h"
#include "modules/charts/pie/pie_panel_model.h"

class wxCheckBox;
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

// The shared chart handler (charts/chart_handler.h) with the proportional
// check box, the angles and the minimum size, shown only for the pie
// module.
class tq_paramh_pie : public tq_paramh_chart {
public:
    tq_paramh_pie(tq_param_pie* panel, dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);

    tq_pie_panel_model& model() { return model_; }

    wxCheckBox* proportional = nullptr;
    wxTextCtrl* min_angle = nullptr;
    wxTextCtrl* max_angle = nullptr;
    wxTextCtrl* min_size = nullptr;
    wxStaticText* min_size_label = nullptr;

protected:
    tq_chart_panel_model& chart_model() override { return model_; }
    void read_own() override;
    void show_own() override;
    bool on_own_control(std::int32_t id) override;

private:
    tq_pie_panel_model model_;
};
