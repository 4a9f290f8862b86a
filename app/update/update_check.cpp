/*
 * Asks the update server whether a newer release or patch exists and turns its answer into a
 * result to display. kel_upgrade_check builds the body and the request, exchanges them over a
 * socket and passes the received text to kel_upgrade_read_reply. That function parses twice: the
 * outer answer yields a base64 string, and the decoded string is parsed again and searched by
 * analyse for the deciding element. Both functions empty the result before they work, so early
 * failures leave no old values behind. The server setting is shared between threads under a lock,
 * and the date functions decide when an automatic check is due.
 */
#include "app/update/update_check.h"

#include <cstdlib>
#include <ctime>
#include <mutex>
#include <tuple>

#include "base/io/base64.h"
#include "base/io/xml_parser.h"
#include "base/system/date.h"
#include "base/system/socket.h"
#include "base/text/charset_tables.h"
#include "base/text/string.h"
#include "catalogue/local.h"
#include "ostrel_update_host.h"

namespace {

// Guards the setting returned by server_setting. That function hands out a plain reference, so its
// callers take this lock first.
std::mutex server_lock;
tq_update_server& server_setting() {
    static tq_update_server server{OSTREL_UPDATE_HOST, 80};
    return server;
}

// Appends the catalogue text of the key (the key itself without a
// catalogue).
void append_catalogue(kel_string& out, const char* key) {
    // The shared pointer is loaded once, so the null test and the call see the same catalogue even
    // if it is replaced meanwhile.
    kel_local* catalogue = kel_local::current.load();
    kel_string* text = catalogue ? catalogue->get_text(key) : nullptr;
    if (text)
        (void)out.append(text);
    else
        (void)out.append_text(key, kel_charset_win);
}

bool starts_with_ignoring_case(const std::string& text, const char* prefix) {
    std::size_t i = 0;
    for (; prefix[i]; ++i) {
        if (i >= text.size()) return false;
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

// End tags and plain text never match, so an element is found once, at its start tag. The tag
// itself must not be null.
bool name_is(const kel_xml_tag* tag, const char* name) {
    return tag->kind == kel_xml_tag::kind_start && tag->name && tag->name->equals_text(name, kel_charset_win);
}

// A new string holding the text (charset win); null when it cannot be
// made.
kel_owned<kel_string> new_text(const char* text, std::int16_t charset) {
    kel_owned<kel_string> s = kel_make<kel_string>();
    // Null or empty text gives an empty string rather than null, so a null return means failure
    // alone.
    if (s && text && *text && !s->set_text(text, charset)) s.reset();
    return s;
}

// Parses the text (ownership passes) into the reader; false when it
// does not parse.
bool parse_into(kel_xml& xml, kel_owned<kel_string> text) {
    // A string that new_text could not make arrives here as null and counts as a parse failure,
    // which spares the callers a test of their own.
    if (!text) return false;
    xml.set_text(text.release());
    return xml.parse();
}

// The text after the first "string" start tag of the Burlap answer; null
// when there is none or a tag follows it.
const kel_string* burlap_string(const kel_xml& xml) {
    // Tags are counted from 1, and text between tags has an entry of its own. For an element found
    // at entry 3, the content is therefore looked for at entry 4.
    for (std::uint32_t i = 1; i <= xml.count(); ++i) {
        if (!name_is(xml.tag_at(i), "string")) continue;
        const kel_xml_tag* next = xml.tag_at(i + 1);
        if (!next || next->is_markup || !next->text || next->text->length() == 0) return nullptr;
        return next->text;
    }
    return nullptr;
}

// The message of a "new_patch" or "new_prod" element; false when one of
// its attributes is missing or its address may not be shown.
bool read_offer(const kel_xml_tag* tag, const char* heading, kel_upgrade_result& result) {
    kel_string* version = tag->get_attribute("vers");
    kel_string* patch = tag->get_attribute("patch");
    kel_string* text = tag->get_attribute("text");
    kel_string* url = tag->get_attribute("url");
    // All attributes and the address are checked before anything is written, so a refused offer
    // adds nothing to the message.
    if (!version || !patch || !text || !url || !kel_upgrade_address_allowed(url)) return false;
    // Version 57 with patch 002 gives four lines: the heading and " :", the version label and " :
    // 57", the patch label and " : 002", then the description label and its text. The labels come
    // from the catalogue.
    kel_string& m = *result.message;
    append_catalogue(m, heading);
    (void)m.append_text(" :\n", kel_charset_win);
    append_catalogue(m, "version");
    (void)m.append_text(" : ", kel_charset_win);
    (void)m.append(version);
    (void)m.append_text("\n", kel_charset_win);
    append_catalogue(m, "patch");
    (void)m.append_text(" : ", kel_charset_win);
    (void)m.append(patch);
    (void)m.append_text("\n", kel_charset_win);
    append_catalogue(m, "patch_desc");
    (void)m.append_text(" : ", kel_charset_win);
    (void)m.append(text);
    if (!result.address->assign(url)) return false;
    result.address->convert_to_charset(kel_charset_win);
    result.available = true;
    return true;
}

// The first deciding element of the decoded document.
bool analyse(const kel_xml& xml, kel_upgrade_result& result) {
    // Document order decides. An offer that read_offer refuses ends the search with false, and
    // later elements are not tried; elements of other names are passed over.
    for (std::uint32_t i = 1; i <= xml.count(); ++i) {
        const kel_xml_tag* tag = xml.tag_at(i);
        if (name_is(tag, "new_patch")) return read_offer(tag, "patch_newpatch", result);
        if (name_is(tag, "new_prod")) return read_offer(tag, "patch_newprod", result);
        if (name_is(tag, "up_to_date")) {
            append_catalogue(*result.message, "patch_uptodate");
            return true;
        }
        if (name_is(tag, "error")) {
            kel_string* text = tag->get_attribute("text");
            if (!text) return false;
            // A server error is still a readable answer: the function returns true with available
            // false and the message empty, and error_text tells this case apart.
            result.error_text.reset(kel_new_copy(text));
            if (!result.error_text) return false;
            result.error_text->convert_to_charset(kel_charset_win);
            return true;
        }
    }
    return false;
}

// The text in charset win, the bytes the request carries.
std::string win_bytes(const kel_string* text) {
    // Works on a copy, so the caller's string is left alone. The bytes are taken into the
    // std::string before that copy is destroyed; a null text or a failed copy gives an empty
    // value.
    kel_owned<kel_string> copy(text ? kel_new_copy(text) : nullptr);
    const char* bytes = copy ? copy->get_text(kel_charset_win) : nullptr;
    return bytes ? bytes : "";
}

// The message and address may be null here, since the callers run this before they test whether
// both could be made.
void empty(kel_upgrade_result& result) {
    if (result.message) result.message->clear();
    if (result.address) result.address->clear();
    result.available = false;
    result.error_text.reset();
}

}  // namespace

tq_update_server tq_current_update_server() {
    std::lock_guard<std::mutex> hold(server_lock);
    // Returned by value: the copy is made while the lock is still held, so a later change of
    // server does not affect it.
    return server_setting();
}

void tq_set_update_server(const std::string& host, std::uint16_t port) {
    std::lock_guard<std::mutex> hold(server_lock);
    server_setting() = tq_update_server{host, port};
}

std::string kel_upgrade_request_address(const tq_update_server& server) {
    std::string address = "http://" + server.host;
    if (server.port != 80) address += ":" + std::to_string(server.port);
    return address + "/patch.patch_index";
}

std::string kel_upgrade_request_body(const char* product, std::uint16_t version, const char* patch,
                                     const char* platform, const char* language) {
    auto value = [](const char* text) { return "<string>" + std::string(text ? text : "") + "</string>"; };
    // The five arguments of the call are told apart by position alone, so their order is part of
    // the protocol. The version number travels as a string like the rest.
    return "<burlap:call><method>test_version</method>" + value(product) + value(std::to_string(version).c_str()) +
           value(patch) + value(platform) + value(language) + "</burlap:call>\r\n";
}

std::string kel_upgrade_request(const std::string& address, const std::string& body) {
    return "POST " + address + " HTTP/1.0\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body +
           "\r\n\r\n";
}

bool kel_upgrade_address_allowed(const kel_string* address) {
    if (!address) return false;
    const std::string text = address->to_utf8();
    return starts_with_ignoring_case(text, "http://") || starts_with_ignoring_case(text, "https://") ||
           starts_with_ignoring_case(text, "mailto:");
}

bool kel_upgrade_read_reply(const char* answer, kel_upgrade_result& result) {
    if (!result.message) result.message = kel_make<kel_string>();
    if (!result.address) result.address = kel_make<kel_string>();
    empty(result);
    if (!result.message || !result.address || !answer) return false;

    kel_owned<kel_xml> outer = kel_make<kel_xml>();
    if (!outer || !parse_into(*outer, new_text(answer, kel_charset_win))) return false;
    const kel_string* encoded = burlap_string(*outer);
    if (!encoded) return false;

    kel_owned<kel_crypt> crypt = kel_make<kel_crypt>();
    unsigned char* bytes = nullptr;
    std::int32_t length = 0;
    if (!crypt || !crypt->decode_base64(encoded, &bytes, &length)) return false;
    kel_owned<kel_string> decoded = new_text(reinterpret_cast<const char*>(bytes), kel_charset_latin1);
    // The bytes are freed before the decoded text is parsed, so the string must not point into
    // them.
    std::free(bytes);

    kel_owned<kel_xml> inner = kel_make<kel_xml>();
    if (!inner || !parse_into(*inner, std::move(decoded)) || !analyse(*inner, result)) {
        // analyse can fail after it has filled part of the message, so the result is emptied once
        // more.
        empty(result);
        return false;
    }
    return true;
}

bool kel_upgrade_check(const kel_string* host, std::uint16_t port, const kel_string* address, const kel_string* product,
                       std::uint16_t version, const kel_string* patch, kel_upgrade_result& result) {
    if (!result.message) result.message = kel_make<kel_string>();
    if (!result.address) result.address = kel_make<kel_string>();
    empty(result);
    if (!host || !address) return false;
    const std::string body = kel_upgrade_request_body(win_bytes(product).c_str(), version, win_bytes(patch).c_str(),
                                                      tq_update_platform, kel_local::get_language_code());
    const std::string request = kel_upgrade_request(win_bytes(address), body);

    kel_owned<kel_socket> socket = kel_make<kel_socket>();
    if (!socket) return false;
    // The connection goes to this host and port, while the request line carries the separate
    // address argument; the two need not name the same machine, as with a proxy.
    socket->set_address(host, port);
    if (!socket->connect()) return false;
    void* received = nullptr;
    std::uint32_t length = 0;
    const bool exchanged =
        socket->send(request.data(), static_cast<std::uint32_t>(request.size())) && socket->receive(&received, &length);
    socket->disconnect();
    if (!exchanged) {
        std::free(received);
        return false;
    }
    // The answer is freed only after its texts have been read out of it; the failure branch above
    // frees whatever had arrived.
    const bool read = kel_upgrade_read_reply(static_cast<const char*>(received), result);
    std::free(received);
    return read;
}

void tq_set_local_date(kel_global_date& date, std::time_t t) {
    std::tm local{};
    localtime_r(&t, &local);
    // The C library counts months from 0 and years from 1900: December 2024 comes as 11 and 124
    // and is stored as 12 and 2024.
    date.set_all(static_cast<std::int8_t>(local.tm_sec), static_cast<std::int8_t>(local.tm_min),
                 static_cast<std::int8_t>(local.tm_hour), static_cast<std::int8_t>(local.tm_mday),
                 static_cast<std::int8_t>(local.tm_mon + 1), local.tm_year + 1900);
}

bool tq_update_check_due(const kel_global_date& last, std::time_t now) {
    // 15 days are 1,296,000 seconds. With now at 20 March 12:00:00 and no clock change between,
    // the limit is 5 March 12:00:00: a check at 11:59:59 that day is due again, one at 12:00:00 is
    // not yet.
    const std::time_t limit_time = now - static_cast<std::time_t>(tq_update_interval_days) * 24 * 60 * 60;
    std::tm limit{};
    localtime_r(&limit_time, &limit);
    const int limit_year = limit.tm_year + 1900;
    if (last.year < limit_year - 2) return true;
    // Tuples compare from the left, so the fields must run from year down to second, and both
    // sides must use the same month and year counting.
    const auto stored =
        std::make_tuple(last.year, static_cast<int>(last.month), static_cast<int>(last.day),
                        static_cast<int>(last.hour), static_cast<int>(last.minute), static_cast<int>(last.second));
    const auto bound =
        std::make_tuple(limit_year, limit.tm_mon + 1, limit.tm_mday, limit.tm_hour, limit.tm_min, limit.tm_sec);
    return stored < bound;
}
