// The HTTP client against a local server: methods, header, reply forms,
// errors (each giving exactly one callback) and the runner's lifetime.
#include <gtest/gtest.h>

#include <memory>

#include "NetTestSupport.h"
#include "TestHttpServer.h"
#include "net/HttpNetMgr.h"
#include "net/HttpRoutineRunner.h"

namespace {

// Counts the callbacks as well as keeping the last body, so a test can tell none, one and a
// repeated call apart.
struct Outcome {
    int calls = 0;
    HttpBody body;
};

// The callback holds its own share of the outcome, so the counter stays valid for as long as the
// runner keeps the callback.
HttpCallback Record(std::shared_ptr<Outcome> outcome) {
    return [outcome](const HttpBody& body) {
        ++outcome->calls;
        outcome->body = body;
    };
}

// Throws std::bad_variant_access if the reply was delivered as bytes, so it also checks the form
// of the body.
std::string Text(const Outcome& o) { return std::get<std::string>(o.body); }

// The reply is copied into the handler, which then gives the same answer to each request.
TestHttpServer::Handler Always(TestHttpServer::Reply reply) {
    return [reply](const TestHttpServer::Request&) { return reply; };
}

}  // namespace

TEST(HttpTransport, GetSendsTheQueryAndHeaderAndDeliversTheText) {
    TestHttpServer server(Always({200, R"({"success":"success"})"}));
    HttpRoutineRunner runner;
    auto outcome = std::make_shared<Outcome>();
    // BaseUrl already ends in a slash, so paths are appended without one.
    runner.Start(HttpNetMgr::HTTPRequest(server.BaseUrl() + "vekt/curweapon", {{"uid", 7}, {"session", "a b&c"}},
                                         MethodType::GET, Record(outcome), DownloadHanlderType::kHttpTEXT));
    // The runner is driven by polling on this thread; without it the callback would not be seen
    // here.
    ASSERT_TRUE(PollUntil(runner, [&] { return outcome->calls > 0; }));
    EXPECT_EQ(Text(*outcome), R"({"success":"success"})");
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/vekt/curweapon?uid=7&session=a%20b%26c");
    // The header is expected on a GET too, although it has no body. Names are looked up in lower
    // case.
    EXPECT_EQ(requests[0].headers["content-type"], "application/x-www-form-urlencoded");
    EXPECT_EQ(runner.InFlight(), 0u);
}

TEST(HttpTransport, PostSendsTheFormBodyWithTheUrlencodedHeader) {
    TestHttpServer server(Always({200, "ok"}));
    HttpRoutineRunner runner;
    auto outcome = std::make_shared<Outcome>();
    runner.Start(HttpNetMgr::HTTPRequest(server.BaseUrl() + "upload", {{"a", 1}, {"b", "x=y"}}, MethodType::POST,
                                         Record(outcome), DownloadHanlderType::kHttpTEXT));
    ASSERT_TRUE(PollUntil(runner, [&] { return outcome->calls > 0; }));
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    // A form post leaves the query empty: the parameters travel in the body alone, where the =
    // inside the value is escaped so that b keeps its whole value.
    EXPECT_EQ(requests[0].target, "/upload");
    EXPECT_EQ(requests[0].body, "a=1&b=x%3Dy");
    EXPECT_EQ(requests[0].headers["content-type"], "application/x-www-form-urlencoded");
    EXPECT_EQ(Text(*outcome), "ok");
}

TEST(HttpTransport, PostWithBytesKeepsItsMultipartType) {
    TestHttpServer server(Always({200, "ok"}));
    HttpRoutineRunner runner;
    auto outcome = std::make_shared<Outcome>();
    runner.Start(HttpNetMgr::HTTPRequest(server.BaseUrl() + "upload", {{"f", std::vector<uint8_t>{1, 2, 3}}},
                                         MethodType::POST, Record(outcome), DownloadHanlderType::kHttpTEXT));
    ASSERT_TRUE(PollUntil(runner, [&] { return outcome->calls > 0; }));
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    // The form's own type must survive, because the server needs the boundary in it to split the
    // body. Only the prefix is compared, as the boundary is not known here.
    EXPECT_EQ(requests[0].headers["content-type"].rfind("multipart/form-data; boundary=", 0), 0u);
    // The part headers and boundaries surround the bytes, so they are searched for instead of
    // compared with the whole body.
    EXPECT_NE(requests[0].body.find(std::string("\x01\x02\x03", 3)), std::string::npos);
}

// The record's report: the bytes (zeros and all) are the whole body, the
// parameters travel in the query.
TEST(HttpTransport, BinaryPostSendsItsBytesAsTheBodyAndItsParametersInTheQuery) {
    TestHttpServer server(Always({200, "ok"}));
    HttpRoutineRunner runner;
    auto outcome = std::make_shared<Outcome>();
    auto request = HttpNetMgr::HTTPRequest(server.BaseUrl() + "vekt/levelpassedrecord", {{"uid", 7}, {"ticket", "a&b"}},
                                           MethodType::POST, Record(outcome), DownloadHanlderType::kHttpTEXT);
    // The explicit length of 8 keeps the two zero bytes and what follows them; built from the bare
    // literal, the string would end after the fourth byte.
    const std::string bytes("BWR\x01\0\0\xff\x80", 8);
    // The body has to be set before Start, which takes over the request.
    request->SetBinaryBody(bytes);
    runner.Start(std::move(request));
    ASSERT_TRUE(PollUntil(runner, [&] { return outcome->calls > 0; }));
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    // The same parameter list that a form post puts in its body goes into the query here, with the
    // usual escapes.
    EXPECT_EQ(requests[0].target, "/vekt/levelpassedrecord?uid=7&ticket=a%26b");
    EXPECT_EQ(requests[0].headers["content-type"], "application/octet-stream");
    EXPECT_EQ(requests[0].body, bytes);
    EXPECT_EQ(Text(*outcome), "ok");
}

TEST(HttpTransport, ByteRepliesArriveAsRawBytes) {
    // The literal is split because a hex escape takes in all hex digits after it: written in one
    // piece, a and b would become part of \xff. The length of 4 keeps the leading zero byte.
    TestHttpServer server(Always({200,
                                  std::string("\0\xff"
                                              "ab",
                                              4),
                                  "application/octet-stream"}));
    HttpRoutineRunner runner;
    auto outcome = std::make_shared<Outcome>();
    runner.Start(HttpNetMgr::HTTPRequest(server.BaseUrl() + "file", {}, MethodType::GET, Record(outcome),
                                         DownloadHanlderType::kHttpBYTE));
    ASSERT_TRUE(PollUntil(runner, [&] { return outcome->calls > 0; }));
    ASSERT_TRUE(std::holds_alternative<std::vector<uint8_t>>(outcome->body));
    EXPECT_EQ(std::get<std::vector<uint8_t>>(outcome->body), (std::vector<uint8_t>{0, 0xff, 'a', 'b'}));
}

// Two different stops: an unknown reply form still sends the request and drops the answer, while
// an unknown method sends no request at all.
TEST(HttpTransport, UnknownReplyFormOrMethodCallsNothing) {
    TestHttpServer server(Always({200, "ok"}));
    HttpRoutineRunner runner;
    auto otherForm = std::make_shared<Outcome>();
    auto otherMethod = std::make_shared<Outcome>();
    runner.Start(HttpNetMgr::HTTPRequest(server.BaseUrl() + "a", {}, MethodType::GET, Record(otherForm), "text"));
    runner.Start(HttpNetMgr::HTTPRequest(server.BaseUrl() + "b", {}, static_cast<MethodType>(2), Record(otherMethod),
                                         DownloadHanlderType::kHttpTEXT));
    // Neither request is expected to call back, so the end is read from the in-flight count. The
    // extra polling then gives a stray callback time to show itself.
    ASSERT_TRUE(PollUntil(runner, [&] { return runner.InFlight() == 0; }));
    PollFor(runner, 50);
    EXPECT_EQ(otherForm->calls, 0);
    EXPECT_EQ(otherMethod->calls, 0);
    // The lower-case form was sent; the unknown method sent nothing.
    ASSERT_EQ(server.RequestCount(), 1u);
    EXPECT_EQ(server.Requests()[0].path, "/a");
}

// A 500 is still a complete reply, so the caller gets its body as with a 200, and the status is
// only logged. The token is part of the request's URL, which is why the log is searched for it.
TEST(HttpTransport, HttpErrorIsLoggedAndItsBodyStillDelivered) {
    LogCapture log;
    TestHttpServer server(Always({500, R"({"success":"fail"})"}));
    HttpRoutineRunner runner;
    auto outcome = std::make_shared<Outcome>();
    runner.Start(HttpNetMgr::HTTPRequest(server.BaseUrl() + "vekt/curskill", {{"uid", 1}, {"session", "tok-500"}},
                                         MethodType::GET, Record(outcome), DownloadHanlderType::kHttpTEXT));
    ASSERT_TRUE(PollUntil(runner, [&] { return outcome->calls > 0; }));
    EXPECT_EQ(Text(*outcome), R"({"success":"fail"})");
    ASSERT_EQ(log.Count("Request Error: "), 1u);
    EXPECT_TRUE(log.Contains("Request Error: HTTP/1.1 500 Internal Server Error"));
    EXPECT_FALSE(log.Contains("tok-500"));
}

// Time-out, refusal and a dropped connection: one callback with an empty
// body, one "Request Error" line, and never the session token in the log.
TEST(HttpTransport, TransportFailuresCallBackExactlyOnce) {
    // The reply is delayed by 5000 ms against a time-out of 0.3 s, so this server cannot answer in
    // time.
    TestHttpServer slow(Always({200, "late", "text/plain", 5000}));
    TestHttpServer dropping(Always({200, "", "text/plain", 0, true}));
    RefusingPort refusing;
    struct Case {
        const char* name;
        std::string url;
        // A part of the message that must appear in the log; "onnect" matches both Connect and
        // connect. The dropped connection asks for no more than the common prefix.
        const char* errorPart;
    } cases[] = {
        {"time-out", slow.BaseUrl() + "vekt/curliantixiuling", "Timeout"},
        {"connection refused", refusing.BaseUrl() + "vekt/curliantixiuling", "onnect"},
        {"dropped connection", dropping.BaseUrl() + "vekt/curliantixiuling", "Request Error: "},
    };
    for (const auto& c : cases) {
        // The log and the runner are new for each case, so the counts start from zero.
        LogCapture log;
        HttpRoutineRunner runner;
        runner.SetTimeoutSeconds(0.3);
        auto outcome = std::make_shared<Outcome>();
        runner.Start(HttpNetMgr::HTTPRequest(c.url, {{"uid", 1}, {"session", "secret-token"}, {"time", 5}},
                                             MethodType::GET, Record(outcome), DownloadHanlderType::kHttpTEXT));
        ASSERT_TRUE(PollUntil(runner, [&] { return outcome->calls > 0; })) << c.name;
        // Polls on after the first callback, since a second one would otherwise go unnoticed.
        PollFor(runner, 100);
        EXPECT_EQ(outcome->calls, 1) << c.name;
        EXPECT_EQ(Text(*outcome), "") << c.name;
        EXPECT_EQ(log.Count("Request Error: "), 1u) << c.name;
        EXPECT_TRUE(log.Contains(c.errorPart)) << c.name;
        // Together with the next check this shows that the URL was logged with the token replaced,
        // and not merely left out.
        EXPECT_TRUE(log.Contains("session=<redacted>")) << c.name;
        EXPECT_FALSE(log.Contains("secret-token")) << c.name;
        EXPECT_EQ(runner.InFlight(), 0u) << c.name;
    }
}

TEST(HttpTransport, TimeoutSettingFallsBackToTenSeconds) {
    HttpRoutineRunner runner;
    EXPECT_EQ(runner.TimeoutSeconds(), 10);
    runner.SetTimeoutSeconds(2.5);
    EXPECT_EQ(runner.TimeoutSeconds(), 2.5);
    // Zero, negative, NaN and infinite values reset the setting to 10 instead of keeping the last
    // good one: the first of them follows 2.5 and still gives 10.
    for (double bad : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        runner.SetTimeoutSeconds(bad);
        EXPECT_EQ(runner.TimeoutSeconds(), 10) << bad;
    }
}

TEST(HttpTransport, PollNeverWaitsForASlowReply) {
    TestHttpServer server(Always({200, "late", "text/plain", 3000}));
    // Declared outside the block so that the count can still be read after the runner has been
    // destroyed.
    auto outcome = std::make_shared<Outcome>();
    {
        HttpRoutineRunner runner;
        runner.Start(HttpNetMgr::HTTPRequest(server.BaseUrl(), {}, MethodType::GET, Record(outcome),
                                             DownloadHanlderType::kHttpTEXT));
        runner.Poll();
        runner.Poll();
        // Had either call waited for the transfer, the reply would be here.
        EXPECT_EQ(outcome->calls, 0);
        EXPECT_EQ(runner.InFlight(), 1u);
    }
    // The runner went away with the request in flight: no callback, ever.
    EXPECT_EQ(outcome->calls, 0);
}

TEST(HttpTransport, CallbacksRunInFinishingOrderAndMayStartRequests) {
    // The server answers with the path it was asked for, so the collected texts show directly
    // which request finished when.
    TestHttpServer server([](const TestHttpServer::Request& r) {
        TestHttpServer::Reply reply{200, r.path};
        // This delay lets both /fast and the request started from its callback finish first,
        // although /slow was started before them.
        if (r.path == "/slow") reply.delayMs = 1500;
        return reply;
    });
    HttpRoutineRunner runner;
    std::vector<std::string> order;
    auto text = [&](const HttpBody& b) { order.push_back(std::get<std::string>(b)); };
    runner.Start(HttpNetMgr::HTTPRequest(server.BaseUrl() + "slow", {}, MethodType::GET, text, "TEXT"));
    runner.Start(HttpNetMgr::HTTPRequest(
        server.BaseUrl() + "fast", {}, MethodType::GET,
        [&](const HttpBody& b) {
            text(b);
            // Starts a request while the runner is in the middle of delivering a reply, so the
            // runner must accept new work from inside a callback.
            runner.Start(HttpNetMgr::HTTPRequest(server.BaseUrl() + "next", {}, MethodType::GET, text, "TEXT"));
        },
        "TEXT"));
    ASSERT_TRUE(PollUntil(runner, [&] { return order.size() == 3; }));
    EXPECT_EQ(order, (std::vector<std::string>{"/fast", "/next", "/slow"}));
}

TEST(HttpTransport, RequestWithoutCallbackIsSentAndDropped) {
    TestHttpServer server(Always({200, "ok"}));
    HttpRoutineRunner runner;
    // With no callback to wait for, the in-flight count falling to 0 is the client's only sign
    // that the request is over; the server's count then shows that it was really sent.
    runner.Start(HttpNetMgr::HTTPRequest(server.BaseUrl() + "x", {}, MethodType::GET, nullptr, "TEXT"));
    ASSERT_TRUE(PollUntil(runner, [&] { return runner.InFlight() == 0; }));
    EXPECT_EQ(server.RequestCount(), 1u);
}
