#include "base/io/safe_write.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "base/system/alloc.h"

namespace {

std::atomic<unsigned> temporary_counter{0};

std::string folder_of(const std::string& name) {
    std::size_t slash = name.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return name.substr(0, slash);
}

std::string base_of(const std::string& name) {
    std::size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

}  // namespace

bool kel_follow_links(const std::string& name, std::string* followed) {
    std::string current = name;
    for (int depth = 0; depth < 40; ++depth) {
        struct stat info;
        if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            *followed = current;
            return true;
        }
        char link[PATH_MAX];
        ssize_t n = readlink(current.c_str(), link, sizeof link - 1);
        if (n <= 0) return false;
        link[n] = '\0';
        if (link[0] == '/')
            current = link;
        else
            current = folder_of(current) + "/" + link;
    }
    return false;
}

namespace {

// Writing to a pipe whose reader has gone raises SIGPIPE, which would end
// the process. Around such a write the signal is blocked; a signal raised
// by the write is taken back, so the write just reports EPIPE.
class sigpipe_guard {
public:
    sigpipe_guard() {
        sigemptyset(&pipe_set_);
        sigaddset(&pipe_set_, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        was_pending_ = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipe_set_, &old_mask_);
    }
    ~sigpipe_guard() {
        if (!was_pending_) {
            sigset_t pending;
            sigpending(&pending);
            if (sigismember(&pending, SIGPIPE) == 1) {
                struct timespec zero = {0, 0};
                while (sigtimedwait(&pipe_set_, nullptr, &zero) == -1 && errno == EINTR) {
                }
            }
        }
        pthread_sigmask(SIG_SETMASK, &old_mask_, nullptr);
    }

private:
    sigset_t pipe_set_;
    sigset_t old_mask_;
    bool was_pending_ = false;
};

}  // namespace

kel_safe_file::~kel_safe_file() { abandon(); }

void kel_safe_file::fail(int code) {
    if (!failed_) error_ = code == 0 ? EIO : code;
    failed_ = true;
}

bool kel_safe_file::open(const char* target) { return open_target(target, true); }

bool kel_safe_file::open_replacing_link(const char* target) { return open_target(target, false); }

bool kel_safe_file::open_target(const char* target, bool follow) {
    if (fd_ >= 0 || !target || !*target) return false;
    failed_ = false;
    error_ = 0;
    written_ = 0;
    position_ = 0;
    pending_ = 0;
    if (!buffer_) {
        buffer_ = static_cast<unsigned char*>(kel_alloc::allocate(kel_safe_file_buffer_size));
        if (!buffer_) {
            error_ = ENOMEM;
            return false;
        }
    }
    target_ = target;
    struct stat info;
    bool exists;
    if (follow) {
        exists = stat(target_.c_str(), &info) == 0;
        // A device or pipe is opened by the name given (the links of
        // /proc/self/fd name no path); a file, existing or not, by the
        // path its links lead to.
        const bool loop = !exists && errno == ELOOP;
        if (loop || ((!exists || S_ISREG(info.st_mode)) && !kel_follow_links(target, &target_))) {
            error_ = ELOOP;
            return false;
        }
    } else {
        // The link itself is what the rename replaces.
        exists = lstat(target_.c_str(), &info) == 0 && !S_ISLNK(info.st_mode);
    }
    if (exists && S_ISREG(info.st_mode)) {
        // The rename would replace a file the user may not write (one made
        // read-only): such a file is refused as writing it in place would be.
        if (faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0) {
            error_ = errno;
            return false;
        }
    }
    if (exists && S_ISDIR(info.st_mode)) {
        error_ = EISDIR;
        return false;
    }
    if (exists && !S_ISREG(info.st_mode)) {
        direct_ = true;
        temporary_.clear();
        fd_ = ::open(target_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
        if (fd_ < 0) {
            error_ = errno;
            return false;
        }
        return true;
    }
    direct_ = false;
    // The temporary name must fit where the target's name fits: a long
    // name is shortened (at a character boundary) to leave room for the
    // marks around it.
    std::string base = base_of(target_);
    constexpr std::size_t longest_base = 200;
    if (base.size() > longest_base) {
        std::size_t cut = longest_base;
        while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80) --cut;
        base.resize(cut);
    }
    std::string stem = folder_of(target_) + "/." + base + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary_ = stem + std::to_string(getpid()) + "-" + std::to_string(temporary_counter.fetch_add(1)) + ".tmp";
        fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd_ >= 0 || errno != EEXIST) break;
    }
    if (fd_ < 0) {
        error_ = errno;
        temporary_.clear();
        return false;
    }
    if (exists) {
        // The new file takes the old one's permissions (and owner, when
        // allowed).
        if (fchown(fd_, info.st_uid, info.st_gid) != 0) {
            // Not allowed: the file keeps the writer as its owner.
        }
        fchmod(fd_, info.st_mode & 07777);
    }
    return true;
}

bool kel_safe_file::write_all(const unsigned char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n;
        if (direct_) {
            sigpipe_guard guard;
            n = ::write(fd_, data, size);
        } else {
            n = ::write(fd_, data, size);
        }
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(errno);
            return false;
        }
        if (n == 0) {
            fail(ENOSPC);
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool kel_safe_file::flush_buffer() {
    if (failed_) return false;
    if (pending_ == 0) return true;
    bool ok = write_all(buffer_, pending_);
    pending_ = 0;
    return ok;
}

bool kel_safe_file::write(const void* data, std::size_t size) {
    if (fd_ < 0 || failed_) return false;
    if (size == 0) return true;
    if (!data) return false;
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    if (pending_ + size > kel_safe_file_buffer_size) {
        if (!flush_buffer()) return false;
        if (size >= kel_safe_file_buffer_size) {
            if (!write_all(bytes, size)) return false;
            written_ += size;
            position_ += size;
            return true;
        }
    }
    std::memcpy(buffer_ + pending_, bytes, size);
    pending_ += size;
    written_ += size;
    position_ += size;
    return true;
}

bool kel_safe_file::seek(std::uint64_t position) {
    if (fd_ < 0 || failed_) return false;
    if (!flush_buffer()) return false;
    if (lseek(fd_, static_cast<off_t>(position), SEEK_SET) < 0) {
        fail(errno);
        return false;
    }
    position_ = position;
    return true;
}

bool kel_safe_file::commit() {
    if (fd_ < 0) return false;
    bool ok = flush_buffer();
    if (ok && fsync(fd_) != 0) {
        // Pipes, terminals and character devices cannot be synced.
        if (!(direct_ && (errno == EINVAL || errno == EROFS || errno == ENOTSUP))) {
            fail(errno);
            ok = false;
        }
    }
    if (::close(fd_) != 0 && ok) {
        fail(errno);
        ok = false;
    }
    fd_ = -1;
    if (direct_) return ok && !failed_;
    if (ok && !failed_) {
        if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
            fail(errno);
            ok = false;
        }
    }
    if (!ok || failed_) {
        unlink(temporary_.c_str());
        temporary_.clear();
        return false;
    }
    temporary_.clear();
    // Makes the rename itself durable.
    int folder = ::open(folder_of(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        fsync(folder);
        ::close(folder);
    }
    return true;
}

void kel_safe_file::abandon() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
        if (!direct_ && !temporary_.empty()) unlink(temporary_.c_str());
    }
    temporary_.clear();
    pending_ = 0;
    if (buffer_) {
        kel_alloc::release(buffer_);
        buffer_ = nullptr;
    }
}
