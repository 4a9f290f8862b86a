/*
 * Builds the panel for the colour number and the neighbour rule, and shows the statistics of the
 * last run. The panel creates the controls, and its handler finds them again by id and moves
 * values between them, the form and the working tree. Loading goes from tree to form to controls,
 * and applying takes the opposite way. The handler therefore has to be made after the controls,
 * and a missing control turns it invalid, which makes the reading and writing methods leave the
 * controls alone.
 */
#include "modules/operations/color/param_color.h"

#include <wx/checkbox.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <new>

#include "base/tree/data_tree.h"
#include "engine/module/mod_gen.h"
#include "geometry/screen/message_box.h"
#include "geometry/screen/wx_text.h"

// ==================================================================== panel

tq_param_color::tq_param_color(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon) : dg_panel(frame, module, 0) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, tq_color_id_number_label, kel_wx_catalogue_text("uid_tqcol_nb_lab")), 0,
             wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    row->Add(new wxTextCtrl(this, tq_color_id_number, wxString(), wxDefaultPosition, wxSize(60, -1)), 0);
    column->Add(row, 0, wxALL, 5);
    auto* one_point = new wxCheckBox(this, tq_color_id_one_point, kel_wx_catalogue_text("uid_tqcol_one_point"));
    one_point->SetValue(false);
    column->Add(one_point, 0, wxLEFT | wxRIGHT | wxBOTTOM, 5);
    column->Add(new wxStaticText(this, tq_color_id_result_label, kel_wx_catalogue_text("uid_tqcol_result_lab")), 0,
                wxLEFT | wxRIGHT, 5);
    // The only item with a proportion above 0, so it takes the spare height when the panel grows.
    column->Add(new wxTextCtrl(this, tq_color_id_statistics, wxString(), wxDefaultPosition, wxSize(280, 160),
                               wxTE_MULTILINE | wxTE_READONLY),
                1, wxEXPAND | wxALL, 5);
    SetSizer(column);
    // With nothrow a failed allocation gives null, so the panel then stands without a handler and
    // its controls keep their initial state.
    auto* made = new (std::nothrow) tq_paramh_color(this, frame, module, icon);
    handler.reset(made);
    if (made) made->load_parameters();
}

// ==================================================================== handler

tq_paramh_color::tq_paramh_color(tq_param_color* owner, dg_param* owner_frame, dg_mod_gen* edited,
                                 dg_diagicon* owner_icon)
    : dg_panel_handler(owner, owner_frame, edited, owner_icon) {
    number_field = dynamic_cast<wxTextCtrl*>(owner->FindWindow(tq_color_id_number));
    one_point_box = dynamic_cast<wxCheckBox*>(owner->FindWindow(tq_color_id_one_point));
    statistics_field = dynamic_cast<wxTextCtrl*>(owner->FindWindow(tq_color_id_statistics));
    // The methods that read the controls rely on this flag instead of testing each pointer.
    if (!number_field || !one_point_box || !statistics_field) valid = false;
}

void tq_paramh_color::read_controls() {
    form.colour_text = number_field->GetValue().utf8_string();
    form.one_point = one_point_box->GetValue();
}

void tq_paramh_color::load_parameters() {
    dg_panel_handler::load_parameters();
    if (!working_tree || !valid) return;
    // A module that has not run, or whose run failed, has no statistics to show.
    const bool succeeded = module && module->is_done() && !module->has_failed();
    tq_color_form_load(*working_tree, succeeded, form);
    // ChangeValue, unlike SetValue, sends no text event, so filling the field does not look like
    // typing by the user.
    number_field->ChangeValue(wxString::FromUTF8(form.colour_text));
    one_point_box->SetValue(form.one_point);
    if (succeeded) show_results();
}

void tq_paramh_color::show_results() {
    if (!working_tree || !statistics_field) return;
    form.statistics = tq_color_statistics_text(working_tree->find_child_named("color_tree"));
    statistics_field->ChangeValue(wxString::FromUTF8(form.statistics));
}

void tq_paramh_color::apply_parameters() {
    if (working_tree && valid) {
        // The form goes into the working tree before the base method is called, so that the base
        // works with the new values.
        read_controls();
        (void)tq_color_form_apply(form, *working_tree);
    }
    dg_panel_handler::apply_parameters();
}

bool tq_paramh_color::validate() {
    // With a control missing, read_controls would follow a null pointer. Answering true lets the
    // window go on, as nothing can be checked.
    if (!valid) return true;
    read_controls();
    // The result is the catalogue key of the message, or null when the form is acceptable.
    const char* problem = tq_color_form_problem(form);
    if (!problem) return true;
    const wxString text = kel_wx_catalogue_text(problem);
    if (message_hook)
        message_hook(text);
    else
        kel_wxwin_message_box(text, "Message", wxOK | wxCENTRE, frame);
    return false;
}
