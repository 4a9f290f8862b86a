// Messages shown over the window they are about.
//
// A message (a refusal, a question, a module's errors, a file that does not
// open) concerns a window: a document's frame, one of its panes, a
// parameter window, a dialog. It is shown over the nearest window on the
// walk up from that window that the user sees: the window's own top-level
// window when it is shown, else the window that top-level window was opened
// over, and so on. So a parameter window hidden while its module computes
// hands its messages to the frame of its document, never to another
// document's frame.
//
// The toolkit alone would not do this: given a hidden parent it puts a
// modal message over the active window or, without one, over the first
// frame of the program, which may belong to another document. When no
// window on the walk is shown (or none is given), the toolkit's choice
// stands.
//
// GUI thread only.
#pragma once

#include <wx/string.h>

class wxWindow;

// The shown top-level window a message about the window goes over; null
// when the walk finds none.
wxWindow* kel_wxwin_message_parent(wxWindow* about);

// The toolkit's message box (wxMessageBox: the text, the caption, its
// styles) over kel_wxwin_message_parent(about); its answer (wxYES, wxNO,
// wxOK, wxCANCEL).
int kel_wxwin_message_box(const wxString& text, const wxString& caption, long style, wxWindow* about);
