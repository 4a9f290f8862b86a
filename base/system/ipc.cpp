/*
 * Exchanges one named request and one reply per connection between processes over Unix stream
 * sockets, the socket file being named after a service and topic or a channel and message. A
 * started channel listens on its file; kel_ipc_dispatch_pending accepts connections and advances
 * each exchange without blocking, calling the channel's handler once a request is complete. A
 * sender connects, writes its frame and polls for the reply, running the dispatcher between polls
 * when it is on the interface thread. Channels, waiting exchanges and the socket folder sit in one
 * shared state. kel_ipc_init must come before start and send_request, which fail until then.
 */
#include "base/system/ipc.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <utility>
#include <vector>

#include "base/system/alloc.h"
#include "base/text/string.h"

// Gives the transport's free functions access to the channels' fields.
struct kel_ipc_access;

namespace {

// The longest name a block may carry, and so the largest block.
constexpr std::size_t max_name = 65535;
// The data limit, the NUL between name and data, and the longest name; both sides refuse a frame
// length above this before they allocate for it.
constexpr std::size_t max_block = kel_ipc_max_data + 1 + max_name;
// The DDE-style link hands its handler at most this many characters of
// the item name.
constexpr std::size_t max_dde_item = 198;
// An id is this base plus the name's position in the registry: the first name gets 0xC000, the
// third 0xC002, and 0 stays free to mean no message.
constexpr std::uint32_t first_message_id = 0xC000;

// One served exchange, from the accepted connection to the reply written.
struct exchange {
    // Owned by the exchange: the destructor closes it, so dropping an exchange from its list is
    // what ends the connection.
    int fd = -1;
    kel_ipc* channel = nullptr;
    // The channel's serial when the connection was accepted. Together with the pointer it tells a
    // restarted channel, or a new one at the same address, from the one the peer connected to.
    std::uint64_t channel_serial = 0;
    std::uint32_t timeout = 3000;
    // Restarted when the reply is ready, so writing it has the full timeout again, however long
    // the reading took.
    kel_clock since;
    // False while the request is read, true once block holds the reply frame; got goes back to 0
    // at that switch.
    bool writing = false;
    unsigned char header[4] = {};
    std::size_t header_got = 0;
    std::vector<unsigned char> block;  // the request, then the reply frame
    std::size_t got = 0;               // block bytes read, then frame bytes written

    ~exchange() {
        if (fd >= 0) ::close(fd);
    }
};

// The process-wide state, guarded by its lock: a send on another thread
// (a module's partner fetch on the worker) reads it while the interface
// thread serves. The lock is never held while a handler runs or a send
// waits.
struct ipc_state {
    // Recursive because functions that hold it call others that take it again, such as start
    // calling socket_path.
    std::recursive_mutex lock;
    // The thread that called kel_ipc_init: the only one that serves.
    std::thread::id interface_thread;
    bool up = false;
    // True when init found a folder; kind 1 channels need it to start, stop, send and take names.
    bool dde = false;
    // Zero when init found no folder, which keeps kind 2 channels from starting and sending.
    std::uint32_t reply_message = 0;
    std::string folder;
    std::vector<kel_ipc*> channels;
    // Only the exchanges not being advanced at the moment: the dispatcher swaps the list out while
    // it works.
    std::vector<std::unique_ptr<exchange>> exchanges;
    std::function<void()> pump;
    // Each successful start takes the next value, so a channel that stops and starts again has a
    // new serial.
    std::uint64_t next_serial = 1;
};

ipc_state& ipc_globals() {
    static ipc_state s;
    return s;
}

using state_guard = std::lock_guard<std::recursive_mutex>;

bool on_interface_thread() {
    ipc_state& s = ipc_globals();
    state_guard hold(s.lock);
    // With up tested too, the answer is false on every thread before kel_ipc_init and after
    // kel_ipc_shutdown.
    return s.up && s.interface_thread == std::this_thread::get_id();
}

// A deque, so that the name texts handed out never move.
struct message_registry {
    // Separate from the state lock. Init and start take this one while holding the state lock; the
    // registry functions never take the state lock, so the order cannot be reversed.
    std::mutex lock;
    std::deque<std::string> names;
};

message_registry& registry() {
    static message_registry r;
    return r;
}

// Ignores case for ASCII letters only, whatever the locale; other bytes must match exactly. The
// lengths are compared first, so the loop stays inside both texts.
bool same_name(const std::string& a, const char* b) {
    const std::size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

// A folder only this user can enter.
bool private_folder(const char* path) {
    struct stat st {};
    // lstat does not follow a symbolic link, so a link is refused even if it points to a private
    // folder. The mask 077 covers the permission bits of group and others: mode 0700 passes, 0750
    // does not.
    return ::lstat(path, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

std::string find_runtime_folder() {
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    if (xdg && xdg[0] == '/' && private_folder(xdg)) return xdg;
    std::string folder = "/tmp/ostrel-ipc-" + std::to_string(::getuid());
    // A folder that already exists is no failure here, but /tmp is shared by all users, so it
    // still has to pass the owner and mode test below.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
    if (!private_folder(folder.c_str())) return {};
    return folder;
}

// Names become part of a file name: ASCII letters in lower case (the names
// compare without regard to case), digits, '_' and '-' as they are, every
// other byte as %XX, so that '.' only ever separates the parts.
void append_escaped(std::string& out, const char* name) {
    static const char hex[] = "0123456789ABCDEF";
    // Example: "My.App" becomes "my%2Eapp". Without the escape the '.' inside the name would read
    // as the separator between two names.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) {
        const unsigned char c = *p;
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-') {
            out += static_cast<char>(c);
        } else if (c >= 'A' && c <= 'Z') {
            out += static_cast<char>(c + 32);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
}

// Builds folder, prefix and the two escaped names into a path: prefix "ostrel-dde." with "Calc"
// and "Main" gives the file ostrel-dde.calc.main. The result is empty when there is no folder,
// when a name is null or empty, or when the path and its NUL would not fit into a socket address;
// start and send_request take that as a failure.
std::string socket_path(const char* prefix, const char* first, const char* second) {
    ipc_state& s = ipc_globals();
    state_guard hold(s.lock);
    if (s.folder.empty() || !first || !second || !*first || !*second) return {};
    std::string path = s.folder + "/" + prefix;
    append_escaped(path, first);
    path += '.';
    append_escaped(path, second);
    if (path.size() >= sizeof(sockaddr_un{}.sun_path)) return {};
    return path;
}

bool make_address(const std::string& path, sockaddr_un& address) {
    // A path as long as sun_path is refused as well, because the copy below includes the
    // terminating NUL.
    if (path.empty() || path.size() >= sizeof(address.sun_path)) return false;
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Some process listens on the path.
bool someone_listens(const sockaddr_un& address) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    // Without a socket the question cannot be settled; answering true keeps listen_on from
    // unlinking a file that may be in use.
    if (fd < 0) return true;
    const int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    // EAGAIN means that the listener's queue is full, so a process is there. The file of a process
    // that ended refuses the connection, which gives false.
    const bool live = rc == 0 || errno == EAGAIN || errno == EINPROGRESS;
    ::close(fd);
    return live;
}

// A listening socket on the path, readable and writable by the user only.
// A socket file left by a process that ended is replaced; one that a live
// process listens on is not.
int listen_on(const std::string& path) {
    sockaddr_un address{};
    if (!make_address(path, address)) return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    int rc = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    // bind reports EADDRINUSE whenever the file exists, even if its process is gone, so only an
    // attempt to connect tells a leftover file from a live one.
    if (rc != 0 && errno == EADDRINUSE && !someone_listens(address)) {
        ::unlink(path.c_str());
        rc = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    }
    // The mode is set before listen: until listen succeeds connections are refused, so none gets
    // in while the file still has the mode that the umask gave it.
    if (rc != 0 || ::chmod(path.c_str(), 0600) != 0 || ::listen(fd, 16) != 0) {
        // rc is 0 only when bind created the file here, so a file that belongs to another process
        // is left in place.
        if (rc == 0) ::unlink(path.c_str());
        ::close(fd);
        return -1;
    }
    return fd;
}

// Writes the least significant byte first on any machine: 300 becomes the bytes 2C 01 00 00.
void put_length(unsigned char* at, std::uint32_t n) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(n >> (8 * i));
}

// The inverse of put_length. Each byte is widened to 32 unsigned bits before its shift, so a top
// byte of 0x80 or more does not run into the sign bit of an int.
std::uint32_t get_length(const unsigned char* at) {
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

// The frame of a block "name NUL data": its length, then the block. Empty
// when out of memory.
std::vector<unsigned char> make_frame(const std::string& name, const void* data, std::uint32_t length) {
    std::vector<unsigned char> frame;
    // Example: the name "ab" with 3 data bytes makes a block of 2 + 1 + 3 = 6 bytes and a frame of
    // 10, in which the data starts at offset 7. The length field does not count its own 4 bytes.
    const std::size_t block = name.size() + 1 + length;
    try {
        frame.resize(4 + block);
    } catch (const std::bad_alloc&) {
        return {};
    }
    put_length(frame.data(), static_cast<std::uint32_t>(block));
    std::memcpy(frame.data() + 4, name.data(), name.size());
    frame[4 + name.size()] = 0;
    // Skipped for an empty block, so data may be null when length is 0.
    if (length) std::memcpy(frame.data() + 5 + name.size(), data, length);
    return frame;
}

// The 8-bit form (charset 3) of a name.
std::string name_text(const kel_string* name) {
    // A null name is not an error: the request then carries an empty name. A failed copy gives the
    // same empty text.
    if (!name) return {};
    kel_string copy;
    if (!copy.assign(name)) return {};
    return copy.get_text(kel_charset_win);
}

bool ipc_would_block() { return errno == EAGAIN || errno == EWOULDBLOCK; }

}  // namespace

struct kel_ipc_access {
    static int& listen_fd(kel_ipc* c) { return c->listen_fd_; }
    static std::string& path(kel_ipc* c) { return c->socket_path_; }
    static bool& active(kel_ipc* c) { return c->active_; }
    static std::uint64_t& serial(kel_ipc* c) { return c->serial_; }
    static std::uint32_t timeout(kel_ipc* c) { return c->timeout_; }

    // May be called repeatedly: a listen_fd_ of -1 means there is no socket, and the file is
    // unlinked only if this channel was listening on it.
    static void close_socket(kel_ipc* c) {
        if (c->listen_fd_ >= 0) {
            ::close(c->listen_fd_);
            c->listen_fd_ = -1;
            ::unlink(c->socket_path_.c_str());
        }
        c->socket_path_.clear();
    }

    // Takes the channel off the list and destroys its waiting exchanges, which closes their
    // connections. Exchanges that the dispatcher has swapped out are not reached here; it drops
    // them itself when live_channel no longer finds the channel.
    static void leave_list(kel_ipc* c) {
        state_guard hold(ipc_globals().lock);
        auto& list = ipc_globals().channels;
        list.erase(std::remove(list.begin(), list.end(), c), list.end());
        auto& open = ipc_globals().exchanges;
        open.erase(std::remove_if(open.begin(), open.end(), [c](const auto& e) { return e->channel == c; }),
                   open.end());
    }

    // A listed channel still holding the serial of its start.
    static kel_ipc* live_channel(kel_ipc* c, std::uint64_t serial) {
        // The pointer is compared with the listed channels before anything is read through it, so
        // a channel that was destroyed in the meantime is never touched.
        state_guard hold(ipc_globals().lock);
        for (kel_ipc* listed : ipc_globals().channels)
            if (listed == c && c->serial_ == serial && c->active_) return c;
        return nullptr;
    }
};

// ---------------------------------------------------------------------------
// The served side.

namespace {

// Builds the reply of a complete request; false when there is none to send
// (the connection is then closed without an answer).
bool answer(exchange& e, std::uint32_t& handled) {
    std::string name;
    const char* data = nullptr;
    std::uint32_t length = 0;
    if (!kel_ipc_read_block(e.block.data(), e.block.size(), &name, &data, &length)) return false;
    if (length > kel_ipc_max_data) return false;
    kel_ipc* channel = kel_ipc_access::live_channel(e.channel, e.channel_serial);
    if (!channel) return false;
    // Kind 2 gives an empty request no answer; on kind 1 empty data goes on to the handler.
    if (channel->kind() == 2 && length == 0) return false;
    // The shortened name is also the one sent back in the reply frame.
    if (channel->kind() == 1 && name.size() > max_dde_item) name.resize(max_dde_item);

    auto request_name = kel_make<kel_string>();
    if (!request_name || !request_name->set_text(name.c_str(), kel_charset_win)) return false;
    // The request is copied out so that the handler may reach this
    // dispatcher again (a send of its own) without disturbing it.
    std::vector<unsigned char> request;
    // The swap moves the buffer without copying it, so data still points into the request while
    // e.block is free for the reply.
    request.swap(e.block);
    std::uint32_t reply_length = 0;
    void* reply = nullptr;
    channel->handle_request(request_name.get(), length, data, &reply_length, &reply);
    // Counts the handler's run even when no reply follows. A null reply closes the connection,
    // which the sender sees as a failed request.
    ++handled;
    if (!reply) return false;
    if (reply_length > kel_ipc_max_data) {
        // The reply is released with free on both paths, so a handler must hand over a C-allocated
        // buffer and not keep using it.
        std::free(reply);
        return false;
    }
    e.block = make_frame(name, reply, reply_length);
    std::free(reply);
    if (e.block.empty()) return false;
    e.writing = true;
    e.got = 0;
    e.since.restart();
    return true;
}

// Moves one exchange forward without blocking; false when it is over.
bool step(exchange& e, std::uint32_t& handled) {
    // Reads the header, then the block, until the socket has no more to give or the request is
    // complete. answer then sets writing, and control falls through to the sending loop in the
    // same call.
    while (!e.writing) {
        if (e.header_got < 4) {
            const ssize_t n = ::recv(e.fd, e.header + e.header_got, 4 - e.header_got, 0);
            if (n > 0) {
                e.header_got += static_cast<std::size_t>(n);
                if (e.header_got < 4) continue;
                const std::uint32_t size = get_length(e.header);
                // The length comes from the peer, so it is bounded before any memory is reserved.
                // Zero is impossible for a proper block, which has at least the NUL after its
                // name.
                if (size == 0 || size > max_block) return false;
                try {
                    e.block.resize(size);
                } catch (const std::bad_alloc&) {
                    return false;
                }
                continue;
            }
            if (n == 0) return false;
        } else {
            const ssize_t n = ::recv(e.fd, e.block.data() + e.got, e.block.size() - e.got, 0);
            if (n > 0) {
                e.got += static_cast<std::size_t>(n);
                if (e.got == e.block.size() && !answer(e, handled)) return false;
                continue;
            }
            if (n == 0) return false;
        }
        // Reached only when recv returned a negative count, so errno belongs to that call.
        if (errno == EINTR) continue;
        // A closed or failed connection ends the exchange.
        if (!ipc_would_block()) return false;
        // Nothing to read for now: the exchange is kept for a later round until its timeout has
        // passed. The time counts from the start of the exchange, not from the last byte received.
        return e.since.ms_elapsed() <= e.timeout;
    }
    while (e.got < e.block.size()) {
        // With MSG_NOSIGNAL a peer that has gone yields an error code instead of a SIGPIPE, whose
        // default action ends the process.
        const ssize_t n = ::send(e.fd, e.block.data() + e.got, e.block.size() - e.got, MSG_NOSIGNAL);
        if (n > 0) {
            e.got += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && ipc_would_block()) return e.since.ms_elapsed() <= e.timeout;
        return false;
    }
    // The reply is written in full. The exchange ends here too, because a connection carries one
    // request only.
    return false;
}

}  // namespace

std::uint32_t kel_ipc_dispatch_pending() {
    ipc_state& s = ipc_globals();
    std::uint32_t handled = 0;
    // Only the interface thread serves: a send waiting on another thread
    // never runs a handler there.
    if (!on_interface_thread()) return 0;
    std::unique_lock<std::recursive_mutex> hold(s.lock);
    for (std::size_t i = 0; i < s.channels.size(); ++i) {
        kel_ipc* channel = s.channels[i];
        const int listener = kel_ipc_access::listen_fd(channel);
        // A kind 2 channel without an incoming message is listed but has no socket to accept on.
        if (listener < 0) continue;
        for (;;) {
            const int fd = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                if (errno == EINTR) continue;
                break;
            }
            auto e = std::make_unique<exchange>();
            e->fd = fd;
            e->channel = channel;
            e->channel_serial = kel_ipc_access::serial(channel);
            e->timeout = kel_ipc_access::timeout(channel);
            s.exchanges.push_back(std::move(e));
        }
    }
    // The open exchanges are taken out while they move on: a handler that
    // sends a request of its own dispatches again, and sees only the
    // exchanges opened since.
    std::vector<std::unique_ptr<exchange>> work;
    work.swap(s.exchanges);
    hold.unlock();
    std::vector<std::unique_ptr<exchange>> kept;
    // Exchanges that are over remain in work and are closed when it is destroyed at the end of the
    // function.
    for (auto& e : work)
        if (step(*e, handled)) kept.push_back(std::move(e));
    // A handler may have stopped or destroyed channels in the meantime, and leave_list could not
    // see the exchanges in kept. Each channel is therefore looked up again before its exchange
    // goes back to the list.
    hold.lock();
    for (auto& e : kept)
        if (kel_ipc_access::live_channel(e->channel, e->channel_serial)) s.exchanges.push_back(std::move(e));
    return handled;
}

// ---------------------------------------------------------------------------
// The sending side.

namespace {

// Serves this process's channels and runs the owner's pump: only on the
// interface thread (elsewhere the sender waits on its own socket alone).
void pump_once() {
    if (!on_interface_thread()) return;
    // Lets a channel of this process answer a request sent by the same thread; without it such a
    // send would wait until its timeout.
    kel_ipc_dispatch_pending();
    // Called from a copy, so that the lock is not held during the call and the pump may replace
    // itself through kel_ipc_set_message_pump.
    std::function<void()> pump;
    {
        state_guard hold(ipc_globals().lock);
        pump = ipc_globals().pump;
    }
    if (pump) pump();
}

// Connects to the server at the path, sends the frame and reads the reply
// frame. The wait restarts for the reply when restart_for_reply is set.
// The outputs are the reply's data, C-allocated with a NUL after it.
bool run_exchange(const std::string& path, const std::vector<unsigned char>& frame, std::uint32_t timeout,
                  bool restart_for_reply, std::uint32_t* reply_length, void** reply_buffer) {
    sockaddr_un address{};
    if (!make_address(path, address)) return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    // Closes the socket on every return below, whether the exchange succeeds or not.
    struct closer {
        int fd;
        ~closer() { ::close(fd); }
    } close_at_end{fd};
    // A missing socket file or a refused connection ends the send at once, without using up the
    // timeout.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) return false;

    kel_clock since;
    std::size_t sent = 0;
    while (sent < frame.size()) {
        const ssize_t n = ::send(fd, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n >= 0 || !ipc_would_block()) return false;
        // Tested only when the socket would block. Time spent in pump_once counts as well, so a
        // slow handler or pump can use up the wait.
        if (since.ms_elapsed() > timeout) return false;
        pump_once();
        // Waits at most 10 ms for the socket, so this process's own channels and the pump get
        // their turn again soon even when the peer is slow.
        pollfd p{fd, POLLOUT, 0};
        ::poll(&p, 1, 10);
    }
    // Set for kind 1 only. With a timeout of 3000 ms and 1000 ms spent on sending, kind 1 still
    // waits 3000 ms for the reply, while kind 2 has 2000 ms left.
    if (restart_for_reply) since.restart();

    unsigned char header[4];
    std::size_t header_got = 0;
    std::vector<unsigned char> block;
    std::size_t got = 0;
    for (;;) {
        ssize_t n;
        if (header_got < 4)
            n = ::recv(fd, header + header_got, 4 - header_got, 0);
        else
            n = ::recv(fd, block.data() + got, block.size() - got, 0);
        if (n > 0) {
            if (header_got < 4) {
                header_got += static_cast<std::size_t>(n);
                if (header_got == 4) {
                    const std::uint32_t size = get_length(header);
                    // Zero must be refused also because a recv of 0 bytes returns 0, which the
                    // loop would take for a closed connection.
                    if (size == 0 || size > max_block) return false;
                    try {
                        block.resize(size);
                    } catch (const std::bad_alloc&) {
                        return false;
                    }
                }
            } else {
                got += static_cast<std::size_t>(n);
                if (got == block.size()) break;
            }
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // The server closed without answering, or the connection failed.
        if (n == 0 || !ipc_would_block()) return false;
        if (since.ms_elapsed() > timeout) return false;
        pump_once();
        pollfd p{fd, POLLIN, 0};
        ::poll(&p, 1, 10);
    }

    std::string name;
    const char* data = nullptr;
    std::uint32_t length = 0;
    if (!kel_ipc_read_block(block.data(), block.size(), &name, &data, &length)) return false;
    if (length > kel_ipc_max_data) return false;
    // The extra byte holds the NUL, which the reported reply length does not include.
    void* copy = kel_alloc::allocate(static_cast<std::size_t>(length) + 1);
    if (!copy) return false;
    if (length) std::memcpy(copy, data, length);
    static_cast<char*>(copy)[length] = 0;
    if (reply_buffer) {
        *reply_buffer = copy;
        if (reply_length) *reply_length = length;
    } else {
        std::free(copy);
        if (reply_length) *reply_length = length;
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Blocks, names and the process-wide state.

bool kel_ipc_read_block(const void* block, std::size_t size, std::string* name, const char** data,
                        std::uint32_t* data_length) {
    // The outputs are reset first, so a caller finds them empty after any failure.
    if (name) name->clear();
    if (data) *data = nullptr;
    if (data_length) *data_length = 0;
    if (!block || size == 0) return false;
    const char* bytes = static_cast<const char*>(block);
    // Only the first NUL separates name from data; the data may contain more. Example: "ab", NUL,
    // "xyz" has size 6, so n is 2 and the data length is 6 - 2 - 1 = 3.
    const void* nul = std::memchr(bytes, 0, size);
    if (!nul) return false;
    const std::size_t n = static_cast<std::size_t>(static_cast<const char*>(nul) - bytes);
    if (size - n - 1 > 0xFFFFFFFFu) return false;
    if (name) name->assign(bytes, n);
    // Points into the caller's block and is valid only as long as that is. When there is no data
    // it points just past the end and must not be read.
    if (data) *data = bytes + n + 1;
    if (data_length) *data_length = static_cast<std::uint32_t>(size - n - 1);
    return true;
}

std::uint32_t kel_ipc_register_message(const char* name) {
    if (!name || !*name) return 0;
    // A name registered again, in upper or lower case, gets the id it already has, and the first
    // spelling is kept. Names are never removed, so an id stays valid for the life of the process.
    message_registry& r = registry();
    std::lock_guard<std::mutex> hold(r.lock);
    for (std::size_t i = 0; i < r.names.size(); ++i)
        if (same_name(r.names[i], name)) return first_message_id + static_cast<std::uint32_t>(i);
    r.names.emplace_back(name);
    return first_message_id + static_cast<std::uint32_t>(r.names.size() - 1);
}

const char* kel_ipc_message_name(std::uint32_t id) {
    message_registry& r = registry();
    std::lock_guard<std::mutex> hold(r.lock);
    // Ids below the base are refused before the subtraction, which would otherwise wrap round to a
    // large unsigned number.
    if (id < first_message_id || id - first_message_id >= r.names.size()) return nullptr;
    return r.names[id - first_message_id].c_str();
}

std::string kel_ipc_dde_socket_path(const char* service, const char* topic) {
    return socket_path("ostrel-dde.", service, topic);
}

std::string kel_ipc_message_socket_path(const char* channel_name, const char* message_name) {
    return socket_path("ostrel-msg.", channel_name, message_name);
}

bool kel_ipc_init() {
    ipc_state& s = ipc_globals();
    state_guard hold(s.lock);
    // Set even when the state is already up: a second call moves the serving to the calling thread
    // and leaves the channels as they are.
    s.interface_thread = std::this_thread::get_id();
    if (s.up) return !s.folder.empty();
    s.channels.clear();
    s.folder = find_runtime_folder();
    // Set even without a folder. In that case init answers false, and the cleared dde flag and
    // zero reply message keep channels from starting.
    s.up = true;
    s.dde = !s.folder.empty();
    s.reply_message = s.folder.empty() ? 0 : kel_ipc_register_message(kel_ipc_reply_message_name);
    return !s.folder.empty();
}

void kel_ipc_shutdown() {
    ipc_state& s = ipc_globals();
    state_guard hold(s.lock);
    for (kel_ipc* channel : s.channels) {
        // Has to run before dde is cleared below, because for a kind 1 channel it does nothing
        // once dde is false.
        channel->release_names();
        kel_ipc_access::close_socket(channel);
    }
    s.channels.clear();
    s.exchanges.clear();
    s.dde = false;
    s.reply_message = 0;
    s.folder.clear();
    s.up = false;
}

void kel_ipc_set_message_pump(std::function<void()> pump) {
    state_guard hold(ipc_globals().lock);
    ipc_globals().pump = std::move(pump);
}

const std::string& kel_ipc_runtime_folder() { return ipc_globals().folder; }

std::uint32_t kel_ipc_reply_message() {
    state_guard hold(ipc_globals().lock);
    return ipc_globals().reply_message;
}

// ---------------------------------------------------------------------------
// Channels.

void kel_struct_ipc_observer::handle_request(const kel_string*, kel_ipc*) {}

kel_ipc::kel_ipc() = default;

kel_ipc::~kel_ipc() {
    // An owner that forgot clear must not leave a dangling entry behind.
    kel_ipc_access::leave_list(this);
    kel_ipc_access::close_socket(this);
    timeout_ = 3000;
}

kel_object* kel_ipc::on_constructed() {
    // For kind 2, start and send_request turn this id back into the name that forms the first part
    // of the socket file name.
    data_format_ = kel_ipc_register_message(get_channel_name());
    return this;
}

void kel_ipc::clear() {
    if (active_) stop();
}

void kel_ipc::set_timeout(std::uint32_t milliseconds) {
    // A value at or above the limit is ignored, and the earlier timeout stays in force.
    if (milliseconds < kel_ipc_timeout_limit) timeout_ = milliseconds;
}

bool kel_ipc::start() {
    ipc_state& s = ipc_globals();
    // Held to the end, so no other thread can find the channel in the list before its serial and
    // active flag are set.
    state_guard hold(s.lock);
    if (!s.up || active_) return false;
    std::string path;
    if (kind_ == 1) {
        if (!s.dde || server_service_.empty()) return false;
        path = kel_ipc_dde_socket_path(server_service_.c_str(), server_topic_.c_str());
        // An empty topic ends here as well, since socket_path refuses empty names; only the
        // service was tested above.
        if (path.empty()) return false;
    } else if (kind_ == 2) {
        if (!s.reply_message) return false;
        // Without an incoming message the channel still starts, but it has no socket and receives
        // no requests.
        if (incoming_message_) {
            const char* channel = kel_ipc_message_name(data_format_);
            const char* message = kel_ipc_message_name(incoming_message_);
            path = kel_ipc_message_socket_path(channel ? channel : "", message ? message : "");
            if (path.empty()) return false;
        }
    } else {
        return false;
    }
    if (!path.empty()) {
        const int fd = listen_on(path);
        if (fd < 0) return false;
        listen_fd_ = fd;
        socket_path_ = path;
    }
    try {
        s.channels.push_back(this);
    } catch (const std::bad_alloc&) {
        kel_ipc_access::close_socket(this);
        return false;
    }
    serial_ = s.next_serial++;
    active_ = true;
    return true;
}

void kel_ipc::stop() {
    ipc_state& s = ipc_globals();
    state_guard hold(s.lock);
    if (!active_) return;
    if (kind_ == 1 && !s.dde) return;
    if (kind_ == 2 && !s.reply_message) return;
    kel_ipc_access::leave_list(this);
    kel_ipc_access::close_socket(this);
    active_ = false;
    // A kind 1 channel loses its handler, so set_request_handler must be called again before a
    // restart, or requests get the built-in "OK" reply. Kind 2 keeps its handler.
    if (kind_ == 1) handler_ = nullptr;
}

void kel_ipc::release_names() {
    state_guard hold(ipc_globals().lock);
    if (kind_ == 1) {
        if (!ipc_globals().dde) return;
        server_service_.clear();
        server_topic_.clear();
        client_service_.clear();
        client_topic_.clear();
    } else if (kind_ == 2) {
        data_format_ = 0;
        outgoing_message_ = 0;
    }
}

bool kel_ipc::send_request(const kel_string* name, const void* data, std::uint32_t data_length,
                           std::uint32_t* reply_length, void** reply_buffer) {
    // Cleared before the first test, so the outputs are empty after every failure.
    if (reply_length) *reply_length = 0;
    if (reply_buffer) *reply_buffer = nullptr;
    ipc_state& s = ipc_globals();
    std::unique_lock<std::recursive_mutex> hold(s.lock);
    if (!s.up) return false;
    std::string path;
    if (kind_ == 1) {
        if (!s.dde || client_service_.empty()) return false;
        if (!data || data_length == 0 || data_length > kel_ipc_max_data) return false;
        path = kel_ipc_dde_socket_path(client_service_.c_str(), client_topic_.c_str());
    } else if (kind_ == 2) {
        if (!s.reply_message) return false;
        if (!data || data_length > kel_ipc_max_data) return false;
        const char* channel = kel_ipc_message_name(data_format_);
        const char* message = kel_ipc_message_name(outgoing_message_);
        if (!channel || !message) return false;
        path = kel_ipc_message_socket_path(channel, message);
    } else {
        return false;
    }
    // The path is built, so nothing below needs the shared state. The exchange may last for the
    // whole timeout, and holding the lock would keep other threads, among them the dispatching
    // one, waiting for it.
    hold.unlock();
    if (path.empty()) return false;
    const std::string request_name = name_text(name);
    if (request_name.size() > max_name) return false;
    const std::vector<unsigned char> frame = make_frame(request_name, data, data_length);
    if (frame.empty()) return false;

    std::uint32_t length = 0;
    void* reply = nullptr;
    awaiting_reply_ = true;
    const bool ok = run_exchange(path, frame, timeout_, kind_ == 1, &length, &reply);
    awaiting_reply_ = false;
    // An empty reply is a failure for kind 2 but a success for kind 1. It still comes with a
    // buffer holding its NUL, so it has to be released; freeing null after a failed exchange does
    // nothing.
    if (!ok || (kind_ == 2 && length == 0)) {
        std::free(reply);
        return false;
    }
    if (reply_length) *reply_length = length;
    // The buffer now belongs to the caller, who releases it with free.
    if (reply_buffer)
        *reply_buffer = reply;
    else
        std::free(reply);
    return true;
}

void kel_ipc::set_request_handler(kel_ipc_observer* handler) { handler_ = handler; }

bool kel_ipc::handle_request(const kel_string* name, std::uint32_t data_length, const void* data,
                             std::uint32_t* reply_length, void** reply_buffer) {
    if (handler_) return handler_->handle_request(name, data_length, data, reply_length, reply_buffer);
    if (reply_length) *reply_length = 0;
    if (reply_buffer) *reply_buffer = nullptr;
    const std::string text = name_text(name);
    // The answer of a channel without a handler: "OK", the request's name and a NUL. The name
    // "abc" gives "OKabc" and a length of 3 + 3 = 6.
    char* reply = static_cast<char*>(kel_alloc::allocate(text.size() + 3));
    if (!reply) return false;
    reply[0] = 'O';
    reply[1] = 'K';
    std::memcpy(reply + 2, text.data(), text.size());
    reply[text.size() + 2] = 0;
    // The NUL is part of this length, unlike the one that run_exchange puts after a reply.
    if (reply_length) *reply_length = static_cast<std::uint32_t>(text.size() + 3);
    if (reply_buffer)
        *reply_buffer = reply;
    else
        std::free(reply);
    return true;
}

void kel_ipc::set_server_names(const char* service, const char* topic) {
    state_guard hold(ipc_globals().lock);
    // Names given before kel_ipc_init, or after it found no folder, are dropped without notice, so
    // init has to come first.
    if (!ipc_globals().dde) return;
    server_service_ = service ? service : "";
    server_topic_ = topic ? topic : "";
}

void kel_ipc::set_client_names(const char* service, const char* topic) {
    state_guard hold(ipc_globals().lock);
    if (!ipc_globals().dde) return;
    client_service_ = service ? service : "";
    client_topic_ = topic ? topic : "";
}

std::uint32_t kel_ipc::register_incoming_message(const char* name) {
    // Read when the channel starts; one that is already running keeps listening under its earlier
    // message name.
    incoming_message_ = kel_ipc_register_message(name);
    return incoming_message_;
}

std::uint32_t kel_ipc::register_outgoing_message(const char* name) {
    // Looked up at each send, so a change holds from the next request on. A null or empty name
    // gives 0, with which a kind 2 send fails.
    outgoing_message_ = kel_ipc_register_message(name);
    return outgoing_message_;
}
