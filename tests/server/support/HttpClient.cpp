/*
 * Gives the tests two ways to reach a local server over TCP. Get sends a request on the Beast
 * stream kept in Impl and leaves it open for the next call, replacing it once it has gone stale.
 * Raw shares none of that state and writes to a plain socket, so its bytes need not be valid HTTP.
 * Credentials turns a login reply into a query string.
 */
#include "HttpClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <utility>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

struct HttpClient::Impl {
    uint16_t port;
    asio::io_context ioc;
    std::optional<beast::tcp_stream> stream;
    beast::flat_buffer buffer;
};

HttpClient::HttpClient(uint16_t port) : impl_(std::make_unique<Impl>()) { impl_->port = port; }
HttpClient::~HttpClient() = default;

HttpResult HttpClient::Get(const std::string& target) {
    // The second pass serves a kept connection that has died since the last call: the first try
    // fails, the catch drops the stream and the retry connects anew. A failure on a fresh
    // connection returns status 0 at once.
    for (int attempt = 0; attempt < 2; ++attempt) {
        bool reused = impl_->stream.has_value();
        try {
            if (!impl_->stream) {
                impl_->stream.emplace(impl_->ioc);
                impl_->stream->connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), impl_->port));
                impl_->stream->socket().set_option(asio::ip::tcp::no_delay(true));
                // Bytes left over from a dropped connection would be read as the start of the next
                // response.
                impl_->buffer.clear();
                ++connects_;
            }
            http::request<http::empty_body> req{http::verb::get, target, 11};
            req.set(http::field::host, "127.0.0.1");
            req.keep_alive(true);
            http::write(*impl_->stream, req);
            http::response_parser<http::string_body> parser;
            parser.body_limit(64 * 1024 * 1024);
            http::read(*impl_->stream, impl_->buffer, parser);
            auto res = parser.release();
            HttpResult out;
            out.status = static_cast<int>(res.result_int());
            out.body = std::move(res.body());
            // With exceptions off, a body that is not JSON gives a discarded value; a throw here
            // would land in the catch and pass for a lost connection.
            out.json = nlohmann::json::parse(out.body, nullptr, false);
            if (!res.keep_alive()) impl_->stream.reset();
            return out;
        } catch (const std::exception&) {
            impl_->stream.reset();
            if (!reused) return HttpResult{};
        }
    }
    return HttpResult{};
}

std::string HttpClient::Raw(uint16_t port, const std::string& bytes, int timeout_ms) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string got;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        size_t sent = 0;
        while (sent < bytes.size()) {
            // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed
            // peer into an error instead of a SIGPIPE that would end the test.
            ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += static_cast<size_t>(n);
        }
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        char buf[4096];
        while (true) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            // A negative timeout would make poll wait forever.
            if (left.count() <= 0) break;
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
            ssize_t n = recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            got.append(buf, static_cast<size_t>(n));
        }
    }
    close(fd);
    return got;
}

std::string Credentials(const nlohmann::json& login, const std::string& extra) {
    // The type of each default sets the type read, so time stays 64-bit. Nothing is
    // percent-escaped here.
    std::string q = "uid=" + std::to_string(login.value("uid", 0)) +
                    "&session=" + login.value("session", std::string()) +
                    "&time=" + std::to_string(login.value("time", int64_t{0}));
    if (!extra.empty()) q += "&" + extra;
    return q;
}
