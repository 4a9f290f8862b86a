#include "data/sheet/sheet_support.h"

#include "base/table_model/dt_holder.h"
#include "widgets/wx_text.h"

namespace kel_sheet_support {

wxString holder_name(const kel_dt_holder* holder) { return holder ? kel_wx_text(holder->get_name()) : wxString(); }

std::string utf8_of(const wxString& text) {
    const wxScopedCharBuffer buffer = text.utf8_str();
    return std::string(buffer.data(), buffer.length());
}

}  // namespace kel_sheet_support
