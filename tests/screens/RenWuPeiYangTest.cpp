// Character cultivation: the chosen attribute's level, price and bonus, and
// buying the next level through the server.
#include "ScreensFixture.h"
#include "screens/RenWuPeiYang.h"

namespace screenstest {
namespace {

// Drives the cultivation panel by tapping it in a headless main scene, then checks what it shows,
// what it sends and how it takes a reply. A test prepares GameData and, where a purchase is made,
// a scripted answer before it taps; AwaitReplies then runs frames until the reply has been
// handled. Attribute ids start at 1 while LianTiAtributeLv is indexed from 0, so attribute 2 reads
// index 1. Level and gold move when a successful reply arrives, not at the tap.
constexpr const char* kPanel = "Canvas/RenWuPeiYang";
constexpr const char* kUpgrade = "/vekt/liantixiuling";

class RenWuPeiYangTest : public ScreensTest {
protected:
    // A missing panel or component fails the test through Get but still returns null, so a caller
    // that uses the pointer must allow for that.
    RenWuPeiYang* Open() {
        OpenMainScene();
        Press("Canvas/EnterGameView/Nav/BtnRenWuPeiYang");
        Frame();
        return Get<RenWuPeiYang>(kPanel);
    }
    std::string Box(const std::string& path) { return std::string(kPanel) + "/Box/" + path; }
    // Takes the level being bought, not the level held: at level 1 the panel's price is CostOf(1,
    // 2), and at level 7 of attribute 2 it is CostOf(2, 8).
    int32_t CostOf(int32_t id, int32_t level) { return RenWuPeiYang::GetCharUpDataByLv(id, level)->cost; }
};

TEST_F(RenWuPeiYangTest, ShowsTheChosenAttributeAndItsNextPrice) {
    GameData::LianTiAtributeLv = {1, 7, 1, 1, 1};
    Open();
    EXPECT_EQ(TextOf(Box("Card/ZiLiVal")), "LV1");
    EXPECT_EQ(TextOf(Box("Price/RuiJinVal")), "X" + std::to_string(CostOf(1, 2)));
    EXPECT_EQ(TextOf(Box("Have/TitleRuiJinVal")), "500");

    // The second button: the level at index 1 and the rows of attribute 2.
    Press(Box("Attributes/Atribute2"));
    auto row = RenWuPeiYang::GetCharUpDataByLv(2, 7);
    EXPECT_EQ(TextOf(Box("Card/ZiLiVal")), "LV7");
    EXPECT_EQ(TextOf(Box("Card/Title")), row->name);
    EXPECT_EQ(TextOf(Box("Card/AddBuftitle")), row->title);
    EXPECT_EQ(TextOf(Box("Price/RuiJinVal")), "X" + std::to_string(CostOf(2, 8)));
    EXPECT_NE(Get<engine::Image>(Box("Card/IconPlate/ZiLiIcon"))->sprite, nullptr);
    EXPECT_TRUE(Shown(Box("Attributes/Atribute2/Select")));
    EXPECT_FALSE(Shown(Box("Attributes/Atribute1/Select")));
}

TEST_F(RenWuPeiYangTest, AtTheLastLevelTheMarkShowsAndNothingCanBeBought) {
    // Levels count from 1, so the number of rows for attribute 1 is also its last level.
    const int32_t last = static_cast<int32_t>(GameData::CharUpgradeData.Find(1)->size());
    GameData::LianTiAtributeLv[0] = last;
    Open();
    EXPECT_TRUE(Shown(Box("ShengManji")));
    EXPECT_FALSE(Shown(Box("BtnShengJi")));
    EXPECT_FALSE(Shown(Box("Price/RuiJinVal")));
    // One below the last level, written while the panel is open; the tap on the attribute is what
    // makes the panel read it again.
    GameData::LianTiAtributeLv[0] = last - 1;
    Press(Box("Attributes/Atribute1"));
    EXPECT_FALSE(Shown(Box("ShengManji")));
    EXPECT_TRUE(Shown(Box("BtnShengJi")));
}

TEST_F(RenWuPeiYangTest, TooLittleGoldSendsNothingAndExactlyEnoughSendsTheRequest) {
    ScriptedServer& s = Server();
    s.Answer(kUpgrade, R"({"success":"success","Gold":0,"level":2})");
    // One gold short here and the exact price further down, so the check is pinned on both sides
    // of equality.
    GameData::UserLoginData.role_data.Gold = CostOf(1, 2) - 1;
    Open();
    Press(Box("BtnShengJi"));
    Frame();
    EXPECT_EQ(TipsShown(), (std::vector<std::string>{"锐金不足，无法升级"}));
    // Six frames give a request sent by mistake the chance to reach the server before the count is
    // read.
    RunSeconds(0.1f);
    EXPECT_EQ(s.RequestCount(), 0u);

    GameData::UserLoginData.role_data.Gold = CostOf(1, 2);
    Press(Box("BtnShengJi"));
    ASSERT_TRUE(AwaitReplies(1));
    const auto sent = s.Requests().front();
    EXPECT_EQ(sent.query, "uid=7&session=0123456789abcdef&time=1700000000000&id=1");
    EXPECT_EQ(GameData::UserLoginData.role_data.Gold, 0);  // paid by the server, not here
}

TEST_F(RenWuPeiYangTest, ASuccessSetsLevelAndGoldEverywhereAndCounts) {
    ScriptedServer& s = Server();
    s.Answer(kUpgrade, R"({"success":"success","Gold":120,"level":4})");
    GameData::LianTiAtributeLv[0] = 3;
    Open();
    Press(Box("BtnShengJi"));
    ASSERT_TRUE(AwaitReplies(1));
    EXPECT_EQ(GameData::LianTiAtributeLv[0], 4);
    EXPECT_EQ(GameData::UserLoginData.role_data.Gold, 120);
    EXPECT_EQ(GameData::LianTiCount, 1);
    EXPECT_EQ(TextOf(Box("Card/ZiLiVal")), "LV4");
    EXPECT_EQ(TextOf(Box("Have/TitleRuiJinVal")), "120");
    EXPECT_EQ(TextOf("Canvas/EnterGameView/TopBar/Gold/GoldVal"), "120");
    EXPECT_EQ(TipsShown(), (std::vector<std::string>{"升级成功"}));
}

TEST_F(RenWuPeiYangTest, TheLevelGoesToTheAttributeAskedForWhateverIsChosenWhenItArrives) {
    ScriptedServer& s = Server();
    // The reply is held back 150 ms so that the tap on attribute 3 lands while the purchase of
    // attribute 1 is still under way.
    s.Answer(kUpgrade, R"({"success":"success","Gold":400,"level":2})", 200, 150);
    Open();
    Press(Box("BtnShengJi"));
    Press(Box("Attributes/Atribute3"));
    ASSERT_TRUE(AwaitReplies(1));
    EXPECT_EQ(GameData::LianTiAtributeLv, (std::vector<int32_t>{2, 1, 1, 1, 1}));
    EXPECT_EQ(TextOf(Box("Card/ZiLiVal")), "LV1");  // attribute 3 is shown, still at level 1
}

TEST_F(RenWuPeiYangTest, ARefusalChangesNothingAndSaysWhy) {
    struct Case {
        std::string body;
        int status;
        std::string message;
    };
    // The fourth body carries the boolean true where a success has the string "success", so its
    // Gold 1 and level 9 must be ignored. The last has no body at all and is judged by its status.
    const Case cases[] = {
        {R"({"success":"fail","code":"not_enough_gold"})", 200, "锐金不足，无法升级"},
        {R"({"success":"fail","code":"max_level"})", 200, "已达最高等级"},
        {R"({"success":"fail","code":"session_expired"})", 401, "登录已失效，请重新进入游戏"},
        {R"({"success":true,"Gold":1,"level":9})", 200, "升级失败，请稍后再试"},
        {"", 500, "网络异常，请稍后再试"},
    };
    ScriptedServer& s = Server();
    Open();
    size_t sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        s.Answer(kUpgrade, c.body, c.status);
        Press(Box("BtnShengJi"));
        // The server's count is never reset between cases, so the wait is for the running total
        // and not for one reply.
        ASSERT_TRUE(AwaitReplies(++sent));
        EXPECT_EQ(GameData::LianTiAtributeLv[0], 1);
        EXPECT_EQ(GameData::UserLoginData.role_data.Gold, 500);
        EXPECT_EQ(GameData::LianTiCount, 0);
        EXPECT_EQ(TipsShown(), (std::vector<std::string>{c.message}));
        // Lets the message disappear; otherwise the next case would find two in TipsShown.
        RunSeconds(1.6f);
    }
}

}  // namespace
}  // namespace screenstest
