/*
 * Answers HTTP requests over real loopback sockets, with one accept thread and one further thread
 * for each connection. Each connection carries a single exchange: the request is read and parsed,
 * recorded, passed to the handler, then answered, delayed or dropped. The mutex guards the
 * recorded requests and the list of connection threads, but the handler runs outside it, possibly
 * on several threads at once. The waits for incoming data last at most 20 ms, so that a stop is
 * noticed soon.
 */
#include "TestHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <stdexcept>

namespace {
int BoundSocket(int& port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port. getsockname below reads back which one it chose, in
    // network byte order.
    address.sin_port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) throw std::runtime_error("bind");
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

const char* Reason(int status) {
    switch (status) {
        case 200: return "OK";
        case 400: return "Bad Request";
        case 404: return "Not Found";
        case 500: return "Internal Server Error";
        case 503: return "Service Unavailable";
        default: return "Status";
    }
}
}  // namespace

TestHttpServer::TestHttpServer(Handler handler) : handler_(std::move(handler)) {
    listenFd_ = BoundSocket(port_);
    if (listen(listenFd_, 64) != 0) throw std::runtime_error("listen");
    // The thread starts last because AcceptLoop reads listenFd_ at once. A client may connect
    // before the loop runs, since the listening socket already queues connections.
    acceptThread_ = std::thread([this] { AcceptLoop(); });
}

TestHttpServer::~TestHttpServer() {
    {
        // stop_ is atomic, yet it is set under the mutex: otherwise the notification could fall
        // between a delayed reply's check of stop_ and its sleep, and the destructor would wait
        // out the whole delay.
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    stopped_.notify_all();
    // Only the accept thread adds to connections_, so once it has ended the list can be walked
    // without the lock and the listening socket is no longer polled.
    acceptThread_.join();
    close(listenFd_);
    for (auto& t : connections_) t.join();
}

std::vector<TestHttpServer::Request> TestHttpServer::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

size_t TestHttpServer::RequestCount() const {
    std::lock_guard lock(mutex_);
    return requests_.size();
}

void TestHttpServer::AcceptLoop() {
    while (!stop_) {
        pollfd p{listenFd_, POLLIN, 0};
        if (poll(&p, 1, 20) <= 0) continue;
        int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        std::lock_guard lock(mutex_);
        connections_.emplace_back([this, fd] { Serve(fd); });
    }
}

void TestHttpServer::Serve(int fd) {
    // Read until the end of the headers, then the body by Content-Length.
    std::string data;
    char buffer[4096];
    size_t headerEnd = std::string::npos;
    size_t contentLength = 0;
    for (;;) {
        if (headerEnd != std::string::npos && data.size() >= headerEnd + 4 + contentLength) break;
        pollfd p{fd, POLLIN, 0};
        if (stop_) break;
        if (poll(&p, 1, 20) <= 0) continue;
        ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        data.append(buffer, static_cast<size_t>(n));
        if (headerEnd == std::string::npos) {
            // The search covers all data so far, so an end mark split between two reads is still
            // found.
            headerEnd = data.find("\r\n\r\n");
            if (headerEnd != std::string::npos) {
                std::string head = data.substr(0, headerEnd);
                for (auto& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                // The leading line break ties the match to the start of a header line. The pattern
                // is 17 characters long, hence at + 17, and stoul skips the space before the
                // number.
                size_t at = head.find("\r\ncontent-length:");
                if (at != std::string::npos) contentLength = std::stoul(head.substr(at + 17));
            }
        }
    }
    if (headerEnd == std::string::npos) {
        close(fd);
        return;
    }

    Request request;
    size_t lineEnd = data.find("\r\n");
    std::string line = data.substr(0, lineEnd);
    // The target lies between the first and the last space: "GET /a?b=1 HTTP/1.1" has them at 3
    // and 10, which gives 6 characters from position 4.
    size_t sp1 = line.find(' '), sp2 = line.rfind(' ');
    request.method = line.substr(0, sp1);
    request.target = line.substr(sp1 + 1, sp2 - sp1 - 1);
    size_t q = request.target.find('?');
    request.path = request.target.substr(0, q);
    request.query = q == std::string::npos ? "" : request.target.substr(q + 1);
    size_t pos = lineEnd + 2;
    while (pos < headerEnd) {
        size_t end = data.find("\r\n", pos);
        std::string header = data.substr(pos, end - pos);
        size_t colon = header.find(':');
        if (colon != std::string::npos) {
            std::string name = header.substr(0, colon);
            for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            size_t v = colon + 1;
            while (v < header.size() && header[v] == ' ') ++v;
            // A repeated header name keeps its last value.
            request.headers[name] = header.substr(v);
        }
        pos = end + 2;
    }
    request.body = data.substr(headerEnd + 4, contentLength);
    {
        // Recorded before the handler runs, so a dropped or delayed request counts too. The lock
        // ends with this block, which lets the handler call Requests() or RequestCount() without a
        // deadlock.
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
    }

    Reply reply = handler_(request);
    if (reply.delayMs > 0) {
        std::unique_lock lock(mutex_);
        stopped_.wait_for(lock, std::chrono::milliseconds(reply.delayMs), [this] { return stop_.load(); });
    }
    if (!reply.drop && !stop_) {
        std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " + Reason(reply.status) + "\r\n";
        out += "Content-Type: " + reply.contentType + "\r\n";
        out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
        out += "Connection: close\r\n\r\n";
        out += reply.body;
        size_t sent = 0;
        while (sent < out.size()) {
            // MSG_NOSIGNAL turns a client that has gone away into an error return instead of a
            // SIGPIPE that would end the test process. send may take only part of the text, hence
            // the loop.
            ssize_t n = send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += static_cast<size_t>(n);
        }
    }
    close(fd);
}

RefusingPort::RefusingPort() { fd_ = BoundSocket(port_); }
RefusingPort::~RefusingPort() { close(fd_); }
