#include "base/io/zip.h"

#include <fcntl.h>
#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <memory>
#include <set>
#include <utility>

#include "base/io/files.h"
#include "base/io/safe_write.h"
#include "base/text/string.h"

namespace kel_zip {

namespace {

constexpr std::size_t copy_block = 100000;
constexpr unsigned utf8_name_flag = 0x800;  // general purpose bit 11

void set_message(std::string* message, const std::string& text) {
    if (message) *message = text;
}

struct file_closer {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};
using file_ptr = std::unique_ptr<std::FILE, file_closer>;

bool ends_with_ignoring_case(const std::string& text, const std::string& suffix) {
    if (suffix.size() > text.size()) return false;
    return std::equal(suffix.begin(), suffix.end(), text.end() - static_cast<long>(suffix.size()), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
}

struct zip_job {
    std::string base;     // the zipped folder, entry names are relative to it
    std::string archive;  // the file being written
    std::string target;   // the archive it replaces at the end
    bool recurse;
    const name_filter& top_level;
    const std::vector<std::string>& excluded;
    std::string* message;
    // The folders stored so far, by device and inode: a link back to one
    // of them is not entered again.
    std::set<std::pair<dev_t, ino_t>>* visited;
};

bool is_archive(const std::string& path, const std::string& archive) {
    struct stat a, b;
    return ::stat(path.c_str(), &a) == 0 && ::stat(archive.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

// Adds one file as an entry of the open archive.
bool add_file(zipFile zip, const zip_job& job, const std::string& path, char* buffer) {
    std::string relative = path.substr(job.base.size() + 1);
    std::string name;
    unsigned flags = 0;
    if (!utf8_to_cp437(relative, &name)) {
        name = relative;
        flags = utf8_name_flag;
    }
    std::int64_t seconds = 0;
    std::uint64_t size = 0;
    file_ptr in(std::fopen(path.c_str(), "rb"));
    if (!in || !kel_fs::get_modification_time(path, &seconds) || !kel_fs::get_file_size(path, &size)) {
        set_message(job.message, "cannot read the file " + path);
        return false;
    }
    zip_fileinfo info{};
    time_t t = static_cast<time_t>(seconds);
    struct tm local {};
    localtime_r(&t, &local);
    info.tmz_date.tm_sec = static_cast<uInt>(local.tm_sec);
    info.tmz_date.tm_min = static_cast<uInt>(local.tm_min);
    info.tmz_date.tm_hour = static_cast<uInt>(local.tm_hour);
    info.tmz_date.tm_mday = static_cast<uInt>(local.tm_mday);
    info.tmz_date.tm_mon = static_cast<uInt>(local.tm_mon);
    info.tmz_date.tm_year = static_cast<uInt>(local.tm_year + 1900);
    int large = size >= 0xffffffffULL ? 1 : 0;
    if (zipOpenNewFileInZip4_64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, 0,
                                flags, large) != ZIP_OK) {
        set_message(job.message, "cannot add the entry " + relative + " to " + job.archive);
        return false;
    }
    bool ok = true;
    for (;;) {
        std::size_t n = std::fread(buffer, 1, copy_block, in.get());
        if (n > 0 && zipWriteInFileInZip(zip, buffer, static_cast<unsigned>(n)) != ZIP_OK) {
            set_message(job.message, "cannot write the entry " + relative + " to " + job.archive);
            ok = false;
            break;
        }
        if (n < copy_block) {
            if (std::ferror(in.get())) {
                set_message(job.message, "cannot read the file " + path);
                ok = false;
            }
            break;
        }
    }
    if (zipCloseFileInZip(zip) != ZIP_OK && ok) {
        set_message(job.message, "cannot finish the entry " + relative + " in " + job.archive);
        ok = false;
    }
    return ok;
}

bool zip_level(const zip_job& job, const std::string& folder, bool create, int depth) {
    struct stat info;
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        set_message(job.message, "not a folder: " + folder);
        return false;
    }
    if (!job.visited->insert({info.st_dev, info.st_ino}).second) return true;
    auto listing = kel_fs::list_directory(folder, kel_fs::list_all);
    if (!listing) {
        set_message(job.message, "cannot list the folder " + folder);
        return false;
    }
    if (listing->empty()) return true;
    // Sorted, so that the same tree always gives the same archive.
    std::sort(listing->begin(), listing->end());
    bool top_filtered = depth == 1 && job.top_level;

    std::vector<std::string> folders;
    bool ok = true;
    {
        std::unique_ptr<char[]> buffer(new (std::nothrow) char[copy_block]);
        if (!buffer) {
            set_message(job.message, "out of memory");
            return false;
        }
        zipFile zip = zipOpen64(job.archive.c_str(), create ? APPEND_STATUS_CREATE : APPEND_STATUS_ADDINZIP);
        if (!zip) {
            set_message(job.message, "cannot open the archive " + job.archive);
            return false;
        }
        for (const std::string& path : *listing) {
            std::string name = kel_fs::last_component(path);
            if (kel_fs::is_directory(path)) {
                if (!top_filtered || job.top_level(name)) folders.push_back(path);
                continue;
            }
            if (top_filtered && !job.top_level(name)) continue;
            // Never store the archive in itself.
            if (is_archive(path, job.archive) || is_archive(path, job.target)) continue;
            if (std::any_of(job.excluded.begin(), job.excluded.end(),
                            [&](const std::string& s) { return ends_with_ignoring_case(name, s); }))
                continue;
            if (!add_file(zip, job, path, buffer.get())) {
                ok = false;
                break;
            }
        }
        if (zipClose(zip, nullptr) != ZIP_OK && ok) {
            set_message(job.message, "cannot finish the archive " + job.archive);
            ok = false;
        }
    }
    if (!ok || !job.recurse) return ok;
    for (const std::string& sub : folders)
        if (!zip_level(job, sub, false, depth + 1)) return false;
    return true;
}

// Creates an empty file of a new name in the archive's folder.
bool create_temporary_beside(const std::string& archive, std::string* name) {
    static std::atomic<unsigned> counter{0};
    std::string folder = kel_fs::parent_of(archive);
    std::string base = kel_fs::last_component(archive);
    if (base.size() > 200) base.resize(200);
    std::string stem = (folder.empty() ? std::string(".") : folder) + "/." + base + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        *name = stem + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1)) + ".tmp";
        int fd = ::open(name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

enum class entry_place { inside, absolute, outside };

// Where an entry name (with "/" separators) lands below the destination:
// "." components and doubled separators are dropped and ".." takes back
// the component before it. *resolved is the name below the destination
// (empty for the destination itself); a folder entry keeps its final "/".
entry_place resolve_entry_name(const std::string& name, std::string* resolved) {
    resolved->clear();
    if (!name.empty() && name[0] == '/') return entry_place::absolute;
    // A NUL would cut the name short in the file system.
    if (name.find('\0') != std::string::npos) return entry_place::outside;
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start < name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        std::string part = name.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (parts.empty()) return entry_place::outside;
            parts.pop_back();
            continue;
        }
        parts.push_back(std::move(part));
    }
    for (const std::string& part : parts) {
        if (!resolved->empty()) resolved->push_back('/');
        *resolved += part;
    }
    if (!resolved->empty() && name.back() == '/') resolved->push_back('/');
    return entry_place::inside;
}

// The first folder on the way to a resolved entry that exists below the
// destination as a symbolic link; empty when there is none. The entry's
// own last component does not count: a link there is replaced.
std::string link_on_the_way(const std::string& destination, const std::string& resolved) {
    std::string path = destination;
    std::size_t start = 0;
    for (std::size_t end; (end = resolved.find('/', start)) != std::string::npos; start = end + 1) {
        path = kel_fs::join(path, resolved.substr(start, end - start));
        struct stat info;
        if (::lstat(path.c_str(), &info) != 0) return {};
        if (S_ISLNK(info.st_mode)) return path;
        if (!S_ISDIR(info.st_mode)) return {};
    }
    return {};
}

enum class folders_made { yes, blocked, through_link };

// Makes the folders of a resolved entry below the destination one at a
// time, so that none is made or entered through a symbolic link; *link is
// the link met.
folders_made make_entry_folders(const std::string& destination, const std::string& resolved, std::string* link) {
    if (!kel_fs::create_directories(destination)) return folders_made::blocked;
    std::string path = destination;
    std::size_t start = 0;
    for (std::size_t end; (end = resolved.find('/', start)) != std::string::npos; start = end + 1) {
        path = kel_fs::join(path, resolved.substr(start, end - start));
        if (::mkdir(path.c_str(), 0777) == 0) continue;
        if (errno != EEXIST) return folders_made::blocked;
        struct stat info;
        if (::lstat(path.c_str(), &info) != 0) return folders_made::blocked;
        if (S_ISLNK(info.st_mode)) {
            *link = path;
            return folders_made::through_link;
        }
        if (!S_ISDIR(info.st_mode)) return folders_made::blocked;
    }
    return folders_made::yes;
}

std::string through_link_message(const std::string& name, const std::string& link) {
    return "the entry " + name + " would be written through the symbolic link " + link;
}

struct unzip_closer {
    void operator()(void* u) const {
        if (u) unzClose(u);
    }
};

// The current entry's name as UTF-8 with "/" separators, and its header.
bool current_entry(unzFile u, unz_file_info64* info, std::string* name) {
    if (unzGetCurrentFileInfo64(u, info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
    std::string raw(info->size_filename, '\0');
    if (unzGetCurrentFileInfo64(u, info, raw.data(), static_cast<uLong>(raw.size() + 0), nullptr, 0, nullptr, 0) !=
        UNZ_OK)
        return false;
    *name = (info->flag & utf8_name_flag) ? raw : cp437_to_utf8(raw);
    std::replace(name->begin(), name->end(), '\\', '/');
    return true;
}

}  // namespace

bool utf8_to_cp437(const std::string& text, std::string* out) {
    kel_string dos(text.c_str(), kel_charset_dos);
    if (!dos.valid) return false;
    std::string bytes = dos.get_text(kel_charset_dos);
    // A character code page 437 lacks comes out as a blank: check that the
    // bytes read back as the same text.
    if (cp437_to_utf8(bytes) != text) return false;
    *out = std::move(bytes);
    return true;
}

std::string cp437_to_utf8(const std::string& text) {
    kel_string dos;
    if (!dos.set_text(text.c_str(), kel_charset_dos)) return {};
    return dos.get_utf8();
}

bool zip_folder(const std::string& folder, const std::string& named_archive, bool create, bool recurse,
                const name_filter& top_level, const std::vector<std::string>& excluded_suffixes, std::string* message) {
    // Through a symbolic link the file it names is written, and the link
    // stays.
    std::string archive;
    if (!kel_follow_links(named_archive, &archive)) {
        set_message(message, "cannot open the archive " + named_archive);
        return false;
    }
    std::string base = folder;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    struct stat old {};
    const bool exists = ::stat(archive.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    if (!create && !exists) {
        std::set<std::pair<dev_t, ino_t>> visited;
        zip_job job{base, archive, archive, recurse, top_level, excluded_suffixes, message, &visited};
        return zip_level(job, base, create, 1);
    }
    // An archive the user may not write is not replaced either.
    if (exists && ::faccessat(AT_FDCWD, archive.c_str(), W_OK, AT_EACCESS) != 0) {
        set_message(message, "cannot open the archive " + archive);
        return false;
    }
    // The archive is built in a temporary file beside it (a copy of it when
    // adding), which replaces it only once every entry went in: a failure
    // leaves the old archive as it was.
    std::string temporary;
    if (!create_temporary_beside(archive, &temporary)) {
        set_message(message, "cannot create a file beside " + archive);
        return false;
    }
    if (!create && !kel_fs::copy_file(archive, temporary)) {
        ::unlink(temporary.c_str());
        set_message(message, "cannot copy the archive " + archive);
        return false;
    }
    std::set<std::pair<dev_t, ino_t>> visited;
    zip_job job{base, temporary, archive, recurse, top_level, excluded_suffixes, message, &visited};
    bool ok = zip_level(job, base, create, 1);
    std::uint64_t size = 0;
    if (ok && create && kel_fs::get_file_size(temporary, &size) && size == 0) {
        // Nothing to store: no archive is made and the old one stays.
        ::unlink(temporary.c_str());
        return true;
    }
    if (ok) {
        if (exists) ::chmod(temporary.c_str(), old.st_mode & 07777);
        int fd = ::open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
        ok = fd >= 0 && ::fsync(fd) == 0;
        if (fd >= 0) ::close(fd);
        ok = ok && std::rename(temporary.c_str(), archive.c_str()) == 0;
        if (!ok) set_message(message, "cannot write the archive " + archive);
    }
    if (!ok) ::unlink(temporary.c_str());
    return ok;
}

bool unzip(const std::string& archive, const std::string& destination, std::string* message) {
    std::unique_ptr<void, unzip_closer> u(unzOpen64(archive.c_str()));
    if (!u) {
        set_message(message, "cannot open the archive " + archive);
        return false;
    }
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(u.get(), &global) != UNZ_OK) {
        set_message(message, "cannot read the archive " + archive);
        return false;
    }
    // First pass: every name must stay below the destination, and no file
    // may go through a symbolic link found there.
    std::vector<std::string> names;     // as stored
    std::vector<std::string> resolved;  // below the destination
    std::vector<unz_file_info64> infos;
    for (int r = unzGoToFirstFile(u.get()); r == UNZ_OK; r = unzGoToNextFile(u.get())) {
        unz_file_info64 info{};
        std::string name;
        if (!current_entry(u.get(), &info, &name)) {
            set_message(message, "cannot read the archive " + archive);
            return false;
        }
        std::string below;
        switch (resolve_entry_name(name, &below)) {
            case entry_place::inside:
                break;
            case entry_place::absolute:
                set_message(message, "the entry " + name + " is absolute and would land outside " + destination);
                return false;
            case entry_place::outside:
                set_message(message, "the entry " + name + " would land outside " + destination);
                return false;
        }
        if (!below.empty() && below.back() != '/') {
            const std::string link = link_on_the_way(destination, below);
            if (!link.empty()) {
                set_message(message, through_link_message(name, link));
                return false;
            }
        }
        names.push_back(std::move(name));
        resolved.push_back(std::move(below));
        infos.push_back(info);
    }
    if (names.size() != global.number_entry) {
        set_message(message, "cannot read the archive " + archive);
        return false;
    }
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[copy_block]);
    if (!buffer) {
        set_message(message, "out of memory");
        return false;
    }
    std::size_t index = 0;
    for (int r = unzGoToFirstFile(u.get()); r == UNZ_OK; r = unzGoToNextFile(u.get()), ++index) {
        const std::string& name = names[index];
        const std::string& below = resolved[index];
        // A folder entry, or a name that resolves to the destination itself.
        if (below.empty() || below.back() == '/') continue;
        std::string target = kel_fs::join(destination, below);
        std::string link;
        const folders_made made = make_entry_folders(destination, below, &link);
        if (made == folders_made::through_link) {
            set_message(message, through_link_message(name, link));
            return false;
        }
        if (made == folders_made::blocked) continue;  // an entry that cannot be placed is skipped
        // The entry is written beside its target and replaces it (a link
        // there included, never the file the link names) only when it was
        // read whole and undamaged.
        kel_safe_file out;
        if (!out.open_replacing_link(target.c_str())) continue;
        if (unzOpenCurrentFile(u.get()) != UNZ_OK) {
            set_message(message, "cannot read the entry " + name);
            return false;
        }
        bool ok = true;
        int n;
        while ((n = unzReadCurrentFile(u.get(), buffer.get(), copy_block)) > 0) {
            if (!out.write(buffer.get(), static_cast<std::size_t>(n))) {
                set_message(message, "cannot write the file " + target);
                ok = false;
                break;
            }
        }
        if (ok && n < 0) {
            set_message(message, "cannot read the entry " + name);
            ok = false;
        }
        // A checksum mismatch means the data read is not the data stored.
        if (unzCloseCurrentFile(u.get()) != UNZ_OK && ok) {
            set_message(message, "the entry " + name + " is damaged");
            ok = false;
        }
        if (!ok) {
            out.abandon();
            return false;
        }
        if (!out.commit()) {
            set_message(message, "cannot write the file " + target);
            return false;
        }
        const tm_unz& d = infos[index].tmu_date;
        struct tm local {};
        local.tm_sec = static_cast<int>(d.tm_sec);
        local.tm_min = static_cast<int>(d.tm_min);
        local.tm_hour = static_cast<int>(d.tm_hour);
        local.tm_mday = static_cast<int>(d.tm_mday);
        local.tm_mon = static_cast<int>(d.tm_mon);
        local.tm_year = static_cast<int>(d.tm_year) - 1900;
        local.tm_isdst = -1;
        time_t t = mktime(&local);
        // The contents are in place; a date that cannot be set is not worth
        // failing the entry for.
        if (t != static_cast<time_t>(-1)) (void)kel_fs::set_modification_time(target, t);
    }
    return true;
}

}  // namespace kel_zip
