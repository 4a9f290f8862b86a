// What the windows of the input panels share: their built-in pictures,
// the message box they report with, the check that the diagram's worker
// is idle before a panel calls its module, and text conversions.
//
// GUI thread only.
#pragma once

#include <wx/bitmap.h>
#include <wx/string.h>

#include <string>

class dg_panel_handler;
class wxWindow;

// The built-in picture of a resource name ("datarrow1.png", "datarrow.png",
// "datarrow2.png", "datarrow3.png", and the tool-bar pictures
// "../../../../develres/Lib_img/TOOLBAR/layeradd.bmp" and "layerdel.bmp"
// under the same folder); an empty bitmap for any other name.
wxBitmap tq_input_picture(const char* name);
inline constexpr const char* tq_picture_layer_add = "../../../../develres/Lib_img/TOOLBAR/layeradd.bmp";
inline constexpr const char* tq_picture_layer_delete = "../../../../develres/Lib_img/TOOLBAR/layerdel.bmp";

// The catalogue text of the key in a centred box captioned "Message" with
// an OK button.
void tq_panel_message(wxWindow* parent, const char* key);
// The same box showing a text already made (UTF-8).
void tq_panel_message_text(wxWindow* parent, const std::string& text);
// Stops a test build when the handler's module may be computing (its
// diagram's worker is not idle); nothing without an icon.
void tq_check_worker_idle(const dg_panel_handler& handler);

inline wxString tq_wx(const std::string& text) { return wxString::FromUTF8(text.c_str()); }
inline std::string tq_utf8(const wxString& text) { return std::string(text.utf8_str().data()); }
