#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "server/RequestHandler.h"
#include "server/StaticFiles.h"

namespace server {

struct HttpOptions {
    std::string host = "127.0.0.1";
    uint16_t port = 8640;  // 0: any free port (see Port())
    int threads = 1;
    int max_connections = 10000;
    int max_request_bytes = 8192;
    int max_target_bytes = 2048;
    int read_timeout_seconds = 15;
    int write_timeout_seconds = 15;
    // The browser build's page, served beside the game's endpoints (none: off).
    std::shared_ptr<const StaticFiles> web;
};

// An HTTP/1.1 server with one event loop per thread. One acceptor hands the
// connections to the loops in turn; each connection stays on its loop and
// is served there by that loop's handler, with keep-alive. Requests larger
// than the limits are refused; a client that does not send a whole request
// within the read time-out is dropped.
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

private:
    void Accept();

    HttpOptions options_;
    uint16_t port_ = 0;
    std::atomic<int> connections_{0};  // before the loops: their connections count down on destruction
    std::vector<std::unique_ptr<Loop>> loops_;
    std::vector<std::thread> threads_;
    struct Acceptor;
    std::unique_ptr<Acceptor> acceptor_;
    size_t next_loop_ = 0;
    bool started_ = false;
};

}  // namespace server
