// Zip archives of folder trees.
//
// Entries are named by their path relative to the zipped folder, with "/"
// separators and no leading "/", in code page 437 (UTF-8 with the
// language-encoding flag when a name has a character code page 437 lacks).
// They are deflated at the default level and dated with their file's
// modification time; folders get no entry of their own.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace kel_zip {

// Keeps a top-level entry (a file or a sub-folder of the zipped folder) by
// its name; an empty function keeps everything.
using name_filter = std::function<bool(const std::string& name)>;

// Stores every file of `folder` into `archive`: a new archive when create
// is true, else added to the existing one. With recurse, sub-folders are
// stored too. Files whose names end with one of the excluded suffixes
// (case does not matter) are left out. A folder with nothing in it creates
// no archive. False on any failure, with a reason in *message when given;
// a file that cannot be read makes the whole operation fail, and a failure
// leaves an existing archive as it was.
[[nodiscard]] bool zip_folder(const std::string& folder, const std::string& archive, bool create, bool recurse,
                              const name_filter& top_level = {}, const std::vector<std::string>& excluded_suffixes = {},
                              std::string* message = nullptr);

// Extracts every file of `archive` below `destination`, replacing existing
// files (only once an entry was read whole and undamaged) and giving each
// the entry's date. Folder entries are skipped, and so are entries that
// cannot be placed (a file where a folder is needed). Names are resolved:
// "sub/../a.txt" is extracted as "a.txt". An archive holding a name that
// would land outside the destination (an absolute name, or ".." climbing
// above it) is refused as a whole before anything is written, and so is
// one whose files would go through a symbolic link found in the
// destination in place of a folder. A link in place of a file is replaced
// by the file; the file it names is left alone. False on failure, with a
// reason in *message when given.
[[nodiscard]] bool unzip(const std::string& archive, const std::string& destination, std::string* message = nullptr);

// Entry-name conversions between UTF-8 and code page 437, through the
// library's charset tables. to_cp437 fails when a character has no code
// page 437 form or the text is not UTF-8.
[[nodiscard]] bool utf8_to_cp437(const std::string& text, std::string* out);
std::string cp437_to_utf8(const std::string& text);

}  // namespace kel_zip
