#pragma once
#include <cstddef>
#include <memory>
#include <vector>

#include "net/HttpRequestRoutine.h"

// Carries the requests of one long-lived owner (the server component) over
// libcurl's multi interface. Nothing here blocks: Start sends at once, Poll
// (once a frame) moves every transfer on and runs the second step, and with
// it the callback, of each one that has finished. Requests still in flight
// when the runner is destroyed are dropped without a callback.
class HttpRoutineRunner {
public:
    static constexpr double kDefaultTimeoutSeconds = 10;

    HttpRoutineRunner();
    ~HttpRoutineRunner();
    HttpRoutineRunner(const HttpRoutineRunner&) = delete;
    HttpRoutineRunner& operator=(const HttpRoutineRunner&) = delete;

    // The longest a request may take, connection included. A value that is
    // not a positive number restores the default.
    void SetTimeoutSeconds(double seconds);
    double TimeoutSeconds() const { return timeoutSeconds_; }

    // Runs the routine's first step at once; its second step comes in a later Poll.
    void Start(std::unique_ptr<HttpRequestRoutine> routine);
    // Advances every transfer; finished ones call back here, in the order they finished.
    void Poll();
    // Sleeps until some transfer has news or `maxMilliseconds` pass. For tools
    // and tests that have no frame loop; the game never calls it.
    void Wait(int maxMilliseconds);

    size_t InFlight() const { return routines_.size(); }

private:
    [[maybe_unused]] CURLM* multi_ = nullptr;  // the browser's build has none
    double timeoutSeconds_ = kDefaultTimeoutSeconds;
    std::vector<std::unique_ptr<HttpRequestRoutine>> routines_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
