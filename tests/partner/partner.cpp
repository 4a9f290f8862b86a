// A partner application for the inter-process transport: it serves or
// sends requests of either kind from a process of its own, the way the
// partner programs of the links do.
//
//   ostrel_partner serve-dde SERVICE TOPIC [TIMEOUT]
//   ostrel_partner serve-msg CHANNEL MESSAGE [TIMEOUT]
//   ostrel_partner send-dde SERVICE TOPIC NAME SIZE [TIMEOUT]
//   ostrel_partner send-msg CHANNEL MESSAGE NAME SIZE [TIMEOUT]
//
// TIMEOUT (milliseconds) replaces the channel's default time-out.
// A server prints "ready" once it listens and answers until it is sent
// "quit" (or stays idle for a minute):
//   echo   the data back
//   count  "<size> ok" when the data follows the test pattern, else "<size> bad"
//   over   one byte more than the largest reply
//   empty  a reply of no bytes
//   silent no reply
//   slow   "late", after sleeping the milliseconds given as the data text
//   quit   "bye", then the server ends
//   other names get the channel's default reply.
// A sender sends SIZE bytes of the test pattern, prints
// "reply <length> <fnv-1a hash in hex>" and ends with 0, or prints "failed"
// and ends with 1.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "base/system/ipc.h"
#include "base/text/charset_tables.h"
#include "base/text/string.h"

namespace {

unsigned char pattern_byte(std::size_t i) { return static_cast<unsigned char>(i * 7 + 3); }

std::uint32_t fnv1a(const void* data, std::size_t n) {
    std::uint32_t h = 2166136261u;
    const unsigned char* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
    return h;
}

void* copy_of(const void* data, std::size_t n) {
    void* out = std::malloc(n ? n : 1);
    if (out && n) std::memcpy(out, data, n);
    return out;
}

class partner_channel : public kel_ipc {
public:
    partner_channel(int kind, const char* channel_name) : name_(channel_name) { kind_ = kind; }
    ~partner_channel() override { clear(); }

    std::uint32_t get_dde_format() override { return 1; }
    const char* get_channel_name() override { return name_.c_str(); }

    bool handle_request(const kel_string* name, std::uint32_t length, const void* data, std::uint32_t* reply_length,
                        void** reply) override {
        kel_string copy;
        copy.assign(name);
        const std::string request = copy.get_text(kel_charset_win);
        last_request = std::time(nullptr);
        if (request == "echo") {
            *reply = copy_of(data, length);
            *reply_length = length;
        } else if (request == "count") {
            bool ok = true;
            for (std::uint32_t i = 0; i < length && ok; ++i)
                ok = static_cast<const unsigned char*>(data)[i] == pattern_byte(i);
            const std::string text = std::to_string(length) + (ok ? " ok" : " bad");
            *reply = copy_of(text.data(), text.size());
            *reply_length = static_cast<std::uint32_t>(text.size());
        } else if (request == "over") {
            *reply_length = kel_ipc_max_data + 1;
            *reply = std::calloc(*reply_length, 1);
        } else if (request == "empty") {
            *reply = std::malloc(1);
            *reply_length = 0;
        } else if (request == "silent") {
            *reply = nullptr;
            *reply_length = 0;
        } else if (request == "slow") {
            const std::string ms(static_cast<const char*>(data), length);
            kel_sleep_ms(static_cast<std::uint32_t>(std::atoi(ms.c_str())));
            *reply = copy_of("late", 4);
            *reply_length = 4;
        } else if (request == "quit") {
            quit = true;
            *reply = copy_of("bye", 3);
            *reply_length = 3;
        } else {
            return kel_ipc::handle_request(name, length, data, reply_length, reply);
        }
        return true;
    }

    bool quit = false;
    std::time_t last_request = std::time(nullptr);

private:
    std::string name_;
};

int usage() {
    std::fprintf(stderr,
                 "usage: ostrel_partner serve-dde SERVICE TOPIC [TIMEOUT] | serve-msg CHANNEL MESSAGE [TIMEOUT] |\n"
                 "       send-dde SERVICE TOPIC NAME SIZE [TIMEOUT] | send-msg CHANNEL MESSAGE NAME SIZE [TIMEOUT]\n");
    return 2;
}

int serve(int kind, const char* first, const char* second, const char* timeout_text) {
    auto channel = kel_make<partner_channel>(kind, kind == 1 ? "partner" : first);
    if (!channel) return 2;
    if (kind == 1)
        channel->set_server_names(first, second);
    else
        channel->register_incoming_message(second);
    if (timeout_text) channel->set_timeout(static_cast<std::uint32_t>(std::strtoul(timeout_text, nullptr, 10)));
    if (!channel->start()) {
        std::printf("cannot listen\n");
        return 2;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    while (!channel->quit && std::time(nullptr) - channel->last_request < 60) {
        if (kel_ipc_dispatch_pending() == 0) kel_sleep_ms(2);
    }
    // Let the last reply go out.
    for (int i = 0; i < 50; ++i) {
        kel_ipc_dispatch_pending();
        kel_sleep_ms(2);
    }
    return 0;
}

int send(int kind, const char* first, const char* second, const char* name, const char* size_text,
         const char* timeout_text) {
    auto channel = kel_make<partner_channel>(kind, kind == 1 ? "partner" : first);
    if (!channel) return 2;
    if (kind == 1)
        channel->set_client_names(first, second);
    else
        channel->register_outgoing_message(second);
    if (timeout_text) channel->set_timeout(static_cast<std::uint32_t>(std::strtoul(timeout_text, nullptr, 10)));
    const std::size_t size = std::strtoul(size_text, nullptr, 10);
    std::string data(size, '\0');
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>(pattern_byte(i));
    auto request = kel_make<kel_string>();
    if (!request || !request->set_text(name, kel_charset_win)) return 2;
    std::uint32_t reply_length = 0;
    void* reply = nullptr;
    if (!channel->send_request(request.get(), data.data(), static_cast<std::uint32_t>(size), &reply_length, &reply)) {
        std::printf("failed\n");
        return 1;
    }
    std::printf("reply %u %08x\n", reply_length, fnv1a(reply, reply_length));
    std::free(reply);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string mode = argv[1];
    if (!kel_create_charset_tables()) return 2;
    struct tables {
        ~tables() { kel_destroy_charset_tables(); }
    } destroy_at_end;
    if (!kel_ipc_init()) {
        std::printf("no runtime folder\n");
        return 2;
    }
    struct transport {
        ~transport() { kel_ipc_shutdown(); }
    } shutdown_at_end;
    const int kind = mode.size() > 4 && mode.compare(mode.size() - 3, 3, "dde") == 0 ? 1 : 2;
    if ((mode == "serve-dde" || mode == "serve-msg") && (argc == 4 || argc == 5))
        return serve(kind, argv[2], argv[3], argc == 5 ? argv[4] : nullptr);
    if ((mode == "send-dde" || mode == "send-msg") && (argc == 6 || argc == 7))
        return send(kind, argv[2], argv[3], argv[4], argv[5], argc == 7 ? argv[6] : nullptr);
    return usage();
}
