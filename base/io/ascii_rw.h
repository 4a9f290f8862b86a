// The buffered text reader and writer of the library, over a file or a
// memory block. Reading returns whole lines (ended by CR, LF or CR LF; "LF
// CR" ends two lines) or lines split into fields; bytes become code units
// of the reader's charset, decoded from UTF-8 when the charset is 1.
// Writing converts texts to the writer's charset (UTF-8 for 1) and ends
// lines with the charset's end of line: CR for mac (2), CR LF for win (3),
// LF for every other charset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/containers/list.h"
#include "base/io/binary_rw.h"
#include "base/io/safe_write.h"
#include "base/system/object.h"

class kel_path;
class kel_string;

class kel_ascii_rw : public virtual kel_object {
public:
    static constexpr std::size_t input_block = 131072;

    kel_ascii_rw();
    ~kel_ascii_rw() override;

    // Sets the charset and brings the separator and the blank set into it.
    void set_charset(std::int16_t charset);
    std::int16_t get_charset() const { return charset; }
    // The separator becomes the one code c, given in the current charset;
    // split_at_separator takes the flag.
    void set_separator(bool split, std::uint32_t c);
    void set_end_of_line_option(bool on) { end_of_line_option = on; }

    [[nodiscard]] bool open_read(kel_path* path);
    [[nodiscard]] bool open_write(kel_path* path);
    // The same for a file given by its native (UTF-8) name. Writing goes
    // through a temporary file beside the target, renamed over it by close
    // only when every write succeeded.
    [[nodiscard]] bool open_read_file(const char* name);
    [[nodiscard]] bool open_write_file(const char* name);
    // Reads the caller's block (no NUL needed); it must stay valid until
    // close.
    [[nodiscard]] bool open_read_memory(const void* block, std::uint32_t length);
    // close hands the NUL-terminated buffer (free() it) and its length to
    // the caller's variables.
    [[nodiscard]] bool open_write_memory(unsigned char** buffer_out, std::int32_t* length_out);

    // The next line, whatever its length, replacing the target's text;
    // false at the end of data or when not open for reading (the target
    // then keeps its text). With charset 1 a line that is not valid UTF-8
    // is decoded with U+FFFD for every bad sequence and counted in
    // bad_lines.
    [[nodiscard]] bool read_line(kel_string* target);
    // The next line as a new string (caller owns it); null at the end.
    [[nodiscard]] kel_string* read_long_line();
    // Splits the next line into the reader's own fields list (valid until
    // the next read_fields or close); null at the end of data.
    [[nodiscard]] kel_list* read_fields();
    // The same into a new list of new strings, owned by the caller.
    [[nodiscard]] kel_list* read_fields_new_list();
    // Reads the next line into work_line.
    [[nodiscard]] bool load_line();

    // The text in the writer's charset, then the end of line when the
    // option is on. False when not open for writing, for a null string, or
    // when a write has failed (now or earlier in this session).
    bool write_string(kel_string* text);
    // The fields joined by the separator (split_at_separator) or a tab.
    bool write_fields(kel_list* fields);
    bool write_end_of_line();
    // Bytes as they are: no conversion, no end of line.
    bool write_text(const char* text);
    bool write_char(unsigned char c);

    // Closes the file (committing a written one) or finishes the stream.
    // False when nothing was open, or when a write of this session failed:
    // a written file then keeps its old contents.
    [[nodiscard]] bool close();
    // Ends a write without committing it: a written file keeps its old
    // contents (the temporary file is removed). A reader is simply closed.
    void abandon();
    void rewind();
    // Byte position of the next unread byte; while writing, the bytes
    // written so far.
    std::int64_t tell() const;

    // True when a write of this session failed, or a read of the file
    // failed (the data then ended early).
    bool io_failed() const { return write_failed_ || source_.failed(); }

    bool reading = false;
    bool writing = false;
    bool at_end = true;
    bool split_at_separator = true;
    bool end_of_line_option = true;
    bool exhausted = true;
    bool in_memory = false;
    // Lines returned since opening or rewinding (for "line_position").
    std::int32_t line_count = 0;
    // Lines read with charset 1 that held invalid UTF-8.
    std::int32_t bad_lines = 0;
    bool line_ended = false;
    std::int16_t charset = 3;
    std::int64_t file_size = 0;
    kel_string* work_line = nullptr;
    kel_list* fields = nullptr;
    kel_string* separator = nullptr;
    kel_string* blanks = nullptr;

private:
    bool next_line(const unsigned char** data, std::size_t* size);
    bool refill();
    std::size_t find_line_end_index();
    bool decode_into(kel_string* target, const unsigned char* data, std::size_t size);
    bool load_line_bytes();
    bool split_into(kel_list* list, bool reuse);
    bool write_bytes(const void* data, std::size_t size);
    void reset_input();
    void clear_fields();

    kel_file_source source_;
    kel_safe_file sink_;
    kel_stream* stream_ = nullptr;
    unsigned char* input_ = nullptr;
    std::size_t input_capacity_ = 0;
    std::size_t cursor_ = 0;
    std::size_t last_ = 0;     // one past the last valid byte
    std::size_t scanned_ = 0;  // no CR or LF in [cursor, scanned)
    std::vector<std::uint32_t> units_;
    const unsigned char* line_bytes_ = nullptr;  // the raw bytes of work_line, when they are its units
    std::size_t line_size_ = 0;
    bool write_failed_ = false;
};
