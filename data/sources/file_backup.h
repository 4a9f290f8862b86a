// The backup a write-back keeps of the file it replaces, and the
// write-back in place both table files share.
#pragma once

#include <cstdint>
#include <string>

#include "base/io/path.h"
#include "base/system/object.h"
#include "base/text/error.h"

// "<name>.bak" beside the file named by its native text.
std::string kel_backup_name(const char* native_name);

// Makes "<name>.bak" hold the present contents of the file (a hard link
// where the file system allows it, else a copy), replacing an older backup
// only once the new one is complete. A symbolic link is followed: the
// backup holds the file it points to. False when no backup could be made;
// the file itself is never changed.
[[nodiscard]] bool kel_keep_backup(const char* native_name);

// Writes a table file back in place through a reader of its kind (File:
// kel_txt_file or kel_dbf_file, both in `charset`): the file is opened as
// the source, write (target, source) writes the merged table beside it,
// then the old file is kept as "<name>.bak" and the new one takes its
// place. The file is never truncated: on any failure it stays as it was.
// `report` (when given) receives the error not_readable_key when the file
// does not open, write_key when the new file cannot be made, else the
// messages of the write (ending with write_key when the table was written
// but could not take the file's place).
template <class File, class Write>
[[nodiscard]] bool kel_write_back_in_place(kel_path* file, std::int16_t charset, const char* not_readable_key,
                                           const char* write_key, kel_error* report, Write write) {
    if (!file) return false;
    kel_owned<File> source = kel_make<File>();
    kel_owned<File> target = kel_make<File>();
    if (!source || !target) return false;
    source->set_charset(charset);
    target->set_charset(charset);
    const char* name = file->get_native_text();
    const std::string native = name ? name : "";
    if (native.empty() || !source->open_read_file(native.c_str())) {
        if (report) report->add_error(not_readable_key);
        return false;
    }
    // The new file is written beside the old one and takes its place only
    // on close, so the source is read whole while it is written.
    if (!target->open_write_file(native.c_str())) {
        if (report) report->add_error(write_key);
        return false;
    }
    const bool written = write(*target, *source);
    // The source was only read; whether it was read whole is in `written`.
    (void)source->close();
    bool ok = written && kel_keep_backup(native.c_str());
    if (ok) {
        ok = target->close();
    } else {
        target->abandon();
    }
    if (!ok && written) target->add_error(write_key);
    if (report) report->merge(target.get(), nullptr);
    return ok;
}
