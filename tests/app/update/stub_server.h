// A one-shot HTTP server on the loopback interface for the update check's
// tests: it accepts one connection, reads the request (headers, the body of
// its Content-Length and the four bytes after it, or until the client
// stops sending), keeps the bytes, sends the canned answer and closes.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>

namespace update_test {

class stub_server {
public:
    explicit stub_server(std::string answer) : answer_(std::move(answer)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::listen(listener_, 1) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~stub_server() {
        if (thread_.joinable()) thread_.join();
        if (listener_ >= 0) ::close(listener_);
    }
    stub_server(const stub_server&) = delete;
    stub_server& operator=(const stub_server&) = delete;

    std::uint16_t port() const { return port_; }
    // The request as received; call after the client is done.
    const std::string& request() {
        if (thread_.joinable()) thread_.join();
        return request_;
    }

private:
    // Bytes the request is complete with, once its headers are in; 0
    // before.
    static std::size_t expected_size(const std::string& bytes) {
        const std::size_t end = bytes.find("\r\n\r\n");
        if (end == std::string::npos) return 0;
        const std::size_t at = bytes.find("Content-Length: ");
        const std::size_t length = at == std::string::npos ? 0 : std::strtoul(bytes.c_str() + at + 16, nullptr, 10);
        return end + 4 + length + 4;
    }

    void serve() {
        pollfd waiting{listener_, POLLIN, 0};
        if (::poll(&waiting, 1, 10000) != 1) return;
        const int connection = ::accept(listener_, nullptr, nullptr);
        if (connection < 0) return;
        char buffer[4096];
        for (;;) {
            const std::size_t wanted = expected_size(request_);
            if (wanted != 0 && request_.size() >= wanted) break;
            pollfd reading{connection, POLLIN, 0};
            if (::poll(&reading, 1, 2000) != 1) break;
            const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            request_.append(buffer, static_cast<std::size_t>(n));
        }
        std::size_t sent = 0;
        while (sent < answer_.size()) {
            const ssize_t n = ::send(connection, answer_.data() + sent, answer_.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += static_cast<std::size_t>(n);
        }
        ::shutdown(connection, SHUT_RDWR);
        ::close(connection);
    }

    std::string answer_;
    std::string request_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::thread thread_;
};

// A loopback port nobody listens on: bound by a socket that is closed
// again; 0 when none could be had.
inline std::uint16_t unused_port() {
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    std::uint16_t port = 0;
    if (probe >= 0 && ::bind(probe, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
        ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    if (probe >= 0) ::close(probe);
    return port;
}

// The standard base64 form of the bytes, a line break after every width
// characters when width is not 0.
inline std::string base64(const std::string& bytes, std::size_t width = 0) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    auto put = [&](char c) {
        if (width && !out.empty() && (out.size() + 1) % (width + 1) == 0) out += '\n';
        out += c;
    };
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                           (static_cast<unsigned char>(bytes[i + 1]) << 8) | static_cast<unsigned char>(bytes[i + 2]);
        put(alphabet[v >> 18]), put(alphabet[(v >> 12) & 63]), put(alphabet[(v >> 6) & 63]), put(alphabet[v & 63]);
    }
    if (i + 1 == bytes.size()) {
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        put(alphabet[v >> 18]), put(alphabet[(v >> 12) & 63]), put('='), put('=');
    } else if (i + 2 == bytes.size()) {
        const unsigned v =
            (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
        put(alphabet[v >> 18]), put(alphabet[(v >> 12) & 63]), put(alphabet[(v >> 6) & 63]), put('=');
    }
    return out;
}

// An HTTP answer whose Burlap reply carries the document in base64.
inline std::string burlap_answer(const std::string& document, std::size_t width = 0) {
    return "HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\n\r\n<burlap:reply><string>" + base64(document, width) +
           "</string></burlap:reply>";
}

}  // namespace update_test
