// Structured requests over the inter-process channels: a request is a
// method name plus a record, and the reply is a record of the link's own
// layout. A link (a class deriving from kel_struct_ipc) turns its fields
// into a record (write_record) and a record back into its fields
// (read_record):
//
// - as a client, call(method) sends the record of the current fields and
//   reads the reply into the same fields;
// - as a server, a served request is read into the fields, handed to the
//   observer, and the fields as the observer left them go back as the
//   reply (a reply goes back in every case).
//
// The link installs its own request handler at construction; the
// observer (not owned) acts on the decoded requests. The link name tells
// an observer that serves several links which one a request came from.
//
// Status after an exchange (status()):
//   0      client: a reply came back and was read; server: the request
//          was read and the observer called
//   -1000  client: a reply came back but read_record refused it
//   -1001  server: read_record refused the request
//   -1002  server: the request was read but no observer is set
//   other  what the link's record carried (the partner's status)
//
// Threads: as kel_ipc (a link is used by one thread at a time; served
// requests arrive on the interface thread).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/system/ipc.h"

enum kel_struct_status : std::int16_t {
    kel_struct_ok = 0,
    kel_struct_reply_refused = -1000,
    kel_struct_request_refused = -1001,
    kel_struct_no_observer = -1002,
};

class kel_struct_ipc : public kel_ipc, private kel_ipc_observer {
public:
    kel_struct_ipc() = default;

    // The base step (the channel name becomes the data format), then the
    // link's own request handler is installed.
    kel_object* on_constructed() override;
    // The request handler is installed again before the channel starts
    // (a stopped kind-1 channel forgets it).
    [[nodiscard]] bool start() override;

    // Sends the method with the record of the current fields and reads the
    // reply into them. True when a reply came back (the status then says
    // whether it was read); false when nothing came back (not delivered,
    // time-out, transport failure).
    [[nodiscard]] virtual bool call(const char* method);
    // Not owned; null: none.
    virtual void set_observer(kel_struct_ipc_observer* observer) { observer_ = observer; }
    virtual void set_status(std::int16_t status) { status_ = status; }
    // Method names travel in charset 2 (mac) when true, else 3 (win).
    virtual bool uses_mac_charset() const { return false; }
    // The record of the current fields for the method.
    [[nodiscard]] virtual std::vector<unsigned char> write_record(const std::string& method) = 0;
    // Fills the fields from a record sent with the method; false when it
    // is refused.
    [[nodiscard]] virtual bool read_record(const std::string& method, const void* data, std::uint32_t length) = 0;

    kel_struct_ipc_observer* observer() const { return observer_; }
    std::int16_t status() const { return status_; }
    void set_link_name(const char* name) { link_name_ = name ? name : ""; }
    const std::string& link_name() const { return link_name_; }

private:
    // The served side: read, observe, write the reply (C-allocated).
    bool handle_request(const kel_string* name, std::uint32_t data_length, const void* data,
                        std::uint32_t* reply_length, void** reply_buffer) override;
    // The 8-bit method text of a request name in the link's charset.
    std::string method_text(const kel_string* name) const;

    kel_struct_ipc_observer* observer_ = nullptr;
    std::int16_t status_ = 0;
    std::string link_name_;
};
