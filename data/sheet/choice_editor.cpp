/*
 * Puts the typed key into the box as its first text when free texts are allowed.
 */
#include "data/sheet/choice_editor.h"

#include <wx/combobox.h>

void kel_sheet_choice_editor::StartingKey(wxKeyEvent& event) {
    auto* box = dynamic_cast<wxComboBox*>(GetControl());
    const wxChar typed = event.GetUnicodeKey();
    // Codes below the space, such as Enter (13), are no text and are skipped.
    if (!box || !m_allowOthers || typed == WXK_NONE || typed < ' ') {
        event.Skip();
        return;
    }
    box->SetValue(wxString(typed));
    box->SetInsertionPointEnd();
}

wxGridCellEditor* kel_sheet_choice_editor::Clone() const {
    return new kel_sheet_choice_editor(m_choices, m_allowOthers);
}
