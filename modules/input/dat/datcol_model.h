// The rules of the column wizard, without its window: which kind of
// source a file is, the preview of its first rows, and how the chosen
// columns are brought into the preview and read back.
//
// Numbering. On an Excel sheet both columns are 1-based (the identifier
// page is shown). A text or dBase file has its identifiers in its first
// column and no identifier page: its data column counts from 0, the
// identifier column, so 1 names the file's second column.
//
// The preview is the first 30 rows of the source, every cell a text
// (kel_data_import::read_first_rows); a dBase file's first row holds its
// field names, as a text file's first row holds its title line, followed
// by 29 records. A source that cannot be opened or
// read is refused with "err_dat_read_file", an empty one with
// "err_dat_file_empty" (naming the file), one with fewer than two
// columns with "uid_cmpdattype_colfail"; the preview then stays empty.
// The reader stays open until the preview is dropped.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/system/object.h"

class kel_data_import;
class kel_path;
class kel_string;

// The source types of the wizard (those of the data import).
enum class tq_datcol_source : std::int32_t { none = 0, text = 1, dbase = 2, excel = 4 };

// By the file name, case ignored: ".dbf" dBase, ".xls" Excel, else text.
tq_datcol_source tq_datcol_source_of(const kel_path* file);
// Whether the file holds nothing for the reader its name chooses
// (kel_table_file_empty: a text file may hold a byte order mark and blank
// lines). The wizard and the data module then say "err_dat_file_empty"
// with the file's name, whatever their readers would have missed first.
bool tq_datcol_file_empty(kel_path* file);

// The identifier column a page shows: the choice, or 1 when it is 0 or
// past the last column.
std::uint32_t tq_datcol_shown_id(std::uint32_t chosen, std::uint32_t columns);
// The data column a page shows, in its own numbering (see above); with an
// identifier page it is never the identifier column.
std::uint32_t tq_datcol_shown_data(std::uint32_t chosen, std::uint32_t id_column, std::uint32_t columns,
                                   bool with_id_page);
// The data column read back from the first selected column (0-based; -1
// when none is selected).
std::uint32_t tq_datcol_read_data(int selected, std::uint32_t id_column, bool with_id_page);
// The identifier column read back (1 when none is selected).
inline std::uint32_t tq_datcol_read_id(int selected) { return selected >= 0 ? std::uint32_t(selected) + 1 : 1; }
// The data column a page first shows when numbers are read: the column
// shown (tq_datcol_shown_data) when it holds numbers, else the first column
// that does (never a file's identifiers, never the sheet's identifier
// column), else the column shown.
class tq_datcol_preview;
std::uint32_t tq_datcol_number_data(const tq_datcol_preview& preview, std::uint32_t shown, std::uint32_t id_column,
                                    bool with_id_page);
// The whole column (0-based) a range selection from `left` to `right`
// selects, the grid cursor standing in `cursor`: the left column, or the
// right one when the left is the cursor's; on the data page of a file the
// identifiers give way to the first data column.
int tq_datcol_range_column(int left, int right, int cursor, bool file_data_page);

// The preview of one source.
class tq_datcol_preview {
public:
    static constexpr std::uint32_t row_limit = 30;

    tq_datcol_preview();
    ~tq_datcol_preview();

    // Reads the first rows of the file (of the named sheet for a
    // workbook); null on success, else the message key of the refusal.
    const char* read(kel_path* file, const std::string& sheet);
    // The text of the last refusal (UTF-8, the file's name in it for an
    // empty file); empty after a success.
    const std::string& refusal() const { return refusal_; }
    // Rows by columns of UTF-8 texts (an absent cell is empty).
    const std::vector<std::vector<std::string>>& rows() const { return rows_; }
    std::uint32_t column_count() const { return columns_; }
    // Whether the column (0-based) holds numbers: below the first row
    // (titles or field names), more of the cells that are neither empty
    // nor "----" read as numbers, as the readers read them, than not (a
    // dBase number too wide for its field, "*****", does not turn a column
    // of numbers into texts).
    bool holds_numbers(std::uint32_t column) const;
    tq_datcol_source source() const { return source_; }
    // Closes the reader and forgets the rows.
    void close();

private:
    const char* read_rows(kel_path* file, const std::string& sheet);

    kel_owned<kel_data_import> reader_;
    std::vector<std::vector<std::string>> rows_;
    std::uint32_t columns_ = 0;
    tq_datcol_source source_ = tq_datcol_source::none;
    std::string refusal_;
};
