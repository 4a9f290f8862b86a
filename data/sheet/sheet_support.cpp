#include "data/sheet/sheet_support.h"

#include "base/table_model/dt_holder.h"
#include "base/text/messages.h"
#include "base/text/string.h"

namespace kel_sheet_support {

wxString wx_of(const kel_string* text) {
    if (!text) return wxString();
    const std::string utf8 = text->to_utf8();
    return wxString::FromUTF8(utf8.data(), utf8.size());
}

wxString catalogue_text(const char* key) {
    const kel_string* text = kel_message_text(key);
    return text ? wx_of(text) : wxString::FromUTF8(key);
}

wxString holder_name(const kel_dt_holder* holder) { return holder ? wx_of(holder->get_name()) : wxString(); }

std::string utf8_of(const wxString& text) {
    const wxScopedCharBuffer buffer = text.utf8_str();
    return std::string(buffer.data(), buffer.length());
}

}  // namespace kel_sheet_support
