// Round trips of the inter-process transport within one process: the
// sender's wait serves the request itself.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "base/system/ipc.h"
#include "base/text/charset_tables.h"
#include "base/text/string.h"
#include "bench/bench_support.h"

namespace {

// Two instances of an echo channel talk to each other: one is started as the server, the other
// sends a payload, and the server's handler copies the bytes back as the reply. The scope object
// prepares the charset tables, a private runtime folder and the transport, so it must exist before
// either channel and outlive both.
class bench_channel : public kel_ipc {
public:
    explicit bench_channel(int kind) { kind_ = kind; }
    ~bench_channel() override { clear(); }
    std::uint32_t get_dde_format() override { return 1; }
    const char* get_channel_name() override { return "bench"; }
    bool handle_request(const kel_string*, std::uint32_t length, const void* data, std::uint32_t* reply_length,
                        void** reply) override {
        *reply = std::malloc(length ? length : 1);
        // An empty request copies nothing, yet its reply is still a one-byte allocation rather
        // than a possibly null pointer.
        if (length) std::memcpy(*reply, data, length);
        *reply_length = length;
        return true;
    }
};

struct transport_scope {
    transport_scope() {
        bench_require(kel_create_charset_tables(), "charset tables");
        char folder[] = "/tmp/ostrel-bench-ipc-XXXXXX";
        path = ::mkdtemp(folder);
        ::setenv("XDG_RUNTIME_DIR", path.c_str(), 1);
        bench_require(kel_ipc_init(), "the transport");
    }
    // Undoes the constructor in reverse, so the transport is shut down before its folder
    // disappears.
    ~transport_scope() {
        kel_ipc_shutdown();
        std::filesystem::remove_all(path);
        kel_destroy_charset_tables();
    }
    std::string path;
};

void ipc_round_trip(benchmark::State& state, int kind) {
    transport_scope scope;
    auto server = kel_make<bench_channel>(kind);
    auto client = kel_make<bench_channel>(kind);
    // Both sides must be given the same names or the same message, according to the kind.
    if (kind == 1) {
        server->set_server_names("Ostrel", "STAR");
        client->set_client_names("Ostrel", "STAR");
    } else {
        server->register_incoming_message("bench request");
        client->register_outgoing_message("bench request");
    }
    // After this skip the loop below runs zero times, so no request is sent.
    if (!server->start()) state.SkipWithError("the server did not start");
    auto name = kel_make<kel_string>();
    name->set_text("echo", kel_charset_win);
    const std::vector<char> data(static_cast<std::size_t>(state.range(0)), 'd');
    for (auto _ : state) {
        std::uint32_t length = 0;
        void* reply = nullptr;
        if (!client->send_request(name.get(), data.data(), static_cast<std::uint32_t>(data.size()), &length, &reply))
            state.SkipWithError("request failed");
        std::free(reply);
    }
    // Doubled because the payload travels both ways: 1,000 iterations of 16 bytes count as 32,000.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0) * 2);
}

void BM_IpcDdeRoundTrip(benchmark::State& state) { ipc_round_trip(state, 1); }
void BM_IpcMessageRoundTrip(benchmark::State& state) { ipc_round_trip(state, 2); }
BENCHMARK(BM_IpcDdeRoundTrip)->Arg(16)->Arg(64 << 10)->Arg(10000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IpcMessageRoundTrip)->Arg(16)->Arg(64 << 10)->Arg(10000000)->Unit(benchmark::kMicrosecond);

}  // namespace
