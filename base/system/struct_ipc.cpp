/*
 * Exchanges records of a link's fields over the base channel, as caller and as server. Both
 * directions work on the same fields and status, so each exchange overwrites what the last one
 * left, and the order of setting the status and converting the record matters.
 */
#include "base/system/struct_ipc.h"

#include <cstdlib>
#include <cstring>

#include "base/system/alloc.h"
#include "base/text/string.h"

kel_object* kel_struct_ipc::on_constructed() {
    kel_object* self = kel_ipc::on_constructed();
    if (self) set_request_handler(this);
    return self;
}

bool kel_struct_ipc::start() {
    set_request_handler(this);
    return kel_ipc::start();
}

std::string kel_struct_ipc::method_text(const kel_string* name) const {
    if (!name) return {};
    kel_string copy;
    if (!copy.assign(name)) return {};
    const char* text = copy.get_text(uses_mac_charset() ? kel_charset_mac : kel_charset_win);
    return text ? text : "";
}

bool kel_struct_ipc::call(const char* method) {
    const std::vector<unsigned char> record = write_record(method ? method : "");
    kel_string name;
    if (!name.set_text(method ? method : "", uses_mac_charset() ? kel_charset_mac : kel_charset_win)) return false;
    std::uint32_t length = 0;
    void* reply = nullptr;
    if (!send_request(&name, record.data(), static_cast<std::uint32_t>(record.size()), &length, &reply)) return false;
    // Set before the read, so that a status carried in the record can replace it; a refusal is set
    // afterwards and wins.
    set_status(kel_struct_ok);
    const bool accepted = read_record(method ? method : "", reply, length);
    std::free(reply);
    if (!accepted) set_status(kel_struct_reply_refused);
    return true;
}

bool kel_struct_ipc::handle_request(const kel_string* name, std::uint32_t data_length, const void* data,
                                    std::uint32_t* reply_length, void** reply_buffer) {
    if (reply_length) *reply_length = 0;
    if (reply_buffer) *reply_buffer = nullptr;
    const std::string method = method_text(name);
    if (read_record(method, data, data_length)) {
        if (observer_) {
            // Set before the observer runs, so a status it chooses survives and is there when
            // write_record builds the reply.
            set_status(kel_struct_ok);
            observer_->handle_request(name, this);
        } else {
            set_status(kel_struct_no_observer);
        }
    } else {
        set_status(kel_struct_request_refused);
    }
    const std::vector<unsigned char> reply = write_record(method);
    // An empty reply still gets one byte, so a null buffer means a failed allocation; the reported
    // length stays 0.
    void* buffer = kel_alloc::allocate(reply.empty() ? 1 : reply.size());
    if (!buffer) return false;
    if (!reply.empty()) std::memcpy(buffer, reply.data(), reply.size());
    if (reply_length) *reply_length = static_cast<std::uint32_t>(reply.size());
    // The caller takes over the buffer, or it is freed here when there is nowhere to hand it.
    if (reply_buffer)
        *reply_buffer = buffer;
    else
        std::free(buffer);
    return true;
}
