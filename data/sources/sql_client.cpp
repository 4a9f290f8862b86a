/*
 * A database is worked here through three ODBC handles, taken in the order environment,
 * connection, statement and given back in reverse. The source, login and password are stored first
 * and only used when connecting. After that, requests, row fetches and column reads all share the
 * one statement, so a column read concerns the row fetched last and a new request ends the rows of
 * the one before. A null handle means that stage was not reached, which lets the release and the
 * diagnostics start from any point.
 */
#include "data/sources/sql_client.h"

#include <sql.h>
#include <sqlext.h>

#include <string>

#include "base/charsets/utf8_text.h"
#include "base/text/string.h"
#include "data/sources/odbc_support.h"

namespace {

// Texts are read in pieces of this many bytes (a longer value takes
// several pieces).
constexpr std::size_t text_piece = 256;

// Typed SQLULEN because an integer attribute travels by value inside the pointer argument of
// SQLSetConnectAttr.
constexpr SQLULEN login_timeout_seconds = 5;

// The target is null when the constructor could not make that text; the setter then does nothing.
// Emptying also puts the charset back to kel_charset_win, so nothing of an earlier text's charset
// stays behind.
void copy_into(kel_string* target, const kel_string* value) {
    if (!target) return;
    if (!value || value->length() == 0)
        target->set_text("", kel_charset_win);
    else
        target->assign(value);
}

}  // namespace

kel_sql::kel_sql() {
    source_ = kel_create<kel_string>();
    login_ = kel_create<kel_string>();
    password_ = kel_create<kel_string>();
    if (!source_ || !login_ || !password_) valid = false;
}

kel_sql::~kel_sql() {
    disconnect();
    kel_object::discard(source_);
    kel_object::discard(login_);
    kel_object::discard(password_);
}

void kel_sql::set_source(const kel_string* name) { copy_into(source_, name); }
void kel_sql::set_login(const kel_string* login) { copy_into(login_, login); }
void kel_sql::set_password(const kel_string* password) { copy_into(password_, password); }

bool kel_sql::connect() {
    // Tested before the disconnect below, so a call without a source name leaves a connection
    // already open as it was.
    if (!source_ || source_->length() == 0) return false;
    // A new connection starts from nothing: handles of an earlier one,
    // failed or not, are released first.
    disconnect();
    if (!kel_odbc::succeeded(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment_))) {
        environment_ = nullptr;
        return false;
    }
    // ODBC wants the version declared before a connection is allocated from the environment. A
    // failure here keeps the environment, from which diagnostics can then read the driver
    // manager's messages.
    if (!kel_odbc::succeeded(
            SQLSetEnvAttr(environment_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0)))
        return false;
    if (!kel_odbc::succeeded(SQLAllocHandle(SQL_HANDLE_DBC, environment_, &connection_))) {
        connection_ = nullptr;
        return false;
    }
    // The driver's answer does not matter: not every driver has a time-out.
    (void)SQLSetConnectAttr(connection_, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(login_timeout_seconds),
                            0);

    // SQLConnect takes non-const pointers, hence these local copies; their lengths are passed
    // along, so no terminator is counted on.
    std::string name = kel_utf8_of(source_);
    std::string login = kel_utf8_of(login_);
    std::string password = kel_utf8_of(password_);
    const SQLRETURN r =
        SQLConnect(connection_, reinterpret_cast<SQLCHAR*>(name.data()), static_cast<SQLSMALLINT>(name.size()),
                   reinterpret_cast<SQLCHAR*>(login.data()), static_cast<SQLSMALLINT>(login.size()),
                   reinterpret_cast<SQLCHAR*>(password.data()), static_cast<SQLSMALLINT>(password.size()));
    if (!kel_odbc::succeeded(r)) return false;
    // Set before the statement is allocated: if that fails, disconnect must still call
    // SQLDisconnect, since a connected handle cannot be freed.
    connected_ = true;
    const SQLRETURN s = SQLAllocHandle(SQL_HANDLE_STMT, connection_, &statement_);
    // Success with information leaves a real statement handle, which is kept for disconnect to
    // free even though the result is false.
    if (s == SQL_ERROR || s == SQL_INVALID_HANDLE) statement_ = nullptr;
    return s == SQL_SUCCESS;
}

// The order matters: the driver manager refuses to free a connection that is still open, or an
// environment that still has connections. Nulling the handles makes a second call do nothing.
void kel_sql::disconnect() {
    if (statement_) SQLFreeHandle(SQL_HANDLE_STMT, statement_);
    if (connected_ && connection_) SQLDisconnect(connection_);
    if (connection_) SQLFreeHandle(SQL_HANDLE_DBC, connection_);
    if (environment_) SQLFreeHandle(SQL_HANDLE_ENV, environment_);
    statement_ = connection_ = environment_ = nullptr;
    connected_ = false;
}

bool kel_sql::execute(const kel_string* request) {
    if (!statement_ || !request) return false;
    // A cursor still open from the last request would make this one fail.
    SQLFreeStmt(statement_, SQL_CLOSE);
    std::string text = kel_utf8_of(request);
    return kel_odbc::succeeded(
        SQLExecDirect(statement_, reinterpret_cast<SQLCHAR*>(text.data()), static_cast<SQLINTEGER>(text.size())));
}

std::int16_t kel_sql::fetch() {
    if (!statement_) return -1;
    const SQLRETURN r = SQLFetch(statement_);
    if (kel_odbc::succeeded(r)) return 1;
    if (r == SQL_NO_DATA) return 0;
    if (r == SQL_ERROR) return -1;
    // SQL_INVALID_HANDLE comes out here as -2, so a row loop has to test for 1 and not for any
    // nonzero answer.
    return static_cast<std::int16_t>(r);
}

void kel_sql::close_cursor() {
    if (statement_) SQLFreeStmt(statement_, SQL_CLOSE);
}

std::int16_t kel_sql::column_count() {
    if (!statement_) return 0;
    SQLSMALLINT count = 0;
    // A request without a result set, such as an UPDATE, gives 0 columns too.
    if (!kel_odbc::succeeded(SQLNumResultCols(statement_, &count)) || count < 0) return 0;
    return count;
}

// The buffer length is 0 because a fixed-size type tells the driver how much to write; the target
// must be as large as c_type demands. Success with information counts as a read: 2.7 taken as an
// integer may arrive as 2 with a truncation notice.
bool kel_sql::read_fixed(std::uint16_t column, std::int16_t c_type, void* target, bool* is_null) {
    SQLLEN indicator = 0;
    const SQLRETURN r =
        statement_ ? SQLGetData(statement_, column, c_type, target, 0, &indicator) : SQLRETURN(SQL_ERROR);
    const bool missing = !kel_odbc::succeeded(r) || indicator == SQL_NULL_DATA || indicator == SQL_NO_TOTAL;
    if (is_null) *is_null = missing;
    return !missing;
}

double kel_sql::get_double(std::uint16_t column, bool* is_null) {
    double value = 0.0;
    if (!read_fixed(column, SQL_C_DOUBLE, &value, is_null)) return 0.0;
    return value;
}

std::int32_t kel_sql::get_long(std::uint16_t column, bool* is_null) {
    // SQL_C_LONG fills a 32-bit SQLINTEGER, whatever the size of long.
    SQLINTEGER value = 0;
    if (!read_fixed(column, SQL_C_LONG, &value, is_null)) return 0;
    return value;
}

kel_string* kel_sql::get_text(std::uint16_t column) {
    kel_string* text = kel_create<kel_string>();
    // The cell state is not asked for, so NULL, a failed read and a truly empty value look alike
    // to the caller. A null statement ends as an empty text as well.
    if (text && !kel_odbc::read_string(statement_, column, text_piece, text)) {
        kel_object::discard(text);
        return nullptr;
    }
    return text;
}

kel_string* kel_sql::diagnostics() {
    kel_string* text = kel_create<kel_string>();
    if (!text) return nullptr;
    // The deepest handle reached is the one whose call failed last: after a refused login the
    // statement is null, so the connection's messages are taken.
    if (statement_)
        kel_odbc::append_diagnostics(SQL_HANDLE_STMT, statement_, text);
    else if (connection_)
        kel_odbc::append_diagnostics(SQL_HANDLE_DBC, connection_, text);
    else if (environment_)
        kel_odbc::append_diagnostics(SQL_HANDLE_ENV, environment_, text);
    return text;
}
