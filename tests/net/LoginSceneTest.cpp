// The login scene as the game ships it: it loads with the sound player and
// the server component, wires its parts, logs in by itself, shows a refusal on its Tips text and retries from its button.
#include <gtest/gtest.h>

#include "NetTestSupport.h"
#include "TestHttpServer.h"
#include "data/GameData.h"
#include "data/MusicController.h"
#include "engine/Button.h"
#include "engine/GameResourceStore.h"
#include "engine/Text.h"
#include "engine/World.h"
#include "net/LoginServer.h"
#include "net/ServerManager.h"

TEST(LoginScene, LoadsWiredAndRetriesFromItsButton) {
    GameData::Reset();
    TestHttpServer server([](const TestHttpServer::Request&) {
        return TestHttpServer::Reply{200, R"({"success":false,"code":"服务器维护中"})"};
    });
    ServerManager::SetTestUrl(server.BaseUrl());
    engine::GameResourceStore store(BW_ASSETS_DIR);
    engine::World world;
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
