/*
 * Runs TCP transfers with time-outs on top of non-blocking descriptors, for a client and for a
 * threaded server. Connect, send and receive try the system call first, wait in bounded polls when
 * it cannot proceed, and compare a clock stamp with timeout_. A client calls set_address, connect,
 * send or receive, then disconnect. The server body binds to the same host and port, gives each
 * accepted descriptor to a launched connection object, and once serving ends only when its
 * connection list is empty. The flags connected_ and server_running_ decide which operations are
 * refused, and failures gather as codes in error_.
 */
#include "base/system/socket.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/containers/list_view.h"
#include "base/system/alloc.h"

namespace {

// 0 not started, 1 started. Written only by the library start-up and
// shutdown, before and after any socket is used.
std::atomic<std::uint8_t> socket_layer{0};

// A read takes at most 65534 bytes while 65535 are spare, so one byte stays free for the closing
// NUL.
constexpr std::uint32_t receive_chunk = 65534;
constexpr std::uint32_t receive_slack = 65535;

// A time-out is reached when more than `limit` milliseconds have passed
// since the reference (or the clock went backwards).
bool timed_out(const kel_clock& reference, std::uint32_t limit) {
    kel_clock now;
    bool earlier = false;
    // The comparison is strict: with a limit of 5000, an elapsed time of 5000 is still in time and
    // 5001 is not.
    const std::uint32_t elapsed = reference.ms_until(now, &earlier);
    return earlier || elapsed > limit;
}

std::uint32_t ms_left(const kel_clock& reference, std::uint32_t limit) {
    const std::uint32_t elapsed = reference.ms_elapsed();
    return elapsed >= limit ? 0 : limit - elapsed;
}

bool would_block() { return errno == EAGAIN || errno == EWOULDBLOCK; }

// Waits up to `ms` for the events on the socket; true when they came.
bool wait_for(int socket, short events, std::uint32_t ms) {
    pollfd p{socket, events, 0};
    for (;;) {
        // poll reads a negative time-out as endless, so larger values are cut to the greatest int.
        const int rc = ::poll(&p, 1, static_cast<int>(std::min<std::uint32_t>(ms, 0x7FFFFFFF)));
        if (rc < 0 && errno == EINTR) continue;
        // Errors and hang-ups count as arrived events too, so callers still have to ask the socket
        // what happened.
        return rc > 0;
    }
}

// Four dot-separated parts, each made only of digits.
bool is_dotted_numbers(const std::string& text) {
    int parts = 1;
    bool digits = false;
    for (char c : text) {
        if (c == '.') {
            if (!digits) return false;
            ++parts;
            digits = false;
        } else if (c >= '0' && c <= '9') {
            digits = true;
        } else {
            return false;
        }
    }
    return parts == 4 && digits;
}

std::string host_text(kel_string* host) {
    if (!host || host->length() == 0) return {};
    return host->get_text(kel_charset_win);
}

bool make_target(kel_string* host, std::uint16_t port, sockaddr_in& target) {
    std::memset(&target, 0, sizeof target);
    target.sin_family = AF_INET;
    target.sin_port = htons(port);
    // inet_pton takes numbers only, so an empty host or a name that did not resolve gives false.
    return ::inet_pton(AF_INET, host_text(host).c_str(), &target.sin_addr) == 1;
}

int new_socket() { return ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0); }

}  // namespace

bool kel_socket_startup() {
    // Nothing to start on this system; the layer only records that it is
    // up, so that sockets refuse to work outside the library's span.
    if (socket_layer == 0) socket_layer = 1;
    return socket_layer == 1;
}

void kel_socket_cleanup() { socket_layer = 0; }

kel_socket::kel_socket() {
    error_ = kel_make<kel_string>();
    host_ = kel_make<kel_string>();
    connections_ = kel_make<kel_list>(false);
    if (!error_ || !host_ || !connections_) valid = false;
}

kel_socket::~kel_socket() {
    // The body uses this object's members: it must end before they go.
    if (thread_alive()) {
        request_stop(false);
        wait_for_end();
    }
    if (socket_ >= 0) close_socket(socket_);
    socket_ = -1;
}

void kel_socket::append_code(const char* code) {
    if (error_) error_->append_text(code, kel_charset_win);
}

void kel_socket::set_address(const kel_string* host, std::uint16_t port) {
    if (error_) error_->clear();
    if (!host_) return;
    host_->assign(host);
    port_ = port;
    const std::string text = host_text(host_.get());
    if (text.empty() || is_dotted_numbers(text)) return;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // A failed lookup leaves the name in host_ and no error code; connect or run_server then fails
    // on it through make_target.
    if (::getaddrinfo(text.c_str(), nullptr, &hints, &found) != 0 || !found) return;
    for (const addrinfo* a = found; a; a = a->ai_next) {
        if (a->ai_family != AF_INET || !a->ai_addr) continue;
        const auto* address = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
        const unsigned char* b = reinterpret_cast<const unsigned char*>(&address->sin_addr);
        char dotted[16];
        std::snprintf(dotted, sizeof dotted, "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
        host_->set_text(dotted, kel_charset_win);
        break;
    }
    ::freeaddrinfo(found);
}

bool kel_socket::connect() {
    if (error_) error_->clear();
    if (server_running_ || connected_ || socket_layer != 1) {
        append_code("ERRALREADY,");
        return false;
    }
    // Raised before the attempt, so a later connect is refused meanwhile; each failing way out
    // lowers it again.
    connected_ = true;
    // A socket held from an earlier failed connect goes first.
    if (socket_ >= 0) close_socket(socket_);
    socket_ = new_socket();
    if (socket_ < 0) {
        append_code("ERRSOCK,");
        connected_ = false;
        return false;
    }
    sockaddr_in target{};
    // An address that cannot be parsed is not reported at once: the loop below only sleeps until
    // the time-out and ends with ERRCONN_TIMEOUT.
    const bool addressable = make_target(host_.get(), port_, target);

    const kel_clock reference;
    for (;;) {
        if (addressable) {
            int rc = ::connect(socket_, reinterpret_cast<const sockaddr*>(&target), sizeof target);
            // EISCONN means that an attempt begun in an earlier pass has completed since.
            if (rc == 0 || (rc < 0 && errno == EISCONN)) return true;
            if (errno == EINPROGRESS || errno == EALREADY || errno == EINTR) {
                // The extra millisecond carries the wait past the strict limit: with 5000 allowed
                // and 4990 gone it waits 11. The cap of 1000 makes the loop look again about once
                // a second.
                const std::uint32_t wait = std::min<std::uint32_t>(1000, ms_left(reference, timeout_) + 1);
                if (wait_for(socket_, POLLOUT, wait)) {
                    // Ready also means refused or unreachable: the pending
                    // error tells which.
                    int error = 0;
                    socklen_t size = sizeof error;
                    if (::getsockopt(socket_, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0) return true;
                    // The attempt failed; the next one starts afresh.
                    close_socket(socket_);
                    socket_ = new_socket();
                    if (socket_ < 0) {
                        append_code("ERRSOCK,");
                        connected_ = false;
                        return false;
                    }
                }
            } else {
                close_socket(socket_);
                socket_ = new_socket();
                if (socket_ < 0) {
                    append_code("ERRSOCK,");
                    connected_ = false;
                    return false;
                }
            }
        }
        // Checked after the attempt, so even a time-out of 0 gets one try.
        if (timed_out(reference, timeout_)) {
            append_code("ERRCONN_TIMEOUT,");
            break;
        }
        kel_sleep_ms(10);
    }
    connected_ = false;
    return false;
}

bool kel_socket::send(const void* data, std::uint32_t length) {
    if (error_) error_->clear();
    if (!data || length == 0 || (!connected_ && !server_running_)) {
        append_code("ERRALREADY,");
        return false;
    }
    const char* bytes = static_cast<const char*>(data);
    std::uint32_t sent = 0;
    kel_clock reference;
    while (sent < length) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE,
        // which by default ends the process.
        const ssize_t n = ::send(socket_, bytes + sent, length - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::uint32_t>(n);
            // Progress restarts the clock, so timeout_ bounds the silence between pieces and not
            // the whole transfer.
            reference.restart();
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && would_block()) {
            if (timed_out(reference, timeout_)) {
                append_code("ERRTIMEOUT,");
                break;
            }
            wait_for(socket_, POLLOUT, 10);
            continue;
        }
        break;  // a closed peer or another failure
    }
    // Codes add up: a time-out leaves ERRTIMEOUT,ERRNOTALL, in the text, while a closed peer
    // leaves only the second.
    if (sent < length) {
        append_code("ERRNOTALL,");
        return false;
    }
    return true;
}

bool kel_socket::receive(void** buffer, std::uint32_t* length) {
    if (error_) error_->clear();
    if (buffer) *buffer = nullptr;
    if (length) *length = 0;
    if (!buffer || !length || (!connected_ && !server_running_)) {
        append_code("ERRALREADY,");
        return false;
    }
    kel_clock reference;
    char* data = static_cast<char*>(kel_alloc::allocate(receive_slack));
    if (!data) {
        append_code("ERRMEMORY,");
        return false;
    }
    std::uint64_t total = 0;
    bool failed = false;
    for (;;) {
        // At most one byte past the limit, to see it was passed.
        const std::uint64_t room = static_cast<std::uint64_t>(receive_limit_) + 1 - total;
        // With a limit of 10 and 8 bytes held, room is 3, enough to reach 11 and prove the excess.
        // Room never falls to 0, because a total above the limit has left the loop; a zero-length
        // read would look like a closed peer.
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(receive_chunk, room));
        const ssize_t n = ::recv(socket_, data + total, want, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && would_block()) {
            if (timed_out(reference, timeout_)) {
                append_code("ERRTIMEOUT,");
                break;
            }
            wait_for(socket_, POLLIN, 10);
            continue;
        }
        if (n <= 0) break;  // the peer closed, or the connection failed
        reference.restart();
        total += static_cast<std::uint64_t>(n);
        if (total > receive_limit_) {
            append_code("ERRTOOBIG,");
            failed = true;
            break;
        }
        char* grown = static_cast<char*>(kel_alloc::reallocate(data, static_cast<std::size_t>(total) + receive_slack));
        if (!grown) {
            append_code("ERRMEMORY,");
            failed = true;
            break;
        }
        data = grown;
        // timeout_ governs the wait for the first bytes; from here receive_pause_ decides that the
        // peer has finished. A hang-up also wakes this wait, and the next recv then ends the loop.
        if (!wait_for(socket_, POLLIN, receive_pause_)) break;
    }
    if (failed) {
        std::free(data);
        return false;
    }
    if (total == 0) {
        append_code("ERRNOTHING,");
        std::free(data);
        return false;
    }
    data[total] = 0;
    *buffer = data;
    *length = static_cast<std::uint32_t>(total);
    return true;
}

void kel_socket::disconnect() {
    if (error_) error_->clear();
    if (socket_ >= 0) close_socket(socket_);
    socket_ = -1;
    connected_ = false;
}

void kel_socket::close_socket(int socket) {
    if (socket < 0) return;
    ::shutdown(socket, SHUT_RDWR);
    ::close(socket);
}

void kel_socket::reap_connections() {
    kel_list_node* node = connections_->first_node();
    while (node) {
        // Fetched first, since node may be removed below.
        kel_list_node* next = connections_->next_node(node);
        kel_socket* connection = kel_list_item<kel_socket, kel_socket_connection>(node);
        // A connection launched but not yet started is not running either;
        // it is left until its thread has ended.
        if (!connection->is_running() && !connection->thread_alive()) {
            connection->wait_for_end();
            kel_object::discard(connection);
            connections_->remove_node(node);
        }
        node = next;
    }
}

// With this default a server ends at its first accepted connection with ERRSRVCREATE.
kel_socket_connection* kel_socket::create_connection() { return nullptr; }

void kel_socket::run_server() {
    start();
    if (error_) error_->clear();
    // Stays true until listen succeeds, which keeps the accept loop from starting without a
    // listener. Afterwards only a requested stop leaves it false, and finish then gets 1.
    bool failed = true;
    if (server_running_ || connected_ || socket_layer != 1) {
        append_code("ERRALREADY,");
        finish(0);
        return;
    }
    server_running_ = true;
    kel_clock last_reap;

    sockaddr_in local{};
    const int listener = new_socket();
    if (listener < 0) {
        append_code("ERRSOCK,");
    } else {
        const int on = 1;
        ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (!make_target(host_.get(), port_, local) ||
            ::bind(listener, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
            append_code("ERRBIND,");
        } else if (::listen(listener, listen_backlog_) != 0) {
            append_code("ERRLISTEN,");
        } else {
            failed = false;
            sockaddr_in bound{};
            socklen_t size = sizeof bound;
            // For port 0 the system picks the port, so the real address is read back, both for
            // listening_port_ and for the local_address of the connections.
            if (::getsockname(listener, reinterpret_cast<sockaddr*>(&bound), &size) == 0) {
                local = bound;
                listening_port_ = ntohs(bound.sin_port);
            }
        }
    }

    while (!failed && !is_stop_requested()) {
        sockaddr_in peer{};
        socklen_t peer_size = sizeof peer;
        const int accepted =
            ::accept4(listener, reinterpret_cast<sockaddr*>(&peer), &peer_size, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (accepted < 0) {
            // Saved before the next call can overwrite errno.
            const int reason = errno;
            if (is_stop_requested()) break;
            // A connection is pending but cannot be taken now (out of file
            // descriptors, say): the listener stays readable, so pause
            // instead of polling it in a busy loop.
            if (reason == EAGAIN || reason == EWOULDBLOCK || reason == EINTR)
                wait_for(listener, POLLIN, 10);
            else
                kel_sleep_ms(10);
            // The interval is in seconds: 60 gives 60000 ms.
            if (timed_out(last_reap, static_cast<std::uint32_t>(reap_interval_) * 1000u)) {
                reap_connections();
                last_reap.restart();
            }
            continue;
        }
        kel_socket_connection* connection = create_connection();
        // Listed before launch, so that the shutdown below finds every connection whose thread may
        // run. On failure the descriptor is closed here, as no object holds it yet.
        if (!connection || !connections_->append(connection)) {
            if (connection) kel_object::discard(connection);
            failed = true;
            append_code("ERRSRVCREATE,");
            close_socket(accepted);
            break;
        }
        kel_socket* base = connection;
        connection->server = this;
        connection->local_address = local;
        connection->peer_address = peer;
        // From here the connection closes the descriptor itself. The flag lets it send and receive
        // without connect, and the settings must be in place before launch starts the thread that
        // uses them.
        base->socket_ = accepted;
        base->connected_ = true;
        // No lookup is needed here: the bind succeeded, so the host text is already dotted
        // numbers.
        connection->set_address(host_.get(), port_);
        base->timeout_ = timeout_;
        base->listen_backlog_ = listen_backlog_;
        base->reap_interval_ = reap_interval_;
        base->receive_pause_ = receive_pause_;
        base->receive_limit_ = receive_limit_;
        if (!connection->launch()) {
            failed = true;
            append_code("ERRSRVSTART,");
            connection->disconnect();
            break;
        }
    }

    // All are asked first and waited for afterwards, so they wind down side by side.
    for (kel_socket_connection* connection : kel_list_view<kel_socket_connection>(connections_.get()))
        connection->request_stop(false);
    // The connections point back to this object through server, so it stays until their threads
    // have ended; a body that ignores its stop request holds it here.
    while (connections_->count() > 0) {
        reap_connections();
        if (connections_->count() > 0) kel_sleep_ms(10);
    }
    if (listener >= 0) ::close(listener);
    listening_port_ = 0;
    server_running_ = false;
    finish(failed ? 0 : 1);
}
