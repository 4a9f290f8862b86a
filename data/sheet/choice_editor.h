// The editor of a qualitative cell: a combo box over the class labels.
// With open classes the box is editable, and the key that starts the edit
// is its first character (the toolkit's choice editor drops it, so a typed
// "medium" would become "edium"); with closed classes it offers the labels
// alone. Interface thread only.
#pragma once

#include <wx/grid.h>

class kel_sheet_choice_editor : public wxGridCellChoiceEditor {
public:
    kel_sheet_choice_editor(const wxArrayString& choices, bool allow_others)
        : wxGridCellChoiceEditor(choices, allow_others) {}

    void StartingKey(wxKeyEvent& event) override;
    wxGridCellEditor* Clone() const override;
};
