/*
 * Turns STAR's commands into stored state that other code picks up later, and keeps the text sent
 * back. read_record() only parses and stores: it opens and closes no document itself.
 * write_record() then sends whatever reply_ holds at that moment, so the outcome of a command must
 * be set between the two. Errors found while reading and positive status codes both go through
 * set_error(), which gives them one format.
 */
#include "app/partner/star_link.h"

#include <cstring>

#include "base/io/path.h"
#include "base/text/error.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"

const char* tq_star_error_key(std::int16_t code) {
    switch (code) {
        case tq_star_unknown_function:
            return "err_bad_func_dde";
        case tq_star_cannot_open:
            return "err_cannot_open";
        case tq_star_bad_xml:
            return "err_xml_infos";
        case tq_star_bad_request:
            return "err_star_xml";
        case tq_star_already_open:
            return "err_doc_already_opened";
        case tq_star_recalc:
            return "err_recalc";
        case tq_star_not_saved:
        // Both codes share one text, but STAR can still tell them apart by the number in front:
        // "ERR3000" or "ERR4000".
        case tq_star_not_saved_quit:
            return "err_doc_not_saved";
        case tq_star_read_error:
            return "error_read";
        case tq_star_not_open:
            return "err_doc_not_opened";
        default:
            return nullptr;
    }
}

kel_star_ipc::kel_star_ipc() {
    kind_ = 1;
    set_link_name("kel_star_ipc");
}

// The request tree and the close path are owned through raw pointers, so without reset() they
// would leak.
kel_star_ipc::~kel_star_ipc() {
    clear();
    reset();
}

// The pointers are cleared after the discard so that the next reset, or the destructor, doesn't
// free them twice. Anything obtained from open_request() or close_path() is invalid after this,
// and each new request calls it.
void kel_star_ipc::reset() {
    kel_object::discard(open_request_);
    open_request_ = nullptr;
    kel_object::discard(close_path_);
    close_path_ = nullptr;
    open_pending_ = false;
    close_all_ = false;
}

// The number always gets through: if the key, the catalogue text, the copy or the conversion is
// missing, the reply ends after the colon. Code 5 has no key and gives "ERR5 : ".
void kel_star_ipc::set_error(std::int16_t code) {
    std::string text = "ERR" + std::to_string(code) + " : ";
    if (const char* key = tq_star_error_key(code)) {
        if (const kel_string* message = kel_message_text(key)) {
            kel_string copy;
            if (copy.assign(message)) {
                const char* win = copy.get_text(kel_charset_win);
                if (win) text += win;
            }
        }
    }
    reply_ = std::move(text);
}

void kel_star_ipc::set_status(std::int16_t code) {
    kel_struct_ipc::set_status(code);
    // The transport's own outcomes are no reply codes.
    if (code > 0) set_error(code);
}

// A null or a failed copy keeps the old reply, but a text that can't be converted empties it. In
// set_reply() a null empties it too.
void kel_star_ipc::set_reply_text(const kel_string* text) {
    if (!text) return;
    kel_string copy;
    if (!copy.assign(text)) return;
    const char* win = copy.get_text(kel_charset_win);
    reply_ = win ? win : "";
}

void kel_star_ipc::set_reply(const char* win_text) { reply_ = win_text ? win_text : ""; }

std::string kel_star_ipc::reply() const { return reply_; }

// The reply doesn't depend on the method. The closing NUL counts in the length, so "ERR5 : " goes
// out as 8 bytes.
std::vector<unsigned char> kel_star_ipc::write_record(const std::string&) {
    std::vector<unsigned char> out(reply_.begin(), reply_.end());
    out.push_back(0);
    return out;
}

// Resetting first means a request not yet picked up is lost when the next one arrives, even if
// that one has an unknown method or can't be read.
bool kel_star_ipc::read_record(const std::string& method, const void* data, std::uint32_t length) {
    reset();
    if (method == "open_diag") {
        kel_owned<kel_error> errors = kel_make<kel_error>();
        // Null or empty data never reaches the parser and ends in the same error as broken XML.
        kel_data_tree* tree = data && length ? kel_data_tree_read_xml_memory(data, length, errors.get()) : nullptr;
        if (!tree) {
            set_error(tq_star_bad_xml);
            return false;
        }
        open_request_ = tree;
        open_pending_ = true;
        return true;
    }
    if (method == "close_diag") {
        if (!data) {
            set_error(tq_star_read_error);
            return false;
        }
        const char* bytes = static_cast<const char*>(data);
        if (length == 0) return false;
        // The scan is bounded by length, so the data needs no closing NUL. Whatever follows the
        // first line end is ignored.
        std::size_t end = 0;
        while (end < length && bytes[end] != '\n' && bytes[end] != '\r' && bytes[end] != 0) ++end;
        std::string line(bytes, end);
        if (line.empty()) {
            close_all_ = true;
            return true;
        }
        // "c:/maps/a.x" becomes "c:\maps\a.x", since the path is then read in the Windows style.
        for (char& c : line)
            if (c == '/') c = '\\';
        kel_owned<kel_path> path = kel_make<kel_path>();
        if (!path || !path->set_text(line.c_str(), kel_path::windows_style, kel_charset_win)) {
            set_error(tq_star_read_error);
            return false;
        }
        // The link becomes the owner only here; on the failures above, the path frees itself.
        close_path_ = path.release();
        return true;
    }
    return true;
}
