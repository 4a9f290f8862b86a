// The ODBC client through which the statistical data module reads a table
// from a database: it connects to a named data source (ODBC 3, a login
// time-out of 5 seconds) with a login and a password, executes one request
// at a time, fetches the rows one by one and reads their columns as reals,
// 32-bit integers or texts, and gathers the driver's diagnostics as one
// text.
//
// It records no message: every failure is a false, 0, -1 or null-flag
// result, and `diagnostics` gives the driver's own messages for the
// caller's report. A failed connection leaves the object usable after
// `disconnect`. Texts go to the driver as UTF-8 and come back from it as
// UTF-8, turned into strings in code page 1252 when nothing is lost (see
// base/charsets/utf8_text.h). One object serves one thread.
#pragma once

#include <cstdint>

#include "base/system/object.h"

class kel_string;

class kel_sql : public virtual kel_object {
public:
    // Three empty texts (the object is invalid when one cannot be made),
    // no handle, not connected.
    kel_sql();
    // Disconnects, then deletes the texts.
    ~kel_sql() override;

    // Store a copy (null empties the text).
    void set_source(const kel_string* name);
    void set_login(const kel_string* login);
    void set_password(const kel_string* password);

    // Allocates the environment (ODBC 3) and the connection, sets the login
    // time-out, connects, then allocates the statement. False without a
    // data source name (the driver is not called), when a handle cannot be
    // allocated or the connection is refused; also when the statement
    // allocation answers anything but plain success, the connected flag
    // then staying set. Handles allocated on the way stay until
    // `disconnect`.
    [[nodiscard]] bool connect();
    // Frees the statement, disconnects when connected, frees the
    // connection and the environment. Any state.
    void disconnect();
    bool is_connected() const { return connected_; }

    // Executes the request directly. A cursor left open by an earlier
    // request is closed first, so requests can follow one another. True
    // for success with or without information.
    [[nodiscard]] bool execute(const kel_string* request);
    // 1 when a row was fetched, 0 at the end of the rows, -1 on error (and
    // without a statement); any other answer of the driver as its code.
    std::int16_t fetch();
    // Closes the statement's cursor so that another request can run.
    void close_cursor();
    // Result columns of the executed request; 0 when the driver gives none.
    std::int16_t column_count();

    // The column (1-based) of the current row. is_null (when given) is set
    // when the read fails or the value is NULL or of no known length; the
    // value is then 0.
    double get_double(std::uint16_t column, bool* is_null);
    std::int32_t get_long(std::uint16_t column, bool* is_null);
    // The column as a new text (caller owns), read whole whatever its
    // length; empty for NULL or a failed read. Null only when memory runs
    // out.
    kel_string* get_text(std::uint16_t column);

    // The driver's messages of the statement (or, without one, the
    // connection, else the environment), run together, as a new text the
    // caller owns; empty when there is no handle or no message.
    kel_string* diagnostics();

private:
    // The typed read of one fixed-size value.
    bool read_fixed(std::uint16_t column, std::int16_t c_type, void* target, bool* is_null);

    void* environment_ = nullptr;
    void* connection_ = nullptr;
    void* statement_ = nullptr;
    kel_string* source_ = nullptr;
    kel_string* login_ = nullptr;
    kel_string* password_ = nullptr;
    bool connected_ = false;
};
