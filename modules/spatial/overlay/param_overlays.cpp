/*
 * Builds three parameter panels and the handlers that move values between their controls and the
 * panel models. A panel's constructor creates its controls first, then a handler that looks them
 * up by window id, and finally loads the parameters into them. Loading runs the base handler, then
 * fills the controls from the model. Applying reads the controls back, has the model write them,
 * and ends with the base handler's own apply. A handler that misses a control clears its valid
 * flag, after which its load and apply leave the controls alone and only the base part runs.
 */
#include "modules/spatial/overlay/param_overlays.h"

#include <wx/checkbox.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <new>

#include "base/text/string.h"
#include "engine/gui/module_diagram.h"
#include "engine/gui/module_icon.h"
#include "engine/module/mod_gen.h"
#include "geometry/screen/wx_text.h"
#include "widgets/lists/listdrop.h"

// The label column is not expanded, so the two labels stay at their own height, centred beside the
// list, while the list takes the free width and height. The windows are children of the panel,
// which destroys them; the caller gets a plain pointer.
kel_listdrop* tq_add_role_list(wxWindow* panel, wxSizer* column, const char* first, const char* second, int height) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* labels = new wxBoxSizer(wxVERTICAL);
    labels->Add(new wxStaticText(panel, tq_overlay_id_first_label, kel_wx_catalogue_text(first)), 1, wxBOTTOM, 4);
    labels->Add(new wxStaticText(panel, tq_overlay_id_second_label, kel_wx_catalogue_text(second)), 1);
    row->Add(labels, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    auto* list = new kel_listdrop(panel, tq_overlay_id_inputs, wxDefaultPosition, wxSize(200, height));
    row->Add(list, 1, wxEXPAND);
    column->Add(row, 1, wxEXPAND | wxALL, 5);
    return list;
}

namespace {

// The order of the keys is the meaning of the selection: the first button is 0, the next 1. It has
// to match the values the model reads and writes, so a reordered key list would change what is
// stored.
wxRadioBox* add_radio(wxWindow* panel, wxSizer* column, int id, const wxString& label,
                      std::initializer_list<const char*> keys, long style) {
    wxArrayString choices;
    for (const char* key : keys) choices.Add(kel_wx_catalogue_text(key));
    auto* box = new wxRadioBox(panel, id, label, wxDefaultPosition, wxDefaultSize, choices, 0, style);
    column->Add(box, 0, wxEXPAND | wxALL, 5);
    return box;
}

}  // namespace

// ==================================================================== panels

tq_param_inclus::tq_param_inclus(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon) : dg_panel(frame, module, 0) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    (void)tq_add_role_list(this, column, "uid_tqinclus_container", "uid_tqinclus_content", 50);
    (void)add_radio(this, column, tq_overlay_id_operation, kel_wx_catalogue_text("uid_tqinclus_oper_choice"),
                    {"uid_tqinclus_inclusion", "uid_tqinclus_exclusion"}, wxRA_SPECIFY_COLS);
    column->Add(new wxStaticText(this, tq_overlay_id_partial_label, kel_wx_catalogue_text("uid_tqinclus_notfully_lab")),
                0, wxLEFT | wxRIGHT, 5);
    auto* partial = new wxCheckBox(this, tq_overlay_id_partial, kel_wx_catalogue_text("uid_tqinclus_notfully"),
                                   wxDefaultPosition, wxSize(-1, 40));
    partial->SetValue(false);
    column->Add(partial, 0, wxEXPAND | wxALL, 5);
    SetSizer(column);
    // Made after the controls, because the handler's constructor finds them by id and would mark
    // itself invalid without them. If the allocation fails the panel stays without a handler and
    // nothing is loaded.
    auto* made = new (std::nothrow) tq_paramh_inclus(this, frame, module, icon);
    handler.reset(made);
    if (made) made->load_parameters();
}

tq_param_inters::tq_param_inters(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon) : dg_panel(frame, module, 0) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    (void)tq_add_role_list(this, column, "uid_tqinters_operator_lab", "uid_tqinters_target_lab", 50);
    column->AddSpacer(10);
    // An empty item 200 wide and 0 high, which keeps the column at least that wide.
    column->Add(200, 0);
    SetSizer(column);
    // Loaded from here and not from the handler's constructor, so that the list has been found and
    // its dragging enabled before rows are shown.
    auto* made = new (std::nothrow) tq_paramh_inters(this, frame, module, icon);
    handler.reset(made);
    if (made) made->load_parameters();
}

tq_param_agreg::tq_param_agreg(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon) : dg_panel(frame, module, 0) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    // The caption stands in a text of its own, so the radio box below gets an empty label.
    column->Add(new wxStaticText(this, tq_overlay_id_choice_label, kel_wx_catalogue_text("uid_tqagreg_choice_lab")), 0,
                wxLEFT | wxRIGHT | wxTOP, 5);
    (void)add_radio(this, column, tq_overlay_id_choice, wxString(),
                    {"uid_tqagreg_sum", "uid_tqagreg_avg", "uid_tqagreg_cnt"}, wxRA_SPECIFY_COLS);
    SetSizer(column);
    auto* made = new (std::nothrow) tq_paramh_agreg(this, frame, module, icon);
    handler.reset(made);
    if (made) made->load_parameters();
}

// ==================================================================== handlers

tq_paramh_rows::tq_paramh_rows(dg_panel* owner, dg_param* owner_frame, dg_mod_gen* edited, dg_diagicon* owner_icon)
    : dg_panel_handler(owner, owner_frame, edited, owner_icon) {
    // A missing window and a window of another type both end as null here, and the handler is then
    // invalid.
    inputs = dynamic_cast<kel_listdrop*>(owner->FindWindow(tq_overlay_id_inputs));
    if (!inputs) {
        valid = false;
        return;
    }
    // Dragging rows is how the user changes the order that apply later gives to the parents.
    inputs->set_drag_enabled(true);
}

// Sets the item count before filling, so a second load replaces the rows of the first. List items
// count from 1 here, so rows[0] goes to item 1. The parent's pointer is kept as item data, and
// rows_in_list() reads it back as const.
void tq_paramh_rows::show_rows(const std::vector<tq_input_row>& rows) {
    inputs->set_item_count(static_cast<std::uint32_t>(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        kel_string label(rows[i].name.c_str());
        inputs->set_item(static_cast<std::uint32_t>(i + 1), &label, const_cast<kel_graph*>(rows[i].module));
    }
    inputs->refresh_items();
}

// Rebuilds the rows from top to bottom of the list. The text is asked for from 0 and the item data
// from 1, so item 1 pairs text 0 with data 1. The order is right only as long as a dragged row
// keeps its item data.
std::vector<tq_input_row> tq_paramh_rows::rows_in_list() const {
    std::vector<tq_input_row> rows;
    const auto n = static_cast<std::uint32_t>(inputs->GetItemCount());
    for (std::uint32_t i = 1; i <= n; ++i)
        rows.push_back(
            {inputs->GetItemText(long(i - 1)).utf8_string(), static_cast<const kel_graph*>(inputs->get_item_data(i))});
    return rows;
}

// Without an icon, or without a handler behind it, there is no diagram to ask and no check is
// made.
void tq_paramh_rows::check_worker_idle() const {
    if (icon)
        if (const dg_diagram_handler* h = icon->module_handler()) h->check_worker_idle();
}

tq_paramh_inclus::tq_paramh_inclus(tq_param_inclus* owner, dg_param* owner_frame, dg_mod_gen* edited,
                                   dg_diagicon* owner_icon)
    : tq_paramh_rows(owner, owner_frame, edited, owner_icon) {
    operation = dynamic_cast<wxRadioBox*>(owner->FindWindow(tq_overlay_id_operation));
    partial = dynamic_cast<wxCheckBox*>(owner->FindWindow(tq_overlay_id_partial));
    // Only ever cleared, so an invalid state left by the base constructor for a missing list is
    // kept.
    if (!operation || !partial) valid = false;
}

void tq_paramh_inclus::load_parameters() {
    dg_panel_handler::load_parameters();
    if (!working_tree || !module || !valid) return;
    // The model yields 0 or 1 for the operation, which are the two buttons of the radio box.
    tq_inclus_form_load(*working_tree, *module, form);
    partial->SetValue(form.partial);
    operation->SetSelection(form.operation);
    show_rows(form.rows);
}

void tq_paramh_inclus::apply_parameters() {
    if (working_tree && module && valid) {
        form.partial = partial->GetValue();
        form.operation = operation->GetSelection();
        form.rows = rows_in_list();
        // Has to come before the model's apply, which moves the parents.
        check_worker_idle();
        (void)tq_inclus_form_apply(form, *working_tree, *module);
    }
    dg_panel_handler::apply_parameters();
}

tq_paramh_inters::tq_paramh_inters(tq_param_inters* owner, dg_param* owner_frame, dg_mod_gen* edited,
                                   dg_diagicon* owner_icon)
    : tq_paramh_rows(owner, owner_frame, edited, owner_icon) {}

void tq_paramh_inters::load_parameters() {
    dg_panel_handler::load_parameters();
    // The working tree is not needed: the row order comes from the module's parents alone.
    if (!module || !valid) return;
    show_rows(tq_inters_rows(*module));
}

void tq_paramh_inters::apply_parameters() {
    if (module && valid) {
        // The order of the parents is all this panel edits, so it is checked and moved here and no
        // key is written.
        check_worker_idle();
        tq_inters_apply_rows(rows_in_list(), *module);
    }
    dg_panel_handler::apply_parameters();
}

// Derives from the plain handler because this panel has no input list.
tq_paramh_agreg::tq_paramh_agreg(tq_param_agreg* owner, dg_param* owner_frame, dg_mod_gen* edited,
                                 dg_diagicon* owner_icon)
    : dg_panel_handler(owner, owner_frame, edited, owner_icon) {
    choice = dynamic_cast<wxRadioBox*>(owner->FindWindow(tq_overlay_id_choice));
    if (!choice) valid = false;
}

void tq_paramh_agreg::load_parameters() {
    dg_panel_handler::load_parameters();
    if (!working_tree || !valid) return;
    choice->SetSelection(tq_agreg_choice(*working_tree));
}

void tq_paramh_agreg::apply_parameters() {
    // With no button selected wxWidgets answers -1, which the model stores as 0. No worker check
    // is needed for the parents, since none is moved.
    if (working_tree && valid) (void)tq_agreg_apply_choice(choice->GetSelection(), *working_tree);
    dg_panel_handler::apply_parameters();
}
