// The text field that floats over an icon's label while the user renames
// it in place. The diagram's handler opens it on a label click; Enter
// hides it and the loss of focus commits the text through the icon's
// set_label (which asks can_rename again), Escape puts the label back
// first so that the commit finds no change. GUI thread only.
#pragma once

#include <wx/textctrl.h>

class kel_wxdiagicon;

class kel_wxdiagedit : public wxTextCtrl {
public:
    // A hidden, empty field named "text" on the parent; the owner window
    // is repainted after a rename.
    kel_wxdiagedit(wxWindow* parent, wxWindow* owner_window);

    void on_key_down(wxKeyEvent& event);
    void on_kill_focus(wxFocusEvent& event);

    wxWindow* owner_window = nullptr;
    kel_wxdiagicon* edited_icon = nullptr;  // null when no rename is under way

private:
    wxDECLARE_EVENT_TABLE();
};
