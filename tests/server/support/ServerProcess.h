#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

// bladewave-server as a child process on an ephemeral port of 127.0.0.1.
class ServerProcess {
public:
    // Starts the binary with `args` (plus --listen 127.0.0.1:0) and waits for
    // its "listening on" line. Throws std::runtime_error when it does not come.
    explicit ServerProcess(const std::vector<std::string>& args);
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    uint16_t Port() const { return port_; }
    // Sends the signal and waits for the process to end; returns its wait status.
    int Signal(int sig);

private:
    pid_t pid_ = -1;
    uint16_t port_ = 0;
};
