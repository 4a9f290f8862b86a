// Structured links: the status of both sides, the observer, and the
// transport shared between a worker that sends and the interface thread
// that serves.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/system/struct_ipc.h"
#include "base/text/string.h"

namespace {

// A link whose record is one text; a record starting with "bad" is
// refused.
class text_link : public kel_struct_ipc {
public:
    text_link(int kind, const char* channel) : channel_(channel) { kind_ = kind; }
    ~text_link() override { clear(); }
    std::uint32_t get_dde_format() override { return 1; }
    const char* get_channel_name() override { return channel_.c_str(); }

    std::vector<unsigned char> write_record(const std::string&) override {
        return std::vector<unsigned char>(field.begin(), field.end());
    }
    bool read_record(const std::string& method, const void* data, std::uint32_t length) override {
        last_method = method;
        const std::string text(static_cast<const char*>(data), length);
        if (text.rfind("bad", 0) == 0) return false;
        field = text;
        return true;
    }

    std::string field, last_method;

private:
    std::string channel_;
};

// Notes the requests it sees, the thread they came on, and answers.
struct noting_observer : kel_struct_ipc_observer {
    void handle_request(const kel_string* name, kel_ipc* link) override {
        std::lock_guard<std::mutex> hold(lock);
        names.push_back(name ? name->to_utf8() : "");
        threads.push_back(std::this_thread::get_id());
        if (auto* l = dynamic_cast<text_link*>(link)) l->field = "answer to " + l->field;
    }
    std::mutex lock;
    std::vector<std::string> names;
    std::vector<std::thread::id> threads;
};

class StructIpc : public testing::Test {
protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() / ("ostrel-struct-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        std::filesystem::permissions(folder_, std::filesystem::perms::owner_all);
        ::setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
        ASSERT_TRUE(kel_ipc_init());
    }
    void TearDown() override {
        kel_ipc_shutdown();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    std::filesystem::path folder_;
};

kel_owned<text_link> server(noting_observer* observer) {
    auto link = kel_make<text_link>(2, "struct_test");
    link->register_incoming_message("struct request");
    link->set_observer(observer);
    EXPECT_TRUE(link->start());
    return link;
}

kel_owned<text_link> client() {
    auto link = kel_make<text_link>(2, "struct_test");
    link->register_outgoing_message("struct request");
    link->set_timeout(60000);
    return link;
}

TEST_F(StructIpc, StatusOfBothSidesAndTheObserver) {
    noting_observer observer;
    auto host = server(&observer);
    auto sender = client();

    // Read, observed, answered.
    sender->field = "question";
    ASSERT_TRUE(sender->call("ask"));
    EXPECT_EQ(sender->status(), kel_struct_ok);
    EXPECT_EQ(sender->field, "answer to question");
    EXPECT_EQ(host->status(), kel_struct_ok);
    EXPECT_EQ(host->last_method, "ask");
    ASSERT_EQ(observer.names.size(), 1u);
    EXPECT_EQ(observer.names[0], "ask");

    // A request the server refuses: -1001, not observed, and the reply
    // (the fields as they stand) still goes back.
    sender->field = "bad question";
    ASSERT_TRUE(sender->call("ask"));
    EXPECT_EQ(host->status(), kel_struct_request_refused);
    EXPECT_EQ(observer.names.size(), 1u);
    EXPECT_EQ(sender->field, "answer to question");

    // A reply the client refuses: the call came back, with -1000.
    struct spoiling_observer : kel_struct_ipc_observer {
        void handle_request(const kel_string*, kel_ipc* link) override {
            static_cast<text_link*>(link)->field = "bad answer";
        }
    } spoiler;
    host->set_observer(&spoiler);
    sender->field = "again";
    ASSERT_TRUE(sender->call("ask"));
    EXPECT_EQ(sender->status(), kel_struct_reply_refused);

    // No observer: -1002, and the fields go back as they stand.
    host->set_observer(nullptr);
    sender->field = "unobserved";
    ASSERT_TRUE(sender->call("ask"));
    EXPECT_EQ(host->status(), kel_struct_no_observer);
    EXPECT_EQ(sender->status(), kel_struct_ok);
    EXPECT_EQ(sender->field, "unobserved");

    // Nobody listening: false.
    host.reset();
    sender->set_timeout(300);
    EXPECT_FALSE(sender->call("ask"));

    // The link name is what the concrete link sets.
    sender->set_link_name("kel_test_ipc");
    EXPECT_EQ(sender->link_name(), "kel_test_ipc");
}

// A frame "name NUL data" to a served socket, and the reply's data.
std::string raw_exchange(const std::string& path, const std::string& name, const std::string& data) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return "<no connection>";
    }
    std::string block = name + std::string(1, '\0') + data;
    std::string frame(4, '\0');
    for (int i = 0; i < 4; ++i) frame[i] = static_cast<char>(block.size() >> (8 * i));
    frame += block;
    (void)::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL);
    std::string got;
    char buffer[256];
    ssize_t n;
    while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) {
        got.append(buffer, static_cast<std::size_t>(n));
        if (got.size() >= 4) {
            std::uint32_t size = 0;
            for (int i = 0; i < 4; ++i)
                size |= static_cast<std::uint32_t>(static_cast<unsigned char>(got[i])) << (8 * i);
            if (got.size() >= 4 + size) break;
        }
    }
    ::close(fd);
    if (got.size() < 4) return "<no reply>";
    const std::string reply = got.substr(4);
    const auto nul = reply.find('\0');
    return nul == std::string::npos ? reply : reply.substr(nul + 1);
}

// A send on a worker waits on its own socket while the interface thread
// serves: every handler runs on the interface thread, whoever asked.
TEST_F(StructIpc, AWorkerSendNeverServesAndHandlersStayOnTheInterfaceThread) {
    noting_observer observer;
    auto host = server(&observer);
    auto star = kel_make<text_link>(1, "NOTUSED");
    star->set_server_names("Ostrel", "STAR");
    star->set_observer(&observer);
    ASSERT_TRUE(star->start());
    const std::string star_socket = star->socket_path();

    constexpr int rounds = 20;
    std::atomic<int> worker_done{0}, peer_done{0};
    std::atomic<int> worker_ok{0}, peer_ok{0};
    std::thread worker([&] {
        for (int i = 0; i < rounds; ++i) {
            auto sender = client();
            sender->field = "fetch " + std::to_string(i);
            if (sender->call("get_data") && sender->field == "answer to fetch " + std::to_string(i)) ++worker_ok;
        }
        worker_done = 1;
    });
    std::thread peer([&] {
        for (int i = 0; i < rounds; ++i)
            if (raw_exchange(star_socket, "is_present", "x" + std::to_string(i)) == "answer to x" + std::to_string(i))
                ++peer_ok;
        peer_done = 1;
    });
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while ((!worker_done || !peer_done) && std::chrono::steady_clock::now() < end) {
        if (kel_ipc_dispatch_pending() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    worker.join();
    peer.join();
    EXPECT_EQ(worker_ok.load(), rounds);
    EXPECT_EQ(peer_ok.load(), rounds);
    ASSERT_EQ(observer.threads.size(), static_cast<std::size_t>(2 * rounds));
    for (const std::thread::id id : observer.threads) EXPECT_EQ(id, std::this_thread::get_id());
    // A dispatch called from another thread serves nothing.
    std::uint32_t served_elsewhere = 99;
    std::thread([&] { served_elsewhere = kel_ipc_dispatch_pending(); }).join();
    EXPECT_EQ(served_elsewhere, 0u);
}

}  // namespace
