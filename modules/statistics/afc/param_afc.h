// The parameter and result panel of the correspondence analysis module
// (103/518), built as the principal component analysis panel (the layout,
// charts, graph windows, apply and axis checks of param_factor.h); what
// differs is read from the module: the axes run over 1 ... M, the grid and
// the bar chart show all M eigenvalues (the trivial one included), the
// plane shows the modalities named "parent : label", and the results file
// is afc_panel_model.h's.
//
// Load takes a fresh copy of the module's tree (`all_axis`, `axis1`,
// `axis2`, `ind_nb`, `var_nb`), empties the grid, and after a successful run
// (read with the worker idle) reads the labels again, enables the save
// button ("para_afc_show_save", else "para_afc_hide_save") and draws both
// charts.
//
// GUI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "modules/statistics/afc/afc_panel_model.h"
#include "modules/statistics/factor/factor_labels.h"
#include "modules/statistics/factor/param_factor.h"

class tq_param_afc : public tq_param_factor {
public:
    tq_param_afc(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);
};

class tq_paramh_afc : public tq_paramh_factor {
public:
    tq_paramh_afc(tq_param_afc* panel, dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);

    void load_parameters() override;
    std::vector<std::string> results_lines() override;
    std::uint32_t axis_range() const override { return m_; }

    // The labels of the last load after a successful run.
    const tq_factor_labels& labels() const { return labels_; }
    const tq_afc_modalities& modalities() const { return modalities_; }
    std::uint32_t individual_count() const { return n_; }
    std::uint32_t modality_count() const { return m_; }

private:
    tq_factor_labels labels_;
    tq_afc_modalities modalities_;
    std::uint32_t n_ = 1;
    std::uint32_t m_ = 1;
};
