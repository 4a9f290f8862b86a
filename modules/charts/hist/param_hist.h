// The parameter panel of the histogram module (104/606): tq_param_hist
// and its handler tq_paramh_hist. Eleven pages: "Parameters", "Colors",
// "Sizes" (the chart pages of charts/chart_pages.h given the histogram's
// chart member), then the legend pages of the histogram member: caption,
// texts, font, sizes, proportional, its values, elements and their texts.
//
// The window is thin: tq_paramh_hist keeps a tq_hist_panel_model
// (hist/hist_panel_model.h) and mirrors it as every chart handler does
// (charts/chart_handler.h). The orientation and scale check boxes have no
// reaction of their own: their values are read at apply.
//
// GUI thread only.
#pragma once

#include "modules/area/prj/param_prj.h"
#include "modules/charts/chart_handler.h"
#include "modules/charts/chart_pages.h"
#include "modules/charts/hist/hist_panel_model.h"

class wxCheckBox;
class wxTextCtrl;

TQ_CHART_MEMBER_PAGE(tqhis_param_pan, tq_chart_param_page, tq_chart_member_his());
TQ_CHART_MEMBER_PAGE(tqhis_color_pan, tq_chart_colour_page, tq_chart_member_his());
TQ_CHART_MEMBER_PAGE(tqhis_size_pan, tq_chart_size_page, tq_chart_member_his());
TQ_CHART_MEMBER_PAGE(tqhis_caption_pan, tq_caption_page, tq_legend_member_his());
TQ_CHART_MEMBER_PAGE(tqhis_captext_pan, tq_captext_page, tq_legend_member_his());
TQ_CHART_MEMBER_PAGE(tqhis_capfont_pan, tq_capfont_page, tq_legend_member_his());
TQ_CHART_MEMBER_PAGE(tqhis_capsize_pan, tq_capsize_page, tq_legend_member_his());
TQ_CHART_MEMBER_PAGE(tqhis_capprop_pan, tq_capprop_page, tq_legend_member_his());
TQ_CHART_MEMBER_PAGE(tqhis_capprop_elem_pan, tq_capprop_values_page, tq_legend_member_his());
TQ_CHART_MEMBER_PAGE(tqhis_capelem_pan, tq_capelem_page, tq_legend_member_his());
TQ_CHART_MEMBER_PAGE(tqhis_capelem_text_pan, tq_capelem_text_page, tq_legend_member_his());

class tq_param_hist : public tq_param_prj {
public:
    tq_param_hist() = default;
    // Builds the base, then the handler, then loads it.
    tq_param_hist(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);

private:
    void on_control(wxCommandEvent& event);
    class tq_paramh_hist* hist_handler() const;

    wxDECLARE_EVENT_TABLE();
};

// The shared chart handler (charts/chart_handler.h) with the orientation
// and scale check boxes and the width field.
class tq_paramh_hist : public tq_paramh_chart {
public:
    tq_paramh_hist(tq_param_hist* panel, dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);

    tq_hist_panel_model& model() { return model_; }

    wxCheckBox* horizontal = nullptr;
    wxCheckBox* scale = nullptr;
    wxTextCtrl* width = nullptr;

protected:
    tq_chart_panel_model& chart_model() override { return model_; }
    void read_own() override;
    void show_own() override;

private:
    tq_hist_panel_model model_;
};
