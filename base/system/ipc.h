// Request/reply channels between this program and a partner program.
//
// A request is a name plus a block of bytes; the answer is a block of
// bytes. A channel serves requests (through its request handler), sends
// requests (and waits for the answer or a time-out), or both. Two kinds
// exist, told apart by how the two ends find each other:
//
// - kind 1 (the DDE-style link): a server is found by its service and
//   topic names; the request is sent and answered in one exchange;
// - kind 2 (the window-message link): a server is found by the channel
//   name (its data format) and the name of the message it answers; the
//   sender sends to its outgoing message name.
//
// Both kinds travel over Unix-domain stream sockets in the runtime folder
// ($XDG_RUNTIME_DIR, else a private folder /tmp/ostrel-ipc-<uid>), each
// socket file readable and writable by the user only. One connection
// carries one exchange:
//
//   request  = 4-byte length (least significant byte first), then the block
//   reply    = 4-byte length, then the block (no reply: the server closes)
//   block    = name (8-bit text, charset 3, no NUL inside), one NUL, data
//
// The data of a request or a reply holds at most kel_ipc_max_data bytes.
//
// Requests are served on the interface thread, the one that called
// kel_ipc_init: the owner calls kel_ipc_dispatch_pending from its idle or
// timer handler, and request handlers run inside that call (a call from
// another thread serves nothing). A sender on the interface thread waits
// for its answer by calling kel_ipc_dispatch_pending (and the message
// pump, when one is set) every 10 ms, so requests to this process's own
// channels and other events are served during the wait; a sender on any
// other thread (a module's partner fetch on the worker) waits on its own
// socket only. The process-wide state (channel list, open exchanges,
// names) is locked; the lock is never held while a handler runs or a send
// waits. A channel object itself is used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "base/system/object.h"

class kel_string;
class kel_ipc;

// The largest data block of a request or a reply, in bytes.
constexpr std::uint32_t kel_ipc_max_data = 10000000;
// Time-outs of set_timeout must stay below this.
constexpr std::uint32_t kel_ipc_timeout_limit = 300000;
// The name of the reply message of the window-message kind.
constexpr const char* kel_ipc_reply_message_name = "Ostrel WinMes Return";

// Answers served requests.
class kel_ipc_observer : public virtual kel_object {
public:
    // The reply buffer is allocated with the C allocator (malloc); the
    // transport frees it after sending. A null reply sends no answer.
    virtual bool handle_request(const kel_string* name, std::uint32_t data_length, const void* data,
                                std::uint32_t* reply_length, void** reply_buffer) = 0;
};

// Acts on decoded requests of a structured channel.
class kel_struct_ipc_observer : public virtual kel_object {
public:
    virtual void handle_request(const kel_string* request_name, kel_ipc* channel);
};

class kel_ipc : public virtual kel_object {
public:
    // Inactive, time-out 3000 ms, no handler, kind 0. Always valid.
    kel_ipc();
    // Closes and removes the channel's socket; does not leave the list
    // (owners call clear first).
    ~kel_ipc() override;

    // Registers the channel name as a message name and keeps its id as
    // the data format.
    kel_object* on_constructed() override;
    // Stops the channel when it is active.
    void clear() override;

    // Stores values below 300,000 ms; larger ones are ignored.
    virtual void set_timeout(std::uint32_t milliseconds);
    // Kind 1: needs the DDE side of the transport up, an inactive channel
    // and a server service; listens on the socket of its service and
    // topic. Kind 2: needs the reply message, an inactive channel; listens
    // on the socket of its channel name and incoming message (when one is
    // registered). True only when this call made the channel active; false
    // also when another process already serves the same names.
    [[nodiscard]] virtual bool start();
    // Leaves the channel list, closes the socket and drops its unfinished
    // exchanges; a kind-1 channel forgets its request handler.
    virtual void stop();
    // Sends a request and waits for the answer. The outputs are set to 0
    // and null first; on success the reply is a C-allocated buffer (one
    // NUL after the data, not counted) that belongs to the caller. Kind 1
    // needs client names, data and a length of 1 to kel_ipc_max_data, and
    // waits up to the time-out for the request to go out and again for
    // the answer. Kind 2 needs an outgoing message, a length of at most
    // kel_ipc_max_data, waits up to the time-out in all, and fails on an
    // empty answer.
    [[nodiscard]] virtual bool send_request(const kel_string* name, const void* data, std::uint32_t data_length,
                                            std::uint32_t* reply_length, void** reply_buffer);
    // Not owned; null allowed.
    virtual void set_request_handler(kel_ipc_observer* handler);
    // Forwards to the handler; without one answers "OK", the name in
    // charset 3 and one NUL (name length + 3 bytes).
    virtual bool handle_request(const kel_string* name, std::uint32_t data_length, const void* data,
                                std::uint32_t* reply_length, void** reply_buffer);
    // Only while the DDE side of the transport is up.
    virtual void set_server_names(const char* service, const char* topic);
    virtual void set_client_names(const char* service, const char* topic);
    // The data format of the DDE kind (1: plain text).
    virtual std::uint32_t get_dde_format() = 0;
    virtual std::uint32_t register_incoming_message(const char* name);
    virtual std::uint32_t register_outgoing_message(const char* name);
    // The channel name, a constant 8-bit text.
    virtual const char* get_channel_name() = 0;

    // Kind 1: forgets the four names; kind 2: forgets the data format and
    // the outgoing message.
    void release_names();

    bool is_active() const { return active_; }
    std::uint32_t timeout() const { return timeout_; }
    kel_ipc_observer* request_handler() const { return handler_; }
    std::int32_t kind() const { return kind_; }
    std::uint32_t data_format() const { return data_format_; }
    std::uint32_t incoming_message() const { return incoming_message_; }
    std::uint32_t outgoing_message() const { return outgoing_message_; }
    bool awaiting_reply() const { return awaiting_reply_; }
    // The socket this channel listens on while active; empty otherwise.
    const std::string& socket_path() const { return socket_path_; }

protected:
    // 1 DDE kind, 2 window-message kind; set by the derived constructor.
    std::int32_t kind_ = 0;

private:
    friend struct kel_ipc_access;

    bool active_ = false;
    std::uint32_t timeout_ = 3000;
    kel_ipc_observer* handler_ = nullptr;
    std::string server_service_, server_topic_, client_service_, client_topic_;
    std::uint32_t outgoing_message_ = 0;
    std::uint32_t incoming_message_ = 0;
    std::uint32_t data_format_ = 0;
    bool awaiting_reply_ = false;
    int listen_fd_ = -1;
    std::string socket_path_;
    // Numbers each start, so that an exchange never reaches a channel
    // that was stopped (or replaced at the same address) meanwhile.
    std::uint64_t serial_ = 0;
};

// Process-wide start-up: the channel list, the runtime folder, the reply
// message. False when the runtime folder cannot be used (both kinds are
// then inert: start and send_request fail).
[[nodiscard]] bool kel_ipc_init();
// Releases the names of every listed channel, closes their sockets and
// every unfinished exchange, and makes both kinds inert.
void kel_ipc_shutdown();
// Serves what has arrived: accepts connections on the sockets of the
// active channels, reads requests, calls the handlers and writes the
// replies, without blocking. Returns the number of requests handled.
std::uint32_t kel_ipc_dispatch_pending();
// Called with kel_ipc_dispatch_pending every 10 ms while a send waits, so
// the owner can keep its own events flowing. Empty: none.
void kel_ipc_set_message_pump(std::function<void()> pump);
// The folder that holds the sockets (empty before kel_ipc_init or when it
// failed).
const std::string& kel_ipc_runtime_folder();
// The id of a message name, the same for the same name (compared without
// regard to ASCII case), from 0xC000 up; 0 for a null or empty name.
std::uint32_t kel_ipc_register_message(const char* name);
// The name of a registered message id; null for an unknown id.
const char* kel_ipc_message_name(std::uint32_t id);
// The id of the reply message; 0 while the window-message kind is inert.
std::uint32_t kel_ipc_reply_message();
// Reads a block "name NUL data" of the given size: the name is the text
// before the first NUL, the data what follows it. False, with the outputs
// empty, for a null or empty block or one without a NUL within its size;
// nothing past the size is read.
[[nodiscard]] bool kel_ipc_read_block(const void* block, std::size_t size, std::string* name, const char** data,
                                      std::uint32_t* data_length);
// Socket paths of a kind-1 server and of a kind-2 receiver.
std::string kel_ipc_dde_socket_path(const char* service, const char* topic);
std::string kel_ipc_message_socket_path(const char* channel_name, const char* message_name);
