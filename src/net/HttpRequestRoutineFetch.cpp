// HttpRequestRoutine in the browser: the same two steps, carried by the
// browser's fetch (Emscripten's Fetch API) instead of libcurl. The time-out,
// the callback and the logged error texts are those of the desktop build.
#include <emscripten/emscripten.h>
#include <emscripten/fetch.h>

#include <cstring>

#include "engine/core/Log.h"
#include "net/DownloadHanlderType.h"
#include "net/HttpNetMgr.h"
#include "net/HttpRequestRoutine.h"

namespace {
// libcurl's codes and texts for the ends a browser can tell apart.
constexpr int kOk = 0;
constexpr int kCouldntConnect = 7;
constexpr int kTimedOut = 28;
// Shared by all routines, so the numbers give the order in which the fetches ended. It starts at
// 1, which leaves 0 for a fetch that has not ended.
unsigned long nextOrder = 1;

// Gives the host and port for the connection error text: "localhost:8080/a" becomes "localhost
// port 8080". Without a port in the URL it takes 443 for https and 80 otherwise.
std::string HostPortOf(const std::string& url) {
    size_t start = url.find("://");
    start = start == std::string::npos ? 0 : start + 3;
    size_t end = url.find_first_of("/?#", start);
    std::string host = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    size_t colon = host.rfind(':');
    std::string port = url.starts_with("https") ? "443" : "80";
    // A "]" after the last colon means the colon is part of a bracketed IPv6 address and not the
    // start of a port.
    if (colon != std::string::npos && host.find(']', colon) == std::string::npos) {
        port = host.substr(colon + 1);
        host = host.substr(0, colon);
    }
    return host + " port " + port;
}
}  // namespace

// Handles both success and failure of a fetch. It only records the outcome in the routine; logging
// and the callback wait for Finish, so no game code runs from inside the browser's event.
void HttpRoutineFetchEnded(emscripten_fetch_t* fetch) {
    auto* self = static_cast<HttpRequestRoutine*>(fetch->userData);
    if (!self || self->fetchResult_ >= 0) return;  // dropped, or ended already
    double elapsed = emscripten_get_now() - self->startedMs_;
    self->status_ = fetch->status;
    // Copied, because the fetch's own buffer goes away when Finish closes it.
    if (fetch->data && fetch->numBytes > 0) self->body_.assign(fetch->data, static_cast<size_t>(fetch->numBytes));
    // A status of 0 or -1 means that no HTTP reply came. Any real status, 404 included, counts as
    // a completed transfer, and Finish judges the number.
    if (fetch->status != 0 && fetch->status != static_cast<unsigned short>(-1)) {
        self->statusLine_ = "HTTP/1.1 " + std::to_string(fetch->status);
        if (fetch->statusText[0] != '\0') self->statusLine_ += std::string(" ") + fetch->statusText;
        self->fetchResult_ = kOk;
    } else if (elapsed + 50 >= self->timeoutMs_) {
        // The browser says as little about a time-out as about a refusal: the clock tells them apart.
        std::snprintf(self->errorText_, sizeof self->errorText_,
                      "Operation timed out after %.0f milliseconds with %zu bytes received", elapsed,
                      self->body_.size());
        self->fetchResult_ = kTimedOut;
    } else {
        std::snprintf(self->errorText_, sizeof self->errorText_, "Failed to connect to %s after %.0f ms",
                      HostPortOf(self->requestUrl_).c_str(), elapsed);
        self->fetchResult_ = kCouldntConnect;
    }
    self->fetchOrder_ = nextOrder++;
}

HttpRequestRoutine::HttpRequestRoutine(std::string url_, HttpParams param_, MethodType methodType_,
                                       HttpCallback callback_, std::string dateType_)
    : methodType(methodType_),
      url(std::move(url_)),
      param(std::move(param_)),
      dateType(std::move(dateType_)),
      callback(std::move(callback_)) {}

// Finish clears `fetch_` after closing it, so only a fetch that was never finished is closed here.
HttpRequestRoutine::~HttpRequestRoutine() {
    if (fetch_) {
        fetch_->userData = nullptr;  // closing an open fetch reports its end: nobody is left to hear it
        emscripten_fetch_close(fetch_);
    }
}

void HttpRequestRoutine::SetBinaryBody(std::string bytes, std::string contentType) {
    binary_ = true;
    binaryBody_ = std::move(bytes);
    binaryType_ = std::move(contentType);
}

std::string HttpRequestRoutine::LoggedUrl() const {
    return HttpNetMgr::Redact(requestUrl_.empty() ? url : requestUrl_);
}

// The multi handle is ignored, since the browser drives the transfer itself. After a false return
// the position is Finished or was already past NotStarted, and this call leads to no callback.
bool HttpRequestRoutine::Start(CURLM*, double timeoutSeconds) {
    if (position_ != Position::NotStarted) return false;
    if (methodType != MethodType::GET && methodType != MethodType::POST) {
        position_ = Position::Finished;
        return false;
    }
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    contentType_ = "application/x-www-form-urlencoded";
    if (methodType == MethodType::POST && binary_) {
        requestUrl_ = HttpNetMgr::CreateGetData(url, param);
        contentType_ = binaryType_;
        // The fetch reads the body from the caller's memory and does not copy it at the start. The
        // bytes therefore live in a member, which must stay unchanged until the fetch has ended.
        postData_ = binaryBody_;
        std::strcpy(attr.requestMethod, "POST");
        attr.requestData = postData_.data();
        attr.requestDataSize = postData_.size();
    } else if (methodType == MethodType::POST) {
        requestUrl_ = url;
        HttpFormBody form = HttpNetMgr::CreatePostData(param);
        if (form.multipart) contentType_ = form.contentType;
        // Moved into the member for the same reason: `form` is gone at the end of this block.
        postData_ = std::move(form.data);
        std::strcpy(attr.requestMethod, "POST");
        attr.requestData = postData_.data();
        attr.requestDataSize = postData_.size();
    } else {
        requestUrl_ = HttpNetMgr::CreateGetData(url, param);
        std::strcpy(attr.requestMethod, "GET");
    }
    // Names and values alternate, and the null pointer ends the list.
    const char* headers[] = {"Content-Type", contentType_.c_str(), nullptr};
    attr.requestHeaders = headers;
    // Asks for the whole reply in memory; without it the end handler would find no body in `data`.
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.timeoutMSecs = static_cast<unsigned long>(timeoutSeconds * 1000);
    // Both ends go to the same function, which tells them apart by status and elapsed time.
    attr.onsuccess = HttpRoutineFetchEnded;
    attr.onerror = HttpRoutineFetchEnded;
    attr.userData = this;
    // The limit and the start time are set before the fetch begins, because the end handler works
    // out the elapsed time from them.
    timeoutMs_ = timeoutSeconds * 1000;
    startedMs_ = emscripten_get_now();
    position_ = Position::Waiting;
    fetch_ = emscripten_fetch(&attr, requestUrl_.c_str());
    if (!fetch_) {
        // Undoes the Waiting set above, so a later Finish returns at once.
        position_ = Position::Finished;
        engine::Log("Request Error: cannot start the transfer (" + LoggedUrl() + ")");
        return false;
    }
    return true;
}

// There is no multi handle to leave here. The fetch is released by Finish or by the destructor.
void HttpRequestRoutine::Detach() {}

void HttpRequestRoutine::Finish(int result) {
    if (position_ != Position::Waiting) return;
    position_ = Position::Finished;

    std::string error;
    // The general text comes first and the detail noted by the end handler follows, as in "Timeout
    // was reached: Operation timed out after ...".
    if (result == kTimedOut) error = "Timeout was reached";
    else if (result == kCouldntConnect) error = "Couldn't connect to server";
    else if (result != kOk) error = "Failure when receiving data from the peer";
    if (!error.empty() && errorText_[0] != '\0') error += ": " + std::string(errorText_);
    // The status is looked at only when the transfer itself went well, so at most one error is
    // logged.
    if (error.empty() && status_ >= 400) error = statusLine_.empty() ? "HTTP " + std::to_string(status_) : statusLine_;
    if (!error.empty()) engine::Log(HttpNetMgr::Redact("Request Error: " + error + " (" + LoggedUrl() + ")"));
    if (fetch_) {
        // Closed before the callback runs, because the callback may destroy this routine. The body
        // is already in `body_`, and the null pointer keeps the destructor from closing the fetch
        // again.
        emscripten_fetch_close(fetch_);
        fetch_ = nullptr;
    }

    // Held in a local variable, so the function being run stays alive even if this routine is
    // deleted during the call. No member may be touched after `done` has been called.
    HttpCallback done = std::move(callback);
    callback = nullptr;
    if (!done) return;
    if (dateType == DownloadHanlderType::kHttpTEXT) {
        done(HttpBody(std::move(body_)));
    } else if (dateType == DownloadHanlderType::kHttpBYTE) {
        done(HttpBody(std::vector<uint8_t>(body_.begin(), body_.end())));
    }
}
