// Pausing and leaving a battle, the revive, the one rule by which panels
// resume, and what the results panels show.
#include <atomic>
#include <chrono>
#include <functional>

#include "FightViewFixture.h"
#include "TestHttpServer.h"
#include "battle/EnemyController.h"
#include "battle/GameMainController.h"
#include "data/LoadResources.h"
#include "engine/input/Input.h"
#include "net/ServerManager.h"

namespace fightviewtest {
namespace {

// A key pressed for one frame, as the backend feeds it.
void Tap(engine::World& world, const char* key) {
    // Each change is taken over by BeginFrame and then seen by one world frame. The release gets a
    // frame of its own so that tapping the same key again counts as a new press, which is how the
    // key test closes the panel it opened.
    engine::Input& input = world.input();
    input.KeyDown(key);
    input.BeginFrame();
    world.Frame(0.02f);
    input.KeyUp(key);
    input.BeginFrame();
    world.Frame(0.02f);
}

// These tests need the waves and enemies of the real scene, so they call OpenBattle where the
// other tests call Open.
class PauseTest : public FightViewTest {
protected:
    // The real battle scene of chapter 1, a few seconds in, with one skill owned.
    void OpenBattle() {
        GameData::UserLoginData.role_data.CurChapterLv = 1;
        GameData::WeaponInfoData.clear();
        for (int i = 0; i < 4; ++i) GameData::WeaponInfoData.push_back(WeaponInfo{true, i == 0, 1, i + 1, 0});
        GameData::UserData.Hp = 100000;
        GameData::UserData.Attack = 40;
        GameData::UserData.Speed = 1;
        SkillById(1)->ishave = true;
        world->LoadSceneNow("Fight");
        view = world->Find("Canvas/FightView")->GetComponent<FightView>();
        for (engine::GameObject* root : world->Roots())
            if (auto* d = root->GetComponent<GameMainController>()) director = d;
        ASSERT_NE(director, nullptr);
        hero = view->Player.Get();
        ASSERT_NE(hero, nullptr);
        // The event waits until the scene has run a moment, and the four seconds after it bring
        // the first enemies. The pausing test relies on them: it reads AllEnemy[0] without another
        // check.
        Run(0.1f);
        EventManager::Fire(EventType::SkillChang, SkillById(1));
        Run(4);
        ASSERT_FALSE(director->AllEnemy.empty());
    }
    GameMainController* director = nullptr;
};

TEST_F(PauseTest, PausingStopsTheClockTheTimersThePhysicsAndTheSkills) {
    OpenBattle();
    const std::string clock = view->Times->text;
    // Everything is noted before the pause and compared for equality afterwards, so even one frame
    // of game time or the smallest step of the enemy shows up.
    const double gameTime = world->clock().gameTime;
    const size_t enemies = director->AllEnemy.size();
    const size_t objects = world->ObjectCount();
    engine::GameObject* enemy = director->AllEnemy[0].Get();
    const engine::Vec3 at = enemy->transform().Position();

    Press("Hud/BtnPause");
    EXPECT_TRUE(Shown("PauseView"));
    EXPECT_EQ(world->time().TimeScale(), 0.0f);
    for (int i = 0; i < 400; ++i) Frame(0.02f);  // eight seconds
    EXPECT_EQ(view->Times->text, clock);
    EXPECT_EQ(world->clock().gameTime, gameTime);
    EXPECT_EQ(director->AllEnemy.size(), enemies) << "no wave timer ran";
    EXPECT_EQ(world->ObjectCount(), objects) << "no skill released, nothing spawned or removed";
    EXPECT_EQ(enemy->transform().Position(), at) << "nobody moved";

    Press("PauseView/Panel/BtnResume");
    EXPECT_FALSE(Shown("PauseView"));
    EXPECT_EQ(world->time().TimeScale(), 1.0f);
    Run(1);
    EXPECT_NE(view->Times->text, clock);
}

TEST_F(PauseTest, EscapePAndThePadsStartButtonOpenAndClosePause) {
    OpenBattle();
    for (const char* key : {"escape", "p", "pad start"}) {
        SCOPED_TRACE(key);
        Tap(*world, key);
        EXPECT_TRUE(Shown("PauseView"));
        EXPECT_EQ(world->time().TimeScale(), 0.0f);
        Tap(*world, key);
        EXPECT_FALSE(Shown("PauseView"));
        EXPECT_EQ(world->time().TimeScale(), 1.0f);
    }
    // Not over another panel: the level-up choice keeps the battle to itself.
    EventManager::Fire(EventType::AddExp, 51.0f);
    // 51 points are enough for the first level-up, and the choice opens inside the event, with no
    // frame in between. Later tests use the same number for it.
    ASSERT_TRUE(Shown("SelectView"));
    Tap(*world, "escape");
    EXPECT_FALSE(Shown("PauseView"));
}

TEST_F(PauseTest, TheSoundSwitchesOfThePausePanelTurnMusicAndEffectsOff) {
    OpenBattle();
    Press("Hud/BtnPause");
    ASSERT_TRUE(Shown("PauseView/Panel/Sound/YinYueKai"));
    // Pressing the Kai button turns the music off and brings up the Guan button; pressing Guan
    // turns a sound on again, as the effects show below. Both sounds have to be on when the test
    // starts.
    Press("PauseView/Panel/Sound/YinYueKai");
    EXPECT_FALSE(GameData::IsOpenYinYue);
    EXPECT_TRUE(Shown("PauseView/Panel/Sound/YinYueGuan"));
    Press("PauseView/Panel/Sound/YinXiaoKai");
    EXPECT_FALSE(GameData::IsOpenYinXiao);
    Press("PauseView/Panel/Sound/YinXiaoGuan");
    EXPECT_TRUE(GameData::IsOpenYinXiao);
    EXPECT_EQ(world->time().TimeScale(), 0.0f) << "still paused";
}

// Whatever pausing panel is open, closing another one does not resume the battle.
TEST_F(FightViewTest, APanelClosingUnderAnotherPausingPanelLeavesTheBattlePaused) {
    // One way to open a second pausing panel while the level-up choice is up; the name only labels
    // a failure.
    struct Case {
        const char* name;
        std::function<void()> open;
    };
    const Case cases[] = {
        {"loss panel", [] { EventManager::Fire(EventType::GameFail); }},
        {"win panel", [] { EventManager::Fire(EventType::GameSucess); }},
        {"prop panel",
         [] {
             auto prop = std::make_shared<CommonProp>();
             // Any ID but kHealPropID will do: the heal prop works without a panel, and then
             // nothing would be left to hold the pause.
             prop->ID = 5;
             EventManager::Fire(EventType::AddCommonProp, prop);
         }},
        {"backpack", [this] { view->BeiBaoDianJi(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        Open();
        // A gem and a fatal hit in the same frame: the choice opens, then the other panel.
        EventManager::Fire(EventType::AddExp, 51.0f);
        ASSERT_TRUE(Shown("SelectView"));
        world->time().SetTimeScale(0);
        // The second panel opens while the choice is still up. Picking a card closes the choice
        // alone, and the time scale has to stay 0 for the panel that remains. The extra second of
        // running also catches a resume that comes late.
        c.open();
        PressCard(0);
        EXPECT_FALSE(Shown("SelectView"));
        EXPECT_EQ(world->time().TimeScale(), 0.0f);
        Run(1);
        EXPECT_EQ(world->time().TimeScale(), 0.0f);
    }
}

TEST_F(FightViewTest, AReviveUnderAnOpenChoiceWaitsForThePick) {
    Open();
    EventManager::Fire(EventType::AddExp, 51.0f);
    world->time().SetTimeScale(0);
    // Emptied first, so the check after the revive proves the hit points were refilled. The revive
    // leaves the resume to the choice: the scale goes back to 1 only with the pick.
    hero->SetHp(0);
    EventManager::Fire(EventType::GameFail);
    Press("FailView/Panel/BtnFuHuo");
    EXPECT_EQ(hero->Hp(), hero->HP);
    EXPECT_EQ(world->time().TimeScale(), 0.0f) << "the choice still holds the battle";
    PressCard(0);
    EXPECT_EQ(world->time().TimeScale(), 1.0f);
}

TEST_F(FightViewTest, ReviveIsOfferedOnceABattle) {
    Open();
    world->time().SetTimeScale(0);
    EventManager::Fire(EventType::GameFail);
    EXPECT_TRUE(Shown("FailView/Panel/BtnFuHuo"));
    EXPECT_FALSE(Shown("FailView/Panel/Revived"));
    Press("FailView/Panel/BtnFuHuo");
    EXPECT_TRUE(view->Revived());
    EXPECT_TRUE(hero->Invulnerable());

    world->time().SetTimeScale(0);
    EventManager::Fire(EventType::GameFail);
    EXPECT_FALSE(Shown("FailView/Panel/BtnFuHuo"));
    EXPECT_TRUE(Shown("FailView/Panel/Revived"));
    // The button is hidden now, so its handler is called directly; the panel staying open and the
    // scale staying 0 show that it did not revive again.
    view->BtnFuHuo();  // a second call by any way changes nothing
    EXPECT_TRUE(Shown("FailView"));
    EXPECT_EQ(world->time().TimeScale(), 0.0f);
}

TEST_F(FightViewTest, TheHudShowsTheHerosHitPointsAndTheFirstBattlesHint) {
    // The hint depends on the chapter reached: 1 shows it, 4 does not. The value is set before
    // Open() in both halves, with a Restart() between them.
    GameData::UserLoginData.role_data.CurChapterLv = 1;
    Open(1000);
    EXPECT_EQ(view->HpText->text, "1000/1000");
    EXPECT_FLOAT_EQ(view->HpFill->fillAmount, 1);
    hero->SetHp(400);
    Frame();
    EXPECT_EQ(view->HpText->text, "400/1000");
    EXPECT_FLOAT_EQ(view->HpFill->fillAmount, 0.4f);
    hero->SetHp(-30);
    Frame();
    EXPECT_EQ(view->HpText->text, "0/1000");

    EXPECT_TRUE(Shown("Hud/MoveHint"));
    EXPECT_EQ(Obj("Hud/MoveHint/Text")->GetComponent<engine::Text>()->text, "拖动屏幕移动");
    Run(9);
    EXPECT_FALSE(Shown("Hud/MoveHint")) << "gone after a few seconds";

    Restart();
    GameData::UserLoginData.role_data.CurChapterLv = 4;
    Open();
    EXPECT_FALSE(Shown("Hud/MoveHint")) << "only until the first chapter is cleared";
}

TEST_F(FightViewTest, TheLossPanelShowsTimeLevelKillsAndTheDamageLongestFirst) {
    GameData::TempChapterLv = 2;
    Open();
    // Half a second into the 65th second: the panel counts the second under way, so 64.5 reads
    // 01:05, not 01:04.
    Run(64.5f);
    for (int i = 0; i < 7; ++i) EventManager::Fire(EventType::EnmeyDie);
    DamageBook& book = view->Damage();
    // Added out of order, so the panel has to sort. The largest sum fills its bar and the others
    // are measured against it: 600 / 1200 is 0.5 and 300 / 1200 is 0.25.
    book.Add(0, 300);   // the blade
    book.Add(2, 1200);  // thunder
    book.Add(7, 600);   // fire ball
    world->time().SetTimeScale(0);
    EventManager::Fire(EventType::GameFail);
    Frame();
    EXPECT_EQ(TextOf("FailView/Panel/FailText"), "第2章");
    EXPECT_EQ(TextOf("FailView/Panel/Table/Time/Value"), "01:05");
    EXPECT_EQ(TextOf("FailView/Panel/Table/Level/Value"), "Lv.1");
    EXPECT_EQ(TextOf("FailView/Panel/Table/Kills/Value"), "7");
    const auto rows = Entries("FailView/Panel/Damage");
    ASSERT_EQ(rows.size(), 3u);
    const char* names[] = {"TianLeiYin", "LieHuoQiu", "Dao"};
    const char* values[] = {"1200", "600", "300"};
    const float fills[] = {1, 0.5f, 0.25f};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i]->Name(), names[i]);
        EXPECT_EQ(rows[i]->Find("value")->GetComponent<engine::Text>()->text, values[i]);
        EXPECT_FLOAT_EQ(rows[i]->Find("bar/Fill")->GetComponent<engine::Image>()->fillAmount, fills[i]);
        EXPECT_NE(rows[i]->Find("icon")->GetComponent<engine::Image>()->sprite, nullptr);
    }
    EXPECT_FALSE(Shown("FailView/Panel/NoDamage"));
}

TEST_F(FightViewTest, TheWinStarsStandForTheWinHalfTheHitPointsAndNoRevive) {
    // The stars stand in the order of the test's name: the win itself, at least half the hit
    // points left, no revive used.
    struct Case {
        int hp;
        bool revive;
        std::array<bool, 3> stars;
    };
    // 499 and 500 sit on either side of half of 1000, so exactly half still earns the middle star.
    // The third case takes a revive and loses only the last one.
    const Case cases[] = {
        {1000, false, {true, true, true}}, {499, false, {true, false, true}}, {500, true, {true, true, false}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hp);
        Restart();
        Open();
        if (c.revive) {
            world->time().SetTimeScale(0);
            EventManager::Fire(EventType::GameFail);
            Press("FailView/Panel/BtnFuHuo");
        }
        // Set after the revive, which refills the hit points and would hide the value under test.
        hero->SetHp(c.hp);
        world->time().SetTimeScale(0);
        EventManager::Fire(EventType::GameSucess);
        EXPECT_EQ(view->Stars(), c.stars);
        for (size_t k = 0; k < 3; ++k)
            EXPECT_EQ(Obj("SucessView/Panel/Stars/Star" + std::to_string(k))->GetComponent<engine::Image>()->sprite,
                      LoadResources::LoadSprite(*world, c.stars[k] ? "sprites/ui/star_on" : "sprites/ui/star_off"));
    }
}

// A won battle against a game server on loopback whose answers a test sets.
class ResultsServerTest : public FightViewTest {
protected:
    // The reply function gets the number of the request, counting from 0, so a test can script a
    // different answer for each try. Address and timeout are set before the ServerManager is
    // added, so they are in place for its first request.
    void StartServer(std::function<std::string(int)> reply) {
        server = std::make_unique<TestHttpServer>([this, reply](const TestHttpServer::Request&) {
            TestHttpServer::Reply r;
            r.body = reply(calls++);
            return r;
        });
        ServerManager::SetTestUrl(server->BaseUrl());
        ServerManager::HttpTimeoutSeconds = 5;
        world->CreateObject("ServerManager")->AddComponent<ServerManager>();
    }
    // The order counts: the context goes first, so that the game side is gone before the server it
    // talks to. The world pointer is cleared with it, and the base class then runs with both
    // already empty.
    void TearDown() override {
        context.reset();
        world = nullptr;
        server.reset();
        FightViewTest::TearDown();
    }
    // The limit is eight seconds of real time, which has to cover the retries too. It returns
    // false when that runs out, so callers assert on the result. The condition is tested before
    // the first frame, so one that already holds returns at once.
    bool RunUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(8);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            if (ServerManager::Instance) ServerManager::Instance->Runner().Wait(5);
            Frame();
        }
        return true;
    }
    // These values come back in the checks: uid, session and time in the report's query, chapter 3
    // as level=4, and the 40 stones as the base for what a win adds. The time does not fit in 32
    // bits, so it has to be kept and sent as a wider number.
    void Login() {
        auto& login = GameData::UserLoginData;
        login.uid = 7;
        login.session = "s3ss";
        login.time = 1700000000123;
        login.role_data.CurChapterLv = 3;
        login.role_data.LingShi = 40;
        GameData::TempChapterLv = 3;
    }
    // Only fires the event; with a server the panel opens once an answer is in, so the tests
    // follow this with RunUntil.
    void Win() {
        world->time().SetTimeScale(0);
        EventManager::Fire(EventType::GameSucess);
    }
    std::unique_ptr<TestHttpServer> server;
    // Counted up in the server's handler, which may run on another thread than the test.
    std::atomic<int> calls{0};
};

// The amounts under granted are what this win adds; the others are new totals. For the stones, 140
// is the 40 from Login plus 100.
constexpr const char* kGranted =
    R"({"success": "success", "lingshi": 140, "granted": {"LingShi": 100, "Gold": 500, "LingHun": 120, "fragments": 5},
        "Gold": 1500, "LingHun": 220})";

TEST_F(ResultsServerTest, TheWinPanelShowsWhatTheServerGranted) {
    StartServer([](int) { return std::string(kGranted); });
    Login();
    Open();
    Win();
    ASSERT_TRUE(RunUntil([&] { return Shown("SucessView"); }));
    EXPECT_EQ(view->Pass(), FightView::PassState::Taken);
    const auto rows = Entries("SucessView/Panel/Rewards");
    ASSERT_EQ(rows.size(), 4u);
    const char* amounts[] = {"+500", "+100", "+120", "+5"};
    const char* icons[] = {"sprites/ui/icon_gold", "sprites/ui/icon_lingshi", "sprites/ui/icon_linghun",
                           "sprites/ui/icon_suipian"};
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i]->Find("amount")->GetComponent<engine::Text>()->text, amounts[i]);
        EXPECT_EQ(rows[i]->Find("icon")->GetComponent<engine::Image>()->sprite, LoadResources::LoadSprite(*world, icons[i]));
    }
    EXPECT_FALSE(Shown("SucessView/Panel/Status"));
    EXPECT_TRUE(Shown("SucessView/Panel/BtnDouble"));
    EXPECT_EQ(TextOf("SucessView/Panel/BtnGet/Text"), "领取");
}

TEST_F(ResultsServerTest, FromAReplyWithOnlyTheTotalTheWinPanelShowsTheStonesAdded) {
    // Without a granted part the gain is worked out from the total: 160 less the 40 held at login
    // is 120, in a single row.
    StartServer([](int) { return std::string(R"({"success": "success", "lingshi": 160})"); });
    Login();
    Open();
    Win();
    ASSERT_TRUE(RunUntil([&] { return Shown("SucessView"); }));
    const auto rows = Entries("SucessView/Panel/Rewards");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->Find("amount")->GetComponent<engine::Text>()->text, "+120");
}

TEST_F(ResultsServerTest, AWinTheServerDidNotTakeSaysSoAndIsSentAgainUntilTaken) {
    // Two garbled answers (a proxy's page, nothing at all), then the real one.
    StartServer([](int call) { return call == 0 ? std::string("<html>busy</html>") : call == 1 ? "" : kGranted; });
    Login();
    Open();
    Win();
    ASSERT_TRUE(RunUntil([&] { return Shown("SucessView"); }));
    // The panel opens after a failed try instead of waiting for the retries to succeed, and the
    // stored stones stay at 40 until an answer is accepted.
    EXPECT_EQ(view->Pass(), FightView::PassState::Retrying);
    EXPECT_TRUE(Shown("SucessView/Panel/Status"));
    EXPECT_EQ(TextOf("SucessView/Panel/Status"), "通关未能上报，奖励尚未保存，正在重试…");
    EXPECT_TRUE(Entries("SucessView/Panel/Rewards").empty()) << "no reward shown that was not saved";
    EXPECT_FALSE(Shown("SucessView/Panel/RewardTitle"));
    EXPECT_FALSE(Shown("SucessView/Panel/BtnDouble"));
    EXPECT_EQ(TextOf("SucessView/Panel/BtnGet/Text"), "返回");
    EXPECT_EQ(GameData::UserLoginData.role_data.LingShi, 40);

    ASSERT_TRUE(RunUntil([&] { return view->Pass() == FightView::PassState::Taken; }));
    // The first sending is not counted: three requests make two retries.
    EXPECT_EQ(view->PassRetries(), 2);
    ASSERT_EQ(server->Requests().size(), 3u);
    for (const auto& r : server->Requests())
        EXPECT_EQ(r.query, "uid=7&session=s3ss&time=1700000000123&level=4") << "the same report each time";
    EXPECT_EQ(GameData::UserLoginData.role_data.LingShi, 140);
    EXPECT_EQ(Entries("SucessView/Panel/Rewards").size(), 4u);
    EXPECT_FALSE(Shown("SucessView/Panel/Status"));
    EXPECT_EQ(world->time().TimeScale(), 0.0f) << "still paused until collected";
}

TEST_F(ResultsServerTest, ARefusedWinSaysNothingWasGrantedAndIsNotSentAgain) {
    // A readable answer that says fail is final, unlike a garbled one, and the 999 in it brings no
    // reward row.
    StartServer([](int) { return std::string(R"({"success": "fail", "lingshi": 999})"); });
    Login();
    Open();
    Win();
    ASSERT_TRUE(RunUntil([&] { return Shown("SucessView"); }));
    EXPECT_EQ(view->Pass(), FightView::PassState::Refused);
    EXPECT_EQ(TextOf("SucessView/Panel/Status"), "服务器未接受本次通关，奖励未发放");
    for (int i = 0; i < 400; ++i) Frame(0.02f);  // well past the retry delay
    EXPECT_EQ(server->Requests().size(), 1u);
    EXPECT_TRUE(Entries("SucessView/Panel/Rewards").empty());
}

TEST_F(ResultsServerTest, QuittingFromThePausePanelIsALossThatReportsNothing) {
    StartServer([](int) { return std::string(kGranted); });
    Login();
    Open();
    Run(3);
    Press("Hud/BtnPause");
    EXPECT_TRUE(Shown("PauseView/Panel/QuitHint"));
    Press("PauseView/Panel/BtnQuit");
    Frame();
    EXPECT_TRUE(world->Find("MainScreen"));
    EXPECT_TRUE(GameData::isFight) << "the main scene opens on the chapter list";
    EXPECT_EQ(world->time().TimeScale(), 1.0f);
    // Some more frames, so that a report sent late would still be seen. The server would grant
    // rewards if asked, so the unchanged chapter and stones also show that no win was taken.
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_TRUE(server->Requests().empty());
    EXPECT_EQ(GameData::UserLoginData.role_data.CurChapterLv, 3);
    EXPECT_EQ(GameData::UserLoginData.role_data.LingShi, 40);
    EXPECT_TRUE(Logged("退出战斗，记为失败"));
}

}  // namespace
}  // namespace fightviewtest
