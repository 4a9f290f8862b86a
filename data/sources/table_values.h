// What the text and dBase readers of statistical tables share: the value
// kinds, the six parallel result lists of a read, the id rule, the missing
// value and the text of a written value.
//
// A read gives, for every value it keeps, an id (list 1), the value at the
// same index in the list of its kind (lists 2 to 5) and a missing flag
// (list 6: 1 = no value). After a successful read the list of the kind and
// the flags are as long as the ids; gaps hold 0, 0.0 or null and flag 0.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/containers/typed_array.h"
#include "base/system/object.h"
#include "base/text/real_text.h"

class kel_hash_table;
class kel_path;
class kel_string;

// The kind of the values of a read or a write; the same numbers as the
// kel_array types. Any other number is refused.
enum kel_value_kind : std::int16_t {
    kel_value_integer = 1,  // 32-bit integer
    kel_value_real = 2,     // double
    kel_value_text = 5,     // kel_string
    kel_value_file = 17,    // kel_path, written in the Windows form
};

[[nodiscard]] bool kel_is_value_kind(std::int16_t kind);

// The id of a row from its first field: the text before its first minus
// sign when that sign is not the first character, else the whole text;
// blanks stay; an empty field gives "?". A new string (the caller owns it)
// in the field's charset; null when memory runs out.
kel_string* kel_make_table_id(const kel_string* field);
// The same for a field given by its code units in the charset.
kel_string* kel_make_table_id(std::span<const std::uint32_t> field, std::int16_t charset);

// How many code units of a first field the id rule keeps (the field's
// length, or the place of its first minus sign that is not the first
// unit); 0 for an empty field, whose id is "?".
[[nodiscard]] std::uint32_t kel_table_id_length(const std::uint32_t* units, std::uint32_t length);

// The row id + ">" + the column id, the key of a matrix cell. Null when
// memory runs out.
kel_string* kel_make_matrix_key(const kel_string* row_id, const kel_string* column_id);
// The same key written into `key` (its room reused, so that a loop over
// many pairs allocates nothing once the key is long enough); false, the
// key left unfinished, when an id is null or memory runs out.
[[nodiscard]] bool kel_set_matrix_key(kel_string& key, const kel_string* row_id, const kel_string* column_id);

// The missing value of data files: exactly four minus signs.
inline constexpr const char* kel_missing_text = "----";
[[nodiscard]] bool kel_is_missing_text(const kel_string* field);

// The numbers of data files, as every reader of tables reads them (text
// fields, dBase fields, workbook cells, the fields of a data source):
// leading blanks, a sign, integer digits, a point or a comma followed by at
// least one digit, an exponent. The integer digits may be left out before
// a fraction (".097", "-.5" and "+.5" are numbers; ".", "5." and ".e3"
// are not). With c the integer digits less one (0 without any), c plus the
// exponent read so far may not pass 308. Whatever follows the number is
// ignored. The result is correctly rounded, in the "C" locale whatever the
// process's.
[[nodiscard]] bool kel_parse_table_real(const kel_string* field, double& value);

// An integer of a data file: the integer part of the number that field
// holds as kel_parse_table_real reads its beginning (leading blanks, a
// sign, decimal digits; "12.7" gives 12, ".5" and "-.5" give 0), which must
// fit 32 bits.
[[nodiscard]] bool kel_parse_table_integer(const kel_string* field, std::int32_t& value);

// A field that is neither empty (blanks only) nor the missing value: a
// text that a number column does not read is counted as one of these.
[[nodiscard]] bool kel_is_written_text(const kel_string* field);

// The cells of a number column that held a text that is no number (not
// empty, not "----"): how many, and the first few with the row they stand
// on in their source (a text file's line, a dBase record, a sheet's row,
// each counted from 1), so that a reader's caller can say which they were.
struct kel_unread_numbers {
    static constexpr std::size_t kept = 5;
    struct cell {
        std::uint32_t row = 0;
        std::string text;  // UTF-8
    };
    std::uint32_t count = 0;
    std::vector<cell> first;

    // Counts the cell; keeps it when fewer than `kept` are kept.
    void note(std::uint32_t row, const kel_string* text);
    void clear() {
        count = 0;
        first.clear();
    }
};

// Whether a table file holds nothing to read: no byte at all or, read as
// text (`text`), nothing but a byte order mark (UTF-8 or UTF-16), blanks,
// tabs and line ends. False when it is no regular file or cannot be opened. Readers
// report such a file as empty ("err_dat_file_empty") rather than by the
// first thing they missed in it.
[[nodiscard]] bool kel_table_file_empty(kel_path* file, bool text);

// The field as a number of the kind (kel_value_integer: the integer, or
// kel_value_real) as the readers store it: false when it is "----" or no
// number of the kind, a written text that is no number then noted in
// `unread` at the source row given.
[[nodiscard]] bool kel_read_table_number(const kel_string* field, std::int16_t kind, double& value,
                                         kel_unread_numbers& unread, std::uint32_t source_row);

// The text of a value of the kind, replacing the target's text (charset
// 3 for numbers, the value's own charset for texts):
// - integers in decimal;
// - reals as kel_real_text writes them (base/text/real_text.h: the
//   shortest text that reads back as the same double, with a point, in
//   plain notation from 0.0001 up to 1e10 and in exponent notation
//   outside); infinities and NaN have no text and fail;
// - texts as they are; file names in the Windows form.
// `value` points at an int32, a double, a kel_string or a kel_path. False
// for a null value, an unknown kind or when memory runs out.
[[nodiscard]] bool kel_format_table_value(std::int16_t kind, const void* value, kel_string* target);

// Tabs, CR and LF become blanks, so that a written text cannot split a
// line or a field.
void kel_flatten_field_text(kel_string* text);

// The six result lists of a read, owned and emptied at the start of every
// read.
class kel_table_results {
public:
    kel_table_results();
    virtual ~kel_table_results();
    kel_table_results(const kel_table_results&) = delete;
    kel_table_results& operator=(const kel_table_results&) = delete;

    // Whether every list could be made.
    [[nodiscard]] bool results_ready() const;
    // Empties the six lists and the unread numbers.
    void clear_results();
    // Stores the field as the value of the kind at the index, or sets the
    // missing flag when the field is "----" or does not read as a number
    // of the kind (a written text that is no number is also noted in
    // unread_numbers, at the source row given). False only when memory
    // runs out.
    [[nodiscard]] bool store_value(std::uint32_t index, const kel_string* field, std::int16_t kind,
                                   std::uint32_t source_row);
    // The same for a matrix cell: "----" or a field that does not read as
    // a number stores nothing and answers false in *stored.
    [[nodiscard]] bool store_cell(const kel_string* key, const kel_string* field, std::int16_t kind,
                                  std::uint32_t source_row, bool* stored);
    // Appends an id (taking ownership, also on failure); its index.
    [[nodiscard]] std::uint32_t append_id(kel_string* id);
    // Brings the list of the kind and the missing flags up to the id count.
    [[nodiscard]] bool complete_results(std::int16_t kind);

    kel_array* ids = nullptr;
    kel_array* reals = nullptr;
    kel_array* integers = nullptr;
    kel_array* texts = nullptr;
    kel_array* files = nullptr;
    kel_array* missing = nullptr;
    // The texts of the last read that a number kind could not read.
    kel_unread_numbers unread_numbers;

private:
    // Parses the field as a value of the kind into the list at the index;
    // false in *read when it is "----" or not a number.
    bool put(std::uint32_t index, const kel_string* field, std::int16_t kind, std::uint32_t source_row, bool* read);
};
