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

// The row id + ">" + the column id, the key of a matrix cell. Null when
// memory runs out.
kel_string* kel_make_matrix_key(const kel_string* row_id, const kel_string* column_id);

// The missing value of data files: exactly four minus signs.
inline constexpr const char* kel_missing_text = "----";
[[nodiscard]] bool kel_is_missing_text(const kel_string* field);

// kel_string::parse_double without its allocation: the same grammar
// (leading blanks, a sign, at least one integer digit, a point or a comma
// with at least one digit, an exponent within the same bound) and the same
// correctly rounded result, for the millions of fields of a table.
[[nodiscard]] bool kel_parse_table_real(const kel_string* field, double& value);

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
    // Empties the six lists.
    void clear_results();
    // Stores the field as the value of the kind at the index, or sets the
    // missing flag when the field is "----" or does not read as a number
    // of the kind. False only when memory runs out.
    [[nodiscard]] bool store_value(std::uint32_t index, const kel_string* field, std::int16_t kind);
    // The same for a matrix cell: "----" or a field that does not read as
    // a number stores nothing and answers false in *stored.
    [[nodiscard]] bool store_cell(const kel_string* key, const kel_string* field, std::int16_t kind, bool* stored);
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

private:
    // Parses the field as a value of the kind into the list at the index;
    // false in *read when it is "----" or not a number.
    bool put(std::uint32_t index, const kel_string* field, std::int16_t kind, bool* read);
};
