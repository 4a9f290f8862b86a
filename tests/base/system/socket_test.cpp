/*
 * Tests the socket class against real TCP connections on the loopback address, first as a client
 * and then as a server. For the client tests, a peer thread accepts one connection and plays a
 * scripted part such as sending, stalling or closing, and the test checks the result and the error
 * text. For the server tests, launch runs the accept loop on a thread of its own, and the loop
 * asks create_connection for an object to serve each client. Threads are joined before the objects
 * they use go away, so the order of declarations inside a test matters.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/system/alloc.h"
#include "base/system/socket.h"
#include "tests/base/system/system_test_support.h"
#include "tests/support/kel_values.h"

namespace {

using ostrel_test::charset_text;
using system_test::now_ms;

// The text is a list of codes, each ended by a comma, as in "ERRTIMEOUT,ERRNOTHING,". Two refused
// calls in a row still give one code, so the text starts afresh with a call instead of growing.
std::string error_of(kel_socket& s) { return s.error_text()->get_text(kel_charset_win); }

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// A listening socket on 127.0.0.1 with a port chosen by the system.
int listen_local(std::uint16_t* port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The zeroed structure leaves the port at 0, which asks the system for a free one; getsockname
    // reads back the number it chose.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 8) != 0) {
        ::close(fd);
        return -1;
    }
    socklen_t size = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
    *port = ntohs(a.sin_port);
    return fd;
}

// A peer on 127.0.0.1 that does one thing with the first connection it
// accepts, in a thread of its own.
class peer {
public:
    // The listener exists before the thread starts, so port is valid when the constructor returns,
    // and a client may connect before accept is reached because the system queues the connection.
    // The behaviour is copied into the thread, since the parameter ends with the constructor. It
    // must leave the descriptor open, as the thread closes it afterwards.
    explicit peer(std::function<void(int)> behaviour) {
        listener_ = listen_local(&port);
        thread_ = std::thread([this, behaviour] {
            const int fd = ::accept(listener_, nullptr, nullptr);
            // Set even when accept fails, so the destructor's loop cannot wait for an accept that
            // has already returned.
            accepted_ = true;
            if (fd < 0) return;
            behaviour(fd);
            ::close(fd);
        });
    }
    ~peer() {
        // A connection waiting to be accepted is taken and served first.
        pollfd pending{listener_, POLLIN, 0};
        while (!accepted_ && ::poll(&pending, 1, 0) > 0) sleep_ms(1);
        ::shutdown(listener_, SHUT_RDWR);  // wakes an accept that got nothing
        // Waits until the behaviour returns, so one that blocks must be released first, by the
        // client closing its end or by a flag. Declaring the client after the peer has it
        // destroyed first.
        thread_.join();
        ::close(listener_);
    }
    std::uint16_t port = 0;

private:
    int listener_ = -1;
    std::atomic<bool> accepted_{false};
    std::thread thread_;
};

class Socket : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(kel_socket_startup()); }
    void TearDown() override { kel_socket_cleanup(); }

    // A client with a short time-out, connected to the peer.
    kel_owned<kel_socket> client_of(const peer& p, std::uint32_t timeout = 400) {
        auto s = kel_make<kel_socket>();
        s->set_timeout(timeout);
        s->set_address(charset_text("127.0.0.1").get(), p.port);
        // A fatal ASSERT needs a function that returns void, so a failed connection is only
        // recorded here and the client is still returned.
        EXPECT_TRUE(s->connect()) << error_of(*s);
        return s;
    }
};

// A name that never resolves, whatever the network.
const std::string unresolvable = "1.2.3." + std::string(64, 'x');

TEST_F(Socket, DefaultsAndAddresses) {
    auto s = kel_make<kel_socket>();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->timeout(), 5000u);
    EXPECT_EQ(s->receive_pause(), 50u);
    EXPECT_EQ(s->listen_backlog(), 50u);
    EXPECT_EQ(s->reap_interval(), 60u);
    EXPECT_FALSE(s->is_connected());

    struct row {
        const char* given;
        const char* kept;
    };
    const row rows[] = {
        {"127.0.0.1", "127.0.0.1"},
        {"999.1.2.3", "999.1.2.3"},  // four numbers: used unchanged, never resolved
        {"127.0.1", "127.0.0.1"},    // three numbers: resolved as a name
        {"127.1", "127.0.0.1"},
        {"localhost", "127.0.0.1"},
        // Not all digits, and no such name. A label longer than 63 bytes
        // fails in the resolver itself, without asking a name server.
        {unresolvable.c_str(), unresolvable.c_str()},
    };
    for (const row& r : rows) {
        s->set_address(charset_text(r.given).get(), 8080);
        EXPECT_EQ(std::string(s->host()->get_text(kel_charset_win)), r.kept) << r.given;
        EXPECT_EQ(s->port(), 8080);
        EXPECT_EQ(error_of(*s), "");
    }
}

TEST_F(Socket, RefusesWorkOutsideItsState) {
    auto s = kel_make<kel_socket>();
    // Filled with junk on purpose: the checks below then show that a refused receive resets both
    // outputs itself.
    void* buffer = reinterpret_cast<void*>(1);
    std::uint32_t length = 7;
    EXPECT_FALSE(s->send("x", 1));
    EXPECT_EQ(error_of(*s), "ERRALREADY,");
    EXPECT_FALSE(s->receive(&buffer, &length));
    EXPECT_EQ(error_of(*s), "ERRALREADY,");
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(length, 0u);

    // Not started: nothing connects.
    peer p([](int) {});
    // This stops only the library's socket service; the peer uses system calls directly and keeps
    // listening for the later connect.
    kel_socket_cleanup();
    s->set_address(charset_text("127.0.0.1").get(), p.port);
    EXPECT_FALSE(s->connect());
    EXPECT_EQ(error_of(*s), "ERRALREADY,");
    ASSERT_TRUE(kel_socket_startup());

    // Connected: a second connect is refused and the first stays usable;
    // an empty send is refused.
    ASSERT_TRUE(s->connect());
    EXPECT_FALSE(s->connect());
    EXPECT_EQ(error_of(*s), "ERRALREADY,");
    EXPECT_TRUE(s->is_connected());
    EXPECT_FALSE(s->send("x", 0));
    EXPECT_EQ(error_of(*s), "ERRALREADY,");
    EXPECT_FALSE(s->send(nullptr, 4));
    // The peer may have closed already. TCP still accepts a first send after that, and only the
    // reset that comes back makes later ones fail.
    EXPECT_TRUE(s->send("x", 1));
    s->disconnect();
    EXPECT_FALSE(s->is_connected());
    EXPECT_EQ(s->socket_handle(), -1);
}

TEST_F(Socket, AClosedPortIsAFailedConnection) {
    std::uint16_t port = 0;
    const int fd = listen_local(&port);
    ::close(fd);  // nobody listens on the port any more
    auto s = kel_make<kel_socket>();
    s->set_timeout(300);
    s->set_address(charset_text("127.0.0.1").get(), port);
    const long long before = now_ms();
    EXPECT_FALSE(s->connect());
    // Loopback refuses a closed port at once, yet connect takes the full 300 ms, so a refusal is
    // not reported before the time-out has run out.
    EXPECT_GE(now_ms() - before, 300);
    EXPECT_EQ(error_of(*s), "ERRCONN_TIMEOUT,");
    EXPECT_FALSE(s->is_connected());
    // A host that never parsed as an address fails the same way.
    s->set_address(charset_text(unresolvable.c_str()).get(), port);
    EXPECT_FALSE(s->connect());
    EXPECT_EQ(error_of(*s), "ERRCONN_TIMEOUT,");
}

TEST_F(Socket, ReceivesWhatThePeerSends) {
    struct row {
        const char* what;
        std::function<void(int)> behaviour;
        bool ok;
        std::string received;
        std::string error;
    };
    const std::string hundred(100, 'h');
    // The two failing rows differ in their codes: a peer that closes gives ERRNOTHING alone, while
    // a silent one puts ERRTIMEOUT in front of it.
    const row rows[] = {
        {"sends 100 bytes and closes", [&](int fd) { ::send(fd, hundred.data(), 100, 0); }, true, hundred, ""},
        {"closes at once", [](int) {}, false, "", "ERRNOTHING,"},
        {"never answers",
         [](int fd) {
             // Blocks until the client disconnects, which keeps the connection open and silent
             // while the client waits.
             char c;
             ::recv(fd, &c, 1, 0);
         },
         false, "", "ERRTIMEOUT,ERRNOTHING,"},
        {"trickles within the pause",
         [](int fd) {
             for (char c : std::string("trickled")) {
                 ::send(fd, &c, 1, 0);
                 // The gaps of 10 ms are below the default pause of 50 ms, but the eight letters
                 // take at least 70 ms together. They all arrive only because the pause is counted
                 // from the latest data, not from the first.
                 sleep_ms(10);
             }
         },
         true, "trickled", ""},
        // After the first data, a silence longer than the pause ends the
        // answer.
        {"pauses after a first part",
         [](int fd) {
             ::send(fd, "first", 5, 0);
             // Longer than the 50 ms pause but shorter than the client's 400 ms time-out, so it is
             // the pause that ends the answer after "first".
             sleep_ms(300);
             ::send(fd, "second", 6, MSG_NOSIGNAL);
         },
         true, "first", ""},
    };
    for (const row& r : rows) {
        peer p(r.behaviour);
        auto s = client_of(p);
        void* buffer = nullptr;
        std::uint32_t length = 0;
        EXPECT_EQ(s->receive(&buffer, &length), r.ok) << r.what;
        EXPECT_EQ(error_of(*s), r.error) << r.what;
        if (r.ok) {
            ASSERT_NE(buffer, nullptr);
            EXPECT_EQ(std::string(static_cast<char*>(buffer), length), r.received) << r.what;
            // The buffer has room for a zero byte past the reported length, so text can be read as
            // a C string.
            EXPECT_EQ(static_cast<char*>(buffer)[length], 0) << r.what;
        } else {
            EXPECT_EQ(buffer, nullptr);
            EXPECT_EQ(length, 0u);
        }
        // A received buffer belongs to the caller and is released with free; after a failure it is
        // null, which free ignores.
        std::free(buffer);
        s->disconnect();
    }
}

TEST_F(Socket, ReceiveStopsAtItsLimit) {
    std::string big(200000, 'b');
    // One byte below the answer's size and exactly its size: the limit itself is still allowed.
    for (std::uint32_t limit : {199999u, 200000u}) {
        peer p([&](int fd) { ::send(fd, big.data(), big.size(), MSG_NOSIGNAL); });
        auto s = kel_make<kel_socket>();
        s->set_receive_limit(limit);
        // A longer pause than the default keeps a short delay in a large transfer from being taken
        // for the end of the answer.
        s->set_receive_pause(500);
        s->set_address(charset_text("127.0.0.1").get(), p.port);
        ASSERT_TRUE(s->connect());
        void* buffer = nullptr;
        std::uint32_t length = 0;
        const bool ok = s->receive(&buffer, &length);
        if (limit < big.size()) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(error_of(*s), "ERRTOOBIG,");
            EXPECT_EQ(buffer, nullptr);
        } else {
            EXPECT_TRUE(ok) << error_of(*s);
            EXPECT_EQ(length, big.size());
        }
        std::free(buffer);
        s->disconnect();
    }
}

TEST_F(Socket, AFailedBufferGivesNothingAndLeaksNothing) {
    // The buffer is made, then grown after each packet; make each of the
    // first allocations fail in turn.
    int failures = 0;
    for (unsigned long n = 1; n <= 4; ++n) {
        peer p([](int fd) { ::send(fd, "answer", 6, 0); });
        auto s = client_of(p);
        void* buffer = nullptr;
        std::uint32_t length = 0;
        bool ok;
        {
            // The scope covers receive alone, so allocations made while setting up the client are
            // not the ones that fail.
            kel_alloc::fail_scope fail(n, false);
            ok = s->receive(&buffer, &length);
        }
        if (!ok) {
            ++failures;
            EXPECT_EQ(error_of(*s), "ERRMEMORY,") << n;
            EXPECT_EQ(buffer, nullptr);
            EXPECT_EQ(length, 0u);
        } else {
            EXPECT_EQ(std::string(static_cast<char*>(buffer), length), "answer");
        }
        std::free(buffer);
    }
    // At least the first buffer and its growth after the single packet must fail; a higher n may
    // lie beyond the last allocation, and then the whole answer arrives.
    EXPECT_GE(failures, 2);
}

TEST_F(Socket, SendsAndFailsOnStalledOrClosedPeers) {
    // A peer that reads everything.
    std::string got;
    {
        peer p([&](int fd) {
            char buffer[65536];
            ssize_t n;
            while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) got.append(buffer, static_cast<std::size_t>(n));
        });
        auto s = client_of(p);
        const std::string message(300000, 'm');
        EXPECT_TRUE(s->send(message.data(), static_cast<std::uint32_t>(message.size())));
        // Closing makes the peer's recv return 0, which ends its loop. The peer is then joined at
        // the end of the block, so got can be read afterwards without a lock.
        s->disconnect();
    }
    EXPECT_EQ(got.size(), 300000u);

    // A peer that never reads: the send stalls past the time-out.
    {
        std::atomic<bool> done{false};
        peer p([&](int) {
            while (!done) sleep_ms(5);
        });
        auto s = client_of(p, 200);
        // 64 MiB, far more than the socket buffers usually hold, so the send cannot finish while
        // the peer reads nothing.
        std::vector<char> flood(64u << 20);
        EXPECT_FALSE(s->send(flood.data(), static_cast<std::uint32_t>(flood.size())));
        EXPECT_EQ(error_of(*s), "ERRTIMEOUT,ERRNOTALL,");
        // Must come before the block ends, because the peer's destructor joins a thread that loops
        // until this is set.
        done = true;
    }

    // A peer that closed: the send fails, and the process is not killed
    // by a broken pipe.
    {
        peer p([](int) {});
        auto s = client_of(p);
        // Gives the peer time to accept and close before the first send.
        sleep_ms(50);
        std::vector<char> chunk(1u << 20);
        bool failed = false;
        // The first sends may still succeed, so it repeats until one fails. Stopping there keeps
        // that send's error text for the check below, which has no ERRTIMEOUT, unlike the stalled
        // case.
        for (int i = 0; i < 50 && !failed; ++i)
            failed = !s->send(chunk.data(), static_cast<std::uint32_t>(chunk.size()));
        EXPECT_TRUE(failed);
        EXPECT_EQ(error_of(*s), "ERRNOTALL,");
    }
}

// ---------------------------------------------------------------------------
// The server.

// Answers each request with "echo:" and the request, then closes.
class echo_connection : public kel_socket_connection {
public:
    // The thread runs this class's run_server, so it has to end before this part of the object is
    // destroyed; a base class destructor would be too late.
    ~echo_connection() override {
        if (thread_alive()) {
            request_stop(false);
            wait_for_end();
        }
    }
    // The client keeps its connection open while it waits, so the silence after the request, not a
    // close, tells receive that the request is complete. Disconnecting after the reply then ends
    // the client's own receive.
    void run_server() override {
        start();
        void* buffer = nullptr;
        std::uint32_t length = 0;
        if (receive(&buffer, &length)) {
            std::string reply = "echo:" + std::string(static_cast<char*>(buffer), length);
            ASSERT_TRUE(send(reply.data(), static_cast<std::uint32_t>(reply.size())));
        }
        std::free(buffer);
        disconnect();
        finish(1);
    }
};

// Counts the connections it is asked for and can be told to refuse them. The count is atomic
// because the server's thread raises it while the test reads it; refuse is a plain flag and so has
// to be set before launch.
class echo_server : public kel_socket {
public:
    ~echo_server() override {
        if (thread_alive()) {
            request_stop(false);
            wait_for_end();
        }
    }
    kel_socket_connection* create_connection() override {
        // Counted before the refusal, so a refused connection shows in the count as well.
        ++made;
        if (refuse) return nullptr;
        return kel_create<echo_connection>();
    }
    std::atomic<int> made{0};
    bool refuse = false;
};

// The port reads 0 until the server's thread is listening, so this polls for it, giving up after
// 500 waits of 5 ms, or about 2.5 seconds.
bool wait_listening(kel_socket& server) {
    for (int i = 0; i < 500 && server.listening_port() == 0; ++i) sleep_ms(5);
    return server.listening_port() != 0;
}

// Runs on client threads as well, so a failure comes back as a phrase naming the stage that
// failed, and the caller compares it like any other reply.
std::string round_trip(std::uint16_t port, const std::string& request, std::uint32_t timeout = 5000) {
    auto s = kel_make<kel_socket>();
    s->set_timeout(timeout);
    s->set_address(charset_text("127.0.0.1").get(), port);
    if (!s->connect()) return "no connection";
    if (!s->send(request.data(), static_cast<std::uint32_t>(request.size()))) return "not sent";
    void* buffer = nullptr;
    std::uint32_t length = 0;
    if (!s->receive(&buffer, &length)) return "nothing";
    std::string reply(static_cast<char*>(buffer), length);
    std::free(buffer);
    return reply;
}

TEST_F(Socket, ServerHandsEachConnectionToAThreadOfItsOwn) {
    auto server = kel_make<echo_server>();
    ASSERT_TRUE(server);
    server->set_address(charset_text("127.0.0.1").get(), 0);
    server->set_reap_interval(0);  // reap at every idle pause
    ASSERT_TRUE(server->launch());
    ASSERT_TRUE(wait_listening(*server));
    EXPECT_TRUE(server->is_server_running());
    const std::uint16_t port = server->listening_port();

    // Sized before the threads start: each writes only its own element and the vector never moves,
    // so no lock is needed.
    std::vector<std::string> replies(8);
    std::vector<std::thread> clients;
    for (int i = 0; i < 8; ++i)
        clients.emplace_back([&, i] { replies[i] = round_trip(port, "request " + std::to_string(i)); });
    for (auto& c : clients) c.join();
    for (int i = 0; i < 8; ++i) EXPECT_EQ(replies[i], "echo:request " + std::to_string(i));

    // A second launch while the body runs is refused.
    EXPECT_FALSE(server->launch());
    // The result, the counts and the error text are read only after wait_for_end, when the
    // server's thread has finished with them.
    server->request_stop(true);
    server->wait_for_end();
    EXPECT_EQ(server->get_result(), 1);
    EXPECT_EQ(server->made, 8);
    EXPECT_EQ(server->connections()->count(), 0u);
    EXPECT_FALSE(server->is_server_running());
    EXPECT_EQ(error_of(*server), "");
    // Connecting to a closed port lasts for the whole time-out, so a short one keeps this check
    // quick.
    EXPECT_EQ(round_trip(port, "late", 200), "no connection");
}

TEST_F(Socket, ServerFailures) {
    // No connection object: the loop ends after the first connection.
    {
        auto server = kel_make<echo_server>();
        server->refuse = true;
        server->set_address(charset_text("127.0.0.1").get(), 0);
        ASSERT_TRUE(server->launch());
        ASSERT_TRUE(wait_listening(*server));
        auto client = kel_make<kel_socket>();
        client->set_timeout(300);
        client->set_address(charset_text("127.0.0.1").get(), server->listening_port());
        ASSERT_TRUE(client->connect());
        // No stop is requested: the loop ends by itself when it gets no connection object, and the
        // result is 0 instead of the 1 of an ordinary stop.
        server->wait_for_end();
        EXPECT_EQ(server->get_result(), 0);
        EXPECT_EQ(error_of(*server), "ERRSRVCREATE,");
        EXPECT_EQ(server->made, 1);
        void* buffer = nullptr;
        std::uint32_t length = 0;
        EXPECT_FALSE(client->receive(&buffer, &length));
    }
    // A port already taken: bind fails.
    {
        std::uint16_t port = 0;
        const int taken = listen_local(&port);
        auto server = kel_make<echo_server>();
        server->set_address(charset_text("127.0.0.1").get(), port);
        // Launch succeeds even though the port is taken, because binding happens in the server's
        // body; the failure shows only in the result and the error text.
        ASSERT_TRUE(server->launch());
        server->wait_for_end();
        EXPECT_EQ(server->get_result(), 0);
        EXPECT_EQ(error_of(*server), "ERRBIND,");
        EXPECT_FALSE(server->is_server_running());
        ::close(taken);
    }
    // A connected object does not serve, nor does anything before start-up.
    {
        peer p([](int) {});
        auto s = kel_make<echo_server>();
        s->set_address(charset_text("127.0.0.1").get(), p.port);
        ASSERT_TRUE(s->connect());
        ASSERT_TRUE(s->launch());
        s->wait_for_end();
        EXPECT_EQ(s->get_result(), 0);
        EXPECT_EQ(error_of(*s), "ERRALREADY,");
        EXPECT_TRUE(s->is_connected());
        s->disconnect();
        kel_socket_cleanup();
        // An object can be launched again once its body has ended. It is no longer connected, so
        // this time the refusal comes from the stopped socket service.
        ASSERT_TRUE(s->launch());
        s->wait_for_end();
        EXPECT_EQ(error_of(*s), "ERRALREADY,");
    }
}

}  // namespace
