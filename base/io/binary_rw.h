// Byte streams: kel_stream over a memory block, and kel_binary_rw, the
// buffered reader and writer of raw bytes over a file or a memory block,
// moving data in blocks of at most 64 KB with optional byte reversal.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/io/safe_write.h"
#include "base/system/object.h"

class kel_path;
class kel_string;

// In-memory byte stream, used in one direction at a time. Reading works on
// the caller's block (not copied); writing fills an owned buffer, handed to
// the caller NUL-terminated by finish (allocated with the C allocator: the
// caller frees it with free()).
class kel_stream : public virtual kel_object {
public:
    kel_stream() = default;
    ~kel_stream() override;

    // Ignored when something is attached already.
    void open_read(const void* block, std::uint32_t size);
    // Stores null and 0 into the caller's variables and starts an empty
    // buffer. False when something is attached already or no buffer could
    // be had.
    [[nodiscard]] bool open_write(unsigned char** buffer_out, std::int32_t* length_out);
    // Copies up to n bytes from the position; the count.
    std::uint32_t read(void* destination, std::uint32_t n);
    // Stores n bytes at the position. The buffer grows geometrically. False
    // when not writing, for a null source, or when the buffer cannot grow
    // (the bytes written so far are kept).
    bool write(const void* source, std::uint32_t n);
    void rewind();
    std::uint32_t tell() const;
    // The position becomes min(position, size).
    void seek(std::uint32_t position);
    // Hands a write buffer to the caller's variables, then detaches.
    void finish();

    bool attached() const { return buffer_ != nullptr; }
    bool is_writing() const { return writing_; }
    std::uint32_t size() const { return size_; }
    // Bytes of buffer reserved while writing (at least size + 1).
    std::uint32_t reserved() const { return capacity_; }

private:
    std::uint32_t position_ = 0;
    std::uint32_t size_ = 0;
    std::int32_t* length_out_ = nullptr;
    unsigned char* buffer_ = nullptr;
    unsigned char** buffer_out_ = nullptr;
    bool writing_ = false;
    std::uint32_t capacity_ = 0;
};

// Reads a file from its native name, in blocks, checking every read.
class kel_file_source {
public:
    ~kel_file_source() { close(); }
    // False when the file cannot be opened or is not a regular file.
    bool open(const char* name);
    // Reads until n bytes came or the file ended. A read error ends the
    // data and is remembered.
    std::size_t read(void* destination, std::size_t n);
    [[nodiscard]] bool seek(std::uint64_t position);
    void close();
    bool is_open() const { return fd_ >= 0; }
    std::uint64_t size() const { return size_; }
    std::uint64_t position() const { return position_; }
    bool failed() const { return failed_; }

private:
    int fd_ = -1;
    std::uint64_t size_ = 0;
    std::uint64_t position_ = 0;
    bool failed_ = false;
};

class kel_binary_rw : public virtual kel_object {
public:
    static constexpr std::uint32_t max_block = 65536;

    kel_binary_rw();
    ~kel_binary_rw() override;

    void set_swap_bytes(bool swap) { swap_bytes = swap; }
    // The file named by the path (its native text).
    [[nodiscard]] bool open_read(kel_path* path);
    [[nodiscard]] bool open_write(kel_path* path);
    // The same for a file given by its native (UTF-8) name.
    [[nodiscard]] bool open_read_file(const char* name);
    // Writing goes through a temporary file beside the target, renamed over
    // it by close only when every write succeeded.
    [[nodiscard]] bool open_write_file(const char* name);
    [[nodiscard]] bool open_read_memory(const void* block, std::uint32_t length);
    [[nodiscard]] bool open_write_memory(unsigned char** buffer_out, std::int32_t* length_out);

    // Up to n bytes (1..65,536); the count, 0 at the end of data or for a
    // refused call.
    std::uint32_t read_block(void* destination, std::uint32_t n);
    // Appends n bytes (1..65,536) to the pending output. False when not
    // open for writing, for a refused argument, or when a write of the file
    // or the memory buffer has failed (now or earlier).
    bool write_block(const void* source, std::uint32_t n);
    // Writes the pending output; false when not open for writing or the
    // write failed.
    bool flush();
    // Flushes, closes the file (committing it) or finishes the stream.
    // False when nothing was open or any write of this session failed; a
    // file then keeps its old contents.
    [[nodiscard]] bool close();
    // Ends a write without committing it: a written file keeps its old
    // contents (the temporary file is removed). A reader is simply closed.
    void abandon();
    // The byte position; -1 when closed.
    std::int64_t tell() const;
    [[nodiscard]] bool seek(std::uint64_t position);
    void fill_buffer();

    // True when a write of this session failed, or a read of the file
    // failed (the data then ended early).
    bool io_failed() const { return write_failed_ || source_.failed(); }

    bool swap_bytes = false;
    bool reading = false;
    bool writing = false;
    bool at_end = true;
    bool exhausted = true;
    bool in_memory = false;
    std::int64_t file_size = 0;
    std::uint32_t block_size = max_block;

private:
    void reset_state();
    std::uint32_t unread() const { return last_ - cursor_; }

    kel_file_source source_;
    kel_safe_file sink_;
    kel_stream* stream_ = nullptr;
    unsigned char* buffer_ = nullptr;
    std::uint32_t cursor_ = 0;  // next unread byte
    std::uint32_t last_ = 0;    // one past the last valid byte
    std::uint32_t write_end_ = 0;
    bool write_failed_ = false;
};

// Writes the text in the given charset (8-bit, no UTF-8) to the file,
// safely. True when every byte was written; an empty text gives an empty
// file.
[[nodiscard]] bool kel_write_string_to_file(kel_string* text, kel_path* path, std::int16_t charset);
