/*
 * Drives HTTP requests through one libcurl multi handle. Start hands a routine that handle and
 * keeps it only if its own start succeeds. Poll advances the transfers, moves the completed
 * routines out of the list, then finishes them.
 */
#include "net/HttpRoutineRunner.h"

#include <curl/curl.h>

#include <mutex>
#include <utility>

#include "engine/core/Log.h"

namespace {
void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}
}  // namespace

HttpRoutineRunner::HttpRoutineRunner() {
    InitCurlOnce();
    multi_ = curl_multi_init();
}

HttpRoutineRunner::~HttpRoutineRunner() {
    *alive_ = false;
    routines_.clear();  // each routine leaves the multi handle as it goes
    if (multi_) curl_multi_cleanup(multi_);
}

void HttpRoutineRunner::SetTimeoutSeconds(double seconds) {
    // NaN fails both comparisons, so it restores the default just as 0, -5 or 1e6 do.
    timeoutSeconds_ = (seconds > 0 && seconds < 1e6) ? seconds : kDefaultTimeoutSeconds;
}

void HttpRoutineRunner::Start(std::unique_ptr<HttpRequestRoutine> routine) {
    if (!routine || !multi_) return;
    // A routine that fails to start is destroyed on return, and Finish is not called for it.
    if (!routine->Start(multi_, timeoutSeconds_)) return;
    routines_.push_back(std::move(routine));
    int running = 0;
    curl_multi_perform(multi_, &running);
}

void HttpRoutineRunner::Poll() {
    if (!multi_ || routines_.empty()) return;
    int running = 0;
    curl_multi_perform(multi_, &running);

    std::vector<std::pair<std::unique_ptr<HttpRequestRoutine>, CURLcode>> finished;
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        for (size_t i = 0; i < routines_.size(); ++i) {
            if (routines_[i]->Handle() == message->easy_handle) {
                // Copied before Detach, because libcurl may invalidate the message once its easy
                // handle leaves the multi handle.
                CURLcode result = message->data.result;
                routines_[i]->Detach();
                finished.emplace_back(std::move(routines_[i]), result);
                routines_.erase(routines_.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        }
    }
    // Callbacks run after the bookkeeping, so that they may start requests.
    std::shared_ptr<bool> alive = alive_;
    // The loop relies on locals alone: both `finished` and the copied flag outlive a runner that a
    // callback deletes.
    for (auto& [routine, result] : finished) {
        if (!*alive) break;  // a callback destroyed this runner: the rest are dropped
        routine->Finish(result);
    }
}

void HttpRoutineRunner::Wait(int maxMilliseconds) {
    if (!multi_) return;
    curl_multi_poll(multi_, nullptr, 0, maxMilliseconds, nullptr);
}
