#include "modules/statistics/acp/param_acp.h"

#include <wx/radiobox.h>
#include <wx/textctrl.h>

#include "base/tree/data_tree.h"
#include "modules/statistics/acp/acp_panel_model.h"
#include "modules/statistics/acp/mod_acp.h"

namespace {

constexpr const char* rule_show_save = "para_acp_show_save";
constexpr const char* rule_hide_save = "para_acp_hide_save";

const tq_factor_panel_keys acp_keys = {
    "uid_tqacp_axis_lab",  "uid_tqacp_all_axis", "uid_tqacp_2_axis",    "uid_tqacp_axis1_lab",
    "uid_tqacp_axis2_lab", "uid_tqacp_save",     "uid_tqacp_plane_lab",
};

std::int32_t integer_of(kel_data_tree* tree, const char* key, std::int32_t fallback) {
    kel_data_tree* node = tree ? kel_dt_typed_child(tree, key, kel_dt_integer) : nullptr;
    return node ? node->get_integer() : fallback;
}

std::string text_of(const wxTextCtrl* field) { return field ? field->GetValue().utf8_string() : std::string(); }

}  // namespace

tq_param_acp::tq_param_acp(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon)
    : tq_param_factor(frame, module, acp_keys) {
    auto* made = new (std::nothrow) tq_paramh_acp(this, frame, module, icon);
    handler.reset(made);
    if (made) made->load_parameters();
}

tq_paramh_acp::tq_paramh_acp(tq_param_acp* owner, dg_param* owner_frame, dg_mod_gen* edited, dg_diagicon* owner_icon)
    : tq_paramh_factor(owner, owner_frame, edited, owner_icon) {
    if (!valid) return;
    auto* show = new (std::nothrow) dg_param_status(rule_show_save);
    if (!show) {
        valid = false;
        return;
    }
    show->add_enabled_id(tq_factor_id_save);
    add_status(show);
    if (dg_param_status* hide = show->make_inverse(rule_hide_save)) add_status(hide);
}

void tq_paramh_acp::load_parameters() {
    dg_panel_handler::load_parameters();
    if (!valid) return;
    kel_data_tree* tree = working_tree.get();
    const kel_data_tree* all = tree ? kel_dt_typed_child(tree, "all_axis", kel_dt_boolean) : nullptr;
    const std::int32_t a1 = integer_of(tree, "axis1", 1);
    const std::int32_t a2 = integer_of(tree, "axis2", 2);
    n_ = static_cast<std::uint32_t>(std::max(0, integer_of(tree, "ind_nb", 1)));
    p_ = static_cast<std::uint32_t>(std::max(0, integer_of(tree, "var_nb", 1)));
    axes->SetSelection(all && all->get_boolean() ? 0 : 1);
    axis1->ChangeValue(wxString::Format("%d", a1));
    axis2->ChangeValue(wxString::Format("%d", a2));

    labels_ = {};
    auto* acp = dynamic_cast<tq_mod_acp*>(module);
    const bool computed = acp && module_has_results();
    if (computed) labels_ = tq_read_factor_labels(*acp, acp->data_count());
    apply_status(computed ? rule_show_save : rule_hide_save);
    if (!computed) return;
    draw_eigenvalue_chart(acp->eigenvalues(), tq_acp_grid_rows(*acp), "uid_tqacp_val_lab", "uid_tqacp_val_percent_lab");
    draw_factor_plane(tq_acp_plane(*acp, labels_, a1, a2));
}

void tq_paramh_acp::apply_parameters() {
    if (valid && working_tree) {
        (void)working_tree->set_child_boolean("all_axis", axes->GetSelection() == 0 ? 1 : 0);
        std::int32_t axis = 0;
        if (tq_acp_read_axis(text_of(axis1), axis)) (void)working_tree->set_child_integer("axis1", axis);
        if (tq_acp_read_axis(text_of(axis2), axis)) (void)working_tree->set_child_integer("axis2", axis);
    }
    dg_panel_handler::apply_parameters();
}

bool tq_paramh_acp::validate() {
    const std::vector<const char*> failed = tq_acp_check_axes(module_has_results(), p_, text_of(axis1), text_of(axis2));
    for (const char* key : failed) show_message(key);
    return failed.empty();
}

std::vector<std::string> tq_paramh_acp::results_lines() {
    auto* acp = dynamic_cast<tq_mod_acp*>(module);
    if (!acp || !module_has_results()) return {};
    return tq_acp_results_lines(*acp, labels_);
}
