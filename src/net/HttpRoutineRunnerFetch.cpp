// HttpRoutineRunner in the browser: the fetches run in the browser between
// frames; Poll hands the ended ones to their second step, in the order they
// ended, exactly as the libcurl runner does.
#include <algorithm>
#include <utility>

#include "net/HttpRoutineRunner.h"

HttpRoutineRunner::HttpRoutineRunner() = default;

HttpRoutineRunner::~HttpRoutineRunner() {
    *alive_ = false;
    routines_.clear();
}

void HttpRoutineRunner::SetTimeoutSeconds(double seconds) {
    timeoutSeconds_ = (seconds > 0 && seconds < 1e6) ? seconds : kDefaultTimeoutSeconds;
}

void HttpRoutineRunner::Start(std::unique_ptr<HttpRequestRoutine> routine) {
    if (!routine) return;
    if (!routine->Start(nullptr, timeoutSeconds_)) return;
    routines_.push_back(std::move(routine));
}

void HttpRoutineRunner::Poll() {
    std::vector<std::unique_ptr<HttpRequestRoutine>> finished;
    for (size_t i = 0; i < routines_.size();) {
        if (routines_[i]->FetchEnded()) {
            finished.push_back(std::move(routines_[i]));
            routines_.erase(routines_.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    std::sort(finished.begin(), finished.end(),
              [](const auto& a, const auto& b) { return a->FetchOrder() < b->FetchOrder(); });
    std::shared_ptr<bool> alive = alive_;
    for (auto& routine : finished) {
        if (!*alive) break;  // a callback destroyed this runner: the rest are dropped
        routine->Finish(routine->FetchResult());
    }
}

// The browser's thread must never block; the game never calls this.
void HttpRoutineRunner::Wait(int) {}
