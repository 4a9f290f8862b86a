/*
 * Converts between the system's strings and the toolkit's, through UTF-8 for Unicode text and
 * through one shared converter, built on first use, for 8-bit text.
 */
#include "geometry/screen/wx_text.h"

#include <wx/strconv.h>
#include <wx/textctrl.h>

#include "base/text/messages.h"
#include "base/text/string.h"

namespace {

wxCSConv& cp1252() {
    static wxCSConv conversion(wxFONTENCODING_CP1252);
    return conversion;
}

}  // namespace

wxString kel_wx_text(const kel_string* text) { return text ? wxString::FromUTF8(text->to_utf8()) : wxString(); }

wxString kel_wx_catalogue_text(const char* key) {
    const kel_string* text = kel_message_text(key);
    return text ? kel_wx_text(text) : wxString::FromUTF8(key ? key : "");
}

std::string kel_wx_text_cp1252(const wxString& text) {
    std::string out;
    out.reserve(text.length());
    for (wxUniChar c : text) {
        // Converting one character at a time lets an unconvertible one cost a single '?' instead
        // of the whole text.
        const wxString one(c);
        const wxCharBuffer bytes = one.mb_str(cp1252());
        out += (bytes.length() == 1) ? bytes.data()[0] : '?';
    }
    return out;
}

wxString kel_wx_text_from_cp1252(const std::string& text) { return wxString(text.c_str(), cp1252(), text.size()); }

wxString kel_wx_number_text(double value) {
    kel_string text;
    if (!text.set_double(value)) return wxString();
    return kel_wx_text(&text);
}

kel_owned<kel_string> kel_string_of_field(const wxTextCtrl* field) {
    kel_owned<kel_string> text = kel_make<kel_string>();
    // When the copy fails, the string is emptied, so the caller never sees half a text.
    if (text && !text->set_utf8(field->GetValue().utf8_str().data())) (void)text->set_length(0);
    return text;
}
