// Small helpers shared by the sheet's and the input matrix dialog's
// sources (the texts themselves go through widgets/wx_text.h).
#pragma once

#include <wx/string.h>

#include <string>

class kel_dt_holder;

namespace kel_sheet_support {

// The holder's name; empty when it has none.
wxString holder_name(const kel_dt_holder* holder);
// The toolkit text as UTF-8, as the cells keep their texts.
std::string utf8_of(const wxString& text);

}  // namespace kel_sheet_support
