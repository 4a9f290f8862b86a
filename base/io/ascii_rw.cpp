/*
 * Reads and writes text line by line, over a file or a block of memory, in one direction at a
 * time. When reading, refill brings bytes into input_, whose unread part lies between cursor_ and
 * last_; next_line cuts a line out of it, decode_into turns its bytes into string units and
 * split_into breaks those into fields. When writing, text ends up in write_bytes, where a first
 * failure sticks in write_failed_ and makes close abandon a file instead of committing it. An open
 * call has to succeed first, and close has to come before the next open.
 */
#include "base/io/ascii_rw.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/containers/list_view.h"
#include "base/io/path.h"
#include "base/system/alloc.h"
#include "base/text/string.h"

namespace {

constexpr std::uint32_t replacement_character = 0xFFFD;

// Decodes UTF-8 into code points. Every ill-formed sequence (a stray
// continuation byte, a bad lead byte, an overlong form, a surrogate, a
// code point above U+10FFFF, a sequence cut short) becomes one U+FFFD for
// its maximal valid prefix, as the Unicode standard recommends. Returns
// the number of units and whether the input was well-formed.
bool decode_utf8(const unsigned char* s, std::size_t n, std::uint32_t* out, std::size_t* count) {
    bool clean = true;
    std::size_t k = 0;
    std::size_t i = 0;
    // Each pass consumes at least one byte and stores exactly one unit, so out needs room for n
    // units at most.
    while (i < n) {
        unsigned char b = s[i];
        if (b < 0x80) {
            out[k++] = b;
            ++i;
            continue;
        }
        std::size_t need;
        std::uint32_t cp;
        // The allowed range of the next continuation byte. Only the first one after certain lead
        // bytes is narrower: E0 and F0 raise the low end to rule out overlong forms, ED lowers the
        // high end to rule out surrogates, F4 to stay within U+10FFFF.
        unsigned char low = 0x80, high = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            need = 1;
            cp = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            need = 2;
            cp = b & 0x0F;
            if (b == 0xE0) low = 0xA0;
            if (b == 0xED) high = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            need = 3;
            cp = b & 0x07;
            if (b == 0xF0) low = 0x90;
            if (b == 0xF4) high = 0x8F;
        } else {
            out[k++] = replacement_character;
            clean = false;
            ++i;
            continue;
        }
        std::size_t j = 1;
        for (; j <= need; ++j) {
            if (i + j >= n) break;
            unsigned char c = s[i + j];
            if (c < low || c > high) break;
            // From the second continuation byte on, the full range applies again.
            low = 0x80;
            high = 0xBF;
            cp = (cp << 6) | (c & 0x3F);
        }
        // The loop stopped early, at offset j. The byte that did not fit is not skipped, as it may
        // start a character of its own: E2 82 41 stops at j = 2, gives one U+FFFD and goes on with
        // 41 as "A".
        if (j <= need) {
            out[k++] = replacement_character;
            clean = false;
            i += j;
            continue;
        }
        out[k++] = cp;
        i += need + 1;
    }
    *count = k;
    return clean;
}

void discard_string(void* item) { kel_object::discard(static_cast<kel_string*>(item)); }

}  // namespace

kel_ascii_rw::kel_ascii_rw() {
    // The byte added to input_block is not counted in input_capacity_, so refill never fills it;
    // growing the buffer keeps the same spare byte.
    input_ = static_cast<unsigned char*>(kel_alloc::allocate(input_block + 1));
    input_capacity_ = input_block;
    fields = kel_create<kel_list>();
    work_line = kel_create<kel_string>();
    separator = kel_create<kel_string>();
    blanks = kel_create<kel_string>();
    // After a failed allocation the object still exists with valid false, and the open calls
    // refuse it. The destructor therefore tests each pointer before releasing it.
    if (!input_ || !fields || !work_line || !separator || !blanks) {
        valid = false;
        return;
    }
    if (!work_line->set_length(0) || !separator->set_code_unit(9, charset) || !blanks->set_text(" \t\n\r", charset))
        valid = false;
}

kel_ascii_rw::~kel_ascii_rw() {
    // Nobody is left to hear the result; owners that care close first.
    if (reading || writing) (void)close();
    if (fields) {
        clear_fields();
        kel_object::discard(fields);
    }
    if (work_line) kel_object::discard(work_line);
    if (separator) kel_object::discard(separator);
    if (blanks) kel_object::discard(blanks);
    if (stream_) kel_object::discard(stream_);
    if (input_) kel_alloc::release(input_);
}

// The strings are discarded while the nodes still lead to them; removing the nodes first would
// lose the pointers.
void kel_ascii_rw::clear_fields() {
    if (!fields) return;
    for (kel_list_node* node = fields->first_node(); node; node = fields->next_node(node)) discard_string(node->data);
    fields->remove_all();
}

// The cut sets are converted along with the charset because split_into compares their codes with
// the units of the line.
void kel_ascii_rw::set_charset(std::int16_t id) {
    charset = id;
    if (separator) separator->convert_to_charset(id);
    if (blanks) blanks->convert_to_charset(id);
}

// A code of 0 changes only the splitting mode and keeps the separator already set.
void kel_ascii_rw::set_separator(bool split, std::uint32_t c) {
    split_at_separator = split;
    if (separator && c != 0) separator->set_code_unit(c, charset);
}

// ------------------------------------------------------------------ opening

void kel_ascii_rw::reset_input() {
    // Leaves at_end and exhausted alone: they differ between reading and writing, so the callers
    // set them afterwards.
    cursor_ = last_ = 0;
    scanned_ = 0;
    line_count = 0;
    bad_lines = 0;
    line_ended = false;
    write_failed_ = false;
}

bool kel_ascii_rw::open_read_file(const char* name) {
    if (!valid || reading || writing || !name) return false;
    if (!source_.open(name)) return false;
    reset_input();
    file_size = static_cast<std::int64_t>(source_.size());
    in_memory = false;
    reading = true;
    // The two flags end at different times: exhausted means that the source gives no more bytes,
    // at_end that no line is left. Between the two, the buffer can still hold unread lines.
    at_end = exhausted = false;
    return true;
}

bool kel_ascii_rw::open_write_file(const char* name) {
    if (!valid || reading || writing || !name) return false;
    if (!sink_.open(name)) return false;
    reset_input();
    in_memory = false;
    writing = true;
    // With both flags set, the reading methods return at once while a write is open.
    at_end = exhausted = true;
    return true;
}

bool kel_ascii_rw::open_read(kel_path* path) {
    if (!path) return false;
    const char* name = path->get_native_text();
    return name && open_read_file(name);
}

bool kel_ascii_rw::open_write(kel_path* path) {
    if (!path) return false;
    const char* name = path->get_native_text();
    return name && open_write_file(name);
}

bool kel_ascii_rw::open_read_memory(const void* block, std::uint32_t length) {
    if (!valid || reading || writing || !block) return false;
    stream_ = kel_create<kel_stream>();
    if (!stream_) return false;
    stream_->open_read(block, length);
    reset_input();
    file_size = length;
    in_memory = true;
    reading = true;
    at_end = exhausted = false;
    return true;
}

bool kel_ascii_rw::open_write_memory(unsigned char** buffer_out, std::int32_t* length_out) {
    if (!valid || reading || writing) return false;
    stream_ = kel_create<kel_stream>();
    if (!stream_) return false;
    if (!stream_->open_write(buffer_out, length_out)) {
        // The stream is dropped and the pointer cleared, so a failed open leaves the object closed
        // and ready for another attempt.
        kel_object::discard(stream_);
        stream_ = nullptr;
        return false;
    }
    reset_input();
    in_memory = true;
    writing = true;
    at_end = exhausted = true;
    return true;
}

// True only when something was open and no write failed, including the final commit of a file.
// Calling it with nothing open returns false. It also discards the strings in fields, so a list
// obtained from read_fields is empty afterwards.
bool kel_ascii_rw::close() {
    bool was_open = reading || writing;
    bool ok = was_open && !write_failed_;
    if (in_memory) {
        if (stream_) {
            stream_->finish();
            kel_object::discard(stream_);
            stream_ = nullptr;
        }
    } else if (writing) {
        // The file is committed only if all writes before succeeded; otherwise the whole output is
        // given up.
        if (ok) {
            if (!sink_.commit()) ok = false;
        } else {
            sink_.abandon();
        }
    } else {
        source_.close();
    }
    cursor_ = last_ = 0;
    scanned_ = 0;
    clear_fields();
    reading = writing = in_memory = false;
    at_end = exhausted = true;
    write_failed_ = false;
    return ok;
}

void kel_ascii_rw::abandon() {
    // A failed write is never committed by close.
    if (writing && !in_memory) write_failed_ = true;
    (void)close();  // the write is given up on purpose
}

void kel_ascii_rw::rewind() {
    if (!reading && !writing) return;
    if (reading) {
        bool back_at_start = true;
        if (in_memory)
            stream_->rewind();
        else
            back_at_start = source_.seek(0);
        // Bytes already buffered are dropped too, and line_count and bad_lines start again from 0.
        reset_input();
        // A file that cannot go back to its start reads as ended rather
        // than going on from where it stood.
        at_end = exhausted = !back_at_start;
    } else {
        if (in_memory) {
            stream_->rewind();
        } else if (!sink_.seek(0)) {
            // Later output would land in the wrong place, so the write counts as failed:
            // write_bytes refuses more data and close abandons the file.
            write_failed_ = true;
        }
    }
}

// When reading, the source is ahead of the caller by the bytes still unread in the buffer. With
// 4096 bytes fetched and 96 of them unread, the result is 4000.
std::int64_t kel_ascii_rw::tell() const {
    if (reading) {
        std::int64_t position = in_memory ? stream_->tell() : static_cast<std::int64_t>(source_.position());
        return position - static_cast<std::int64_t>(last_ - cursor_);
    }
    if (writing) return in_memory ? stream_->tell() : static_cast<std::int64_t>(sink_.position());
    return 0;
}

// ------------------------------------------------------------------ reading

bool kel_ascii_rw::refill() {
    // False has two meanings that next_line tells apart by exhausted: set, the source has ended;
    // still clear, the buffer could not grow and its contents are intact.
    if (exhausted || !reading) return false;
    std::size_t unread = last_ - cursor_;
    // The unread bytes move to the front to make room behind them. Pointers and indexes into
    // input_ taken before the call are stale afterwards.
    if (cursor_ > 0) {
        if (unread > 0) std::memmove(input_, input_ + cursor_, unread);
        // scanned_ moves with the data: with cursor_ at 100 and scanned_ at 250, the first 150
        // bytes after the move are already searched.
        scanned_ = scanned_ > cursor_ ? scanned_ - cursor_ : 0;
        cursor_ = 0;
        last_ = unread;
    }
    if (unread == input_capacity_) {
        // A line longer than the buffer: the buffer grows so that the line
        // is read whole.
        std::size_t grown = input_capacity_ * 2;
        void* block = kel_alloc::reallocate(input_, grown + 1);
        // input_ and input_capacity_ are changed only after success, so the unread bytes stay
        // reachable when memory runs out.
        if (!block) return false;
        input_ = static_cast<unsigned char*>(block);
        input_capacity_ = grown;
    }
    std::size_t room = input_capacity_ - unread;
    // The stream takes a 32-bit length, so a larger room is capped; the rest is filled by later
    // calls.
    std::size_t got =
        in_memory ? stream_->read(input_ + unread, static_cast<std::uint32_t>(std::min<std::size_t>(room, 0xFFFFFFFFu)))
                  : source_.read(input_ + unread, room);
    if (got == 0) {
        exhausted = true;
        // With unread bytes left, at_end stays clear: they form a last line without a line end
        // that next_line has yet to return.
        if (unread == 0) at_end = true;
        return false;
    }
    last_ += got;
    return true;
}

namespace {

// The first CR or LF in [p, end), or end.
const unsigned char* find_line_end(const unsigned char* p, const unsigned char* end) {
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    // A block is loaded only when 16 whole bytes remain, so nothing past end is read; the byte
    // loop below handles the rest.
    while (end - p >= 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, lf), _mm_cmpeq_epi8(block, cr)));
        // Bit i of the mask stands for byte i of the block, so the lowest set bit is the first
        // line end: an LF at offset 5 alone gives mask 0x20 and p + 5. The count is undefined for
        // 0, hence the test.
        if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
        p += 16;
    }
#endif
    while (p < end && *p != '\n' && *p != '\r') ++p;
    return p;
}

}  // namespace

// Returns last_ when no line end is buffered. The place is remembered, so a long line that takes
// several refills is searched once and not from its start after each one.
std::size_t kel_ascii_rw::find_line_end_index() {
    // Bytes before `scanned_` are known to hold no line end.
    const std::size_t from = std::max(cursor_, scanned_);
    const std::size_t at = static_cast<std::size_t>(find_line_end(input_ + from, input_ + last_) - input_);
    scanned_ = at;
    return at;
}

// The result points into input_ without the line end and holds only until the next call, which may
// move or reallocate the buffer. line_ended tells a line closed by CR, LF or CR LF from a last
// line or a piece without one.
bool kel_ascii_rw::next_line(const unsigned char** data, std::size_t* size) {
    line_ended = false;
    if (!reading || at_end) return false;
    bool stuck = false;  // the buffer is full and cannot grow
    for (;;) {
        const std::size_t end = find_line_end_index();
        if (end < last_) {
            // A CR at the end of the data read so far: look at the next byte
            // before deciding whether it is a CR LF pair.
            if (input_[end] == '\r' && end + 1 == last_ && !exhausted && !stuck) {
                // refill may have moved the data, so the loop starts over and finds the line end
                // again instead of using the old index.
                if (!refill() && !exhausted) stuck = true;
                continue;
            }
            *data = input_ + cursor_;
            *size = end - cursor_;
            // For "ab\r\ncd" from index 0, end is 2 and the size 2; cursor_ goes to 3 and then
            // past the LF to 4, so the pair counts as one line end.
            cursor_ = end + 1;
            if (input_[end] == '\r' && cursor_ < last_ && input_[cursor_] == '\n') ++cursor_;
            line_ended = true;
            ++line_count;
            return true;
        }
        if (!exhausted && !stuck) {
            if (!refill() && !exhausted) stuck = true;
            continue;
        }
        if (!exhausted) {
            // The buffer could not grow: what it holds is returned as a
            // piece, and the line goes on with the next call.
            *data = input_ + cursor_;
            *size = last_ - cursor_;
            cursor_ = last_;
            ++line_count;
            return true;
        }
        // Data that ends with a line end gives no extra empty line. It also means that at_end is
        // still clear after such a last line, and only the next call, returning false, sets it.
        if (last_ == cursor_) {
            at_end = true;
            return false;
        }
        *data = input_ + cursor_;
        *size = last_ - cursor_;
        cursor_ = last_;
        at_end = true;
        ++line_count;
        return true;
    }
}

bool kel_ascii_rw::decode_into(kel_string* target, const unsigned char* data, std::size_t size) {
    // String lengths are 32-bit, so a larger size is refused before the casts below could cut it
    // down.
    if (size > 0xFFFFFFF0u) return false;
    // Charset 1 is UTF-8, the only one decoded here; for the others the string gets the raw byte
    // values and the charset id that gives them their meaning.
    if (charset != 1) {
        // Each byte is one unit, widened straight into the string's own
        // storage (sized by set_length).
        if (!target->set_length(static_cast<std::uint32_t>(size))) return false;
        std::uint32_t* units = target->writable_code_units();
        for (std::size_t i = 0; i < size; ++i) units[i] = data[i];
        target->set_charset_id(charset);
        return true;
    }
    // The scratch buffer only grows and is kept between lines. One unit per byte is enough, since
    // decoding never yields more units than bytes.
    if (units_.size() < size) {
        try {
            units_.resize(size);
        } catch (...) {
            return false;
        }
    }
    std::size_t count = 0;
    // Ill-formed input is not a failure: the line is delivered with U+FFFD in it and counted once,
    // however many bad sequences it holds.
    if (!decode_utf8(data, size, units_.data(), &count)) ++bad_lines;
    if (!target->set_length(static_cast<std::uint32_t>(count))) return false;
    target->put_code_units(units_.data(), 1, static_cast<std::uint32_t>(count));
    target->set_charset_id(charset);
    return true;
}

bool kel_ascii_rw::read_line(kel_string* target) {
    line_ended = false;
    if (!target || !reading || at_end) return false;
    const unsigned char* data;
    std::size_t size;
    if (!next_line(&data, &size)) return false;
    // The line is already consumed at this point, so after a failed decode the next call goes on
    // with the following line.
    if (!decode_into(target, data, size)) return false;
    return true;
}

// The caller owns the returned string. Null stands for the end of the input as well as for a
// failure.
kel_string* kel_ascii_rw::read_long_line() {
    if (!reading || at_end) return nullptr;
    kel_string* line = kel_create<kel_string>();
    if (!line) return nullptr;
    line->set_charset_id(charset);
    if (!read_line(line)) {
        kel_object::discard(line);
        return nullptr;
    }
    return line;
}

bool kel_ascii_rw::load_line() {
    if (!work_line) return false;
    return read_line(work_line);
}

bool kel_ascii_rw::load_line_bytes() {
    line_bytes_ = nullptr;
    line_size_ = 0;
    if (!work_line || !reading || at_end) return false;
    const unsigned char* data;
    std::size_t size;
    if (!next_line(&data, &size)) return false;
    if (!decode_into(work_line, data, size)) return false;
    // Byte positions are unit positions unless the line was UTF-8.
    if (charset != 1) {
        // These bytes lie in the input buffer, so they serve only for splitting this line, before
        // the next one is fetched.
        line_bytes_ = data;
        line_size_ = size;
    }
    return true;
}

// With a separator, every cut ends a field: "a,,b" cut at commas gives "a", "" and "b", and an
// empty line gives one empty field. With blanks, runs of cuts count as one and those at the ends
// are ignored: "  a  b " gives "a" and "b", and an empty line gives no field.
bool kel_ascii_rw::split_into(kel_list* list, bool reuse) {
    const kel_string* set = split_at_separator ? separator : blanks;
    const bool keep_empty = split_at_separator;
    const std::uint32_t* units = work_line->code_units();
    const std::uint32_t n = work_line->length();
    const std::uint32_t* cuts = set->code_units();
    const std::uint32_t cut_count = set->length();
    // Where the line's bytes are its units, cuts are found on the bytes:
    // with memchr for a single cut code, through a table otherwise.
    bool byte_cut[256] = {};
    for (std::uint32_t k = 0; k < cut_count; ++k)
        if (cuts[k] < 256) byte_cut[cuts[k]] = true;
    const bool by_bytes = line_bytes_ != nullptr;
    const bool single = by_bytes && cut_count == 1 && cuts[0] < 256;
    auto next_cut = [&](std::uint32_t i) -> std::uint32_t {
        if (single) {
            // i can equal n when the last unit is a cut; the search length is then 0, nothing is
            // found and n is returned.
            const void* hit = std::memchr(line_bytes_ + i, static_cast<int>(cuts[0]), n - i);
            return hit ? static_cast<std::uint32_t>(static_cast<const unsigned char*>(hit) - line_bytes_) : n;
        }
        if (by_bytes) {
            while (i < n && !byte_cut[line_bytes_[i]]) ++i;
            return i;
        }
        for (; i < n; ++i) {
            const std::uint32_t u = units[i];
            // Codes below 256 are settled by the table; only larger ones need the comparison with
            // each cut below.
            if (u < 256 ? byte_cut[u] : false) return i;
            for (std::uint32_t k = 0; k < cut_count; ++k)
                if (cuts[k] == u && u >= 256) return i;
        }
        return n;
    };
    // When reusing, the strings already in the list take the new fields
    // and only the missing ones are created: reading a table allocates
    // nothing per line once the widest row has been seen.
    kel_list_node* next_reused = reuse ? list->first_node() : nullptr;
    auto add = [&](std::uint32_t from, std::uint32_t to) {
        kel_string* field;
        if (next_reused) {
            field = kel_list_item<kel_string>(next_reused);
            next_reused = list->next_node(next_reused);
        } else {
            field = kel_create<kel_string>();
            if (!field) return false;
            // Until the append succeeds the list does not know the string, so it is discarded
            // here. Once in the list, it is the callers' cleanup that releases it.
            if (!list->append(field)) {
                kel_object::discard(field);
                return false;
            }
        }
        if (!field->set_length(to - from)) return false;
        field->put_code_units(units + from, 1, to - from);
        field->set_charset_id(charset);
        return true;
    };
    bool ok = true;
    std::uint32_t start = 0;
    // For "a,,b" the cuts are at 1 and 2: the passes add [0, 1) and the empty [1, 2), leaving
    // start at 3 for the field after the last cut, which is added below the loop.
    for (std::uint32_t i = next_cut(0); i < n && ok; i = next_cut(i + 1)) {
        if (keep_empty || i > start) ok = add(start, i);
        start = i + 1;
    }
    if (ok && (keep_empty || n > start)) ok = add(start, n);
    // Strings left over from a wider line go.
    while (ok && next_reused) {
        kel_list_node* spare = next_reused;
        // The next node is fetched before the current one is removed, as the removed node can no
        // longer lead to it.
        next_reused = list->next_node(spare);
        discard_string(spare->data);
        list->remove_node(spare);
    }
    return ok;
}

// The list belongs to this object and its strings are overwritten by the next call, so fields to
// be kept need read_fields_new_list. A blank line split at blanks gives an empty list, not null;
// null means the end or a failure.
kel_list* kel_ascii_rw::read_fields() {
    if (!load_line_bytes()) {
        clear_fields();
        return nullptr;
    }
    if (!split_into(fields, true)) {
        clear_fields();
        return nullptr;
    }
    return fields;
}

// The caller owns the list and the strings in it, and has to discard the strings as well as the
// list.
kel_list* kel_ascii_rw::read_fields_new_list() {
    if (!load_line_bytes()) return nullptr;
    kel_list* list = kel_create<kel_list>();
    if (!list) return nullptr;
    if (!split_into(list, false)) {
        // A split that failed midway leaves the fields made so far in the list; they go before the
        // list does.
        for (kel_list_node* node = list->first_node(); node; node = list->next_node(node)) discard_string(node->data);
        kel_object::discard(list);
        return nullptr;
    }
    return list;
}

// ------------------------------------------------------------------ writing

bool kel_ascii_rw::write_bytes(const void* data, std::size_t size) {
    if (!writing) return false;
    // After one failure nothing more is written, so the output has no gap followed by later data.
    // The test precedes the one for size 0, so even an empty write reports the earlier failure.
    if (write_failed_) return false;
    if (size == 0) return true;
    bool ok;
    if (in_memory) {
        ok = size <= 0xFFFFFFFFu && stream_->write(data, static_cast<std::uint32_t>(size));
    } else {
        ok = sink_.write(data, size);
    }
    if (!ok) write_failed_ = true;
    return ok;
}

// The line end follows the charset: CR for 2, CR LF for 3 and LF for the others.
bool kel_ascii_rw::write_end_of_line() {
    if (charset == 2) return write_bytes("\r", 1);
    if (charset == 3) return write_bytes("\r\n", 2);
    return write_bytes("\n", 1);
}

bool kel_ascii_rw::write_string(kel_string* text) {
    if (!writing || !text) return false;
    const char* bytes = charset == 1 ? text->get_utf8() : text->get_text(charset);
    // A text that has characters but comes out empty could not be
    // converted (memory ran out): writing an empty line instead would lose
    // it silently.
    const bool lost = charset == 1 ? text->length() > 0 && text->utf8_length() == 0
                                   : text->length() > 0 && text->get_code_unit(1) != 0 && *bytes == 0;
    // In the charset case a text whose first unit is 0 is left out of this test, because its bytes
    // are empty as a C string even after a good conversion.
    if (lost) {
        write_failed_ = true;
        return false;
    }
    // The length comes from strlen, so output stops at the first zero byte of the converted text.
    if (!write_bytes(bytes, std::strlen(bytes))) return false;
    if (end_of_line_option) return write_end_of_line();
    return true;
}

// The line is put together in full and handed to write_string in one go, so the conversion check
// and the line end option apply to it as a whole.
bool kel_ascii_rw::write_fields(kel_list* list) {
    if (!list) return false;
    kel_owned<kel_string> line = kel_make<kel_string>();
    if (!line || !line->set_length(0)) return false;
    line->set_charset_id(charset);
    for (kel_list_node* node = list->first_node(); node; node = list->next_node(node)) {
        if (node != list->first_node()) {
            if (split_at_separator) {
                if (!line->append(separator)) return false;
            } else if (!line->append_code_unit(9, charset)) {
                return false;
            }
        }
        kel_string* field = kel_list_item<kel_string>(node);
        // A null or empty field adds no text, but its separator is already in place, so the later
        // fields keep their columns: "a", "" and "b" with a comma give "a,,b".
        if (field && field->length() > 0 && !line->append(field)) return false;
    }
    return write_string(line.get());
}

// The bytes go out as they are, with no charset conversion and no line end.
bool kel_ascii_rw::write_text(const char* text) {
    if (!writing || !text) return false;
    return write_bytes(text, std::strlen(text));
}

bool kel_ascii_rw::write_char(unsigned char c) { return write_bytes(&c, 1); }
