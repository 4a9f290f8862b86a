/*
 * Copies one file over another through a temporary target, and uses such a copy to restore a
 * document from its backup when the user agrees. tq_check_backup finds out whether a question is
 * due, turns the answer into go on or stop, and removes the backup only after the replacer has
 * reported success.
 */
#include "app/document/backup.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "app/document/document_file.h"
#include "base/io/path.h"
#include "base/io/safe_write.h"
#include "base/system/object.h"
#include "base/text/error.h"

namespace {

// Blocks in which a backup is copied.
constexpr std::size_t copy_block = 100000;

}  // namespace

bool tq_replace_with_copy(kel_path* from, kel_path* to) {
    if (!from || !to) return false;
    const int source = ::open(from->get_native_text(), O_RDONLY | O_CLOEXEC);
    if (source < 0) return false;
    kel_safe_file target;
    bool ok = target.open(to->get_native_text());
    std::vector<unsigned char> block(copy_block);
    while (ok) {
        const ssize_t got = ::read(source, block.data(), block.size());
        // A signal can interrupt read before any byte arrives; the read is then repeated and not
        // counted as a failure.
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            // Zero is the end of the file and counts as success, a negative result is a read
            // error.
            ok = got == 0;
            break;
        }
        ok = target.write(block.data(), static_cast<std::size_t>(got));
    }
    ::close(source);
    if (!ok) {
        target.abandon();
        return false;
    }
    return target.commit();
}

bool tq_check_backup(kel_path* document, const std::function<tq_backup_answer()>& ask, kel_error* error,
                     const tq_file_replacer& replace) {
    if (!document || document->get_component_count() == 0) return true;
    kel_owned<kel_path> backup(tq_backup_path(document));
    if (!backup || !backup->is_file()) return true;
    // Without an ask function the answer is cancel, so the opening stops and both files stay as
    // they are.
    switch (ask ? ask() : tq_backup_answer::cancel) {
        case tq_backup_answer::no:
            return true;
        case tq_backup_answer::cancel:
            return false;
        case tq_backup_answer::yes:
            break;
    }
    if (!replace || !replace(backup.get(), document)) {
        if (error) error->add_error("tq_backup_not_restored", backup->get_native_text());
        return false;
    }
    // The document now holds the backup's bytes; a backup that stays is
    // only offered again.
    (void)backup->remove();
    return true;
}
