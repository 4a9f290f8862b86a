// What the two ODBC users of this folder share: the driver manager's calls
// behind a few plain functions (the handles are the driver manager's own
// SQLHANDLE values, held as void*).
//
// Texts go to the driver as UTF-8 and come back from it as UTF-8; they
// become strings by kel_string_from_utf8_bytes (base/charsets/utf8_text.h).
#pragma once

#include <cstdint>
#include <string>

class kel_string;

namespace kel_odbc {

// What reading one column of the current row gave.
enum class cell_read : std::uint8_t {
    value,   // a value (possibly an empty text)
    null,    // SQL NULL
    failed,  // the driver refused the read
};

// Reads the column of the current row whole as character data into
// `bytes` (replaced), taking it in pieces of `piece` bytes as long as the
// driver says the value was cut (state 01004), so that a text of any
// length comes back entire.
cell_read read_text(void* statement, std::uint16_t column, std::size_t piece, std::string& bytes);

// The same as a string (empty for a null value or a failed read), through
// the UTF-8 rule. False only when memory runs out.
[[nodiscard]] bool read_string(void* statement, std::uint16_t column, std::size_t piece, kel_string* target,
                               cell_read* state = nullptr);

// The diagnostic messages of the handle (kind: SQL_HANDLE_ENV, _DBC or
// _STMT), run together in record order, appended to the target. A message
// longer than the usual buffer is read again whole rather than dropped.
void append_diagnostics(std::int16_t kind, void* handle, kel_string* target);

// True for SQL_SUCCESS and SQL_SUCCESS_WITH_INFO.
bool succeeded(std::int16_t answer);

}  // namespace kel_odbc
