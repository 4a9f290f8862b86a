/*
 * Lets the user edit an icon's label in a floating text field. Both closing keys only hide the
 * field and see that it loses focus; the kill-focus handler is the one place that writes the
 * label, so clicking elsewhere commits too.
 */
#include "engine/gui/diagram_edit.h"

#include "base/text/string.h"
#include "engine/gui/diagram_icon.h"

// clang-format off
wxBEGIN_EVENT_TABLE(kel_wxdiagedit, wxTextCtrl)
    EVT_KEY_DOWN(kel_wxdiagedit::on_key_down)
    EVT_KILL_FOCUS(kel_wxdiagedit::on_kill_focus)
wxEND_EVENT_TABLE()
    // clang-format on

    kel_wxdiagedit::kel_wxdiagedit(wxWindow* parent, wxWindow* owner)
    : wxTextCtrl(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "text"),
      owner_window(owner) {
    Hide();
}

void kel_wxdiagedit::on_key_down(wxKeyEvent& event) {
    const int code = event.GetKeyCode();
    if (code == WXK_RETURN || code == WXK_NUMPAD_ENTER) {
        Hide();
        // Hiding the field does not always move the focus away from it:
        // the commit then comes from the window taking the focus back.
        if (owner_window && FindFocus() == this) owner_window->SetFocus();
        return;
    }
    if (code == WXK_ESCAPE) {
        // Must come before Hide, since losing focus compares the field's text with the label.
        if (edited_icon && edited_icon->label) ChangeValue(wxString::FromUTF8(edited_icon->label->to_utf8()));
        Hide();
        if (owner_window && FindFocus() == this) owner_window->SetFocus();
        return;
    }
    // Skipping passes other keys on to the text control; without it typing would not reach the
    // field.
    event.Skip();
}

void kel_wxdiagedit::on_kill_focus(wxFocusEvent& event) {
    Hide();
    if (kel_wxdiagicon* icon = edited_icon) {
        kel_string text(GetValue().utf8_str().data(), kel_charset_win);
        if (icon->label && !icon->label->equals(&text)) {
            icon->set_label(&text, true);
            if (owner_window) owner_window->Refresh(false);
        }
    }
    ChangeValue(wxString());
    // With the icon forgotten, a further loss of focus commits nothing.
    edited_icon = nullptr;
    event.Skip();
}
