// The workbook reader: turns the workbook stream of an Excel file ("Workbook"
// for Excel 97 and later, BIFF8; "Book" for Excel 5 and 95, BIFF5) into a
// table of sheets whose cells are read as texts: numbers as "%.15g" (RK
// integers in decimal, with a leading blank when they come from a MULRK
// record), booleans "TRUE" or "FALSE", errors "#DIV/0!" and the like,
// strings as stored (8-bit, or 16-bit little-endian with mark 2), cached
// formula results like the values they stand for. Dates are their serial
// day numbers; formats and the workbook's code page are not applied.
//
// Each reader object holds one workbook; several may be open at once, on
// any threads, as long as one object is used by one thread at a time.
//
// Sheets are the visible worksheets, in the order of the workbook's sheet
// list; each sheet's cells are found by the stream offset its list entry
// gives, so hidden sheets, chart sheets and charts embedded in a worksheet
// never lend their cells to another sheet.
//
// A workbook opens only when every record of its stream could be read: a
// missing or unreadable stream, a record cut by the end of the stream, a
// shared-string table that ends early, a sheet left without its end record,
// an encrypted workbook, far more cells than the stream's size can account
// for, or memory running out make the open fail and leave the reader closed
// and empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "data/excel/big_block.h"
#include "data/excel/compound_file.h"

// A string as the workbook stores it.
struct xls_text {
    // 0: 8-bit characters all below 128; 1: 8-bit characters, some above
    // 127; 2: 16-bit little-endian characters.
    std::uint8_t mark = 0;
    std::string bytes;  // twice the characters for mark 2
};

enum class xls_cell_state : std::uint8_t {
    absent,  // no cell
    blank,   // a cell without text
    text,    // a cell with a text
};

// What a present cell holds; the text is made from it when asked for.
enum class xls_value_kind : std::uint8_t {
    none = 0,  // no cell at this place of its row
    blank,
    text,            // bytes in the sheet's own text store
    shared,          // an entry of the shared-string table
    literal,         // a fixed text: booleans, errors, placeholders
    number,          // "%.15g"
    integer,         // "%d"
    spaced_integer,  // " %d" (integers of MULRK records)
};

struct xls_cell {
    union {
        double number;
        std::int64_t integer;
        std::uint64_t offset;  // text store offset, shared-string or literal index
    };
    std::uint16_t length = 0;  // bytes of a stored text
    std::uint16_t format = 0;  // the cell's format index
    std::uint16_t record = 0;  // type of the record that made the cell
    xls_value_kind kind = xls_value_kind::none;
    std::uint8_t mark = 0;

    xls_cell() : integer(0) {}
};

class xls_sheet {
public:
    const xls_text& name() const { return name_; }
    // Greatest row and column index holding a cell or named by a row
    // record; -1 when the sheet has none.
    std::int32_t greatest_row() const { return greatest_row_; }
    std::int32_t greatest_column() const { return greatest_column_; }

    // The cell at the 0-based place. For a cell with a text, `out` gets
    // the text and its mark; otherwise `out` is left as it was. Any
    // place may be asked for; places outside the sheet are absent.
    xls_cell_state cell_text(std::int32_t row, std::int32_t column, xls_text& out) const;
    // The stored cell, or null.
    const xls_cell* cell(std::int32_t row, std::int32_t column) const;
    // Cells present (blank ones included).
    std::size_t cell_count() const;

private:
    friend class xls_decoder;
    // The cells of a row, from column 0: a slice of the sheet's cell store.
    struct row_cells {
        xls_cell* cells = nullptr;
        std::uint32_t count = 0;
        std::uint32_t capacity = 0;
    };
    // Room for n cells in the store. Slices are handed out from large
    // blocks; the slice a grown row leaves behind is not reused.
    xls_cell* allocate_cells(std::size_t n);

    xls_text name_;
    std::int32_t greatest_row_ = -1;
    std::int32_t greatest_column_ = -1;
    std::vector<row_cells> rows_;
    std::vector<xls_big_block> cell_blocks_;
    std::size_t block_used_ = 0;  // cells handed out from the last block
    std::vector<char> texts_;
    const std::vector<xls_text>* shared_ = nullptr;
};

// Why an open failed.
enum class xls_failure : std::uint8_t {
    none,
    not_compound,       // the file could not be mounted
    no_workbook,        // neither "Workbook" nor "Book" is there
    unreadable_stream,  // the stream's chain or data is broken
    not_biff,           // the stream does not begin with a BOF record
    truncated_record,   // a record runs past the end of the stream
    truncated_strings,  // the shared-string table ends before its strings do
    unclosed_sheet,     // a sheet or the workbook globals lack their EOF record
    encrypted,          // the workbook is protected by a password
    too_many_cells,     // far more cells than a stream of its size can hold
    out_of_memory,
};

class xls_workbook {
public:
    xls_workbook();
    ~xls_workbook();
    xls_workbook(const xls_workbook&) = delete;
    xls_workbook& operator=(const xls_workbook&) = delete;

    // Opens the Excel file named by its native path: mounts it, finds
    // "/Workbook" (then "/Book") and decodes every record. A workbook open
    // before is closed first. False, with failure() telling why and the
    // compound-file diagnostic on the standard error stream, when any step
    // fails; the reader is then closed.
    [[nodiscard]] bool open(const char* native_path);
    // The same from a compound-file image in memory.
    [[nodiscard]] bool open_image(std::span<const std::uint8_t> image);
    // Decodes a workbook stream alone (the records, without the container).
    [[nodiscard]] bool decode(std::span<const std::uint8_t> stream);
    // Frees every sheet and string.
    void close();

    bool is_open() const { return open_; }
    xls_failure failure() const { return failure_; }
    // The compound-file code of the last failed mount, search or read.
    ole_error container_error() const { return container_error_; }
    // 0x0600 for BIFF8, 0x0500 for BIFF5, as the first BOF record says.
    std::uint16_t version() const { return version_; }

    // The sheets, slot 0 first; last_slot_index() is -1 when there is none.
    std::int32_t last_slot_index() const { return static_cast<std::int32_t>(sheets_.size()) - 1; }
    const xls_sheet* sheet(std::int32_t slot) const;
    const std::vector<xls_text>& shared_strings() const { return shared_; }

private:
    friend class xls_decoder;
    bool open_from(std::unique_ptr<ole_fs> fs, ole_error code);
    bool decode_from(ole_stream_reader& reader);
    bool fail(xls_failure why);

    bool open_ = false;
    xls_failure failure_ = xls_failure::none;
    ole_error container_error_ = ole_error::none;
    std::uint16_t version_ = 0;
    std::vector<std::unique_ptr<xls_sheet>> sheets_;
    std::vector<xls_text> shared_;
};

// Text of a boolean (kind 0) or error value as a cell shows it.
const char* xls_bool_error_text(std::uint8_t value, bool is_error);
