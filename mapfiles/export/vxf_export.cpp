/*
 * Puts the ".vxf" extension on the caller's path, lets the VXF writer fill a store opened there,
 * and reports success only if the store also closes well.
 */
#include "mapfiles/export/vxf_export.h"

#include "base/io/path.h"
#include "base/io/store.h"
#include "base/text/string.h"
#include "mapfiles/vxf/vxf_file.h"

bool export_vect_list_as_vxf(kel_vect_list* list, kel_path* path) {
    if (!list || !path || path->get_component_count() == 0) return false;
    // The caller's path keeps the new extension even when a later step fails.
    if (!path->replace_extension_text(".vxf", kel_charset_win)) return false;
    kel_owned<kel_vxf_file> writer = kel_make<kel_vxf_file>();
    kel_owned<kel_bstore> store = kel_make<kel_bstore>();
    if (!writer || !store || !store->open_write(path)) return false;
    if (!writer->write_layered_list(list, 1, store.get())) {
        store->abandon();
        return false;
    }
    return store->close();
}
