#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

struct HttpResult {
    int status = 0;  // 0: no reply (the connection failed or was closed)
    std::string body;
    nlohmann::json json;  // the body parsed, or discarded when it is not JSON
};

// A keep-alive HTTP/1.1 client to 127.0.0.1 for the tests. Get() reconnects
// when the server closed the connection since the last request.
class HttpClient {
public:
    explicit HttpClient(uint16_t port);
    ~HttpClient();
    HttpResult Get(const std::string& target);
    // How many connections this client has opened so far.
    int Connects() const { return connects_; }

    // Sends raw bytes on a fresh connection and returns all that comes back
    // until the server closes it or `timeout_ms` passes.
    static std::string Raw(uint16_t port, const std::string& bytes, int timeout_ms = 3000);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int connects_ = 0;
};

// The query of a request with credentials: uid=…&session=…&time=… and, when
// `extra` is not empty, "&" + extra.
std::string Credentials(const nlohmann::json& login, const std::string& extra = "");
