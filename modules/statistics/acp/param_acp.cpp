/*
 * Connects the analysis module to its parameter panel. The panel's constructor creates the handler
 * and loads it; each load refreshes the axes, counts and labels, and draws the grid, bar chart and
 * factor plane only when the module has results. The labels kept by the load are reused when the
 * results file is written.
 */
#include "modules/statistics/acp/param_acp.h"

#include "modules/statistics/acp/acp_panel_model.h"
#include "modules/statistics/acp/mod_acp.h"
#include "modules/statistics/factor/factor_panel_model.h"

namespace {

constexpr const char* rule_show_save = "para_acp_show_save";
constexpr const char* rule_hide_save = "para_acp_hide_save";

const tq_factor_panel_keys acp_keys = {
    "uid_tqacp_axis_lab",  "uid_tqacp_all_axis", "uid_tqacp_2_axis",    "uid_tqacp_axis1_lab",
    "uid_tqacp_axis2_lab", "uid_tqacp_save",     "uid_tqacp_plane_lab",
};

}  // namespace

tq_param_acp::tq_param_acp(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon)
    : tq_param_factor(frame, module, acp_keys) {
    // The handler is loaded only once fully constructed, so the override below runs and the save
    // rules it applies are already added. A failed allocation leaves the panel without handler.
    auto* made = new (std::nothrow) tq_paramh_acp(this, frame, module, icon);
    handler.reset(made);
    if (made) made->load_parameters();
}

tq_paramh_acp::tq_paramh_acp(tq_param_acp* owner, dg_param* owner_frame, dg_mod_gen* edited, dg_diagicon* owner_icon)
    : tq_paramh_factor(owner, owner_frame, edited, owner_icon) {
    if (valid) add_save_rules(rule_show_save, rule_hide_save);
}

void tq_paramh_acp::load_parameters() {
    dg_panel_handler::load_parameters();
    if (!valid) return;
    const loaded_axes loaded = load_axes();
    const std::int32_t a1 = loaded.axis1;
    const std::int32_t a2 = loaded.axis2;
    n_ = loaded.individuals;
    p_ = loaded.variables;

    // Emptied first, so labels of an earlier run do not survive a load without results.
    labels_ = {};
    auto* acp = dynamic_cast<tq_mod_acp*>(module);
    const bool computed = acp && module_has_results();
    if (computed) labels_ = tq_read_factor_labels(*acp, acp->data_count());
    apply_status(computed ? rule_show_save : rule_hide_save);
    if (!computed) return;
    draw_eigenvalue_chart(acp->eigenvalues(), tq_acp_grid_rows(*acp), "uid_tqacp_val_lab", "uid_tqacp_val_percent_lab");
    draw_factor_plane(tq_acp_plane(*acp, labels_, a1, a2));
}

std::vector<std::string> tq_paramh_acp::results_lines() {
    auto* acp = dynamic_cast<tq_mod_acp*>(module);
    // Without results the list is empty rather than a file of bare headings.
    if (!acp || !module_has_results()) return {};
    return tq_acp_results_lines(*acp, labels_);
}
