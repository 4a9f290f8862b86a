/*
 * Builds the label piece by piece in the caller's string, from two pointers that are null when the
 * record, its text or its characters are missing.
 */
#include "data/math/bw_label.h"

#include "base/text/string.h"
#include "geometry/objects/vect_object.h"

bool kel_bw_object_label(const kel_vect_object* object, kel_string& label) {
    label.clear();
    if (!object) return true;
    const kel_gid* id_record = object->get_id();
    const kel_gname* name_record = object->get_name();
    const kel_string* id = id_record && id_record->text && id_record->text->length() > 0 ? id_record->text : nullptr;
    const kel_string* name =
        name_record && name_record->text && name_record->text->length() > 0 ? name_record->text : nullptr;
    bool ok = true;
    if (name) ok = label.assign(name);
    // The call stands left of "&& ok", so later pieces are still tried after a failed one while
    // the result stays false.
    if (name && id) ok = label.append_text(" ( ", kel_charset_win) && ok;
    if (id) ok = label.append(id) && ok;
    if (name && id) ok = label.append_text(" )", kel_charset_win) && ok;
    return ok;
}
