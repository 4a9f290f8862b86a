#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/system/ipc.h"
#include "base/text/string.h"
#include "tests/base/system/system_test_support.h"
#include "tests/support/kel_values.h"

extern char** environ;

namespace {

unsigned char pattern_byte(std::size_t i) { return static_cast<unsigned char>(i * 7 + 3); }

std::vector<unsigned char> pattern(std::size_t n) {
    std::vector<unsigned char> data(n);
    for (std::size_t i = 0; i < n; ++i) data[i] = pattern_byte(i);
    return data;
}

std::uint32_t fnv1a(const void* data, std::size_t n) {
    std::uint32_t h = 2166136261u;
    const unsigned char* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
    return h;
}

std::string reply_line(std::uint32_t length, std::uint32_t hash) {
    char line[64];
    std::snprintf(line, sizeof line, "reply %u %08x\n", length, hash);
    return line;
}

// A time-out that no exchange of these tests comes near, however slow or
// loaded the machine (10 MB exchanges under a thread sanitizer on a busy
// machine take seconds). Exchanges that must finish use it rather than the
// channel's default of 3,000 ms, and so do checks that a failure comes at
// once rather than after the time-out; it also bounds the waits for the
// partner program.
constexpr std::uint32_t patient_timeout_ms = 120000;
const std::string patient_timeout_text = std::to_string(patient_timeout_ms);

using ostrel_test::charset_text;
using system_test::now_ms;

// A channel of either kind whose handler the test chooses.
class test_channel : public kel_ipc {
public:
    using handler_fn = std::function<bool(const std::string&, std::uint32_t, const void*, std::uint32_t*, void**)>;

    test_channel(int kind, const char* channel_name) : name_(channel_name) { kind_ = kind; }
    ~test_channel() override { clear(); }

    std::uint32_t get_dde_format() override { return 1; }
    const char* get_channel_name() override { return name_.c_str(); }

    bool handle_request(const kel_string* name, std::uint32_t length, const void* data, std::uint32_t* reply_length,
                        void** reply) override {
        ++requests;
        if (!on_request) return kel_ipc::handle_request(name, length, data, reply_length, reply);
        kel_string copy;
        copy.assign(name);
        return on_request(copy.get_text(kel_charset_win), length, data, reply_length, reply);
    }

    handler_fn on_request;
    int requests = 0;

private:
    std::string name_;
};

// Echoes the data back.
bool echo(const std::string&, std::uint32_t length, const void* data, std::uint32_t* reply_length, void** reply) {
    *reply = std::malloc(length ? length : 1);
    if (length) std::memcpy(*reply, data, length);
    *reply_length = length;
    return true;
}

// The partner program, run with its output on a pipe.
class partner_process {
public:
    explicit partner_process(std::vector<std::string> args) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        args.insert(args.begin(), OSTREL_PARTNER);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, OSTREL_PARTNER, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        out_ = fds[0];
        ::fcntl(out_, F_SETFL, O_NONBLOCK);
    }
    ~partner_process() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) ::close(out_);
    }

    // Waits (serving this process's channels meanwhile) until the output
    // holds the line; false after the patient time-out.
    bool wait_for(const std::string& line) {
        const long long end = now_ms() + patient_timeout_ms;
        while (now_ms() < end) {
            read_output();
            if (output.find(line) != std::string::npos) return true;
            kel_ipc_dispatch_pending();
            ::usleep(2000);
        }
        return false;
    }

    // Serves this process's channels until the program ends; its exit code
    // (-1 after the patient time-out).
    int wait_exit() {
        const long long end = now_ms() + patient_timeout_ms;
        while (pid_ > 0 && now_ms() < end) {
            int status = 0;
            const pid_t r = ::waitpid(pid_, &status, WNOHANG);
            read_output();
            if (r == pid_) {
                pid_ = -1;
                read_output();
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            if (kel_ipc_dispatch_pending() == 0) ::usleep(1000);
        }
        return -1;
    }

    std::string output;

private:
    void read_output() {
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(out_, buffer, sizeof buffer)) > 0) output.append(buffer, static_cast<std::size_t>(n));
    }

    pid_t pid_ = -1;
    int out_ = -1;
};

// A raw client of a served socket.
int connect_to(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void send_all(int fd, const void* data, std::size_t n) {
    ASSERT_EQ(::send(fd, data, n, MSG_NOSIGNAL), static_cast<ssize_t>(n));
}

std::vector<unsigned char> frame_of(std::uint32_t length, const std::string& block) {
    std::vector<unsigned char> f(4);
    for (int i = 0; i < 4; ++i) f[i] = static_cast<unsigned char>(length >> (8 * i));
    f.insert(f.end(), block.begin(), block.end());
    return f;
}

// Serves until the raw connection is closed by the other end (true) or
// the wait ends; collects what came back.
bool served_until_closed(int fd, std::string* received, int limit_ms) {
    const long long end = now_ms() + limit_ms;
    ::fcntl(fd, F_SETFL, O_NONBLOCK);
    while (now_ms() < end) {
        kel_ipc_dispatch_pending();
        char buffer[256];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n == 0) return true;
        if (n > 0 && received) received->append(buffer, static_cast<std::size_t>(n));
        if (n < 0 && errno != EAGAIN) return true;
        ::usleep(1000);
    }
    return false;
}

// Every test runs with a runtime folder of its own.
class Ipc : public testing::Test {
protected:
    void SetUp() override {
        char pattern_path[] = "/tmp/ostrel-ipc-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern_path), nullptr);
        folder_ = pattern_path;
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        had_old_ = old != nullptr;
        if (old) old_ = old;
        ::setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
        ASSERT_TRUE(kel_ipc_init());
        ASSERT_EQ(kel_ipc_runtime_folder(), folder_);
    }
    void TearDown() override {
        kel_ipc_shutdown();
        if (had_old_)
            ::setenv("XDG_RUNTIME_DIR", old_.c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    kel_owned<test_channel> dde_server(const char* service = "Ostrel", const char* topic = "STAR") {
        auto c = kel_make<test_channel>(1, "dde");
        c->set_server_names(service, topic);
        EXPECT_TRUE(c->start());
        return c;
    }
    kel_owned<test_channel> dde_client(const char* service = "Ostrel", const char* topic = "STAR") {
        auto c = kel_make<test_channel>(1, "dde");
        c->set_client_names(service, topic);
        return c;
    }
    kel_owned<test_channel> msg_server(const char* message = "Ostrel request") {
        auto c = kel_make<test_channel>(2, "Ostrel2Plugin4D");
        c->register_incoming_message(message);
        EXPECT_TRUE(c->start());
        return c;
    }
    kel_owned<test_channel> msg_client(const char* message = "Ostrel request") {
        auto c = kel_make<test_channel>(2, "Ostrel2Plugin4D");
        c->register_outgoing_message(message);
        return c;
    }

    std::string folder_;
    std::string old_;
    bool had_old_ = false;
};

// ---------------------------------------------------------------------------

TEST(IpcBlock, ReadsNameAndDataWithinTheBlockOnly) {
    struct row {
        std::string bytes;
        bool ok;
        std::string name;
        std::string data;
    };
    const row rows[] = {
        {std::string("ping\0abc", 8), true, "ping", "abc"},
        {std::string("ping\0", 5), true, "ping", ""},
        {std::string("\0xy", 3), true, "", "xy"},
        {std::string("a\0b\0c", 5), true, "a", std::string("b\0c", 3)},
        {"ping", false, "", ""},  // no NUL within the block
        {"x", false, "", ""},
    };
    for (const row& r : rows) {
        // An exact-size heap copy, so a read past the block is caught.
        std::vector<char> block(r.bytes.begin(), r.bytes.end());
        block.shrink_to_fit();
        std::string name = "stale";
        const char* data = "stale";
        std::uint32_t length = 99;
        EXPECT_EQ(kel_ipc_read_block(block.data(), block.size(), &name, &data, &length), r.ok) << r.bytes;
        EXPECT_EQ(name, r.name);
        EXPECT_EQ(length, r.data.size());
        if (r.ok)
            EXPECT_EQ(std::string(data, length), r.data);
        else
            EXPECT_EQ(data, nullptr);
    }
    std::string name;
    EXPECT_FALSE(kel_ipc_read_block(nullptr, 4, &name, nullptr, nullptr));
    EXPECT_FALSE(kel_ipc_read_block("abc", 0, &name, nullptr, nullptr));
}

TEST_F(Ipc, ChannelSettingsStartAndStop) {
    auto server = kel_make<test_channel>(1, "dde");
    ASSERT_TRUE(server);
    EXPECT_EQ(server->timeout(), 3000u);
    server->set_timeout(299999);
    EXPECT_EQ(server->timeout(), 299999u);
    server->set_timeout(300000);
    EXPECT_EQ(server->timeout(), 299999u);

    // The channel name is registered as a message; names compare without
    // regard to case.
    EXPECT_EQ(server->data_format(), kel_ipc_register_message("DDE"));
    EXPECT_STREQ(kel_ipc_message_name(kel_ipc_reply_message()), "Ostrel WinMes Return");
    EXPECT_EQ(kel_ipc_register_message(""), 0u);

    // No server service yet: start fails.
    EXPECT_FALSE(server->start());
    server->set_server_names("Ostrel", "STAR");
    struct observer : kel_ipc_observer {
        bool handle_request(const kel_string*, std::uint32_t, const void*, std::uint32_t*, void**) override {
            return false;
        }
    } handler;
    server->set_request_handler(&handler);
    ASSERT_TRUE(server->start());
    EXPECT_TRUE(server->is_active());
    EXPECT_FALSE(server->start());
    EXPECT_TRUE(server->is_active());

    // The socket is private to the user.
    struct stat st {};
    ASSERT_EQ(::stat(server->socket_path().c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(server->socket_path(), folder_ + "/ostrel-dde.ostrel.star");

    // A second server of the same service and topic is refused while the
    // first one listens.
    auto twin = kel_make<test_channel>(1, "dde");
    twin->set_server_names("OSTREL", "star");
    EXPECT_FALSE(twin->start());

    const std::string path = server->socket_path();
    server->stop();
    EXPECT_FALSE(server->is_active());
    EXPECT_EQ(server->request_handler(), nullptr);
    EXPECT_NE(::access(path.c_str(), F_OK), 0);
    server->stop();  // inactive: nothing happens
    EXPECT_TRUE(twin->start());

    // Names are escaped into the file name, '.' included.
    EXPECT_EQ(kel_ipc_message_socket_path("Ostrel2Plugin4D", "a.b/c"),
              folder_ + "/ostrel-msg.ostrel2plugin4d.a%2Eb%2Fc");
    EXPECT_EQ(kel_ipc_dde_socket_path("", "STAR"), "");

    // A window-message channel without an incoming message starts without
    // a socket.
    auto quiet = kel_make<test_channel>(2, "Ostrel2Plugin4D");
    EXPECT_TRUE(quiet->start());
    EXPECT_EQ(quiet->socket_path(), "");
}

TEST_F(Ipc, DefaultReplyWithinOneProcess) {
    // Requests to this process's own channels are served while the sender
    // waits.
    auto dde = dde_server();
    auto dde_sender = dde_client();
    std::uint32_t length = 99;
    void* reply = nullptr;
    ASSERT_TRUE(dde_sender->send_request(charset_text("ping").get(), "x", 1, &length, &reply));
    ASSERT_EQ(length, 7u);
    EXPECT_EQ(std::memcmp(reply, "OKping\0", 7), 0);
    std::free(reply);

    auto msg = msg_server();
    auto msg_sender = msg_client();
    ASSERT_TRUE(msg_sender->send_request(charset_text("ping").get(), "x", 1, &length, &reply));
    ASSERT_EQ(length, 7u);
    EXPECT_EQ(std::memcmp(reply, "OKping\0", 7), 0);
    std::free(reply);
    EXPECT_FALSE(msg_sender->awaiting_reply());

    // A request at the size cap to this process, echoed back: the wait
    // keeps both ends of the exchange moving.
    msg->on_request = echo;
    msg->set_timeout(patient_timeout_ms);
    msg_sender->set_timeout(patient_timeout_ms);
    const std::vector<unsigned char> at_cap = pattern(kel_ipc_max_data);
    ASSERT_TRUE(msg_sender->send_request(charset_text("echo").get(), at_cap.data(), kel_ipc_max_data, &length, &reply));
    ASSERT_EQ(length, kel_ipc_max_data);
    EXPECT_EQ(std::memcmp(reply, at_cap.data(), length), 0);
    std::free(reply);

    // The item name handed to a DDE handler is at most 198 characters.
    std::string seen;
    dde->on_request = [&](const std::string& name, std::uint32_t n, const void* d, std::uint32_t* rl, void** r) {
        seen = name;
        return echo(name, n, d, rl, r);
    };
    ASSERT_TRUE(dde_sender->send_request(charset_text(std::string(250, 'n')).get(), "x", 1, &length, &reply));
    EXPECT_EQ(seen, std::string(198, 'n'));
    std::free(reply);

    // A stopped server no longer answers.
    dde->stop();
    EXPECT_FALSE(dde_sender->send_request(charset_text("ping").get(), "x", 1, &length, &reply));
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(reply, nullptr);
}

TEST_F(Ipc, SizesOutsideTheLimitsFailWithoutConnecting) {
    auto dde = dde_server();
    auto msg = msg_server();
    auto dde_sender = dde_client();
    auto msg_sender = msg_client();
    std::vector<unsigned char> big(kel_ipc_max_data + 1);
    std::uint32_t length = 5;
    void* reply = reinterpret_cast<void*>(1);
    struct row {
        kel_ipc* sender;
        const void* data;
        std::uint32_t size;
    };
    const row rows[] = {
        {dde_sender.get(), big.data(), kel_ipc_max_data + 1},
        {dde_sender.get(), big.data(), 0},
        {dde_sender.get(), nullptr, 4},
        {msg_sender.get(), big.data(), kel_ipc_max_data + 1},
        {msg_sender.get(), nullptr, 4},
    };
    for (const row& r : rows) {
        EXPECT_FALSE(r.sender->send_request(charset_text("echo").get(), r.data, r.size, &length, &reply));
        EXPECT_EQ(length, 0u);
        EXPECT_EQ(reply, nullptr);
    }
    EXPECT_EQ(dde->requests + msg->requests, 0);
    // Nothing connected: no exchange is waiting to be served.
    EXPECT_EQ(kel_ipc_dispatch_pending(), 0u);

    // Without client names or an outgoing message there is nobody to ask.
    auto nameless = kel_make<test_channel>(1, "dde");
    EXPECT_FALSE(nameless->send_request(charset_text("ping").get(), "x", 1, &length, &reply));
    auto silent = kel_make<test_channel>(2, "Ostrel2Plugin4D");
    EXPECT_FALSE(silent->send_request(charset_text("ping").get(), "x", 1, &length, &reply));
}

TEST_F(Ipc, PartnerServesBothKinds) {
    partner_process dde_partner({"serve-dde", "Ostrel", "STAR", patient_timeout_text});
    partner_process msg_partner({"serve-msg", "Ostrel2Plugin4D", "Ostrel request", patient_timeout_text});
    ASSERT_TRUE(dde_partner.wait_for("ready\n")) << dde_partner.output;
    ASSERT_TRUE(msg_partner.wait_for("ready\n")) << msg_partner.output;

    auto dde = dde_client();
    auto msg = msg_client();
    dde->set_timeout(patient_timeout_ms);
    msg->set_timeout(patient_timeout_ms);
    const std::vector<unsigned char> at_cap = pattern(kel_ipc_max_data);
    for (kel_ipc* sender : {static_cast<kel_ipc*>(dde.get()), static_cast<kel_ipc*>(msg.get())}) {
        SCOPED_TRACE(sender->kind());
        std::uint32_t length = 0;
        void* reply = nullptr;

        ASSERT_TRUE(sender->send_request(charset_text("ping").get(), "x", 1, &length, &reply));
        EXPECT_EQ(std::string(static_cast<char*>(reply), length), std::string("OKping\0", 7));
        std::free(reply);

        // A request at the size cap, echoed back: a reply at the cap.
        ASSERT_TRUE(sender->send_request(charset_text("echo").get(), at_cap.data(), kel_ipc_max_data, &length, &reply));
        ASSERT_EQ(length, kel_ipc_max_data);
        EXPECT_EQ(std::memcmp(reply, at_cap.data(), length), 0);
        EXPECT_EQ(static_cast<char*>(reply)[length], 0);
        std::free(reply);

        ASSERT_TRUE(sender->send_request(charset_text("count").get(), at_cap.data(), 1000, &length, &reply));
        EXPECT_EQ(std::string(static_cast<char*>(reply), length), "1000 ok");
        std::free(reply);

        // A reply over the cap, and no reply at all, are failures.
        EXPECT_FALSE(sender->send_request(charset_text("over").get(), "x", 1, &length, &reply));
        EXPECT_EQ(reply, nullptr);
        EXPECT_FALSE(sender->send_request(charset_text("silent").get(), "x", 1, &length, &reply));
        EXPECT_EQ(reply, nullptr);
    }

    // An empty reply: a DDE request gets its empty data, a window-message
    // request fails.
    std::uint32_t length = 9;
    void* reply = nullptr;
    EXPECT_TRUE(dde->send_request(charset_text("empty").get(), "x", 1, &length, &reply));
    EXPECT_EQ(length, 0u);
    std::free(reply);
    EXPECT_FALSE(msg->send_request(charset_text("empty").get(), "x", 1, &length, &reply));
    EXPECT_EQ(reply, nullptr);
    // A window-message request without data gets no reply.
    EXPECT_FALSE(msg->send_request(charset_text("ping").get(), "", 0, &length, &reply));

    // A reply that comes after the sender gave up changes nothing, and the
    // partner lives on after writing to the closed connection. (The reply
    // comes 600 ms after the request at the earliest: on any machine after
    // the 200 ms time-out.)
    msg->set_timeout(200);
    const long long before = now_ms();
    EXPECT_FALSE(msg->send_request(charset_text("slow").get(), "600", 3, &length, &reply));
    EXPECT_GE(now_ms() - before, 200);
    EXPECT_EQ(reply, nullptr);
    msg->set_timeout(patient_timeout_ms);
    ASSERT_TRUE(msg->send_request(charset_text("ping").get(), "x", 1, &length, &reply));
    EXPECT_EQ(length, 7u);
    std::free(reply);

    for (kel_ipc* sender : {static_cast<kel_ipc*>(dde.get()), static_cast<kel_ipc*>(msg.get())}) {
        ASSERT_TRUE(sender->send_request(charset_text("quit").get(), "x", 1, &length, &reply));
        std::free(reply);
    }
    EXPECT_EQ(dde_partner.wait_exit(), 0);
    EXPECT_EQ(msg_partner.wait_exit(), 0);
}

TEST_F(Ipc, PartnerSendsBothKinds) {
    auto dde = dde_server();
    auto msg = msg_server();
    dde->on_request = echo;
    msg->on_request = echo;
    dde->set_timeout(patient_timeout_ms);
    msg->set_timeout(patient_timeout_ms);
    const std::vector<unsigned char> at_cap = pattern(kel_ipc_max_data);
    const std::string cap = std::to_string(kel_ipc_max_data);
    const std::string over = std::to_string(kel_ipc_max_data + 1);

    struct row {
        std::vector<std::string> args;
        int exit_code;
        std::string line;
    };
    const row rows[] = {
        {{"send-dde", "Ostrel", "STAR", "echo", "5"}, 0, reply_line(5, fnv1a(at_cap.data(), 5))},
        {{"send-dde", "Ostrel", "STAR", "echo", cap},
         0,
         reply_line(kel_ipc_max_data, fnv1a(at_cap.data(), at_cap.size()))},
        {{"send-dde", "Ostrel", "STAR", "echo", over}, 1, "failed\n"},
        {{"send-dde", "Ostrel", "other", "echo", "5"}, 1, "failed\n"},
        {{"send-msg", "Ostrel2Plugin4D", "Ostrel request", "echo", "5"}, 0, reply_line(5, fnv1a(at_cap.data(), 5))},
        {{"send-msg", "Ostrel2Plugin4D", "Ostrel request", "echo", cap},
         0,
         reply_line(kel_ipc_max_data, fnv1a(at_cap.data(), at_cap.size()))},
        {{"send-msg", "Ostrel2Plugin4D", "Ostrel request", "echo", over}, 1, "failed\n"},
        {{"send-msg", "Ostrel2Plugin4D", "Ostrel request", "echo", "0"}, 1, "failed\n"},
    };
    for (const row& r : rows) {
        std::vector<std::string> args = r.args;
        args.push_back(patient_timeout_text);
        partner_process partner(args);
        EXPECT_EQ(partner.wait_exit(), r.exit_code) << r.args[0] << " " << r.args[4];
        EXPECT_EQ(partner.output, r.line) << r.args[0] << " " << r.args[4];
    }
    EXPECT_EQ(dde->requests, 2);
    EXPECT_EQ(msg->requests, 2);
}

TEST_F(Ipc, MalformedAndStalledRequestsAreDropped) {
    auto dde = dde_server();
    auto msg = msg_server();

    struct row {
        const char* what;
        std::vector<unsigned char> frame;
    };
    const row rows[] = {
        {"block without its NUL", frame_of(5, "abcde")},
        {"empty block", frame_of(0, "")},
        {"block over the cap", frame_of(kel_ipc_max_data + 70000, "ping")},
        {"length cut short", {5, 0}},
    };
    for (const row& r : rows) {
        const int fd = connect_to(dde->socket_path());
        ASSERT_GE(fd, 0);
        send_all(fd, r.frame.data(), r.frame.size());
        if (r.frame.size() < 4) ::shutdown(fd, SHUT_WR);
        std::string received;
        EXPECT_TRUE(served_until_closed(fd, &received, patient_timeout_ms)) << r.what;
        EXPECT_EQ(received, "") << r.what;
        ::close(fd);
    }
    EXPECT_EQ(dde->requests, 0);

    // A window-message request without data is not answered.
    const int empty = connect_to(msg->socket_path());
    const auto frame = frame_of(5, std::string("ping\0", 5));
    send_all(empty, frame.data(), frame.size());
    std::string received;
    EXPECT_TRUE(served_until_closed(empty, &received, patient_timeout_ms));
    EXPECT_EQ(received, "");
    EXPECT_EQ(msg->requests, 0);
    ::close(empty);

    // A client that trickles a request and stalls is dropped after the
    // time-out, while other requests are served meanwhile. An exchange
    // keeps the time-out its channel had when it was accepted: the stalled
    // one gets a short one, the request served meanwhile a patient one.
    dde->set_timeout(300);
    const long long stalled_since = now_ms();
    const int stalled = connect_to(dde->socket_path());
    const auto partial = frame_of(100, "pi");
    send_all(stalled, partial.data(), partial.size());
    kel_ipc_dispatch_pending();  // accepted
    dde->set_timeout(patient_timeout_ms);
    auto sender = dde_client();
    sender->set_timeout(patient_timeout_ms);
    std::uint32_t length = 0;
    void* reply = nullptr;
    ASSERT_TRUE(sender->send_request(charset_text("ping").get(), "x", 1, &length, &reply));
    std::free(reply);
    // Without the time-out the stalled client would wait for ever.
    EXPECT_TRUE(served_until_closed(stalled, nullptr, patient_timeout_ms));
    EXPECT_GE(now_ms() - stalled_since, 300);
    ::close(stalled);
    EXPECT_EQ(dde->requests, 1);
}

TEST_F(Ipc, SenderFailsOnServersThatCloseOrNeverAnswer) {
    // A listener that takes connections and never answers, in place of a
    // server.
    const std::string path = kel_ipc_dde_socket_path("Mute", "STAR");
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(::listen(listener, 4), 0);

    auto sender = dde_client("Mute", "STAR");
    sender->set_timeout(250);
    std::uint32_t length = 0;
    void* reply = nullptr;
    // The owner's message pump runs while the sender waits.
    int pumped = 0;
    kel_ipc_set_message_pump([&] { ++pumped; });
    long long before = now_ms();
    EXPECT_FALSE(sender->send_request(charset_text("ping").get(), "x", 1, &length, &reply));
    long long took = now_ms() - before;
    kel_ipc_set_message_pump(nullptr);
    EXPECT_GE(took, 250);
    EXPECT_LT(took, patient_timeout_ms);
    EXPECT_EQ(reply, nullptr);
    // At least once, and never more often than every 10 ms of the wait
    // (a busy machine only makes the rounds fewer).
    EXPECT_GE(pumped, 1);
    EXPECT_LE(pumped, took / 10 + 2);

    // The same listener closing each connection once accepted: the sender
    // fails at once rather than after its time-out.
    sender->set_timeout(patient_timeout_ms);
    before = now_ms();
    bool closed = false;
    std::thread closer([&] {
        const int fd = ::accept(listener, nullptr, nullptr);  // the stale one from above
        if (fd >= 0) ::close(fd);
        const int next = ::accept(listener, nullptr, nullptr);
        if (next >= 0) ::close(next);
        closed = true;
    });
    EXPECT_FALSE(sender->send_request(charset_text("ping").get(), "x", 1, &length, &reply));
    took = now_ms() - before;
    closer.join();
    EXPECT_TRUE(closed);
    EXPECT_LT(took, patient_timeout_ms);
    ::close(listener);

    // Nobody listening at all (a socket file left behind): the sender fails
    // at once, and a server of that name replaces the stale file.
    EXPECT_FALSE(sender->send_request(charset_text("ping").get(), "x", 1, &length, &reply));
    auto server = dde_server("Mute", "STAR");
    EXPECT_TRUE(server->is_active());
    ASSERT_TRUE(sender->send_request(charset_text("ping").get(), "x", 1, &length, &reply));
    EXPECT_EQ(length, 7u);
    std::free(reply);
}

TEST_F(Ipc, ShutdownMakesBothKindsInert) {
    auto dde = dde_server();
    auto msg = msg_server();
    const std::string dde_path = dde->socket_path();
    kel_ipc_shutdown();
    EXPECT_NE(::access(dde_path.c_str(), F_OK), 0);
    EXPECT_EQ(kel_ipc_reply_message(), 0u);
    EXPECT_EQ(msg->data_format(), 0u);  // names released
    auto sender = dde_client();
    std::uint32_t length = 0;
    void* reply = nullptr;
    EXPECT_FALSE(sender->send_request(charset_text("ping").get(), "x", 1, &length, &reply));
    auto again = kel_make<test_channel>(1, "dde");
    again->set_server_names("Ostrel", "STAR");
    EXPECT_FALSE(again->start());
    ASSERT_TRUE(kel_ipc_init());
}

TEST(IpcRuntimeFolder, FallsBackToAPrivateFolderUnderTmp) {
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    const std::string saved = old ? old : "";
    char shared[] = "/tmp/ostrel-ipc-open-XXXXXX";
    ASSERT_NE(::mkdtemp(shared), nullptr);
    ::chmod(shared, 0755);
    const std::string expected = "/tmp/ostrel-ipc-" + std::to_string(::getuid());
    for (const char* value : {static_cast<const char*>(nullptr), "relative/folder", static_cast<const char*>(shared)}) {
        if (value)
            ::setenv("XDG_RUNTIME_DIR", value, 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
        ASSERT_TRUE(kel_ipc_init());
        EXPECT_EQ(kel_ipc_runtime_folder(), expected);
        struct stat st {};
        ASSERT_EQ(::stat(expected.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_EQ(st.st_uid, ::getuid());
        kel_ipc_shutdown();
    }
    ::rmdir(shared);
    if (old)
        ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    else
        ::unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
