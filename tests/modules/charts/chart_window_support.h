// What the chart windows' tests share: a control found by id in a handler's
// panel, the ids of a window counted, the page a control stands on, and a
// spin or a button driven by the events the toolkit raises for them.
#pragma once

#include <wx/spinctrl.h>
#include <wx/window.h>

#include <map>

#include "tests/widgets/gui_support.h"

namespace chart_windows {

template <class T, class Handler>
T* control(Handler* h, int id) {
    return dynamic_cast<T*>(wxWindow::FindWindowById(id, h->panel));
}

// How many windows of each id stand under the window.
inline void count_ids(wxWindow* window, std::map<int, int>& counts) {
    for (wxWindow* child : window->GetChildren()) {
        ++counts[child->GetId()];
        count_ids(child, counts);
    }
}

// The page (a direct child of the page area) that holds the window.
template <class Handler>
int page_of(Handler* h, wxWindow* window) {
    while (window && window->GetParent() != h->page_area()) window = window->GetParent();
    return window ? window->GetId() : 0;
}

// The spin set as typed, and the events GTK raises for it.
template <class Handler>
void type_in_spin(Handler* h, int id, int typed) {
    auto* spin = control<wxSpinCtrl>(h, id);
    ASSERT_NE(spin, nullptr) << id;
    spin->SetValue(wxString::Format("%d", typed));
    wxCommandEvent text(wxEVT_TEXT, id);
    text.SetEventObject(spin);
    spin->GetEventHandler()->ProcessEvent(text);
    wxSpinEvent changed(wxEVT_SPINCTRL, id);
    changed.SetEventObject(spin);
    changed.SetPosition(typed);
    spin->GetEventHandler()->ProcessEvent(changed);
}

// A click on the button `id`, handled by the window at once.
inline void click(wxWindow* window, int id) {
    wxCommandEvent clicked(wxEVT_BUTTON, id);
    clicked.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(clicked);
}

}  // namespace chart_windows
