#pragma once
#include <string>

#include "net/HttpBody.h"
#include "net/HttpParams.h"
#include "net/MethodType.h"

struct curl_slist;
typedef void CURL;
typedef void CURLM;
#ifdef __EMSCRIPTEN__
struct emscripten_fetch_t;
#endif

// One request from start to finish. The first step builds the request and
// starts the transfer on a runner's multi handle; the second step, when the
// transfer has finished (well or badly), logs any error and hands the body to
// the callback. A routine is never restarted.
class HttpRequestRoutine {
public:
    enum class Position { NotStarted, Waiting, Finished };

    HttpRequestRoutine(std::string url, HttpParams param, MethodType methodType, HttpCallback callback,
                       std::string dateType);
    ~HttpRequestRoutine();
    HttpRequestRoutine(const HttpRequestRoutine&) = delete;
    HttpRequestRoutine& operator=(const HttpRequestRoutine&) = delete;

    MethodType methodType;
    std::string url;
    HttpParams param;
    std::string dateType;
    HttpCallback callback;
    // A POST with these bytes as its whole body (the parameters then go in
    // the query, as for GET): set with SetBinaryBody before the start.
    void SetBinaryBody(std::string bytes, std::string contentType = "application/octet-stream");

    Position GetPosition() const { return position_; }
    // The URL as requested (with the query for GET), for logs: secrets redacted.
    std::string LoggedUrl() const;

    // First step. Returns false when nothing was sent (an unknown method):
    // the routine is then finished and calls nothing.
    bool Start(CURLM* multi, double timeoutSeconds);
    // Takes the transfer off its multi handle (done by the runner as soon as
    // the transfer has finished).
    void Detach();
    // Second step, with the transfer's result code (a CURLcode).
    void Finish(int curlResult);

    CURL* Handle() const { return easy_; }
#ifdef __EMSCRIPTEN__
    // In the browser the transfer is the browser's fetch: its end is noted
    // here (with its order among all ends) and taken up by the runner's Poll.
    bool FetchEnded() const { return fetchResult_ >= 0; }
    int FetchResult() const { return fetchResult_; }
    unsigned long FetchOrder() const { return fetchOrder_; }
#endif

private:
    friend size_t HttpRoutineWriteBody(char* data, size_t size, size_t count, void* self);
    friend size_t HttpRoutineWriteHeader(char* data, size_t size, size_t count, void* self);

    Position position_ = Position::NotStarted;
    CURL* easy_ = nullptr;
    CURLM* multi_ = nullptr;
    curl_slist* headers_ = nullptr;
    std::string requestUrl_;
    std::string body_;
    std::string statusLine_;
    bool binary_ = false;
    std::string binaryBody_, binaryType_;
    char errorText_[256] = {};
#ifdef __EMSCRIPTEN__
    friend void HttpRoutineFetchEnded(emscripten_fetch_t* fetch);
    emscripten_fetch_t* fetch_ = nullptr;
    int fetchResult_ = -1;  // a CURLcode once the fetch has ended
    unsigned long fetchOrder_ = 0;
    long status_ = 0;
    std::string postData_, contentType_;
    double startedMs_ = 0, timeoutMs_ = 0;
#endif
};
