// The child window of an id under a parent, as the type the caller expects:
// null for id 0, for no such window, or for a window of another type.
#pragma once

#include <wx/window.h>

#include <cstdint>

template <class T>
T* kel_find_window(wxWindow* parent, std::int32_t id) {
    return id ? dynamic_cast<T*>(wxWindow::FindWindowById(id, parent)) : nullptr;
}
