/*
 * Puts each test in front of a running server over HTTP, on a database of the kind the test
 * parameter names. SetUp starts the server with the plain test settings; a test that needs other
 * settings or tables calls Start again before it logs in. Login returns the reply JSON, and Call
 * draws the credentials of later requests from it, so a test acts as whichever account and session
 * it passes.
 */
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/HttpClient.h"
#include "support/TempDir.h"
#include "support/TestServer.h"

// A test server of its own on a fresh database of the parameter's kind.
class ApiFixture : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override { Start(TestConfig()); }

    void Start(const server::Config& config, int threads = 4, ConfigTables tables = TestTables()) {
        std::string why;
        // Created once per test, so a second Start changes server and settings but keeps the
        // database and its accounts.
        if (!url_) url_ = FreshDatabase(GetParam(), dir_.Path().string(), why);
        if (!url_) GTEST_SKIP() << "PostgreSQL is not installed: " << why;
        // Client first, then the old server, so that the new one never shares the database with
        // it.
        client_.reset();
        server_.reset();
        server_ = std::make_unique<TestServer>(*url_, config, threads, std::move(tables));
        client_ = std::make_unique<HttpClient>(server_->Port());
    }

    // The account goes into the query unescaped, so pass only characters that are valid there.
    static std::string LoginTarget(const std::string& account, const std::string& platform = "PC") {
        return "/vekt/login?channel=0&version=1.0&platform=" + platform + "&account=" + account + "&device=";
    }
    nlohmann::json Login(const std::string& account) {
        HttpResult r = client_->Get(LoginTarget(account));
        EXPECT_EQ(r.status, 200) << r.body;
        EXPECT_EQ(r.json.value("success", false), true) << r.body;
        return r.json;
    }
    HttpResult Call(const std::string& endpoint, const nlohmann::json& login, const std::string& extra = "") {
        return client_->Get("/vekt/" + endpoint + "?" + Credentials(login, extra));
    }

    // Members are destroyed in reverse order: client, server, and last the directory the database
    // may lie in.
    TempDir dir_;
    std::optional<std::string> url_;
    std::unique_ptr<TestServer> server_;
    std::unique_ptr<HttpClient> client_;
};

// GoogleTest makes this part of the test's name, so a parameter may hold only letters, digits and
// underscores.
inline std::string DbName(const ::testing::TestParamInfo<std::string>& info) { return info.param; }

// The reply is a success in the client's sense: "success" holds the text "success".
#define EXPECT_SUCCESS(r) EXPECT_EQ((r).json.value("success", std::string()), "success") << (r).body
// The reply is a refusal with this HTTP status and code.
inline ::testing::AssertionResult IsRefusal(const HttpResult& r, int status, const std::string& code) {
    // Not for login replies: their "success" is a boolean, and value() with a string default
    // throws on it.
    if (r.status == status && r.json.value("success", std::string()) == "fail" &&
        r.json.value("code", std::string()) == code)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected " << status << " " << code << ", got " << r.status << " "
                                         << r.body;
}
#define EXPECT_REFUSED(r, st, c) EXPECT_TRUE(IsRefusal((r), (st), (c)))
