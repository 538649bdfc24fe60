/*
 * Runs the server binary as a child process and learns its port from the first line on its stdout,
 * read through a pipe. Signal both ends and reaps the child, and the destructor calls it with
 * SIGKILL if that has not happened yet.
 */
#include "ServerProcess.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

ServerProcess::ServerProcess(const std::vector<std::string>& args) {
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe failed");
    std::vector<std::string> all = {BW_SERVER_BINARY, "--listen", "127.0.0.1:0"};
    all.insert(all.end(), args.begin(), args.end());
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only when execv fails; _exit skips the exit handlers inherited from the test
        // process.
        _exit(127);
    }
    // If the parent kept this write end, a dead child would not show as end of file and the loop
    // would wait out its 20 seconds.
    close(out[1]);
    std::string text;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (text.find('\n') == std::string::npos) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{out[0], POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
        char buf[256];
        ssize_t n = read(out[0], buf, sizeof buf);
        if (n <= 0) break;
        text.append(buf, static_cast<size_t>(n));
    }
    close(out[0]);
    size_t colon = text.rfind(':');
    if (text.rfind("listening on ", 0) != 0 || colon == std::string::npos) {
        // The destructor does not run when the constructor throws, so the child is reaped here.
        Signal(SIGKILL);
        throw std::runtime_error("the server did not start: " + text);
    }
    // For a line ending in :4711 this parses the text after the last colon; stoi stops at the
    // newline.
    port_ = static_cast<uint16_t>(std::stoi(text.substr(colon + 1)));
}

ServerProcess::~ServerProcess() {
    if (pid_ > 0) Signal(SIGKILL);
}

// waitpid blocks, so sig must be one that ends the child. Clearing pid_ makes later calls return 0
// without signalling a reused pid.
int ServerProcess::Signal(int sig) {
    if (pid_ <= 0) return 0;
    kill(pid_, sig);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
}
