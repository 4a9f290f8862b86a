// A button of a window pressed as a click would press it: the button's own
// event, handled at once. The running test fails, naming the id, when the
// window has no such button.
#pragma once

#include <gtest/gtest.h>
#include <wx/event.h>
#include <wx/window.h>

namespace test_gui {

inline void press_button(wxWindow* window, int id) {
    wxWindow* button = window ? window->FindWindow(id) : nullptr;
    ASSERT_NE(button, nullptr) << "button " << id;
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
}

}  // namespace test_gui
