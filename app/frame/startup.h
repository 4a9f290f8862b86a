// The start-up steps that need no window: the user data folder named by
// "param.txt" and the defaults of the preferences. Each reads and writes
// only what it is given; the application object runs them in its order.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "base/io/files.h"
#include "base/system/object.h"

class kel_hash_table;
class kel_path;
class kel_prefman;

// The help-topic table: 60 topic keys (kel_string) to their pages
// (kel_path): program folder / language / "doc" / manual ("tq" or "tqref")
// / "doc" in French, "docuk" otherwise / page (an anchor stays on the
// page's name). Module topics are "module" + family code + type code. The
// map owns the table and the pages; a topic that could not be made is
// left out.
class tq_help_map {
public:
    tq_help_map(const kel_path* program_folder, const char* language);
    ~tq_help_map();
    tq_help_map(const tq_help_map&) = delete;
    tq_help_map& operator=(const tq_help_map&) = delete;

    const kel_hash_table* table() const { return table_.get(); }
    // The page of the topic; null when absent.
    const kel_path* page(const char* topic) const;
    std::uint32_t size() const;

private:
    void add_help_topic(const char* key, const char* manual, const char* page);

    const kel_path* program_folder_;
    std::string language_;
    kel_owned<kel_hash_table> table_;
    std::vector<kel_owned<kel_path>> pages_;
};

// The folder the first line of "param.txt" names, or empty when the file
// is missing or unreadable, the line is empty or the folder does not
// exist. The line loses its line end (LF or CR LF) and trailing blanks;
// it is a path with "\" or "/" between components, and a component
// written %NAME% becomes the value of the environment variable NAME (a
// variable that does not exist leaves the bare NAME). At most 4999
// characters of the line are read.
std::string tq_param_folder(const std::string& param_file, kel_fs::env_reader environment);

// The working folder and the defaults: "tq_prefpath", when absent, becomes
// the user folder followed by the catalogue text of "pref_dir_name", and
// that folder is made when missing (a failure to make it is not one of
// the failures below); then
// each absent key of the application gets its default (a stored value,
// false included, is never replaced), "tq_updatecheckdate" the local time
// of now. False when a value could not be written (the others are still
// tried).
[[nodiscard]] bool tq_write_default_preferences(kel_prefman* prefs, const kel_path* user_folder, std::time_t now);

// The working folder preference made the process's current folder and the
// file choosers' start folder when it names an existing absolute folder;
// nothing otherwise.
void tq_enter_working_folder(kel_prefman* prefs);
