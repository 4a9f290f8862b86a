/*
 * Supplies the library's file system operations in two layers: kel_fs works on native path strings
 * with POSIX calls, and the kel_path members convert their path and pass it on. It also holds the
 * special folders of the process, which init_folders finds from the executable, the environment
 * and fontconfig. Font folders are kept twice, as strings and as a table of kel_path objects, and
 * set_font_folders renews both. kel_path_init has to run before the folder getters have anything
 * to give; kel_path_cleanup releases the table and clears the folders.
 */
#include "base/io/files.h"

#include "base/charsets/utf8_text.h"
#include "base/containers/hash_table.h"
#include "base/containers/table.h"
#include "base/containers/typed_array.h"
#include "base/io/path.h"
#include "base/io/safe_write.h"
#include "base/io/zip.h"
#include "base/system/date.h"
#include "base/text/string.h"

#include <dirent.h>
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>

namespace {
// The font folder table handed to the font catalogue, in step with the
// folder list; created by path start-up.
kel_table* font_folder_table = nullptr;
// Declared ahead because set_font_folders needs it before the kel_path helpers are defined.
bool fill_font_folder_table(const std::vector<std::string>& folders);
}  // namespace

namespace kel_fs {

namespace {

constexpr std::size_t copy_block = 100000;

// Follows symbolic links, so the callers see the type, size and times of the target; a dangling
// link counts as missing.
bool stat_path(const std::string& path, struct stat* info) { return !path.empty() && ::stat(path.c_str(), info) == 0; }

struct file_closer {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};
using file_ptr = std::unique_ptr<std::FILE, file_closer>;

}  // namespace

bool is_absolute(const std::string& path) { return !path.empty() && path[0] == '/'; }

// Trailing slashes do not count: "/a/b/" gives "/a" and "/a" gives "/". The root itself and a name
// without a slash have no parent and give an empty string, which callers use to stop climbing.
std::string parent_of(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    std::size_t slash = p.rfind('/');
    if (slash == std::string::npos) return {};
    if (slash == 0) return p.size() > 1 ? "/" : "";
    return p.substr(0, slash);
}

// "/a/b/" gives "b", a bare name gives itself and "/" gives an empty string.
std::string last_component(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    std::size_t slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

// An empty folder adds no slash, since that would turn a relative name into an absolute one.
std::string join(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

bool is_file(const std::string& path) {
    struct stat info;
    return stat_path(path, &info) && S_ISREG(info.st_mode);
}

bool is_directory(const std::string& path) {
    struct stat info;
    return stat_path(path, &info) && S_ISDIR(info.st_mode);
}

// The entries come back as full paths in the order the system delivers them, not sorted. An empty
// vector means that nothing matched; nullopt means that the folder could not be read to its end.
std::optional<std::vector<std::string>> list_directory(const std::string& folder, std::uint8_t filter) {
    if (!is_absolute(folder) || !is_directory(folder)) return std::nullopt;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return std::nullopt;
    std::vector<std::string> result;
    errno = 0;
    while (dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        std::string path = join(folder, entry->d_name);
        // With list_all no entry is examined, so dangling links and devices are listed too. With
        // another filter an entry that is neither a regular file nor a folder, or cannot be
        // examined, is left out.
        bool keep = filter == list_all;
        if (!keep) {
            struct stat info;
            if (stat_path(path, &info)) {
                if (S_ISREG(info.st_mode))
                    keep = (filter & list_files) != 0;
                else if (S_ISDIR(info.st_mode))
                    keep = (filter & list_folders) != 0;
            }
        }
        if (keep) result.push_back(std::move(path));
        // readdir returns null both at the end and on an error, and errno alone tells them apart.
        // It is cleared before each call because the work on the previous entry may have set it.
        errno = 0;
    }
    // Taken before closedir, which may change errno.
    bool failed = errno != 0;
    ::closedir(dir);
    if (failed) return std::nullopt;
    return result;
}

// A path that is not absolute is left alone and answers true. A folder goes only when it is empty,
// as rmdir demands; a missing path also ends in rmdir and gives false.
bool remove(const std::string& path) {
    if (!is_absolute(path)) return true;
    struct stat info;
    // lstat looks at a symbolic link itself, so a link to a folder is unlinked and the folder
    // behind it stays.
    if (::lstat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) return ::unlink(path.c_str()) == 0;
    return ::rmdir(path.c_str()) == 0;
}

bool copy_file(const std::string& from, const std::string& to) {
    struct stat source;
    if (!stat_path(from, &source) || !S_ISREG(source.st_mode)) return false;
    // Opening the destination for writing would empty the source when both
    // names reach the same file.
    struct stat target;
    // Device and inode together identify a file, so this also catches hard links and symbolic
    // links to the source, which a comparison of names would miss.
    if (stat_path(to, &target) && target.st_dev == source.st_dev && target.st_ino == source.st_ino) return false;
    file_ptr in(std::fopen(from.c_str(), "rb"));
    if (!in) return false;
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[copy_block]);
    if (!buffer) return false;
    // The copy goes to a temporary file beside the destination, which
    // replaces it only once every byte is written: a failed copy leaves
    // the old destination as it was.
    kel_safe_file out;
    if (!out.open(to.c_str())) return false;
    bool ok = true;
    for (;;) {
        std::size_t n = std::fread(buffer.get(), 1, copy_block, in.get());
        if (n > 0 && !out.write(buffer.get(), n)) {
            ok = false;
            break;
        }
        // A short block means the end of the file or a read error, and ferror tells which. A file
        // of 200,000 bytes gives two full blocks and ends with a third read of 0 bytes.
        if (n < copy_block) {
            if (std::ferror(in.get())) ok = false;
            break;
        }
    }
    if (!ok) {
        out.abandon();
        return false;
    }
    return out.commit();
}

bool get_modification_time(const std::string& path, std::int64_t* seconds) {
    struct stat info;
    if (!stat_path(path, &info)) return false;
    *seconds = static_cast<std::int64_t>(info.st_mtime);
    return true;
}

bool set_modification_time(const std::string& path, std::int64_t seconds) {
    if (seconds < 0 || !is_file(path)) return false;
    struct timespec times[2];
    times[0].tv_sec = static_cast<time_t>(seconds);
    times[0].tv_nsec = 0;
    // The access time gets the same value as the modification time. Folders and times before 1970
    // were refused above.
    times[1] = times[0];
    return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

bool get_file_size(const std::string& path, std::uint64_t* size) {
    struct stat info;
    if (!stat_path(path, &info) || !S_ISREG(info.st_mode)) return false;
    *size = static_cast<std::uint64_t>(info.st_size);
    return true;
}

// The current directory belongs to the whole process, so this changes the meaning of relative
// names in all threads.
bool change_directory(const std::string& path) {
    if (!is_absolute(path) || !is_directory(path)) return false;
    return ::chdir(path.c_str()) == 0;
}

// A relative path has a relative parent or none, and either way the call fails; so does the root.
bool change_to_parent_directory(const std::string& path) {
    std::string parent = parent_of(path);
    if (parent.empty()) return false;
    return change_directory(parent);
}

bool create_directories(const std::string& path) {
    if (path.empty()) return false;
    if (is_directory(path)) return true;
    std::string parent = parent_of(path);
    // Missing parents are made first. For "/a/b/c" with just "/a" present, the call for "/a/b"
    // finds its parent and creates the folder, then "c" is created in it. Folders already made
    // stay when a later step fails.
    if (!parent.empty() && parent != "/" && !create_directories(parent)) return false;
    if (::mkdir(path.c_str(), 0777) == 0) return true;
    // Another process may have made it meanwhile.
    return errno == EEXIST && is_directory(path);
}

std::optional<std::string> current_directory() {
    // With a null buffer and size 0 the C library allocates as much as the path needs, and that
    // memory must go back through free.
    std::unique_ptr<char, decltype(&std::free)> text(::getcwd(nullptr, 0), &std::free);
    if (!text) return std::nullopt;
    return std::string(text.get());
}

// ---------------------------------------------------------------- folders

namespace {

// The recursive mutex guards font_folders, and the one from state_mutex guards the other fields.
// Code that replaces the whole struct takes both, state_mutex first; taking them in the opposite
// order elsewhere could deadlock. Being recursive, the fonts mutex lets a thread that already
// holds it call set_font_folders.
struct folder_state {
    std::recursive_mutex fonts_mutex;
    special_folders folders;
};

folder_state& state() {
    // Created at first use, so it is ready even for code that runs during static initialisation.
    static folder_state s;
    return s;
}

std::mutex& state_mutex() {
    static std::mutex m;
    return m;
}

// The value of KEY="..." in the user's user-dirs.dirs, $HOME expanded.
std::string read_user_dirs(const char* key, env_reader environment) {
    const char* home = environment("HOME");
    const char* config = environment("XDG_CONFIG_HOME");
    std::string file;
    if (config && *config)
        file = join(config, "user-dirs.dirs");
    else if (home && *home)
        file = join(join(home, ".config"), "user-dirs.dirs");
    else
        return {};
    std::ifstream in(file);
    std::string line;
    std::string prefix = std::string(key) + "=";
    while (std::getline(in, line)) {
        // The key must stand at the very start of the line, which also passes over commented
        // lines. The first line that matches decides, even when its value turns out unusable.
        if (line.rfind(prefix, 0) != 0) continue;
        std::string value = line.substr(prefix.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        // With HOME set to "/home/me", the value "$HOME/Papers" becomes "/home/me/Papers"; 5 is
        // the length of "$HOME". Without HOME the entry cannot be resolved and counts as not
        // configured.
        if (value.rfind("$HOME", 0) == 0) {
            if (!home || !*home) return {};
            value = std::string(home) + value.substr(5);
        }
        return is_absolute(value) ? value : std::string();
    }
    return {};
}

const char* real_environment(const char* name) { return std::getenv(name); }

std::string executable_path() {
    std::string buffer(4096, '\0');
    for (;;) {
        ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return {};
        // readlink cuts a long path without a warning and adds no NUL. A result that fills the
        // buffer may therefore be cut, and is read again with twice the room.
        if (static_cast<std::size_t>(n) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(n));
            return buffer;
        }
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace

// Tries the environment variable, the user's configuration file, the named folder in the home
// folder and at last the home folder itself. Only the third is checked for existence. The result
// is empty when none of them gives an absolute path, and init_folders then falls back to the
// program path. The reader is a parameter, so the lookup does not depend on the real environment.
std::string find_xdg_folder(const char* variable, const char* fallback_name, env_reader environment) {
    const char* direct = environment(variable);
    if (direct && is_absolute(direct)) return direct;
    std::string configured = read_user_dirs(variable, environment);
    if (!configured.empty()) return configured;
    const char* home = environment("HOME");
    if (!home || !is_absolute(home)) return {};
    std::string guess = join(home, fallback_name);
    if (is_directory(guess)) return guess;
    return home;
}

std::vector<std::string> find_font_folders(env_reader environment) {
    std::vector<std::string> candidates;
    // The configuration is loaded for this call and owned by it, so it must be destroyed; the
    // names are copied into strings before that.
    if (FcConfig* config = FcInitLoadConfig()) {
        if (FcStrList* list = FcConfigGetFontDirs(config)) {
            while (FcChar8* dir = FcStrListNext(list)) candidates.emplace_back(reinterpret_cast<const char*>(dir));
            FcStrListDone(list);
        }
        FcConfigDestroy(config);
    }
    // Used when fontconfig gives no folder at all: the usual system folders, then the user's own.
    if (candidates.empty()) {
        candidates = {"/usr/share/fonts", "/usr/local/share/fonts"};
        const char* data = environment("XDG_DATA_HOME");
        const char* home = environment("HOME");
        if (data && is_absolute(data))
            candidates.push_back(join(data, "fonts"));
        else if (home && is_absolute(home))
            candidates.push_back(join(join(join(home, ".local"), "share"), "fonts"));
        if (home && is_absolute(home)) candidates.push_back(join(home, ".fonts"));
    }
    // Keep existing folders, once, and drop those inside another one: the
    // scan enters sub-folders itself.
    std::vector<std::string> folders;
    // The slashes must go before the comparison, or "/usr/share/fonts/" and "/usr/share/fonts"
    // would pass for two folders.
    for (std::string& c : candidates) {
        while (c.size() > 1 && c.back() == '/') c.pop_back();
        if (!is_absolute(c) || !is_directory(c)) continue;
        if (std::find(folders.begin(), folders.end(), c) == folders.end()) folders.push_back(c);
    }
    std::vector<std::string> result;
    for (const std::string& f : folders) {
        // The character after the shared start must be a slash: "/usr/share/fonts/x" lies inside
        // "/usr/share/fonts", but "/usr/share/fonts2" does not. The root is a special case because
        // its only character is already the slash.
        bool nested = std::any_of(folders.begin(), folders.end(), [&](const std::string& o) {
            return o != f && f.size() > o.size() && f.compare(0, o.size(), o) == 0 && (o == "/" || f[o.size()] == '/');
        });
        if (!nested) result.push_back(f);
    }
    return result;
}

// Gathers everything in a local struct and takes the locks just for storing it, so the lookups on
// disk hold nobody up. With a null program path the stored folders are all empty and the result is
// false.
bool init_folders(const char* program_path) {
    special_folders f;
    bool ok = program_path != nullptr;
    if (ok) {
        std::string program = program_path;
        std::string exe = executable_path();
        // The path reported by the system is preferred, because the given one may be relative or a
        // bare command name.
        if (!exe.empty()) program = exe;
        std::string fallback = program_path;
        f.documents_folder = find_xdg_folder("XDG_DOCUMENTS_DIR", "Documents", real_environment);
        if (f.documents_folder.empty()) f.documents_folder = fallback;
        f.desktop_folder = find_xdg_folder("XDG_DESKTOP_DIR", "Desktop", real_environment);
        if (f.desktop_folder.empty()) f.desktop_folder = fallback;
        const char* cache = std::getenv("XDG_CACHE_HOME");
        const char* home = std::getenv("HOME");
        if (cache && is_absolute(cache))
            f.cache_folder = cache;
        else if (home && is_absolute(home))
            f.cache_folder = join(home, ".cache");
        else
            f.cache_folder = fallback;
        f.font_folders = find_font_folders(real_environment);
        std::string name = last_component(program);
        std::string folder = parent_of(program);
        // "/opt/tools/run" splits into the folder "/opt/tools" and the file name "run". If no such
        // split is possible, the path itself serves as the folder and the result is false, but the
        // other folders are still stored.
        if (is_absolute(program) && !name.empty() && !folder.empty()) {
            f.program_file_name = name;
            f.program_folder = folder;
        } else {
            f.program_folder = program;
            ok = false;
        }
    }
    // The user folder starts out as the program folder and stays so until set_user_folder replaces
    // it.
    f.user_folder = f.program_folder;
    std::lock_guard<std::mutex> guard(state_mutex());
    std::lock_guard<std::recursive_mutex> fonts(state().fonts_mutex);
    state().folders = std::move(f);
    return ok;
}

void cleanup_folders() {
    std::lock_guard<std::mutex> guard(state_mutex());
    std::lock_guard<std::recursive_mutex> fonts(state().fonts_mutex);
    state().folders = special_folders{};
}

// Each getter has the name of the field it returns. It gives back a copy made under the lock, so
// the caller's string stays unchanged when the folders are replaced.
#define KEL_FOLDER_GETTER(name)                           \
    std::string name() {                                  \
        std::lock_guard<std::mutex> guard(state_mutex()); \
        return state().folders.name;                      \
    }
KEL_FOLDER_GETTER(program_folder)
KEL_FOLDER_GETTER(program_file_name)
KEL_FOLDER_GETTER(user_folder)
KEL_FOLDER_GETTER(cache_folder)
KEL_FOLDER_GETTER(documents_folder)
KEL_FOLDER_GETTER(desktop_folder)
#undef KEL_FOLDER_GETTER

void set_user_folder(const std::string& folder) {
    std::lock_guard<std::mutex> guard(state_mutex());
    state().folders.user_folder = folder;
}

std::recursive_mutex& font_folders_mutex() { return state().fonts_mutex; }

// Returns a reference and takes no lock: the caller must hold font_folders_mutex for as long as it
// uses the list, as kel_path_init does, because set_font_folders may replace the contents.
const std::vector<std::string>& font_folders() { return state().folders.font_folders; }

// Before kel_path_init has created the table, just the list changes. Afterwards the old kel_path
// objects are discarded, so a pointer taken from the table earlier must not be used after this
// call. The table stays locked while its entries are exchanged.
void set_font_folders(std::vector<std::string> folders) {
    std::lock_guard<std::recursive_mutex> fonts(state().fonts_mutex);
    state().folders.font_folders = std::move(folders);
    if (font_folder_table) {
        font_folder_table->lock();
        fill_font_folder_table(state().folders.font_folders);
        font_folder_table->unlock();
    }
}

}  // namespace kel_fs

// ------------------------------------------------------- kel_path members

namespace {

// The caller owns the result; null means that the object could not be created or did not accept
// the text.
kel_path* new_path(const std::string& text) {
    kel_path* path = kel_create<kel_path>();
    if (!path) return nullptr;
    if (!path->set_native_text(text.c_str())) {
        kel_object::discard(path);
        return nullptr;
    }
    return path;
}

// The paths are discarded one by one before the table that lists them. Clearing the pointer makes
// a second call harmless and tells set_font_folders that there is no table.
void free_font_folder_table() {
    if (!font_folder_table) return;
    for (std::uint32_t i = 1; i <= font_folder_table->count(); ++i)
        kel_object::discard(static_cast<kel_path*>(font_folder_table->get(i)));
    kel_object::discard(font_folder_table);
    font_folder_table = nullptr;
}

// Needs an existing table. When it fails, the paths appended so far stay in the table, so it can
// still be read and freed.
bool fill_font_folder_table(const std::vector<std::string>& folders) {
    for (std::uint32_t i = 1; i <= font_folder_table->count(); ++i)
        kel_object::discard(static_cast<kel_path*>(font_folder_table->get(i)));
    (void)font_folder_table->resize(0);  // shrinking never allocates
    for (const std::string& folder : folders) {
        kel_path* path = new_path(folder);
        if (!path || !font_folder_table->append(path)) {
            kel_object::discard(path);
            return false;
        }
    }
    return true;
}

}  // namespace

bool kel_path::is_file() { return get_component_count() > 0 && kel_fs::is_file(kel_native_of(this)); }

bool kel_path::is_directory() { return kel_fs::is_directory(kel_native_of(this)); }

// The caller owns both the table and the paths in it. Null stands for a relative path, a folder
// that cannot be read or a lack of memory, while an empty folder gives an empty table.
kel_table* kel_path::list_directory(std::uint8_t filter) {
    if (is_relative()) return nullptr;
    auto listing = kel_fs::list_directory(kel_native_of(this), filter);
    if (!listing) return nullptr;
    kel_table* table = kel_create<kel_table>(false);
    if (!table) return nullptr;
    for (const std::string& entry : *listing) {
        kel_path* path = new_path(entry);
        if (!path || !table->append(path)) {
            kel_object::discard(path);
            // A partial listing is not returned: the paths already appended are discarded along
            // with the table.
            for (std::uint32_t i = 1; i <= table->count(); ++i)
                kel_object::discard(static_cast<kel_path*>(table->get(i)));
            kel_object::discard(table);
            return nullptr;
        }
    }
    return table;
}

// A relative path or one without components is not touched and answers true, so a true result does
// not prove that something was removed.
bool kel_path::remove() {
    if (is_relative() || get_component_count() == 0) return true;
    return kel_fs::remove(kel_native_of(this));
}

bool kel_path::copy_file_to(kel_path* destination) {
    return destination && kel_fs::copy_file(kel_native_of(this), kel_native_of(destination));
}

bool kel_path::get_modification_time(kel_date* date) {
    std::int64_t seconds = 0;
    if (!date || !kel_fs::get_modification_time(kel_native_of(this), &seconds)) return false;
    date->set_time(static_cast<std::uint32_t>(seconds));
    return true;
}

bool kel_path::set_modification_time(const kel_date* date) {
    // Negative times are refused here, before the path is converted; kel_fs applies the same rule.
    if (!date || date->time_value < 0) return false;
    return kel_fs::set_modification_time(kel_native_of(this), date->time_value);
}

bool kel_path::get_file_size(std::uint64_t* size) { return size && kel_fs::get_file_size(kel_native_of(this), size); }

bool kel_path::change_directory() { return !is_relative() && kel_fs::change_directory(kel_native_of(this)); }

bool kel_path::change_to_parent_directory() {
    if (is_relative() || get_component_count() == 0) return false;
    return kel_fs::change_to_parent_directory(kel_native_of(this));
}

bool kel_path::create_directories() { return kel_fs::create_directories(kel_native_of(this)); }

bool kel_path::zip_to(kel_path* archive, bool create, bool recurse, const kel_hash_table* names,
                      const kel_array* excluded_suffixes, std::string* message) {
    if (!archive) return false;
    // Without a names table the filter stays an empty function object.
    kel_zip::name_filter filter;
    if (names) {
        filter = [names](const std::string& name) {
            // The name as it is, and in the default charset of keys.
            kel_string key(name.c_str(), kel_charset_unicode);
            // A name matches when either form of it is a key of the table. The validity of each
            // string is checked first, as its creation may have failed.
            if (key.valid && names->get_object_key(&key)) return true;
            kel_string win(name.c_str(), kel_charset_win);
            return win.valid && names->get_object_key(&win) != nullptr;
        };
    }
    // Empty slots of the array are skipped and the others converted to UTF-8, the form in which
    // native names are handled.
    std::vector<std::string> suffixes;
    if (excluded_suffixes)
        for (std::uint32_t i = 1; i <= excluded_suffixes->count(); ++i)
            if (kel_string* s = excluded_suffixes->get_string(i)) suffixes.push_back(kel_utf8_of(s));
    return kel_zip::zip_folder(kel_native_of(this), kel_native_of(archive), create, recurse, filter, suffixes, message);
}

bool kel_path::unzip_to(kel_path* destination, std::string* message) {
    if (!destination) return false;
    return kel_zip::unzip(kel_native_of(this), kel_native_of(destination), message);
}

// ------------------------------------------------------- process folders

bool kel_path_init(const char* program_path) {
    // The folders must be found first, because the table below is filled from their list. A false
    // result is kept for the end, so the font table is built even when the program folder could
    // not be determined.
    bool ok = kel_fs::init_folders(program_path);
    // Starting up a second time replaces the old table instead of leaking it.
    free_font_folder_table();
    font_folder_table = kel_create<kel_table>(true);
    if (!font_folder_table) return false;
    // Held while the list is read by reference, so that another thread cannot replace it during
    // the filling.
    std::lock_guard<std::recursive_mutex> hold(kel_fs::font_folders_mutex());
    if (!fill_font_folder_table(kel_fs::font_folders())) return false;
    return ok;
}

void kel_path_cleanup() {
    free_font_folder_table();
    kel_fs::cleanup_folders();
}

// This getter and the four after it build a new path from a copy of the stored folder. The caller
// owns it and may change it without affecting the stored one; null means that it could not be
// created.
kel_path* kel_get_program_folder() { return new_path(kel_fs::program_folder()); }
kel_path* kel_get_user_folder() { return new_path(kel_fs::user_folder()); }
kel_path* kel_get_internet_cache_folder() { return new_path(kel_fs::cache_folder()); }
kel_path* kel_get_documents_folder() { return new_path(kel_fs::documents_folder()); }
kel_path* kel_get_desktop_folder() { return new_path(kel_fs::desktop_folder()); }

void kel_set_user_folder(kel_path* folder) {
    if (folder) kel_fs::set_user_folder(kel_native_of(folder));
}

// The table is shared and stays owned here, unlike the paths from the getters above, so callers
// must not discard it. It is null before kel_path_init and after kel_path_cleanup, and
// set_font_folders changes its contents under the table's lock.
kel_table* kel_get_font_folders() { return font_folder_table; }

// Asks the system at each call, so it follows changes of directory; the caller owns the path.
kel_path* kel_get_current_directory() {
    auto cwd = kel_fs::current_directory();
    return cwd ? new_path(*cwd) : nullptr;
}
