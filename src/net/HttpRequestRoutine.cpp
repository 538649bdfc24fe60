/*
 * Carries one request over libcurl's multi interface. Start builds the URL, body and headers, then
 * adds the easy handle to the runner's multi handle. While the transfer runs, libcurl calls the
 * two free functions, which collect the body and the status line in the routine. Finish then takes
 * the handle off, logs an error if there was one and passes the body on. The position only moves
 * forward, so a second Start or Finish does nothing.
 */
#include "net/HttpRequestRoutine.h"

#include <curl/curl.h>

#include "engine/core/Log.h"
#include "net/DownloadHanlderType.h"
#include "net/HttpNetMgr.h"

// May be called many times for one reply, so it appends. Returning any other number than the bytes
// received would make libcurl abort the transfer.
size_t HttpRoutineWriteBody(char* data, size_t size, size_t count, void* self) {
    static_cast<HttpRequestRoutine*>(self)->body_.append(data, size * count);
    return size * count;
}

// libcurl passes one header line per call, not zero-terminated, hence the view with an explicit
// length.
size_t HttpRoutineWriteHeader(char* data, size_t size, size_t count, void* self) {
    auto* routine = static_cast<HttpRequestRoutine*>(self);
    std::string_view line(data, size * count);
    // Keep the last status line (after a 100 Continue comes the real one).
    if (line.starts_with("HTTP/")) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
        routine->statusLine_ = std::string(line);
    }
    return size * count;
}

HttpRequestRoutine::HttpRequestRoutine(std::string url_, HttpParams param_, MethodType methodType_,
                                       HttpCallback callback_, std::string dateType_)
    : methodType(methodType_),
      url(std::move(url_)),
      param(std::move(param_)),
      dateType(std::move(dateType_)),
      callback(std::move(callback_)) {}

// A routine dropped in mid-transfer must leave the multi handle before its easy handle is freed.
// The header list goes last, because libcurl uses it without copying it.
HttpRequestRoutine::~HttpRequestRoutine() {
    if (easy_) {
        if (multi_) curl_multi_remove_handle(multi_, easy_);
        curl_easy_cleanup(easy_);
    }
    if (headers_) curl_slist_free_all(headers_);
}

void HttpRequestRoutine::SetBinaryBody(std::string bytes, std::string contentType) {
    binary_ = true;
    binaryBody_ = std::move(bytes);
    binaryType_ = std::move(contentType);
}

// Before Start has built the request URL, the plain `url` stands in for it.
std::string HttpRequestRoutine::LoggedUrl() const {
    return HttpNetMgr::Redact(requestUrl_.empty() ? url : requestUrl_);
}

bool HttpRequestRoutine::Start(CURLM* multi, double timeoutSeconds) {
    if (position_ != Position::NotStarted) return false;
    if (methodType != MethodType::GET && methodType != MethodType::POST) {
        // Marked finished although nothing ran, so that neither Start nor Finish can act on it
        // later.
        position_ = Position::Finished;
        return false;
    }
    easy_ = curl_easy_init();
    if (!easy_) {
        position_ = Position::Finished;
        engine::Log("Request Error: cannot create a transfer (" + LoggedUrl() + ")");
        return false;
    }

    std::string contentType = "application/x-www-form-urlencoded";
    if (methodType == MethodType::POST && binary_) {
        requestUrl_ = HttpNetMgr::CreateGetData(url, param);
        contentType = binaryType_;
        curl_easy_setopt(easy_, CURLOPT_POST, 1L);
        // The size first: the bytes may hold zeros.
        curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(binaryBody_.size()));
        curl_easy_setopt(easy_, CURLOPT_COPYPOSTFIELDS, binaryBody_.data());
    } else if (methodType == MethodType::POST) {
        requestUrl_ = url;
        // `form` ends with this block, so the body is handed over with the copying option. The
        // size has to be set before it here as well.
        HttpFormBody form = HttpNetMgr::CreatePostData(param);
        // A multipart body is unreadable without its boundary, so it keeps
        // its own content type; every other request is sent as urlencoded.
        if (form.multipart) contentType = form.contentType;
        curl_easy_setopt(easy_, CURLOPT_POST, 1L);
        curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(form.data.size()));
        curl_easy_setopt(easy_, CURLOPT_COPYPOSTFIELDS, form.data.c_str());
    } else {
        requestUrl_ = HttpNetMgr::CreateGetData(url, param);
        curl_easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
    }
    headers_ = curl_slist_append(headers_, ("Content-Type: " + contentType).c_str());
    // An empty "Expect:" keeps libcurl from sending "Expect: 100-continue" and waiting for the
    // answer before it uploads a larger body.
    headers_ = curl_slist_append(headers_, "Expect:");

    curl_easy_setopt(easy_, CURLOPT_URL, requestUrl_.c_str());
    curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers_);
    curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    // libcurl takes whole milliseconds: 7.5 seconds become 7500. The limit covers the entire
    // transfer, connecting included.
    curl_easy_setopt(easy_, CURLOPT_TIMEOUT_MS, static_cast<long>(timeoutSeconds * 1000));
    // libcurl keeps this pointer and the `this` pointers below, so the routine must stay at its
    // address while the handle lives.
    curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, errorText_);
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, HttpRoutineWriteBody);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, HttpRoutineWriteHeader);
    curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy_, CURLOPT_PRIVATE, this);

    if (curl_multi_add_handle(multi, easy_) != CURLM_OK) {
        position_ = Position::Finished;
        engine::Log("Request Error: cannot start the transfer (" + LoggedUrl() + ")");
        return false;
    }
    // Set only after the handle was added, so the destructor removes it only from a multi handle
    // that holds it.
    multi_ = multi;
    position_ = Position::Waiting;
    return true;
}

void HttpRequestRoutine::Detach() {
    if (multi_ && easy_) curl_multi_remove_handle(multi_, easy_);
    multi_ = nullptr;
}

void HttpRequestRoutine::Finish(int curlResult) {
    if (position_ != Position::Waiting) return;
    position_ = Position::Finished;
    // Done before the callback, which may destroy this routine. The easy handle itself stays open,
    // so the status can still be read.
    Detach();

    long status = 0;
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
    std::string error;
    auto result = static_cast<CURLcode>(curlResult);
    // A transfer error wins over the HTTP status. A reply of 400 or above is a completed transfer:
    // it is logged, and its body still goes to the callback.
    if (result != CURLE_OK) {
        error = curl_easy_strerror(result);
        if (errorText_[0] != '\0' && error != errorText_) error += ": " + std::string(errorText_);
    } else if (status >= 400) {
        error = statusLine_.empty() ? "HTTP " + std::to_string(status) : statusLine_;
    }
    if (!error.empty()) engine::Log(HttpNetMgr::Redact("Request Error: " + error + " (" + LoggedUrl() + ")"));

    // The callback may start new requests or drop this routine's owner, so
    // it gets its own copies and is the last thing this step does.
    HttpCallback done = std::move(callback);
    // A moved-from std::function has no specified content, so it is emptied explicitly.
    callback = nullptr;
    if (!done) return;
    // With a `dateType` other than these two the callback is dropped without being called.
    if (dateType == DownloadHanlderType::kHttpTEXT) {
        done(HttpBody(std::move(body_)));
    } else if (dateType == DownloadHanlderType::kHttpBYTE) {
        done(HttpBody(std::vector<uint8_t>(body_.begin(), body_.end())));
    }
}
