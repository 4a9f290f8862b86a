/*
 * Decodes the records of a workbook stream into sheets of compact cells and turns a cell into text
 * when it is asked for. Opening mounts the container, finds the stream and feeds it in pieces to
 * the decoder, which joins each record with its CONTINUE records and hands it to the handler for
 * its type. The stream's order matters: the first BOF gives the version, the BOUNDSHEET records
 * make the sheets and note their offsets, the SST fills the shared strings, and later BOF records
 * pick the sheet that receives the cells. Cells hold a kind and a small value, with longer text
 * kept in the sheet's text store or the workbook's shared table. The first failure stops the
 * decoding, and the workbook is then emptied rather than left half filled.
 */
#include "data/excel/workbook.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <unordered_map>

// A row that outgrows its room is copied bytewise into a new one and the old cells are not
// destroyed, so a member that owns memory must not be added to the cell.
static_assert(std::is_trivially_copyable_v<xls_cell>, "cells move with memcpy");

namespace {

// Record types, with the older variants some of them had.
enum record_type : std::uint16_t {
    rec_blank_2 = 0x0001,
    rec_integer_2 = 0x0002,
    rec_number_2 = 0x0003,
    rec_label_2 = 0x0004,
    rec_boolerr_2 = 0x0005,
    rec_formula = 0x0006,
    rec_string_2 = 0x0007,
    rec_row_2 = 0x0008,
    rec_bof_2 = 0x0009,
    rec_eof = 0x000A,
    rec_array_2 = 0x0021,
    rec_filepass = 0x002F,
    // This type does not reach the handlers: feed attaches each CONTINUE record to the record
    // before it, and the first record of a stream has to be a BOF.
    rec_continue = 0x003C,
    rec_boundsheet = 0x0085,
    rec_mulrk = 0x00BD,
    rec_mulblank = 0x00BE,
    rec_rstring = 0x00D6,
    rec_sst = 0x00FC,
    rec_labelsst = 0x00FD,
    rec_blank = 0x0201,
    rec_integer = 0x0202,
    rec_number = 0x0203,
    rec_label = 0x0204,
    rec_boolerr = 0x0205,
    rec_formula_3 = 0x0206,
    rec_string = 0x0207,
    rec_row = 0x0208,
    rec_bof_3 = 0x0209,
    rec_array = 0x0221,
    rec_rk = 0x027E,
    rec_rk_old = 0x007E,
    rec_formula_4 = 0x0406,
    rec_bof_4 = 0x0409,
    rec_bof = 0x0809,
};

// Versions as stored in the first two bytes of a 0x0809 BOF. They decide how strings and sheet
// names are laid out, and for 0x0500 also the row limit.
constexpr std::uint16_t biff8 = 0x0600;
constexpr std::uint16_t biff5 = 0x0500;

// Fixed cell texts, addressed by index from literal cells.
enum literal_index : std::uint8_t {
    // A literal cell stores one of these values as its offset, so the order here and the order of
    // literal_texts must change together.
    lit_true,
    lit_false,
    lit_null,
    lit_div0,
    lit_value,
    lit_ref,
    lit_name,
    lit_num,
    lit_na,
    lit_err,
    // From here on the entries are placeholders for records whose value is not decoded: the cell
    // shows that something was there, not what it was.
    lit_int,
    lit_fpv,
    lit_bool,
    lit_array,
    lit_string_formula,
    lit_count
};

// The array is sized by lit_count, so an index added to the enumeration without its text would
// leave a null pointer at the end of the table.
constexpr const char* literal_texts[lit_count] = {
    "TRUE",    "FALSE",     "#NULL!",   "#DIV/0!",  "#VALUE!",           "#REF!", "#NAME?", "#NUM!", "#N/A", "#ERR",
    "****INT", "****FPv:0", "****Bool", "***Array", "***String Formula",
};

// Maps the value byte of a boolean or error cell to its literal. A boolean is true for exactly 1,
// and an error code outside the list becomes "#ERR", so the result is a valid index whatever byte
// the file holds.
std::uint8_t bool_error_index(std::uint8_t value, bool is_error) {
    if (!is_error) return value == 1 ? lit_true : lit_false;
    switch (value) {
        case 0x00:
            return lit_null;
        case 0x07:
            return lit_div0;
        case 0x0F:
            return lit_value;
        case 0x17:
            return lit_ref;
        case 0x1D:
            return lit_name;
        case 0x24:
            return lit_num;
        case 0x2A:
            return lit_na;
        default:
            return lit_err;
    }
}

// Builds the bit pattern from the last byte down, which makes the result independent of the
// machine's byte order. The bytes 00 00 00 00 00 00 F0 3F give 0x3FF0000000000000, which is 1.0.
double get_double(const std::uint8_t* p) {
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) bits = (bits << 8) | p[i];
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// The value of an RK number: a 30-bit integer or the high half of a
// double, either divided by 100 when bit 0 is set.
struct rk_number {
    bool is_integer;
    std::int32_t integer;
    double real;
};

// Bit 1 chooses the integer form and bit 0 the division by 100. For example 494 (123 * 4 + 2) is
// the integer 123, 495 is 1.23, 0x3FF00000 is 1.0 and 0x3FF00001 is 0.01.
rk_number decode_rk(std::uint32_t v) {
    rk_number r{false, 0, 0.0};
    if (v & 2) {
        // The shift is made on the signed value so that the sign is kept: 0xFFFFFFFA is -6, and
        // shifted right by two it gives -2.
        const std::int32_t x = static_cast<std::int32_t>(v) >> 2;
        // An integer divided by 100 becomes a real even when the result is whole, so 10000
        // hundredths are stored as the number 100.0 and not as an integer cell.
        if (v & 1) {
            r.real = x / 100.0;
        } else {
            r.is_integer = true;
            r.integer = x;
        }
    } else {
        // The two flag bits are masked off before the rest becomes the upper half of the double;
        // left in, they would change the low digits of the value.
        const std::uint64_t bits = std::uint64_t(v & 0xFFFFFFFCu) << 32;
        std::memcpy(&r.real, &bits, sizeof r.real);
        if (v & 1) r.real /= 100.0;
    }
    return r;
}

// Characters into an xls_text: 8-bit while every piece is 8-bit, widened
// to 16-bit as soon as one piece is 16-bit.
struct text_builder {
    // The bytes collected so far: one per character until widen has run, two per character (low
    // byte first) after it.
    xls_text text;
    bool wide = false;
    // Set when an 8-bit piece holds a byte above 0x7F. It is kept up only while the text is 8-bit,
    // since finish ignores it for wide text.
    bool high = false;

    // Rewrites the characters gathered so far with a zero high byte each, so "ab" becomes 61 00 62
    // 00. Calling it again does nothing, and there is no way back to 8-bit.
    void widen() {
        if (wide) return;
        std::string w;
        w.reserve(text.bytes.size() * 2);
        for (char c : text.bytes) {
            w.push_back(c);
            w.push_back('\0');
        }
        text.bytes.swap(w);
        wide = true;
    }
    // Once the text is wide, later 8-bit pieces have to be padded as well, or the characters after
    // them would be paired with the wrong bytes.
    void append8(const std::uint8_t* p, std::size_t n) {
        if (wide) {
            for (std::size_t i = 0; i < n; ++i) {
                text.bytes.push_back(static_cast<char>(p[i]));
                text.bytes.push_back('\0');
            }
        } else {
            for (std::size_t i = 0; i < n; ++i) high |= p[i] > 0x7F;
            text.bytes.append(reinterpret_cast<const char*>(p), n);
        }
    }
    void append16(const std::uint8_t* p, std::size_t units) {
        widen();
        text.bytes.append(reinterpret_cast<const char*>(p), units * 2);
    }
    // The mark tells readers how to take the bytes: 0 for 8-bit text without a byte above 0x7F, 1
    // for 8-bit text with one, 2 for 16-bit text. The text is moved out, so the builder is spent
    // afterwards.
    xls_text finish() {
        text.mark = wide ? 2 : (high ? 1 : 0);
        return std::move(text);
    }
};

xls_text text8(const std::uint8_t* p, std::size_t n) {
    text_builder b;
    b.append8(p, n);
    return b.finish();
}

// Reads a record and its CONTINUE records as one run of bytes, knowing
// where each piece begins: a string's characters that go on in the next
// piece begin there with an option byte of their own.
class piece_reader {
public:
    // Keeps a reference to the list of pieces, so the list and the bytes behind it must stay
    // unchanged while the reader is in use.
    explicit piece_reader(const std::vector<std::span<const std::uint8_t>>& pieces) : pieces_(pieces) {}

    // Passes over piece boundaries without looking for an option byte, because only character data
    // begins a new piece with one. False when the pieces run out first.
    bool skip(std::uint64_t n) {
        while (n) {
            if (!ensure()) return false;
            const std::size_t k = std::min<std::uint64_t>(n, left());
            at_ += k;
            n -= k;
        }
        return true;
    }
    bool u8(std::uint8_t& v) {
        if (!ensure()) return false;
        v = pieces_[piece_][at_++];
        return true;
    }
    // Reads byte by byte so that a number may lie across two pieces. A failed read may already
    // have moved the position, and callers give up the string or record at that point.
    bool u16(std::uint16_t& v) {
        std::uint8_t a, b;
        if (!u8(a) || !u8(b)) return false;
        v = static_cast<std::uint16_t>(a | (b << 8));
        return true;
    }
    bool u32(std::uint32_t& v) {
        std::uint16_t a, b;
        if (!u16(a) || !u16(b)) return false;
        v = a | (std::uint32_t(b) << 16);
        return true;
    }
    // `count` characters, 16-bit when `wide`; a piece boundary inside
    // them brings the option byte of the rest.
    bool chars(std::uint32_t count, bool wide, xls_text& out) {
        // For example, 10 characters may have 4 in 8-bit form at the end of one piece; the next
        // piece starts with option byte 1 and holds 6 in 16-bit form. The first 4 are widened and
        // the result is 20 bytes with mark 2.
        text_builder b;
        if (wide) b.widen();
        while (count) {
            // Tested only while characters are still wanted: a string that ends exactly at the end
            // of a piece leaves the next piece alone, since what follows there is an ordinary
            // field with no option byte. For the same reason ensure cannot be used here, as it
            // would step into the piece without taking its option byte.
            if (left() == 0) {
                if (piece_ + 1 >= pieces_.size()) return false;
                ++piece_;
                at_ = 0;
                // An empty piece has no option byte to tell the width of the rest, so the string
                // counts as cut short.
                if (left() == 0) return false;
                wide = pieces_[piece_][at_++] & 1;
                continue;
            }
            const std::uint8_t* p = pieces_[piece_].data() + at_;
            if (wide) {
                const std::size_t n = std::min<std::size_t>(count, left() / 2);
                if (n == 0) return false;  // half a character
                b.append16(p, n);
                at_ += 2 * n;
                count -= static_cast<std::uint32_t>(n);
            } else {
                const std::size_t n = std::min<std::size_t>(count, left());
                b.append8(p, n);
                at_ += n;
                count -= static_cast<std::uint32_t>(n);
            }
        }
        // The output is assigned only on success, so a string that breaks off leaves the caller's
        // text as it was.
        out = b.finish();
        return true;
    }

private:
    std::size_t left() const { return piece_ < pieces_.size() ? pieces_[piece_].size() - at_ : 0; }
    // Moves over finished pieces; false at the end of the last one.
    bool ensure() {
        // A loop rather than a single step, because a CONTINUE record may be empty and several can
        // follow one another.
        while (left() == 0) {
            if (piece_ + 1 >= pieces_.size()) return false;
            ++piece_;
            at_ = 0;
        }
        return true;
    }

    const std::vector<std::span<const std::uint8_t>>& pieces_;
    std::size_t piece_ = 0;
    std::size_t at_ = 0;
};

// The caller must pass a start no greater than the size; with start equal to size the range is
// empty and the answer is true.
bool rest_is_zero(std::span<const std::uint8_t> s, std::size_t from) {
    return std::all_of(s.begin() + static_cast<std::ptrdiff_t>(from), s.end(), [](std::uint8_t b) { return b == 0; });
}

}  // namespace

// ---------------------------------------------------------------- decoder

class xls_decoder {
public:
    // Cells and rows take room in proportion to the records that make
    // them, except for a few records (ARRAY, MULBLANK, a formatted ROW, a
    // cell far down a sheet) that name many places at once; a stream may
    // make at most a fixed number of places plus 64 per byte of its own,
    // far more than any workbook needs, so that a small damaged file
    // cannot take gigabytes.
    xls_decoder(xls_workbook& workbook, std::uint64_t stream_size)
        : wb_(workbook), place_budget_((std::uint64_t(4) << 20) + 64 * stream_size) {}

    // Decodes the records of a whole stream.
    xls_failure run(std::span<const std::uint8_t> stream) {
        std::size_t consumed;
        feed(stream, 0, true, consumed);
        return finish();
    }

    // Decodes the complete records at the start of `bytes`, which begin at
    // stream offset `base`; `consumed` tells how far. A record (with its
    // CONTINUE records) is complete once the header of the record after it
    // is there, or at the end of the stream (`last`), where anything left
    // over that is not zero padding is a truncated record.
    xls_failure feed(std::span<const std::uint8_t> bytes, std::uint64_t base, bool last, std::size_t& consumed) {
        consumed = 0;
        std::size_t pos = 0;
        while (pos < bytes.size() && failure_ == xls_failure::none) {
            const std::size_t left = bytes.size() - pos;
            const std::uint8_t* h = bytes.data() + pos;
            // The order of the tests matters: with fewer than four bytes the subtraction would
            // wrap. With 10 bytes left and a stated length of 8, 8 is more than 6, so the record
            // is incomplete and waits for the next call.
            if (left < 4 || xls_get_u16(h + 2) > left - 4) {
                if (last) {
                    if (!rest_is_zero(bytes, pos)) failure_ = xls_failure::truncated_record;
                    consumed = bytes.size();
                }
                break;
            }
            const std::uint16_t type = xls_get_u16(h);
            const std::uint16_t length = xls_get_u16(h + 2);
            // Data that does not begin with a BOF record is refused at once, before any length or
            // type in it is acted on.
            if (!seen_record_ && !is_bof(type)) {
                failure_ = xls_failure::not_biff;
                break;
            }
            pieces_.clear();
            pieces_.emplace_back(h + 4, length);
            std::size_t next = pos + 4 + length;
            bool complete = true;
            for (;;) {
                // The next header cannot be seen yet, so a CONTINUE record may still be on its
                // way. Only at the end of the stream is it certain that none follows.
                if (bytes.size() - next < 4) {
                    complete = last;
                    break;
                }
                if (xls_get_u16(bytes.data() + next) != rec_continue) break;
                const std::uint16_t more = xls_get_u16(bytes.data() + next + 2);
                if (more > bytes.size() - next - 4) {
                    if (last) failure_ = xls_failure::truncated_record;
                    complete = false;
                    break;
                }
                pieces_.emplace_back(bytes.data() + next + 4, more);
                next += 4 + std::size_t(more);
            }
            // Nothing of an incomplete record has been handled and consumed still points at its
            // header, so the next call gathers the same record again from its start.
            if (!complete) break;
            seen_record_ = true;
            // The offset passed on is that of the record's header within the whole stream, not
            // within this buffer, because BOUNDSHEET entries name their sheets by stream offset.
            handle(type, base + pos);
            pos = next;
            consumed = pos;
        }
        return failure_;
    }

    // Called after the last feed. An empty stream has seen no record and is not_biff; a substream
    // left on the stack means that its EOF record did not come.
    xls_failure finish() const {
        if (failure_ != xls_failure::none) return failure_;
        if (!seen_record_) return xls_failure::not_biff;
        return substreams_.empty() ? xls_failure::none : xls_failure::unclosed_sheet;
    }

private:
    static bool is_bof(std::uint16_t type) {
        return type == rec_bof || type == rec_bof_2 || type == rec_bof_3 || type == rec_bof_4;
    }

    // The record's bytes in one piece (joined when CONTINUE records follow).
    std::span<const std::uint8_t> joined() {
        // A single piece is returned in place without a copy. Otherwise the result lies in
        // joined_, which the next joined record overwrites, so the span must not be kept beyond
        // the current record.
        if (pieces_.size() == 1) return pieces_[0];
        joined_.clear();
        for (auto& p : pieces_) joined_.insert(joined_.end(), p.begin(), p.end());
        return joined_;
    }

    // The slot that receives cells now: -1 both outside any substream and inside one whose cells
    // are dropped.
    std::int32_t current_slot() const { return substreams_.empty() ? -1 : substreams_.back(); }

    xls_sheet* sheet_of(std::int32_t slot) const {
        return slot >= 0 && std::size_t(slot) < wb_.sheets_.size() ? wb_.sheets_[std::size_t(slot)].get() : nullptr;
    }

    // The place of a cell in the slot's sheet, made when missing; null when
    // cells go nowhere here or the place is beyond the limits.
    xls_cell* place(std::int32_t slot, std::int32_t row, std::int32_t column) {
        xls_sheet* sheet = sheet_of(slot);
        // Both limits are inclusive. A place outside them is dropped without a failure, so callers
        // have to allow for null.
        if (!sheet || row < 0 || row > row_limit_ || column < 0 || column > column_limit_) return nullptr;
        auto& rows = sheet->rows_;
        // Counts what the request would add: a first cell at row 9, column 2 of an empty sheet
        // needs 10 rows and 3 cells, so 13 places. Column 5 of the same row later adds 3 more.
        const std::uint64_t new_rows = std::size_t(row) >= rows.size() ? std::size_t(row) + 1 - rows.size() : 0;
        const std::uint64_t new_cells =
            std::size_t(row) < rows.size() && std::uint32_t(column) < rows[std::size_t(row)].count
                ? 0
                : std::uint64_t(column) + 1 - (std::size_t(row) < rows.size() ? rows[std::size_t(row)].count : 0);
        places_ += new_rows + new_cells;
        // Checked before the row table or the cells grow, so the budget limits the memory itself.
        // The failure is noticed by feed once the current record's handler returns.
        if (places_ > place_budget_) {
            failure_ = xls_failure::too_many_cells;
            return nullptr;
        }
        if (new_rows) rows.resize(std::size_t(row) + 1);
        xls_sheet::row_cells& cells = rows[std::size_t(row)];
        if (std::uint32_t(column) >= cells.count) {
            if (std::uint32_t(column) >= cells.capacity) {
                // A new row takes room for the sheet's width so far; a row
                // that outgrows its room doubles it.
                const std::uint32_t wanted = std::max<std::uint32_t>(
                    std::uint32_t(column) + 1,
                    cells.capacity ? 2 * cells.capacity : std::uint32_t(std::max(sheet->greatest_column_, 0)) + 1);
                // The cap trims the doubling, not the request: the column is already known to be
                // within the limit, so the room still covers it. A row with room for 200 that
                // needs column 200 asks for 400 and gets 257.
                const std::uint32_t room = std::min<std::uint32_t>(wanted, std::uint32_t(column_limit_) + 1);
                // The former cells stay behind unused in their block, and the row's cells now lie
                // elsewhere. A cell pointer from an earlier call must therefore not be used after
                // another cell of the same row is placed.
                xls_cell* moved = sheet->allocate_cells(room);
                if (cells.count) std::memcpy(static_cast<void*>(moved), cells.cells, cells.count * sizeof(xls_cell));
                cells.cells = moved;
                cells.capacity = room;
            }
            // The cells in the gap are constructed before count takes them in, because the reading
            // methods look at the kind of each cell below count.
            for (std::uint32_t c = cells.count; c <= std::uint32_t(column); ++c) new (&cells.cells[c]) xls_cell();
            cells.count = std::uint32_t(column) + 1;
        }
        // The extents follow placed cells here and formatted or empty rows in on_row, and the
        // width reached so far is also the first guess for the room of a new row.
        sheet->greatest_row_ = std::max(sheet->greatest_row_, row);
        sheet->greatest_column_ = std::max(sheet->greatest_column_, column);
        return &cells.cells[column];
    }

    // A blank cell where there is none; a cell already there keeps its value.
    void set_blank(std::int32_t slot, std::int32_t row, std::int32_t column, std::uint16_t format,
                   std::uint16_t record) {
        // Because blanks give way to values and set_value overwrites blanks, the result is the
        // same whether a formatted ROW record comes before or after the cells of its row.
        xls_cell* c = place(slot, row, column);
        if (!c || c->kind != xls_value_kind::none) return;
        c->kind = xls_value_kind::blank;
        c->format = format;
        c->record = record;
    }

    // Replaces whatever the place held, so the last record for a cell wins. The caller fills in
    // the value that goes with the kind; the mark is cleared because an earlier text may have left
    // one.
    xls_cell* set_value(std::int32_t slot, std::int32_t row, std::int32_t column, std::uint16_t format,
                        std::uint16_t record, xls_value_kind kind) {
        xls_cell* c = place(slot, row, column);
        if (!c) return nullptr;
        c->kind = kind;
        c->format = format;
        c->record = record;
        c->mark = 0;
        return c;
    }

    void set_literal(std::int32_t slot, std::int32_t row, std::int32_t column, std::uint16_t format,
                     std::uint16_t record, std::uint8_t literal) {
        if (xls_cell* c = set_value(slot, row, column, format, record, xls_value_kind::literal)) c->offset = literal;
    }

    void set_number(std::int32_t row, std::int32_t column, std::uint16_t format, std::uint16_t record, double v) {
        if (xls_cell* c = set_value(current_slot(), row, column, format, record, xls_value_kind::number)) c->number = v;
    }

    // The spaced flag affects integers only: they are then shown with a leading blank, as the
    // values of a MULRK record are. Real results go through set_number and look the same either
    // way.
    void set_rk(std::int32_t row, std::int32_t column, std::uint16_t format, std::uint16_t record, std::uint32_t rk,
                bool spaced) {
        const rk_number n = decode_rk(rk);
        if (!n.is_integer) {
            set_number(row, column, format, record, n.real);
            return;
        }
        const auto kind = spaced ? xls_value_kind::spaced_integer : xls_value_kind::integer;
        if (xls_cell* c = set_value(current_slot(), row, column, format, record, kind)) c->integer = n.integer;
    }

    void set_text(std::int32_t slot, std::int32_t row, std::int32_t column, std::uint16_t format, std::uint16_t record,
                  const xls_text& text) {
        xls_sheet* sheet = sheet_of(slot);
        // The cell is placed first, so a text that has nowhere to go adds nothing to the store.
        xls_cell* c = set_value(slot, row, column, format, record, xls_value_kind::text);
        if (!c) return;
        // The sheet's text store holds each text as a 32-bit length and
        // its bytes.
        auto& store = sheet->texts_;
        // An offset is kept rather than a pointer, since the store may move as it grows. With "ab"
        // stored first at 0 it takes 4 + 2 bytes, so the next text gets offset 6.
        c->offset = store.size();
        c->mark = text.mark;
        // The length fits easily: character counts come from 16-bit fields, so a text has at most
        // 65535 characters, or 131070 bytes when wide.
        const std::uint32_t n = static_cast<std::uint32_t>(text.bytes.size());
        const char length[4] = {char(n & 0xFF), char((n >> 8) & 0xFF), char((n >> 16) & 0xFF), char(n >> 24)};
        store.insert(store.end(), length, length + 4);
        store.insert(store.end(), text.bytes.begin(), text.bytes.end());
    }

    void handle(std::uint16_t type, std::uint64_t offset) {
        // These records are handled whatever substream is current. BOF and EOF must be followed
        // even inside ignored substreams, or the stack would lose track of which sheet the next
        // cells belong to.
        switch (type) {
            case rec_bof:
            case rec_bof_2:
            case rec_bof_3:
            case rec_bof_4:
                return on_bof(type, offset);
            case rec_eof:
                if (!substreams_.empty()) substreams_.pop_back();
                return;
            case rec_filepass:
                failure_ = xls_failure::encrypted;
                // The records after this one are encrypted, so decoding stops here instead of
                // making cells from scrambled bytes.
                return;
            case rec_boundsheet:
                return on_boundsheet();
            case rec_sst:
                return on_sst();
            default:
                break;
        }
        if (current_slot() < 0) return;  // cells of the globals, hidden sheets and charts go nowhere
        // Joined only now, so that records of ignored substreams cost no copy. The length tests
        // below guard the fixed fields; a record too short for them is skipped without failing the
        // workbook.
        const std::span<const std::uint8_t> d = joined();
        const std::size_t n = d.size();
        const std::uint8_t* p = d.data();
        switch (type) {
            case rec_blank:
                if (n >= 6) set_blank(current_slot(), xls_get_u16(p), xls_get_u16(p + 2), xls_get_u16(p + 4), type);
                return;
            case rec_blank_2:
                if (n >= 4) set_blank(current_slot(), xls_get_u16(p), xls_get_u16(p + 2), 0, type);
                return;
            case rec_mulblank: {
                if (n < 6) return;
                const std::int32_t first = xls_get_u16(p + 2);
                const std::int32_t last = xls_get_u16(p + n - 2);
                // The count is the smaller of what the columns claim and what the bytes can hold.
                // Columns 2 to 5 in a record of 14 bytes give 4 both ways; a last column before
                // the first gives zero or less and the loop does not run.
                const std::int32_t count = std::min<std::int32_t>(last - first + 1, std::int32_t((n - 6) / 2));
                for (std::int32_t i = 0; i < count; ++i)
                    set_blank(current_slot(), xls_get_u16(p), first + i, xls_get_u16(p + 4 + 2 * i), type);
                return;
            }
            case rec_integer:
                if (n >= 9) {
                    if (xls_cell* c = set_value(current_slot(), xls_get_u16(p), xls_get_u16(p + 2), 0, type,
                                                xls_value_kind::integer))
                        c->integer = xls_get_u16(p + 7);
                }
                return;
            case rec_integer_2:
                if (n >= 4) set_literal(current_slot(), xls_get_u16(p), xls_get_u16(p + 2), 0, type, lit_int);
                return;
            case rec_number:
                if (n >= 14)
                    set_number(xls_get_u16(p), xls_get_u16(p + 2), xls_get_u16(p + 4), type, get_double(p + 6));
                return;
            case rec_number_2:
                if (n >= 4) set_literal(current_slot(), xls_get_u16(p), xls_get_u16(p + 2), 0, type, lit_fpv);
                return;
            case rec_rk:
            case rec_rk_old:
                if (n >= 10)
                    set_rk(xls_get_u16(p), xls_get_u16(p + 2), xls_get_u16(p + 4), type, xls_get_u32(p + 6), false);
                return;
            case rec_mulrk: {
                if (n < 6) return;
                const std::int32_t first = xls_get_u16(p + 2);
                const std::int32_t last = xls_get_u16(p + n - 2);
                // Each entry takes 6 bytes, a format and an RK value, between the 4 leading bytes
                // and the last column at the end. Columns 1 to 3 make a record of 24 bytes, and
                // (24 - 6) / 6 is 3.
                const std::int32_t count = std::min<std::int32_t>(last - first + 1, std::int32_t((n - 6) / 6));
                for (std::int32_t i = 0; i < count; ++i)
                    set_rk(xls_get_u16(p), first + i, xls_get_u16(p + 4 + 6 * i), type, xls_get_u32(p + 6 + 6 * i),
                           true);
                return;
            }
            case rec_label:
            case rec_label_2:
                return on_label(type, d);
            case rec_rstring:
                if (n >= 8) {
                    // The count is cut to the bytes present, and whatever follows the characters
                    // in the record is not read.
                    const std::size_t count = std::min<std::size_t>(xls_get_u16(p + 6), n - 8);
                    set_text(current_slot(), xls_get_u16(p), xls_get_u16(p + 2), xls_get_u16(p + 4), type,
                             text8(p + 8, count));
                }
                return;
            case rec_labelsst:
                if (n >= 10) {
                    const std::uint32_t index = xls_get_u32(p + 6);
                    // An index beyond the table makes no cell. The table must therefore be filled
                    // before the cells that use it, which holds when the SST stands in the globals
                    // ahead of the sheets.
                    if (index >= wb_.shared_.size()) return;
                    if (xls_cell* c = set_value(current_slot(), xls_get_u16(p), xls_get_u16(p + 2), xls_get_u16(p + 4),
                                                type, xls_value_kind::shared)) {
                        c->offset = index;
                        c->mark = wb_.shared_[index].mark;
                    }
                }
                return;
            case rec_boolerr:
                // Byte 6 is the value and byte 7 tells whether it is an error code: 07 01 becomes
                // "#DIV/0!" and 01 00 becomes "TRUE".
                if (n >= 8)
                    set_literal(current_slot(), xls_get_u16(p), xls_get_u16(p + 2), xls_get_u16(p + 4), type,
                                bool_error_index(p[6], p[7] != 0));
                return;
            case rec_boolerr_2:
                if (n >= 4) set_literal(current_slot(), xls_get_u16(p), xls_get_u16(p + 2), 0, type, lit_bool);
                return;
            case rec_formula:
            case rec_formula_3:
            case rec_formula_4:
                return on_formula(type, d);
            case rec_string:
            case rec_string_2:
                return on_string(type, d);
            case rec_array:
            case rec_array_2:
                return on_array(type, d);
            case rec_row:
            case rec_row_2:
                return on_row(type, d);
            default:
                return;
        }
    }

    void on_bof(std::uint16_t type, std::uint64_t offset) {
        const std::span<const std::uint8_t> d = joined();
        if (!have_version_) {
            have_version_ = true;
            // Only the 0x0809 form is asked for its version in the body. For the older forms the
            // high byte of the type serves: 0x0409 gives 4, 0x0209 gives 2 and 0x0009 gives 0.
            if ((type >> 8) == 8) {
                wb_.version_ = d.size() >= 2 ? xls_get_u16(d.data()) : 0;
            } else {
                wb_.version_ = type >> 8;
            }
            // Rows are counted from 0, so this allows 16384 of them.
            if (wb_.version_ == biff5) row_limit_ = 16383;
            substreams_.push_back(-1);  // the workbook globals
            return;
        }
        // A sheet's substream belongs to the visible worksheet whose list
        // entry gives this offset; any other substream (a hidden sheet, a
        // chart, an embedded chart inside a worksheet) takes its cells
        // nowhere until its EOF record.
        const auto it = offset <= 0xFFFFFFFFu ? sheet_at_.find(std::uint32_t(offset)) : sheet_at_.end();
        // With an embedded chart in sheet 0 the stack goes from [0] to [0, -1] at the chart's BOF
        // and back to [0] at its EOF, so the worksheet's remaining cells still reach it.
        substreams_.push_back(it == sheet_at_.end() ? -1 : it->second);
        // A formula still waiting for its text must not take a STRING record from another
        // substream.
        pending_.active = false;
    }

    void on_boundsheet() {
        const std::span<const std::uint8_t> d = joined();
        if (d.size() < 7) return;
        const std::uint32_t offset = xls_get_u32(d.data());
        const std::uint8_t state = d[4];
        const std::uint8_t kind = d[5];
        xls_text name;
        // In this version an option byte stands between the length and the characters, and its
        // lowest bit marks 16-bit text; otherwise the 8-bit characters follow the length directly.
        if (wb_.version_ == biff8) {
            if (d.size() < 8) return;
            const std::size_t count = d[6];
            const bool wide = d[7] & 1;
            const std::size_t room = d.size() - 8;
            if (wide) {
                // Limited to the whole characters present: a count of 5 with 8 bytes of room gives
                // 4 characters.
                const std::size_t units = std::min(count, room / 2);
                name.mark = 2;
                name.bytes.assign(reinterpret_cast<const char*>(d.data() + 8), units * 2);
            } else {
                name = text8(d.data() + 8, std::min(count, room));
            }
        } else {
            name = text8(d.data() + 7, std::min<std::size_t>(d[6], d.size() - 7));
        }
        // Hidden sheets (state 1 or 2) and sheets other than worksheets
        // (charts, macro and module sheets) have no slot.
        if ((state & 0x0F) != 0 || kind != 0 || name.bytes.empty()) return;
        auto sheet = std::make_unique<xls_sheet>();
        sheet->name_ = std::move(name);
        // The sheet points at the workbook's own table, not a copy, so its shared cells can be
        // read only while the workbook exists.
        sheet->shared_ = &wb_.shared_;
        // Slots number the accepted sheets without gaps, in the order of their list entries, so a
        // slot can differ from the sheet's position among all entries.
        const auto slot = static_cast<std::int32_t>(wb_.sheets_.size());
        wb_.sheets_.push_back(std::move(sheet));
        // When two entries give the same offset, the first keeps it, and the later sheet exists
        // but receives no cells.
        sheet_at_.emplace(offset, slot);
    }

    void on_sst() {
        // Works on the separate pieces and not on the joined bytes, because joining would hide the
        // boundaries where the extra option bytes stand.
        piece_reader r(pieces_);
        std::uint32_t total, unique;
        if (!r.u32(total) || !r.u32(unique)) {
            failure_ = xls_failure::truncated_strings;
            return;
        }
        std::size_t bytes = 0;
        for (auto& p : pieces_) bytes += p.size();
        // A damaged count cannot reserve more than the strings could take.
        wb_.shared_.reserve(wb_.shared_.size() + std::min<std::size_t>(unique, bytes / 3));
        // The optional fields stand before the characters, the run count first and then the
        // extension size, while their data stands after them. The short-circuit order of the test
        // reads them in that sequence; with 2 runs and an extension of 10 bytes, 18 bytes are
        // skipped.
        for (std::uint32_t i = 0; i < unique; ++i) {
            std::uint16_t count;
            std::uint8_t option;
            std::uint16_t runs = 0;
            std::uint32_t extension = 0;
            xls_text text;
            if (!r.u16(count) || !r.u8(option) || ((option & 8) && !r.u16(runs)) ||
                ((option & 4) && !r.u32(extension)) || !r.chars(count, option & 1, text) ||
                !r.skip(4ull * runs + extension)) {
                // A broken string fails the whole workbook, since cells refer to strings by index
                // and those after the break would have no text.
                failure_ = xls_failure::truncated_strings;
                return;
            }
            wb_.shared_.push_back(std::move(text));
        }
    }

    void on_label(std::uint16_t type, std::span<const std::uint8_t> d) {
        if (d.size() < 8) return;
        const std::uint8_t* p = d.data();
        xls_text text;
        if (wb_.version_ == biff8) {
            // The string may go on in CONTINUE records.
            piece_reader r(pieces_);
            std::uint16_t count;
            std::uint8_t option;
            // The six bytes skipped are the row, column and format, taken from the joined bytes
            // below. A string that breaks off costs only this cell, unlike one in the shared
            // table.
            if (!r.skip(6) || !r.u16(count) || !r.u8(option) || !r.chars(count, option & 1, text)) return;
        } else if (wb_.version_ == biff5) {
            text = text8(p + 8, std::min<std::size_t>(xls_get_u16(p + 6), d.size() - 8));
        } else {
            return;
        }
        set_text(current_slot(), xls_get_u16(p), xls_get_u16(p + 2), xls_get_u16(p + 4), type, text);
    }

    void on_formula(std::uint16_t type, std::span<const std::uint8_t> d) {
        // A string formula whose STRING record did not come must not give its place to the text of
        // a later formula.
        pending_.active = false;
        if (d.size() < 14) return;
        const std::uint8_t* p = d.data();
        const std::int32_t row = xls_get_u16(p);
        const std::int32_t column = xls_get_u16(p + 2);
        const std::uint16_t format = xls_get_u16(p + 4);
        // Bytes 6 to 13 hold the result. With the top two bytes 0xFF they are not a number, and
        // byte 6 tells the kind while byte 8 holds a boolean or error value: 2 in byte 6 and 0x2A
        // in byte 8 give "#N/A".
        if (p[12] == 0xFF && p[13] == 0xFF) {
            switch (p[6]) {
                case 1:
                    set_literal(current_slot(), row, column, format, type, bool_error_index(p[8], false));
                    return;
                case 2:
                    set_literal(current_slot(), row, column, format, type, bool_error_index(p[8], true));
                    return;
                default:
                    // A string result: its text comes in the STRING record
                    // that follows (none for an empty string).
                    pending_ = {true, current_slot(), row, column, format};
                    return;
            }
        }
        set_number(row, column, format, type, get_double(p + 6));
    }

    void on_string(std::uint16_t type, std::span<const std::uint8_t> d) {
        if (!pending_.active) return;
        // Cleared before anything can return, so one formula takes at most one STRING record.
        // Records between the two, such as ARRAY, leave the waiting formula alone, and the text
        // then replaces the array placeholder in its cell.
        pending_.active = false;
        const pending_formula f = pending_;
        if (wb_.version_ == biff8) {
            piece_reader r(pieces_);
            std::uint16_t count;
            std::uint8_t option;
            xls_text text;
            if (!r.u16(count) || !r.u8(option) || !r.chars(count, option & 1, text)) return;
            set_text(f.slot, f.row, f.column, f.format, type, text);
        } else if (wb_.version_ == biff5) {
            if (d.size() < 2) return;
            const std::size_t count = std::min<std::size_t>(xls_get_u16(d.data()), d.size() - 2);
            set_text(f.slot, f.row, f.column, f.format, type, text8(d.data() + 2, count));
        } else {
            set_literal(f.slot, f.row, f.column, f.format, type, lit_string_formula);
        }
    }

    void on_array(std::uint16_t type, std::span<const std::uint8_t> d) {
        if (d.size() < 6) return;
        // Rows are 16-bit but columns single bytes, and both ends are included. Cells in the range
        // are overwritten, even one that already has a formula's value.
        const std::int32_t first_row = xls_get_u16(d.data());
        const std::int32_t last_row = std::min<std::int32_t>(xls_get_u16(d.data() + 2), row_limit_);
        const std::int32_t first_column = d[4];
        const std::int32_t last_column = d[5];
        // The failure test stops a range that exhausts the budget: 65535 rows of 256 columns are
        // 16776960 cells, well above the 4194304 places that a small stream is granted.
        for (std::int32_t r = first_row; r <= last_row && failure_ == xls_failure::none; ++r)
            for (std::int32_t c = first_column; c <= last_column; ++c)
                set_literal(current_slot(), r, c, 0, type, lit_array);
    }

    void on_row(std::uint16_t type, std::span<const std::uint8_t> d) {
        xls_sheet* sheet = sheet_of(current_slot());
        if (!sheet || d.size() < 16) return;
        const std::int32_t row = xls_get_u16(d.data());
        const std::int32_t first = xls_get_u16(d.data() + 2);
        // The stored end is one past the last column, so first 2 and end 5 mean columns 2, 3 and
        // 4.
        const std::int32_t end = std::min<std::int32_t>(xls_get_u16(d.data() + 4), column_limit_ + 1);
        const std::uint16_t flags = xls_get_u16(d.data() + 12);
        const std::uint16_t format = xls_get_u16(d.data() + 14);
        // Needed here although place checks rows too, because the extents below are changed
        // without going through it.
        if (row > row_limit_) return;
        sheet->greatest_row_ = std::max(sheet->greatest_row_, row);
        if (end > 0) sheet->greatest_column_ = std::max(sheet->greatest_column_, end - 1);
        // A row with a format of its own is blank wherever it has no cell.
        if (flags & 0x80)
            for (std::int32_t c = first; c < end; ++c) set_blank(current_slot(), row, c, format, type);
    }

    // The place of a formula whose result is a string, kept from its FORMULA record until the
    // STRING record supplies the text.
    struct pending_formula {
        bool active = false;
        std::int32_t slot = -1;
        std::int32_t row = 0;
        std::int32_t column = 0;
        std::uint16_t format = 0;
    };

    xls_workbook& wb_;
    // For a stream of 1000 bytes this is 4194304 + 64000, or 4258304 places. The count covers rows
    // and cells of the whole workbook together.
    const std::uint64_t place_budget_;
    std::uint64_t places_ = 0;
    bool seen_record_ = false;
    bool have_version_ = false;
    // Greatest row and column index accepted, both inclusive; the row limit is lowered when the
    // first BOF tells the older version.
    std::int32_t row_limit_ = 65534;
    std::int32_t column_limit_ = 256;
    // Stream offset of a worksheet's BOF record to its slot, filled from the BOUNDSHEET records
    // before those BOF records arrive.
    std::unordered_map<std::uint32_t, std::int32_t> sheet_at_;
    // One slot for each open substream, innermost last, with -1 for those whose cells are dropped.
    std::vector<std::int32_t> substreams_;
    pending_formula pending_;
    // Once set it stays set: feed handles no further record, and finish reports it.
    xls_failure failure_ = xls_failure::none;
    // Views into the bytes given to feed, valid only during that call, as the caller moves its
    // buffer between calls.
    std::vector<std::span<const std::uint8_t>> pieces_;
    std::vector<std::uint8_t> joined_;
};

// ---------------------------------------------------------------- sheets

xls_cell* xls_sheet::allocate_cells(std::size_t n) {
    const std::size_t per_block_min = 4096;
    const std::size_t per_block_max = std::size_t(2) << 20;
    // block_used_ counts cells of the last block alone. When a request does not fit there, the
    // rest of that block stays unused and a new block begins.
    const std::size_t left = cell_blocks_.empty() ? 0 : cell_blocks_.back().size() / sizeof(xls_cell) - block_used_;
    if (left < n) {
        // Blocks double in size as the sheet grows.
        const std::size_t last =
            cell_blocks_.empty() ? per_block_min / 2 : cell_blocks_.back().size() / sizeof(xls_cell);
        // The first block holds 4096 cells, the next 8192, and so on up to 2097152; a larger
        // request gets a block of its own size.
        const std::size_t cells = std::max(n, std::min(2 * last, per_block_max));
        cell_blocks_.emplace_back(cells * sizeof(xls_cell));
        block_used_ = 0;
    }
    xls_cell* p = reinterpret_cast<xls_cell*>(cell_blocks_.back().data()) + block_used_;
    block_used_ += n;
    return p;
}

// Null means that there is no cell, which covers places outside the table as well as the gaps made
// when a cell farther right was placed. Blank cells are returned.
const xls_cell* xls_sheet::cell(std::int32_t row, std::int32_t column) const {
    if (row < 0 || column < 0 || std::size_t(row) >= rows_.size()) return nullptr;
    const row_cells& cells = rows_[std::size_t(row)];
    if (std::uint32_t(column) >= cells.count || cells.cells[column].kind == xls_value_kind::none) return nullptr;
    return &cells.cells[column];
}

// Walks the whole sheet at each call. Blank cells are counted, gaps are not.
std::size_t xls_sheet::cell_count() const {
    std::size_t n = 0;
    for (const row_cells& cells : rows_)
        for (std::uint32_t c = 0; c < cells.count; ++c) n += cells.cells[c].kind != xls_value_kind::none;
    return n;
}

xls_cell_state xls_sheet::cell_text(std::int32_t row, std::int32_t column, xls_text& out) const {
    const xls_cell* c = cell(row, column);
    if (!c) return xls_cell_state::absent;
    // Large enough for the longest result: 15 digits with sign, point and a three-digit exponent
    // take 22 characters, and an integer with its leading blank takes fewer.
    char buffer[40];
    char* end = buffer;
    switch (c->kind) {
        case xls_value_kind::none:
        case xls_value_kind::blank:
            // The output is left untouched here and for an absent cell, so callers must look at
            // the state before using it.
            return xls_cell_state::blank;
        case xls_value_kind::text: {
            // The offset leads to the 32-bit length that set_text wrote, with the characters 4
            // bytes further on.
            const auto* p = reinterpret_cast<const std::uint8_t*>(texts_.data() + c->offset);
            out.mark = c->mark;
            out.bytes.assign(reinterpret_cast<const char*>(p + 4), xls_get_u32(p));
            return xls_cell_state::text;
        }
        case xls_value_kind::shared:
            if (!shared_ || c->offset >= shared_->size()) return xls_cell_state::blank;
            out = (*shared_)[c->offset];
            return xls_cell_state::text;
        case xls_value_kind::literal:
            out.mark = 0;
            out.bytes = c->offset < lit_count ? literal_texts[c->offset] : "";
            return xls_cell_state::text;
        case xls_value_kind::number: {
            // "%.15g", whatever the locale; whole numbers below 10^15 (which
            // it writes in full) the quicker way.
            const double v = c->number;
            // The range test comes first because converting a larger double or a NaN to an integer
            // is undefined. Negative zero is kept out since the integer way would lose its sign.
            // So 1200.0 prints as "1200", while 1e15 takes the other branch and prints as "1e+15".
            if (v > -1e15 && v < 1e15 && v == double(std::int64_t(v)) && !(v == 0 && std::signbit(v)))
                end = std::to_chars(buffer, buffer + sizeof buffer, std::int64_t(v)).ptr;
            else
                end = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, 15).ptr;
            break;
        }
        case xls_value_kind::spaced_integer:
            *end++ = ' ';
            [[fallthrough]];
        case xls_value_kind::integer:
            end = std::to_chars(end, buffer + sizeof buffer, c->integer).ptr;
            break;
    }
    out.mark = 0;
    out.bytes.assign(buffer, end);
    return xls_cell_state::text;
}

// ---------------------------------------------------------------- workbook

xls_workbook::xls_workbook() = default;
xls_workbook::~xls_workbook() = default;

// The pointer belongs to the workbook and ends with the next close, which each open and decode
// begins with.
const xls_sheet* xls_workbook::sheet(std::int32_t slot) const {
    return slot >= 0 && std::size_t(slot) < sheets_.size() ? sheets_[std::size_t(slot)].get() : nullptr;
}

// Frees the sheets and strings and returns their room. The failure and container codes are left
// alone, so they can still be asked for after a failed open.
void xls_workbook::close() {
    open_ = false;
    version_ = 0;
    sheets_.clear();
    sheets_.shrink_to_fit();
    shared_.clear();
    shared_.shrink_to_fit();
}

// Common end of the failing paths: it drops whatever was decoded so far and returns false, so that
// callers can return its result directly.
bool xls_workbook::fail(xls_failure why) {
    close();
    failure_ = why;
    return false;
}

bool xls_workbook::open(const char* native_path) {
    close();
    ole_error code;
    std::unique_ptr<ole_fs> fs = ole_fs::mount(native_path, code);
    return open_from(std::move(fs), code);
}

// The image is needed only during the call, because the mount is gone when open_from returns and
// the decoded texts are copies.
bool xls_workbook::open_image(std::span<const std::uint8_t> image) {
    close();
    ole_error code;
    std::unique_ptr<ole_fs> fs = ole_fs::mount_bytes(image, code);
    return open_from(std::move(fs), code);
}

// Owns the mount until it returns, which matters because the stream reader refers to it throughout
// the decoding.
bool xls_workbook::open_from(std::unique_ptr<ole_fs> fs, ole_error code) {
    failure_ = xls_failure::none;
    container_error_ = code;
    if (!fs) return fail(code == ole_error::memory ? xls_failure::out_of_memory : xls_failure::not_compound);
    const ole_entry* entry = fs->find("/Workbook", code);
    // The name "/Workbook" is tried first and "/Book" second. When neither is there, the code
    // reported is that of the second search.
    if (!entry) entry = fs->find("/Book", code);
    if (!entry) {
        container_error_ = code;
        ole_print_error("xlhtml", code);
        return fail(xls_failure::no_workbook);
    }
    std::unique_ptr<ole_stream_reader> reader = fs->open_reader(*entry, code);
    if (!reader) {
        container_error_ = code;
        ole_print_error("xlhtml", code);
        return fail(code == ole_error::memory ? xls_failure::out_of_memory : xls_failure::unreadable_stream);
    }
    return decode_from(*reader);
}

// Success is recorded only at the very end, so the workbook does not count as open while it is
// partly filled.
bool xls_workbook::decode_from(ole_stream_reader& reader) {
    close();
    xls_failure why = xls_failure::none;
    try {
        // The stream is read a megabyte at a time into one buffer, whose
        // unfinished last record moves to its front before the next read.
        constexpr std::size_t piece = std::size_t(1) << 20;
        // The budget is based on the size of the whole stream, not on that of one piece.
        xls_decoder decoder(*this, reader.size());
        std::vector<std::uint8_t> buffer;
        std::size_t have = 0;
        std::uint64_t base = 0;
        for (;;) {
            const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(piece, reader.left()));
            // The buffer grows only when an unfinished record is carried over; one longer than a
            // piece is carried again and again until its end has been read.
            if (buffer.size() < have + n) buffer.resize(have + n);
            ole_error code;
            if (n && !reader.read(buffer.data() + have, n, code)) {
                container_error_ = code;
                ole_print_error("xlhtml", code);
                why = xls_failure::unreadable_stream;
                break;
            }
            have += n;
            // An empty stream is the last piece at once, so the loop still ends after one feed and
            // finish reports the failure.
            const bool last = reader.left() == 0;
            std::size_t consumed = 0;
            if (decoder.feed({buffer.data(), have}, base, last, consumed) != xls_failure::none || last) break;
            // The ranges may overlap, hence memmove. If 1048000 of 1048576 bytes were consumed,
            // 576 move to the front, base grows by 1048000 and the next piece is read in behind
            // them.
            std::memmove(buffer.data(), buffer.data() + consumed, have - consumed);
            base += consumed;
            have -= consumed;
        }
        // A read error is kept as the reason; otherwise finish would report the missing rest of
        // the stream as an unclosed sheet.
        if (why == xls_failure::none) why = decoder.finish();
    } catch (const std::bad_alloc&) {
        why = xls_failure::out_of_memory;
    } catch (const std::length_error&) {
        // A container asked to grow beyond its possible size reports this error instead of
        // bad_alloc, and it is treated as the same lack of memory.
        why = xls_failure::out_of_memory;
    }
    if (why != xls_failure::none) return fail(why);
    failure_ = xls_failure::none;
    open_ = true;
    return true;
}

// Takes the bare record stream, already out of its container, and decodes it in one feed; the
// bytes are not needed afterwards.
bool xls_workbook::decode(std::span<const std::uint8_t> stream) {
    close();
    xls_failure why;
    try {
        xls_decoder decoder(*this, stream.size());
        why = decoder.run(stream);
    } catch (const std::bad_alloc&) {
        why = xls_failure::out_of_memory;
    } catch (const std::length_error&) {
        why = xls_failure::out_of_memory;
    }
    if (why != xls_failure::none) return fail(why);
    failure_ = xls_failure::none;
    open_ = true;
    return true;
}

// Gives the same text as a cell with this value would show. The result points to a constant string
// and must not be freed.
const char* xls_bool_error_text(std::uint8_t value, bool is_error) {
    return literal_texts[bool_error_index(value, is_error)];
}
