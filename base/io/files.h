// Contact with the file system: tests and operations on single files and
// folders, and the process-wide folders found at start-up.
//
// Paths here are native UTF-8 texts ("/" separators). A path is absolute
// when it starts with "/"; the operations that refuse relative paths say
// so. Failures are reported by the result only.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kel_fs {

// Listing filters: 3 keeps every entry; otherwise bit 1 keeps regular
// files and bit 0 keeps folders.
inline constexpr std::uint8_t list_folders = 1;
inline constexpr std::uint8_t list_files = 2;
inline constexpr std::uint8_t list_all = 3;

bool is_absolute(const std::string& path);
// The path without its last component ("/a/b" -> "/a", "/a" -> "/"); empty
// when there is no component to remove.
std::string parent_of(const std::string& path);
// The last component of the path ("/a/b.txt" -> "b.txt").
std::string last_component(const std::string& path);
// folder + "/" + name, without doubling the separator.
std::string join(const std::string& folder, const std::string& name);

bool is_file(const std::string& path);
bool is_directory(const std::string& path);

// Full paths of the entries of an absolute folder, in the order the system
// gives them, without "." and "..", kept as the filter says. Nothing when
// the path is relative, not a folder or cannot be read.
[[nodiscard]] std::optional<std::vector<std::string>> list_directory(const std::string& folder, std::uint8_t filter);

// Relative or empty path: true, nothing done. A regular file is deleted;
// anything else is removed as a folder, which fails unless it is empty.
[[nodiscard]] bool remove(const std::string& path);

// Copies a regular file byte for byte into the destination, created or
// replaced. Copying a file onto itself (the same file reached through any
// name) is refused and leaves it untouched.
[[nodiscard]] bool copy_file(const std::string& from, const std::string& to);

// Modification time in seconds since 1970.
[[nodiscard]] bool get_modification_time(const std::string& path, std::int64_t* seconds);
// Sets the access and modification times of a regular file; false for a
// negative time.
[[nodiscard]] bool set_modification_time(const std::string& path, std::int64_t seconds);
[[nodiscard]] bool get_file_size(const std::string& path, std::uint64_t* size);

// Changes the current folder; false for a relative path or a non-folder.
[[nodiscard]] bool change_directory(const std::string& path);
// Changes to the parent of the path, under the same conditions.
[[nodiscard]] bool change_to_parent_directory(const std::string& path);
// Creates the folder and every missing parent. True when it exists after.
[[nodiscard]] bool create_directories(const std::string& path);
[[nodiscard]] std::optional<std::string> current_directory();

// The process-wide folders, built by init_folders from the program path
// and the user's XDG folders.
struct special_folders {
    std::string program_folder;
    std::string program_file_name;
    std::string user_folder;
    std::string cache_folder;
    std::string documents_folder;
    std::string desktop_folder;
    std::vector<std::string> font_folders;
};

// Builds the folders. True when the program path splits into an absolute
// folder and a file name. The user folder is the program folder until
// set_user_folder replaces it.
[[nodiscard]] bool init_folders(const char* program_path);
void cleanup_folders();

std::string program_folder();
std::string program_file_name();
std::string user_folder();
void set_user_folder(const std::string& folder);
std::string cache_folder();
std::string documents_folder();
std::string desktop_folder();

// The font folders. Users hold the lock while they read them.
std::recursive_mutex& font_folders_mutex();
const std::vector<std::string>& font_folders();
// Replaces the font folders (tests and the application's own settings).
void set_font_folders(std::vector<std::string> folders);

// Finders used by init_folders, exposed so they can be checked alone.
// `environment` returns a variable's value or null.
using env_reader = const char* (*)(const char* name);
std::string find_xdg_folder(const char* variable, const char* fallback_name, env_reader environment);
std::vector<std::string> find_font_folders(env_reader environment);

}  // namespace kel_fs

class kel_path;
class kel_table;

// Path start-up and shutdown, run by the library start-up: the process-wide
// folders from the program path (the first entry of the argument vector).
// True when the program path splits into an absolute folder and a name.
[[nodiscard]] bool kel_path_init(const char* program_path);
void kel_path_cleanup();

// New copies (caller owns) of the process-wide folders; null when one
// cannot be made.
[[nodiscard]] kel_path* kel_get_program_folder();
[[nodiscard]] kel_path* kel_get_user_folder();
[[nodiscard]] kel_path* kel_get_internet_cache_folder();
[[nodiscard]] kel_path* kel_get_documents_folder();
[[nodiscard]] kel_path* kel_get_desktop_folder();
// The user folder becomes a copy of the path (the application's data
// folder).
void kel_set_user_folder(kel_path* folder);
// The table of font folders itself (kel_path items), with its own mutex:
// lock it while reading.
kel_table* kel_get_font_folders();
// A new path (caller owns) of the current folder; null on failure.
[[nodiscard]] kel_path* kel_get_current_directory();
