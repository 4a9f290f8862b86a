// Texts between the system's strings (32-bit units with a charset) and the
// toolkit's, for the windows of this folder. Nothing here fails: a null
// or unconvertible text gives the empty toolkit text.
#pragma once

#include <wx/string.h>

#include <string>

class kel_string;

// The text as the toolkit shows it.
wxString kel_wx_text(const kel_string* text);
// The catalogue text of the key (the key itself when the catalogue has
// none).
wxString kel_wx_catalogue_text(const char* key);
// The toolkit text as 8-bit characters in charset 3 (Windows code page
// 1252); characters outside it become '?'.
std::string kel_wx_text_cp1252(const wxString& text);
// The 8-bit text in charset 3 as the toolkit shows it.
wxString kel_wx_text_from_cp1252(const std::string& text);
