// The point dialog of the point tool: shows the world point the user
// clicked and asks an identifier and a name for a new point. It creates
// nothing itself: the view's action delegate is asked (accept_action with
// code 16) whether it takes the point, and reads point, identifier and name
// from the dialog while it is asked. Each view makes one in its constructor
// and keeps it hidden between uses.
//
// Buttons: "OK and add a new point" (4110) ends the dialog with 4110 and
// the tool goes on; OK ends it and, like Cancel and the close box, ends the
// tool (the delegate hears code 16, the view goes back to selection, the
// markers go). An empty identifier is refused with a message; a refusal by
// the delegate leaves the dialog open with the focus on the identifier.
#pragma once

#include <wx/dialog.h>

#include <functional>

#include "base/graphics/vector.h"
#include "base/text/string.h"

class kel_map_view;
class wxStaticText;
class wxTextCtrl;

class kel_wxdom_click_delegate : public wxDialog {
public:
    static constexpr int id_dialog = 4100;
    static constexpr int id_new_point = 4110;

    kel_wxdom_click_delegate(wxWindow* parent, wxWindowID id, const wxString& title,
                             const wxPoint& position = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                             long style = wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);

    // Shows point, empties the fields and runs the dialog modally; then,
    // unless it ended with 4110, tells the delegate (code 16) and ends the
    // tool.
    void run();
    // True when the input may be confirmed; an empty identifier is refused
    // with a message.
    virtual bool check_input();
    void on_new_point(wxCommandEvent& event);
    void on_ok(wxCommandEvent& event);

    wxStaticText* x_text = nullptr;
    wxStaticText* y_text = nullptr;
    wxTextCtrl* identifier_field = nullptr;
    wxTextCtrl* name_field = nullptr;
    kel_map_view* view = nullptr;  // not owned
    kel_vector point;
    kel_string identifier;
    kel_string name;
    // Where messages go; null: a message box.
    std::function<void(const wxString&)> message_hook;

private:
    void build_controls();
    // Steps shared by both confirming buttons; true when the delegate
    // accepted.
    bool confirm();
};
