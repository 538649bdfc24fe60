#include "server/HttpServer.h"

#include <array>
#include <chrono>
#include <list>
#include <optional>
#include <stdexcept>
#include <utility>  // before Asio, whose coroutine header needs std::exchange

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {
class Connection;
}

struct HttpServer::Loop {
    // The open connections of this loop; a sweep twice a second drops those
    // whose read or write has taken longer than allowed. Declared first, so
    // that it outlives the connections that the context still holds.
    std::list<std::weak_ptr<Connection>> connections;
    asio::io_context ioc{1};
    asio::executor_work_guard<asio::io_context::executor_type> work{ioc.get_executor()};
    std::unique_ptr<RequestHandler> handler;
    std::optional<asio::steady_timer> sweeper;
};

struct HttpServer::Acceptor {
    explicit Acceptor(asio::io_context& ioc) : acceptor(ioc) {}
    tcp::acceptor acceptor;
};

namespace {

const char* Reason(int status) {
    switch (status) {
    case 200: return "OK";
    case 304: return "Not Modified";
    case 403: return "Forbidden";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Unknown";
    }
}

// One client connection: read a request, answer it, and again while the
// client keeps the connection alive.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(tcp::socket socket, HttpServer::Loop& loop, const HttpOptions& options, std::atomic<int>& count)
        : socket_(std::move(socket)),
          buffer_(static_cast<size_t>(options.max_request_bytes) * 2),
          loop_(loop),
          options_(options),
          count_(count) {}
    ~Connection() {
        if (registered_) loop_.connections.erase(self_);
        count_.fetch_sub(1, std::memory_order_relaxed);
    }

    void Start() {
        loop_.connections.push_front(weak_from_this());
        self_ = loop_.connections.begin();
        registered_ = true;
        Read();
    }

    // Called by the sweep: drops the connection once its deadline has passed.
    void Expire(Clock::time_point now) {
        if (now > deadline_) Close();
    }

private:
    void Read() {
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(options_.max_request_bytes));
        parser_->body_limit(0);
        deadline_ = Clock::now() + std::chrono::seconds(options_.read_timeout_seconds);
        http::async_read(socket_, buffer_, *parser_, beast::bind_front_handler(&Connection::OnRead, shared_from_this()));
    }

    void OnRead(beast::error_code ec, size_t) {
        if (ec == http::error::end_of_stream || ec == asio::error::connection_reset ||
            ec == asio::error::operation_aborted || ec == asio::error::eof || ec == asio::error::bad_descriptor) {
            return Close();
        }
        if (ec == http::error::header_limit || ec == http::error::buffer_overflow) {
            return Reply(loop_.handler->Refuse(431, "request_too_large"), false);
        }
        if (ec == http::error::body_limit || ec == http::error::unexpected_body) {
            return Reply(loop_.handler->Refuse(413, "body_not_allowed"), false);
        }
        if (ec) return Reply(loop_.handler->Refuse(400, "bad_request"), false);

        const auto& req = parser_->get();
        if (req.method() != http::verb::get) return Reply(loop_.handler->Refuse(405, "method_not_allowed"), false);
        if (req.target().size() > static_cast<size_t>(options_.max_target_bytes))
            return Reply(loop_.handler->Refuse(414, "target_too_long"), false);
        std::string_view target(req.target().data(), req.target().size());
        http10_ = req.version() == 10;
        if (options_.web && StaticFiles::Serves(target)) {
            return Reply(options_.web->Serve(target, req[http::field::accept_encoding], req[http::field::if_none_match]),
                         req.keep_alive());
        }
        Reply(loop_.handler->Handle(target), req.keep_alive());
    }

    // The reply's header is written by hand: a handful of fixed fields.
    void Reply(HttpReply reply, bool keep_alive) {
        keep_alive_ = keep_alive;
        out_.clear();
        out_ += "HTTP/1.1 ";
        out_ += std::to_string(reply.status);
        out_ += ' ';
        out_ += Reason(reply.status);
        out_ += "\r\nServer: bladewave\r\nContent-Type: ";
        out_ += reply.content_type;
        out_ += "\r\nCache-Control: ";
        out_ += reply.cache_control;
        out_ += "\r\n";
        out_ += reply.headers;
        body_ = std::move(reply.shared_body);
        out_ += "Content-Length: ";
        out_ += std::to_string(body_ ? body_->size() : reply.body.size());
        if (!keep_alive) out_ += "\r\nConnection: close\r\n\r\n";
        else if (http10_) out_ += "\r\nConnection: keep-alive\r\n\r\n";  // HTTP/1.0 closes unless told
        else out_ += "\r\n\r\n";
        deadline_ = Clock::now() + std::chrono::seconds(options_.write_timeout_seconds);
        if (body_) {
            std::array<asio::const_buffer, 2> parts{asio::buffer(out_), asio::buffer(*body_)};
            asio::async_write(socket_, parts, beast::bind_front_handler(&Connection::OnWrite, shared_from_this()));
            return;
        }
        out_ += reply.body;
        asio::async_write(socket_, asio::buffer(out_), beast::bind_front_handler(&Connection::OnWrite, shared_from_this()));
    }

    void OnWrite(beast::error_code ec, size_t) {
        if (ec || !keep_alive_) return Close();
        Read();
    }

    void Close() {
        if (!socket_.is_open()) return;
        beast::error_code ignored;
        socket_.shutdown(tcp::socket::shutdown_both, ignored);
        socket_.close(ignored);
    }

    tcp::socket socket_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::empty_body>> parser_;
    std::string out_;
    std::shared_ptr<const std::string> body_;  // a page file being written
    bool keep_alive_ = false;
    bool http10_ = false;
    Clock::time_point deadline_;
    HttpServer::Loop& loop_;
    const HttpOptions& options_;
    std::atomic<int>& count_;
    std::list<std::weak_ptr<Connection>>::iterator self_;
    bool registered_ = false;
};

void Sweep(HttpServer::Loop& loop) {
    loop.sweeper->expires_after(std::chrono::milliseconds(500));
    loop.sweeper->async_wait([&loop](beast::error_code ec) {
        if (ec) return;
        auto now = Clock::now();
        for (auto it = loop.connections.begin(); it != loop.connections.end();) {
            auto next = std::next(it);  // Expire may end the connection, which unlinks it
            if (auto c = it->lock()) c->Expire(now);
            it = next;
        }
        Sweep(loop);
    });
}

}  // namespace

HttpServer::HttpServer(const HttpOptions& options, const HandlerFactory& make_handler) : options_(options) {
    if (options_.threads < 1) options_.threads = 1;
    for (int i = 0; i < options_.threads; ++i) {
        auto loop = std::make_unique<Loop>();
        loop->handler = make_handler(i);
        loops_.push_back(std::move(loop));
    }
    acceptor_ = std::make_unique<Acceptor>(loops_[0]->ioc);
    beast::error_code ec;
    auto address = asio::ip::make_address(options_.host, ec);
    if (ec) throw std::runtime_error("listen: not an IP address: " + options_.host);
    tcp::endpoint endpoint(address, options_.port);
    auto& a = acceptor_->acceptor;
    a.open(endpoint.protocol(), ec);
    if (!ec) a.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) a.bind(endpoint, ec);
    if (!ec) a.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) throw std::runtime_error("listen: cannot listen on " + options_.host + ":" + std::to_string(options_.port) +
                                     ": " + ec.message());
    port_ = a.local_endpoint().port();
}

HttpServer::~HttpServer() { Stop(); }

void HttpServer::Accept() {
    Loop& target = *loops_[next_loop_];
    next_loop_ = (next_loop_ + 1) % loops_.size();
    acceptor_->acceptor.async_accept(target.ioc, [this, &target](beast::error_code ec, tcp::socket socket) {
        if (ec == asio::error::operation_aborted || !acceptor_->acceptor.is_open()) return;
        if (ec) {
            // Out of file descriptors or the like: wait a little instead of spinning on the error.
            auto pause = std::make_shared<asio::steady_timer>(loops_[0]->ioc, std::chrono::milliseconds(50));
            pause->async_wait([this, pause](beast::error_code) { Accept(); });
            return;
        }
        if (connections_.fetch_add(1, std::memory_order_relaxed) >= options_.max_connections) {
            connections_.fetch_sub(1, std::memory_order_relaxed);
            beast::error_code ignored;
            socket.close(ignored);
        } else {
            beast::error_code ignored;
            socket.set_option(tcp::no_delay(true), ignored);
            asio::post(target.ioc, [this, &target, s = std::move(socket)]() mutable {
                std::make_shared<Connection>(std::move(s), target, options_, connections_)->Start();
            });
        }
        Accept();
    });
}

void HttpServer::Start() {
    if (started_) return;
    started_ = true;
    asio::post(loops_[0]->ioc, [this] { Accept(); });
    for (auto& loop : loops_) {
        loop->sweeper.emplace(loop->ioc);
        Sweep(*loop);
        threads_.emplace_back([l = loop.get()] { l->ioc.run(); });
    }
}

void HttpServer::Stop() {
    for (auto& loop : loops_) {
        loop->work.reset();
        loop->ioc.stop();
    }
    for (auto& t : threads_)
        if (t.joinable()) t.join();
    threads_.clear();
    // No loop runs now, so the acceptor can be closed from here.
    if (acceptor_) {
        beast::error_code ignored;
        acceptor_->acceptor.close(ignored);
    }
}

}  // namespace server
