// A button of a window pressed as a click would press it: the button's own
// event, handled at once. The running test fails, naming the id, when the
// window has no such button. A list's row chosen the same way.
#pragma once

#include <gtest/gtest.h>
#include <wx/event.h>
#include <wx/listbox.h>
#include <wx/window.h>

namespace test_gui {

inline void press_button(wxWindow* window, int id) {
    wxWindow* button = window ? window->FindWindow(id) : nullptr;
    ASSERT_NE(button, nullptr) << "button " << id;
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
}

// Row `row` of the list chosen as a click chooses it: selected, then the
// list's own event handled at once.
inline void choose_list_row(wxListBox* list, int row) {
    list->SetSelection(row);
    wxCommandEvent selected(wxEVT_LISTBOX, list->GetId());
    selected.SetEventObject(list);
    selected.SetInt(row);
    list->GetEventHandler()->ProcessEvent(selected);
}

}  // namespace test_gui
