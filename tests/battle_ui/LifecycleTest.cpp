// The panel's subscriptions, the clock and both ends of a battle.
#include <chrono>
#include <functional>

#include "FightViewFixture.h"
#include "TestHttpServer.h"
#include "battle_ui/RewardedAdvert.h"
#include "net/ServerManager.h"
#include "record/BattleRecord.h"

namespace fightviewtest {
namespace {

// Drives the battle panel through the event bus and its buttons, from opening to the way back, and
// checks its subscriptions, music, clock, pause and win report. A plain FightViewTest has no
// ServerManager, so a win goes straight to the win panel; PassLevelTest adds one that talks to a
// loopback server and runs frames until the reply has come through. Settings and results pass
// through globals such as GameData and ServerManager, which is why each battle's values are
// written after the fixture's reset and before the event that uses them.
constexpr EventType kPanelEvents[] = {EventType::AddExp,     EventType::AddProp,  EventType::AddCommonProp,
                                      EventType::GameSucess, EventType::GameFail, EventType::AddSkill};

TEST_F(FightViewTest, TheSixSubscriptionsComeWithThePanelAndGoWithItsScene) {
    EventManager::Clear();  // not even the fixture's SkillChang watcher
    // An empty bus first, so that the counts after Open() can come only from the scene and its
    // panel.
    for (EventType e : kPanelEvents) EXPECT_FALSE(EventManager::HasEntry(e));
    Open();
    // Exactly one handler: a panel that subscribed twice would handle each event twice, and
    // HasEntry alone would not show it.
    for (EventType e : kPanelEvents) EXPECT_EQ(EventManager::HandlerCount(e), 1u) << static_cast<int>(e);
    EXPECT_TRUE(GameData::isFight);
    EXPECT_EQ(GameData::CurExpLv, 1);

    world->LoadScene("MainScene");
    // The frame carries out the scene change. MainScreen is the single object of TestStore's
    // replacement scene, so finding it proves that the battle scene has been left.
    Frame();
    ASSERT_TRUE(world->Find("MainScreen"));
    for (EventType e : kPanelEvents) EXPECT_FALSE(EventManager::HasEntry(e)) << static_cast<int>(e);
    // The next battle's events reach no dead panel.
    EventManager::Fire(EventType::AddExp, 500.0f);
    EventManager::Fire(EventType::GameFail);
}

TEST_F(FightViewTest, ShowingThePanelPlaysTheBattleMusicOnlyWhileMusicIsOn) {
    GameData::IsOpenYinYue = false;
    Open();
    EXPECT_FALSE(GameData::IsOpenYinYue);  // switched off in the settings, it stays off
    EXPECT_FALSE(MusicController::instance->FightBGAduio->IsPlaying());
    // Restart resets GameData, so the switch has to be set after it, and before Open(), where the
    // panel decides about the music.
    Restart();
    GameData::IsOpenYinYue = true;
    Open();
    EXPECT_TRUE(MusicController::instance->FightBGAduio->IsPlaying());
}

TEST_F(FightViewTest, TheClockCountsGameSecondsAndStandsStillWhilePaused) {
    Open();
    EXPECT_EQ(view->Times->text, "00:01");  // the first tick comes at once
    // With a tick at second 0, the text runs one ahead of the whole seconds played: 58 seconds
    // later it is 00:59, and one more makes 01:00.
    Run(58);
    EXPECT_EQ(view->Times->text, "00:59");
    Run(1);
    EXPECT_EQ(view->Times->text, "01:00");
    EventManager::Fire(EventType::AddExp, 51.0f);  // the level-up choice pauses
    // Six seconds of frames (300 x 0.02) at time scale 0 add nothing to the clock.
    for (int i = 0; i < 300; ++i) Frame(0.02f);
    EXPECT_EQ(view->Times->text, "01:00");
    PressCard(0);
    // PressCard ran a frame of no time, so the second counted here is the only one added since the
    // pause.
    Run(1);
    EXPECT_EQ(view->Times->text, "01:01");
}

TEST_F(FightViewTest, LosingShowsTheLossPanelWhoseButtonsResumeOrGoBack) {
    Open();
    world->time().SetTimeScale(0);  // the hero pauses before it reports
    EventManager::Fire(EventType::GameFail);
    EXPECT_TRUE(Shown("FailView"));

    // Revive resumes with full hit points, and the panel steps aside.
    hero->SetHp(0);
    // No advert player is installed here, so the revive comes with the press itself;
    // AdvertButtonsGoOnOnlyOnceTheVideoWasWatched covers the other way.
    Press("FailView/Panel/BtnFuHuo");
    EXPECT_EQ(world->time().TimeScale(), 1.0f);
    EXPECT_FALSE(Shown("FailView"));
    EXPECT_EQ(hero->Hp(), hero->HP);

    EventManager::Fire(EventType::GameFail);
    EXPECT_TRUE(Shown("FailView"));
    EXPECT_FALSE(Shown("FailView/Panel/BtnFuHuo")) << "a revive is offered once a battle";
    // The revive left the scale at 1. Pausing again is what gives the check after BtnGet its
    // meaning, since it would otherwise pass without the button doing anything.
    world->time().SetTimeScale(0);
    Press("FailView/Panel/BtnGet");
    EXPECT_EQ(world->time().TimeScale(), 1.0f);
    Frame();
    EXPECT_TRUE(world->Find("MainScreen"));
}

TEST_F(FightViewTest, WithoutAServerTheWinPanelShowsAtOnceAndCollectGoesBack) {
    Open();
    world->time().SetTimeScale(0);
    // The handler shows the win panel within Fire itself: no frame runs before the check.
    EventManager::Fire(EventType::GameSucess);
    EXPECT_TRUE(Shown("SucessView"));
    Press("SucessView/Panel/BtnGet");
    EXPECT_EQ(world->time().TimeScale(), 1.0f);
    Frame();
    EXPECT_TRUE(world->Find("MainScreen"));
}

// An advert player that answers when told to.
struct FakeAdvert : RewardedAdvert {
    std::string placement;
    std::function<void(bool)> done;
    // Keeps the callback and returns without an answer, so the test chooses when the video ends
    // and how. Call done only after a Show; a later Show replaces it.
    void Show(engine::World&, const std::string& p, std::function<void(bool)> d) override {
        placement = p;
        done = std::move(d);
    }
};

TEST_F(FightViewTest, AdvertButtonsGoOnOnlyOnceTheVideoWasWatched) {
    FakeAdvert advert;
    // Current points at a local object, so it must be cleared before the test returns. The checks
    // in between are EXPECTs, which do not leave the test early.
    RewardedAdvert::Current = &advert;
    GameData::Rebirth = "rv_rebirth";
    Open();
    world->time().SetTimeScale(0);
    EventManager::Fire(EventType::GameFail);

    Press("FailView/Panel/BtnFuHuo");
    EXPECT_EQ(advert.placement, "rv_rebirth");
    EXPECT_EQ(world->time().TimeScale(), 0.0f) << "nothing before the video ends";
    // A video broken off changes nothing: the loss panel and the pause stay, and the button can be
    // pressed again.
    advert.done(false);
    EXPECT_TRUE(Shown("FailView"));
    EXPECT_EQ(world->time().TimeScale(), 0.0f);

    Press("FailView/Panel/BtnFuHuo");
    advert.done(true);
    world->Frame(0);  // the watched video's revive reaches the battle at the next frame's start
    EXPECT_FALSE(Shown("FailView"));
    EXPECT_EQ(world->time().TimeScale(), 1.0f);
    RewardedAdvert::Current = nullptr;
}

// A won battle against a game server on loopback.
class PassLevelTest : public FightViewTest {
protected:
    // Answers every request with the same body. The handler outlives this call, so it holds its
    // own copy of the reply.
    void StartServer(std::string reply) {
        server = std::make_unique<TestHttpServer>([reply](const TestHttpServer::Request&) {
            TestHttpServer::Reply r;
            r.body = reply;
            return r;
        });
        AddServerManager(server->BaseUrl());
    }
    void AddServerManager(const std::string& url) {
        ServerManager::SetTestUrl(url);
        // Shorter than the 8 seconds of RunUntil, so that a request left hanging can time out
        // before the test gives up waiting.
        ServerManager::HttpTimeoutSeconds = 5;
        engine::GameObject* obj = world->CreateObject("ServerManager");
        obj->AddComponent<ServerManager>();
    }
    // Restart calls this override too, so each case of a loop drops its server and must start
    // another. The base class then resets a context that is already empty, which does nothing.
    void TearDown() override {
        context.reset();
        world = nullptr;  // the server component goes before the server
        server.reset();
        FightViewTest::TearDown();
    }
    // Waits in real time, because the game's clock stands still while the battle is paused. The
    // condition is tested before each frame, so one that already holds returns without running
    // any; after 8 seconds the answer is false.
    bool RunUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(8);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            if (ServerManager::Instance) ServerManager::Instance->Runner().Wait(5);
            Frame();
        }
        return true;
    }
    // Plays chapter `chosen` with `unlocked` as the highest open one, and wins. SetUp has already
    // put CurChapterLv at 3, so it is overwritten here. The 40 stones are the mark by which a test
    // sees whether a reply changed them.
    void Win(int chosen, int unlocked) {
        auto& login = GameData::UserLoginData;
        login.uid = 7;
        login.session = "s3ss";
        login.time = 1700000000123;
        login.role_data.CurChapterLv = unlocked;
        login.role_data.LingShi = 40;
        GameData::TempChapterLv = chosen;
        Open();
        world->time().SetTimeScale(0);  // the director pauses before it reports
        EventManager::Fire(EventType::GameSucess);
    }
    std::unique_ptr<TestHttpServer> server;
};

TEST_F(PassLevelTest, OnlyClearingTheHighestChapterUnlocksTheNextOne) {
    struct Case {
        int chosen, unlocked;
        int sent, after;
    };
    // Chapter 3 of 3 opens chapter 4 and reports 4; replaying chapter 1 leaves 3 open and reports
    // 3, not the chapter played.
    const Case cases[] = {{3, 3, 4, 4}, {1, 3, 3, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        Restart();
        StartServer(R"({"success": "success", "lingshi": 120})");
        Win(c.chosen, c.unlocked);
        // Unlocked at once, before any reply.
        EXPECT_EQ(GameData::UserLoginData.role_data.CurChapterLv, c.after);
        EXPECT_TRUE(Shown("WaitView"));
        EXPECT_FALSE(Shown("SucessView"));
        ASSERT_TRUE(RunUntil([&] { return Shown("SucessView"); }));
        EXPECT_FALSE(Shown("WaitView"));
        ASSERT_EQ(server->Requests().size(), 1u);
        const auto request = server->Requests()[0];
        EXPECT_EQ(request.path, "/vekt/levelpassed");
        EXPECT_EQ(request.query, "uid=7&session=s3ss&time=1700000000123&level=" + std::to_string(c.sent));
        EXPECT_EQ(GameData::UserLoginData.role_data.LingShi, 120) << "the server's total replaces ours";
        EXPECT_EQ(world->time().TimeScale(), 0.0f) << "paused until collected";
    }
}

// A battle with the server's ticket reports its win with its record: a POST
// of the record's bytes, the chapter played and the ticket; the reply is
// read as levelpassed's, and the kills it counted are not reported again.
// Without a ticket the plain report goes (the cases above).
TEST_F(PassLevelTest, AWinWithATicketIsReportedWithItsRecord) {
    struct Case {
        int status;
        std::string reply;
        int lingshi;  // after the reply
        // Two enemies die in each case: an accepted report counts both, a refused one leaves 0.
        int serverKills;
    } cases[] = {{200, R"({"success": "success", "lingshi": 120})", 120, 2},
                 {409, R"({"success": "fail", "code": "ticket_used"})", 40, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        Restart();
        server = std::make_unique<TestHttpServer>([c](const TestHttpServer::Request&) {
            TestHttpServer::Reply r;
            r.status = c.status;
            r.body = c.reply;
            return r;
        });
        AddServerManager(server->BaseUrl());
        // Seed and ticket must be in place before Open(), after Restart has reset GameData; both
        // are looked for again in the decoded record.
        GameData::BattleSeed = 987654321987654321ull;
        GameData::BattleTicket = "tk-1_A";
        auto& login = GameData::UserLoginData;
        login.uid = 7;
        login.session = "s3ss";
        login.time = 1700000000123;
        login.role_data.CurChapterLv = 3;
        login.role_data.LingShi = 40;
        GameData::TempChapterLv = 2;
        Open();
        // Gives the record frames to hold, at least the ten checked below.
        for (int i = 0; i < 10; ++i) Frame();
        EventManager::Fire(EventType::EnmeyDie);
        EventManager::Fire(EventType::EnmeyDie);
        world->time().SetTimeScale(0);
        EventManager::Fire(EventType::GameSucess);
        ASSERT_TRUE(RunUntil([&] { return Shown("SucessView"); }));

        ASSERT_EQ(server->Requests().size(), 1u) << "a refusal is final: not sent again";
        const auto request = server->Requests()[0];
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.path, "/vekt/levelpassedrecord");
        EXPECT_EQ(request.query, "uid=7&session=s3ss&time=1700000000123&level=3&ticket=tk-1_A");
        EXPECT_EQ(request.headers.at("content-type"), "application/octet-stream");
        BattleRecord record;
        std::string detail;
        ASSERT_EQ(
            DecodeRecord(reinterpret_cast<const uint8_t*>(request.body.data()), request.body.size(), record, detail),
            RecordError::None)
            << detail;
        EXPECT_EQ(record.seed, 987654321987654321ull);
        EXPECT_EQ(record.level, 3) << "an earlier chapter reports the highest unlocked one";
        EXPECT_EQ(record.ticket, "tk-1_A");
        EXPECT_GE(record.frames.size(), 10u);
        EXPECT_EQ(GameData::UserLoginData.role_data.LingShi, c.lingshi);
        EXPECT_EQ(GameData::ServerKillEnemyCount, c.serverKills);
    }
}

TEST_F(PassLevelTest, ARefusedOrUnreadableReplyKeepsTheStonesAndStillShowsTheWinPanel) {
    // A readable refusal whose total must be ignored, a body that is not JSON, and an empty one.
    // The chapter still becomes 4, since it is unlocked before the reply.
    const std::string replies[] = {R"({"success": "fail", "lingshi": 999})", "<html>busy</html>", ""};
    for (const std::string& reply : replies) {
        SCOPED_TRACE(reply);
        Restart();
        StartServer(reply);
        Win(3, 3);
        ASSERT_TRUE(RunUntil([&] { return Shown("SucessView"); }));
        EXPECT_EQ(GameData::UserLoginData.role_data.LingShi, 40);
        EXPECT_EQ(GameData::UserLoginData.role_data.CurChapterLv, 4);
    }
}

TEST_F(PassLevelTest, AnUnreachableServerStillEndsInTheWinPanel) {
    // Declared in the test body so that it lasts until the panel has been shown and left.
    RefusingPort port;
    AddServerManager(port.BaseUrl());
    Win(2, 3);
    ASSERT_TRUE(RunUntil([&] { return Shown("SucessView"); }));
    EXPECT_EQ(GameData::UserLoginData.role_data.LingShi, 40);
    Press("SucessView/Panel/BtnGet");
    Frame();
    EXPECT_TRUE(world->Find("MainScreen"));
}

}  // namespace
}  // namespace fightviewtest

namespace fightviewtest {
namespace {

// The battle scene itself, as a chapter start opens it.
TEST_F(FightViewTest, TheBattleSceneOpensWithThePanelRunningItsClock) {
    // This test skips the fixture's Open(), since the real scene brings its own objects; the
    // battle's values are therefore set by hand before loading.
    GameData::UserLoginData.role_data.CurChapterLv = 1;
    GameData::WeaponInfoData.clear();
    for (int i = 0; i < 4; ++i) GameData::WeaponInfoData.push_back(WeaponInfo{true, i == 0, 1, i + 1, 0});
    GameData::UserData.Hp = 1000;
    GameData::UserData.Attack = 40;
    GameData::UserData.Speed = 1;
    world->LoadSceneNow("Fight");
    view = world->Find("Canvas/FightView")->GetComponent<FightView>();
    ASSERT_NE(view, nullptr);
    // Ticks fall at 0, 1 and 2 seconds, so 2.5 seconds read 00:03. Stopping halfway between ticks
    // keeps the opening frames from tipping the result.
    Run(2.5f);
    EXPECT_EQ(view->Times->text, "00:03");
    EXPECT_EQ(view->Lv->text, "Lv.1");
    EXPECT_FALSE(Shown("SelectView"));
    for (EventType e : kPanelEvents) EXPECT_TRUE(EventManager::HasEntry(e)) << static_cast<int>(e);
}

}  // namespace
}  // namespace fightviewtest
