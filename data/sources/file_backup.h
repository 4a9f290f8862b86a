// The backup a write-back keeps of the file it replaces.
#pragma once

#include <string>

// "<name>.bak" beside the file named by its native text.
std::string kel_backup_name(const char* native_name);

// Makes "<name>.bak" hold the present contents of the file (a hard link
// where the file system allows it, else a copy), replacing an older backup
// only once the new one is complete. A symbolic link is followed: the
// backup holds the file it points to. False when no backup could be made;
// the file itself is never changed.
[[nodiscard]] bool kel_keep_backup(const char* native_name);
