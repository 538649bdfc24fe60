// The server component: its nine endpoints, the credentials, which replies
// reach the log, and its life across scene changes.
#include <gtest/gtest.h>

#include "NetTestSupport.h"
#include "NetWorldFixture.h"
#include "TestHttpServer.h"
#include "data/ClientConfig.h"
#include "net/HttpNetMgr.h"

namespace {
using Operation = void (ServerManager::*)(HttpParams, ServerManager::ReplyCallback);
}

// Tests the server component over real HTTP against local servers: which path each operation asks
// for, what is logged, and what becomes of requests when scenes change or the component goes. A
// test starts its server, adds the component with that address, calls an operation and then runs
// frames, because replies are handed over while frames run. The addresses, the time-out, the login
// record and Instance are static and shared with the component, so they are set before the call
// that uses them.
TEST_F(NetWorldTest, EachOperationUsesItsPathAndOnlySomeRepliesAreLogged) {
    TestHttpServer server([](const TestHttpServer::Request& r) {
        return TestHttpServer::Reply{200, "reply" + r.path};
    });
    ServerManager* manager = AddServerManager(server.BaseUrl());
    struct Case {
        Operation operation;
        const char* path;
        bool logged;
    } cases[] = {
        {&ServerManager::LoginServer, "/vekt/login", false},
        {&ServerManager::GetLianTiData, "/vekt/curliantixiuling", true},
        {&ServerManager::UpLianTiByID, "/vekt/liantixiuling", true},
        {&ServerManager::GetWeaponData, "/vekt/curweapon", true},
        {&ServerManager::UpWeaponData, "/vekt/weapon", true},
        {&ServerManager::ChangeWeapon, "/vekt/changeweapon", false},
        {&ServerManager::GetSkillInfo, "/vekt/curskill", true},
        {&ServerManager::UpSkillAtr, "/vekt/updateskill", false},
        {&ServerManager::PassLvReq, "/vekt/levelpassed", true},
    };
    for (const auto& c : cases) {
        LogCapture log;
        std::string got;
        int calls = 0;
        (manager->*c.operation)({{"id", 3}}, [&](const std::string& text) {
            got = text;
            ++calls;
        });
        ASSERT_TRUE(RunUntil([&] { return calls > 0; })) << c.path;
        EXPECT_EQ(got, std::string("reply") + c.path);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(log.Contains(std::string("reply") + c.path), c.logged) << c.path;
        auto last = server.Requests().back();
        EXPECT_EQ(last.method, "GET");
        EXPECT_EQ(last.target, std::string(c.path) + "?id=3");
    }
}

TEST_F(NetWorldTest, CredentialsComeFromTheLoginReplyInOrder) {
    GameData::UserLoginData.uid = 7;
    // The blank and the & must come out as %20 and %26. An unescaped & would end the session early
    // and start a new parameter.
    GameData::UserLoginData.session = "s 1&x";
    GameData::UserLoginData.time = 1700000000123;
    HttpParams param = ServerManager::Credentials();
    // Added after the credentials, so it stands last in the address; the order of adding is kept.
    param.Add("id", 3);
    EXPECT_EQ(HttpNetMgr::CreateGetData("http://h/vekt/weapon", param),
              "http://h/vekt/weapon?uid=7&session=s%201%26x&time=1700000000123&id=3");
}

TEST_F(NetWorldTest, TheSessionTokenNeverReachesTheLog) {
    RefusingPort refusing;
    TestHttpServer failing([](const TestHttpServer::Request&) { return TestHttpServer::Reply{500, "{}"}; });
    GameData::UserLoginData.session = "tok-SECRET-1";
    // Two kinds of failure, each with its own way to the log: a connection that is refused and a
    // server that answers with status 500.
    for (const std::string& url : {refusing.BaseUrl(), failing.BaseUrl()}) {
        LogCapture log;
        // The second round reuses the component of the first, so the new address has to be set
        // here; AddServerManager does it only when it creates one.
        ServerManager::SetTestUrl(url);
        ServerManager* manager = ServerManager::Instance ? ServerManager::Instance : AddServerManager(url);
        int calls = 0;
        // The callback runs after a failed request too, which is what ends the wait below.
        manager->GetWeaponData(ServerManager::Credentials(), [&](const std::string&) { ++calls; });
        ASSERT_TRUE(RunUntil([&] { return calls > 0; })) << url;
        // Proves that the failure was logged at all; with an empty log the search for the token
        // would pass without checking anything.
        EXPECT_TRUE(log.Contains("Request Error: ")) << url;
        for (const auto& line : log.lines) EXPECT_EQ(line.find("SECRET"), std::string::npos) << line;
    }
}

TEST_F(NetWorldTest, SurvivesSceneChangesAndStillDeliversReplies) {
    // The reply is held back for 1000 ms, so that the scene change happens while the request is
    // still open.
    TestHttpServer server([](const TestHttpServer::Request&) {
        return TestHttpServer::Reply{200, R"({"success":"success"})", "application/json", 1000};
    });
    ServerManager* manager = AddServerManager(server.BaseUrl());
    ASSERT_EQ(ServerManager::Instance, manager);
    std::string got;
    manager->PassLvReq(ServerManager::Credentials(), [&](const std::string& text) { got = text; });
    world.LoadScene("MainScene");
    world.Frame(1 / 60.f);
    ASSERT_EQ(world.ActiveSceneName(), "MainScene");
    // MainMarker stands only in the scene file the fixture writes, so the new scene was really
    // loaded and not just named.
    ASSERT_NE(world.Find("MainMarker"), nullptr);
    // The same object as before, not a new one made by the new scene; a replacement would have
    // lost the open request.
    EXPECT_EQ(ServerManager::Instance, manager);
    ASSERT_TRUE(RunUntil([&] { return !got.empty(); }));
    EXPECT_EQ(got, R"({"success":"success"})");
}

TEST_F(NetWorldTest, SettingsGiveTheBaseUrlAndTheTimeOut) {
    ClientConfig config;
    config.server = "http://127.0.0.1:9999";
    config.http_timeout_seconds = 2.5;
    ServerManager::ApplySettings(config);
    // The setting has no slash at its end; one is added, so that the paths can simply be appended.
    EXPECT_EQ(ServerManager::TestUrl, "http://127.0.0.1:9999/");
    EXPECT_EQ(ServerManager::LoginUrl, "http://127.0.0.1:9999/vekt/login");
    EXPECT_EQ(ServerManager::PassLvUrl, "http://127.0.0.1:9999/vekt/levelpassed");
    ServerManager* manager = AddServerManager("http://127.0.0.1:9999/");
    // AddServerManager passes no time-out, so the 2.5 can only have come from the settings. It is
    // exact in binary, hence the plain comparison.
    EXPECT_EQ(manager->Runner().TimeoutSeconds(), 2.5);
}

TEST_F(NetWorldTest, RemovingTheComponentDropsItsRequestsWithoutACallback) {
    TestHttpServer server([](const TestHttpServer::Request&) {
        // Held back for 2000 ms, so the request is still open when the component is removed.
        return TestHttpServer::Reply{200, "late", "text/plain", 2000};
    });
    ServerManager* manager = AddServerManager(server.BaseUrl());
    int calls = 0;
    manager->GetSkillInfo({}, [&](const std::string&) { ++calls; });
    world.Destroy(&manager->gameObject());
    world.Frame(1 / 60.f);
    // One frame after Destroy the component has cleared Instance, so other code can tell that it
    // is gone.
    EXPECT_EQ(ServerManager::Instance, nullptr);
    // With Instance null, RunFor leaves out the wait on the runner and only runs frames.
    RunFor(50);
    EXPECT_EQ(calls, 0);
}
