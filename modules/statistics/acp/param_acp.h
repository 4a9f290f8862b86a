// The parameter and result panel of the principal component analysis
// module (103/520): all axes or two chosen ones, and after a successful
// run the eigenvalues in a grid and a bar chart, the factor plane of the
// two axes, the graph windows and the results file (param_factor.h holds
// the layout and the ids; acp_panel_model.h the decisions and the file).
//
// Load takes a fresh copy of the module's tree: the radio box and the axis
// texts from `all_axis`, `axis1` and `axis2`, n and p from `ind_nb` and
// `var_nb`; after a successful run (read with the worker idle) it reads the
// labels again, enables the save button ("para_acp_show_save", else
// "para_acp_hide_save") and draws both charts. Apply writes the radio
// choice and each axis text that is a whole integer into the tree. Validate
// shows one message box per failed axis check.
//
// GUI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "modules/statistics/factor/factor_labels.h"
#include "modules/statistics/factor/param_factor.h"

class tq_param_acp : public tq_param_factor {
public:
    tq_param_acp(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);
};

class tq_paramh_acp : public tq_paramh_factor {
public:
    tq_paramh_acp(tq_param_acp* panel, dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);

    void load_parameters() override;
    std::vector<std::string> results_lines() override;
    std::uint32_t axis_range() const override { return p_; }

    // The labels of the last load after a successful run.
    const tq_factor_labels& labels() const { return labels_; }
    std::uint32_t individual_count() const { return n_; }
    std::uint32_t variable_count() const { return p_; }

private:
    tq_factor_labels labels_;
    std::uint32_t n_ = 1;
    std::uint32_t p_ = 1;
};
