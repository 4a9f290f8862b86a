/*
 * Asks for a save path with a file tool made for the one question, and answers null for a
 * cancelled choice as for a failure.
 */
#include "app/document/save_dialog.h"

#include "base/io/path.h"
#include "base/text/string.h"
#include "catalogue/local.h"
#include "geometry/screen/file_tool.h"

kel_owned<kel_path> tq_ask_save_path(const char* filter_key, const char* title_key, wxWindow* parent) {
    kel_owned<kel_file_tool> tool = kel_make<kel_file_tool>();
    if (!tool || !filter_key) return nullptr;
    tool->clear_filters();
    if (!tool->add_filter(filter_key)) return nullptr;
    kel_local* catalogue = kel_local::current.load();
    const kel_string* title = title_key && catalogue ? catalogue->get_text(title_key) : nullptr;
    kel_path* chosen = tool->ask_save_path(title, parent);
    if (!chosen) return nullptr;
    // The choice is copied because the tool is a local object, gone when this returns.
    kel_owned<kel_path> copy = kel_make<kel_path>();
    if (!copy || !copy->assign(chosen)) return nullptr;
    return copy;
}
