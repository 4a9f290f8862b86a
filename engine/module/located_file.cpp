/*
 * Resolves a path to an owned absolute or base-relative one, then hands it to a shared check that
 * releases it to the caller or deletes it.
 */
#include "engine/module/located_file.h"

#include <string>

kel_path* regular_file_or_report(kel_owned<kel_path> path, kel_error& record) {
    // Null passes through without a detail line, so an absolute path that could not be copied
    // yields null with nothing recorded here.
    if (!path || path->is_file()) return path.release();
    const char* text = path->get_native_text();
    const std::string shown = text ? text : "";
    record.add_detail_line("err_regular_file", shown.c_str());
    record.add_detail_line("err_file_info", shown.c_str());
    return nullptr;
}

kel_path* tq_resolve_located_path(const kel_path* path, bool absolute, const kel_path* base, kel_error& record) {
    kel_owned<kel_path> p;
    if (absolute) {
        p.reset(kel_new_copy(path));
    } else {
        // A null relative path fails like a missing base.
        p.reset(base && path ? base->resolve(path) : nullptr);
        if (!p) {
            record.add_detail_line("bad_path_specif");
            return nullptr;
        }
    }
    return regular_file_or_report(std::move(p), record);
}
