// What the shop, the achievements and the adverts give is the server's: it
// survives a restart of the game, against the game server itself.
#include "InProcessGameServer.h"
#include "ScreensFixture.h"
#include "net/LoginServer.h"
#include "screens/ChengJiuView.h"
#include "server/Config.h"

namespace screenstest {
namespace {

class KeptOnServerTest : public ScreensTest {
protected:
    void LogIn() {
        ServerManager::SetTestUrl(game.BaseUrl());
        world->CreateObject("ServerManager")->AddComponent<ServerManager>();
        world->CreateObject("LoginServer")->AddComponent<LoginServer>();
        ASSERT_TRUE(RunUntil([&] { return world->ActiveSceneName() == "MainScene"; })) << "the login did not finish";
        Frame(2);  // the main screen starts and reads the achievement state
        ASSERT_TRUE(Settle());
        GameData::AddLingShi = "bw_rv_add_ling_shi";
    }
    // Frames until no request is in flight.
    bool Settle() {
        bool done =
            RunUntil([] { return ServerManager::Instance && ServerManager::Instance->Runner().InFlight() == 0; });
        Frame();
        return done;
    }
    // The game closed and started again: nothing kept but what the server holds.
    void Restart() {
        context.reset();
        world = nullptr;
        EventManager::Clear();
        GameData::Reset();
        LoadTables();
        context = std::make_unique<engine::Context>();
        world = &context->world();
        world->SetResources(store.get());
        LogIn();
    }
    static std::vector<std::pair<int32_t, int32_t>> Stock() {
        std::vector<std::pair<int32_t, int32_t>> out;
        for (const auto& f : GameData::FragmentData) out.emplace_back(f.id, f.num);
        return out;
    }
    int TotalFragments() {
        int n = 0;
        for (const auto& f : GameData::FragmentData) n += f.num;
        return n;
    }
    InProcessGameServer game{BW_ASSETS "/tables", server::LoadConfig(BW_ROOT "/config/server.json")};
};

TEST_F(KeptOnServerTest, APurchaseADrawAClaimAndAnAdvertSurviveARestart) {
    LogIn();
    EXPECT_EQ(GameData::UserLoginData.role_data.LingShi, 200);

    // A chest: 150 stones, five fragments into the stock the skills spend.
    Press("Canvas/EnterGameView/Nav/BtnShopView");
    Frame();
    Press("Canvas/ShopView/Box/WuPin3/BtnWuPin3");
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(Shown("Canvas/ShopView/ChouKaAnimView"));
    EXPECT_EQ(GameData::UserLoginData.role_data.LingShi, 50);
    EXPECT_EQ(TotalFragments(), 5);
    while (Shown("Canvas/ShopView/ChouKaAnimView")) {
        Press("Canvas/ShopView/ChouKaAnimView/xiangzi2");
        Frame();
    }
    Press("Canvas/ShopView/QiuYuanView/Box/BtnLingQu");

    // The advert: 60 stones from the server, and the count beside it moves.
    Press("Canvas/ShopView/Box/WuPin1/BtnWuPin1");
    RunSeconds(5.6f);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(GameData::UserLoginData.role_data.LingShi, 110);
    EXPECT_EQ(TextOf("Canvas/ShopView/Box/Have/Lingshitext"), "110");
    EXPECT_EQ(TextOf("Canvas/ShopView/Box/WuPin1/Count/LingShiCount"), "1次");
    RunSeconds(1.5f);
    Press("Canvas/ShopView/Box/Close");

    // The achievements: the draw and the advert count; claiming one pays 20.
    Press("Canvas/EnterGameView/Nav/BtnChengJiuView");
    ASSERT_TRUE(Settle());
    EXPECT_EQ(GameData::QiuDaoCount, 1);
    EXPECT_EQ(GameData::KanGuangGao, 1);
    Get<ChengJiuView>("Canvas/ChengJiuView")->Claim(5);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(GameData::UserLoginData.role_data.LingShi, 130);
    EXPECT_EQ(GameData::ChengJiuData.Get(5), 2);
    // Claimed once: a second claim of the same step is refused and pays nothing.
    GameData::ChengJiuData[5] = 1;
    Get<ChengJiuView>("Canvas/ChengJiuView")->Claim(5);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(GameData::UserLoginData.role_data.LingShi, 130);
    EXPECT_EQ(GameData::ChengJiuData.Get(5), 2);

    const auto fragments = Stock();
    Restart();
    EXPECT_EQ(GameData::UserLoginData.role_data.LingShi, 130);
    EXPECT_EQ(GameData::UserLoginData.role_data.GetDimondCount, 1);
    EXPECT_EQ(Stock(), fragments);
    Press("Canvas/EnterGameView/Nav/BtnChengJiuView");
    ASSERT_TRUE(Settle());
    EXPECT_EQ(GameData::QiuDaoCount, 1);
    EXPECT_EQ(GameData::KanGuangGao, 1);
    EXPECT_EQ(GameData::ChengJiuData.Get(5), 2);
    EXPECT_EQ(GameData::ChengJiuData.Get(6), 1);
    EXPECT_EQ(TextOf("Canvas/EnterGameView/TopBar/LingShi/LingShiVal"), "130");
}

}  // namespace
}  // namespace screenstest
