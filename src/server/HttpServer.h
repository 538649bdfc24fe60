#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "server/RequestHandler.h"
#include "server/StaticFiles.h"

namespace server {

struct ServerCounters;

struct HttpOptions {
    std::string host = "127.0.0.1";
    uint16_t port = 8640;  // 0: any free port (see Port())
    int threads = 1;
    int max_connections = 10000;
    int max_connections_per_address = 1024;  // 0: no cap
    // Above this share of max_connections, the idle keep-alive connections
    // (those that wait for their next request) are closed, longest idle first.
    int shed_idle_percent = 90;
    int max_request_bytes = 8192;
    int max_target_bytes = 2048;
    // The one path that takes a body, by POST (a won battle's record), and
    // its largest body; a larger one is refused 413 with `body_too_large_code`.
    // Empty: no path takes one.
    std::string body_path;
    int max_body_bytes = 0;
    std::string body_too_large_code = "body_too_large";
    int read_timeout_seconds = 15;
    int write_timeout_seconds = 15;
    ServerCounters* counters = nullptr;  // where the connection counts go; may be null
    // The browser build's page, served beside the game's endpoints (none: off).
    std::shared_ptr<const StaticFiles> web;
};

// An HTTP/1.1 server with one event loop per thread. One acceptor hands the
// connections to the loops in turn; each connection stays on its loop and
// is served there by that loop's handler, with keep-alive. Requests larger
// than the limits are refused; a client that does not send a whole request
// within the read time-out is dropped. Message framing follows RFC 9112:
// requests carry no body, so any Transfer-Encoding, a body, obsolete line
// folding or a missing Host on HTTP/1.1 is refused with 400 and the
// connection closes. HEAD is answered as GET without the body. The one
// exception is a POST to the body path: its body, by Content-Length or
// chunked, up to its limit.
//
// A new connection over the global or its address's cap gets a short 503
// with Retry-After and is closed; near the global cap, idle keep-alive
// connections are closed first to make room.
class HttpServer {
public:
    using HandlerFactory = std::function<std::unique_ptr<RequestHandler>(int loop)>;

    // Binds the address at once; throws std::runtime_error when it cannot.
    HttpServer(const HttpOptions& options, const HandlerFactory& make_handler);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    uint16_t Port() const { return port_; }
    void Start();
    // Stops accepting, drops the connections and joins the loops.
    void Stop();

    struct Loop;
    // Called by a connection when it ends, from its loop.
    void Released(const std::string& address);

private:
    void Accept();

    HttpOptions options_;
    uint16_t port_ = 0;
    // Before the loops: their connections count down on destruction.
    std::atomic<int> connections_{0};
    std::mutex addresses_lock_;
    std::unordered_map<std::string, int> per_address_;
    std::atomic<bool> shedding_{false};
    std::vector<std::unique_ptr<Loop>> loops_;
    std::vector<std::thread> threads_;
    struct Acceptor;
    std::unique_ptr<Acceptor> acceptor_;
    size_t next_loop_ = 0;
    bool started_ = false;
};

}  // namespace server
