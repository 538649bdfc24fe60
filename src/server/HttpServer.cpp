#include "server/HttpServer.h"

#include <pthread.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <list>
#include <optional>
#include <stdexcept>
#include <utility>  // before Asio, whose coroutine header needs std::exchange

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "server/Metrics.h"

namespace server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
// A connection's stream and socket are bound to their loop's context by
// type: no type-erased executor copied on every operation.
using Executor = asio::io_context::executor_type;
using Socket = asio::basic_stream_socket<tcp, Executor>;
using Stream = beast::basic_stream<tcp, Executor, beast::unlimited_rate_policy>;

namespace {
class Connection;
}

struct HttpServer::Loop {
    // The open connections of this loop, for shedding the idle ones when
    // the server is near full. Declared first, so that it outlives the
    // connections that the context still holds.
    std::list<std::weak_ptr<Connection>> connections;
    asio::io_context ioc{1};
    asio::executor_work_guard<asio::io_context::executor_type> work{ioc.get_executor()};
    std::unique_ptr<RequestHandler> handler;
    ServerCounters* counters = nullptr;
    // After the handlers of the connections that are ready now (the flush is
    // queued behind them), the handler hands over what it held back, so a
    // busy loop sends its storage work in batches.
    bool flush_queued = false;
    void FlushSoon() {
        if (flush_queued) return;
        flush_queued = true;
        asio::post(ioc, [this] {
            flush_queued = false;
            handler->Flush();
        });
    }
};

struct HttpServer::Acceptor {
    explicit Acceptor(asio::io_context& ioc) : acceptor(ioc) {}
    tcp::acceptor acceptor;
};

namespace {

void Count(ServerCounters* counters, std::atomic<uint64_t> ServerCounters::*which) {
    if (counters) (counters->*which).fetch_add(1, std::memory_order_relaxed);
}

// Obsolete line folding (a header line that starts with a space or a tab)
// in the header block of `bytes`, which ends at its first empty line.
bool HasObsFold(std::string_view bytes) {
    size_t end = bytes.find("\r\n\r\n");
    if (end == std::string_view::npos) end = bytes.size();
    for (size_t i = bytes.find('\n'); i != std::string_view::npos && i + 1 < end; i = bytes.find('\n', i + 1))
        if (bytes[i + 1] == ' ' || bytes[i + 1] == '\t') return true;
    return false;
}

// One client connection: read a request, answer it, and again while the
// client keeps the connection alive.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(Socket socket, std::string peer, HttpServer& server, HttpServer::Loop& loop,
               const HttpOptions& options, std::atomic<int>& count)
        : stream_(std::move(socket)),
          peer_(std::move(peer)),
          buffer_(static_cast<size_t>(options.max_request_bytes) * 2),
          server_(server),
          loop_(loop),
          options_(options),
          count_(count) {}
    ~Connection() {
        if (registered_) loop_.connections.erase(self_);
        count_.fetch_sub(1, std::memory_order_relaxed);
        if (loop_.counters) loop_.counters->open_connections.fetch_sub(1, std::memory_order_relaxed);
        server_.Released(peer_);
    }

    void Start() {
        loop_.connections.push_front(weak_from_this());
        self_ = loop_.connections.begin();
        registered_ = true;
        Read();
    }

    // Waiting for a next request that has not begun: since when, or nothing.
    std::optional<Clock::time_point> IdleSince() const {
        if (!idle_ || !stream_.socket().is_open()) return std::nullopt;
        return idle_since_;
    }
    void Shed() {
        Count(loop_.counters, &ServerCounters::shed_idle);
        Close();
    }

private:
    void Read() {
        parser_.emplace();
        body_parser_.reset();
        parser_->header_limit(static_cast<std::uint32_t>(options_.max_request_bytes));
        // Only the body path takes a body, so the parser stops after the
        // header to look at the path first; the limit is that path's.
        const bool bodies = !options_.body_path.empty();
        parser_->body_limit(bodies ? static_cast<std::uint64_t>(options_.max_body_bytes) : 0);
        parser_->eager(!bodies);
        // One deadline for the whole request, however many reads it takes;
        // the stream closes the connection when it passes.
        stream_.expires_after(std::chrono::seconds(options_.read_timeout_seconds));
        idle_ = buffer_.size() == 0;
        idle_since_ = Clock::now();
        Parse();
    }

    // The header of the request being read, from whichever parser holds it.
    const http::request_header<>& Header() const {
        if (body_parser_) return body_parser_->get();
        return parser_->get();
    }

    // A POST to the one path that takes a body.
    bool TakesBody() const {
        if (options_.body_path.empty()) return false;
        const auto& req = Header();
        std::string_view target(req.target().data(), req.target().size());
        return req.method() == http::verb::post && target.substr(0, target.find('?')) == options_.body_path;
    }

    // Parses what the buffer holds (a pipelined request may be there
    // already), and reads more while the request is not whole.
    void Parse() {
        if (buffer_.size() > 0) {
            idle_ = false;
            if (body_parser_) return ParseBody();
            std::string_view bytes(static_cast<const char*>(buffer_.data().data()), buffer_.size());
            if (!parser_->is_header_done() && HasObsFold(bytes)) return Refused(400, "obsolete_line_folding");
            beast::error_code ec;
            size_t used = parser_->put(buffer_.data(), ec);
            buffer_.consume(used);
            if (ec && ec != http::error::need_more) return OnError(ec);
            if (parser_->is_header_done()) {
                // Requests carry no body, so any transfer coding is a framing the
                // server does not take: refused before the bytes after it are read
                // as another request. The body path takes plain chunked alone.
                const auto& req = parser_->get();
                size_t codings = req.count(http::field::transfer_encoding);
                bool chunked = codings == 1 && beast::iequals(req[http::field::transfer_encoding], "chunked");
                if (codings > 0 && !(chunked && TakesBody())) return Refused(400, "bad_transfer_encoding");
                if (!parser_->is_done()) {
                    if (!TakesBody()) return Refused(413, "body_not_allowed");
                    return StartBody();
                }
            }
            if (parser_->is_done()) return OnRequest();
            if (!ec && used > 0) return Parse();
        }
        ReadMore();
    }

    void ReadMore() {
        size_t room = buffer_.max_size() - buffer_.size();
        if (room == 0) return Refused(431, "request_too_large");
        stream_.async_read_some(buffer_.prepare(std::min<size_t>(room, 4096)),
                                beast::bind_front_handler(&Connection::OnRead, shared_from_this()));
    }

    // The body path's header is whole: its body goes into a parser that
    // keeps it, after a "100 Continue" when the client waits for one.
    void StartBody() {
        body_parser_.emplace(std::move(*parser_));
        body_parser_->eager(true);
        if (!beast::iequals(body_parser_->get()[http::field::expect], "100-continue") || buffer_.size() > 0)
            return ParseBody();
        continue_.emplace(http::status::continue_, 11);
        http::async_write(stream_, *continue_, [self = shared_from_this()](beast::error_code ec, size_t) {
            self->continue_.reset();
            if (ec) return self->Close();
            self->ParseBody();
        });
    }

    void ParseBody() {
        while (buffer_.size() > 0) {
            beast::error_code ec;
            size_t used = body_parser_->put(buffer_.data(), ec);
            buffer_.consume(used);
            if (ec && ec != http::error::need_more) return OnError(ec);
            if (body_parser_->is_done()) return OnRequest();
            if (ec || used == 0) break;
        }
        ReadMore();
    }

    void OnRead(beast::error_code ec, size_t n) {
        if (ec) return Close();  // closed, reset, or the read time-out passed
        buffer_.commit(n);
        Parse();
    }

    void OnError(beast::error_code ec) {
        if (ec == http::error::header_limit || ec == http::error::buffer_overflow)
            return Refused(431, "request_too_large");
        if (ec == http::error::body_limit && TakesBody()) return Refused(413, options_.body_too_large_code.c_str());
        if (ec == http::error::body_limit || ec == http::error::unexpected_body)
            return Refused(413, "body_not_allowed");
        Refused(400, "bad_request");
    }

    void Refused(int status, const char* code) {
        Count(loop_.counters, &ServerCounters::refused_bad_http);
        Reply(loop_.handler->Refuse(status, code), false);
    }

    void OnRequest() {
        const auto& req = Header();
        http10_ = req.version() == 10;
        head_ = req.method() == http::verb::head;
        const bool post = TakesBody();
        if (req.method() != http::verb::get && !head_ && !post) return Refused(405, "method_not_allowed");
        // HTTP/1.1 names its host exactly once; HTTP/1.0 may leave it out.
        size_t hosts = req.count(http::field::host);
        if (hosts > 1 || (hosts == 0 && !http10_)) return Refused(400, "bad_host");
        if (req.target().size() > static_cast<size_t>(options_.max_target_bytes))
            return Refused(414, "target_too_long");
        std::string_view target(req.target().data(), req.target().size());
        bool keep_alive = body_parser_ ? body_parser_->get().keep_alive() : parser_->get().keep_alive();
        std::string_view body;
        if (body_parser_) body = body_parser_->get().body();
        // The browser build's page: files from memory, answered on the loop.
        if (options_.web && !post && StaticFiles::Serves(target)) {
            return Reply(
                options_.web->Serve(target, req[http::field::accept_encoding], req[http::field::if_none_match]),
                keep_alive);
        }
        // The handler may answer from another thread; until then nothing
        // times the connection out (the handler answers within its own deadline).
        stream_.expires_never();
        auto self = shared_from_this();
        loop_.handler->Handle(HttpRequest{target, peer_, post, body}, [self, keep_alive](HttpReply reply) mutable {
            auto c = std::move(self);
            if (!c) return;
            if (c->loop_.ioc.get_executor().running_in_this_thread()) return c->Reply(std::move(reply), keep_alive);
            auto& ioc = c->loop_.ioc;
            asio::post(ioc, [c = std::move(c), reply = std::move(reply), keep_alive]() mutable {
                c->Reply(std::move(reply), keep_alive);
            });
        });
        loop_.FlushSoon();
    }

    // The reply's header is a Beast message (its fields, Content-Length and
    // Beast's reason phrases); its bytes are the status line and the fields
    // in order, written here. Beast's serializer writes the same bytes but
    // walks its buffer sequence at a cost: bench/server/reads.sh, 1 loop and
    // 1 nginx worker, medians of 8 rounds: 0.81 of nginx through the
    // serializer, 0.87 this way (17.8 against 15.1 µs of CPU per read). The
    // body follows from the reply itself, uncopied, kept until the write is
    // done; header and body go out in one write of two buffers.
    void Reply(HttpReply reply, bool keep_alive) {
        if (!stream_.socket().is_open()) return;
        keep_alive_ = keep_alive;
        reply_ = std::move(reply);
        const std::string& body = reply_.shared_body ? *reply_.shared_body : reply_.body;
        http::response<http::empty_body> res;
        res.result(static_cast<unsigned>(reply_.status));
        res.version(11);
        res.set(http::field::server, "bladewave");
        res.set(http::field::content_type, reply_.content_type);
        res.set(http::field::cache_control, reply_.cache_control);
        for (const auto& [name, value] : reply_.headers) res.set(name, value);
        // HEAD: the same header, Content-Length included, and no body.
        res.content_length(body.size());
        if (reply_.retry_after_seconds > 0) res.set(http::field::retry_after, std::to_string(reply_.retry_after_seconds));
        if (!keep_alive) res.set(http::field::connection, "close");
        else if (http10_) res.set(http::field::connection, "keep-alive");  // HTTP/1.0 closes unless told
        header_ = "HTTP/1.1 ";
        header_ += std::to_string(res.result_int());
        header_ += ' ';
        header_ += res.reason();
        header_ += "\r\n";
        for (const auto& f : res) {
            header_ += f.name_string();
            header_ += ": ";
            header_ += f.value();
            header_ += "\r\n";
        }
        header_ += "\r\n";
        std::string_view sent = head_ ? std::string_view() : std::string_view(body);
        head_ = false;
        stream_.expires_after(std::chrono::seconds(options_.write_timeout_seconds));
        std::array<asio::const_buffer, 2> parts{asio::buffer(header_), asio::buffer(sent.data(), sent.size())};
        asio::async_write(stream_, parts, beast::bind_front_handler(&Connection::OnWrite, shared_from_this()));
    }

    void OnWrite(beast::error_code ec, size_t) {
        reply_ = HttpReply{};
        if (ec) return Close();
        if (!keep_alive_) return Linger();
        Read();
    }

    // After a closing reply: stop sending and read what the client still
    // sends until it closes too (or briefly), so that the reply is not lost
    // to a reset of the connection.
    void Linger() {
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        stream_.expires_after(std::chrono::seconds(1));
        buffer_.clear();
        stream_.async_read_some(buffer_.prepare(4096), [self = shared_from_this()](beast::error_code ec, size_t) {
            if (ec) return self->Close();
            self->Linger();
        });
    }

    void Close() {
        if (!stream_.socket().is_open()) return;
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
        stream_.close();
    }

    Stream stream_;
    std::string peer_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::empty_body>> parser_;
    std::optional<http::request_parser<http::string_body>>
        body_parser_;  // the body path's request, once its header is read
    // The reply being written: what the handler gave, and the message that
    // points into it.
    HttpReply reply_;
    std::string header_;
    std::optional<http::response<http::empty_body>> continue_;  // "100 Continue", while it is written
    bool keep_alive_ = false;
    bool http10_ = false;
    bool head_ = false;
    bool idle_ = false;
    Clock::time_point idle_since_;
    HttpServer& server_;
    HttpServer::Loop& loop_;
    const HttpOptions& options_;
    std::atomic<int>& count_;
    std::list<std::weak_ptr<Connection>>::iterator self_;
    bool registered_ = false;
};

// A connection that cannot be taken: a short 503 with Retry-After, then
// closed the same careful way as a closing reply, all within a second.
class Turnaway : public std::enable_shared_from_this<Turnaway> {
public:
    explicit Turnaway(Socket socket) : stream_(std::move(socket)) {}
    void Start(const std::string& code) {
        res_.result(http::status::service_unavailable);
        res_.version(11);
        res_.set(http::field::server, "bladewave");
        res_.set(http::field::content_type, "application/json");
        res_.set(http::field::cache_control, "no-store");
        res_.set(http::field::retry_after, "1");
        res_.keep_alive(false);
        res_.body() = R"({"success":"fail","code":")" + code + "\"}";
        res_.prepare_payload();
        stream_.expires_after(std::chrono::seconds(1));
        http::async_write(stream_, res_, [self = shared_from_this()](beast::error_code ec, size_t) {
            if (ec) return self->stream_.close();
            beast::error_code ignored;
            self->stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
            self->Drain();
        });
    }

private:
    void Drain() {
        stream_.async_read_some(asio::buffer(sink_), [self = shared_from_this()](beast::error_code ec, size_t) {
            if (ec) return self->stream_.close();
            self->Drain();
        });
    }
    Stream stream_;
    http::response<http::string_body> res_;
    char sink_[1024];
};

// Closes up to `count` of the loop's idle connections, longest idle first.
void ShedIdle(HttpServer::Loop& loop, int count) {
    std::vector<std::pair<Clock::time_point, std::shared_ptr<Connection>>> idle;
    for (auto& weak : loop.connections)
        if (auto c = weak.lock())
            if (auto since = c->IdleSince()) idle.emplace_back(*since, std::move(c));
    size_t n = std::min(idle.size(), static_cast<size_t>(std::max(count, 0)));
    std::partial_sort(idle.begin(), idle.begin() + static_cast<std::ptrdiff_t>(n), idle.end(),
                      [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < n; ++i) idle[i].second->Shed();
}

}  // namespace

HttpServer::HttpServer(const HttpOptions& options, const HandlerFactory& make_handler) : options_(options) {
    if (options_.threads < 1) options_.threads = 1;
    for (int i = 0; i < options_.threads; ++i) {
        auto loop = std::make_unique<Loop>();
        loop->handler = make_handler(i);
        loop->counters = options_.counters;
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
    if (ec)
        throw std::runtime_error("listen: cannot listen on " + options_.host + ":" + std::to_string(options_.port) +
                                 ": " + ec.message());
    port_ = a.local_endpoint().port();
}

HttpServer::~HttpServer() { Stop(); }

void HttpServer::Released(const std::string& address) {
    if (options_.max_connections_per_address <= 0) return;
    std::lock_guard<std::mutex> lock(addresses_lock_);
    auto it = per_address_.find(address);
    if (it != per_address_.end() && --it->second <= 0) per_address_.erase(it);
}

void HttpServer::Accept() {
    Loop& target = *loops_[next_loop_];
    next_loop_ = (next_loop_ + 1) % loops_.size();
    acceptor_->acceptor.async_accept(target.ioc.get_executor(), [this, &target](beast::error_code ec, Socket socket) {
        if (ec == asio::error::operation_aborted || !acceptor_->acceptor.is_open()) return;
        if (ec) {
            // Out of file descriptors or the like: wait a little instead of spinning on the error.
            auto pause = std::make_shared<asio::steady_timer>(loops_[0]->ioc, std::chrono::milliseconds(50));
            pause->async_wait([this, pause](beast::error_code) { Accept(); });
            return;
        }
        beast::error_code ignored;
        auto remote = socket.remote_endpoint(ignored);
        std::string peer = ignored ? std::string() : remote.address().to_string();
        const char* refusal = nullptr;
        int open = connections_.fetch_add(1, std::memory_order_relaxed) + 1;
        if (open > options_.max_connections) {
            refusal = "server_full";
            Count(options_.counters, &ServerCounters::refused_full);
        } else if (options_.max_connections_per_address > 0) {
            std::lock_guard<std::mutex> lock(addresses_lock_);
            int& mine = per_address_[peer];
            if (mine >= options_.max_connections_per_address) {
                refusal = "too_many_connections";
                Count(options_.counters, &ServerCounters::refused_per_address);
            } else {
                ++mine;
            }
        }
        if (refusal) {
            connections_.fetch_sub(1, std::memory_order_relaxed);
            asio::post(target.ioc, [s = std::move(socket), refusal]() mutable {
                std::make_shared<Turnaway>(std::move(s))->Start(refusal);
            });
        } else {
            if (options_.counters) options_.counters->open_connections.fetch_add(1, std::memory_order_relaxed);
            socket.set_option(tcp::no_delay(true), ignored);
            asio::post(target.ioc, [this, &target, s = std::move(socket), peer = std::move(peer)]() mutable {
                std::make_shared<Connection>(std::move(s), std::move(peer), *this, target, options_, connections_)
                    ->Start();
            });
            // Near full: every loop closes its share of idle keep-alive connections.
            int high = static_cast<int>(int64_t{options_.max_connections} * options_.shed_idle_percent / 100);
            if (open > high && !shedding_.exchange(true)) {
                int share = (open - high) / static_cast<int>(loops_.size()) + 1;
                auto left = std::make_shared<std::atomic<int>>(static_cast<int>(loops_.size()));
                for (auto& loop : loops_)
                    asio::post(loop->ioc, [this, l = loop.get(), share, left] {
                        ShedIdle(*l, share);
                        if (left->fetch_sub(1) == 1) shedding_ = false;
                    });
            }
        }
        Accept();
    });
}

void HttpServer::Start() {
    if (started_) return;
    started_ = true;
    asio::post(loops_[0]->ioc, [this] { Accept(); });
    for (auto& loop : loops_) {
        threads_.emplace_back([l = loop.get()] {
            // Named, so that top -H and perf tell the loops from the storage threads.
            pthread_setname_np(pthread_self(), "bw-loop");
            l->ioc.run();
        });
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
