/*
 * Finds the window a message belongs over by climbing from owner to owner, and shows the toolkit's
 * message box there.
 */
#include "geometry/screen/message_box.h"

#include <wx/msgdlg.h>
#include <wx/toplevel.h>

wxWindow* kel_wxwin_message_parent(wxWindow* about) {
    for (wxWindow* window = about; window;) {
        wxWindow* top = wxGetTopLevelParent(window);
        if (!top) return nullptr;
        // A window being destroyed is passed over even while still visible.
        if (!top->IsBeingDeleted() && top->IsShownOnScreen()) return top;
        // A hidden window: the one it was opened over.
        window = top->GetParent();
    }
    return nullptr;
}

int kel_wxwin_message_box(const wxString& text, const wxString& caption, long style, wxWindow* about) {
    return wxMessageBox(text, caption, style, kel_wxwin_message_parent(about));
}
