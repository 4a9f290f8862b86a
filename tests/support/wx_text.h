// A toolkit text as the tests compare it: its UTF-8 bytes.
#pragma once

#include <wx/string.h>

#include <string>

namespace ostrel_test {

inline std::string text_of(const wxString& s) { return std::string(s.ToUTF8().data()); }

}  // namespace ostrel_test
