// The update check without windows: one HTTP/1.0 POST whose body is a
// Burlap call of "test_version", and the reading of the answer, a Burlap
// string holding, in base64, a small Latin-1 XML document whose first
// "new_patch", "new_prod", "up_to_date" or "error" element decides.
//
// The update server is a build setting (OSTREL_UPDATE_HOST, empty by
// default): without a host no check runs and nothing is shown. Tests point
// the check at a server of their own with tq_set_update_server.
//
// Only "http:", "https:" and "mailto:" update addresses are accepted: an
// answer offering any other address is an unreadable answer (the user sees
// "patch_error"), so that a reply from an unauthenticated server never
// opens a local file or a program.
//
// A failed check leaves the message and the update address empty, the
// available flag 0 and no error text. Any thread; the check blocks up to
// the socket's time-outs.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "base/system/object.h"

class kel_global_date;
class kel_string;

// Values the program sends with each check.
inline constexpr const char* tq_update_product_code = "ostrel";
inline constexpr std::uint16_t tq_update_version = 56;
inline constexpr const char* tq_update_patch_level = "015";
inline constexpr const char* tq_update_platform = "win";
// Days after which the next automatic check is due (strictly more).
inline constexpr int tq_update_interval_days = 15;

// The update server: its host (empty: none) and port.
struct tq_update_server {
    std::string host;
    std::uint16_t port = 80;
};
// The server of the build, or the one a test set.
tq_update_server tq_current_update_server();
void tq_set_update_server(const std::string& host, std::uint16_t port);

// The absolute address of "/patch.patch_index" on the server, as a request
// to a proxy carries it: "http://host/patch.patch_index", the port after
// the host when it is not 80.
std::string kel_upgrade_request_address(const tq_update_server& server);

// The request body, one line ending in CR LF.
std::string kel_upgrade_request_body(const char* product, std::uint16_t version, const char* patch,
                                     const char* platform, const char* language);
// The whole request: "POST <address> HTTP/1.0", the Content-Length of the
// body (its CR LF included), an empty line, the body, then CR LF CR LF.
std::string kel_upgrade_request(const std::string& address, const std::string& body);

// Whether an update address may be shown and opened: it starts with
// "http://", "https://" or "mailto:" (any case).
[[nodiscard]] bool kel_upgrade_address_allowed(const kel_string* address);

// What a check found.
struct kel_upgrade_result {
    kel_owned<kel_string> message;     // charset win; empty on failure
    kel_owned<kel_string> address;     // the update address; empty unless available
    bool available = false;            // a new release or patch exists
    kel_owned<kel_string> error_text;  // the server's "error" text, or null
};

// Reads a whole answer (status line, headers and body, NUL-terminated, in
// charset win). False when it cannot be read or decided; then the result
// is emptied.
[[nodiscard]] bool kel_upgrade_read_reply(const char* answer, kel_upgrade_result& result);

// Sends the request to host:port with the socket's default time-outs and
// reads the answer. False on any failure (no connection, nothing received,
// an unreadable answer, no deciding element, an address not allowed).
[[nodiscard]] bool kel_upgrade_check(const kel_string* host, std::uint16_t port, const kel_string* address,
                                     const kel_string* product, std::uint16_t version, const kel_string* patch,
                                     kel_upgrade_result& result);

// The date's fields set to the local time of t.
void tq_set_local_date(kel_global_date& date, std::time_t t);

// Whether the automatic check is due at now for the date of the last one
// (local time): when its year lies more than 2 years before the year of
// now − 15 days, or when it is earlier than now − 15 days.
[[nodiscard]] bool tq_update_check_due(const kel_global_date& last, std::time_t now);
