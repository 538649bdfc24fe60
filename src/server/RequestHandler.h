#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace server {

struct HttpReply {
    int status = 200;
    std::string body;
    const char* content_type = "application/json";
    // The page's files (StaticFiles): how the browser may cache them, more
    // header fields (name, value), and a body shared with the file cache
    // instead of `body`.
    const char* cache_control = "no-store";
    std::vector<std::pair<std::string, std::string>> headers{};
    std::shared_ptr<const std::string> shared_body{};
    int retry_after_seconds = 0;  // > 0: a Retry-After field (limits, a full server, a busy database)
};

// One request as the HTTP layer hands it to the game.
struct HttpRequest {
    std::string_view target;  // path and query
    std::string_view peer;    // the client's address
    bool post = false;        // a POST (only the body path takes one); else GET or HEAD
    std::string_view body{};  // a POST's body
};

// What the HTTP layer asks of the game: one reply per request. Each event
// loop owns one handler and calls it from its own thread only.
class RequestHandler {
public:
    // Takes the reply; may be called at once or later from another thread,
    // exactly once.
    using Answer = std::function<void(HttpReply)>;

    virtual ~RequestHandler() = default;
    // A whole GET (or HEAD) request, or a POST to the body path with its
    // body. The handler may answer later: the connection waits for it
    // without blocking the loop. It may also hold the request's work back
    // until Flush.
    virtual void Handle(const HttpRequest& request, Answer answer) = 0;
    // Called by the loop once the requests that were ready together have
    // been handled: work held back goes on its way now, in one go.
    virtual void Flush() {}
    // A request that the HTTP layer refused before it reached the game
    // (too large, malformed, wrong method): the reply that carries `code`.
    virtual HttpReply Refuse(int status, std::string_view code) = 0;
};

}  // namespace server
