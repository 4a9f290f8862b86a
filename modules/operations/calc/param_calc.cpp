/*
 * Creates the panel's windows and moves values between its controls, the model and the working
 * parameter tree. The panel's constructor builds the child windows first, then the handler that
 * borrows their pointers, and has it load at once. Loading goes from the tree through the model to
 * the controls; applying goes the other way, then reorders the module's inputs and ends in the
 * base class. A handler whose constructor found a control missing stays invalid and leaves
 * controls and model alone.
 */
#include "modules/operations/calc/param_calc.h"

#include <wx/checkbox.h>
#include <wx/grid.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "base/text/string.h"
#include "data/calc/calc_panel.h"
#include "engine/gui/formula_inputs.h"
#include "engine/gui/module_diagram.h"
#include "engine/gui/module_icon.h"
#include "engine/module/app_module.h"
#include "engine/module/formula_inputs.h"
#include "geometry/screen/wx_text.h"
#include "geometry/screen/wxwin.h"
#include "modules/operations/input_list.h"

namespace {

// The threshold column of the formula editor's grid.
constexpr int calc_threshold_column = 2;
constexpr int calc_sash = 300;
constexpr int calc_minimum_pane = 10;
const wxSize calc_minimum_size(500, 300);

}  // namespace

// ==================================================================== panes

tq_param_cal_left::tq_param_cal_left(wxWindow* parent)
    : wxPanel(parent, tq_calc_id_left, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    formula = new kel_calc_panel(this, tq_calc_id_formula);
    (void)kel_wxwin_translate_labels(formula);
    column->Add(formula, 1, wxEXPAND);
    SetSizer(column);
}

tq_param_cal_right::tq_param_cal_right(wxWindow* parent)
    : wxPanel(parent, tq_calc_id_right, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new wxStaticText(this, tq_calc_id_order_label, kel_wx_catalogue_text("uid_tqcal_entry_order_lab")), 0,
                wxLEFT | wxTOP | wxRIGHT, 5);
    inputs = new kel_listdrop(this, tq_calc_id_inputs, wxDefaultPosition, wxSize(160, 150));
    column->Add(inputs, 1, wxEXPAND | wxALL, 5);
    SetSizer(column);
}

// ==================================================================== panel

tq_param_calc::tq_param_calc(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon) : dg_panel(frame, module, 0) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    splitter =
        new wxSplitterWindow(this, tq_calc_id_splitter, wxDefaultPosition, wxDefaultSize, wxSP_3D | wxSP_LIVE_UPDATE);
    splitter->SetMinimumPaneSize(calc_minimum_pane);
    left = new tq_param_cal_left(splitter);
    right = new tq_param_cal_right(splitter);
    splitter->SplitVertically(left, right, calc_sash);
    column->Add(splitter, 1, wxEXPAND);
    unavail_zero = new wxCheckBox(this, tq_calc_id_unavail_zero, kel_wx_catalogue_text("uid_tqcal_unavailzero"));
    unavail_zero->SetValue(false);
    column->Add(unavail_zero, 0, wxALL, 5);
    SetSizer(column);
    // At least the minimum, and as large as the formula editor's pages (a
    // fixed minimum cut its lists).
    column->SetMinSize(calc_minimum_size);
    // The handler comes after the windows because its constructor reads their pointers. The
    // nothrow form gives null when memory runs out; the panel then keeps its empty controls and
    // nothing is loaded.
    auto* made = new (std::nothrow) tq_paramh_calc(this, frame, module, icon);
    handler.reset(made);
    if (made) made->load_parameters();
}

// ==================================================================== handler

tq_paramh_calc::tq_paramh_calc(tq_param_calc* owner, dg_param* owner_frame, dg_mod_gen* edited, dg_diagicon* owner_icon)
    : dg_panel_handler(owner, owner_frame, edited, owner_icon) {
    formula = owner->left ? owner->left->formula : nullptr;
    inputs = owner->right ? owner->right->inputs : nullptr;
    unavail_zero = owner->unavail_zero;
    splitter = owner->splitter;
    thresholds_ = kel_make<kel_array>();
    // Leaving here skips the wiring below, which dereferences these pointers. Loading, relabelling
    // and applying test valid before they touch a control.
    if (!formula || !inputs || !unavail_zero || !splitter || !thresholds_) {
        valid = false;
        return;
    }
    inputs->set_drag_enabled(true);
    inputs->set_observer(this);
    formula->set_filter_flag(false);
    // The editor gets the addresses of the handler's own input list and threshold array, so each
    // load refills these same objects instead of making new ones.
    formula->set_inputs(&calc_inputs_);
    formula->set_thresholds(thresholds_.get());
}

void tq_paramh_calc::load_parameters() {
    dg_panel_handler::load_parameters();
    if (!working_tree || !valid) return;
    calc_inputs_.clear();
    // The inputs are described through the diagram when the icon gives one, otherwise from the
    // module alone. A module of another type leaves the description empty.
    if (auto* owner = dynamic_cast<tq_mod_gen*>(module)) {
        dg_diagram_handler* diagram = icon ? icon->module_handler() : nullptr;
        calc_inputs_ = diagram ? dg_formula_inputs(*diagram, *owner) : tq_formula_inputs(*owner);
    }
    model_.load(*working_tree, tq_input_entries_of(*module));

    unavail_zero->SetValue(model_.unavail_is_zero);
    tq_show_input_entries(*inputs, model_.entries);
    // ChangeValue, unlike SetValue, sends no text event, so handlers of typed text do not run on a
    // half-filled panel; the formula is checked once, at the end.
    formula->formula_field()->ChangeValue(wxString::FromUTF8(model_.formula));
    thresholds_->clear();
    // The array counts from 1: the model's text 0, that of input A, goes to position 1. A text is
    // released to the array only once set_string has succeeded; after a failure the owning pointer
    // frees it and loading goes on.
    for (std::size_t i = 0; i < model_.thresholds.size(); ++i) {
        kel_owned<kel_string> text = kel_make<kel_string>();
        if (text && text->set_utf8(model_.thresholds[i].c_str()) &&
            thresholds_->set_string(static_cast<std::uint32_t>(i + 1), text.get()))
            (void)text.release();
    }
    // These calls come last so that the editor works on the new inputs, formula and thresholds
    // together.
    formula->fill_formula_templates();
    formula->fill_variable_names();
    formula->fill_threshold_grid();
    formula->check_formula();
}

// Takes the entries in the order the list now shows, renumbers them and shows them again: a third
// row dragged to the top becomes entry 1. The module keeps its order until apply.
void tq_paramh_calc::relabel_inputs() {
    if (!valid) return;
    model_.renumber_entries(tq_input_entries_in_list(*inputs, model_.entries));
    tq_show_input_entries(*inputs, model_.entries);
}

void tq_paramh_calc::items_moved(kel_listdrop*) { relabel_inputs(); }

// Check marks change nothing in the model; only the order of the rows counts.
void tq_paramh_calc::item_checked(kel_listdrop*, std::uint32_t, bool) {}

void tq_paramh_calc::apply_parameters() {
    if (valid && working_tree) {
        model_.formula = formula->formula_field()->GetValue().utf8_string();
        model_.unavail_is_zero = unavail_zero->GetValue();
        std::vector<std::string> grid_thresholds;
        // Row 0 holds the threshold of the first input, row 1 that of the second. Without a grid
        // the model receives an empty list.
        if (wxGrid* grid = formula->thresholds_grid())
            for (int r = 0; r < grid->GetNumberRows(); ++r)
                grid_thresholds.push_back(grid->GetCellValue(r, calc_threshold_column).utf8_string());
        (void)model_.apply(*working_tree, grid_thresholds);
        if (module) {
            // The module's inputs change: the worker must be idle.
            if (icon)
                if (const dg_diagram_handler* diagram = icon->module_handler()) diagram->check_worker_idle();
            model_.reorder_inputs(*module);
        }
    }
    // Comes after the controls' values are in the working tree, and runs for an invalid handler
    // too.
    dg_panel_handler::apply_parameters();
}
