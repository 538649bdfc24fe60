#pragma once
#include <memory>
#include <string>
#include <string_view>

namespace server {

struct HttpReply {
    int status = 200;
    std::string body;
    const char* content_type = "application/json";
    // The page's files (StaticFiles): how the browser may cache them, more
    // header lines ("Name: value\r\n" each), and a body shared with the
    // file cache instead of `body`.
    const char* cache_control = "no-store";
    std::string headers{};
    std::shared_ptr<const std::string> shared_body{};
};

// What the HTTP layer asks of the game: one reply per request. Each event
// loop owns one handler and calls it from its own thread only.
class RequestHandler {
public:
    virtual ~RequestHandler() = default;
    // A whole GET request, by its target (path and query).
    virtual HttpReply Handle(std::string_view target) = 0;
    // A request that the HTTP layer refused before it reached the game
    // (too large, malformed, wrong method): the reply that carries `code`.
    virtual HttpReply Refuse(int status, std::string_view code) = 0;
};

}  // namespace server
