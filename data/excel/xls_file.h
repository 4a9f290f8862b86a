// The Excel data front-end: opens a workbook (BIFF5 or BIFF8 inside a
// compound file), lists its sheets, shows the first rows of a sheet as
// texts, and reads one identifier column with one value column, or a
// square matrix, into typed arrays with a flag per item for unavailable
// values. Every failure is reported as a message key in the object's own
// error record.
//
// Each object owns the workbook it opened, so objects on different
// threads (a preview on the GUI thread while the worker reads another
// file) never share anything. One object is used by one thread at a time.
//
// Cell texts and sheet names become strings by xls_text_to_string. Values
// are read from the texts as every reader of tables reads numbers
// (data/sources/table_values.h: a point or a comma before the decimals,
// ".5" a number, an integer the number's integer part, so 12.5 reads 12);
// the text "----" is an unavailable value. A text a number column cannot
// read is unavailable too, and counted with its row in unread_numbers.
#pragma once

#include <cstdint>
#include <memory>

#include "base/containers/typed_array.h"
#include "base/text/error.h"
#include "data/excel/workbook.h"
#include "data/sources/table_values.h"

class kel_list;
class kel_path;
class kel_string;

// Value types of read_columns, as the typed arrays number them.
enum class xls_value_type : std::int16_t {
    integer = kel_array::type_int,
    real = kel_array::type_double,
    text = kel_array::type_string,
    path = kel_array::type_path,
};

// The string of a workbook text: a 16-bit text (mark 2) is read as
// little-endian UTF-16 (surrogate pairs joined, 0 units dropped), an 8-bit
// text as code page 1252 up to its first NUL. The result is in charset 3
// when every character has a place there; a text with characters charset 3
// lacks stays in Unicode (charset 1) rather than losing them. False when
// the string cannot be made (the target is then empty).
bool xls_text_to_string(const xls_text& text, kel_string* target);

class kel_xls_file : public kel_error {
public:
    // Empty error record, six empty arrays (an array that cannot be made
    // stays null), no workbook.
    kel_xls_file();
    ~kel_xls_file() override;

    // Opens the workbook of the path, closing the one open before. On
    // failure adds "err_xls_not_xls" (a null path fails without a message).
    // Earlier messages are kept.
    [[nodiscard]] bool open(kel_path* path);
    void close();
    bool is_open() const { return open_; }
    const xls_workbook* workbook() const { return workbook_.get(); }

    // The reading calls below need an open workbook; without one they
    // answer null or false at once, with no message. Each clears the error
    // record first. Lists are new lists of new strings, owned by the caller
    // with their items.

    // The names of the sheets in order. Null with "err_xls_bad_sheets"
    // when there is none.
    kel_list* get_sheet_names();
    // The texts of row 0, one per column up to the greatest column (an
    // empty string for a cell without text). Null with "err_xls_bad_sheet"
    // when no sheet has the name, "err_xls_bad_data" when the list is empty.
    kel_list* get_column_titles(const kel_string* sheet_name);
    // The texts of rows 0 up to min(greatest row, count - 1), row after row,
    // each row preceded by a label ("line " and its 1-based number) when
    // asked. Errors as for get_column_titles.
    kel_list* get_first_rows(const kel_string* sheet_name, std::uint16_t count, bool with_labels);
    // Reads the sheet into the arrays (emptied first): with matrix 0, one
    // identifier per row that has an identifier text (columns are 1-based;
    // row 0 left out when has_header) and its value, or an unavailable
    // flag; with matrix not 0, a square matrix whose values are keyed
    // "row id>column id". On success the value array of the type and the
    // unavailable array have as many items as ids. Errors:
    // "err_xls_bad_col_nb" (a column number 0 or more than one past the
    // sheet's greatest column; a matrix without column or row
    // identifiers), "err_xls_bad_sheet", "err_xls_bad_id" (no identifier
    // read), "err_xls_bad_line_count" (matrix rows and columns differ in
    // number). Types other than 1, 2, 5 and 17 give false without a message.
    [[nodiscard]] bool read_columns(const kel_string* sheet_name, bool has_header, std::uint16_t id_column,
                                    std::uint16_t value_column, std::int16_t type, std::uint8_t matrix);

    // The identifier of a cell text: the text before its first "-" when
    // that sign is not its first character, else the whole text; "?" for
    // an empty text; then blanks are trimmed from both ends. A new string
    // owned by the caller, or null when it cannot be made.
    static kel_string* make_id(const kel_string* text);

    // The arrays of the last read, 1-based and parallel to ids. Owned by
    // this object; a caller may take one (release) after a read.
    kel_owned<kel_array> ids;          // kel_string
    kel_owned<kel_array> reals;        // type 2
    kel_owned<kel_array> integers;     // type 1
    kel_owned<kel_array> texts;        // type 5, kel_string
    kel_owned<kel_array> paths;        // type 17, kel_path
    kel_owned<kel_array> unavailable;  // char: 1 = unavailable
    // The cell texts of the last read that its number type could not read
    // (rows counted from 1, as the sheet shows them).
    kel_unread_numbers unread_numbers;

private:
    const xls_sheet* find_sheet(const kel_string* name) const;
    // Stores the value of a cell text at the position; false when it
    // cannot be read as the type.
    bool store_value(std::uint32_t position, const kel_string* text, std::int16_t type);
    bool read_pairs(const xls_sheet& sheet, bool has_header, std::uint16_t id_column, std::uint16_t value_column,
                    std::int16_t type);
    bool read_matrix(const xls_sheet& sheet, bool has_header, std::int16_t type);
    void empty_arrays();

    bool open_ = false;
    std::unique_ptr<xls_workbook> workbook_;
};
