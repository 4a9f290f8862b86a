// The question where a document or a sheet's text is saved: the file
// tool's save selector offering one file type, whose extension (".tq" for
// documents, ".txt" for sheet texts) is put on the name the user typed
// before the tool asks whether an existing file may be replaced, so that a
// file of the final name is never overwritten unasked. GUI thread only.
#pragma once

#include "base/system/object.h"

class kel_path;
class wxWindow;

// The file types offered.
inline constexpr const char* tq_document_filter = "filtool_ext_tq";
inline constexpr const char* tq_sheet_text_filter = "filtool_ext_txt";

// A new path (caller owns) chosen in the save selector of the file type
// `filter_key`, titled with the catalogue text of `title_key` (may be
// null); null when the user cancelled or the tool could not be made.
[[nodiscard]] kel_owned<kel_path> tq_ask_save_path(const char* filter_key, const char* title_key, wxWindow* parent);
