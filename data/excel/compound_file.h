// Reader of compound files, the container in which Excel 5 to 2003 keep
// their workbooks: a file of equal sectors (512 bytes, or 4096 in version
// 4) chained by an allocation table (the FAT, whose own sectors past the
// first 109 are listed by the DIFAT sectors), a directory of 128-byte
// entries forming a tree of storages and streams, and the mini stream,
// which holds the streams under 4096 bytes in 64-byte blocks chained by
// the mini FAT.
//
// A mount reads the header, the FAT, the mini FAT, the directory and the
// mini stream; streams are read into memory on request, whole. Nothing is
// written to disk. Every sector number, chain, count and name taken from
// the file is checked against the file and the tables before it is used:
// a chain that runs out of the table, loops, or ends before its stream's
// size, a directory link outside the directory or back to an entry already
// reached, and a name without its terminator are failures of the mount or
// the read, never reads outside the data.
//
// Failures are reported as small codes (ole_error) through an out
// parameter and a null or false result. A failed mount leaves nothing
// behind; a failed read leaves the output empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/excel/big_block.h"

// Diagnostic codes; ole_error_text gives each its line.
enum class ole_error : int {
    none = 0,
    memory = 1,
    cannot_open = 2,
    close_failed = 3,
    short_read = 4,  // the data ends before a sector or stream does
    read_failed = 5,
    remove_failed = 6,
    temporary_file = 7,
    seek_failed = 8,
    write_failed = 9,
    not_ole2 = 10,    // wrong signature or a broken directory
    bad_header = 11,  // short header, or a table or chain that does not hold
    not_storage = 12,
    not_stream = 13,
    not_found = 14,
    end_of_stream = 15,
    not_substorage = 16,  // a path goes on below a stream
    bad_name = 17,        // a path without its leading "/"
    not_a_stream = 18,
    bad_seek_offset = 19,
    bad_seek_flag = 20,
    unknown = 21,
};

enum class ole_entry_type : std::uint8_t {
    empty = 0,
    storage = 1,
    stream = 2,
    root = 5,
};

// One directory entry. Links hold entry indices, ole_no_entry for none.
struct ole_entry {
    std::u16string name;  // at most 31 units, cut at the first 0
    ole_entry_type type = ole_entry_type::empty;
    std::uint64_t size = 0;
    std::uint32_t start = 0;
    // As stored: the siblings of the directory's tree and the tree's top
    // among the children of a storage.
    std::uint32_t left = 0;
    std::uint32_t right = 0;
    std::uint32_t child = 0;
    // After linking: the first child of a storage and the next child of
    // the same storage, in name order.
    std::uint32_t first_child = 0;
    std::uint32_t next = 0;
    std::uint16_t level = 0;      // depth below the root (root 0)
    std::uint32_t number = 0;     // the entry's own index
    std::uint32_t times[4] = {};  // creation and modification, kept as stored

    bool is_storage() const { return type == ole_entry_type::storage || type == ole_entry_type::root; }
    // The name's units compared one by one with the bytes of the text.
    bool name_equals(std::string_view text) const;
};

constexpr std::uint32_t ole_no_entry = 0xFFFFFFFFu;

// An open stream: its bytes, read whole, and a reading position.
class ole_stream {
public:
    explicit ole_stream(xls_big_block bytes) : bytes_(std::move(bytes)) {}

    // Copies min(count, bytes left) bytes and advances; 0 at the end.
    std::size_t read(void* destination, std::size_t count);
    std::span<const std::uint8_t> bytes() const { return {bytes_.data(), bytes_.size()}; }
    std::uint64_t size() const { return bytes_.size(); }
    std::uint64_t position() const { return position_; }

private:
    xls_big_block bytes_;
    std::size_t position_ = 0;
};

class ole_fs;

// Reads a stream piece after piece, in order, without holding it whole.
class ole_stream_reader {
public:
    // The next `count` bytes; false with the code set when fewer are left
    // (end_of_stream) or the file ends early (short_read).
    [[nodiscard]] bool read(std::uint8_t* to, std::size_t count, ole_error& code);
    std::uint64_t size() const { return size_; }
    std::uint64_t left() const { return size_ - position_; }

private:
    friend class ole_fs;
    ole_stream_reader(const ole_fs& fs, const ole_entry& entry);

    const ole_fs& fs_;  // must outlive the reader
    std::vector<std::uint32_t> chain_;
    std::uint64_t size_ = 0;
    std::uint64_t position_ = 0;
    bool mini_ = false;
};

class ole_fs {
public:
    // Where the sectors come from: a file or a block of memory.
    class source;

    ~ole_fs();
    ole_fs(const ole_fs&) = delete;
    ole_fs& operator=(const ole_fs&) = delete;

    // Mounts the file named by its native path. Null with the code set on
    // failure: cannot_open, not_ole2, bad_header, short_read or memory.
    static std::unique_ptr<ole_fs> mount(const char* native_path, ole_error& code);
    // Mounts a file image held in memory; the bytes must outlive the mount.
    static std::unique_ptr<ole_fs> mount_bytes(std::span<const std::uint8_t> image, ole_error& code);

    // Finds the entry named by a "/"-separated path from the root ("/"
    // alone or a path ending with "/" names a storage) and runs the action
    // on it. False with the code set when the path does not begin with "/"
    // (bad_name), goes on below a stream (not_substorage) or names nothing
    // (not_found).
    [[nodiscard]] bool locate(std::string_view path, const std::function<void(const ole_entry&)>& action,
                              ole_error& code) const;
    // The entry named by the path, or null with the code set as for locate.
    const ole_entry* find(std::string_view path, ole_error& code) const;

    // Reads a stream entry whole. Null with the code set when the entry is
    // not a stream (not_stream), a chain leaves its table or loops
    // (bad_header), the data ends early (short_read) or memory runs out.
    std::unique_ptr<ole_stream> open_stream(const ole_entry& entry, ole_error& code) const;
    // A reader of a stream entry, its chain checked as for open_stream;
    // the mounted file must outlive it.
    std::unique_ptr<ole_stream_reader> open_reader(const ole_entry& entry, ole_error& code) const;

    const std::vector<ole_entry>& entries() const { return entries_; }
    const ole_entry& root() const { return entries_[0]; }
    std::uint32_t sector_size() const { return sector_size_; }
    const std::vector<std::uint32_t>& fat() const { return fat_; }
    const std::vector<std::uint32_t>& mini_fat() const { return mini_fat_; }

private:
    friend class ole_stream_reader;
    ole_fs() = default;
    static std::unique_ptr<ole_fs> mount_source(std::unique_ptr<source> from, ole_error& code);
    ole_error decode();
    ole_error read_fat(const std::uint8_t* header);
    ole_error read_directory(std::uint32_t first_sector);
    ole_error link_tree();
    // Sectors of the chain from start through the table, at most `limit`
    // of them when limit is not 0.
    ole_error follow_chain(const std::vector<std::uint32_t>& table, std::uint32_t start, std::uint64_t limit,
                           std::vector<std::uint32_t>& chain) const;
    // The blocks of a stream of `size` bytes from `start`, in big sectors or
    // mini blocks, each checked to lie in its container.
    ole_error prepare_chain(std::uint32_t start, std::uint64_t size, bool mini,
                            std::vector<std::uint32_t>& chain) const;
    // Bytes from..from+count of such a stream.
    ole_error read_part(const std::vector<std::uint32_t>& chain, bool mini, std::uint64_t size, std::uint64_t from,
                        std::uint64_t count, std::uint8_t* to) const;
    // Reads `size` bytes of a chain of big sectors or of mini blocks.
    ole_error read_chain(std::uint32_t start, std::uint64_t size, bool mini, xls_big_block& out) const;
    ole_error read_sector(std::uint32_t sector, std::uint32_t offset, std::uint32_t count, std::uint8_t* to) const;

    std::unique_ptr<source> source_;
    std::uint32_t sector_size_ = 512;
    std::uint32_t mini_sector_size_ = 64;
    std::uint32_t mini_cutoff_ = 4096;
    std::vector<std::uint32_t> fat_;
    std::vector<std::uint32_t> mini_fat_;
    xls_big_block mini_stream_;
    std::vector<ole_entry> entries_;
};

// The diagnostic line of a code, ending with a line feed.
std::string ole_error_text(ole_error code);
// Writes the line to the standard error stream, after "prefix: " when a
// prefix is given.
void ole_print_error(const char* prefix, ole_error code);

// Little-endian reads at a byte offset; the caller has checked the room.
inline std::uint16_t xls_get_u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline std::uint32_t xls_get_u32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
