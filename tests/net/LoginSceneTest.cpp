// The login scene as the game ships it: it loads with the sound player and
// the server component, wires its parts, logs in by itself, shows a refusal on its Tips text and retries from its
// button.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "NetTestSupport.h"
#include "TestHttpServer.h"
#include "data/GameData.h"
#include "data/MusicController.h"
#include "engine/assets/GameResourceStore.h"
#include "engine/platform/Context.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "net/LoginServer.h"
#include "net/ServerManager.h"

TEST(LoginScene, LoadsWiredAndRetriesFromItsButton) {
    GameData::Reset();
    TestHttpServer server([](const TestHttpServer::Request&) {
        return TestHttpServer::Reply{200, R"({"success":false,"code":"服务器维护中"})"};
    });
    ServerManager::SetTestUrl(server.BaseUrl());
    engine::GameResourceStore store(BW_ASSETS_DIR);
    engine::Context context;
    engine::World& world = context.world();
    world.SetResources(&store);
    world.LoadSceneNow("login");

    ASSERT_NE(ServerManager::Instance, nullptr);
    ASSERT_NE(MusicController::instance, nullptr);
    EXPECT_TRUE(MusicController::instance->MainBGAudio);
    EXPECT_TRUE(MusicController::instance->YunShi);
    auto* login = world.Find("LoginServer")->GetComponent<LoginServer>();
    ASSERT_NE(login, nullptr);
    ASSERT_TRUE(login->Tips);
    ASSERT_TRUE(login->LoginBtn);
    EXPECT_FALSE(login->Tips->gameObject().ActiveSelf());

    auto run = [&](const std::function<bool()>& done) {
        for (int i = 0; i < 2000 && !done(); ++i) {
            ServerManager::Instance->Runner().Wait(5);
            world.Frame(1 / 60.f);
        }
        return done();
    };
    ASSERT_TRUE(run([&] { return login->Tips->gameObject().ActiveInHierarchy(); }));
    EXPECT_EQ(login->Tips->text, "服务器维护中");
    EXPECT_EQ(server.RequestCount(), 1u);

    login->LoginBtn->Click();
    ASSERT_TRUE(run([&] { return server.RequestCount() == 2 && ServerManager::Instance->Runner().InFlight() == 0; }));
    EXPECT_EQ(server.Requests()[1].path, "/vekt/login");
    GameData::Reset();
}

// A login that waits on the server shows "登录中…" with its ring after a
// moment, and hides it when the answer comes (here a refusal, shown instead).
TEST(LoginScene, ShowsThatItIsConnectingWhileTheServerIsSlow) {
    GameData::Reset();
    TestHttpServer server([](const TestHttpServer::Request&) {
        TestHttpServer::Reply reply{200, R"({"success":false,"code":"bad_version"})"};
        reply.delayMs = 1500;
        return reply;
    });
    ServerManager::SetTestUrl(server.BaseUrl());
    engine::GameResourceStore store(BW_ASSETS_DIR);
    engine::Context context;
    engine::World& world = context.world();
    world.SetResources(&store);
    world.LoadSceneNow("login");
    auto* login = world.Find("LoginServer")->GetComponent<LoginServer>();
    ASSERT_NE(login, nullptr);
    ASSERT_TRUE(login->Connecting);
    ASSERT_TRUE(login->ConnectingRing);
    engine::GameObject* connecting = login->Connecting.Get();

    // Frames at the real rate, so the unscaled clock follows the wall clock.
    auto frame = [&] {
        ServerManager::Instance->Runner().Wait(16);
        world.Frame(1 / 60.f);
    };
    for (int i = 0; i < 6; ++i) frame();  // about 0.1 s
    EXPECT_FALSE(connecting->ActiveSelf()) << "not before a moment has passed";
    std::vector<float> fills;
    for (int i = 0; i < 400 && !login->Tips->gameObject().ActiveSelf(); ++i) {
        frame();
        if (connecting->ActiveSelf()) fills.push_back(login->ConnectingRing->fillAmount);
    }
    ASSERT_TRUE(login->Tips->gameObject().ActiveSelf());
    EXPECT_FALSE(connecting->ActiveSelf()) << "the answer hides it";
    EXPECT_EQ(login->Tips->text, LoginServer::kOldVersionText);
    ASSERT_GT(fills.size(), 10u) << "shown while the server took its time";
    EXPECT_NE(*std::min_element(fills.begin(), fills.end()), *std::max_element(fills.begin(), fills.end()))
        << "the ring moves";
    auto* label = world.Find("Canvas/Panel/Connecting/Label");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetComponent<engine::Text>()->text, "登录中…");
    GameData::Reset();
}
