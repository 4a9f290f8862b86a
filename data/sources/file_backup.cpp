#include "data/sources/file_backup.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "base/io/safe_write.h"

std::string kel_backup_name(const char* native_name) { return std::string(native_name ? native_name : "") + ".bak"; }

namespace {

// Copies the bytes through a safe file, which itself replaces the old
// backup only when every byte is in.
bool copy_into(const char* from, const std::string& to) {
    const int in = ::open(from, O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    kel_safe_file out;
    bool ok = out.open(to.c_str());
    char buffer[65536];
    while (ok) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            ok = false;
            break;
        }
        ok = out.write(buffer, static_cast<std::size_t>(n));
    }
    ::close(in);
    if (!ok) {
        out.abandon();
        return false;
    }
    return out.commit();
}

}  // namespace

bool kel_keep_backup(const char* native_name) {
    if (!native_name || !*native_name) return false;
    const std::string backup = kel_backup_name(native_name);
    // A fresh name beside the backup, so that a backup already there stays
    // until the new one can take its place.
    const std::string fresh = backup + ".new";
    ::unlink(fresh.c_str());
    if (::linkat(AT_FDCWD, native_name, AT_FDCWD, fresh.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        const bool renamed = ::rename(fresh.c_str(), backup.c_str()) == 0;
        // When the backup already was this very file, rename leaves both
        // names in place.
        ::unlink(fresh.c_str());
        return renamed;
    }
    return copy_into(native_name, backup);
}
