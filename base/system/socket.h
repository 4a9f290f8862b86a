// An IPv4 TCP endpoint with time-outs.
//
// As a client it connects to a host and port, sends a whole buffer,
// receives everything the peer sends into one buffer, and disconnects. As a
// server it is a thread whose body listens, accepts connections and hands
// each one to a connection object, made by a derived class, that runs in a
// thread of its own.
//
// Every operation answers with a bool and leaves an error text made of
// comma-terminated codes, emptied at the start of set_address, connect,
// send, receive, disconnect and run_server:
//   "ERRALREADY,"       not started, already connected or serving, or
//                       nothing to send
//   "ERRSOCK,"          no socket could be made
//   "ERRCONN_TIMEOUT,"  no connection within the time-out (a refused or
//                       unreachable peer is tried again until then)
//   "ERRTIMEOUT,"       no progress for longer than the time-out
//   "ERRNOTALL,"        not every byte was sent
//   "ERRNOTHING,"       nothing was received
//   "ERRTOOBIG,"        the peer sent more than the receive limit
//   "ERRMEMORY,"        the receive buffer could not grow
//   "ERRBIND,"          bind failed
//   "ERRLISTEN,"        listen failed
//   "ERRSRVCREATE,"     no connection object for an accepted connection
//   "ERRSRVSTART,"      the thread of a connection object did not start
//
// Waits are measured on the monotonic clock.
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <cstdint>

#include "base/containers/list.h"
#include "base/system/thread.h"
#include "base/text/string.h"

// The socket layer of the library start-up and shutdown. Startup answers
// whether the layer is up; connect and run_server refuse to work while it
// is not.
[[nodiscard]] bool kel_socket_startup();
void kel_socket_cleanup();

class kel_socket_connection;

class kel_socket : public kel_thread {
public:
    // Time-out 5000 ms, receive pause 50 ms, backlog 50, reap interval
    // 60 s, receive limit 64 MiB. Valid when both texts and the
    // connection list were made.
    kel_socket();
    // Stops and waits for a server body still running, closes the socket,
    // and deletes the connection list (not the objects in it).
    ~kel_socket() override;

    // Copies the host. Four dot-separated parts made only of digits are
    // used as they are; any other text is resolved, and becomes the first
    // IPv4 address found, or stays as it is when it does not resolve.
    void set_address(const kel_string* host, std::uint16_t port);
    // Connects to the address within the time-out.
    [[nodiscard]] bool connect();
    // True when every byte was sent.
    [[nodiscard]] bool send(const void* data, std::uint32_t length);
    // Receives until the peer closes or stays silent for the receive pause
    // after its first data, which must come within the time-out. True with
    // at least one byte: the buffer (C allocator, the caller frees it)
    // holds the bytes and one NUL not counted in the length. False with a
    // null buffer and a length of 0.
    [[nodiscard]] bool receive(void** buffer, std::uint32_t* length);
    void disconnect();
    // Shuts the socket down both ways and closes it.
    static void close_socket(int socket);
    // Frees the connection objects whose work has ended.
    void reap_connections();

    // The server body, run by launch(), stopped by request_stop().
    virtual void run_server();
    // A new connection object for an accepted connection, or null (the
    // default).
    virtual kel_socket_connection* create_connection();

    void set_timeout(std::uint32_t milliseconds) { timeout_ = milliseconds; }
    void set_receive_pause(std::uint32_t milliseconds) { receive_pause_ = milliseconds; }
    void set_listen_backlog(std::uint16_t backlog) { listen_backlog_ = backlog; }
    void set_reap_interval(std::uint16_t seconds) { reap_interval_ = seconds; }
    void set_receive_limit(std::uint32_t bytes) { receive_limit_ = bytes; }

    std::uint32_t timeout() const { return timeout_; }
    std::uint32_t receive_pause() const { return receive_pause_; }
    std::uint16_t listen_backlog() const { return listen_backlog_; }
    std::uint16_t reap_interval() const { return reap_interval_; }
    std::uint32_t receive_limit() const { return receive_limit_; }
    kel_string* error_text() { return error_.get(); }
    kel_string* host() { return host_.get(); }
    std::uint16_t port() const { return port_; }
    bool is_connected() const { return connected_; }
    bool is_server_running() const { return server_running_; }
    int socket_handle() const { return socket_; }
    // The port the server listens on (the one chosen by the system when
    // the port is 0); 0 while it does not listen.
    std::uint16_t listening_port() const { return listening_port_; }
    // The server's live connection objects; touched by the server body
    // only while it runs.
    kel_list* connections() { return connections_.get(); }

protected:
    void run() override { run_server(); }
    void append_code(const char* code);

    std::uint32_t timeout_ = 5000;
    std::uint32_t receive_pause_ = 50;
    std::uint16_t listen_backlog_ = 50;
    std::uint16_t reap_interval_ = 60;
    std::uint32_t receive_limit_ = 64u * 1024u * 1024u;
    kel_owned<kel_string> error_;
    std::atomic<bool> server_running_{false};
    std::atomic<bool> connected_{false};
    kel_owned<kel_string> host_;
    std::uint16_t port_ = 0;
    int socket_ = -1;
    kel_owned<kel_list> connections_;
    std::atomic<std::uint16_t> listening_port_{0};
};

// What a server's create_connection makes: a socket for one accepted
// connection, run in a thread of its own by its run_server override.
class kel_socket_connection : public kel_socket {
public:
    kel_socket* server = nullptr;
    sockaddr_in local_address{};  // the address the server bound
    sockaddr_in peer_address{};   // the address accept returned
};
