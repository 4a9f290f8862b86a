/*
 * Builds the controls of three parameter panels and moves their values to and from the working
 * tree. Each panel constructor creates its controls first and its handler last, because the
 * handler's constructor looks the controls up by window id. A control that is not found clears
 * valid; loading and applying then leave the controls alone but still run the dg_panel_handler
 * step. Loading runs that step before it fills the controls, while applying writes the controls
 * into the tree before it.
 */
#include "modules/spatial/measures/param_measures.h"

#include <wx/checkbox.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>

#include <new>

#include "geometry/screen/wx_text.h"
#include "widgets/lists/listdrop.h"

namespace {

// Both callers drop the returned pointer: the handlers find the box again through
// tq_measures_id_centroid, so the id must stay the same here and there.
wxCheckBox* add_centroid_box(wxWindow* panel, wxSizer* column) {
    auto* box = new wxCheckBox(panel, tq_measures_id_centroid, kel_wx_catalogue_text("uid_tqmindist_take_centroid"));
    box->SetValue(false);
    column->Add(box, 0, wxEXPAND | wxALL, 5);
    return box;
}

}  // namespace

// ==================================================================== panels

tq_param_flydist::tq_param_flydist(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon)
    : dg_panel(frame, module, 0) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    (void)add_centroid_box(this, column);
    // An empty spacer 200 wide and 0 high, which keeps the column from shrinking to the width of
    // the check box.
    column->Add(200, 0);
    SetSizer(column);
    auto* made = new (std::nothrow) tq_paramh_flydist(this, frame, module, icon);
    handler.reset(made);
    // The nothrow new gives null when memory runs out; the panel then stays without a handler and
    // nothing is loaded.
    if (made) made->load_parameters();
}

tq_param_mindist::tq_param_mindist(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon)
    : dg_panel(frame, module, 0) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    (void)tq_add_role_list(this, column, "uid_tqmindist_target_lab", "uid_tqmindist_operator_lab", 50);
    (void)add_centroid_box(this, column);
    SetSizer(column);
    auto* made = new (std::nothrow) tq_paramh_mindist(this, frame, module, icon);
    handler.reset(made);
    if (made) made->load_parameters();
}

tq_param_matope::tq_param_matope(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon) : dg_panel(frame, module, 0) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    wxArrayString choices;
    // The order of the choices fixes the button indexes: 0 is the sum and 1 the difference, as the
    // handler's load and apply expect.
    choices.Add(kel_wx_catalogue_text("uid_tqmatope_sum"));
    choices.Add(kel_wx_catalogue_text("uid_tqmatope_substract"));
    auto* box = new wxRadioBox(this, tq_measures_id_operation, wxString(), wxDefaultPosition, wxDefaultSize, choices, 0,
                               wxRA_SPECIFY_COLS);
    column->Add(box, 0, wxEXPAND | wxALL, 5);
    SetSizer(column);
    auto* made = new (std::nothrow) tq_paramh_matope(this, frame, module, icon);
    handler.reset(made);
    if (made) made->load_parameters();
}

// ==================================================================== handlers

tq_paramh_flydist::tq_paramh_flydist(tq_param_flydist* owner, dg_param* owner_frame, dg_mod_gen* edited,
                                     dg_diagicon* owner_icon)
    : dg_panel_handler(owner, owner_frame, edited, owner_icon) {
    // The cast gives null both when no window has this id and when that window is not a check box.
    centroid = dynamic_cast<wxCheckBox*>(owner->FindWindow(tq_measures_id_centroid));
    if (!centroid) valid = false;
}

void tq_paramh_flydist::load_parameters() {
    dg_panel_handler::load_parameters();
    if (!working_tree || !valid) return;
    centroid->SetValue(tq_centroid_check(*working_tree));
}

void tq_paramh_flydist::apply_parameters() {
    if (working_tree && valid) (void)tq_centroid_apply(centroid->GetValue(), *working_tree);
    dg_panel_handler::apply_parameters();
}

tq_paramh_mindist::tq_paramh_mindist(tq_param_mindist* owner, dg_param* owner_frame, dg_mod_gen* edited,
                                     dg_diagicon* owner_icon)
    : tq_paramh_rows(owner, owner_frame, edited, owner_icon) {
    centroid = dynamic_cast<wxCheckBox*>(owner->FindWindow(tq_measures_id_centroid));
    if (!centroid) valid = false;
}

void tq_paramh_mindist::load_parameters() {
    dg_panel_handler::load_parameters();
    if (!working_tree || !module || !valid) return;
    tq_mindist_form_load(*working_tree, *module, form);
    centroid->SetValue(form.centroid);
    show_rows(form.rows);
}

void tq_paramh_mindist::apply_parameters() {
    if (working_tree && module && valid) {
        form.centroid = centroid->GetValue();
        // The rows are read back in their present order, so a drag made since loading reaches the
        // form before it is applied.
        form.rows = rows_in_list();
        // Applying the form can reorder the module's parents, so the worker check has to come
        // before it.
        check_worker_idle();
        (void)tq_mindist_form_apply(form, *working_tree, *module);
    }
    dg_panel_handler::apply_parameters();
}

tq_paramh_matope::tq_paramh_matope(tq_param_matope* owner, dg_param* owner_frame, dg_mod_gen* edited,
                                   dg_diagicon* owner_icon)
    : dg_panel_handler(owner, owner_frame, edited, owner_icon) {
    operation = dynamic_cast<wxRadioBox*>(owner->FindWindow(tq_measures_id_operation));
    if (!operation) valid = false;
}

void tq_paramh_matope::load_parameters() {
    dg_panel_handler::load_parameters();
    if (!working_tree || !valid) return;
    // The enum value serves directly as the button index, so its numbering has to match the order
    // in which the choices were added.
    operation->SetSelection(static_cast<int>(tq_matope_choice_of(*working_tree)));
}

void tq_paramh_matope::apply_parameters() {
    // Only index 1 means difference; index 0 and wxNOT_FOUND (-1) both give the sum.
    if (working_tree && valid)
        (void)tq_matope_apply_choice(
            operation->GetSelection() == 1 ? tq_matope_choice::difference : tq_matope_choice::sum, *working_tree);
    dg_panel_handler::apply_parameters();
}
