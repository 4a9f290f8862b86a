/*
 * Builds the panel's controls and moves values between them and the module's working parameter
 * tree, with a tq_weight_form as the carrier. The panel only creates windows; its handler finds
 * them again by window id, so the controls must exist before the handler is made. Loading goes
 * from tree to form to controls, applying goes from controls to form to tree, and validation reads
 * the same form without touching the tree.
 */
#include "modules/spatial/sectors/param_weight.h"

#include <wx/checkbox.h>
#include <wx/msgdlg.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <initializer_list>
#include <new>

#include "geometry/screen/message_box.h"
#include "geometry/screen/wx_text.h"
#include "modules/spatial/sectors/mod_weight.h"

namespace {

void weight_say(wxWindow* over, const char* key) {
    kel_wxwin_message_box(kel_wx_catalogue_text(key), "Message", wxOK | wxCENTRE, over);
}

// The order of the keys fixes the meaning of the box: read_form passes on the position of the
// chosen entry as a plain number, so reordering a list changes what is stored.
wxRadioBox* weight_radio(wxWindow* panel, int id, const char* title, std::initializer_list<const char*> keys, int major,
                         long style) {
    wxArrayString choices;
    for (const char* key : keys) choices.Add(kel_wx_catalogue_text(key));
    return new wxRadioBox(panel, id, kel_wx_catalogue_text(title), wxDefaultPosition, wxDefaultSize, choices, major,
                          style);
}

}  // namespace

tq_param_weight::tq_param_weight(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon) : dg_panel(frame, module, 0) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    // Entry positions must follow the method numbers, since the form adds 801 to the position: the
    // third entry, position 2, is stored as 803.
    column->Add(weight_radio(this, tq_weight_id_method, "uid_tqweig_method",
                             {"uid_tqweig_extension_method", "uid_tqweig_balancing_method",
                              "uid_tqweig_exact_fast_method", "uid_tqweig_exhaustive_method"},
                             1, wxRA_SPECIFY_COLS),
                0, wxEXPAND | wxALL, 5);
    column->Add(new wxStaticText(this, tq_weight_id_warning, kel_wx_catalogue_text("uid_tqweig_exhaustive_method_lab"),
                                 wxDefaultPosition, wxSize(-1, 35)),
                0, wxEXPAND | wxLEFT | wxRIGHT, 5);
    column->Add(new wxCheckBox(this, tq_weight_id_islands, kel_wx_catalogue_text("uid_tqweig_island_process")), 0,
                wxALL, 5);
    auto* time_row = new wxBoxSizer(wxHORIZONTAL);
    time_row->Add(new wxStaticText(this, tq_weight_id_time_label, kel_wx_catalogue_text("uid_tqweig_time_lab")), 0,
                  wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    time_row->Add(new wxTextCtrl(this, tq_weight_id_time, wxEmptyString, wxDefaultPosition, wxSize(50, -1)));
    column->Add(time_row, 0, wxLEFT | wxRIGHT, 5);
    column->Add(new wxCheckBox(this, tq_weight_id_unlimited, kel_wx_catalogue_text("uid_tqweig_unlimited_time")), 0,
                wxALL, 5);
    // Positions 0, 1 and 2 stand for "output_id", "output_name" and "output_id_name" in the form.
    // Three columns put the choices in one row.
    column->Add(weight_radio(this, tq_weight_id_label, "uid_tqweig_output_group_lab",
                             {"uid_tqweig_output_id", "uid_tqweig_output_name", "uid_tqweig_output_id_name"}, 3,
                             wxRA_SPECIFY_COLS),
                0, wxEXPAND | wxALL, 5);
    column->Add(new wxStaticText(this, wxID_ANY, kel_wx_catalogue_text("uid_tqweig_result_lab")), 0, wxLEFT | wxRIGHT,
                5);
    auto* result = new wxTextCtrl(this, tq_weight_id_result, wxEmptyString, wxDefaultPosition, wxSize(260, 80),
                                  wxTE_MULTILINE | wxTE_READONLY | wxHSCROLL);
    result->SetMinSize(wxSize(260, 80));
    // The only item with a non-zero proportion, so it takes the extra height when the panel grows.
    column->Add(result, 1, wxEXPAND | wxALL, 5);
    SetSizer(column);
    Bind(wxEVT_CHECKBOX, &tq_param_weight::on_unlimited, this, tq_weight_id_unlimited);
    // Made last, because its constructor looks the controls up by id. The allocation may yield
    // null, and a handler that missed a control reports itself invalid; neither is loaded.
    auto* made = new (std::nothrow) tq_paramh_weight(this, frame, module, icon);
    handler.reset(made);
    if (made && made->valid) made->load_parameters();
}

// The cast gives null for an absent handler, so a click then does nothing.
void tq_param_weight::on_unlimited(wxCommandEvent&) {
    if (auto* h = dynamic_cast<tq_paramh_weight*>(handler.get()); h && h->valid) h->apply_time_rule();
}

tq_paramh_weight::tq_paramh_weight(tq_param_weight* owner, dg_param* owner_frame, dg_mod_gen* edited,
                                   dg_diagicon* owner_icon)
    : dg_panel_handler(owner, owner_frame, edited, owner_icon) {
    // Each cast gives null when the id is not found or belongs to another kind of control; the
    // test below catches all of these together.
    method = dynamic_cast<wxRadioBox*>(owner->FindWindow(tq_weight_id_method));
    islands = dynamic_cast<wxCheckBox*>(owner->FindWindow(tq_weight_id_islands));
    time = dynamic_cast<wxTextCtrl*>(owner->FindWindow(tq_weight_id_time));
    unlimited = dynamic_cast<wxCheckBox*>(owner->FindWindow(tq_weight_id_unlimited));
    label = dynamic_cast<wxRadioBox*>(owner->FindWindow(tq_weight_id_label));
    result = dynamic_cast<wxTextCtrl*>(owner->FindWindow(tq_weight_id_result));
    auto* limited = new (std::nothrow) dg_param_status(tq_weight_time_rule(false));
    if (!method || !islands || !time || !unlimited || !label || !result || !limited ||
        !dynamic_cast<tq_mod_weight*>(edited)) {
        // Not yet handed to add_status, so it is freed here; deleting null is harmless.
        delete limited;
        valid = false;
        return;
    }
    // The label and the field are switched together. Both ids are entered before the inverse is
    // made from this status.
    limited->add_enabled_id(tq_weight_id_time_label);
    limited->add_enabled_id(tq_weight_id_time);
    add_status(limited);
    if (dg_param_status* off = limited->make_inverse(tq_weight_time_rule(true))) add_status(off);
}

// Fills the controls from the working tree, which is tested only after the base class has loaded.
void tq_paramh_weight::load_parameters() {
    dg_panel_handler::load_parameters();
    if (!working_tree || !valid) return;
    // Starting from what the controls show keeps a choice the tree cannot supply: with a method of
    // 900 the radio box stays as it is.
    tq_weight_form form = read_form();
    tq_weight_form_load(*working_tree, module->is_done() && !module->has_failed(), form);
    method->SetSelection(form.method);
    islands->SetValue(form.islands);
    // ChangeValue sets the text without sending a text event, unlike SetValue.
    time->ChangeValue(wxString::FromUTF8(form.time.c_str()));
    unlimited->SetValue(form.unlimited);
    label->SetSelection(form.label);
    // Setting a check box from code sends no click event, so on_unlimited does not run and the
    // rule has to be applied here.
    apply_time_rule();
    if (form.time_stop) weight_say(panel, "time_stop");
    result->ChangeValue(wxString::FromUTF8(form.result.c_str()));
}

void tq_paramh_weight::apply_time_rule() { apply_status(tq_weight_time_rule(unlimited->GetValue())); }

// Leaves time_stop and result at their defaults, as neither is written back to the tree.
tq_weight_form tq_paramh_weight::read_form() const {
    tq_weight_form form;
    form.method = method->GetSelection();
    form.islands = islands->GetValue();
    form.time = time->GetValue().utf8_string();
    form.unlimited = unlimited->GetValue();
    form.label = label->GetSelection();
    return form;
}

void tq_paramh_weight::apply_parameters() {
    // Written before the base class applies, so that it finds the new values in the working tree.
    if (working_tree && valid) (void)tq_weight_form_apply(read_form(), *working_tree);
    dg_panel_handler::apply_parameters();
}

bool tq_paramh_weight::validate() {
    // An invalid handler may hold null control pointers, so nothing is read and the panel does not
    // block.
    if (!valid) return true;
    const std::vector<const char*> failed = tq_weight_form_check(read_form());
    for (const char* key : failed) weight_say(panel, key);
    return failed.empty();
}
