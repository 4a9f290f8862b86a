/*
 * Asks the user for an identifier and a name for a clicked point and passes the answer to the
 * view's action delegate. The caller sets point and view; run() then refills the controls and
 * shows the dialog modally, so one dialog can serve many points. Both confirming buttons go
 * through confirm(), which checks the input, copies it into the members and asks the delegate. The
 * code that ended the dialog tells run() whether the tool goes on.
 */
#include "view/map_view_dialogs/click_delegate.h"

#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "base/text/messages.h"
#include "geometry/screen/wx_text.h"
#include "geometry/screen/wxwin.h"
#include "view/map_view/map_view.h"

namespace {

// build_controls() finds the value controls again by these numbers, so no two controls in the
// dialog may share one.
constexpr int id_x_label = 4101, id_x_text = 4102, id_y_label = 4103, id_y_text = 4104;
constexpr int id_identifier_label = 4105, id_identifier = 4106, id_name_label = 4107, id_name = 4108;

wxString grouped(double value) {
    kel_string s;
    (void)s.set_double_grouped(value);
    return kel_wx_text(&s);
}

// An empty field or a failed conversion clears the target, so text from an earlier point does not
// stay behind.
void store(const wxString& from, kel_string& to) {
    if (from.empty() || !to.set_utf8(from.ToUTF8().data())) to.clear();
}

}  // namespace

kel_wxdom_click_delegate::kel_wxdom_click_delegate(wxWindow* parent, wxWindowID id, const wxString& title,
                                                   const wxPoint& position, const wxSize& size, long style) {
    // Command events from the controls stop at the dialog and do not climb to the handlers of its
    // parent window.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    Create(parent, id, title, position, size, style, "dialog");
    build_controls();
    GetSizer()->Fit(this);
    GetSizer()->SetSizeHints(this);
    Bind(wxEVT_BUTTON, &kel_wxdom_click_delegate::on_new_point, this, id_new_point);
    Bind(wxEVT_BUTTON, &kel_wxdom_click_delegate::on_ok, this, wxID_OK);
}

void kel_wxdom_click_delegate::build_controls() {
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto row = [this, column](int label_id, const char* label, wxWindow* value) {
        auto* line = new wxBoxSizer(wxHORIZONTAL);
        line->Add(new wxStaticText(this, label_id, label), 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);
        line->Add(value, 2, wxEXPAND | wxALL, 5);
        column->Add(line, 0, wxEXPAND);
    };
    row(id_x_label, "uid_wxdomcd_x_lab", new wxStaticText(this, id_x_text, wxString()));
    row(id_y_label, "uid_wxdomcd_y_lab", new wxStaticText(this, id_y_text, wxString()));
    row(id_identifier_label, "uid_wxdomcd_id_lab", new wxTextCtrl(this, id_identifier, wxString()));
    row(id_name_label, "uid_wxdomcd_name_lab", new wxTextCtrl(this, id_name, wxString()));
    column->AddSpacer(5);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, id_new_point, "uid_wxdomcd_new"), 0, wxALL, 5);
    buttons->AddSpacer(10);
    buttons->Add(new wxButton(this, wxID_OK, "&OK"), 0, wxALL, 5);
    buttons->Add(new wxButton(this, wxID_CANCEL, "&Cancel"), 0, wxALL, 5);
    column->Add(buttons, 0, wxALIGN_RIGHT);
    SetSizer(column);

    x_text = static_cast<wxStaticText*>(FindWindow(id_x_text));
    y_text = static_cast<wxStaticText*>(FindWindow(id_y_text));
    identifier_field = static_cast<wxTextCtrl*>(FindWindow(id_identifier));
    name_field = static_cast<wxTextCtrl*>(FindWindow(id_name));
    SetTitle(kel_wx_catalogue_text("uid_wxdomcd_title"));
    (void)kel_wxwin_translate_labels(this);
}

void kel_wxdom_click_delegate::run() {
    x_text->SetLabel(grouped(point.x));
    y_text->SetLabel(grouped(point.y));
    identifier_field->SetValue(wxString());
    name_field->SetValue(wxString());
    identifier_field->SetFocus();
    kel_wxwin_center_window(this, kel_wxwin_find_root_frame(view ? dynamic_cast<wxWindow*>(view) : GetParent()));
    const int result = ShowModal();
    if (result == id_new_point || !view) return;
    view->tell_delegate(kel_wxdom_event::point_dialog_closed);
    view->set_mouse_mode(mode_select);
}

bool kel_wxdom_click_delegate::check_input() {
    if (!identifier_field->GetValue().empty()) return true;
    const wxString text = kel_wx_catalogue_text("uid_wxdomcd_no_id");
    if (message_hook)
        message_hook(text);
    else
        wxMessageBox(text, "Message", wxOK | wxCENTRE, this);
    return false;
}

bool kel_wxdom_click_delegate::confirm() {
    if (!check_input()) return false;
    // The members are filled before accept_action() because the delegate reads them during that
    // call. After a refusal they keep the refused text until the next confirmation.
    store(identifier_field->GetValue(), identifier);
    store(name_field->GetValue(), name);
    // With no view or no delegate nobody can take the point, so the dialog stays open.
    if (!view || !view->action_delegate) return false;
    if (view->action_delegate->accept_action(view, mode_pick_point)) return true;
    identifier_field->SetFocus();
    return false;
}

void kel_wxdom_click_delegate::on_new_point(wxCommandEvent&) {
    if (confirm()) EndModal(id_new_point);
}

// On a refusal the event is not skipped, so the toolkit's OK handling does not run and the dialog
// stays open.
void kel_wxdom_click_delegate::on_ok(wxCommandEvent& event) {
    // Accepted: the toolkit's own OK handling ends the dialog.
    if (confirm()) event.Skip();
}
