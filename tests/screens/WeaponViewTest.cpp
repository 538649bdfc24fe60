// Weapons: paging, stars and progress, forging with souls through the
// server, the next weapon opening at a weapon's last level, and the skin view.
#include "ScreensFixture.h"
#include "engine/draw/AnimationPlayer.h"
#include "screens/WeaponView.h"

namespace screenstest {
namespace {

constexpr const char* kPanel = "Canvas/WeaponView";
constexpr const char* kForge = "/vekt/weapon";
constexpr const char* kChange = "/vekt/changeweapon";

class WeaponViewTest : public ScreensTest {
protected:
    WeaponView* Open() {
        OpenMainScene();
        Press("Canvas/EnterGameView/Nav/BtnWeaponView");
        Frame();
        return Get<WeaponView>(kPanel);
    }
    std::string Box(const std::string& path) { return std::string(kPanel) + "/Box/" + path; }
    // Adds up the shown lit stars, Star_1 to Star_5. Their backgrounds are separate objects ending
    // in Bg and are not counted.
    int LitStars() {
        int n = 0;
        for (int k = 1; k <= 5; ++k) n += Shown(Box("Stars/Star_" + std::to_string(k)));
        return n;
    }
    // Counts the burst effects playing on the weapon's background. One that is already due for
    // removal can still be among the children, so it is left out.
    int Bursts() {
        int n = 0;
        for (engine::GameObject* c : Obj(Box("bg"))->transform().Children())
            if (c->Name() == "BaoPo" && c->ActiveSelf() && !c->RemovalPending()) ++n;
        return n;
    }
    // A page is a position in AllWeapon, counted from 0, and its value holds one row per level, so
    // the number of rows is also the last level.
    static int32_t Levels(size_t page) { return static_cast<int32_t>(GameData::AllWeapon.ValueAt(page).size()); }
    // The server knows a weapon by its key in the table, not by its page, so expected queries are
    // built with this.
    static int32_t Id(size_t page) { return GameData::AllWeapon.KeyAt(page); }
};

TEST_F(WeaponViewTest, StarsProgressAndMarksFollowTheWeaponsLevel) {
    struct Case {
        int32_t level;
        int lit;
        bool max;
    };
    // Below the end the lit stars are one fewer than the level: level 1 lights none, level 3
    // lights two. The last row goes one past the table and must look the same as the last level.
    const Case cases[] = {{1, 0, false}, {3, 2, false}, {Levels(0), 5, true}, {Levels(0) + 1, 5, true}};
    WeaponView* view = Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        GameData::WeaponInfoData[0].lvl = c.level;
        GameData::WeaponInfoData[0].exp = 40;
        // The data was changed directly, without a reply from the server, so the view has to be
        // told to draw it again.
        view->UpdateUI();
        EXPECT_EQ(LitStars(), c.lit);
        EXPECT_EQ(Shown(Box("ManJi")), c.max);
        EXPECT_EQ(Shown(Box("Slidebg")), !c.max);
        EXPECT_EQ(Shown(Box("Btnlvup")), !c.max);
        EXPECT_EQ(Shown(Box("YongYou")), !c.max);
        EXPECT_TRUE(Shown(Box("Stars/Star_5Bg")));
        // A next level exists only below the maximum, so its price is looked up just there. The
        // bar shows the 40 gathered against that price.
        if (!c.max) {
            const int32_t need = WeaponView::GetNextLvWeaponById(Id(0), c.level)->linghun;
            EXPECT_EQ(TextOf(Box("Slidebg/RateText")), "40/" + std::to_string(need));
            EXPECT_FLOAT_EQ(Get<engine::Image>(Box("Slidebg/SliderImg"))->fillAmount, 40.0f / need);
        }
    }
}

TEST_F(WeaponViewTest, PagingStopsAtBothEndsAndALockedWeaponShowsItsSilhouette) {
    WeaponView* view = Open();
    // The view opens on page 0, so a press to the left must leave it there and not wrap round to
    // the last weapon.
    Press(Box("bg/BtnLeft"));
    EXPECT_EQ(view->curpage, 0);
    EXPECT_TRUE(Shown(Box("bg/Dao1")));
    EXPECT_EQ(TextOf(Box("WeaponName")), GameData::AllWeapon.ValueAt(0).front()->name);

    Press(Box("bg/BtnRight"));
    Press(Box("bg/BtnRight"));
    EXPECT_EQ(view->curpage, 2);
    // The locked weapon's picture is Dao_3, with an underscore, and it takes the place of Dao3,
    // the unlocked one. The stars, the forge button and the maximum mark are hidden along with it.
    EXPECT_TRUE(Shown(Box("bg/Dao_3")));
    EXPECT_FALSE(Shown(Box("bg/Dao3")));
    EXPECT_FALSE(Shown(Box("bg/Dao1")));
    EXPECT_TRUE(Shown(Box("bg/WeiJieSuo")));
    EXPECT_FALSE(Shown(Box("Stars/Star_1Bg")));
    EXPECT_FALSE(Shown(Box("Btnlvup")));
    EXPECT_FALSE(Shown(Box("ManJi")));
    EXPECT_EQ(TextOf(Box("WeaponName")), GameData::AllWeapon.ValueAt(2).front()->name);

    // Presses more often than there are pages left, so the last ones must have no effect.
    for (int i = 0; i < 5; ++i) Press(Box("bg/BtnRight"));
    EXPECT_EQ(view->curpage, static_cast<int32_t>(GameData::WeaponInfoData.size()) - 1);
    EXPECT_TRUE(Logged("3"));
}

TEST_F(WeaponViewTest, ForgingNeedsMoreThanAHundredSouls) {
    ScriptedServer& s = Server();
    // The success is scripted before the first press, so when no request arrives it is the view's
    // own check that held it back.
    s.Answer(kForge, R"({"success":"success","exp":100,"level":1,"LingHun":1})");
    // Exactly 100 is the edge: the check wants more than a hundred, so 100 is refused here and 101
    // goes through below.
    GameData::UserLoginData.role_data.LingHun = 100;
    WeaponView* view = Open();
    // The forge line names the least the forge takes, as the check counts.
    EXPECT_EQ(TextOf(Box("Btnlvup/SoulHint")), "需拥有101灵魂才能铸魂");
    Press(Box("Btnlvup"));
    Frame();
    EXPECT_EQ(TipsShown(), (std::vector<std::string>{"灵魂不足，无法铸魂"}));
    // Gives a request sent by mistake the time to arrive before the count is taken.
    RunSeconds(0.1f);
    EXPECT_EQ(s.RequestCount(), 0u);

    GameData::UserLoginData.role_data.LingHun = 101;
    view->UpdateUI();
    EXPECT_EQ(TextOf(Box("Btnlvup/SoulHint")), WeaponView::kSoulHint);
    Press(Box("Btnlvup"));
    ASSERT_TRUE(AwaitReplies(1));
    EXPECT_EQ(s.Requests().front().query,
              "uid=7&session=0123456789abcdef&time=1700000000000&id=" + std::to_string(Id(0)));
    // Experience and souls are taken over from the reply and not worked out locally: 101 souls
    // become 1 because the reply says so. The forging counter goes up by one for the success.
    EXPECT_EQ(GameData::WeaponInfoData[0].exp, 100);
    EXPECT_EQ(GameData::UserLoginData.role_data.LingHun, 1);
    EXPECT_EQ(GameData::ShenBingZhuHun, 1);
    EXPECT_EQ(TextOf(Box("YongYou/YongYouLinghunVal")), "1");
    EXPECT_EQ(Bursts(), 1);
    RunSeconds(0.6f);
    EXPECT_EQ(Bursts(), 0);  // the burst goes once it has played
}

TEST_F(WeaponViewTest, TheLastLevelOpensTheNextWeaponButTheLastWeaponOnlyRefreshes) {
    ScriptedServer& s = Server();
    GameData::UserLoginData.role_data.LingHun = 5000;
    GameData::WeaponInfoData[1].unlock = true;
    WeaponView* view = Open();
    Press(Box("bg/BtnRight"));
    // Level and souls come as strings in this reply and as numbers in the one for the last weapon;
    // the view must read both forms.
    s.Answer(kForge,
             R"({"success":"success","exp":0,"level":")" + std::to_string(Levels(1)) + R"(","LingHun":"4000"})");
    Press(Box("Btnlvup"));
    ASSERT_TRUE(AwaitReplies(1));
    EXPECT_EQ(GameData::WeaponInfoData[1].lvl, Levels(1));
    // Reaching the last level on page 1 opens page 2 and nothing beyond it.
    EXPECT_TRUE(GameData::WeaponInfoData[2].unlock);
    EXPECT_FALSE(GameData::WeaponInfoData[3].unlock);
    EXPECT_EQ(GameData::ShenBingZhuHun, 1);
    EXPECT_TRUE(Shown(Box("ManJi")));
    EXPECT_EQ(Bursts(), 1);
    // Lets the first burst play out, so that the count of 0 at the end speaks for the last weapon
    // alone.
    RunSeconds(0.6f);

    // The last weapon at its last level: refreshed, no count, no burst.
    const size_t last = GameData::WeaponInfoData.size() - 1;
    // The weapon is unlocked and its page set by hand, without forging through those before it.
    // UpdateUI must follow, so that the panel and its forge button belong to this page before the
    // press.
    GameData::WeaponInfoData[last].unlock = true;
    view->curpage = static_cast<int32_t>(last);
    view->UpdateUI();
    s.Answer(kForge, R"({"success":"success","exp":0,"level":)" + std::to_string(Levels(last)) + R"(,"LingHun":3000})");
    Press(Box("Btnlvup"));
    ASSERT_TRUE(AwaitReplies(2));
    EXPECT_EQ(GameData::WeaponInfoData[last].lvl, Levels(last));
    EXPECT_EQ(GameData::UserLoginData.role_data.LingHun, 3000);
    EXPECT_EQ(GameData::ShenBingZhuHun, 1);
    EXPECT_TRUE(Shown(Box("ManJi")));
    EXPECT_EQ(Bursts(), 0);
}

TEST_F(WeaponViewTest, ARefusedForgingChangesNothingAndSaysWhy) {
    struct Case {
        std::string body;
        std::string message;
    };
    // A code without a message of its own, such as bad_id, falls back to the general forging
    // failure, while a body that is not JSON is reported as a network failure.
    const Case cases[] = {
        {R"({"success":"fail","code":"not_enough_souls"})", "灵魂不足，无法铸魂"},
        {R"({"success":"fail","code":"weapon_locked"})", "该神兵尚未解锁"},
        {R"({"success":"fail","code":"bad_id"})", "铸魂失败，请稍后再试"},
        {"not json", "网络异常，请稍后再试"},
    };
    ScriptedServer& s = Server();
    // 300 souls pass the view's own check, so each press really reaches the server and the refusal
    // comes from there.
    GameData::UserLoginData.role_data.LingHun = 300;
    Open();
    size_t sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        s.Answer(kForge, c.body);
        Press(Box("Btnlvup"));
        ASSERT_TRUE(AwaitReplies(++sent));
        EXPECT_EQ(GameData::WeaponInfoData[0].exp, 0);
        EXPECT_EQ(GameData::WeaponInfoData[0].lvl, 1);
        EXPECT_EQ(GameData::UserLoginData.role_data.LingHun, 300);
        EXPECT_EQ(GameData::ShenBingZhuHun, 0);
        EXPECT_EQ(TipsShown(), (std::vector<std::string>{c.message}));
        // Waits until the message has gone, as the next case expects its own message and no other.
        RunSeconds(1.6f);
    }
}

TEST_F(WeaponViewTest, TheSkinViewChoosesTheWeaponInUseOnlyWhenTheServerAgrees) {
    ScriptedServer& s = Server();
    // Gives the skin view all three states: the first weapon is in use and shows a mark without a
    // button, the second is unlocked and offers the button, and the third is locked and shows
    // neither.
    GameData::WeaponInfoData[1].unlock = true;
    Open();
    Press(Box("BtnSkin"));
    const std::string skins = std::string(kPanel) + "/SkinView/Box/";
    EXPECT_TRUE(Shown(std::string(kPanel) + "/SkinView"));
    EXPECT_EQ(TextOf(skins + "WuQi1/name"), GameData::AllWeapon.ValueAt(0).front()->name);
    EXPECT_EQ(TextOf(skins + "WuQi1/shifoujiesuo"), "已经解锁");
    EXPECT_TRUE(Shown(skins + "WuQi1/Image"));
    EXPECT_FALSE(Shown(skins + "WuQi1/Button"));
    EXPECT_TRUE(Shown(skins + "WuQi2/Button"));
    EXPECT_EQ(TextOf(skins + "WuQi3/shifoujiesuo"), "未解锁");
    EXPECT_FALSE(Shown(skins + "WuQi3/Button"));
    EXPECT_FALSE(Shown(skins + "WuQi3/Image"));

    // A refusal with status 401 must leave the weapon in use as it was and report that the login
    // has lapsed.
    s.Answer(kChange, R"({"success":"fail","code":"bad_session"})", 401);
    Press(skins + "WuQi2/Button");
    ASSERT_TRUE(AwaitReplies(1));
    EXPECT_TRUE(GameData::WeaponInfoData[0].used);
    EXPECT_FALSE(GameData::WeaponInfoData[1].used);
    EXPECT_EQ(TipsShown(), (std::vector<std::string>{"登录已失效，请重新进入游戏"}));

    // The same press now succeeds, and the mark and the button change places between the two
    // weapons. Exactly one of them is in use before and after.
    s.Answer(kChange, R"({"success":"success","id":2,"data":[]})");
    Press(skins + "WuQi2/Button");
    ASSERT_TRUE(AwaitReplies(2));
    EXPECT_EQ(s.Requests().back().query,
              "uid=7&session=0123456789abcdef&time=1700000000000&id=" + std::to_string(Id(1)));
    EXPECT_FALSE(GameData::WeaponInfoData[0].used);
    EXPECT_TRUE(GameData::WeaponInfoData[1].used);
    EXPECT_TRUE(Shown(skins + "WuQi2/Image"));
    EXPECT_TRUE(Shown(skins + "WuQi1/Button"));
    Press(skins + "Back");
    EXPECT_FALSE(Shown(std::string(kPanel) + "/SkinView"));
}

}  // namespace
}  // namespace screenstest
