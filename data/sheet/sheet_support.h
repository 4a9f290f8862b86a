// Small helpers shared by the sheet's and the input matrix dialog's
// sources: texts between the library's strings and the toolkit's.
#pragma once

#include <wx/string.h>

#include <string>

class kel_dt_holder;
class kel_string;

namespace kel_sheet_support {

// The string's text (any charset) for the toolkit; empty for null.
wxString wx_of(const kel_string* text);
// The catalogue's text of the key; the key itself when it has none.
wxString catalogue_text(const char* key);
// The holder's name; empty when it has none.
wxString holder_name(const kel_dt_holder* holder);
std::string utf8_of(const wxString& text);

}  // namespace kel_sheet_support
