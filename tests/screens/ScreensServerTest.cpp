// The main scene against the game server itself, run in this process on a
// loopback port with an in-memory account store: the login opens the main
// scene, then purchases meet the server's own rules and refusals.
#include "InProcessGameServer.h"
#include "ScreensFixture.h"
#include "net/LoginServer.h"
#include "screens/ServerRefusal.h"
#include "screens/WeaponView.h"
#include "server/Config.h"

namespace screenstest {
namespace {

class ScreensServerTest : public ScreensTest {
protected:
    void LogIn() {
        ServerManager::SetTestUrl(game.BaseUrl());
        world->CreateObject("ServerManager")->AddComponent<ServerManager>();
        world->CreateObject("LoginServer")->AddComponent<LoginServer>();
        ASSERT_TRUE(RunUntil([&] { return world->ActiveSceneName() == "MainScene"; })) << "the login did not finish";
        Frame(2);
    }
    // Presses a button that sends one request and waits for its reply.
    void PressAndAwait(const std::string& path) {
        Press(path);
        ASSERT_TRUE(RunUntil([] { return ServerManager::Instance->Runner().InFlight() == 0; }));
        Frame();
    }
    InProcessGameServer game{BW_ASSETS "/tables", server::LoadConfig(BW_ROOT "/config/server.json")};
};

TEST_F(ScreensServerTest, PurchasesMeetTheServersRulesAndItsRefusals) {
    LogIn();
    const RoleBaseData& role = GameData::UserLoginData.role_data;
    EXPECT_EQ(TextOf("Canvas/EnterGameView/TopBar/Gold/GoldVal"), std::to_string(role.Gold));

    // Cultivation: bought with the server's gold.
    const int32_t gold = role.Gold;
    Press("Canvas/EnterGameView/Nav/BtnRenWuPeiYang");
    Frame();
    PressAndAwait("Canvas/RenWuPeiYang/Box/BtnShengJi");
    EXPECT_EQ(GameData::LianTiAtributeLv[0], 2);
    EXPECT_LT(role.Gold, gold);
    EXPECT_EQ(TipsShown(), (std::vector<std::string>{"升级成功"}));
    RunSeconds(1.6f);

    // A client that thinks it is rich meets the server's count.
    GameData::UserLoginData.role_data.Gold = 1000000;
    for (int i = 0; i < 30 && TipsShown() != std::vector<std::string>{"锐金不足，无法升级"}; ++i) {
        RunSeconds(1.6f);
        GameData::UserLoginData.role_data.Gold = 1000000;
        PressAndAwait("Canvas/RenWuPeiYang/Box/BtnShengJi");
    }
    EXPECT_EQ(TipsShown(), (std::vector<std::string>{"锐金不足，无法升级"}));
    EXPECT_EQ(GameData::UserLoginData.role_data.Gold, 1000000);  // the refusal changed nothing
    RunSeconds(1.6f);
    Press("Canvas/RenWuPeiYang/Box/Close");

    // Skill strengthening: a new account has no fragments.
    Press("Canvas/EnterGameView/Nav/BtnSkillView");
    Frame();
    const std::vector<SkillItem> skills = GameData::SkillFragData;
    PressAndAwait("Canvas/SkillView/Box/Attr/BtnQiangHua");
    EXPECT_EQ(TipsShown(), (std::vector<std::string>{"碎片不足，无法强化"}));
    EXPECT_EQ(GameData::SkillFragData.front().prop, skills.front().prop);
    RunSeconds(1.6f);
    Press("Canvas/SkillView/Box/Close");

    // Weapons: the second weapon is locked on the server too.
    Press("Canvas/EnterGameView/Nav/BtnWeaponView");
    Frame();
    Press("Canvas/WeaponView/Box/BtnSkin");
    GameData::WeaponInfoData[1].unlock = true;  // a client that believes otherwise
    Get<WeaponView>("Canvas/WeaponView")->UpdateSkinView();
    PressAndAwait("Canvas/WeaponView/SkinView/Box/WuQi2/Button");
    EXPECT_EQ(TipsShown(), (std::vector<std::string>{"该神兵尚未解锁"}));
    EXPECT_TRUE(GameData::WeaponInfoData[0].used);
    EXPECT_FALSE(GameData::WeaponInfoData[1].used);
    Press("Canvas/WeaponView/SkinView/Box/Back");
    Press("Canvas/WeaponView/Box/Close");

    // The first chapter opens the battle, once the server has given its ticket.
    Press("Canvas/EnterGameView/StartBtn");
    Frame();
    Press("Canvas/ChapterView/StartBtn");
    EXPECT_TRUE(RunUntil([&] { return world->ActiveSceneName() == "Fight"; }));
    EXPECT_EQ(GameData::TempChapterLv, 1);
    EXPECT_FALSE(GameData::BattleTicket.empty()) << "the server gives chapter 1's battle a ticket";
}

// With the committed settings, the souls of the first win of chapter 1
// are enough to forge the first weapon once; the forge line says how many
// the forge takes.
TEST_F(ScreensServerTest, TheFirstWinsSoulsForgeTheFirstWeaponOnce) {
    LogIn();
    HttpParams pass = ServerManager::Credentials();
    pass.Add("level", 2);  // chapter 1 cleared: chapter 2 opens
    bool passed = false;
    ServerManager::Instance->PassLvReq(std::move(pass),
                                       [&](const std::string& text) { passed = ServerRefusal::Succeeded(text); });
    ASSERT_TRUE(RunUntil([] { return ServerManager::Instance->Runner().InFlight() == 0; }));
    ASSERT_TRUE(passed);
    // The next session reads the souls the server holds: its login chain
    // ends by opening the main scene again.
    engine::Handle<LoginServer> again(world->CreateObject("LoginServer")->AddComponent<LoginServer>());
    ASSERT_TRUE(RunUntil([&] { return !again; })) << "the second login did not finish";
    Frame(2);
    const int32_t souls = GameData::UserLoginData.role_data.LingHun;
    EXPECT_GT(souls, WeaponView::kSoulsNeeded);

    Press("Canvas/EnterGameView/Nav/BtnWeaponView");
    Frame();
    EXPECT_EQ(TextOf("Canvas/WeaponView/Box/Btnlvup/SoulHint"), WeaponView::kSoulHint);
    PressAndAwait("Canvas/WeaponView/Box/Btnlvup");
    EXPECT_TRUE(TipsShown().empty()) << TipsShown().front();
    EXPECT_EQ(GameData::WeaponInfoData[0].lvl, 2);
    EXPECT_LT(GameData::UserLoginData.role_data.LingHun, souls);
}

}  // namespace
}  // namespace screenstest
