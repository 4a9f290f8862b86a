/*
 * Walks up from the parent, falling back to the window's own colour when no ancestor qualifies.
 */
#include "widgets/window_background.h"

#include <wx/window.h>

wxColour kel_wx_visible_background(const wxWindow* window) {
    if (!window) return *wxWHITE;
    for (const wxWindow* p = window->GetParent(); p; p = p->GetParent())
        if (p->UseBgCol() || p->IsTopLevel()) return p->GetBackgroundColour();
    return window->GetBackgroundColour();
}
