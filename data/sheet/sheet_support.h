// Small helpers shared by the sheet's and the input matrix dialog's
// sources (the texts themselves go through widgets/wx_text.h).
#pragma once

#include <wx/string.h>

#include <string>

class kel_dt_holder;

namespace kel_sheet_support {

// The holder's name; empty when it has none.
wxString holder_name(const kel_dt_holder* holder);

}  // namespace kel_sheet_support
