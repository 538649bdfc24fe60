#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A small HTTP/1.1 server on 127.0.0.1 and a port of the system's choosing,
// for the client's tests: each request goes to a handler that says what to
// answer, how late, or whether to drop the connection unanswered.
class TestHttpServer {
public:
    struct Request {
        std::string method;
        std::string target;  // path and query, as sent
        std::string path;
        std::string query;
        std::map<std::string, std::string> headers;  // names in lower case
        std::string body;
    };
    struct Reply {
        int status = 200;
        std::string body;
        std::string contentType = "application/json";
        int delayMs = 0;    // wait this long before answering
        bool drop = false;  // close the connection without a reply
    };
    using Handler = std::function<Reply(const Request&)>;

    explicit TestHttpServer(Handler handler);
    ~TestHttpServer();

    int Port() const { return port_; }
    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
    std::vector<Request> Requests() const;
    size_t RequestCount() const;

private:
    void AcceptLoop();
    void Serve(int fd);

    Handler handler_;
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread acceptThread_;
    mutable std::mutex mutex_;
    std::condition_variable stopped_;
    std::vector<std::thread> connections_;
    std::vector<Request> requests_;
};

// A port on 127.0.0.1 that refuses connections: bound, never listening.
class RefusingPort {
public:
    RefusingPort();
    ~RefusingPort();
    int Port() const { return port_; }
    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

private:
    int fd_ = -1;
    int port_ = 0;
};
