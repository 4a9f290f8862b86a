// The backup of a document: "<name>_backup.tq" beside "<name>.tq", written
// while the user works and offered back when the document is opened next
// (it survives only an abnormal end). Restoring never leaves the user with
// neither file: the backup is copied to a temporary file beside the
// document, which is renamed over the document; only then is the backup
// deleted. A copy that fails leaves both files as they were.
#pragma once

#include <functional>

class kel_error;
class kel_path;

enum class tq_backup_answer { yes, no, cancel };

// Puts a copy of `from` in the place of `to` through a temporary file
// renamed over it; false leaves `to` as it was.
using tq_file_replacer = std::function<bool(kel_path* from, kel_path* to)>;
[[nodiscard]] bool tq_replace_with_copy(kel_path* from, kel_path* to);

// The backup question before `document` opens. Without a path, or with no
// backup file, true at once (`ask` is not called). Otherwise `ask` answers
// the "tq_has_backup" question: Yes restores the backup (through
// `replace`) and deletes it; No changes nothing; Cancel gives false. A
// restore that fails gives false with "tq_backup_not_restored" (the
// backup's path) in the record, and both files stay.
[[nodiscard]] bool tq_check_backup(kel_path* document, const std::function<tq_backup_answer()>& ask, kel_error* error,
                                   const tq_file_replacer& replace = tq_replace_with_copy);
