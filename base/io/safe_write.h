// Safe writing of a user's file. The bytes go to a temporary file beside
// the target; only when every write succeeded, the data was flushed and
// synced to disk, is the temporary file renamed over the target. A failed
// or abandoned save leaves the old file exactly as it was.
//
// Targets that are not regular files (a terminal, a pipe, a device such as
// /dev/full) cannot be replaced by a rename: they are written directly, and
// every write is still checked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class kel_safe_file {
public:
    kel_safe_file() = default;
    kel_safe_file(const kel_safe_file&) = delete;
    kel_safe_file& operator=(const kel_safe_file&) = delete;
    // An uncommitted file is abandoned: the temporary file is removed.
    ~kel_safe_file();

    // Starts writing the file named by its native (UTF-8) text. A symbolic
    // link is followed, so the file it points to is replaced (or created,
    // when it does not exist yet), not the link.
    // False when the temporary file cannot be created, or the file exists
    // and may not be written.
    [[nodiscard]] bool open(const char* target);
    // As open, but a symbolic link named by target is itself replaced by
    // the new file, and the file it points to is left alone.
    [[nodiscard]] bool open_replacing_link(const char* target);
    // Appends bytes. False when the file is not open or a write failed
    // (full disk, file-size limit, closed pipe); after a failure every
    // later write and the commit fail too.
    bool write(const void* data, std::size_t size);
    // Moves the write position (flushing what is buffered first). Bytes
    // written past the end leave a gap of zeros. False after a failure.
    bool seek(std::uint64_t position);
    // The write position.
    std::uint64_t position() const { return position_; }
    // Flushes, syncs and renames over the target. True only when every
    // write succeeded and the file is in place; otherwise the temporary
    // file is removed and the target keeps its old contents. Closes.
    [[nodiscard]] bool commit();
    // Gives up: removes the temporary file and closes.
    void abandon();

    bool is_open() const { return fd_ >= 0; }
    bool failed() const { return failed_; }
    // Bytes accepted by write since opening.
    std::uint64_t written() const { return written_; }
    // errno of the first failure, 0 when none.
    int error_code() const { return error_; }

private:
    bool open_target(const char* target, bool follow_links);
    bool flush_buffer();
    bool write_all(const unsigned char* data, std::size_t size);
    void fail(int code);

    int fd_ = -1;
    bool direct_ = false;  // writing the target itself (not a regular file)
    bool failed_ = false;
    int error_ = 0;
    std::uint64_t written_ = 0;
    std::uint64_t position_ = 0;
    std::string target_;
    std::string temporary_;
    unsigned char* buffer_ = nullptr;
    std::size_t pending_ = 0;
};

// The file a name leads to through symbolic links (chains included), so
// that replacing it keeps the links; the name itself when it is no link.
// The file need not exist: a link to a missing file names the file to
// create. False for a loop of links or a chain too long to follow.
[[nodiscard]] bool kel_follow_links(const std::string& name, std::string* followed);

// Size of the output buffer of a kel_safe_file.
inline constexpr std::size_t kel_safe_file_buffer_size = 65536;
