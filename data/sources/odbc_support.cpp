#include "data/sources/odbc_support.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "base/charsets/utf8_text.h"
#include "base/text/charset_tables.h"
#include "base/text/string.h"

namespace kel_odbc {

bool succeeded(std::int16_t answer) { return answer == SQL_SUCCESS || answer == SQL_SUCCESS_WITH_INFO; }

namespace {

// True when the first diagnostic record of the statement says "data
// truncated" (01004).
bool was_truncated(SQLHSTMT statement) {
    SQLCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLCHAR message[8];
    SQLSMALLINT length = 0;
    for (SQLSMALLINT record = 1;; ++record) {
        const SQLRETURN r =
            SQLGetDiagRec(SQL_HANDLE_STMT, statement, record, state, &native, message, sizeof message, &length);
        if (!succeeded(r)) return false;
        if (std::memcmp(state, "01004", 5) == 0) return true;
    }
}

}  // namespace

cell_read read_text(void* statement, std::uint16_t column, std::size_t piece, std::string& bytes) {
    bytes.clear();
    if (!statement) return cell_read::failed;
    piece = std::max<std::size_t>(piece, 2);
    // One buffer per thread, grown once: filling or allocating a piece for
    // every cell would cost more than the read.
    thread_local std::vector<char> buffer;
    try {
        if (buffer.size() < piece) buffer.resize(piece);
        for (bool first = true;; first = false) {
            SQLLEN indicator = 0;
            buffer[0] = '\0';
            const SQLRETURN r =
                SQLGetData(statement, column, SQL_C_CHAR, buffer.data(), static_cast<SQLLEN>(piece), &indicator);
            // No data after the first piece: the value has been read whole.
            if (r == SQL_NO_DATA) return first ? cell_read::failed : cell_read::value;
            if (!succeeded(r)) return cell_read::failed;
            if (indicator == SQL_NULL_DATA) return first ? cell_read::null : cell_read::value;
            // A piece holds at most piece - 1 bytes and its NUL.
            std::size_t got = piece - 1;
            if (indicator >= 0)
                got = std::min(got, static_cast<std::size_t>(indicator));
            else
                got = strnlen(buffer.data(), got);
            bytes.append(buffer.data(), got);
            if (r == SQL_SUCCESS) return cell_read::value;
            // Success with information: more to come only when the value
            // was cut to fit the buffer.
            const bool cut =
                indicator == SQL_NO_TOTAL || (indicator >= 0 && static_cast<std::size_t>(indicator) >= piece);
            if (!cut || !was_truncated(statement)) return cell_read::value;
        }
    } catch (const std::bad_alloc&) {
        bytes.clear();
        return cell_read::failed;
    }
}

bool read_string(void* statement, std::uint16_t column, std::size_t piece, kel_string* target, cell_read* state) {
    thread_local std::string bytes;
    const cell_read read = read_text(statement, column, piece, bytes);
    if (state) *state = read;
    if (read != cell_read::value) bytes.clear();
    const bool ok = kel_string_from_utf8_bytes(bytes.data(), bytes.size(), target);
    // A very long value does not keep its room for the rest of the thread.
    if (bytes.capacity() > (std::size_t(1) << 20)) std::string().swap(bytes);
    return ok;
}

void append_diagnostics(std::int16_t kind, void* handle, kel_string* target) {
    if (!handle || !target) return;
    SQLCHAR state[6] = {};
    SQLINTEGER native = 0;
    std::vector<SQLCHAR> message(SQL_MAX_MESSAGE_LENGTH + 1);
    kel_string* piece = kel_create<kel_string>();
    if (!piece) return;
    for (SQLSMALLINT record = 1;; ++record) {
        SQLSMALLINT length = 0;
        SQLRETURN r = SQLGetDiagRec(kind, handle, record, state, &native, message.data(),
                                    static_cast<SQLSMALLINT>(message.size()), &length);
        if (r == SQL_SUCCESS_WITH_INFO && length >= static_cast<SQLSMALLINT>(message.size())) {
            // The message did not fit: read it again in a buffer of its size.
            try {
                message.resize(static_cast<std::size_t>(length) + 1);
            } catch (const std::bad_alloc&) {
                break;
            }
            r = SQLGetDiagRec(kind, handle, record, state, &native, message.data(),
                              static_cast<SQLSMALLINT>(message.size()), &length);
        }
        if (!succeeded(r)) break;
        const std::size_t n = std::min<std::size_t>(length < 0 ? 0 : static_cast<std::size_t>(length),
                                                    std::strlen(reinterpret_cast<const char*>(message.data())));
        if (!kel_string_from_utf8_bytes(reinterpret_cast<const char*>(message.data()), n, piece)) break;
        if (piece->length() == 0) continue;
        if (target->length() == 0) {
            target->assign(piece);
            continue;
        }
        // Run together in Unicode when one side has characters 1252 lacks.
        if (piece->charset_id() != target->charset_id()) target->convert_to_charset(kel_charset_unicode);
        target->append(piece);
        kel_prefer_system_charset(target);
    }
    kel_object::discard(piece);
}

}  // namespace kel_odbc
