/*
 * Moves raw bytes between callers and a file or memory block through a buffer of max_block bytes.
 * When reading, fill_buffer takes bytes from the file source or the stream and read_block hands
 * them out; when writing, write_block collects bytes and flush passes them to the stream or the
 * safe file. An object holds one session at a time: an open must succeed before blocks move, and
 * close ends the session and reports its writes. The first failed write is remembered until close,
 * so an incomplete file is not committed. kel_write_string_to_file runs such a session for a whole
 * text.
 */
#include "base/io/binary_rw.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "base/io/path.h"
#include "base/system/alloc.h"
#include "base/text/string.h"

// ---------------------------------------------------------------- kel_stream

kel_stream::~kel_stream() {
    // A block being read belongs to the caller, so just the write buffer is released here, when
    // finish was not called.
    if (writing_ && buffer_) kel_alloc::release(buffer_);
}

void kel_stream::open_read(const void* block, std::uint32_t size) {
    if (buffer_ || !block) return;
    buffer_ = static_cast<unsigned char*>(const_cast<void*>(block));
    size_ = size;
    position_ = 0;
    writing_ = false;
}

bool kel_stream::open_write(unsigned char** buffer_out, std::int32_t* length_out) {
    if (buffer_) return false;
    buffer_out_ = buffer_out;
    length_out_ = length_out;
    // The caller's variables are cleared before the allocation, so after a failed one they hold
    // null and 0. When something is attached already they are not touched.
    if (buffer_out_) *buffer_out_ = nullptr;
    if (length_out_) *length_out_ = 0;
    // One byte is reserved from the start, so finish has room for the terminating NUL even when
    // nothing was written.
    buffer_ = static_cast<unsigned char*>(kel_alloc::allocate(1));
    if (!buffer_) return false;
    capacity_ = 1;
    position_ = 0;
    size_ = 0;
    writing_ = true;
    return true;
}

std::uint32_t kel_stream::read(void* destination, std::uint32_t n) {
    if (!destination || !buffer_ || writing_) return 0;
    // The subtraction cannot wrap, because seek and read keep the position at or below the size.
    std::uint32_t count = std::min(n, size_ - position_);
    std::memcpy(destination, buffer_ + position_, count);
    position_ += count;
    return count;
}

bool kel_stream::write(const void* source, std::uint32_t n) {
    if (!source || !buffer_ || !writing_) return false;
    if (n == 0) return true;
    // The length variable is a signed 32-bit value.
    const std::uint32_t limit = static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()) - 1;
    // Comparing with limit - n avoids an overflow in position_ + n. The end then stays at least
    // one below the largest signed 32-bit number, which leaves room for the NUL.
    if (n > limit || position_ > limit - n) return false;
    std::uint32_t end = position_ + n;
    if (end + 1 > capacity_) {
        // Geometric growth: writing byte by byte costs amortised constant
        // time, not a reallocation per write.
        std::uint64_t wanted = std::max<std::uint64_t>(std::uint64_t{capacity_} * 2, 64);
        // From capacity 1, a write of 10 bytes reserves 64. These hold 63 bytes and the NUL, so
        // the 64th byte makes end + 1 = 65 and doubles the capacity to 128. A single write larger
        // than the doubled size gets exactly what it needs.
        wanted = std::max<std::uint64_t>(wanted, std::uint64_t{end} + 1);
        wanted = std::min<std::uint64_t>(wanted, std::uint64_t{limit} + 1);
        void* grown = kel_alloc::reallocate(buffer_, static_cast<std::size_t>(wanted));
        if (!grown) return false;
        buffer_ = static_cast<unsigned char*>(grown);
        capacity_ = static_cast<std::uint32_t>(wanted);
    }
    std::memcpy(buffer_ + position_, source, n);
    position_ = end;
    // After a seek backwards a write replaces bytes in the middle, and the size must not shrink to
    // the new end.
    size_ = std::max(size_, end);
    return true;
}

void kel_stream::rewind() {
    if (buffer_) position_ = 0;
}

std::uint32_t kel_stream::tell() const { return buffer_ ? position_ : 0; }

void kel_stream::seek(std::uint32_t position) {
    if (buffer_) position_ = std::min(position, size_);
}

void kel_stream::finish() {
    if (writing_ && buffer_) {
        // Write keeps the capacity at size + 1 or more, so this index lies inside the buffer.
        buffer_[size_] = 0;
        if (buffer_out_) {
            *buffer_out_ = buffer_;
            if (length_out_) *length_out_ = static_cast<std::int32_t>(size_);
        } else {
            // With no variable to receive the buffer nobody else could free it.
            kel_alloc::release(buffer_);
        }
    }
    buffer_ = nullptr;
    buffer_out_ = nullptr;
    length_out_ = nullptr;
    size_ = 0;
    position_ = 0;
    capacity_ = 0;
    writing_ = false;
}

// ----------------------------------------------------------- kel_file_source

bool kel_file_source::open(const char* name) {
    close();
    // The failure flag is cleared by open and seek but not by close, so a read error can still be
    // asked for after closing.
    failed_ = false;
    if (!name) return false;
    int fd = ::open(name, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    size_ = static_cast<std::uint64_t>(info.st_size);
    position_ = 0;
    return true;
}

std::size_t kel_file_source::read(void* destination, std::size_t n) {
    if (fd_ < 0 || failed_) return 0;
    unsigned char* to = static_cast<unsigned char*>(destination);
    std::size_t got = 0;
    // A single read may deliver fewer bytes than asked for. The loop goes on until n bytes came,
    // the file ended or an error occurred, so callers can take a short count as the end of the
    // data.
    while (got < n) {
        ssize_t r = ::read(fd_, to + got, n - got);
        if (r < 0) {
            // A signal interrupted the call before any byte came; this is no error and the read is
            // repeated.
            if (errno == EINTR) continue;
            failed_ = true;
            break;
        }
        if (r == 0) break;
        got += static_cast<std::size_t>(r);
    }
    position_ += got;
    return got;
}

bool kel_file_source::seek(std::uint64_t position) {
    if (fd_ < 0) return false;
    if (lseek(fd_, static_cast<off_t>(position), SEEK_SET) < 0) return false;
    position_ = position;
    failed_ = false;
    return true;
}

void kel_file_source::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    size_ = 0;
    position_ = 0;
}

// ------------------------------------------------------------ kel_binary_rw

kel_binary_rw::kel_binary_rw() {
    buffer_ = static_cast<unsigned char*>(kel_alloc::allocate(max_block + 1));
    // Without the buffer every open function refuses, so no session can start on an invalid
    // object.
    if (!buffer_) valid = false;
}

kel_binary_rw::~kel_binary_rw() {
    // Nobody is left to hear the result; owners that care close first.
    (void)close();
    if (buffer_) kel_alloc::release(buffer_);
}

// Runs after the source or sink has opened, so a refused open leaves the state as it was. It
// prepares for reading; the open functions for writing then set both end flags again.
void kel_binary_rw::reset_state() {
    cursor_ = last_ = write_end_ = 0;
    at_end = exhausted = false;
    write_failed_ = false;
}

bool kel_binary_rw::open_read_file(const char* name) {
    if (reading || writing || !buffer_ || !name) return false;
    if (!source_.open(name)) return false;
    reset_state();
    file_size = static_cast<std::int64_t>(source_.size());
    in_memory = false;
    reading = true;
    return true;
}

bool kel_binary_rw::open_write_file(const char* name) {
    if (reading || writing || !buffer_ || !name) return false;
    if (!sink_.open(name)) return false;
    reset_state();
    at_end = exhausted = true;
    in_memory = false;
    writing = true;
    return true;
}

bool kel_binary_rw::open_read(kel_path* path) {
    if (!path) return false;
    const char* name = path->get_native_text();
    return name && open_read_file(name);
}

bool kel_binary_rw::open_write(kel_path* path) {
    if (!path) return false;
    const char* name = path->get_native_text();
    return name && open_write_file(name);
}

bool kel_binary_rw::open_read_memory(const void* block, std::uint32_t length) {
    if (reading || writing || !buffer_ || !block) return false;
    stream_ = kel_create<kel_stream>();
    if (!stream_) return false;
    stream_->open_read(block, length);
    reset_state();
    file_size = length;
    in_memory = true;
    reading = true;
    return true;
}

bool kel_binary_rw::open_write_memory(unsigned char** buffer_out, std::int32_t* length_out) {
    if (reading || writing || !buffer_) return false;
    stream_ = kel_create<kel_stream>();
    if (!stream_) return false;
    if (!stream_->open_write(buffer_out, length_out)) {
        kel_object::discard(stream_);
        stream_ = nullptr;
        return false;
    }
    reset_state();
    at_end = exhausted = true;
    in_memory = true;
    writing = true;
    return true;
}

// Moves the unread bytes to the front and fills the space behind them. With the cursor at 60,000
// and 65,536 valid bytes, 5,536 bytes move down and up to 60,000 new ones follow. read_block calls
// this with fewer than max_block bytes unread, so there is room and a count of 0 means that the
// data ended or the read failed.
void kel_binary_rw::fill_buffer() {
    if (exhausted || !reading) return;
    std::uint32_t u = unread();
    if (u > 0 && cursor_ > 0) std::memmove(buffer_, buffer_ + cursor_, u);
    cursor_ = 0;
    last_ = u;
    std::uint32_t room = max_block - u;
    std::size_t got = in_memory ? stream_->read(buffer_ + u, room) : source_.read(buffer_ + u, room);
    if (got > 0) {
        last_ += static_cast<std::uint32_t>(got);
    } else {
        exhausted = true;
        // Bytes still unread must be handed out first; read_block sets the flag once they are
        // gone.
        if (u == 0) at_end = true;
    }
}

std::uint32_t kel_binary_rw::read_block(void* destination, std::uint32_t n) {
    if (!reading || !destination || n == 0 || n > max_block) return 0;
    // One refill is enough, since it asks for all the free room: afterwards n bytes are there
    // unless the data ran out.
    if (unread() < n && !exhausted) fill_buffer();
    std::uint32_t u = unread();
    if (u == 0) {
        at_end = true;
        return 0;
    }
    std::uint32_t k = std::min(u, n);
    unsigned char* to = static_cast<unsigned char*>(destination);
    if (swap_bytes) {
        // The block is reversed as a whole, not item by item, so the caller reads one number per
        // call. The bytes 1 2 3 4 come out as 4 3 2 1 with n = 4, but as 2 1 and 4 3 with two
        // calls of n = 2.
        for (std::uint32_t i = 0; i < k; ++i) to[i] = buffer_[cursor_ + k - 1 - i];
    } else {
        std::memcpy(to, buffer_ + cursor_, k);
    }
    cursor_ += k;
    return k;
}

bool kel_binary_rw::write_block(const void* source, std::uint32_t n) {
    if (!writing || !source || n == 0 || n > max_block || write_failed_) return false;
    // The pending bytes go out first when the new ones do not fit behind them. As n is at most
    // max_block, the block fits into the emptied buffer.
    if (write_end_ + n > max_block && !flush()) return false;
    const unsigned char* from = static_cast<const unsigned char*>(source);
    if (swap_bytes) {
        for (std::uint32_t i = 0; i < n; ++i) buffer_[write_end_ + i] = from[n - 1 - i];
    } else {
        std::memcpy(buffer_ + write_end_, from, n);
    }
    write_end_ += n;
    return true;
}

bool kel_binary_rw::flush() {
    if (!writing) return false;
    if (write_failed_) return false;
    if (write_end_ > 0) {
        bool ok = in_memory ? stream_->write(buffer_, write_end_) : sink_.write(buffer_, write_end_);
        // The pending bytes are dropped even when the write failed; the remembered failure refuses
        // later blocks, so nothing is appended after the gap.
        write_end_ = 0;
        if (!ok) write_failed_ = true;
    }
    return !write_failed_;
}

bool kel_binary_rw::close() {
    bool was_open = reading || writing;
    bool ok = was_open;
    if (in_memory) {
        if (stream_) {
            if (writing && !flush()) ok = false;
            // A failed memory writer still hands over what it holds.
            stream_->finish();
            kel_object::discard(stream_);
            stream_ = nullptr;
        }
    } else if (writing) {
        // The last pending bytes must reach the temporary file before commit puts it in place of
        // the target.
        if (!flush()) ok = false;
        if (ok) {
            if (!sink_.commit()) ok = false;
        } else {
            sink_.abandon();
        }
    } else {
        source_.close();
    }
    in_memory = reading = writing = false;
    cursor_ = last_ = write_end_ = 0;
    at_end = exhausted = true;
    // The failure is forgotten here for the next session, so the result of close is the last place
    // where a failed write shows.
    write_failed_ = false;
    return ok;
}

void kel_binary_rw::abandon() {
    // The failure flag makes the flush in close answer false, which leads it to abandon the sink.
    // A memory writer skips this, and close hands its bytes over as usual.
    if (writing && !in_memory) {
        // Nothing more reaches the file, and close leaves the old one.
        write_end_ = 0;
        write_failed_ = true;
    }
    // The write is given up on purpose: its failure is the expected answer.
    (void)close();
}

std::int64_t kel_binary_rw::tell() const {
    if (reading) {
        std::int64_t position = in_memory ? stream_->tell() : static_cast<std::int64_t>(source_.position());
        // The source is ahead of the caller by the buffered bytes: after one refill of 65,536
        // bytes and 100 bytes taken, 65,536 - 65,436 gives 100.
        return position - unread();
    }
    if (writing) {
        std::int64_t position = in_memory ? stream_->tell() : static_cast<std::int64_t>(sink_.position());
        return position + write_end_;
    }
    return -1;
}

bool kel_binary_rw::seek(std::uint64_t position) {
    if (!reading && !writing) return false;
    bool ok = true;
    // Pending bytes belong to the old position and must be written before it changes.
    if (writing) ok = flush();
    if (in_memory) {
        stream_->seek(static_cast<std::uint32_t>(std::min<std::uint64_t>(position, 0xFFFFFFFFu)));
    } else if (reading) {
        ok = source_.seek(position) && ok;
    } else if (ok) {
        ok = sink_.seek(position);
        // Later bytes would land in the wrong place, so the session counts as failed and close
        // keeps the old file.
        if (!ok) write_failed_ = true;
    }
    cursor_ = last_ = write_end_ = 0;
    at_end = exhausted = false;
    if (writing) at_end = exhausted = true;
    return ok;
}

bool kel_write_string_to_file(kel_string* text, kel_path* path, std::int16_t charset) {
    if (!text || !path) return false;
    const char* bytes = text->get_text(charset);
    // The text ends at its first NUL, so characters after one are not written.
    const std::size_t length = std::strlen(bytes);
    // A text with characters that comes out empty could not be converted
    // (memory ran out): the old file stays.
    if (length == 0 && text->length() > 0 && text->get_code_unit(1) != 0) return false;
    kel_owned<kel_binary_rw> writer = kel_make<kel_binary_rw>();
    if (!writer || !writer->open_write(path)) return false;
    bool ok = true;
    // A text of 150,000 bytes goes out as 65,536, 65,536 and 18,928 bytes, since write_block
    // refuses larger blocks. An empty text skips the loop, and close commits an empty file.
    for (std::size_t at = 0; ok && at < length; at += kel_binary_rw::max_block) {
        const std::size_t n = std::min<std::size_t>(kel_binary_rw::max_block, length - at);
        ok = writer->write_block(bytes + at, static_cast<std::uint32_t>(n));
    }
    // The file replaces the old one only when every block was written.
    if (!ok) {
        (void)writer->close();  // fails too, and leaves the old file
        return false;
    }
    return writer->close();
}
