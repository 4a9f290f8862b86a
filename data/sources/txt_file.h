// Statistical tables in tab-separated text: one line per map entity, its
// id in the first field and values in the others, or a square matrix of
// values between entities; an optional header line; "----" for a missing
// value.
//
// Grammar: lines end at CR, LF or CR LF (LF CR is two line ends) and are
// read whole at any length; every tab separates (empty fields stay, no
// quoting, no trimming); the bytes are text in the reader's charset (3
// unless set_charset says otherwise). Numbers read with a point or a
// comma; a field that does not read as a number of the kind is missing.
//
// One object reads or writes one file, which the caller opens (open_read,
// open_write, ...) and closes. A read fills the six result lists of
// kel_table_results; on failure they are not to be used, and the error
// part holds the details, then "err_txt_not_txt" with "line_position". A
// write that fails leaves "err_txt_write_file"; the caller then abandons
// the written file (kel_ascii_rw::abandon) so that the old one stays.
// kel_write_back_text_file does the whole write-back of a file in place.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "base/io/ascii_rw.h"
#include "base/system/work.h"
#include "base/text/error.h"
#include "data/sources/table_values.h"

class kel_hash_table;
class kel_list;
class kel_path;
class kel_string;

// A line of a column read as kel_txt_file::read_lines hands it: the
// identifier's code units in the reader's charset (the id rule of
// kel_make_table_id applied; "?" for an empty first field) and the value
// field, both valid until the next line, and the line's number in the
// file.
struct kel_table_line {
    std::span<const std::uint32_t> id;
    const kel_string* value = nullptr;
    std::uint32_t line = 0;
};

class kel_txt_file : public kel_ascii_rw, public kel_error, public kel_work, public kel_table_results {
public:
    kel_txt_file();
    ~kel_txt_file() override;

    // The messages and the results.
    void clear() override;

    // Reads the whole open file: the value of `value_column` (1 = the field
    // after the id) of every line in column form, or every cell in matrix
    // form. Refused unless matrix is set or the column is at least 1, and
    // the kind is one of kel_value_kind.
    [[nodiscard]] bool read_data(bool has_header, std::int16_t value_column, std::int16_t kind, bool matrix);

    // Reads the whole open file in column form as read_data does, but
    // hands each line that reaches the value column (1 = the field after
    // the id) to `take` instead of keeping it: nothing of a line stays once
    // `take` has returned. The messages of a failure (a line that cannot
    // be read, or `take` answering false) are read_data's.
    [[nodiscard]] bool read_lines(bool has_header, std::int16_t value_column,
                                  const std::function<bool(const kel_table_line&)>& take);

    // Writes into this object's file, open for writing. With a source (a
    // kel_txt_file open for reading) its lines are copied with field
    // value_column + 1 replaced for the ids of `values` (id kel_string ->
    // pointer to an int32, a double, a kel_string or a kel_path by kind)
    // and `missing` (id -> non-zero: written "----"); ids without a line
    // get new lines at the end. Without a source, one line "id<TAB>value"
    // per entry of `values`. A matrix (with a source) is rewritten whole
    // from `values`, keyed "row>column".
    [[nodiscard]] bool write_data(bool has_header, std::int16_t value_column, kel_txt_file* source, std::int16_t kind,
                                  const kel_hash_table* values, const kel_hash_table* missing, bool matrix);

    // The titles of the value columns from the next line (its fields after
    // the first): a new list of new strings owned by the caller; null when
    // the line is missing or has fewer than two fields.
    kel_list* read_header();

    // Up to `lines` lines from the current one, each cut or filled with
    // "----" to `fields` fields, in one new list of new strings (the caller
    // owns both); null when a line cannot be read before the end.
    kel_list* read_preview(std::uint16_t lines, std::uint16_t fields);

    // The id rule of the first field (kel_make_table_id).
    static kel_string* make_id(const kel_string* field) { return kel_make_table_id(field); }

private:
    // A read of the whole open file by `read` when `can_read`: the results
    // and messages of an earlier read let go, a failure said as a file
    // that is no text table, with the line reached.
    bool read_whole(bool can_read, const std::function<bool()>& read);
    bool scan_lines(bool has_header, std::int16_t value_column, const std::function<bool(const kel_table_line&)>& take);
    bool read_columns(bool has_header, std::int16_t value_column, std::int16_t kind);
    bool read_matrix(bool has_header, std::int16_t kind);
    // First pass of a matrix: the column ids (from the header, or the row
    // ids) and the row ids, with the checks of the matrix form. Leaves the
    // reader after the last line.
    bool scan_matrix(bool has_header, kel_array* column_ids, kel_array* row_ids);
    bool write_columns(bool has_header, std::int16_t value_column, kel_txt_file* source, std::int16_t kind,
                       const kel_hash_table* values, const kel_hash_table* missing);
    bool write_matrix(bool has_header, kel_txt_file* source, std::int16_t kind, const kel_hash_table* values);
    // The text written for an id: "----" when `missing` has it, else the
    // value's text with tabs and line ends flattened.
    bool value_text(std::int16_t kind, const void* value, bool is_missing, kel_string* target);
};

// Writes a value column back into the text file at `file`: reads it as the
// source and writes the merged table beside it, then keeps the old file as
// "<name>.bak" and puts the new one in its place. The file is never
// truncated: on any failure it stays as it was, and `report` (when given)
// receives the messages of the write. `charset` is the charset of the file.
[[nodiscard]] bool kel_write_back_text_file(kel_path* file, std::int16_t charset, bool has_header,
                                            std::int16_t value_column, std::int16_t kind, const kel_hash_table* values,
                                            const kel_hash_table* missing, bool matrix, kel_error* report);
