/*
 * Connects the analysis module to its panel: the panel object creates a handler, and the handler
 * loads the parameters, reads the labels and draws both charts. The labels and modalities read by
 * load_parameters are kept and used again by results_lines, so a load must follow each run before
 * the lines are asked for.
 */
#include "modules/statistics/afc/param_afc.h"

#include <wx/grid.h>

#include "modules/statistics/afc/mod_afc.h"

namespace {

constexpr const char* afc_show_save = "para_afc_show_save";
constexpr const char* afc_hide_save = "para_afc_hide_save";

const tq_factor_panel_keys afc_keys = {
    "uid_tqafc_axis_lab",  "uid_tqafc_all_axis", "uid_tqafc_2_axis",    "uid_tqafc_axis1_lab",
    "uid_tqafc_axis2_lab", "uid_tqafc_save",     "uid_tqafc_plane_lab",
};

}  // namespace

tq_param_afc::tq_param_afc(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon)
    : tq_param_factor(frame, module, afc_keys) {
    // When memory runs out this gives null; the handler is then empty and nothing is loaded.
    auto* made = new (std::nothrow) tq_paramh_afc(this, frame, module, icon);
    handler.reset(made);
    if (made) made->load_parameters();
}

tq_paramh_afc::tq_paramh_afc(tq_param_afc* owner, dg_param* owner_frame, dg_mod_gen* edited, dg_diagicon* owner_icon)
    : tq_paramh_factor(owner, owner_frame, edited, owner_icon) {
    // The rules name the two states that load_parameters applies.
    if (valid) add_save_rules(afc_show_save, afc_hide_save);
}

void tq_paramh_afc::load_parameters() {
    dg_panel_handler::load_parameters();
    if (!valid) return;
    const loaded_axes loaded = load_axes();
    n_ = loaded.individuals;
    m_ = loaded.variables;
    // The grid shows nothing until the results are drawn again.
    if (grid->GetNumberRows() > 0) grid->DeleteRows(0, grid->GetNumberRows());

    // Emptied before the test for results, so that a load without any leaves no earlier names
    // behind.
    labels_ = {};
    modalities_ = {};
    auto* afc = dynamic_cast<tq_mod_afc*>(module);
    // Also false when the cast fails, which makes the later uses of afc valid.
    const bool computed = afc && module_has_results();
    if (computed) {
        labels_ = tq_read_factor_labels(*afc, 0);
        modalities_ = tq_afc_read_modalities(*afc, afc->modality_count());
        // The plane takes its point names from here.
        labels_.variables = modalities_.names;
    }
    apply_status(computed ? afc_show_save : afc_hide_save);
    if (!computed) return;
    draw_eigenvalue_chart(afc->eigenvalues(), tq_afc_grid_rows(*afc), "uid_tqafc_val_lab", "uid_tqafc_val_percent_lab");
    draw_factor_plane(tq_afc_plane(*afc, labels_, loaded.axis1, loaded.axis2));
}

std::vector<std::string> tq_paramh_afc::results_lines() {
    auto* afc = dynamic_cast<tq_mod_afc*>(module);
    if (!afc || !module_has_results()) return {};
    return tq_afc_results_lines(*afc, labels_, modalities_);
}
