// The two conversions between a holder's values and the texts of a grid
// cell, shared by the data sheet and the input matrix dialog. No window
// here: both run headless.
//
// Cell text of a value, by the holder's value type (texts in UTF-8 for the
// grid, made from charset-3 strings):
//   1 integer, 9 class number      decimal ("%ld")
//   2 numeric                      kel_string::set_double (short form)
//   3 boolean                      "X" when non-zero, else empty
//   4 character                    that one character
//   5 text                         the text
//   10 qualitative                 the holder's label of the class
//   17 file                        the full path in native form
//   18 byte                        decimal
//   a missing value (null)         "----"
// The matrix types give their values as their element type does: 11 as 2,
// 12 as 9, 13 as 10. Other types have no text.
//
// Value of a cell text, the reverse, by the same types: a number that
// cannot be read, "----", and for some types the empty text, give a
// missing value; class numbers outside 1..16384 too. Qualitative texts
// follow the class rule: an existing label gives its class (the first in
// class order), "----" or the empty text a missing value, any other text a
// new class labelled with it. With closed classes only an existing label
// is accepted: anything else is refused, and the caller leaves the value
// and the cell as they were. A character is widened as an unsigned byte
// of code page 1252 (a typed "é" is code 233, never a negative code).
//
// Converting may change the holder's classes (a new class, more
// thresholds), as the rules above say. A failed allocation gives a missing
// value. Interface thread; the holder must not be computing.
#pragma once

#include <cstdint>
#include <string>

#include "base/io/path.h"
#include "base/system/object.h"
#include "base/text/string.h"

class kel_dt_holder;

// The value types of holders the sheet and the dialog know.
enum class kel_sheet_type : std::int16_t {
    none = 0,
    integer = 1,
    numeric = 2,
    boolean = 3,
    character = 4,
    text = 5,
    quantified = 9,
    qualitative = 10,
    numeric_matrix = 11,
    quantified_matrix = 12,
    qualitative_matrix = 13,
    file = 17,
    byte = 18,
};

// The missing value's text.
inline constexpr const char* kel_sheet_missing_text = "----";
// The largest class number a cell may give.
inline constexpr std::int32_t kel_sheet_max_class = 16384;

// Types whose values a sheet column shows (1 to 5, 9, 10, 17, 18).
bool kel_sheet_type_shown(std::int16_t type);
// 11, 12 and 13.
bool kel_sheet_type_is_matrix(std::int16_t type);

// Appends the cell text of the value to out (UTF-8); "----" for a null
// value. False, with nothing appended, for a type without text. The work
// string is the caller's, reused from cell to cell.
bool kel_sheet_append_cell_text(kel_dt_holder& holder, std::int16_t type, const void* value, kel_string& work,
                                std::string& out);
// The same as a new string.
std::string kel_sheet_cell_text(kel_dt_holder& holder, std::int16_t type, const void* value);

// What a cell text gives.
enum class kel_sheet_parse : std::uint8_t {
    value,    // a value to store (pointer())
    missing,  // store a missing value (null pointer)
    refused,  // closed classes: store nothing, keep the cell's old text
    no_rule,  // the type stores nothing
};

class kel_sheet_value {
public:
    kel_sheet_parse kind = kel_sheet_parse::missing;
    // Set when the text made a new class (its number is the value).
    bool new_class = false;

    // The pointer to hand to kel_dt_holder::set_value: null unless kind is
    // value. Valid while this object lives.
    const void* pointer() const;

    // Storage by type: 32-bit integers for 1, 4, 9, 10, 12 and 13, a double
    // for 2 and 11, a byte for 3 and 18, owned objects for 5 and 17.
    std::int32_t integer = 0;
    double real = 0.0;
    std::uint8_t byte = 0;
    kel_owned<kel_string> text;
    kel_owned<kel_path> path;
    std::int16_t type = 0;
};

// The value of the text (UTF-8) for the holder, by its type (see above).
kel_sheet_value kel_sheet_value_of_text(kel_dt_holder& holder, std::int16_t type, const std::string& text);

// The class rule alone: the class the text names, creating one when
// allowed. Returns the kind; on value, *class_number holds the class and
// *created tells whether it is new.
kel_sheet_parse kel_sheet_class_of_text(kel_dt_holder& holder, const std::string& text, std::int32_t* class_number,
                                        bool* created);
