/*
 * Asks the user for a name, writes the list there through export_vect_list_as_vxf and hands the
 * path over only after that succeeds.
 */
#include "mapfiles/export/vxf_export_dialog.h"

#include "base/io/path.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "geometry/screen/file_tool.h"
#include "mapfiles/export/vxf_export.h"

bool export_vect_list_as_vxf_with_dialog(kel_vect_list* list, kel_path** path) {
    if (!path) return false;
    *path = nullptr;
    kel_owned<kel_file_tool> tool = kel_make<kel_file_tool>();
    if (!tool) return false;
    tool->clear_filters();
    if (!tool->add_filter("filtool_ext_vxf")) return false;
    kel_path* chosen = tool->ask_save_path(kel_message_text("im_export_map"), nullptr);
    if (!chosen) return false;
    // The export changes its path's extension in place, so it works on a copy, not on the tool's
    // object.
    kel_owned<kel_path> copy = kel_make<kel_path>();
    if (!copy || !copy->assign(chosen)) return false;
    const kel_string* label = tool->chosen_label();
    const kel_string* vxf_label = kel_message_text("filtool_ext_vxf_name");
    // The label test comes first, so a choice under another filter writes nothing.
    if (!label || !vxf_label || !label->equals(vxf_label) || !export_vect_list_as_vxf(list, copy.get())) return false;
    *path = copy.release();
    return true;
}
