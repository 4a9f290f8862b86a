// What the modules that read a file of their own share (the base map, the
// data and the background image): the file parameter, a path either
// absolute or relative to a base folder, found again as a regular file;
// and the reader a compute runs, which the interface thread reaches for
// progress, status and stop requests while the read lasts.
//
// Failures: set_located_path changes nothing it cannot copy; the path
// resolution leaves its reasons as detail lines in the caller's record
// ("bad_path_specif", or "err_regular_file" then "err_file_info" naming
// the path) and answers null.
//
// Threads. tq_reader_in_use is set and cleared by the compute on the
// worker and read by any thread under its own lock, so a request never
// reaches a reader that was deleted.
#pragma once

#include <mutex>
#include <utility>

#include "base/io/path.h"
#include "base/system/object.h"
#include "base/system/work.h"
#include "base/text/error.h"

// Sets a module's path parameter from the caller's: a copy of path, absolute
// or relative to a copy of base. Nothing changes for a null path, a relative
// path without base, or a path that cannot be copied.
inline void set_located_path(kel_owned<kel_path>& module_path, bool& module_absolute, kel_owned<kel_path>& module_base,
                             const kel_path* path, bool absolute, const kel_path* base) {
    if (!path || (!absolute && !base)) return;
    kel_path* copy = kel_new_copy(path);
    if (!copy) return;
    module_path.reset(copy);
    module_absolute = absolute;
    if (!absolute) module_base.reset(kel_new_copy(base));
}

// The path handed on (the caller owns it) when it names a regular file;
// otherwise null, the path let go and the details "err_regular_file" and
// "err_file_info" naming it in the record.
[[nodiscard]] kel_path* regular_file_or_report(kel_owned<kel_path> path, kel_error& record);

// The file a module's path parameter names, as a new absolute path the
// caller owns: a copy of an absolute path, else the base folder with the
// relative path applied ("." ignored, ".." going up), which fails with
// "bad_path_specif" without a base or when it climbs above the root. Null
// also when the result is no regular file (regular_file_or_report).
[[nodiscard]] kel_path* tq_resolve_located_path(const kel_path* path, bool absolute, const kel_path* base,
                                                kel_error& record);

// The reader a module's compute is running, or none.
class tq_reader_in_use {
public:
    // Held for the length of one read: the reader is in use from the
    // construction to the destruction of the scope.
    class scope {
    public:
        scope(tq_reader_in_use& owner, kel_work* reader) : owner_(owner) { owner_.set(reader); }
        ~scope() { owner_.set(nullptr); }
        scope(const scope&) = delete;
        scope& operator=(const scope&) = delete;

    private:
        tq_reader_in_use& owner_;
    };

    // Passes a stop request (without waiting) to the reader, if one runs.
    void request_stop() {
        std::lock_guard<std::mutex> lock(lock_);
        if (reader_) reader_->request_stop(false);
    }
    // f(reader) under the lock, the reader null when none runs.
    template <class F>
    auto with_reader(F&& f) const {
        std::lock_guard<std::mutex> lock(lock_);
        return std::forward<F>(f)(static_cast<const kel_work*>(reader_));
    }

private:
    void set(kel_work* reader) {
        std::lock_guard<std::mutex> lock(lock_);
        reader_ = reader;
    }

    kel_work* reader_ = nullptr;
    mutable std::mutex lock_;
};
