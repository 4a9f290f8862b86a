// Texts between the system's strings (32-bit units with a charset) and the
// toolkit's, for every window of the system. Nothing here fails: a null
// or unconvertible text gives the empty toolkit text.
#pragma once

#include <wx/string.h>

#include <string>

#include "base/system/object.h"

class kel_string;
class wxTextCtrl;

// The text as the toolkit shows it.
wxString kel_wx_text(const kel_string* text);
// The catalogue text of the key (the key itself when the catalogue has
// none).
wxString kel_wx_catalogue_text(const char* key);
// The toolkit text as 8-bit characters in charset 3 (Windows code page
// 1252); characters outside it become '?'.
std::string kel_wx_text_cp1252(const wxString& text);
// The toolkit text as UTF-8.
inline std::string kel_utf8_of(const wxString& text) { return text.utf8_string(); }
// The 8-bit text in charset 3 as the toolkit shows it.
wxString kel_wx_text_from_cp1252(const std::string& text);
// A number as the system writes it (kel_string::set_double), for a field;
// empty when it cannot be written.
wxString kel_wx_number_text(double value);
// A field's text as a new Unicode string: empty when the text cannot be
// kept, null only when memory runs out.
kel_owned<kel_string> kel_string_of_field(const wxTextCtrl* field);
