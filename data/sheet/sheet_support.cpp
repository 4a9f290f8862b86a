/*
 * Turns a holder's name into toolkit text, giving an empty text for a null holder.
 */
#include "data/sheet/sheet_support.h"

#include "base/table_model/dt_holder.h"
#include "geometry/screen/wx_text.h"

namespace kel_sheet_support {

wxString holder_name(const kel_dt_holder* holder) { return holder ? kel_wx_text(holder->get_name()) : wxString(); }

}  // namespace kel_sheet_support
